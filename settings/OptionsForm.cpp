/*
 * Builds the options dialog in code, moves values between its controls and the shared
 * settings::Options(), and applies accepted ones to the running program. The constructor makes the
 * controls; FormCreate then settles the storage mode, loads the options and shows them. While the
 * dialog is open the edits live in the controls: showOptions fills them and takeOptions reads them
 * back. OK validates, takes, applies and saves, in that order; closing then reloads from the
 * store, so an option not saved by that time is lost. The form also holds the global hot key and
 * handles a few application-wide messages.
 */
#include "settings/OptionsForm.h"

#include "platform/shell/GlobalHotkey.h"
#include "platform/vcl/MessageBox.h"
#include "platform/widgets/ColorComboBox.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "settings/SettingsGroup.h"
#include "shell/Localization_functions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QHBoxLayout>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <utility>

// Set by the constructor and cleared by the destructor of the same form; it does not own the form.
TOptionsFrm *OptionsFrm = nullptr;

namespace {

// The parent owns the new widget, so the raw pointers kept in the form need no delete.
template<typename T> T *named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *box = named<QCheckBox>(parent, name);
    box->setText(text);
    return box;
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &text)
{
    auto *button = named<QRadioButton>(parent, name);
    button->setText(text);
    return button;
}

// The range also guards later loads: setValue pulls a number outside it to the nearest limit.
QSpinBox *spin(QWidget *parent, const char *name, int min, int max)
{
    auto *box = named<QSpinBox>(parent, name);
    box->setRange(min, max);
    return box;
}

// The label font of the dialog: the built-in default of the three fonts.
vcl::TFont labelFont()
{
    return vcl::TFont{};
}

// The section of a caption: a few shared words live in the common areas,
// everything else in "Options".
QString captionSection(const QString &key)
{
    // The words stand here without colon or ellipsis because translatedCaption strips those before
    // it asks. "User Name:" is therefore found as "User Name" and looked up in "Common".
    static const QList<std::pair<QString, QStringList>> sections = {
        {QStringLiteral("Toolbars"),
         {QStringLiteral("Options"), QStringLiteral("General"), QStringLiteral("Backup"), QStringLiteral("Database"),
          QStringLiteral("Calendar")}},
        {QStringLiteral("Buttons"),
         {QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("Default"), QStringLiteral("None"),
          QStringLiteral("Custom")}},
        {QStringLiteral("Common"),
         {QStringLiteral("Color"), QStringLiteral("User Name"), QStringLiteral("Password"), QStringLiteral("day(s)")}},
        {QStringLiteral("Text Editor Toolbars"),
         {QStringLiteral("Font"), QStringLiteral("Background"), QStringLiteral("Picture"),
          QStringLiteral("More Colors")}},
        {QStringLiteral("Templates"), {QStringLiteral("Templates")}},
    };
    for (const auto &[section, keys] : sections)
        if (keys.contains(key))
            return section;
    return QStringLiteral("Options");
}

// A caption looked up without its trailing ellipsis or colon, which the
// translation gets back whether it carries one or not.
QString translatedCaption(const QString &english)
{
    // "Custom..." is looked up as "Custom" in "Buttons", then gets its dots back.
    if (english.endsWith(QStringLiteral("..."))) {
        const QString key = english.chopped(3);
        return AddEllipsis(GetLanguageCaption(captionSection(key), key));
    }
    if (english.endsWith(QLatin1Char(':'))) {
        const QString key = english.chopped(1);
        return AddColon(GetLanguageCaption(captionSection(key), key));
    }
    return GetLanguageCaption(captionSection(english), english);
}

// The English text a control was built with, kept on the control so that a
// second change of language starts from it again.
QString designText(QObject *control, const QString &current)
{
    // The first call must come while the control still shows its English text, because whatever it
    // shows then is kept as the key for good.
    const QVariant kept = control->property("designText");
    if (kept.isValid())
        return kept.toString();
    control->setProperty("designText", current);
    return current;
}

// A control and the label of its form row, when it has one.
void setEnabledWithLabel(QWidget *field, bool enabled)
{
    // Works on fields already placed in a form row: adding the row makes the group box the field's
    // parent, and the box's layout is the form. The row's label may itself be a check box or radio
    // button, which is then switched too, so a field whose own switch is its label must not come
    // through here.
    field->setEnabled(enabled);
    if (auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout()))
        if (QWidget *label = form->labelForField(field))
            label->setEnabled(enabled);
}

// A group of a page under its heading.
QFormLayout *headedGroup(QVBoxLayout *page, const QString &title)
{
    // The box is made without a parent; it gets one through the page's layout. The title has to be
    // the English text, since ApplyLanguage uses it as the key.
    auto *box = new QGroupBox(title);
    page->addWidget(box);
    return new QFormLayout(box);
}

// Stored indexes may not fit the list: in the sticker list of 16 items 0 to 15 are taken, while -1
// or 16 gives the default.
void setComboIndex(QComboBox *combo, int index, int defaultIndex)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : defaultIndex);
}

} // namespace

// The controls must exist before the language is applied, because that walks through them, and
// before takeOptions, which reads them. The callbacks registered here capture this form, so the
// destructor has to take back the storage and diary ones.
TOptionsFrm::TOptionsFrm(QWidget *parent)
    : QDialog(parent)
{
    OptionsFrm = this;
    settings::SetOptionsHeld(true);
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(QStringLiteral("Options - Quillora"));
    buildControls();
    RegisterLanguageClient(LanguageSlot::OptionsFrm, this, [this] { ApplyLanguage(); });
    ApplyLanguage();
    // Answers from the radio button at the time of the question, so it follows the user's choice
    // while the dialog is open.
    SetStorageModeSource([this] { return SettingsInRegistry(); });
    // Until a load the options are what the new controls show.
    settings::ProgramOptions &options = settings::Options();
    // Reset first, then overwritten from the controls: a field without a control, such as a font,
    // keeps its built-in default.
    options = settings::ProgramOptions{};
    takeOptions(options);
    settings::SetDiaryConnectionListener([this](bool local) { enableBackupControls(local); });
}

