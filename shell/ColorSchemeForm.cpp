/*
 * Runs the modal dialog that picks skin, palette and window frame, applying each choice to the
 * running program at once as a preview. FormCreate records the state in force and fills the
 * galleries; clicks then go through applyChoice to ApplyColorScheme, which writes the root look
 * and feel and calls the host's callbacks. Closing passes through done and FormClose, which
 * applies the choice after OK and otherwise puts the recorded state back. While m_filling is set,
 * the signal handlers ignore changes the code makes itself, and handlers that apply something also
 * wait until the dialog is visible.
 */
#include "shell/ColorSchemeForm.h"

#include "platform/vcl/Application.h"
#include "platform/widgets/SkinPalettes.h"
#include "platform/widgets/Skins.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <memory>

// The dialog now open, or null. The constructor sets it, FormClose and the destructor clear it,
// and the repaint callbacks find the dialog through it.
TColorSchemeFrm *ColorSchemeFrm = nullptr;

namespace {

constexpr int ClientWidth = 460;
constexpr int ClientHeight = 431;
constexpr QSize PreviewSize(80, 56);

const QString UserSkin = QStringLiteral("UserSkin");

// The list refers to its elements without owning them, so entries belong in a static table such as
// SkinGroups and should not be copied out of a temporary.
struct SkinGroup
{
    const char *caption;
    std::initializer_list<const char *> skins;
};

// The groups of the skin gallery, in order; a skin in none of them is not offered.
const SkinGroup SkinGroups[] = {
    {"Vector",
     {"TheBezier", "Office2019Colorful", "Office2019Black", "Office2019DarkGray", "Office2019White", "Basic", "WXI"}},
    {"Office",
     {"Office2007Black", "Office2007Blue", "Office2007Green", "Office2007Pink", "Office2007Silver", "Office2010Black",
      "Office2010Blue", "Office2010Silver", "Office2013White", "Office2013LightGray", "Office2013DarkGray",
      "Office2016Dark", "Office2016Colorful"}},
    {"Thematic", {"Black", "Blue", "Darkroom", "McSkin", "MoneyTwins", "Seven", "SevenClassic", "Silver"}},
    {"Retro 3D",
     {"Caramel", "Coffee", "DarkSide", "GlassOceans", "iMaginary", "Lilian", "LiquidSky", "LondonLiquidSky", "Stardust",
      "TheAsphaltWorld"}},
    {"Retro Flat", {"Foggy", "Sharp", "SharpPlus"}},
    {"Seasonal", {"Pumpkin", "Springtime", "Summer", "Valentine", "Xmas2008Blue"}},
    {"Thematic Flat", {"Blueprint", "HighContrast", "Whiteprint", "MetropolisDark", "Metropolis"}},
    {"DevExpress", {"DevExpressStyle", "DevExpressDarkStyle"}},
    {"Visual Studio", {"VS2010", "VisualStudio2013Blue", "VisualStudio2013Dark", "VisualStudio2013Light"}},
};

// The index of the group that lists the skin, or -1.
int groupOf(const QString &skinName)
{
    // The result is also used as an index into the header items of FillSkinGallery, which are made
    // in the same order as this table.
    for (int i = 0; i < int(std::size(SkinGroups)); ++i)
        for (const char *name : SkinGroups[i].skins)
            if (skinName == QLatin1String(name))
                return i;
    return -1;
}

// The skin's background with its accent in the lower right half, framed.
QPixmap skinIcon(const widgets::Skin &skin)
{
    const widgets::SkinElement *form = skin.element(QStringLiteral("Form"), QStringLiteral("FormContent"));
    const QString editors = QStringLiteral("Editors");
    QPixmap icon(16, 16);
    icon.fill(vcl::ToQColor(form ? form->color : vcl::clBtnFace));
    QPainter painter(&icon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(vcl::ToQColor(skin.property(editors, QStringLiteral("BreadcrumbEditBorderFocusedColor"))));
    // Coordinate 16 lies just past the last pixel, so the triangle fills right up to the right and
    // bottom edges.
    painter.drawPolygon(QPolygon({QPoint(16, 2), QPoint(16, 16), QPoint(2, 16)}));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(vcl::ToQColor(skin.property(editors, QStringLiteral("BevelShapeColor1"))));
    // A one-pixel pen draws a rectangle one pixel larger than its size: 15 covers pixels 0 to 15,
    // the whole icon.
    painter.drawRect(0, 0, 15, 15);
    return icon;
}

// Returns the widget with its own type, so that a further setter can be chained to the placement.
template<class T> T *placed(T *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

} // namespace

// The child widgets get the dialog as parent, which deletes them. The body runs in a fixed order:
// layout, then connections, then registration, and FormCreate at the end, because it fills and
// translates widgets that must exist by then.
TColorSchemeFrm::TColorSchemeFrm(const ColorSchemeHost &host, QWidget *parent)
    : TDialogForm(parent, 0, false)
    , introLabel(Named(new QLabel(QStringLiteral("Using this dialog box you can set up the interface color scheme. "
                                                 "Please select one of available color schemes below."),
                                  this),
                       "cxLabel1"))
    , nativeRadioButton(Named(new QRadioButton(QStringLiteral("Use Windows native colors"), this), "cxRadioButton2"))
    , skinRadioButton(Named(new QRadioButton(QStringLiteral("Color sheme:"), this), "cxRadioButton1"))
    , skinGallery(Named(new QTreeWidget(this), "dxGallerySkins"))
    , paletteGallery(Named(new QListWidget(this), "dxGalleryPalettes"))
    , paletteHintLabel(Named(new QLabel(QStringLiteral("Select a vector skin to get access to the skin palettes, that "
                                                       "modify the skin color scheme."),
                                        this),
                             "cxLabel2"))
    , windowFrameCheckBox(Named(new QCheckBox(QStringLiteral("Apply skin to a window frame"), this), "cxCheckBox1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , m_host(host)
{
    ColorSchemeFrm = this;
    setObjectName(QStringLiteral("ColorSchemeFrm"));
    setWindowTitle(QStringLiteral("Color Scheme"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);

    auto *image = Named(placed(new QLabel(this), 8, 8, 32, 32), "Image1");
    image->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
    placed(introLabel, 55, 8, 401, 54)->setWordWrap(true);
    introLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placed(nativeRadioButton, 8, 68, 448, 21);
    // Checked before the toggled signals are connected, so this starting state does not count as a
    // click.
    placed(skinRadioButton, 8, 93, 448, 21)->setChecked(true);

    placed(skinGallery, 8, 118, 221, 233);
    skinGallery->setHeaderHidden(true);
    skinGallery->setRootIsDecorated(false);
    skinGallery->setIndentation(0);
    skinGallery->setItemsExpandable(false);
    skinGallery->setIconSize(QSize(16, 16));
    skinGallery->setSelectionMode(QAbstractItemView::SingleSelection);

    placed(paletteGallery, 235, 118, 221, 233);
    paletteGallery->setViewMode(QListView::IconMode);
    paletteGallery->setIconSize(PreviewSize);
    paletteGallery->setGridSize(QSize(98, 84));
    paletteGallery->setMovement(QListView::Static);
    paletteGallery->setResizeMode(QListView::Adjust);
    paletteGallery->setWrapping(true);
    paletteGallery->setWordWrap(true);
    paletteGallery->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lies inside the rectangle of the palette gallery and, being created after it, above it;
    // FillPaletteGallery shows it when the gallery has nothing to offer.
    placed(paletteHintLabel, 243, 123, 205, 71)->setWordWrap(true);
    paletteHintLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    placed(windowFrameCheckBox, 8, 360, 448, 21);
    placed(DialogBevel(this, "dxBevel1"), 8, 385, 448, 2);
    placed(okButton, 260, 399, 92, 25)->setDefault(true);
    placed(cancelButton, 364, 399, 92, 25);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    // Switching emits toggled from both buttons, one going off and one going on. Only the one
    // going on is handled, so a switch applies the scheme once.
    for (QRadioButton *radio : {nativeRadioButton, skinRadioButton})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_filling)
                schemeRadioButtonClick();
        });
    // Clearing a selection raises this signal too; the check for a selected item filters that out,
    // here and for the palettes.
    connect(skinGallery, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_filling && checkedSkinItem())
            dxGallerySkinsItemClick();
    });
    connect(paletteGallery, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_filling && checkedPaletteItem())
            dxGalleryPalettesItemClick(checkedPaletteItem());
    });
    connect(windowFrameCheckBox, &QCheckBox::toggled, this, [this] {
        if (!m_filling)
            windowFrameCheckBoxChange();
    });
    connect(okButton, &QPushButton::clicked, this, &TColorSchemeFrm::okButtonClick);
    connect(cancelButton, &QPushButton::clicked, this, &TColorSchemeFrm::cancelButtonClick);
    // The callbacks read the global pointer and do not capture this, so the registration may
    // outlast the dialog: once the pointer is null, ApplyColorSchemeToForms skips the class. The
    // second one relies on that check having been made.
    RegisterFormColor(
        QStringLiteral("TColorSchemeFrm"), [] { return static_cast<QWidget *>(ColorSchemeFrm); },
        [] { ColorSchemeFrm->ApplyFormColor(); });
    FormCreate();
}

