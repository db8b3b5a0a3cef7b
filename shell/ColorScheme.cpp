/*
 * Fills the shared SchemeColors record from the active skin or from the system colours, and hands
 * it on as palettes, window backgrounds and derived shades. LoadSchemeColors has to run first:
 * SchemePalette and ApplyWindowColor read WindowColor from the record, which is zero until then.
 * Windows put callbacks into a registry, and ApplyColorSchemeToForms walks a fixed list of class
 * names to repaint those that are open. The colour arithmetic works in integer hue, luminance and
 * saturation and keeps no state, and the grid helper at the end is independent of the scheme.
 */
#include "shell/ColorScheme.h"

#include "platform/widgets/Skins.h"

#include <QApplication>
#include <QHeaderView>
#include <QList>
#include <QTableView>

#include <algorithm>

// Rewritten in place on each load, not reset: an entry that the new skin does not supply keeps the
// value of the load before.
TSchemeColors SchemeColors;

namespace {

using vcl::TColor;

const QString Editors = QStringLiteral("Editors");
const QString Docking = QStringLiteral("Docking");

// A property only when the skin has it; missing ones leave the entry as it was.
void takeProperty(const widgets::Skin &skin, const QString &group, const QString &name, TColor &entry)
{
    // Const lookups, so a missing group or name is not added to the skin's tables.
    const auto g = skin.properties.constFind(group);
    if (g == skin.properties.constEnd())
        return;
    const auto p = g->constFind(name);
    if (p != g->constEnd())
        entry = *p;
}

// Both functions are non-empty, because RegisterFormColor refuses others; ApplyColorSchemeToForms
// therefore calls them without a check.
struct FormColorEntry
{
    std::function<QWidget *()> window;
    std::function<void()> applyFormColor;
};

// A local static is built at the first call, so registration works even while other globals are
// still being initialised.
QHash<QString, FormColorEntry> &formColorEntries()
{
    static QHash<QString, FormColorEntry> entries;
    return entries;
}

} // namespace