TOptionsFrm::~TOptionsFrm()
{
    FormDestroy();
    // Only the form the global pointer names takes back the callbacks; if a later form has
    // replaced it, they belong to that one and must stay.
    if (OptionsFrm == this) {
        OptionsFrm = nullptr;
        settings::SetOptionsHeld(false);
        settings::SetDiaryConnectionListener({});
        SetStorageModeSource({});
    }
}

void TOptionsFrm::buildControls()
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildPageTree();
    pageControl = named<QStackedWidget>(this, "OptionsPageControl");
    QWidget *const pages[]
        = {buildGeneralPage(), buildAdditionalPage(), buildBackupPage(), buildEditorPage(), buildFontsPage()};
    // Page numbers and captions count from 1 here: pages[0], the general page, takes number 1 and
    // caption 1.
    for (int i = 0; i < int(std::size(pages)); ++i)
        pageControl->addWidget(headedPage(pages[i], i + 1, pageTreeCaptions().at(i + 1)));
    auto *layout = new QVBoxLayout(this);
    // The dialog always takes the size its layout asks for, so longer translated captions widen it
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *body = new QHBoxLayout;
    body->addWidget(pageTree);
    body->addWidget(pageControl, 1);
    layout->addLayout(body);
    layout->addWidget(buildButtons());
    // The signal comes with OK, Cancel and the close button alike, so FormClose runs after each of
    // them.
    connect(this, &QDialog::finished, this, &TOptionsFrm::FormClose);
    connectEnablingRules();
    connectPickers();
    // The form sees the keys before its controls (F1 and the hot-key edit).
    const QList<QWidget *> children = findChildren<QWidget *>();
    // Only the children that exist by now get the filter, which is why the pages and buttons are
    // built first.
    for (QWidget *child : children)
        child->installEventFilter(this);
    classicColorMenu = buildColorMenu("dxBarPopupMenuHighlightColor");
    ribbonColorMenu = buildColorMenu("dxRibbonPopupMenuHighlightColor");
    dxTreeOptionsFocusedNodeChanged();
}

// The toggled signal comes only when a state changes. A load that leaves a box as it was triggers
// nothing, so FormCreate and FormClose also call rules directly.
void TOptionsFrm::connectEnablingRules()
{
    connect(trayIconCheckBox, &QCheckBox::toggled, this, &TOptionsFrm::enableTrayControls);
    connect(useProxyCheckBox, &QCheckBox::toggled, this, &TOptionsFrm::enableProxyControls);
    connect(proxyAuthenticationCheckBox, &QCheckBox::toggled, this, &TOptionsFrm::enableProxyControls);
    connect(limitBackupCopiesCheckBox, &QCheckBox::toggled, this, &TOptionsFrm::enableCopiesControls);
    connect(addBackgroundCheckBox, &QCheckBox::toggled, this, &TOptionsFrm::enableBackgroundControls);
    // Passes the last known kind of diary on again, since a click on a button says nothing about
    // it.
    const auto backupRule = [this] { enableBackupControls(m_localDiary); };
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(autoBackupCheckBox), static_cast<QAbstractButton *>(backupAtStartRadioButton),
          static_cast<QAbstractButton *>(backupOnExitRadioButton),
          static_cast<QAbstractButton *>(backupAtTimeRadioButton), static_cast<QAbstractButton *>(autoSaveCheckBox),
          static_cast<QAbstractButton *>(validateBeforeOpenCheckBox)})
        connect(button, &QAbstractButton::toggled, this, backupRule);
}

// Without a tray icon the hot key edit is disabled as well, in line with applyToProgram, which
// registers a key only when the icon is on.
void TOptionsFrm::enableTrayControls()
{
    const bool tray = trayIconCheckBox->isChecked();
    minimizeToTrayCheckBox->setEnabled(tray);
    closeToTrayCheckBox->setEnabled(tray);
    setEnabledWithLabel(hotkeyTextEdit, tray);
}

// Two levels: name and password need both boxes. With the proxy off and authentication still
// ticked, the tick stays visible but disabled, and both fields are disabled with it.
void TOptionsFrm::enableProxyControls()
{
    const bool proxy = useProxyCheckBox->isChecked();
    setEnabledWithLabel(proxyAddressTextEdit, proxy);
    setEnabledWithLabel(proxyPortSpinEdit, proxy);
    proxyAuthenticationCheckBox->setEnabled(proxy);
    const bool login = proxy && proxyAuthenticationCheckBox->isChecked();
    setEnabledWithLabel(proxyUserNameTextEdit, login);
    setEnabledWithLabel(proxyPasswordTextEdit, login);
}

// The check box is the label of the spin box's row. Plain setEnabled is used because
// setEnabledWithLabel would disable the very box that switches the field back on.
void TOptionsFrm::enableCopiesControls()
{
    backupCopiesSpinEdit->setEnabled(limitBackupCopiesCheckBox->isChecked());
}

// The five controls follow the first box alone; the colour and picture boxes do not switch their
// own fields. Those boxes are row labels of these fields, so they are set twice, with the same
// value.
void TOptionsFrm::enableBackgroundControls()
{
    const bool background = addBackgroundCheckBox->isChecked();
    for (QWidget *dependent :
         {static_cast<QWidget *>(backgroundColorCheckBox), static_cast<QWidget *>(backgroundColorComboBox),
          static_cast<QWidget *>(backgroundPictureCheckBox), static_cast<QWidget *>(backgroundPictureButtonEdit),
          static_cast<QWidget *>(picturePositionComboBox)})
        setEnabledWithLabel(dependent, background);
}