TColorSchemeFrm::~TColorSchemeFrm()
{
    // Covers a dialog destroyed without being closed through done. The comparison keeps a pointer
    // that already names another dialog.
    if (ColorSchemeFrm == this)
        ColorSchemeFrm = nullptr;
}

void TColorSchemeFrm::FormCreate()
{
    // The size fixed by the constructor, to which restoreClientSize returns after changes of skin
    // or frame.
    DesignClientWidth = width();
    DesignClientHeight = height();
    OkPressed = false;
    FillSkinGallery();
    ApplyFormColor();
    ApplyLanguage();
}

void TColorSchemeFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TColorSchemeFrm::ApplyLanguage()
{
    // Without a language file the built-in English texts stay.
    if (!LanguageFile())
        return;
    const QString toolbars = QStringLiteral("Toolbars");
    const QString caption = GetLanguageCaption(toolbars, QStringLiteral("Color Scheme"));
    setWindowTitle(caption);
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    const QString miscellaneous = QStringLiteral("Miscellaneous");
    introLabel->setText(GetLanguageString(miscellaneous, QStringLiteral("Color scheme text"), introLabel->text()));
    paletteHintLabel->setText(
        GetLanguageString(miscellaneous, QStringLiteral("Color palette text"), paletteHintLabel->text()));
    // The button reuses the translated window caption with a colon, so the two cannot differ.
    skinRadioButton->setText(AddColon(caption));
    nativeRadioButton->setText(GetLanguageCaption(toolbars, QStringLiteral("Native Colors")));
}

