#include "settings/OptionsForm.h"

#include "platform/shell/GlobalHotkey.h"
#include "platform/vcl/MessageBox.h"
#include "platform/widgets/ColorComboBox.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "settings/SettingsGroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

TOptionsFrm *OptionsFrm = nullptr;

namespace {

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

} // namespace

TOptionsFrm::TOptionsFrm(QWidget *parent)
    : QDialog(parent)
{
    OptionsFrm = this;
    setObjectName(QStringLiteral("OptionsFrm"));
    setWindowTitle(QStringLiteral("Options - Quillora"));
    UpdateChecked = settings::DaysToDate(0);
    buildControls();
}

TOptionsFrm::~TOptionsFrm()
{
    FormDestroy();
    if (OptionsFrm == this)
        OptionsFrm = nullptr;
}

void TOptionsFrm::buildControls()
{
    auto *tabs = new QTabWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);

    auto *general = new QWidget;
    auto *generalLayout = new QFormLayout(general);
    cxCheckBox1 = checkBox(general, "cxCheckBox1", QStringLiteral("Run Quillora at Windows startup"));
    cxCheckBox2 = checkBox(general, "cxCheckBox2", QStringLiteral("Show splash screen at startup"));
    cxCheckBox3 = checkBox(general, "cxCheckBox3", QStringLiteral("Add icon to system tray"));
    cxCheckBox12 = checkBox(general, "cxCheckBox12", QStringLiteral("Minimize to system tray"));
    cxCheckBox4 = checkBox(general, "cxCheckBox4", QStringLiteral("Minimize to system tray on close"));
    cxTextEdit1 = named<QLineEdit>(general, "cxTextEdit1");
    cxTextEdit1->setReadOnly(true);
    cxCheckBox11 = checkBox(general, "cxCheckBox11", QStringLiteral("Confirm before saving an entry"));
    cxCheckBox6 = checkBox(general, "cxCheckBox6", QStringLiteral("Confirm before deleting an entry"));
    cxCheckBox77 = checkBox(general, "cxCheckBox77", QStringLiteral("Automatically check for updates"));
    for (QWidget *w :
         {static_cast<QWidget *>(cxCheckBox1), static_cast<QWidget *>(cxCheckBox2), static_cast<QWidget *>(cxCheckBox3),
          static_cast<QWidget *>(cxCheckBox12), static_cast<QWidget *>(cxCheckBox4)})
        generalLayout->addRow(w);
    generalLayout->addRow(QStringLiteral("Hotkeys to call up the program:"), cxTextEdit1);
    generalLayout->addRow(cxCheckBox11);
    generalLayout->addRow(cxCheckBox6);
    generalLayout->addRow(cxCheckBox77);
    tabs->addTab(general, QStringLiteral("General"));

    auto *additional = new QWidget;
    auto *additionalLayout = new QFormLayout(additional);
    auto *storage = new QButtonGroup(additional);
    cxRadioButton1 = radio(additional, "cxRadioButton1", QStringLiteral("Save settings in Windows registry"));
    cxRadioButton2 = radio(additional, "cxRadioButton2", QStringLiteral("Save settings in INI file (Portable mode)"));
    storage->addButton(cxRadioButton1);
    storage->addButton(cxRadioButton2);
    auto *sticker = new QButtonGroup(additional);
    cxRadioButton3 = radio(additional, "cxRadioButton3", QStringLiteral("Random color"));
    cxRadioButton4 = radio(additional, "cxRadioButton4", QStringLiteral("Selected color"));
    sticker->addButton(cxRadioButton3);
    sticker->addButton(cxRadioButton4);
    cxComboBox3 = named<QComboBox>(additional, "cxComboBox3");
    for (int i = 1; i <= 15; ++i)
        cxComboBox3->addItem(QStringLiteral("Color #%1").arg(i));
    cxComboBox3->addItem(QStringLiteral("Custom..."));
    cxCheckBox78 = checkBox(additional, "cxCheckBox78", QStringLiteral("Use proxy"));
    cxTextEdit7 = named<QLineEdit>(additional, "cxTextEdit7");
    cxSpinEdit14 = spin(additional, "cxSpinEdit14", 0, 999999999);
    cxSpinEdit14->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cxCheckBox79 = checkBox(additional, "cxCheckBox79", QStringLiteral("Server requires authentication"));
    cxTextEdit8 = named<QLineEdit>(additional, "cxTextEdit8");
    cxTextEdit9 = named<QLineEdit>(additional, "cxTextEdit9");
    cxTextEdit9->setEchoMode(QLineEdit::Password);
    additionalLayout->addRow(cxRadioButton1);
    additionalLayout->addRow(cxRadioButton2);
    additionalLayout->addRow(cxRadioButton3);
    additionalLayout->addRow(cxRadioButton4, cxComboBox3);
    additionalLayout->addRow(cxCheckBox78);
    additionalLayout->addRow(QStringLiteral("Address:"), cxTextEdit7);
    additionalLayout->addRow(QStringLiteral("Port:"), cxSpinEdit14);
    additionalLayout->addRow(cxCheckBox79);
    additionalLayout->addRow(QStringLiteral("User Name:"), cxTextEdit8);
    additionalLayout->addRow(QStringLiteral("Password:"), cxTextEdit9);
    tabs->addTab(additional, QStringLiteral("Additional"));

    auto *backup = new QWidget;
    auto *backupLayout = new QFormLayout(backup);
    cxCheckBox8 = checkBox(backup, "cxCheckBox8", QStringLiteral("Run AutoBackup every"));
    cxSpinEdit2 = spin(backup, "cxSpinEdit2", 1, 100);
    cxSpinEdit2->setSuffix(QStringLiteral(" day(s)"));
    cxButtonEdit1 = named<QLineEdit>(backup, "cxButtonEdit1");
    cxCheckBox80 = checkBox(backup, "cxCheckBox80", QStringLiteral("Number of backup copies to keep:"));
    cxSpinEdit15 = spin(backup, "cxSpinEdit15", 1, 100);
    auto *when = new QButtonGroup(backup);
    cxRadioButton5 = radio(backup, "cxRadioButton5", QStringLiteral("Run backup at startup"));
    cxRadioButton6 = radio(backup, "cxRadioButton6", QStringLiteral("Run backup on exit"));
    cxRadioButton7 = radio(backup, "cxRadioButton7", QStringLiteral("Run backup at:"));
    when->addButton(cxRadioButton5);
    when->addButton(cxRadioButton6);
    when->addButton(cxRadioButton7);
    cxTimeEdit3 = named<QTimeEdit>(backup, "cxTimeEdit3");
    cxTimeEdit3->setTime(QTime(8, 0));
    cxCheckBox10 = checkBox(backup, "cxCheckBox10", QStringLiteral("Confirm before running AutoBackup"));
    cxCheckBox5 = checkBox(backup, "cxCheckBox5", QStringLiteral("AutoSave entry every"));
    cxSpinEdit13 = spin(backup, "cxSpinEdit13", 1, 100);
    cxSpinEdit13->setSuffix(QStringLiteral(" minutes"));
    cxCheckBox9 = checkBox(backup, "cxCheckBox9", QStringLiteral("Database consistency check before opening"));
    backupLayout->addRow(cxCheckBox8, cxSpinEdit2);
    backupLayout->addRow(QStringLiteral("Backup file destination:"), cxButtonEdit1);
    backupLayout->addRow(cxCheckBox80, cxSpinEdit15);
    backupLayout->addRow(cxRadioButton5);
    backupLayout->addRow(cxRadioButton6);
    backupLayout->addRow(cxRadioButton7, cxTimeEdit3);
    backupLayout->addRow(cxCheckBox10);
    backupLayout->addRow(cxCheckBox5, cxSpinEdit13);
    backupLayout->addRow(cxCheckBox9);
    tabs->addTab(backup, QStringLiteral("Backup"));

    auto *editor = new QWidget;
    auto *editorLayout = new QFormLayout(editor);
    cxButtonEdit6 = named<QLineEdit>(editor, "cxButtonEdit6");
    cxButtonEdit6->setReadOnly(true);
    cxCheckBox16 = checkBox(editor, "cxCheckBox16", QStringLiteral("Add Background"));
    cxCheckBox17 = checkBox(editor, "cxCheckBox17", QStringLiteral("Background Color:"));
    cxColorComboBox1 = named<widgets::ColorComboBox>(editor, "cxColorComboBox1");
    cxCheckBox18 = checkBox(editor, "cxCheckBox18", QStringLiteral("Picture:"));
    cxButtonEdit7 = named<QLineEdit>(editor, "cxButtonEdit7");
    cxComboBox4 = named<QComboBox>(editor, "cxComboBox4");
    cxComboBox4->addItems({QStringLiteral("Tiles"), QStringLiteral("Stretched"), QStringLiteral("Center"),
                           QStringLiteral("Fixed Tiles"), QStringLiteral("Top Left"), QStringLiteral("Top Right"),
                           QStringLiteral("Bottom Left"), QStringLiteral("Bottom Right")});
    cxSpinEdit8 = spin(editor, "cxSpinEdit8", 0, 100);
    cxSpinEdit10 = spin(editor, "cxSpinEdit10", 0, 100);
    cxSpinEdit9 = spin(editor, "cxSpinEdit9", 0, 100);
    cxSpinEdit11 = spin(editor, "cxSpinEdit11", 0, 100);
    cxCheckBox7 = checkBox(editor, "cxCheckBox7", QStringLiteral("Automatically load template for the new entries:"));
    cxComboBox1 = named<QComboBox>(editor, "cxComboBox1");
    editorLayout->addRow(QStringLiteral("Default Font:"), cxButtonEdit6);
    editorLayout->addRow(cxCheckBox16);
    editorLayout->addRow(cxCheckBox17, cxColorComboBox1);
    editorLayout->addRow(cxCheckBox18, cxButtonEdit7);
    editorLayout->addRow(QStringLiteral("Default position:"), cxComboBox4);
    editorLayout->addRow(QStringLiteral("Top:"), cxSpinEdit8);
    editorLayout->addRow(QStringLiteral("Left:"), cxSpinEdit10);
    editorLayout->addRow(QStringLiteral("Bottom:"), cxSpinEdit9);
    editorLayout->addRow(QStringLiteral("Right:"), cxSpinEdit11);
    editorLayout->addRow(cxCheckBox7, cxComboBox1);
    tabs->addTab(editor, QStringLiteral("Text Editor"));

    auto *fonts = new QWidget;
    auto *fontsLayout = new QFormLayout(fonts);
    cxButtonEdit8 = named<QLineEdit>(fonts, "cxButtonEdit8");
    cxButtonEdit8->setReadOnly(true);
    cxButtonEdit10 = named<QLineEdit>(fonts, "cxButtonEdit10");
    cxButtonEdit10->setReadOnly(true);
    fontsLayout->addRow(QStringLiteral("Calendar:"), cxButtonEdit8);
    fontsLayout->addRow(QStringLiteral("Documents tree:"), cxButtonEdit10);
    tabs->addTab(fonts, QStringLiteral("Fonts"));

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
    layout->addWidget(buttons);
    connect(defaults, &QPushButton::clicked, this, &TOptionsFrm::cxButton3Click);
    connect(ok, &QPushButton::clicked, this, &TOptionsFrm::cxButton1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, &TOptionsFrm::FormClose);
}