// The English captions given here are also the keys for translation, so rewording one changes what
// ApplyLanguage looks up. The page has no parent yet; that comes when buildControls places it.
QWidget *TOptionsFrm::buildGeneralPage()
{
    auto *general = new QWidget;
    auto *generalPage = new QVBoxLayout(general);
    runAtStartupCheckBox = checkBox(general, "cxCheckBox1", QStringLiteral("Run Quillora at Windows startup"));
    splashCheckBox = checkBox(general, "cxCheckBox2", QStringLiteral("Show splash screen at startup"));
    trayIconCheckBox = checkBox(general, "cxCheckBox3", QStringLiteral("Add icon to system tray"));
    minimizeToTrayCheckBox = checkBox(general, "cxCheckBox12", QStringLiteral("Minimize to system tray"));
    closeToTrayCheckBox = checkBox(general, "cxCheckBox4", QStringLiteral("Minimize to system tray on close"));
    hotkeyTextEdit = named<QLineEdit>(general, "cxTextEdit1");
    // The text is not typed: the form's event filter sees the key presses before the edit does.
    hotkeyTextEdit->setReadOnly(true);
    saveConfirmationCheckBox = checkBox(general, "cxCheckBox11", QStringLiteral("Confirm before saving an entry"));
    deleteConfirmationCheckBox = checkBox(general, "cxCheckBox6", QStringLiteral("Confirm before deleting an entry"));
    autoCheckUpdatesCheckBox = checkBox(general, "cxCheckBox77", QStringLiteral("Automatically check for updates"));
    QFormLayout *startup = headedGroup(generalPage, QStringLiteral("Program Startup"));
    startup->addRow(runAtStartupCheckBox);
    startup->addRow(splashCheckBox);
    QFormLayout *tray = headedGroup(generalPage, QStringLiteral("System Tray"));
    tray->addRow(trayIconCheckBox);
    tray->addRow(minimizeToTrayCheckBox);
    tray->addRow(closeToTrayCheckBox);
    tray->addRow(QStringLiteral("Hotkeys to call up the program:"), hotkeyTextEdit);
    QFormLayout *confirmations = headedGroup(generalPage, QStringLiteral("Confirmations"));
    confirmations->addRow(saveConfirmationCheckBox);
    confirmations->addRow(deleteConfirmationCheckBox);
    headedGroup(generalPage, QStringLiteral("Updates"))->addRow(autoCheckUpdatesCheckBox);
    generalPage->addStretch(1);
    return general;
}

QWidget *TOptionsFrm::buildAdditionalPage()
{
    auto *additional = new QWidget;
    auto *additionalPage = new QVBoxLayout(additional);
    // Each pair has its own group, so the storage choice and the sticker choice do not uncheck
    // each other.
    auto *storage = new QButtonGroup(additional);
    registryRadioButton = radio(additional, "cxRadioButton1", QStringLiteral("Save settings in Windows registry"));
    portableRadioButton
        = radio(additional, "cxRadioButton2", QStringLiteral("Save settings in INI file (Portable mode)"));
    storage->addButton(registryRadioButton);
    storage->addButton(portableRadioButton);
    auto *sticker = new QButtonGroup(additional);
    randomStickerColorRadioButton = radio(additional, "cxRadioButton3", QStringLiteral("Random color"));
    selectedStickerColorRadioButton = radio(additional, "cxRadioButton4", QStringLiteral("Selected color"));
    sticker->addButton(randomStickerColorRadioButton);
    sticker->addButton(selectedStickerColorRadioButton);
    stickerColorComboBox = named<QComboBox>(additional, "cxComboBox3");
    // Indexes 0 to 14 are the numbered colours and the added "Custom..." is 15. The stored
    // stickerColor is this index, and ApplyLanguage renames the items by the same positions.
    for (int i = 1; i <= 15; ++i)
        stickerColorComboBox->addItem(QStringLiteral("Color #%1").arg(i));
    stickerColorComboBox->addItem(QStringLiteral("Custom..."));
    useProxyCheckBox = checkBox(additional, "cxCheckBox78", QStringLiteral("Use proxy"));
    proxyAddressTextEdit = named<QLineEdit>(additional, "cxTextEdit7");
    // The lower limit has to stay 0: acceptOptions takes port 0 with an empty address as no proxy
    // given.
    proxyPortSpinEdit = spin(additional, "cxSpinEdit14", 0, 999999999);
    proxyPortSpinEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    proxyAuthenticationCheckBox
        = checkBox(additional, "cxCheckBox79", QStringLiteral("Server requires authentication"));
    proxyUserNameTextEdit = named<QLineEdit>(additional, "cxTextEdit8");
    proxyPasswordTextEdit = named<QLineEdit>(additional, "cxTextEdit9");
    proxyPasswordTextEdit->setEchoMode(QLineEdit::Password);
    QFormLayout *program = headedGroup(additionalPage, QStringLiteral("Program Settings"));
    program->addRow(registryRadioButton);
    program->addRow(portableRadioButton);
    QFormLayout *stickers = headedGroup(additionalPage, QStringLiteral("Stickers initial color"));
    stickers->addRow(randomStickerColorRadioButton);
    stickers->addRow(selectedStickerColorRadioButton, stickerColorComboBox);
    QFormLayout *proxy = headedGroup(additionalPage, QStringLiteral("Proxy Server"));
    proxy->addRow(useProxyCheckBox);
    proxy->addRow(QStringLiteral("Address:"), proxyAddressTextEdit);
    proxy->addRow(QStringLiteral("Port:"), proxyPortSpinEdit);
    proxy->addRow(proxyAuthenticationCheckBox);
    proxy->addRow(QStringLiteral("User Name:"), proxyUserNameTextEdit);
    proxy->addRow(QStringLiteral("Password:"), proxyPasswordTextEdit);
    additionalPage->addStretch(1);
    return additional;
}