// Null when nothing is selected, since value(0) on an empty list gives a null pointer. Group
// headers are not selectable, so an item found here is a skin.
QTreeWidgetItem *TColorSchemeFrm::checkedSkinItem() const
{
    return skinGallery->selectedItems().value(0);
}

QListWidgetItem *TColorSchemeFrm::checkedPaletteItem() const
{
    return paletteGallery->selectedItems().value(0);
}

void TColorSchemeFrm::FillSkinGallery()
{
    const widgets::LookAndFeelController &look = widgets::RootLookAndFeel();
    // Recorded before anything can be changed; FormClose restores exactly these four values on
    // cancel. A host without the frame callback counts as having no skinned frame.
    InitialNativeStyle = look.NativeStyle;
    InitialSkinName = look.SkinName;
    InitialPaletteName = widgets::SkinPaletteName();
    InitialSkinWindowFrame = m_host.skinWindowFrame && m_host.skinWindowFrame();

    m_filling = true;
    skinGallery->clear();
    QList<QTreeWidgetItem *> groups;
    for (const SkinGroup &group : SkinGroups) {
        auto *header = new QTreeWidgetItem(skinGallery, {QString::fromLatin1(group.caption)});
        // Enabled but not selectable, so a click on a header does not pass for the choice of a
        // skin.
        header->setFlags(Qt::ItemIsEnabled);
        QFont bold = skinGallery->font();
        bold.setBold(true);
        header->setFont(0, bold);
        groups.append(header);
    }
    QTreeWidgetItem *checked = nullptr;
    for (const QString &name : widgets::SkinNames()) {
        const widgets::Skin *skin = widgets::FindSkin(name);
        const int group = groupOf(name);
        // A negative group has to be skipped here, because it is used as an index right below.
        if (!skin || name == UserSkin || group < 0)
            continue;
        auto *item = new QTreeWidgetItem(groups.at(group), {name});
        item->setIcon(0, skinIcon(*skin));
        if (name == InitialSkinName)
            checked = item;
    }
    // A group without an installed skin shows no header.
    for (QTreeWidgetItem *header : std::as_const(groups))
        header->setHidden(header->childCount() == 0);
    skinGallery->expandAll();
    if (checked) {
        checked->setSelected(true);
        skinGallery->setCurrentItem(checked);
    }
    (InitialNativeStyle ? nativeRadioButton : skinRadioButton)->setChecked(true);
    windowFrameCheckBox->setChecked(InitialSkinWindowFrame);
    // The frame option has a meaning only with a skin, so native colours disable it;
    // schemeRadioButtonClick keeps this up to date.
    windowFrameCheckBox->setEnabled(skinRadioButton->isChecked());
    m_filling = false;
    // When the skin in force is not offered in the gallery, nothing is selected and the palettes
    // stay empty.
    if (checked)
        FillPaletteGallery();
}