// Works from general to particular: base colours, then either the native colours and out, or the
// skin's form, editor and docking properties, and last the exceptions for single skins. Later
// steps overwrite earlier ones, so the order matters. The nativeStyle argument picks the branch,
// while NativeStyle of the root look and feel decides whether the skin supplies the base colours.
void LoadSchemeColors(const QString &skinName, bool nativeStyle)
{
    Q_UNUSED(skinName);
    const widgets::LookAndFeelController &root = widgets::RootLookAndFeel();
    const widgets::Skin *skin = widgets::FindSkin(root.SkinName);
    const widgets::Skin *painter = root.NativeStyle ? nullptr : skin;
    // Stands in when no skin paints, so the six base entries get a value in every case.
    const widgets::Skin standard;

    TSchemeColors &c = SchemeColors;
    const widgets::Skin &p = painter ? *painter : standard;
    c.GridContentColor = p.gridContentColor;
    c.SelectionColor = p.selectionColor;
    c.SelectionTextColor = p.selectionTextColor;
    c.GridContentTextColor = p.gridContentTextColor;
    c.DisabledTextColor = p.disabledEditorTextColor;
    c.TreeLineColor = p.treeLineColor;

    if (nativeStyle) {
        // Replaces the base value set above. The system colours below are resolved with
        // ColorToRGB, so the record holds plain colours for them, not system indexes.
        c.DisabledTextColor = vcl::clSilver;
        c.WindowColor = c.LightFillColor = vcl::ColorToRGB(vcl::clBtnFace);
        c.EditorBackgroundColor = c.BevelColor2 = vcl::ColorToRGB(vcl::clBtnHighlight);
        c.ShapeColor = vcl::ColorToRGB(vcl::clBtnShadow);
        c.BevelColor1 = vcl::ColorToRGB(vcl::clActiveBorder);
        c.HeaderGlyphColor = vcl::ColorToRGB(vcl::clGrayText);
        c.HeaderTextColor = c.TabHeaderTextColor = c.TabHeaderActiveTextColor = c.TabHeaderTextColor2
            = vcl::ColorToRGB(vcl::clWindowText);
        return;
    }

    // In native look painter is null and WindowColor stays as it was; the same holds for a skin
    // without this element.
    if (painter) {
        if (const widgets::SkinElement *form = painter->element(QStringLiteral("Form"), QStringLiteral("FormContent")))
            c.WindowColor = form->color;
    }
    if (!skin)
        return;

    const QString &name = skin->name;
    if (skin->properties.contains(Editors)) {
        takeProperty(*skin, Editors, QStringLiteral("BackgroundDisabledColor"), c.LightFillColor);
        takeProperty(*skin, Editors, QStringLiteral("BackgroundColor"), c.EditorBackgroundColor);
        takeProperty(*skin, Editors, QStringLiteral("BevelShapeColor1"), c.BevelColor1);
        takeProperty(*skin, Editors, QStringLiteral("BevelShapeColor2"), c.BevelColor2);
        // These two codes mean "default" and "no colour" and cannot be painted as they are, so
        // white takes their place.
        if (c.BevelColor2 == vcl::clDefault || c.BevelColor2 == vcl::clNone)
            c.BevelColor2 = vcl::clWhite;
        takeProperty(*skin, Editors, QStringLiteral("CalendarDayTextColor"), c.HeaderTextColor);
        c.HeaderGlyphColor = c.HeaderTextColor;
        // The property behind ShapeColor depends on the skin: the tick colour in general, the
        // focused border for three skins, and for Foggy the same property that feeds BevelColor1.
        QString shape = QStringLiteral("TrackBarTickColor");
        if (name == QLatin1String("Coffee") || name == QLatin1String("iMaginary")
            || name == QLatin1String("MoneyTwins"))
            shape = QStringLiteral("BreadcrumbEditBorderFocusedColor");
        else if (name == QLatin1String("Foggy"))
            shape = QStringLiteral("BevelShapeColor1");
        takeProperty(*skin, Editors, shape, c.ShapeColor);
    }
    if (skin->properties.contains(Docking)) {
        takeProperty(*skin, Docking, QStringLiteral("TabHeaderTextColor"), c.TabHeaderTextColor);
        takeProperty(*skin, Docking, QStringLiteral("TabHeaderTextColorActive"), c.TabHeaderActiveTextColor);
        c.TabHeaderTextColor2 = c.TabHeaderTextColor;
    }
    // Comes after the property reads because it overrides them, and the first case needs
    // WindowColor to be final. In these constants the low byte is red: 0xA7958D is red 141, green
    // 149, blue 167.
    if (name == QLatin1String("Office2010Blue"))
        c.LightFillColor = c.WindowColor;
    else if (name == QLatin1String("Office2007Black"))
        c.ShapeColor = 0x545454;
    else if (name == QLatin1String("Office2007Silver"))
        c.ShapeColor = 0xA7958D;
    else if (name == QLatin1String("Office2010Silver"))
        c.ShapeColor = 0xB9B1AB;
}

QPalette SchemePalette()
{
    QPalette palette = widgets::CurrentSkin() ? widgets::CurrentSkin()->palette() : QApplication::palette();
    const QColor window = vcl::ToQColor(SchemeColors.WindowColor);
    // Without a colour group the call sets the active, inactive and disabled groups alike, so the
    // background does not change when the window loses focus.
    palette.setColor(QPalette::Window, window);
    return palette;
}

void ApplyWindowColor(QWidget *window)
{
    if (!window)
        return;
    window->setPalette(SchemePalette());
    // A child widget does not paint its palette background unless this is on.
    window->setAutoFillBackground(true);
}

