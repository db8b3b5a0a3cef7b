#pragma once

#include "platform/vcl/Color.h"

#include <QHash>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QRect;

namespace widgets {

enum class SkinElementState { Normal, Hot, Pressed };

// One element of a skin: its colour, its text colour and, for strips such as
// the menu separator, its height in pixels. Drawn, it is a fill (none for
// clNone) in the colour of its state, a one-pixel frame when it has a border
// colour, and for the record navigator the glyph of its image index.
struct SkinElement
{
    vcl::TColor color = vcl::clDefault;
    vcl::TColor textColor = vcl::clDefault;
    int height = 0;
    // clDefault: the normal colour.
    vcl::TColor hotColor = vcl::clDefault;
    vcl::TColor pressedColor = vcl::clDefault;
    vcl::TColor borderColor = vcl::clNone;
    bool navigatorGlyphs = false;
};

// The navigator's image indexes: first, previous page, previous, next, next page, last.
void DrawSkinElement(QPainter &painter, const SkinElement &element, const QRect &rect,
                     SkinElementState state = SkinElementState::Normal, int imageIndex = 0);

// A skin: a named colour table in groups ("Editors", "Docking", "Form",
// "Bars", "Ribbon") of properties and elements, and the colours its painter
// gives the controls that follow it. Names are matched exactly.
struct Skin
{
    QString name;

    vcl::TColor gridContentColor = vcl::clWindow;
    vcl::TColor gridContentTextColor = vcl::clWindowText;
    vcl::TColor selectionColor = vcl::clHighlight;
    vcl::TColor selectionTextColor = vcl::clHighlightText;
    vcl::TColor disabledEditorTextColor = vcl::clGrayText;
    vcl::TColor treeLineColor = vcl::clGrayText;

    QHash<QString, QHash<QString, vcl::TColor>> properties;
    QHash<QString, QHash<QString, SkinElement>> elements;

    [[nodiscard]] bool hasGroup(const QString &group) const;
    // The property, or clDefault when the group or the property is missing.
    [[nodiscard]] vcl::TColor property(const QString &group, const QString &name) const;
    [[nodiscard]] const SkinElement *element(const QString &group, const QString &name) const;

    // The Qt palette that paints standard widgets in this skin's colours.
    [[nodiscard]] QPalette palette() const;
};

// The four colours of a skin's colour palette, as its preview shows them
// from the top: the title bar, the accent, the panels and the background.
struct PaletteColors
{
    vcl::TColor title;
    vcl::TColor accent;
    vcl::TColor panel;
    vcl::TColor background;
};
// A skin of the program as designed (no palette) or in a palette's colours;
// nothing for a name the program does not ship.
[[nodiscard]] std::optional<Skin> PaletteSkin(const QString &name, const PaletteColors *palette);

// The installed skins, in the order they were registered.
[[nodiscard]] QStringList SkinNames();
// The skin of that name (exact, case included), or null.
[[nodiscard]] const Skin *FindSkin(const QString &name);
// Adds a skin, replacing one of the same name.
void RegisterSkin(const Skin &skin);

// The program-wide look and feel that the controls follow: a skin by name,
// or the desktop's own colours.
struct LookAndFeelController
{
    QString SkinName;
    bool NativeStyle = true;
};
[[nodiscard]] LookAndFeelController &RootLookAndFeel();

// The skin of the root look and feel, null in native style or when no skin
// of that name is installed.
[[nodiscard]] const Skin *CurrentSkin();

} // namespace widgets
