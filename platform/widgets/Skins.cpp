/*
 * Turns a table of base colours into named skins and serves them for painting. Each row goes
 * through makeSkin, which spreads its colours over the named elements and properties that the
 * lookups and Skin::palette read later. The built skins sit in one process-wide list, filled on
 * first use. RegisterSkin changes that list while the table stays constant, so PaletteSkin can
 * start from the design whatever was registered before. CurrentSkin looks up the root controller's
 * skin name in the list at each call.
 */
#include "platform/widgets/Skins.h"

#include <QPainter>
#include <QPolygon>

#include <deque>

namespace widgets {

namespace {

// The colours a skin is built from, 0x00BBGGRR.
struct SkinRow
{
    const char *name;
    vcl::TColor form;    // Form/FormContent
    vcl::TColor content; // grid and tree background
    // Also the text colour of the form, the popup menu separator and the editor buttons.
    vcl::TColor contentText;
    // Also the pressed colour of editor buttons, and one half of the hot colours of buttons and
    // tabs.
    vcl::TColor selection;
    vcl::TColor selectionText;
    // Also the colour of the tree lines.
    vcl::TColor disabledText;
    vcl::TColor editorsDisabled; // Editors/BackgroundDisabledColor
    vcl::TColor editors;         // Editors/BackgroundColor
    // Also the popup menu separator and the border of captions and tabs.
    vcl::TColor bevel1;
    vcl::TColor bevel2;        // may be clNone or clDefault
    vcl::TColor dayText;       // Editors/CalendarDayTextColor
    vcl::TColor tick;          // Editors/TrackBarTickColor
    // Also the border of editor buttons; a palette puts its accent here.
    vcl::TColor focusedBorder; // Editors/BreadcrumbEditBorderFocusedColor
    vcl::TColor tabText;       // Docking/TabHeaderTextColor
    vcl::TColor tabTextActive; // Docking/TabHeaderTextColorActive
    vcl::TColor galleryHeader; // Ribbon/DropDownGalleryGroupHeader
    vcl::TColor galleryHeaderText;
};

// The order here is the order of SkinNames. Lookups compare names exactly, and the names that
// SkinPalettes knows must match these for a palette to take effect.
constexpr SkinRow Rows[] = {
    {"Office2007Blue", 0xF7E3CF, 0xFFFFFF, 0x000000, 0xF0C58A, 0x000000, 0x8D8D8D, 0xF5EDE6, 0xFFFFFF, 0xD4B797,
     0xFFFFFF, 0x6E1500, 0xB08A65, 0xC08D5F, 0x6E1500, 0x000000, 0xF2E4D5, 0x6E1500},
    {"Office2007Black", 0xEBEBEB, 0xFFFFFF, 0x000000, 0xC8C8C8, 0x000000, 0x8D8D8D, 0xF2F2F2, 0xFFFFFF, 0x9A9A9A,
     0xFFFFFF, 0x000000, 0x7A7A7A, 0x5C5C5C, 0xFFFFFF, 0x000000, 0xE1E1E1, 0x202020},
    {"Office2007Silver", 0xF2EDEB, 0xFFFFFF, 0x000000, 0xE1D6D0, 0x000000, 0x8D8D8D, 0xF7F4F2, 0xFFFFFF, 0xB6A9A2,
     0xFFFFFF, 0x4C4C4C, 0x9E938D, 0x8B7D76, 0x000000, 0x000000, 0xECE6E3, 0x4C4C4C},
    {"Office2010Blue", 0xF8EBDF, 0xFFFFFF, 0x000000, 0xF5D8BE, 0x000000, 0x8D8D8D, 0xF0E6DD, 0xFFFFFF, 0xD8BFA8,
     0xFFFFFF, 0x5E3A1E, 0xB09378, 0xA68160, 0x1E395B, 0x000000, 0xF2E6DA, 0x5E3A1E},
    {"Office2010Silver", 0xF5F1EE, 0xFFFFFF, 0x000000, 0xDED5CF, 0x000000, 0x8D8D8D, 0xF0EDEB, 0xFFFFFF, 0xC2B8B2,
     0xFFFFFF, 0x3B3B3B, 0xA89F99, 0x928A85, 0x3B3B3B, 0x000000, 0xEDE8E5, 0x3B3B3B},
    {"Office2010Black", 0xD0D0D0, 0xFFFFFF, 0x000000, 0xA9A9A9, 0x000000, 0x8D8D8D, 0xE4E4E4, 0xFFFFFF, 0x8C8C8C,
     0xE8E8E8, 0x262626, 0x6E6E6E, 0x505050, 0x262626, 0x000000, 0xC8C8C8, 0x262626},
    {"Office2019Colorful", 0xF8F8F8, 0xFFFFFF, 0x262626, 0xF7E6CD, 0x262626, 0xA6A6A6, 0xF3F3F3, 0xFFFFFF, 0xE1E1E1,
     0xFFFFFF, 0x262626, 0xABABAB, 0xBE6E10, 0x444444, 0xBE6E10, 0xF0F0F0, 0x444444},
    {"Office2019Black", 0x262626, 0x323232, 0xF0F0F0, 0x6A5A3F, 0xFFFFFF, 0x8A8A8A, 0x2E2E2E, 0x3C3C3C, 0x505050,
     0x1E1E1E, 0xE6E6E6, 0x7A7A7A, 0xD47800, 0xD0D0D0, 0xFFFFFF, 0x323232, 0xE6E6E6},
    {"Office2019DarkGray", 0x5C5E60, 0xE6E6E6, 0x262626, 0xE3C9A5, 0x262626, 0x8A8A8A, 0xB8BBBE, 0xFFFFFF, 0x444444,
     0x7A7A7A, 0xF0F0F0, 0x9A9A9A, 0xD47800, 0xF0F0F0, 0xFFFFFF, 0xB8BBBE, 0x262626},
    {"Office2019White", 0xFFFFFF, 0xFFFFFF, 0x262626, 0xF7E6CD, 0x262626, 0xA6A6A6, 0xF3F3F3, 0xFFFFFF, 0xE1E1E1,
     0xFFFFFF, 0x262626, 0xABABAB, 0xBE6E10, 0x444444, 0xBE6E10, 0xF0F0F0, 0x444444},
    {"Basic", 0xF0F0F0, 0xFFFFFF, 0x202020, 0xE6D0BF, 0x202020, 0xA0A0A0, 0xF4F4F4, 0xFFFFFF, 0xD3D3D3, 0xFFFFFF,
     0x202020, 0xA0A0A0, 0x9C6D4E, 0x505050, 0x9C6D4E, 0xDCDCDC, 0x505050},
    {"TheBezier", 0xF2F2F2, 0xFFFFFF, 0x202020, 0xF2D7C3, 0x202020, 0xA0A0A0, 0xEEEEEE, 0xFFFFFF, 0xCFCFCF, 0xFFFFFF,
     0x474747, 0x9F9F9F, 0xD16B17, 0x474747, 0xD16B17, 0xDEDEDE, 0x474747},
    {"WXI", 0xF4F4F4, 0xFFFFFF, 0x1B1B1B, 0xF5E3CC, 0x1B1B1B, 0xA0A0A0, 0xF0F0F0, 0xFFFFFF, 0xD6D6D6, 0xFFFFFF,
     0x1B1B1B, 0xA3A3A3, 0xC06700, 0x3C3C3C, 0x9E5400, 0xEAEAEA, 0x3C3C3C},
    {"Black", 0x3A3A3A, 0x505050, 0xF0F0F0, 0x7A7A7A, 0xFFFFFF, 0x9A9A9A, 0x464646, 0x5A5A5A, 0x2A2A2A, 0x6A6A6A,
     0xE0E0E0, 0x8A8A8A, 0xB0B0B0, 0xE0E0E0, 0xFFFFFF, 0x4A4A4A, 0xE0E0E0},
    {"Blue", 0xF2DCC7, 0xFFFFFF, 0x000000, 0xD9A877, 0xFFFFFF, 0x8D8D8D, 0xF4E8DC, 0xFFFFFF, 0xC49A70, 0xFBF2EA,
     0x6A3A12, 0xA67B50, 0x8F5F30, 0x6A3A12, 0x000000, 0xEAD3BC, 0x6A3A12},
    {"Seven", 0xF3EEE9, 0xFFFFFF, 0x000000, 0xFCE8D8, 0x000000, 0x8D8D8D, 0xF4F4F4, 0xFFFFFF, 0xB8ADA2, vcl::clNone,
     0x1E1E1E, 0x9C9186, 0xC49A6A, 0x1E1E1E, 0x000000, 0xEFE8E1, 0x1E1E1E},
    {"Silver", 0xEEEAE8, 0xFFFFFF, 0x000000, 0xD7CCC6, 0x000000, 0x8D8D8D, 0xF3F1F0, 0xFFFFFF, 0xA89C95, 0xFFFFFF,
     0x303030, 0x948881, 0x7E726B, 0x303030, 0x000000, 0xE6E0DD, 0x303030},
    {"Coffee", 0xC8DCE6, 0xF0F8FC, 0x14283A, 0x7AA7C5, 0xFFFFFF, 0x8DA0AC, 0xDCE8EE, 0xF6FBFD, 0x6E8FA3, 0xF0F8FC,
     0x14283A, 0x7898AA, 0x3A6A8C, 0x14283A, 0x000000, 0xBCD2DE, 0x14283A},
    {"iMaginary", 0xF7F3F0, 0xFFFFFF, 0x000000, 0xE9C9B0, 0x000000, 0x8D8D8D, 0xF7F5F3, 0xFFFFFF, 0xC0B0A4, 0xFFFFFF,
     0x3C3C3C, 0xA8988C, 0xA06A3C, 0x3C3C3C, 0x000000, 0xEFE8E2, 0x3C3C3C},
    {"MoneyTwins", 0xE8DCCF, 0xFFFFFF, 0x000000, 0xC89A6A, 0xFFFFFF, 0x8D8D8D, 0xF0E8E0, 0xFFFFFF, 0xB49678, 0xF8F2EC,
     0x4A2A0A, 0x9A7C5E, 0x7A4A1A, 0x4A2A0A, 0x000000, 0xDCCCBC, 0x4A2A0A},
    {"Foggy", 0xF2EFEB, 0xFFFFFF, 0x3A3A3A, 0xE4D9CE, 0x3A3A3A, 0x9A9A9A, 0xF4F2F0, 0xFFFFFF, 0xBCB2A8, 0xFFFFFF,
     0x3A3A3A, 0xAAA097, 0x8A8076, 0x3A3A3A, 0x000000, 0xE8E3DE, 0x3A3A3A},
    {"Lilian", 0xF4ECF4, 0xFFFFFF, 0x303030, 0xE6C8E6, 0x303030, 0x9A9A9A, 0xF6F0F6, 0xFFFFFF, 0xC8A8C8, 0xFFFFFF,
     0x503050, 0xAA8AAA, 0x8A5A8A, 0x503050, 0x000000, 0xEEDDEE, 0x503050},
    {"Caramel", 0xD8E8F0, 0xFAFCFE, 0x202020, 0x90C0E0, 0x000000, 0x8D8D8D, 0xE6F0F5, 0xFAFCFE, 0x90A8B8, 0xFFFFFF,
     0x203040, 0x8AA0B0, 0x4A7090, 0x203040, 0x000000, 0xCCDDE8, 0x203040},
    {"Sharp", 0xD9D2CF, 0xFFFFFF, 0x000000, 0xC9A27E, 0xFFFFFF, 0x8D8D8D, 0xE8E4E2, 0xFFFFFF, 0x3D312E, 0xF4F1F0,
     0x2A211F, 0x8A7E7A, 0xC9A27E, 0x2A211F, 0x2A211F, 0x4D3E3B, 0xFFFFFF},
    {"DevExpressStyle", 0xF5F5F5, 0xFFFFFF, 0x333333, 0xF0D9C4, 0x000000, 0xA0A0A0, 0xF3F3F3, 0xFFFFFF, 0xCFCFCF,
     0xFFFFFF, 0x333333, 0xA0A0A0, 0xB87A3D, 0x333333, 0xB87A3D, 0xEBEBEB, 0x333333},
    {"DarkSide", 0x3C3833, 0x4A4540, 0xE8E8E8, 0x8A6A4A, 0xFFFFFF, 0x8A8A8A, 0x45413C, 0x524D48, 0x26231F, 0x5E5954,
     0xE0E0E0, 0x807A74, 0xC08A50, 0xE0E0E0, 0xFFFFFF, 0x48443F, 0xE0E0E0},
};

// Halfway between two colours.
vcl::TColor mix(vcl::TColor a, vcl::TColor b)
{
    // Each channel is averaged by itself, so nothing carries from one into the next, and halves
    // round down: 0x94B200 with white gives 0xC9D87F, as red is (0 + 255) / 2 = 127.
    return vcl::RGB((vcl::GetRValue(a) + vcl::GetRValue(b)) / 2, (vcl::GetGValue(a) + vcl::GetGValue(b)) / 2,
                    (vcl::GetBValue(a) + vcl::GetBValue(b)) / 2);
}

// Some row colours serve several elements, so a change to one field of a row can show in several
// places. Whatever is not set here keeps the defaults of Skin and SkinElement.
Skin makeSkin(const SkinRow &row)
{
    Skin skin;
    skin.name = QString::fromLatin1(row.name);
    skin.gridContentColor = row.content;
    skin.gridContentTextColor = row.contentText;
    skin.selectionColor = row.selection;
    skin.selectionTextColor = row.selectionText;
    skin.disabledEditorTextColor = row.disabledText;
    skin.treeLineColor = row.disabledText;
    // Skin::palette looks this element up by the same two names for the window colour, so the
    // names must stay in step.
    skin.elements[QStringLiteral("Form")][QStringLiteral("FormContent")] = {row.form, row.contentText, 0};
    const QString Editors = QStringLiteral("Editors");
    const QString Docking = QStringLiteral("Docking");
    auto &editors = skin.properties[Editors];
    editors[QStringLiteral("BackgroundDisabledColor")] = row.editorsDisabled;
    editors[QStringLiteral("BackgroundColor")] = row.editors;
    editors[QStringLiteral("BevelShapeColor1")] = row.bevel1;
    // May hold a special value, as "Seven" has clNone here, so a reader must test for it before
    // using it as a colour.
    editors[QStringLiteral("BevelShapeColor2")] = row.bevel2;
    editors[QStringLiteral("CalendarDayTextColor")] = row.dayText;
    editors[QStringLiteral("TrackBarTickColor")] = row.tick;
    editors[QStringLiteral("BreadcrumbEditBorderFocusedColor")] = row.focusedBorder;
    auto &docking = skin.properties[Docking];
    docking[QStringLiteral("TabHeaderTextColor")] = row.tabText;
    docking[QStringLiteral("TabHeaderTextColorActive")] = row.tabTextActive;
    skin.elements[QStringLiteral("Bars")][QStringLiteral("PopupMenuSeparator")] = {row.bevel1, row.contentText, 2};
    skin.elements[QStringLiteral("Ribbon")][QStringLiteral("DropDownGalleryGroupHeader")]
        = {row.galleryHeader, row.galleryHeaderText, 0};
    SkinElement caption{row.galleryHeader, row.galleryHeaderText, 0};
    caption.borderColor = row.bevel1;
    skin.elements[QStringLiteral("NavPane")][QStringLiteral("Caption")] = caption;
    SkinElement button{vcl::clNone, row.contentText, 0};
    // At rest the button has no fill, and DrawSkinElement then draws no border either. The frame
    // appears together with the hot colour, halfway to the selection, or with the full selection
    // colour when pressed.
    button.hotColor = mix(row.selection, row.content);
    button.pressedColor = row.selection;
    button.borderColor = row.focusedBorder;
    skin.elements[Editors][QStringLiteral("EditorButton")] = button;
    // The glyphs stand on the dock header, in the colour of header texts.
    SkinElement navigator{vcl::clNone, row.galleryHeaderText, 0};
    // This flag, not the element's name, makes DrawSkinElement draw a glyph chosen by the image
    // index.
    navigator.navigatorGlyphs = true;
    skin.elements[Editors][QStringLiteral("Navigator")] = navigator;
    SkinElement tab{row.form, row.tabText, 0};
    tab.hotColor = mix(row.form, row.selection);
    tab.pressedColor = row.content;
    tab.borderColor = row.bevel1;
    skin.elements[Docking][QStringLiteral("TabHeader")] = tab;
    skin.elements[Docking][QStringLiteral("TabHeaderBackground")] = {mix(row.form, row.bevel1), row.tabText, 0};
    return skin;
}

bool isDark(vcl::TColor color)
{
    // The weights add up to 100, so the limit is scaled by 100 as well and the sum stays in
    // integers. Grey 0x7F7F7F gives 12700 and is dark; 0x808080 gives exactly 12800 and is not.
    return vcl::GetRValue(color) * 30 + vcl::GetGValue(color) * 59 + vcl::GetBValue(color) * 11 < 128 * 100;
}

// The row of a skin in a palette's colours: the accent always; the
// backgrounds, and with them texts that read on them, when the palette
// brings its own.
SkinRow paletteRow(SkinRow row, const PaletteColors &p)
{
    // The row came in by value, so these changes leave the constant table as it is.
    row.focusedBorder = p.accent;
    row.tabTextActive = p.accent;
    // Compared with the designed row before it is overwritten. WXI's "Calmness" has the designed
    // panel 0xEAEAEA and background 0xF4F4F4, so this block is skipped and its content and text
    // colours stay; "Darkness" differs and goes through.
    if (p.panel != row.galleryHeader || p.background != row.form) {
        row.form = p.background;
        row.galleryHeader = p.panel;
        if (isDark(p.background)) {
            // For WXI's "Darkness" the background 0x202020 is dark: content and editors become the
            // panel's 0x3C3C3C, disabled editors 0x202020, and bevel1 the mix of 0x3C3C3C and
            // 0x808080, which is 0x5E5E5E.
            row.content = row.editors = p.panel;
            row.editorsDisabled = p.background;
            row.contentText = row.selectionText = row.dayText = row.tabText = 0xF0F0F0;
            row.disabledText = 0x8A8A8A;
            row.bevel1 = mix(p.panel, 0x808080);
            row.bevel2 = p.panel;
        } else if (!isDark(row.contentText)) {
            // Only a row whose own text is light gets here, since that text would not read on a
            // light background. A row with dark text keeps its designed content and text colours
            // and takes just the new form and header colours.
            row.content = row.editors = vcl::clWhite;
            row.editorsDisabled = mix(p.background, vcl::clWhite);
            row.contentText = row.selectionText = row.dayText = row.tabText = 0x202020;
            row.disabledText = 0xA0A0A0;
            row.bevel1 = mix(p.panel, 0x808080);
            row.bevel2 = vcl::clWhite;
        }
        // Judged by the panel and not the background, because the header is painted in the panel
        // colour and the two may differ in brightness.
        row.galleryHeaderText = isDark(p.panel) ? 0xF0F0F0 : 0x202020;
    }
    // Must come last, as the content colour may have changed above. For "Darkness" the accent
    // 0xFFC24C is mixed with the new 0x3C3C3C to 0x9D7F44, not with the designed white.
    row.selection = mix(p.accent, row.content);
    return row;
}

// A deque, so that a skin registered later leaves earlier pointers valid.
std::deque<Skin> &installedSkins()
{
    // The initialiser runs once, at the first call; later calls return the same list, with the
    // changes RegisterSkin has made to it.
    static std::deque<Skin> skins = [] {
        std::deque<Skin> list;
        for (const SkinRow &row : Rows)
            list.push_back(makeSkin(row));
        return list;
    }();
    return skins;
}

// A solid triangle of the navigator pointing left or right, its tip at x.
void navigatorTriangle(QPainter &painter, int tipX, int cy, bool right)
{
    // The base lies four pixels behind the tip and reaches four up and four down: a tip at x = 10
    // pointing right has its base at x = 6 and is nine pixels high.
    const int base = right ? tipX - 4 : tipX + 4;
    painter.drawPolygon(QPolygon({QPoint(tipX, cy), QPoint(base, cy - 4), QPoint(base, cy + 4)}));
}

// Offsets are counted from the centre of the rectangle, so the glyph keeps its size whatever the
// rectangle's, and a small rectangle does not clip it.
void drawNavigatorGlyph(QPainter &painter, const QRect &rect, int imageIndex, const QColor &color)
{
    const int cx = rect.left() + rect.width() / 2;
    const int cy = rect.top() + rect.height() / 2;
    painter.save();
    // Smoothing is turned off for sharp pixel edges; save and restore give the caller its own
    // painter settings back.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(color);
    painter.setBrush(color);
    switch (imageIndex) {
    case 0: // first
        // The bar is nine pixels high like the triangle. With the centre at x = 8 it covers 4 and
        // 5, and the triangle runs from its tip at 7 to 11; the "last" glyph mirrors this about
        // the centre.
        painter.fillRect(QRect(cx - 4, cy - 4, 2, 9), color);
        navigatorTriangle(painter, cx - 1, cy, false);
        break;
    case 1: // previous page
        // The tips lie five pixels apart and each triangle is four deep, so the second starts just
        // behind the base of the first.
        navigatorTriangle(painter, cx - 4, cy, false);
        navigatorTriangle(painter, cx + 1, cy, false);
        break;
    case 2: // previous
        navigatorTriangle(painter, cx - 2, cy, false);
        break;
    case 3: // next
        navigatorTriangle(painter, cx + 2, cy, true);
        break;
    case 4: // next page
        navigatorTriangle(painter, cx - 1, cy, true);
        navigatorTriangle(painter, cx + 4, cy, true);
        break;
    case 5: // last
        navigatorTriangle(painter, cx + 1, cy, true);
        painter.fillRect(QRect(cx + 3, cy - 4, 2, 9), color);
        break;
    default:
        // Other indexes draw nothing.
        break;
    }
    painter.restore();
}

} // namespace

void DrawSkinElement(QPainter &painter, const SkinElement &element, const QRect &rect, SkinElementState state,
                     int imageIndex)
{
    // A hot or pressed colour of clDefault counts as not set, and the element keeps its normal
    // colour. Setting clNone instead removes the fill in that state.
    vcl::TColor fill = element.color;
    if (state == SkinElementState::Hot && element.hotColor != vcl::clDefault)
        fill = element.hotColor;
    else if (state == SkinElementState::Pressed && element.pressedColor != vcl::clDefault)
        fill = element.pressedColor;
    // The border belongs to the fill: an element without a fill in this state gets no border, even
    // if a border colour is set.
    if (fill != vcl::clNone && fill != vcl::clDefault) {
        painter.fillRect(rect, vcl::ToQColor(fill));
        if (element.borderColor != vcl::clNone) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(vcl::ToQColor(element.borderColor));
            // The pen covers one pixel beyond the right and bottom of the rectangle it is given,
            // so one is taken off to keep the frame inside rect.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
            painter.restore();
        }
    }
    // Drawn after the fill, and also without one, as the navigator element has clNone for its
    // colour.
    if (element.navigatorGlyphs)
        drawNavigatorGlyph(painter, rect, imageIndex, vcl::ToQColor(element.textColor));
}

