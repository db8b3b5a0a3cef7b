#pragma once

#include "platform/vcl/Color.h"

#include <QString>
#include <QStringList>

#include <functional>

class QPalette;
class QTableView;
class QWidget;

namespace widgets {
struct SkinElement;
}

// The colours of the current scheme that everything the program paints
// itself takes; all zero until the first LoadSchemeColors.
struct TSchemeColors
{
    vcl::TColor WindowColor = 0;
    vcl::TColor GridContentColor = 0;
    vcl::TColor SelectionColor = 0;
    vcl::TColor SelectionTextColor = 0;
    vcl::TColor GridContentTextColor = 0;
    vcl::TColor DisabledTextColor = 0;
    vcl::TColor TreeLineColor = 0;
    vcl::TColor LightFillColor = 0;
    vcl::TColor EditorBackgroundColor = 0;
    vcl::TColor ShapeColor = 0;
    vcl::TColor BevelColor1 = 0;
    vcl::TColor BevelColor2 = 0;
    vcl::TColor HeaderGlyphColor = 0;
    vcl::TColor HeaderTextColor = 0;
    vcl::TColor TabHeaderTextColor = 0;
    vcl::TColor TabHeaderActiveTextColor = 0;
    vcl::TColor TabHeaderTextColor2 = 0;
};
static_assert(sizeof(TSchemeColors) == 17 * sizeof(vcl::TColor));

extern TSchemeColors SchemeColors;

// Fills SchemeColors from the skin that the root look and feel names, or
// from the desktop's colours in native style. The skin name argument is not
// consulted: the look and feel is.
void LoadSchemeColors(const QString &skinName, bool nativeStyle);

// The palette of the current scheme for a window: the skin's palette, or the
// desktop's, with the window background set to WindowColor.
[[nodiscard]] QPalette SchemePalette();
// The common part of every window's ApplyFormColor: its background.
void ApplyWindowColor(QWidget *window);

// Windows announce how ApplyColorSchemeToForms reaches them: `window`
// returns the open window or null, `applyFormColor` repaints it. Only the
// classes of the fixed list are accepted; false for any other name.
bool RegisterFormColor(const QString &className, std::function<QWidget *()> window,
                       std::function<void()> applyFormColor);
void UnregisterFormColor(const QString &className);
// The window classes in the order they are repainted.
[[nodiscard]] const QStringList &ColorSchemeFormOrder();
// Calls ApplyFormColor of every open registered window, in the fixed order;
// returns the classes it reached.
QStringList ApplyColorSchemeToForms();

// Integer HLS in 0..240 for each part.
void ColorToHLS(vcl::TColor color, int &hue, int &luminance, int &saturation);
[[nodiscard]] int HueToRGB(int low, int high, int hue);
[[nodiscard]] vcl::TColor HLSToColor(int hue, int luminance, int saturation);
[[nodiscard]] vcl::TColor DarkenColor(vcl::TColor color);
[[nodiscard]] vcl::TColor ContrastTextColor(vcl::TColor color);

// The element of a skin's group, or null.
[[nodiscard]] const widgets::SkinElement *FindSkinElement(const QString &skinName, const QString &groupName,
                                                          const QString &elementName);

constexpr int MinGridRowHeight = 22;
// Rows at least 22 pixels high and fixed-width columns square.
void AdjustGridRowHeight(QTableView *view);