QWidget *TOptionsFrm::buildBackupPage()
{
    auto *backup = new QWidget;
    auto *backupPage = new QVBoxLayout(backup);
    autoBackupCheckBox = checkBox(backup, "cxCheckBox8", QStringLiteral("Run AutoBackup every"));
    // From 1 up, so a stored 0 is shown, and later taken, as 1 day, and the next backup falls at
    // least one day after the last.
    backupIntervalSpinEdit = spin(backup, "cxSpinEdit2", 1, 100);
    backupIntervalSpinEdit->setSuffix(QStringLiteral(" day(s)"));
    autoBackupPathButtonEdit = named<QLineEdit>(backup, "cxButtonEdit1");
    limitBackupCopiesCheckBox = checkBox(backup, "cxCheckBox80", QStringLiteral("Number of backup copies to keep:"));
    backupCopiesSpinEdit = spin(backup, "cxSpinEdit15", 1, 100);
    // One of the three holds at a time; showOptions and takeOptions turn them into the modes 0 (at
    // startup), 1 (on exit) and 2 (at the given time).
    auto *when = new QButtonGroup(backup);
    backupAtStartRadioButton = radio(backup, "cxRadioButton5", QStringLiteral("Run backup at startup"));
    backupOnExitRadioButton = radio(backup, "cxRadioButton6", QStringLiteral("Run backup on exit"));
    backupAtTimeRadioButton = radio(backup, "cxRadioButton7", QStringLiteral("Run backup at:"));
    when->addButton(backupAtStartRadioButton);
    when->addButton(backupOnExitRadioButton);
    when->addButton(backupAtTimeRadioButton);
    autoBackupTimeEdit = named<QTimeEdit>(backup, "cxTimeEdit3");
    // The start value matters: the constructor copies it into the options, where it stands until a
    // load replaces it.
    autoBackupTimeEdit->setTime(QTime(8, 0));
    backupConfirmationCheckBox = checkBox(backup, "cxCheckBox10", QStringLiteral("Confirm before running AutoBackup"));
    autoSaveCheckBox = checkBox(backup, "cxCheckBox5", QStringLiteral("AutoSave entry every"));
    autoSaveIntervalSpinEdit = spin(backup, "cxSpinEdit13", 1, 100);
    autoSaveIntervalSpinEdit->setSuffix(QStringLiteral(" minutes"));
    validateBeforeOpenCheckBox
        = checkBox(backup, "cxCheckBox9", QStringLiteral("Database consistency check before opening"));
    QFormLayout *autoBackup = headedGroup(backupPage, QStringLiteral("AutoBackup"));
    // The check box takes the label's place in the row. The enabling rules depend on this, since
    // disabling a row's label here would disable the switch itself.
    autoBackup->addRow(autoBackupCheckBox, backupIntervalSpinEdit);
    autoBackup->addRow(QStringLiteral("Backup file destination:"), autoBackupPathButtonEdit);
    autoBackup->addRow(limitBackupCopiesCheckBox, backupCopiesSpinEdit);
    autoBackup->addRow(backupAtStartRadioButton);
    autoBackup->addRow(backupOnExitRadioButton);
    autoBackup->addRow(backupAtTimeRadioButton, autoBackupTimeEdit);
    autoBackup->addRow(backupConfirmationCheckBox);
    headedGroup(backupPage, QStringLiteral("AutoSave"))->addRow(autoSaveCheckBox, autoSaveIntervalSpinEdit);
    headedGroup(backupPage, QStringLiteral("Database"))->addRow(validateBeforeOpenCheckBox);
    backupPage->addStretch(1);
    return backup;
}

QWidget *TOptionsFrm::buildEditorPage()
{
    auto *editor = new QWidget;
    auto *editorPage = new QVBoxLayout(editor);
    editorFontButtonEdit = named<QLineEdit>(editor, "cxButtonEdit6");
    // Shows a font's name and size through ShowFontInEdit. The text is never read back, and
    // takeOptions leaves the fonts alone.
    editorFontButtonEdit->setReadOnly(true);
    addBackgroundCheckBox = checkBox(editor, "cxCheckBox16", QStringLiteral("Add Background"));
    backgroundColorCheckBox = checkBox(editor, "cxCheckBox17", QStringLiteral("Background Color:"));
    backgroundColorComboBox = named<widgets::ColorComboBox>(editor, "cxColorComboBox1");
    backgroundPictureCheckBox = checkBox(editor, "cxCheckBox18", QStringLiteral("Picture:"));
    backgroundPictureButtonEdit = named<QLineEdit>(editor, "cxButtonEdit7");
    picturePositionComboBox = named<QComboBox>(editor, "cxComboBox4");
    // The stored picturePosition is an index into this order, and ApplyLanguage repeats the list;
    // a change here must be made there too, and would shift the meaning of stored numbers.
    picturePositionComboBox->addItems({QStringLiteral("Tiles"), QStringLiteral("Stretched"), QStringLiteral("Center"),
                                       QStringLiteral("Fixed Tiles"), QStringLiteral("Top Left"),
                                       QStringLiteral("Top Right"), QStringLiteral("Bottom Left"),
                                       QStringLiteral("Bottom Right")});
    paddingTopSpinEdit = spin(editor, "cxSpinEdit8", 0, 100);
    paddingLeftSpinEdit = spin(editor, "cxSpinEdit10", 0, 100);
    paddingBottomSpinEdit = spin(editor, "cxSpinEdit9", 0, 100);
    paddingRightSpinEdit = spin(editor, "cxSpinEdit11", 0, 100);
    loadTemplateCheckBox
        = checkBox(editor, "cxCheckBox7", QStringLiteral("Automatically load template for the new entries:"));
    templateComboBox = named<QComboBox>(editor, "cxComboBox1");
    headedGroup(editorPage, QStringLiteral("Font"))->addRow(QStringLiteral("Default Font:"), editorFontButtonEdit);
    QFormLayout *background = headedGroup(editorPage, QStringLiteral("Background"));
    background->addRow(addBackgroundCheckBox);
    background->addRow(backgroundColorCheckBox, backgroundColorComboBox);
    background->addRow(backgroundPictureCheckBox, backgroundPictureButtonEdit);
    background->addRow(QStringLiteral("Default position:"), picturePositionComboBox);
    QFormLayout *padding = headedGroup(editorPage, QStringLiteral("Padding"));
    padding->addRow(QStringLiteral("Top:"), paddingTopSpinEdit);
    padding->addRow(QStringLiteral("Left:"), paddingLeftSpinEdit);
    padding->addRow(QStringLiteral("Bottom:"), paddingBottomSpinEdit);
    padding->addRow(QStringLiteral("Right:"), paddingRightSpinEdit);
    // This box is the row's label; acceptOptions takes the template's name only while it is ticked
    // and an empty name otherwise.
    headedGroup(editorPage, QStringLiteral("Templates"))->addRow(loadTemplateCheckBox, templateComboBox);
    editorPage->addStretch(1);
    return editor;
}