bool TOptionsFrm::SettingsInRegistry() const
{
    return cxRadioButton1->isChecked();
}

void TOptionsFrm::FormCreate()
{
    vcl::TApplication *app = vcl::Application();
    ProgramTrayNotifications = 0;
    if (app)
        app->OnException
            = [this](QObject *sender, const QString &message) { HandleApplicationException(sender, message); };
    HotkeyAtom = 0;
    cxTextEdit1->clear();
    if (app) {
        app->OnMessage = [this](vcl::TMessage &message, bool &handled) { HandleApplicationMessage(message, handled); };
        app->OnModalBegin = [this](QObject *sender) { HandleModalBegin(sender); };
    }
    NoButtonGlyphs = false;
    const QLocale locale;
    TwentyFourHourClock = !locale.timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
    cxTimeEdit3->setDisplayFormat(TwentyFourHourClock ? QStringLiteral("HH:mm") : QStringLiteral("hh:mm AP"));
    MetricUnits = locale.measurementSystem() != QLocale::ImperialUSSystem;
    TextEditorFont = labelFont();
    CalendarFont = labelFont();
    DocumentsTreeFont = labelFont();

    if (settings::PortableIniExists()) {
        cxRadioButton2->setChecked(true);
        WriteProgramInfo(true);
    } else {
        cxRadioButton1->setChecked(true);
        InitFirstRunSettings();
    }
    WriteProgramInfo(SettingsInRegistry());
    LoadOptions(SettingsInRegistry());
    Email = LoadEmailSettings(SettingsInRegistry());

    const QString hotkey = cxTextEdit1->text();
    if (!hotkey.isEmpty() && hotkey != QLatin1String("Ctrl+Alt+"))
        RegisterShowHotkey(hotkey);
    CustomColors = LoadCustomColors(SettingsInRegistry());
}

