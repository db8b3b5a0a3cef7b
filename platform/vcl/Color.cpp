/*
 * Converts between stored colour values and Qt colours. Both directions go through the same byte
 * order, and a system colour is first replaced by its palette colour, so what comes out of
 * ColorToRGB() for it is a plain RGB value.
 */
#include "platform/vcl/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace vcl {

namespace {

// The desktop palette stands in for the Windows system colours; indices the
// palette has no role for take the nearest role.
QColor systemColor(int index)
{
    // QGuiApplication::palette() is asked only when a GUI application object exists; otherwise a
    // default-constructed palette answers.
    const QPalette palette
        = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
    // The cases are the indices of the cl constants in the header; one without a case, such as
    // 1000 & 0xFF or 25, gets the window colour.
    switch (index) {
    case 1:
    case 12:
        return palette.color(QPalette::Dark);
    case 2:
    case 27:
    case 13:
    case 29:
        return palette.color(QPalette::Highlight);
    case 3:
    case 28:
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 4:
    case 15:
    case 30:
    case 0:
    case 11:
    case 10:
        return palette.color(QPalette::Button);
    case 5:
        return palette.color(QPalette::Base);
    case 6:
    case 21:
        return palette.color(QPalette::Shadow);
    case 7:
    case 18:
        return palette.color(QPalette::ButtonText);
    case 8:
        return palette.color(QPalette::WindowText);
    case 9:
    case 14:
        return palette.color(QPalette::HighlightedText);
    case 16:
        return palette.color(QPalette::Mid);
    case 17:
    case 19:
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case 20:
        return palette.color(QPalette::Light);
    case 22:
        return palette.color(QPalette::Midlight);
    case 23:
        return palette.color(QPalette::ToolTipText);
    case 24:
        return palette.color(QPalette::ToolTipBase);
    case 26:
        return palette.color(QPalette::Link);
    default:
        return palette.color(QPalette::Window);
    }
}

} // namespace

// clWindow is 0xFF000005: its low byte 5 selects the Base role. clNone and clDefault have the high
// bytes 0x1F and 0x20, so they are not taken for system colours.
TColor ColorToRGB(TColor color)
{
    if (IsSystemColor(color))
        return FromQColor(systemColor(color & 0xFF));
    return color;
}

QColor ToQColor(TColor color)
{
    if (color == clNone)
        return {};
    // No control is known here, so its default colour becomes black.
    const TColor rgb = color == clDefault ? clBlack : ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

// Alpha is dropped. clNone survives the way to Qt and back, but clDefault comes back as clBlack.
TColor FromQColor(const QColor &color)
{
    if (!color.isValid())
        return clNone;
    return RGB(color.red(), color.green(), color.blue());
}

} // namespace vcl