// Both edits are display only, like the font edit of the editor page; showOptions fills them from
// the options.
QWidget *TOptionsFrm::buildFontsPage()
{
    auto *fonts = new QWidget;
    auto *fontsPage = new QVBoxLayout(fonts);
    QFormLayout *fontsLayout = headedGroup(fontsPage, QStringLiteral("Main window"));
    calendarFontButtonEdit = named<QLineEdit>(fonts, "cxButtonEdit8");
    calendarFontButtonEdit->setReadOnly(true);
    treeFontButtonEdit = named<QLineEdit>(fonts, "cxButtonEdit10");
    treeFontButtonEdit->setReadOnly(true);
    fontsLayout->addRow(QStringLiteral("Calendar:"), calendarFontButtonEdit);
    fontsLayout->addRow(QStringLiteral("Documents tree:"), treeFontButtonEdit);
    fontsPage->addStretch(1);
    return fonts;
}

// OK is connected to acceptOptions and not to accept, so the dialog stays open when validation
// fails. Cancel goes straight to reject, and the reload in FormClose discards the edits.
QDialogButtonBox *TOptionsFrm::buildButtons()
{
    auto *buttons = new QDialogButtonBox(this);
    auto *defaults = named<QPushButton>(this, "cxButton3");
    defaults->setText(QStringLiteral("Default"));
    auto *ok = named<QPushButton>(this, "cxButton1");
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    auto *cancel = named<QPushButton>(this, "cxButton2");
    cancel->setText(QStringLiteral("Cancel"));
    buttons->addButton(defaults, QDialogButtonBox::ResetRole);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(defaults, &QPushButton::clicked, this, &TOptionsFrm::restoreDefaults);
    connect(ok, &QPushButton::clicked, this, &TOptionsFrm::acceptOptions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return buttons;
}

// General passes over headings, menus, buttons and row labels come first, then the captions built
// from parts, which overwrite what the passes left. Without a language file the English design
// texts stay.
void TOptionsFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Options"))
                   + QStringLiteral(" - Quillora"));
    translatePageTree();
    const QList<QGroupBox *> headings = findChildren<QGroupBox *>();
    for (QGroupBox *heading : headings)
        heading->setTitle(translatedCaption(designText(heading, heading->title())));
    // An item without text has nothing to look up and is skipped.
    for (QMenu *menu : {classicColorMenu, ribbonColorMenu}) {
        const QList<QAction *> items = menu->actions();
        for (QAction *item : items)
            if (!item->text().isEmpty())
                item->setText(translatedCaption(designText(item, item->text())));
    }
    // The search also finds buttons that belong inside other controls, so only the three kinds
    // that carry captions here are changed.
    const QList<QAbstractButton *> buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)
            || qobject_cast<QPushButton *>(button))
            button->setText(translatedCaption(designText(button, button->text())));
    // Rows spanning the form have no label item, and rows led by a check box or radio button were
    // done in the pass above; only true QLabels remain.
    const QList<QFormLayout *> forms = findChildren<QFormLayout *>();
    for (QFormLayout *form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole))
                if (auto *label = qobject_cast<QLabel *>(item->widget()))
                    label->setText(translatedCaption(designText(label, label->text())));
    // This caption holds a place for the program's name, "Run %s at Windows startup", which
    // becomes "Run Quillora at Windows startup". It must follow the button pass, which looked up
    // the finished English sentence and would overwrite it.
    QString startup = GetLanguageString(QStringLiteral("Options"), QStringLiteral("Run Program at Windows startup"),
                                        QStringLiteral("Run %s at Windows startup"));
    // A translation without the marker is used as it stands; of several markers only the first is
    // replaced.
    const qsizetype marker = startup.indexOf(QStringLiteral("%s"));
    if (marker >= 0)
        startup.replace(marker, 2, QStringLiteral("Quillora"));
    runAtStartupCheckBox->setText(startup);
    const QString color = GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Color"));
    // Item 0 becomes "Color #1" and item 14 "Color #15", with the translated word in front; index
    // 15 is left for the custom entry below.
    for (int i = 0; i < 15 && i < stickerColorComboBox->count(); ++i)
        stickerColorComboBox->setItemText(i, color + QStringLiteral(" #%1").arg(i + 1));
    stickerColorComboBox->setItemText(
        15, AddEllipsis(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Custom"))));
    // Looked up from this fixed English list, not from the items, which may already show another
    // language.
    const QStringList positions
        = {QStringLiteral("Tiles"),       QStringLiteral("Stretched"),   QStringLiteral("Center"),
           QStringLiteral("Fixed Tiles"), QStringLiteral("Top Left"),    QStringLiteral("Top Right"),
           QStringLiteral("Bottom Left"), QStringLiteral("Bottom Right")};
    for (int i = 0; i < positions.size() && i < picturePositionComboBox->count(); ++i)
        picturePositionComboBox->setItemText(i, GetLanguageCaption(QStringLiteral("Options"), positions.at(i)));
    backupIntervalSpinEdit->setSuffix(QLatin1Char(' ')
                                      + GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("day(s)")));
    // The entry is stored with a capital, so it is lowered to stand after a number, as in "5
    // minutes".
    autoSaveIntervalSpinEdit->setSuffix(
        QLatin1Char(' ') + GetLanguageCaption(QStringLiteral("Options"), QStringLiteral("Minutes")).toLower());
}