// Serves both as the repaint order and as the list of accepted names: a new window class has to be
// added here before RegisterFormColor takes it.
const QStringList &ColorSchemeFormOrder()
{
    static const QStringList order = {
        QStringLiteral("TOptionsFrm"),
        QStringLiteral("TBackgroundFrm"),
        QStringLiteral("THorizontalLineFrm"),
        QStringLiteral("THyperlinkFrm"),
        QStringLiteral("TInsertTableFrm"),
        QStringLiteral("TPageSetupFrm"),
        QStringLiteral("TParagraphFrm"),
        QStringLiteral("TPasteSpecialFrm"),
        QStringLiteral("TPrintPreviewFrm1"),
        QStringLiteral("TPrintPreviewFrm2"),
        QStringLiteral("TRVFindFrm"),
        QStringLiteral("TSymbolFrm"),
        QStringLiteral("TTablePropertiesFrm"),
        QStringLiteral("TDeleteConfirmationFrm"),
        QStringLiteral("TCategoriesFrm"),
        QStringLiteral("TCategoryFrm"),
        QStringLiteral("TFilterByCategoryFrm"),
        QStringLiteral("TPrintTemplatesFrm"),
        QStringLiteral("TPrintTemplatesFieldsFrm"),
        QStringLiteral("TGoToDateFrm"),
        QStringLiteral("TDatabaseManagerFrm"),
        QStringLiteral("TPasswordProtectionFrm"),
        QStringLiteral("TPasswordFrm"),
        QStringLiteral("TNetworkRecordFrm"),
        QStringLiteral("TDatabaseEntryLinkFrm"),
        QStringLiteral("TFindFrm"),
        QStringLiteral("TBackupFrm"),
        QStringLiteral("TRestoreFrm"),
        QStringLiteral("TExportFrm"),
        QStringLiteral("TImportFrm"),
        QStringLiteral("TConvertDatabaseFrm"),
        QStringLiteral("TTipOfTheDayFrm"),
        QStringLiteral("TNewsletterFrm"),
        QStringLiteral("TAboutFrm"),
        QStringLiteral("TProgramFrm"),
        QStringLiteral("TDiaryPrintFrm"),
        QStringLiteral("TNewEntryFrm"),
        QStringLiteral("TSaveConfirmationFrm"),
        QStringLiteral("TSaveTemplateFrm"),
        QStringLiteral("TSendByEmailFrm"),
        QStringLiteral("TAddToFavoritesFrm"),
        QStringLiteral("TOrganizeFavoritesFrm"),
        QStringLiteral("TTextWrappingFrm"),
        QStringLiteral("TFullScreenVideoFrm"),
        QStringLiteral("TDropboxCopyFrm"),
        QStringLiteral("TDropboxLoadFrm"),
        QStringLiteral("TCopyDatabaseFrm"),
        QStringLiteral("TColorSchemeFrm"),
        QStringLiteral("TDatabaseConnectionFrm"),
        QStringLiteral("TConnectToServerFrm"),
        QStringLiteral("TUsersManagementFrm"),
        QStringLiteral("TUserFrm"),
        QStringLiteral("TUsersSelectionFrm"),
        QStringLiteral("TEntryInfoFrm"),
        QStringLiteral("TAttachmentsManagerFrm"),
        QStringLiteral("TShortcutsFrm"),
        QStringLiteral("TAddDictionaryFrm"),
    };
    return order;
}

bool RegisterFormColor(const QString &className, std::function<QWidget *()> window,
                       std::function<void()> applyFormColor)
{
    if (!ColorSchemeFormOrder().contains(className) || !window || !applyFormColor)
        return false;
    // Registering a class again replaces its earlier callbacks, so there is one entry per class.
    formColorEntries().insert(className, {std::move(window), std::move(applyFormColor)});
    return true;
}

void UnregisterFormColor(const QString &className)
{
    formColorEntries().remove(className);
}

// Walks the name list and not the hash, whose order is undefined. The window function is asked on
// each run, so a class may stay registered while its window is closed; it is then skipped and left
// out of the result.
QStringList ApplyColorSchemeToForms()
{
    QStringList reached;
    for (const QString &className : ColorSchemeFormOrder()) {
        const auto entry = formColorEntries().constFind(className);
        if (entry == formColorEntries().constEnd() || !entry->window())
            continue;
        entry->applyFormColor();
        reached.append(className);
    }
    return reached;
}

// Pure red (255, 0, 0) gives luminance (255 * 240 + 255) / 510 = 120, saturation 240 and hue 0;
// pure green has hue 80 and pure blue 160. The term added before each division is half the divisor
// and rounds to the nearest integer.
void ColorToHLS(vcl::TColor color, int &hue, int &luminance, int &saturation)
{
    // A system-colour code carries an index, not colour bytes.
    const TColor rgb = vcl::ColorToRGB(color);
    const int r = vcl::GetRValue(rgb);
    const int g = vcl::GetGValue(rgb);
    const int b = vcl::GetBValue(rgb);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    luminance = ((cMax + cMin) * 240 + 255) / 510;
    // Greys leave here, since delta would be zero as a divisor below. Their hue of 160 is a
    // placeholder: HLSToColor ignores hue at saturation 0.
    if (cMax == cMin) {
        saturation = 0;
        hue = 160;
        return;
    }
    if (luminance <= 120)
        saturation = ((cMax - cMin) * 240 + (cMax + cMin) / 2) / (cMax + cMin);
    else
        saturation = ((cMax - cMin) * 240 + (510 - cMax - cMin) / 2) / (510 - cMax - cMin);
    // The distance of each part from the largest, scaled to 0..40, a sixth of the hue circle.
    const int delta = cMax - cMin;
    const int rd = ((cMax - r) * 40 + delta / 2) / delta;
    const int gd = ((cMax - g) * 40 + delta / 2) / delta;
    const int bd = ((cMax - b) * 40 + delta / 2) / delta;
    if (r == cMax)
        hue = bd - gd;
    else if (g == cMax)
        hue = 80 + rd - bd;
    else
        hue = 160 + gd - rd;
    // Magenta (255, 0, 255) comes out as 0 - 40 = -40 and wraps to 200.
    if (hue < 0)
        hue += 240;
    if (hue > 240)
        hue -= 240;
}