void TColorSchemeFrm::FillPaletteGallery()
{
    // Saved and restored, not simply cleared, so a call made during another fill does not switch
    // the handlers back on too early.
    const bool wasFilling = m_filling;
    m_filling = true;
    const QString skinName = widgets::RootLookAndFeel().SkinName;
    const QString current = widgets::SkinPaletteName();
    // The same skin has the same palettes: only the check moves. So a click
    // on a palette never empties the gallery under it.
    if (skinName != m_paletteSkin || paletteGallery->count() == 0) {
        paletteGallery->clear();
        m_paletteSkin = skinName;
        const QStringList names = widgets::SkinPaletteNames(skinName);
        if (widgets::FindSkin(skinName)) {
            // A single palette is no choice: with fewer than two names the hint appears and the
            // loop runs over an empty list.
            paletteHintLabel->setVisible(names.size() < 2);
            for (const QString &name : names.size() < 2 ? QStringList() : names) {
                QImage bitmap(PreviewSize, QImage::Format_RGB888);
                bitmap.fill(Qt::white);
                // A palette whose colours cannot be found is left out, not shown as a blank tile.
                if (!PaintPalettePreview(skinName, name, &bitmap))
                    continue;
                auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(bitmap)), name, paletteGallery);
                item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            }
        }
    }
    // If the current palette is not in the list, nothing is selected; applyChoice then passes an
    // empty name and ApplyColorScheme leaves the palette alone.
    paletteGallery->clearSelection();
    for (int i = 0; i < paletteGallery->count(); ++i) {
        QListWidgetItem *item = paletteGallery->item(i);
        if (item->text() == current) {
            item->setSelected(true);
            paletteGallery->setCurrentItem(item);
            paletteGallery->scrollToItem(item);
        }
    }
    m_filling = wasFilling;
}

// Returns false before painting anything if a name, the image or the palette is missing, so the
// bitmap is then unchanged.
bool TColorSchemeFrm::PaintPalettePreview(const QString &skinName, const QString &paletteName, QImage *bitmap)
{
    if (skinName.isEmpty() || paletteName.isEmpty() || !bitmap || bitmap->isNull())
        return false;
    const std::optional<widgets::PaletteColors> colors = widgets::FindSkinPalette(skinName, paletteName);
    if (!colors)
        return false;
    // Four equal bands: a preview 56 pixels high gets bands of 14, starting at 0, 14, 28 and 42.
    const int h = bitmap->height() / 4;
    QPainter painter(bitmap);
    const vcl::TColor bands[] = {colors->title, colors->accent, colors->panel, colors->background};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect(0, i * h, bitmap->width(), h), vcl::ToQColor(bands[i]));
    return true;
}

// Used for previews, for the final choice and for going back. The native flag is set even if the
// skin is unknown. Skin and palette precede the gallery refill, which reads both back, and the
// host's setWindowColor comes last, when everything else is in force.
void TColorSchemeFrm::ApplyColorScheme(bool nativeStyle, const QString &skinName, bool skinWindowFrame,
                                       const QString &paletteName)
{
    widgets::LookAndFeelController &look = widgets::RootLookAndFeel();
    look.NativeStyle = nativeStyle;
    // Only a skin the program ships can be put in force.
    if (!skinName.isEmpty() && widgets::FindSkin(skinName)) {
        look.SkinName = skinName;
        if (!paletteName.isEmpty())
            widgets::SetSkinPaletteName(paletteName);
        // FormClose hides the dialog before restoring, so the gallery is not rebuilt on the way
        // out.
        if (shown())
            FillPaletteGallery();
    }
    // Set only on a real change, so a change of skin or palette alone does not touch the frames.
    if (m_host.skinWindowFrame && m_host.setSkinWindowFrame && m_host.skinWindowFrame() != skinWindowFrame)
        m_host.setSkinWindowFrame(skinWindowFrame);
    restoreClientSize();
    if (m_host.setWindowColor)
        m_host.setWindowColor(OkPressed);
}

// Hands over the names as strings and not the items, because ApplyColorScheme may refill the
// palette gallery and delete them.
void TColorSchemeFrm::applyChoice()
{
    const QTreeWidgetItem *skin = checkedSkinItem();
    const QListWidgetItem *palette = checkedPaletteItem();
    ApplyColorScheme(nativeRadioButton->isChecked(), skin ? skin->text(0) : QString(), windowFrameCheckBox->isChecked(),
                     palette ? palette->text() : QString());
}