// Setting the boxes sends their toggled signals, so enabling rules already run in the middle of
// this. That is harmless for the result, as each rule reads the present state and runs again on
// the next change.
void TOptionsFrm::showOptions(const settings::ProgramOptions &options)
{
    // The flag is up until the method returns, then gets its earlier value back, so other code can
    // tell a load from an edit by the user.
    const QScopedValueRollback quiet(m_showingOptions, true);
    splashCheckBox->setChecked(options.showSplash);
    trayIconCheckBox->setChecked(options.addToTray);
    closeToTrayCheckBox->setChecked(options.closeToTray);
    minimizeToTrayCheckBox->setChecked(options.minimizeToTray);
    hotkeyTextEdit->setText(options.hotkey);
    saveConfirmationCheckBox->setChecked(options.saveConfirmation);
    deleteConfirmationCheckBox->setChecked(options.deleteConfirmation);
    autoCheckUpdatesCheckBox->setChecked(options.autoCheckUpdates);
    randomStickerColorRadioButton->setChecked(options.randomStickerColor);
    // Both are set because Qt refuses to uncheck the checked button of an exclusive group: when
    // the choice moves away from random, it is this line that makes the switch.
    selectedStickerColorRadioButton->setChecked(!options.randomStickerColor);
    setComboIndex(stickerColorComboBox, options.stickerColor, 0);
    useProxyCheckBox->setChecked(options.useProxy);
    proxyAddressTextEdit->setText(options.proxyAddress);
    proxyPortSpinEdit->setValue(options.proxyPort);
    proxyAuthenticationCheckBox->setChecked(options.useProxyAuthentication);
    proxyUserNameTextEdit->setText(options.proxyUserName);
    proxyPasswordTextEdit->setText(options.proxyPassword);
    autoBackupCheckBox->setChecked(options.autoBackup);
    backupIntervalSpinEdit->setValue(options.backupIntervalDays);
    autoBackupPathButtonEdit->setText(options.autoBackupPath);
    limitBackupCopiesCheckBox->setChecked(options.limitBackupCopies);
    backupCopiesSpinEdit->setValue(options.backupCopiesCount);
    (options.autoBackupMode == 1       ? backupOnExitRadioButton
         : options.autoBackupMode == 2 ? backupAtTimeRadioButton
                                       : backupAtStartRadioButton)
        ->setChecked(true);
    // The mode shown just above treats any number but 1 and 2 as backup at startup, the
    // counterpart of the 0 that takeOptions writes.
    autoBackupTimeEdit->setTime(options.autoBackupTime);
    backupConfirmationCheckBox->setChecked(options.backupConfirmation);
    autoSaveCheckBox->setChecked(options.autoSave);
    autoSaveIntervalSpinEdit->setValue(options.autoSaveMinutes);
    validateBeforeOpenCheckBox->setChecked(options.databaseCheck);
    loadTemplateCheckBox->setChecked(options.loadTemplate);
    addBackgroundCheckBox->setChecked(options.addBackground);
    backgroundColorComboBox->setColorValue(options.backgroundColor);
    backgroundColorCheckBox->setChecked(options.addBackgroundColor);
    backgroundPictureButtonEdit->setText(options.backgroundPicture);
    backgroundPictureCheckBox->setChecked(options.addBackgroundPicture);
    setComboIndex(picturePositionComboBox, options.picturePosition, 0);
    paddingTopSpinEdit->setValue(options.paddingTop);
    paddingBottomSpinEdit->setValue(options.paddingBottom);
    paddingLeftSpinEdit->setValue(options.paddingLeft);
    paddingRightSpinEdit->setValue(options.paddingRight);
    // The fonts go one way, from the options to the edits; a font changed elsewhere has to be put
    // into the options to survive the next call of this method.
    ShowFontInEdit(editorFontButtonEdit, options.textEditorFont);
    ShowFontInEdit(calendarFontButtonEdit, options.calendarFont);
    ShowFontInEdit(treeFontButtonEdit, options.documentsTreeFont);
}

// Overwrites only the fields that have a control here; the fonts and anything else in the struct
// stay as they were. Run at startup and the storage mode are not options of this struct and are
// handled by acceptOptions.
void TOptionsFrm::takeOptions(settings::ProgramOptions &options) const
{
    options.showSplash = splashCheckBox->isChecked();
    options.addToTray = trayIconCheckBox->isChecked();
    options.closeToTray = closeToTrayCheckBox->isChecked();
    options.minimizeToTray = minimizeToTrayCheckBox->isChecked();
    options.hotkey = hotkeyTextEdit->text();
    options.saveConfirmation = saveConfirmationCheckBox->isChecked();
    options.deleteConfirmation = deleteConfirmationCheckBox->isChecked();
    options.autoCheckUpdates = autoCheckUpdatesCheckBox->isChecked();
    options.randomStickerColor = randomStickerColorRadioButton->isChecked();
    options.stickerColor = stickerColorComboBox->currentIndex();
    options.useProxy = useProxyCheckBox->isChecked();
    options.proxyAddress = proxyAddressTextEdit->text();
    options.proxyPort = proxyPortSpinEdit->value();
    options.useProxyAuthentication = proxyAuthenticationCheckBox->isChecked();
    options.proxyUserName = proxyUserNameTextEdit->text();
    options.proxyPassword = proxyPasswordTextEdit->text();
    options.autoBackup = autoBackupCheckBox->isChecked();
    options.backupIntervalDays = backupIntervalSpinEdit->value();
    options.autoBackupPath = autoBackupPathButtonEdit->text();
    options.limitBackupCopies = limitBackupCopiesCheckBox->isChecked();
    options.backupCopiesCount = backupCopiesSpinEdit->value();
    // With neither of these two checked the mode is 0, which showOptions turns back into the
    // startup button.
    options.autoBackupMode = backupOnExitRadioButton->isChecked() ? 1 : backupAtTimeRadioButton->isChecked() ? 2 : 0;
    options.autoBackupTime = autoBackupTimeEdit->time();
    options.backupConfirmation = backupConfirmationCheckBox->isChecked();
    options.autoSave = autoSaveCheckBox->isChecked();
    options.autoSaveMinutes = autoSaveIntervalSpinEdit->value();
    options.databaseCheck = validateBeforeOpenCheckBox->isChecked();
    options.loadTemplate = loadTemplateCheckBox->isChecked();
    options.addBackground = addBackgroundCheckBox->isChecked();
    options.backgroundColor = backgroundColorComboBox->colorValue();
    options.addBackgroundColor = backgroundColorCheckBox->isChecked();
    options.backgroundPicture = backgroundPictureButtonEdit->text();
    options.addBackgroundPicture = backgroundPictureCheckBox->isChecked();
    options.picturePosition = picturePositionComboBox->currentIndex();
    options.paddingTop = paddingTopSpinEdit->value();
    options.paddingBottom = paddingBottomSpinEdit->value();
    options.paddingLeft = paddingLeftSpinEdit->value();
    options.paddingRight = paddingRightSpinEdit->value();
}