bool Skin::hasGroup(const QString &group) const
{
    // A group may hold properties only, elements only or both; either is enough.
    return properties.contains(group) || elements.contains(group);
}

vcl::TColor Skin::property(const QString &group, const QString &name) const
{
    const auto g = properties.constFind(group);
    if (g == properties.constEnd())
        return vcl::clDefault;
    // A missing name and a missing group both give clDefault, which is also a value a property may
    // hold, so the caller cannot tell these apart.
    return g->value(name, vcl::clDefault);
}

const SkinElement *Skin::element(const QString &group, const QString &name) const
{
    const auto g = elements.constFind(group);
    if (g == elements.constEnd())
        return nullptr;
    const auto e = g->constFind(name);
    // The pointer leads into this skin's own map and must not be kept once RegisterSkin may have
    // replaced the skin.
    return e == g->constEnd() ? nullptr : &*e;
}

QPalette Skin::palette() const
{
    const SkinElement *form = element(QStringLiteral("Form"), QStringLiteral("FormContent"));
    // A skin registered without this element still gets a window colour, the system's button face.
    const QColor window = vcl::ToQColor(form ? form->color : vcl::clBtnFace);
    const QColor text = vcl::ToQColor(gridContentTextColor);
    // The constructor derives the roles that are not set below, such as the light and dark shades,
    // from the window colour.
    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, vcl::ToQColor(gridContentColor));
    palette.setColor(QPalette::AlternateBase,
                     vcl::ToQColor(property(QStringLiteral("Editors"), QStringLiteral("BackgroundDisabledColor"))));
    palette.setColor(QPalette::Highlight, vcl::ToQColor(selectionColor));
    palette.setColor(QPalette::HighlightedText, vcl::ToQColor(selectionTextColor));
    // The calls above set a role for all colour groups, so the disabled texts have to be set after
    // them or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, vcl::ToQColor(disabledEditorTextColor));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, vcl::ToQColor(disabledEditorTextColor));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, vcl::ToQColor(disabledEditorTextColor));
    return palette;
}