void TColorSchemeFrm::restoreClientSize()
{
    resize(DesignClientWidth, DesignClientHeight);
}

bool TColorSchemeFrm::shown() const
{
    return isVisible();
}

// With no skin selected nothing is applied, not even native colours; FormClose treats that state
// as a cancel as well.
void TColorSchemeFrm::schemeRadioButtonClick()
{
    windowFrameCheckBox->setEnabled(skinRadioButton->isChecked());
    if (shown() && checkedSkinItem())
        applyChoice();
}

void TColorSchemeFrm::dxGallerySkinsItemClick()
{
    if (!shown())
        return;
    // A button that is already checked emits nothing when checked again, so the handler is called
    // directly. In the other case the toggled signal leads to it, and the scheme is applied once
    // either way.
    if (skinRadioButton->isChecked())
        schemeRadioButtonClick();
    else
        skinRadioButton->setChecked(true);
}

void TColorSchemeFrm::dxGalleryPalettesItemClick(QListWidgetItem *item)
{
    if (!shown() || !item)
        return;
    // With a skin selected, this already applies the clicked palette through the toggled signal;
    // the comparison below then finds it in force and returns.
    if (!skinRadioButton->isChecked())
        skinRadioButton->setChecked(true);
    if (item->text() == widgets::SkinPaletteName())
        return;
    // Set here as well, because applyChoice does not run without a selected skin.
    widgets::SetSkinPaletteName(item->text());
    if (checkedSkinItem())
        applyChoice();
}

void TColorSchemeFrm::windowFrameCheckBoxChange()
{
    const bool on = windowFrameCheckBox->isChecked();
    // Ignored while hidden or disabled, and when the host already has this state. The change goes
    // straight to the host, since skin and palette are unaffected.
    if (!shown() || !windowFrameCheckBox->isEnabled() || !m_host.skinWindowFrame || on == m_host.skinWindowFrame())
        return;
    if (!skinRadioButton->isChecked())
        skinRadioButton->setChecked(true);
    if (m_host.setSkinWindowFrame)
        m_host.setSkinWindowFrame(on);
    restoreClientSize();
}

void TColorSchemeFrm::okButtonClick()
{
    // Must precede done, which runs FormClose, and that decides by this flag between keeping and
    // restoring.
    OkPressed = true;
    done(mrOk);
}

void TColorSchemeFrm::cancelButtonClick()
{
    done(mrCancel);
}

void TColorSchemeFrm::FormShow()
{
    // Stays set until FormClose clears it, so opening and closing have to come in pairs.
    vcl::MessageShowing = true;
    if (QTreeWidgetItem *item = checkedSkinItem())
        skinGallery->scrollToItem(item);
    if (QListWidgetItem *item = checkedPaletteItem())
        paletteGallery->scrollToItem(item);
    restoreClientSize();
}

void TColorSchemeFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    FormShow();
}

void TColorSchemeFrm::FormClose()
{
    // OK without a selected skin counts as a cancel.
    if (!checkedSkinItem() || !OkPressed) {
        hide();
        // The palette goes back even when none was chosen before.
        widgets::SetSkinPaletteName(InitialPaletteName);
        // An empty palette name is skipped in there, which is why the palette is set separately
        // first.
        ApplyColorScheme(InitialNativeStyle, InitialSkinName, InitialSkinWindowFrame, InitialPaletteName);
    } else {
        applyChoice();
    }
    vcl::MessageShowing = false;
    // Cleared after the scheme was put in force, so a repaint through the registry could still
    // reach this dialog up to here.
    if (ColorSchemeFrm == this)
        ColorSchemeFrm = nullptr;
}

void TColorSchemeFrm::done(int result)
{
    // The close box, Esc and both buttons end here, once.
    if (!m_closed) {
        // Set before FormClose, so that a second call to done during it cannot restore or apply
        // twice.
        m_closed = true;
        FormClose();
    }
    TDialogForm::done(result);
}

void ShowColorSchemeDialog(const ColorSchemeHost &host, QWidget *over)
{
    // Released when it closes: the next command starts from the scheme then in force.
    const std::unique_ptr<TColorSchemeFrm> dialog(ColorSchemeFrm ? ColorSchemeFrm : new TColorSchemeFrm(host, over));
    PlaceDialog(dialog.get(), over);
    // Blocks until done has run, so on return the choice is applied or undone and the result code
    // can be ignored. The pointer then deletes the dialog, which also takes it out of its parent's
    // children.
    dialog->exec();
}