// Backups are offered only for a local diary. The kind is remembered in m_localDiary, so that a
// click or a reload can run the rule again without knowing it.
void TOptionsFrm::enableBackupControls(bool localDiary)
{
    m_localDiary = localDiary;
    const bool every = localDiary && autoBackupCheckBox->isChecked();
    autoBackupCheckBox->setEnabled(localDiary);
    // setEnabledWithLabel must not be used here: autoBackupCheckBox is the label of the interval's
    // row and would be disabled together with its field.
    for (QWidget *dependent :
         {static_cast<QWidget *>(backupIntervalSpinEdit), static_cast<QWidget *>(backupConfirmationCheckBox),
          static_cast<QWidget *>(backupAtStartRadioButton), static_cast<QWidget *>(backupOnExitRadioButton),
          static_cast<QWidget *>(backupAtTimeRadioButton)})
        dependent->setEnabled(every);
    // The time needs the third button as well. That button is this row's label, so only the field
    // is switched; otherwise the button could not be chosen again.
    autoBackupTimeEdit->setEnabled(every && backupAtTimeRadioButton->isChecked());
}

void TOptionsFrm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// This is the choice now shown, which may differ from the mode in use until OK; FormClose sets the
// button back to what the portable file says.
bool TOptionsFrm::SettingsInRegistry() const
{
    return registryRadioButton->isChecked();
}

// Prepares the program-wide callbacks and the defaults, then loads. The storage mode must be
// settled first, because each load after it asks SettingsInRegistry, which reads the radio button.
void TOptionsFrm::FormCreate()
{
    vcl::TApplication *app = vcl::Application();
    ProgramTrayNotifications = 0;
    if (app)
        app->OnException
            = [this](QObject *sender, const QString &message) { HandleApplicationException(sender, message); };
    // 0 stands for no hot key; the code that unregisters or matches one tests for it.
    HotkeyAtom = 0;
    hotkeyTextEdit->clear();
    if (app) {
        app->OnMessage = [this](vcl::TMessage &message, bool &handled) { HandleApplicationMessage(message, handled); };
        app->OnModalBegin = [this](QObject *sender) { HandleModalBegin(sender); };
    }
    NoButtonGlyphs = false;
    const QLocale locale;
    // Qt marks a 12-hour format with AP: "h:mm AP" gives false, "HH:mm" gives true. The edit's
    // display format follows.
    TwentyFourHourClock = !locale.timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
    autoBackupTimeEdit->setDisplayFormat(TwentyFourHourClock ? QStringLiteral("HH:mm") : QStringLiteral("hh:mm AP"));
    // Only the US system turns this off; a locale with the British imperial system counts as
    // metric.
    MetricUnits = locale.measurementSystem() != QLocale::ImperialUSSystem;
    TextEditorFont = labelFont();
    CalendarFont = labelFont();
    DocumentsTreeFont = labelFont();

    // The existence of the portable file alone decides the mode at start.
    if (settings::PortableIniExists()) {
        portableRadioButton->setChecked(true);
        // In portable mode the information is written twice, here with the registry flag and below
        // for the store in use.
        WriteProgramInfo(true);
    } else {
        registryRadioButton->setChecked(true);
        InitFirstRunSettings();
    }
    WriteProgramInfo(SettingsInRegistry());
    LoadOptions(SettingsInRegistry());
    showOptions(settings::Options());
    Email = LoadEmailSettings(SettingsInRegistry());
    // Called by hand because the boxes may have kept their state during the load and sent no
    // signal.
    enableTrayControls();
    enableBackgroundControls();
    enableBackupControls(m_localDiary);
    enableCopiesControls();

    // "Ctrl+Alt+" is a combination without a key, so there is nothing to register.
    const QString hotkey = settings::Options().hotkey;
    if (!hotkey.isEmpty() && hotkey != QLatin1String("Ctrl+Alt+"))
        RegisterShowHotkey(hotkey);
    enableProxyControls();
    CustomColors = LoadCustomColors(SettingsInRegistry());
}

// Also called by the destructor, so it may run more than once; UnregisterHotkey allows that.
void TOptionsFrm::FormDestroy()
{
    UnregisterHotkey();
}

// Without a colour source the dialog keeps its present palette. With one, a copy of that palette
// is changed in the Window role alone.
void TOptionsFrm::ApplyFormColor()
{
    if (!WindowColorSource)
        return;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, vcl::ToQColor(WindowColorSource()));
    setPalette(palette);
    setAutoFillBackground(true);
}

// The atom serves as the id of the key: it comes back with the activation, travels in the posted
// message and is compared in HandleApplicationMessage.
void TOptionsFrm::RegisterHotkey(quint16 atom, unsigned modifiers, int virtualKey)
{
    if (!shell::GlobalHotkey::isAvailable()) {
        qWarning("Quillora: the global hot key needs an X11 display; it is not registered.");
        return;
    }
    // Created once and reused, so the connection below is made once and a key press posts one
    // message however often keys are registered.
    if (!m_hotkey) {
        m_hotkey = new shell::GlobalHotkey(this);
        connect(m_hotkey, &shell::GlobalHotkey::activated, this, [this](int id) {
            if (auto *app = vcl::Application())
                app->postMessage(this, vcl::WM_HOTKEY, quint64(id));
        });
    }
    // Keeps whether the key was granted; a refusal is not reported here.
    m_hotkeyRegistered = m_hotkey->registerKey(atom, modifiers, virtualKey);
}

// HotkeyAtom is still needed as the id, so a caller that resets it to 0 must do that afterwards,
// as applyToProgram does.
void TOptionsFrm::UnregisterHotkey()
{
    if (m_hotkey && HotkeyAtom != 0)
        m_hotkey->unregisterKey(HotkeyAtom);
    m_hotkeyRegistered = false;
}

// Only sets handled for the messages it knows and leaves it alone otherwise, so the rest go their
// usual way.
void TOptionsFrm::HandleApplicationMessage(vcl::TMessage &message, bool &handled)
{
    QWidget *mainWindow = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    // The test for 0 keeps a hot-key message with id 0 from matching while no key is held.
    if (HotkeyAtom != 0 && message.msg == vcl::WM_HOTKEY && message.wParam == HotkeyAtom) {
        vcl::ClickCommand(mainWindow, QStringLiteral("dxBarButtonOpenDiary"));
        handled = true;
    }
    // Runs the same command as the hot key, but does not depend on a registered one.
    if (message.msg == 8041) {
        vcl::ClickCommand(mainWindow, QStringLiteral("dxBarButtonOpenDiary"));
        handled = true;
    }
    if (message.msg == 8036) {
        vcl::ClickCommand(mainWindow, QStringLiteral("dxBarButtonClose"));
        handled = true;
    }
}