// One colour part along the hue circle: rising from low to high over 0..40, high up to 120,
// falling until 160, low for the rest. With low 0 and high 240, hue 20 gives 120. It wraps once
// only, which is enough for callers that shift a hue by 80.
int HueToRGB(int low, int high, int hue)
{
    if (hue < 0)
        hue += 240;
    if (hue > 240)
        hue -= 240;
    if (hue < 40)
        return low + ((high - low) * hue + 20) / 40;
    if (hue < 120)
        return high;
    if (hue < 160)
        return low + ((high - low) * (160 - hue) + 20) / 40;
    return low;
}

vcl::TColor HLSToColor(int hue, int luminance, int saturation)
{
    if (saturation == 0) {
        // Truncates, so a round trip can lose a step: grey 128 has luminance 120 and comes back as
        // 127.
        const int v = luminance * 255 / 240;
        return vcl::RGB(v, v, v);
    }
    // m2 is the largest part and m1 the smallest, still in 0..240; red and blue are read a third
    // of the circle to either side of the hue.
    const int m2 = luminance <= 120 ? (luminance * (240 + saturation) + 120) / 240
                                    : luminance + saturation - (luminance * saturation + 120) / 240;
    const int m1 = 2 * luminance - m2;
    const int r = (HueToRGB(m1, m2, hue + 80) * 255 + 120) / 240;
    const int g = (HueToRGB(m1, m2, hue) * 255 + 120) / 240;
    const int b = (HueToRGB(m1, m2, hue - 80) * 255 + 120) / 240;
    return r + g * 256 + b * 65536;
}

// Halves the luminance and keeps hue and saturation: pure red goes from luminance 120 to 60 and
// becomes (128, 0, 0), white becomes grey 127.
vcl::TColor DarkenColor(vcl::TColor color)
{
    int h = 0, l = 0, s = 0;
    ColorToHLS(color, h, l, s);
    return HLSToColor(h, l / 2, s);
}

vcl::TColor ContrastTextColor(vcl::TColor color)
{
    const TColor rgb = vcl::ColorToRGB(color);
    // The weights add up to 1, so the result stays in 0..255. Pure green weighs 150 and gets black
    // text, pure red 76 and gets white.
    const double weighted = 0.30 * vcl::GetRValue(rgb) + 0.59 * vcl::GetGValue(rgb) + 0.11 * vcl::GetBValue(rgb);
    return static_cast<int>(weighted) >= 128 ? vcl::clBlack : vcl::clWhite;
}

const widgets::SkinElement *FindSkinElement(const QString &skinName, const QString &groupName,
                                            const QString &elementName)
{
    const widgets::Skin *skin = widgets::FindSkin(skinName);
    return skin ? skin->element(groupName, elementName) : nullptr;
}

void AdjustGridRowHeight(QTableView *view)
{
    if (!view)
        return;
    QHeaderView *rows = view->verticalHeader();
    // Drops the height of an earlier call, so a view without rows is left at the style's default.
    rows->resetDefaultSectionSize();
    // The automatic height: what the rows' contents need in the view's font.
    const QAbstractItemView *items = view;
    // The first row stands for all of them. The call goes through the base class because
    // QTableView declares its override protected.
    int height = view->model() && view->model()->rowCount() > 0 ? items->sizeHintForRow(0) : 0;
    if (height <= 0)
        return;
    height = qMax(height, MinGridRowHeight);
    // Lowers the header's minimum where it exceeds the new height; a smaller minimum stays.
    rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), height));
    rows->setDefaultSectionSize(height);
    QHeaderView *columns = view->horizontalHeader();
    for (int i = 0; i < columns->count(); ++i) {
        // Only visible columns of fixed width are squared: with a row hint of 17 the height is 22,
        // and such a column becomes 22 wide. Columns the user can resize keep their width.
        if (view->isColumnHidden(i) || columns->sectionResizeMode(i) != QHeaderView::Fixed)
            continue;
        if (columns->sectionSize(i) != height)
            columns->resizeSection(i, height);
    }
}