QStringList SkinNames()
{
    QStringList names;
    for (const Skin &skin : installedSkins())
        names.append(skin.name);
    return names;
}

const Skin *FindSkin(const QString &name)
{
    // The returned pointer stays valid when more skins are added, but what it points to changes
    // when a skin of the same name is registered.
    for (const Skin &skin : installedSkins())
        if (skin.name == name)
            return &skin;
    return nullptr;
}

void RegisterSkin(const Skin &skin)
{
    for (Skin &installed : installedSkins())
        if (installed.name == skin.name) {
            // Assigned in place, so the skin keeps its position in SkinNames, and pointers from
            // FindSkin see the new colours.
            installed = skin;
            return;
        }
    installedSkins().push_back(skin);
}

std::optional<Skin> PaletteSkin(const QString &name, const PaletteColors *palette)
{
    // Searches the designed rows and not the installed list, so a palette never builds on an
    // earlier one. A null palette gives the plain design, and a skin known only through
    // RegisterSkin gives nullopt. The result is not installed; the caller passes it to
    // RegisterSkin.
    for (const SkinRow &row : Rows)
        if (QLatin1String(row.name) == name)
            return makeSkin(palette ? paletteRow(row, *palette) : row);
    return std::nullopt;
}

LookAndFeelController &RootLookAndFeel()
{
    // Built on first use and shared by all callers, who may change it through the reference.
    static LookAndFeelController controller;
    return controller;
}

const Skin *CurrentSkin()
{
    const LookAndFeelController &root = RootLookAndFeel();
    // Null means that no skin applies, either because the native style is on or because no
    // installed skin has this name, so callers must test the result.
    return root.NativeStyle ? nullptr : FindSkin(root.SkinName);
}

} // namespace widgets