void TOptionsFrm::HandleModalBegin(QObject *sender)
{
    Q_UNUSED(sender);
    // A modal dialog would leave the editors' Find and Replace dialog open
    // behind it, searching a document the user can no longer see.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // A find dialog that is itself the active window stays open.
        if (window->objectName() != QLatin1String("RVFindFrm") || QApplication::activeWindow() == window)
            continue;
        // A dialog is rejected so that it finishes with a result like one the user cancelled; any
        // other kind of window is just closed.
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    }
}

// Without an application object the message is dropped, since there is nothing to show it.
void TOptionsFrm::HandleApplicationException(QObject *sender, const QString &message)
{
    Q_UNUSED(sender);
    if (auto *app = vcl::Application())
        app->showException(message);
}

// The edit is its own preview: Arial at size 10 reads "Arial, 10" and is drawn in that font and
// colour.
void TOptionsFrm::ShowFontInEdit(QLineEdit *edit, const vcl::TFont &font)
{
    edit->setText(font.name + QLatin1String(", ") + QString::number(font.size));
    edit->setFont(font.toQFont());
    QPalette palette = edit->palette();
    const QColor color = widgets::ColorComboBox::toQColor(font.color);
    // A font without a valid colour takes the application's text colour, not the edit's own, which
    // may still hold the colour of the font shown before.
    palette.setColor(QPalette::Text, color.isValid() ? color : QApplication::palette().color(QPalette::Text));
    edit->setPalette(palette);
}

void TOptionsFrm::restoreDefaults()
{
    // Like every edit in the dialog this lasts only through OK: closing the
    // dialog loads the options again.
    settings::ProgramOptions &options = settings::Options();
    // Takes the present edits first, so a field that restoreDefaults leaves alone keeps what the
    // user entered when the controls are filled again.
    takeOptions(options);
    options.restoreDefaults();
    HidePassword = true;
    CustomStickerColor = vcl::clNone;
    TextEditorFont = labelFont();
    CalendarFont = labelFont();
    DocumentsTreeFont = labelFont();
    showOptions(options);
    // These two are not part of the options struct, so showOptions does not reach them.
    runAtStartupCheckBox->setChecked(false);
    registryRadioButton->setChecked(true);
}

// When validation fails, nothing has been taken or applied and the dialog stays open.
void TOptionsFrm::acceptOptions()
{
    if (!ValidateOptions())
        return;
    // A proxy without address and port is switched off instead of stored: blanks with port 0 clear
    // the box, blanks with port 8080 do not. This has to come before takeOptions reads the box.
    if (useProxyCheckBox->isChecked() && proxyAddressTextEdit->text().trimmed().isEmpty()
        && proxyPortSpinEdit->value() == 0)
        useProxyCheckBox->setChecked(false);
    // Taken before anything is applied, so the hooks called next find the new values in
    // settings::Options().
    takeOptions(settings::Options());
    applyToProgram();
    // The template name goes with the options the switch saves.
    LoadTemplateName = loadTemplateCheckBox->isChecked() ? templateComboBox->currentText() : QString();
    SwitchStorageMode();
    // After the switch of the store, because the last backup date is read from the store now in
    // use.
    applyTimers();
    // Last, because it ends the dialog and FormClose then reloads from the store: whatever had not
    // been saved by now would be replaced by the old values.
    accept();
}

// The tray comes first, then the hot key. Pending events are processed between the steps, so one
// change settles before the next begins; unset hooks are skipped.
void TOptionsFrm::applyToProgram()
{
    SetRunAtStartup(runAtStartupCheckBox->isChecked());
    if (Hooks.applyTray)
        Hooks.applyTray();
    QCoreApplication::processEvents();
    // The old key is given up even if the text is unchanged. It is unregistered before its atom is
    // cleared, since the atom identifies it.
    if (HotkeyAtom != 0) {
        UnregisterHotkey();
        HotkeyAtom = 0;
        QCoreApplication::processEvents();
    }
    const QString hotkey = hotkeyTextEdit->text();
    // Needs the icon, a text and a real key after the modifiers; otherwise the program is left
    // without a hot key.
    if (trayIconCheckBox->isChecked() && !hotkey.isEmpty() && hotkey != QLatin1String("Ctrl+Alt+")) {
        RegisterShowHotkey(hotkey);
        QCoreApplication::processEvents();
    }
    if (Hooks.adjustCalendar)
        Hooks.adjustCalendar();
}

// The next backup is the last one plus the interval, at the chosen time without its seconds: last
// on 1 March, every 7 days at 08:00, gives 8 March 08:00. Hooks that are not set are skipped.
void TOptionsFrm::applyTimers()
{
    if (Hooks.applyAutoSave)
        Hooks.applyAutoSave();
    if (Hooks.scheduleUpdateCheck)
        Hooks.scheduleUpdateCheck();
    // Whatever the backup settings are: the reminder checks them when due.
    if (Hooks.setNextBackupTime)
        Hooks.setNextBackupTime(
            QDateTime(LoadLastBackupDate(SettingsInRegistry()).addDays(backupIntervalSpinEdit->value()),
                      QTime(autoBackupTimeEdit->time().hour(), autoBackupTimeEdit->time().minute())));
}

// Runs after OK as well; the reload then brings back what was just saved. The radio button is set
// from the portable file first, because it decides which store the lines below use.
void TOptionsFrm::FormClose()
{
    // Closing reloads everything from the store, so Cancel discards every edit.
    if (settings::PortableIniExists())
        portableRadioButton->setChecked(true);
    else
        registryRadioButton->setChecked(true);
    LoadOptions(SettingsInRegistry());
    showOptions(settings::Options());
    // The custom colours are saved on every close, after Cancel too, in contrast to the options.
    SaveCustomColors(SettingsInRegistry(), CustomColors);
    // The reload may leave a box unchanged and send no signal, so these rules are run directly.
    enableBackgroundControls();
    enableBackupControls(m_localDiary);
    vcl::MessageShowing = false;
}