void TOptionsFrm::FormDestroy()
{
    UnregisterHotkey();
}

void TOptionsFrm::ApplyFormColor() {}

void TOptionsFrm::RegisterHotkey(quint16 atom, unsigned modifiers, int virtualKey)
{
    if (!shell::GlobalHotkey::isAvailable()) {
        qWarning("Quillora: the global hot key needs an X11 display; it is not registered.");
        return;
    }
    if (!m_hotkey) {
        m_hotkey = new shell::GlobalHotkey(this);
        connect(m_hotkey, &shell::GlobalHotkey::activated, this, [this](int id) {
            if (auto *app = vcl::Application())
                app->postMessage(this, vcl::WM_HOTKEY, quint64(id));
        });
    }
    m_hotkeyRegistered = m_hotkey->registerKey(atom, modifiers, virtualKey);
}

void TOptionsFrm::UnregisterHotkey()
{
    if (m_hotkey && HotkeyAtom != 0)
        m_hotkey->unregisterKey(HotkeyAtom);
    m_hotkeyRegistered = false;
}

void TOptionsFrm::HandleApplicationMessage(vcl::TMessage &message, bool &handled)
{
    QWidget *mainWindow = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    if (HotkeyAtom != 0 && message.msg == vcl::WM_HOTKEY && message.wParam == HotkeyAtom) {
        vcl::ClickCommand(mainWindow, QStringLiteral("dxBarButtonOpenDiary"));
        handled = true;
    }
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
}

void TOptionsFrm::HandleApplicationException(QObject *sender, const QString &message)
{
    Q_UNUSED(sender);
    if (auto *app = vcl::Application())
        app->showException(message);
}

void TOptionsFrm::ShowFontInEdit(QLineEdit *edit, const vcl::TFont &font)
{
    edit->setText(font.name + QLatin1String(", ") + QString::number(font.size));
    edit->setFont(font.toQFont());
    QPalette palette = edit->palette();
    const QColor color = widgets::ColorComboBox::toQColor(font.color);
    palette.setColor(QPalette::Text, color.isValid() ? color : QApplication::palette().color(QPalette::Text));
    edit->setPalette(palette);
}

void TOptionsFrm::cxButton3Click()
{
    HidePassword = true;
    cxCheckBox1->setChecked(false);
    cxCheckBox2->setChecked(true);
    cxCheckBox3->setChecked(true);
    cxCheckBox12->setChecked(false);
    cxCheckBox4->setChecked(false);
    cxTextEdit1->clear();
    cxCheckBox11->setChecked(true);
    cxCheckBox6->setChecked(true);
    cxRadioButton1->setChecked(true);
    cxRadioButton3->setChecked(true);
    cxComboBox3->setCurrentIndex(0);
    CustomStickerColor = vcl::clNone;
    cxCheckBox78->setChecked(false);
    cxTextEdit7->clear();
    cxTextEdit8->clear();
    cxTextEdit9->clear();
    cxSpinEdit14->setValue(0);
    cxCheckBox79->setChecked(false);
    cxCheckBox8->setChecked(false);
    cxSpinEdit2->setValue(1);
    cxButtonEdit1->clear();
    cxCheckBox80->setChecked(false);
    cxSpinEdit15->setValue(3);
    cxCheckBox10->setChecked(true);
    cxRadioButton5->setChecked(true);
    cxCheckBox5->setChecked(false);
    cxSpinEdit13->setValue(5);
    cxCheckBox9->setChecked(true);
    cxCheckBox7->setChecked(false);
    TextEditorFont = labelFont();
    ShowFontInEdit(cxButtonEdit6, TextEditorFont);
    cxColorComboBox1->setColorValue(vcl::clNone);
    cxCheckBox17->setChecked(false);
    cxComboBox4->setCurrentIndex(0);
    {
        const QSignalBlocker blocker(cxButtonEdit7);
        cxButtonEdit7->clear();
    }
    cxCheckBox18->setChecked(false);
    cxCheckBox16->setChecked(false);
    cxSpinEdit8->setValue(5);
    cxSpinEdit9->setValue(5);
    cxSpinEdit10->setValue(5);
    cxSpinEdit11->setValue(5);
    CalendarFont = labelFont();
    DocumentsTreeFont = labelFont();
    ShowFontInEdit(cxButtonEdit8, CalendarFont);
    ShowFontInEdit(cxButtonEdit10, DocumentsTreeFont);
}

void TOptionsFrm::cxButton1Click()
{
    SetRunAtStartup(cxCheckBox1->isChecked());
    SwitchStorageMode();
    accept();
}

void TOptionsFrm::FormClose()
{
    // Closing reloads everything from the store, so Cancel discards every edit.
    if (settings::PortableIniExists())
        cxRadioButton2->setChecked(true);
    else
        cxRadioButton1->setChecked(true);
    LoadOptions(SettingsInRegistry());
    SaveCustomColors(SettingsInRegistry(), CustomColors);
    vcl::MessageShowing = false;
}
