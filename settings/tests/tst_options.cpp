/*
 * Runs the options dialog and the settings load and save functions through simulated program
 * starts, with the settings kept either in the registry or in "diary.ini" in the program folder. A
 * test first puts the store into a given state, then createForm stands for a start: it builds the
 * form and calls FormCreate, which reads the settings. What follows changes the shared options or
 * the controls, saves, and checks the store itself or a second form. The order matters, since an
 * ini file or a registry key put there after createForm cannot influence that start. The
 * application object lives for the whole run, so its hooks and prepared message box answers are
 * reset after each test.
 */
#include "platform/registry/Registry.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/ColorComboBox.h"
#include "settings/MainWindowSettings.h"
#include "settings/DialogSettings.h"
#include "settings/OptionsForm.h"
#include "settings/PrintSettings.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLockFile>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

namespace {

QString optionsKey()
{
    return QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Options");
}

// Creates the file or replaces what it held; empty bytes give a zero-length file, which is already
// enough to select portable mode. The file is closed on return, so a form created next reads the
// full content. A failing QVERIFY leaves only this helper, and the calling test goes on although
// it is marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Qt Test runs each private slot as a test, apart from init, cleanup and the slots ending in
// _data, which supply rows for the slot of the same name. Q_OBJECT in a .cpp file is why the moc
// output is included at the end.
class TestOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Called before every test and again before every data row, so no row sees the settings left
    // by the row before it.
    void init() { m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin); }

    // The form goes first, while the profile it worked with still exists. The application outlives
    // both, so its hooks must be emptied by hand. The main window may be a local of the test that
    // just ended, already destroyed at this point, and an answer that no message box used up would
    // otherwise reply to a box in the next test.
    void cleanup()
    {
        m_form.reset();
        m_dir.reset();
        auto *app = vcl::Application();
        app->OnMessage = nullptr;
        app->OnException = nullptr;
        app->OnModalBegin = nullptr;
        app->setMainWindow(nullptr);
        vcl::MessageBox::clearNextAnswer();
    }

    // The registry has no "MainForm" key here, which makes this a first start: defaults are
    // written, and the database list of the earlier versions' key is copied under RegistryRoot.
    void firstStartWritesDefaultsToTheRegistry()
    {
        {
            reg::Registry registry;
            QVERIFY(registry.openKey(QString::fromLatin1(EarlierVersionsKey) + QStringLiteral("\\Databases"), true));
            registry.writeString(QStringLiteral("Database0"), QStringLiteral("Work|0|||/home/a/work.qlrn"));
            registry.writeString(QStringLiteral("Database1"), QStringLiteral("Home|0|||/home/a/home.qlrn"));
        }
        createForm();
        QVERIFY(m_form->registryRadioButton->isChecked());
        reg::Registry registry;
        QVERIFY(registry.openKey(optionsKey(), false));
        QCOMPARE(registry.readInteger(QStringLiteral("ShowTips")), 1);
        QCOMPARE(registry.readInteger(QStringLiteral("CommonCategoriesOrder")), 1);
        QCOMPARE(registry.readInteger(QStringLiteral("PTop")), 5);
        QCOMPARE(registry.readInteger(QStringLiteral("AutoCheckUpdates")), 1);
        // The options the Default command leaves alone are stored with the
        // catalogue's defaults too, whatever the dialog's boxes held before.
        {
            settings::ProgramOptions stored;
            settings::ReadOptions(settings::SettingsGroup(true, QStringLiteral("Options")), stored);
            const settings::ProgramOptions defaults;
            // The catalogue holds pointers to members of different types in a variant, so
            // std::visit with a generic lambda compares each option in its own type. A failing
            // QVERIFY2 returns from the lambda only, and the loop still goes through the remaining
            // keys and names each one that differs.
            for (const settings::OptionKey &key : settings::OptionKeys())
                if (key.has(settings::OptionKey::KeptByDefaultCommand))
                    std::visit([&](auto member) { QVERIFY2(stored.*member == defaults.*member, key.name); },
                               key.member);
        }
        QCOMPARE(registry.readString(QStringLiteral("TextEditorFont")), QStringLiteral("Tahoma,8,0000,-16777208,1"));
        QVERIFY(!registry.valueExists(QStringLiteral("ProgramTrayNotifications")));
        // The same object moves on to another key. The path is given in full again and not
        // relative to the Options key opened before.
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Databases"), false));
        QCOMPARE(registry.getValueNames(), (QStringList{QStringLiteral("Database0"), QStringLiteral("Database1")}));
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot), false));
        QCOMPARE(registry.readString(QStringLiteral("Program")), QStringLiteral("Quillora"));
        QVERIFY(!QFile::exists(vcl::ProgramPath(QStringLiteral("diary.ini"))));
    }

    // Two starts with the main window's group written in between. The second must neither put the
    // defaults back nor copy the earlier versions' databases again.
    void secondStartKeepsOptionsAndCopiesNothing()
    {
        const QString earlier = QString::fromLatin1(EarlierVersionsKey) + QStringLiteral("\\Databases");
        {
            reg::Registry registry;
            QVERIFY(registry.openKey(earlier, true));
            registry.writeString(QStringLiteral("Database0"), QStringLiteral("Work|0|||/home/a/work.qlrn"));
            registry.writeInteger(QStringLiteral("Count"), 1);
        }
        createForm();
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Databases"), false));
        // Written as an integer in the old key, the copied value reads as the text "1".
        QCOMPARE(registry.readString(QStringLiteral("Count")), QStringLiteral("1"));
        // The main window's creation writes its group; from then on no start is a first start.
        (void)LoadToolbarsLayout(nullptr, true);
        QVERIFY(registry.openKey(optionsKey(), false));
        // 42 differs from the default of 5, so a second round of defaults would show up in the
        // spin box.
        registry.writeInteger(QStringLiteral("PTop"), 42);
        QVERIFY(registry.openKey(earlier, false));
        // Added to the earlier key only after the first copy. If the second start copied again,
        // "Database1" would appear in the list of names below, which expects just "Database0" and
        // "Count".
        registry.writeString(QStringLiteral("Database1"), QStringLiteral("Home|0|||/home/a/home.qlrn"));
        createForm();
        QCOMPARE(m_form->paddingTopSpinEdit->value(), 42);
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Databases"), false));
        QCOMPARE(registry.getValueNames(), (QStringList{QStringLiteral("Database0"), QStringLiteral("Count")}));
    }

    // Here the "MainForm" key exists before the form does, so no first-start work is done. Stored
    // values win over the defaults, while an option with no stored value, such as the splash
    // screen, still gets its default on loading.
    void laterStartsDoNotReapplyDefaults()
    {
        {
            reg::Registry registry;
            // Creating the key is enough; it needs no values. The next call moves the object to
            // the Options key.
            QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\MainForm"), true));
            QVERIFY(registry.openKey(optionsKey(), true));
            registry.writeInteger(QStringLiteral("PTop"), 42);
            registry.writeInteger(QStringLiteral("ShowTips"), 0);
        }
        createForm();
        QCOMPARE(m_form->paddingTopSpinEdit->value(), 42);
        QVERIFY(!m_form->ShowTips);
        QVERIFY(m_form->splashCheckBox->isChecked());
    }

    // It is the presence of "diary.ini" that selects portable mode, not its content. With nothing
    // in the file, every option checked here takes its default.
    void emptyIniMeansPortableModeWithDefaults()
    {
        writeFile(vcl::ProgramPath(QStringLiteral("diary.ini")), QByteArray());
        {
            reg::Registry registry;
            QVERIFY(registry.openKey(optionsKey(), true));
            // A decoy: the padding must come out as the default 5, since portable mode does not
            // read options from the registry.
            registry.writeInteger(QStringLiteral("PTop"), 42);
        }
        createForm();
        QVERIFY(m_form->portableRadioButton->isChecked());
        QVERIFY(!m_form->SettingsInRegistry());
        QCOMPARE(m_form->paddingTopSpinEdit->value(), 5);
        QVERIFY(m_form->splashCheckBox->isChecked());
        QVERIFY(m_form->hotkeyTextEdit->text().isEmpty());
        QVERIFY(m_form->autoBackupPathButtonEdit->text().isEmpty());
        QCOMPARE(m_form->HotkeyAtom, quint16(0));
        // No first-start initialisation, but the program record in both stores.
        reg::Registry registry;
        QVERIFY(registry.openKey(optionsKey(), false));
        QVERIFY(!registry.valueExists(QStringLiteral("ShowTips")));
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot), false));
        QCOMPARE(registry.readString(QStringLiteral("Version")), QStringLiteral("8.0"));
        const vcl::IniFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")), vcl::IniFile::Mode::ReadOnly);
        QCOMPARE(ini.readString(QStringLiteral("Info"), QStringLiteral("Program")), QStringLiteral("Quillora"));
    }

    // Rows for any test that must hold in both stores. The name ends in _data, so Qt Test does not
    // run it as a test itself.
    void storageModes_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::newRow("registry") << false;
        QTest::newRow("portable") << true;
    }

    void optionsRoundTrip_data() { storageModes_data(); }
    // Saves changed values, makes a second form and reads them back through its controls, once per
    // store. The splash screen, for example, is on by default, so finding it off proves that the
    // value travelled through the store.
    void optionsRoundTrip()
    {
        QFETCH(bool, portable);
        if (portable)
            writeFile(vcl::ProgramPath(QStringLiteral("diary.ini")), QByteArray());
        createForm();
        TOptionsFrm *f = m_form.get();
        // A reference to the options shared outside the form: the assignments change what
        // SaveOptions writes without going through the controls. Values kept in the form itself,
        // such as the fonts and the custom sticker colour, are set on f instead.
        settings::ProgramOptions &o = settings::Options();
        o.showSplash = false;
        o.closeToTray = true;
        o.hotkey = QStringLiteral("Ctrl+Alt+K");
        o.randomStickerColor = false;
        o.stickerColor = 15;
        f->CustomStickerColor = 0x00336699;
        o.proxyAddress = QStringLiteral("proxy.example");
        o.proxyPort = 3128;
        o.proxyPassword = QStringLiteral("s3cr\u00e9t");
        o.limitBackupCopies = true;
        o.backupCopiesCount = 9;
        // Mode 2 comes back as the radio button for backup at a set time. The rows of
        // specialValuesOnLoad cover mode 1 (on exit) and mode 7 (at start-up).
        o.autoBackupMode = 2;
        o.autoBackupTime = QTime(21, 45);
        o.autoSaveMinutes = 17;
        f->TextEditorFont = vcl::TFont{QStringLiteral("Arial"), 12, true, false, false, false, 255, 0};
        f->CalendarFont = vcl::TFont{QStringLiteral("Verdana"), 10, false, true, false, false, 255, 0};
        o.backgroundColor = 0x0000FF00;
        o.picturePosition = 7;
        f->UpdateChecked = QDate(2024, 3, 14);
        f->NotRemindVersion = 8002;
        SaveOptions(f->SettingsInRegistry());
        // Without this key the next createForm would count as a first start, and in registry mode
        // the defaults would replace the values just saved.
        markMainWindowSettingsPresent();

        createForm();
        // The old form was destroyed by createForm, so f has to be pointed at the new one before
        // it is used again.
        f = m_form.get();
        QCOMPARE(f->SettingsInRegistry(), !portable);
        QVERIFY(!f->splashCheckBox->isChecked());
        QVERIFY(f->closeToTrayCheckBox->isChecked());
        QCOMPARE(f->hotkeyTextEdit->text(), QStringLiteral("Ctrl+Alt+K"));
        QVERIFY(f->selectedStickerColorRadioButton->isChecked());
        QCOMPARE(f->stickerColorComboBox->currentIndex(), 15);
        QCOMPARE(f->CustomStickerColor, 0x00336699);
        QCOMPARE(f->proxyAddressTextEdit->text(), QStringLiteral("proxy.example"));
        QCOMPARE(f->proxyPortSpinEdit->value(), 3128);
        QCOMPARE(f->proxyPasswordTextEdit->text(), QStringLiteral("s3cr\u00e9t"));
        QVERIFY(f->limitBackupCopiesCheckBox->isChecked());
        QCOMPARE(f->backupCopiesSpinEdit->value(), 9);
        QVERIFY(f->backupAtTimeRadioButton->isChecked());
        QCOMPARE(f->autoBackupTimeEdit->time(), QTime(21, 45));
        QCOMPARE(f->autoSaveIntervalSpinEdit->value(), 17);
        QCOMPARE(f->TextEditorFont.name, QStringLiteral("Arial"));
        QCOMPARE(f->TextEditorFont.color, 255);
        QCOMPARE(f->CalendarFont.name, QStringLiteral("Verdana"));
        // Both fonts were saved with colour 255, but only the text editor's colour survives; the
        // calendar font comes back with the system's window text colour.
        QCOMPARE(f->CalendarFont.color, vcl::clWindowText);
        // The font button shows the name and the size only, not the style.
        QCOMPARE(f->editorFontButtonEdit->text(), QStringLiteral("Arial, 12"));
        QCOMPARE(f->backgroundColorComboBox->colorValue(), 0x0000FF00);
        QCOMPARE(f->picturePositionComboBox->currentIndex(), 7);
        QCOMPARE(f->UpdateChecked, QDate(2024, 3, 14));
        QCOMPARE(f->NotRemindVersion, 8002);

        // The password is never stored in the clear.
        const settings::SettingsGroup group(!portable, QStringLiteral("Options"));
        const QString stored = group.readString(QStringLiteral("ProtectedProxyPassword"));
        QVERIFY(!stored.isEmpty());
        // Searches for just the ASCII start of the password, so the way the accented letter is
        // encoded cannot hide a match.
        QVERIFY(!stored.contains(QStringLiteral("s3cr")));
    }

    // Each row gives the lines to place under [Options], the object name of the control that shows
    // the result, and the expected value. The QVariant must hold the type that control yields:
    // bool for a radio button, int for a spin box or combo box index, QTime for a time edit,
    // QString for a line edit.
    void specialValuesOnLoad_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("backup mode 7 is at start-up")
            << QByteArray("AutoBackupMode=7") << QStringLiteral("cxRadioButton5") << QVariant(true);
        QTest::newRow("backup mode 1 is on exit")
            << QByteArray("AutoBackupMode=1") << QStringLiteral("cxRadioButton6") << QVariant(true);
        // A count without VerifyCopiesCount is ignored and the box shows 3. The next row adds the
        // flag, and the 9 is taken.
        QTest::newRow("copies count needs its flag")
            << QByteArray("CopiesCount=9") << QStringLiteral("cxSpinEdit15") << QVariant(3);
        QTest::newRow("copies count with its flag")
            << QByteArray("VerifyCopiesCount=1\r\nCopiesCount=9") << QStringLiteral("cxSpinEdit15") << QVariant(9);
        // Text that is not a number falls back to 08:00 instead of making the load fail.
        QTest::newRow("backup time not a number")
            << QByteArray("AutoBackupTime=half past") << QStringLiteral("cxTimeEdit3") << QVariant(QTime(8, 0));
        QTest::newRow("bad integer gives default")
            << QByteArray("PLeft=five") << QStringLiteral("cxSpinEdit10") << QVariant(5);
        // An index of 99 is past the end of the colour list and falls back to the first entry, 0.
        QTest::newRow("sticker index out of range")
            << QByteArray("StickerColor=99") << QStringLiteral("cxComboBox3") << QVariant(0);
        // With no protected value in the store, the clear text password is still accepted on
        // loading.
        QTest::newRow("legacy clear proxy password")
            << QByteArray("ProxyPassword=old pass") << QStringLiteral("cxTextEdit9")
            << QVariant(QStringLiteral("old pass"));
        // Once a protected value is present it decides alone: if it cannot be read the password is
        // empty, and the clear one beside it is not used instead.
        QTest::newRow("damaged protected password")
            << QByteArray("ProtectedProxyPassword=AAWVrg53HZ66xtD=\r\nProxyPassword=old")
            << QStringLiteral("cxTextEdit9") << QVariant(QString());
    }

    void specialValuesOnLoad()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, control);
        QFETCH(QVariant, expected);
        // A row may hold several settings separated by a line break; they all land in the one
        // [Options] section. Since the file exists, the form starts in portable mode.
        writeFile(vcl::ProgramPath(QStringLiteral("diary.ini")), "[Options]\r\n" + ini + "\r\n");
        createForm();
        QObject *widget = m_form->findChild<QObject *>(control);
        // A name that matches no control ends the test here, before the casts below.
        QVERIFY(widget);
        // The control's class decides which property is compared. A kind that is not listed fails,
        // so a new row for another kind of control needs its own branch.
        if (auto *radio = qobject_cast<QRadioButton *>(widget))
            QCOMPARE(QVariant(radio->isChecked()), expected);
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            QCOMPARE(QVariant(spin->value()), expected);
        else if (auto *time = qobject_cast<QTimeEdit *>(widget))
            QCOMPARE(QVariant(time->time()), expected);
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            QCOMPARE(QVariant(combo->currentIndex()), expected);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            QCOMPARE(QVariant(edit->text()), expected);
        else
            QFAIL("unexpected control kind");
    }

    // The clear password is read once and then replaced: saving removes "ProxyPassword" and writes
    // "ProtectedProxyPassword". The second form proves that the protected value alone still gives
    // the same text.
    void legacyProxyPasswordIsReplacedOnSave()
    {
        writeFile(vcl::ProgramPath(QStringLiteral("diary.ini")), "[Options]\r\nProxyPassword=old pass\r\n");
        createForm();
        SaveOptions(false);
        const vcl::IniFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")), vcl::IniFile::Mode::ReadOnly);
        QVERIFY(!ini.valueExists(QStringLiteral("Options"), QStringLiteral("ProxyPassword")));
        QVERIFY(ini.valueExists(QStringLiteral("Options"), QStringLiteral("ProtectedProxyPassword")));
        createForm();
        QCOMPARE(m_form->proxyPasswordTextEdit->text(), QStringLiteral("old pass"));
    }

    // The shortcut is put straight into the registry and the padding only into the dialog, so the
    // new ini file has to receive both what the old store holds and what the user has just
    // changed.
    void switchFromRegistryToPortable()
    {
        createForm();
        {
            reg::Registry registry;
            QVERIFY(
                registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Shortcuts"), true));
            registry.writeString(QStringLiteral("dxBarButtonSave"), QStringLiteral("Ctrl+S"));
        }
        m_form->paddingTopSpinEdit->setValue(33);
        m_form->portableRadioButton->setChecked(true);
        // The answer must be set before acceptOptions, because the question is asked inside that
        // call.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        m_form->acceptOptions();
        const vcl::IniFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")), vcl::IniFile::Mode::ReadOnly);
        QCOMPARE(ini.readString(QStringLiteral("Shortcuts"), QStringLiteral("dxBarButtonSave")),
                 QStringLiteral("Ctrl+S"));
        QCOMPARE(ini.readInteger(QStringLiteral("Options"), QStringLiteral("PTop"), 0), 33);
        QVERIFY(m_form->portableRadioButton->isChecked());
        reg::Registry registry;
        QVERIFY(registry.openKey(optionsKey(), false));
        // The registry keeps the 5 from the first start: the edited 33 goes to the new store only,
        // and the old one is not updated.
        QCOMPARE(registry.readInteger(QStringLiteral("PTop")), 5);
    }

    // The opposite direction also has to remove the three ini files. A "diary.ini" left behind
    // would select portable mode again at the next start.
    void switchFromPortableToRegistry()
    {
        writeFile(vcl::ProgramPath(QStringLiteral("diary.ini")), "[Shortcuts]\r\ndxBarButtonSave=Ctrl+Shift+S\r\n");
        writeFile(vcl::ProgramPath(QStringLiteral("toolbars.ini")), "[Bars]\r\n");
        writeFile(vcl::ProgramPath(QStringLiteral("SpellCheck.ini")), "[Options]\r\n");
        createForm();
        m_form->paddingBottomSpinEdit->setValue(44);
        m_form->registryRadioButton->setChecked(true);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        m_form->acceptOptions();
        for (const char *name : {"diary.ini", "toolbars.ini", "SpellCheck.ini"})
            QVERIFY2(!QFile::exists(vcl::ProgramPath(QLatin1String(name))), name);
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Shortcuts"), false));
        QCOMPARE(registry.readString(QStringLiteral("dxBarButtonSave")), QStringLiteral("Ctrl+Shift+S"));
        QVERIFY(registry.openKey(optionsKey(), false));
        QCOMPARE(registry.readInteger(QStringLiteral("PBottom")), 44);
        QVERIFY(m_form->registryRadioButton->isChecked());
    }

    void switchCarriesEveryGroup_data()
    {
        QTest::addColumn<bool>("toRegistry");
        QTest::newRow("registry to portable") << false;
        QTest::newRow("portable to registry") << true;
    }

    // Groups whose windows are closed exist only in the store: the switch
    // takes them from the old store, not only what the dialog holds.
    void switchCarriesEveryGroup()
    {
        QFETCH(bool, toRegistry);
        // The store is passed around as a bool, true for the registry. The values are saved to the
        // old store through from and read back from the new one through toRegistry.
        const bool from = !toRegistry;
        // Starting out portable needs the file in place before the form is created.
        if (!from)
            writeFile(vcl::ProgramPath(QStringLiteral("diary.ini")), "");
        createForm();
        settings::SearchSettings search;
        search.WholeWords = true;
        search.SearchHistory = {QStringLiteral("harbour"), QStringLiteral("rain")};
        SaveSearchSettings(from, search);
        settings::PrintSettings print;
        print.HeaderText = QStringLiteral("Diary of &u");
        print.TopMargin = 31;
        SavePrintSettings(from, print);
        // The value comes first here and the store second, the reverse of the other Save calls.
        // Both are bool, so swapping them would still compile.
        SavePasswordRequest(false, from);
        SaveLastBackupDate(from, QDate(2026, 3, 14));
        SaveTipsSettings(from, {false, 17});
        SaveUserName(from, {QStringLiteral("anna"), QStringLiteral("sysdba")});
        SaveDefaultTableType(from, 2);
        // The password belongs to the server named in the second argument and must be loaded with
        // the same name.
        SaveAdministratorPassword(from, QStringLiteral("db.example/3050"), QStringLiteral("root pw"));

        (toRegistry ? m_form->registryRadioButton : m_form->portableRadioButton)->setChecked(true);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        m_form->acceptOptions();

        // Both signs of the mode have to agree: the presence of the ini file and the mode the
        // running program reports.
        QCOMPARE(settings::PortableIniExists(), !toRegistry);
        QCOMPARE(SettingsInRegistry(), toRegistry);
        const settings::SearchSettings carriedSearch = LoadSearchSettings(toRegistry);
        QVERIFY(carriedSearch.WholeWords);
        QCOMPARE(carriedSearch.SearchHistory, search.SearchHistory);
        const settings::PrintSettings carriedPrint = LoadPrintSettings(toRegistry, settings::PrintSettings{});
        QCOMPARE(carriedPrint.HeaderText, print.HeaderText);
        QCOMPARE(carriedPrint.TopMargin, 31);
        QVERIFY(!LoadPasswordRequest(toRegistry));
        QCOMPARE(LoadLastBackupDate(toRegistry), QDate(2026, 3, 14));
        QCOMPARE(LoadTipsSettings(toRegistry).TipNumber, 17);
        QCOMPARE(LoadUserNames(toRegistry), (QStringList{QStringLiteral("anna"), QStringLiteral("sysdba")}));
        QCOMPARE(LoadDefaultTableType(toRegistry), 2);
        QCOMPARE(LoadAdministratorPassword(toRegistry, QStringLiteral("db.example/3050")), QStringLiteral("root pw"));
    }

    // Answering No cancels only the change of store. No ini file appears and the radio button goes
    // back to the registry, but the padding of 21 entered in the same dialog is still saved.
    void switchAsksFirst()
    {
        createForm();
        SaveUserName(true, {QStringLiteral("anna")});
        m_form->portableRadioButton->setChecked(true);
        m_form->paddingTopSpinEdit->setValue(21);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::No);
        m_form->acceptOptions();
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("portable")));
        QVERIFY(!QFile::exists(vcl::ProgramPath(QStringLiteral("diary.ini"))));
        QVERIFY(m_form->registryRadioButton->isChecked());
        // The rest of OK still counts, in the store of the run.
        reg::Registry registry;
        QVERIFY(registry.openKey(optionsKey(), false));
        QCOMPARE(registry.readInteger(QStringLiteral("PTop")), 21);
    }

    // A switch that fails half-way has to be undone: the new ini file disappears, the dialog shows
    // the registry again, and the stored values are still there.
    void failedSwitchLeavesTheOldStore()
    {
        createForm();
        {
            reg::Registry registry;
            QVERIFY(registry.openKey(
                QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\MainForm\\Toolbars"), true));
            // Gives the switch a toolbar layout to carry, which belongs in "toolbars.ini".
            registry.writeString(QStringLiteral("Layout"), QStringLiteral("AAAA"));
        }
        SaveUserName(true, {QStringLiteral("anna")});
        // Another holder of the bar layouts' file lock: that write fails
        // (after its wait) once "diary.ini" has been written.
        QLockFile otherWriter(vcl::ProgramPath(QStringLiteral("toolbars.ini.lock")));
        // A timeout of 0 takes the lock at once or fails. The lock is held until otherWriter goes
        // out of scope, so it covers the whole of acceptOptions.
        QVERIFY(otherWriter.tryLock(0));
        m_form->portableRadioButton->setChecked(true);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        // The answers queue up: Yes is for the question about switching, Ok for the error message
        // that follows. The text checked below is therefore that of the error message.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_form->acceptOptions();
        QVERIFY2(vcl::MessageBox::lastText().contains(QStringLiteral("stay where they were")),
                 qPrintable(vcl::MessageBox::lastText()));
        // This file was written before the failure. Had it stayed, the next start would have been
        // portable with an incomplete set of settings.
        QVERIFY(!QFile::exists(vcl::ProgramPath(QStringLiteral("diary.ini"))));
        QVERIFY(m_form->registryRadioButton->isChecked());
        QCOMPARE(LoadUserNames(true), QStringList{QStringLiteral("anna")});
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\MainForm\\Toolbars"),
                                 false));
        QCOMPARE(registry.readString(QStringLiteral("Layout")), QStringLiteral("AAAA"));
    }

    // Closing with reject puts the controls back to the stored state, so the same form opened
    // again does not show the abandoned 77.
    void cancelAfterChoosingTheOtherModeChangesNothing()
    {
        createForm();
        m_form->portableRadioButton->setChecked(true);
        m_form->paddingTopSpinEdit->setValue(77);
        m_form->reject();
        QVERIFY(m_form->registryRadioButton->isChecked());
        QCOMPARE(m_form->paddingTopSpinEdit->value(), 5);
        QVERIFY(!QFile::exists(vcl::ProgramPath(QStringLiteral("diary.ini"))));
    }

    // A capital F followed by something gives an atom, even for "F13" or "Fx", and so does
    // "Ctrl+Alt+" followed by a key. The match is case-sensitive, so "f5" gives none, nor does a
    // prefix with nothing after it or another modifier such as Shift.
    void hotkeyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atom");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("modifiers only") << QStringLiteral("Ctrl+Alt+") << false;
        QTest::newRow("function key") << QStringLiteral("F5") << true;
        QTest::newRow("F13 adds the atom only") << QStringLiteral("F13") << true;
        QTest::newRow("Fx adds the atom only") << QStringLiteral("Fx") << true;
        QTest::newRow("lower-case f") << QStringLiteral("f5") << false;
        QTest::newRow("letter") << QStringLiteral("Ctrl+Alt+K") << true;
        QTest::newRow("other text") << QStringLiteral("Shift+K") << false;
    }

    void hotkeyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, atom);
        createForm();
        // The default hot key is empty, so creating the form leaves the atom at 0. Without this
        // check a non-zero atom below could have come from the start instead of from
        // RegisterShowHotkey.
        QCOMPARE(m_form->HotkeyAtom, quint16(0));
        RegisterShowHotkey(text);
        QCOMPARE(m_form->HotkeyAtom != 0, atom);
    }

    // The hook looks up the main window's actions by object name, so a bare window with two
    // actions named like the real ones is enough to count the clicks.
    void messageHookClicksTheMainWindowCommands()
    {
        createForm();
        QMainWindow main;
        int opens = 0;
        int exits = 0;
        auto *open = new QAction(&main);
        open->setObjectName(QStringLiteral("dxBarButtonOpenDiary"));
        auto *exit = new QAction(&main);
        exit->setObjectName(QStringLiteral("dxBarButtonClose"));
        connect(open, &QAction::triggered, this, [&] { ++opens; });
        connect(exit, &QAction::triggered, this, [&] { ++exits; });
        vcl::Application()->setMainWindow(&main);

        // Sends one message straight to the hook and returns whether the hook claimed it. done
        // starts as false, so an unknown message such as 1234 reports false when the hook leaves
        // it alone.
        auto handled = [this](quint32 msg, quint64 wParam = 0) {
            vcl::TMessage message{nullptr, msg, wParam, 0};
            bool done = false;
            m_form->HandleApplicationMessage(message, done);
            return done;
        };
        QVERIFY(handled(8041));
        QCOMPARE(opens, 1);
        QVERIFY(handled(8036));
        QCOMPARE(exits, 1);
        // A hot key with no atom registered, or with another id, is not ours.
        QVERIFY(!handled(vcl::WM_HOTKEY, 0));
        // With no atom registered the field is 0, and so was the id just sent. Comparing the two
        // would have matched, so the hook has to rule out 0 separately. From here on the atom is
        // not 0.
        RegisterShowHotkey(QStringLiteral("F5"));
        QVERIFY(!handled(vcl::WM_HOTKEY, m_form->HotkeyAtom + 1u));
        QVERIFY(handled(vcl::WM_HOTKEY, m_form->HotkeyAtom));
        QCOMPARE(opens, 2);
        QVERIFY(!handled(1234));

        // Through the application's queue, as a second start delivers it.
        vcl::Application()->postMessage(m_form.get(), 8041);
        // A posted message arrives only when events are processed. QTRY_COMPARE keeps the event
        // loop running and repeats the comparison until it holds or its time runs out.
        QTRY_COMPARE(opens, 3);
    }

    // The Default command does not touch the tips flag, the update check or the backup time,
    // unlike a first start, which stores defaults for those too. The padding goes from 50 back to
    // 5, and the choice of portable mode is dropped.
    void defaultCommandLeavesSomeValuesAlone()
    {
        createForm();
        m_form->ShowTips = false;
        m_form->autoCheckUpdatesCheckBox->setChecked(false);
        m_form->autoBackupTimeEdit->setTime(QTime(6, 30));
        m_form->paddingRightSpinEdit->setValue(50);
        m_form->portableRadioButton->setChecked(true);
        m_form->restoreDefaults();
        QVERIFY(!m_form->ShowTips);
        QVERIFY(!m_form->autoCheckUpdatesCheckBox->isChecked());
        QCOMPARE(m_form->autoBackupTimeEdit->time(), QTime(6, 30));
        QCOMPARE(m_form->paddingRightSpinEdit->value(), 5);
        QVERIFY(m_form->registryRadioButton->isChecked());
    }

    void startupEntry()
    {
        createForm();
        QVERIFY(!IsRunAtStartup());
        m_form->runAtStartupCheckBox->setChecked(true);
        m_form->acceptOptions();
        // Accepting a second time with the box still ticked must leave the start-up entry in
        // place; OK sets the state and does not toggle it.
        m_form->acceptOptions();
        QVERIFY(IsRunAtStartup());
        m_form->runAtStartupCheckBox->setChecked(false);
        m_form->acceptOptions();
        QVERIFY(!IsRunAtStartup());
    }

    // Controls are found by object name here, so renaming one makes findChild return null. Each
    // block changes a governing box and checks the controls that depend on it.
    void enablingRulesFollowTheirCheckBoxes()
    {
        createForm();
        // Creation applies the rules: the proxy is off by default.
        QVERIFY(!m_form->findChild<QLineEdit *>(QStringLiteral("cxTextEdit7"))->isEnabled());
        QVERIFY(!m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox79"))->isEnabled());
        QVERIFY(m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox4"))->isEnabled());

        auto *proxy = m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox78"));
        auto *login = m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox79"));
        auto *userName = m_form->findChild<QLineEdit *>(QStringLiteral("cxTextEdit8"));
        proxy->setChecked(true);
        QVERIFY(m_form->findChild<QSpinBox *>(QStringLiteral("cxSpinEdit14"))->isEnabled());
        QVERIFY(login->isEnabled());
        // The user name depends on two boxes: turning on the proxy frees the login box, but the
        // name stays disabled until the login box is ticked as well.
        QVERIFY(!userName->isEnabled());
        login->setChecked(true);
        QVERIFY(userName->isEnabled());
        // The login box is still ticked at this point, yet the name is disabled again, since the
        // outer box overrules the inner one.
        proxy->setChecked(false);
        QVERIFY(!userName->isEnabled());

        auto *tray = m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox3"));
        tray->setChecked(false);
        for (const char *name : {"cxCheckBox4", "cxCheckBox12"})
            QVERIFY2(!m_form->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
        QVERIFY(!m_form->hotkeyTextEdit->isEnabled());

        auto *copies = m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox80"));
        copies->setChecked(true);
        QVERIFY(m_form->findChild<QSpinBox *>(QStringLiteral("cxSpinEdit15"))->isEnabled());
        copies->setChecked(false);
        QVERIFY(!m_form->findChild<QSpinBox *>(QStringLiteral("cxSpinEdit15"))->isEnabled());

        auto *background = m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox16"));
        background->setChecked(true);
        QVERIFY(m_form->picturePositionComboBox->isEnabled());
        background->setChecked(false);
        QVERIFY(!m_form->picturePositionComboBox->isEnabled());
        QVERIFY(!m_form->backgroundPictureButtonEdit->isEnabled());

        auto *backup = m_form->findChild<QCheckBox *>(QStringLiteral("cxCheckBox8"));
        backup->setChecked(true);
        // The time field needs both the backup box and this radio button. Choosing cxRadioButton5
        // disables the field while backup itself stays on.
        m_form->findChild<QRadioButton *>(QStringLiteral("cxRadioButton7"))->setChecked(true);
        QVERIFY(m_form->findChild<QTimeEdit *>(QStringLiteral("cxTimeEdit3"))->isEnabled());
        m_form->findChild<QRadioButton *>(QStringLiteral("cxRadioButton5"))->setChecked(true);
        QVERIFY(!m_form->findChild<QTimeEdit *>(QStringLiteral("cxTimeEdit3"))->isEnabled());
        backup->setChecked(false);
        QVERIFY(!m_form->findChild<QSpinBox *>(QStringLiteral("cxSpinEdit2"))->isEnabled());
    }

    void applyFormColorPaintsTheSchemeWindowColor()
    {
        createForm();
        // The colour is fetched through a replaceable function, so the test can supply a known
        // one. It has to be set before ApplyFormColor, which applies the colour at the time of the
        // call.
        m_form->WindowColorSource = [] { return vcl::TColor(0x00336699); };
        m_form->ApplyFormColor();
        QCOMPARE(m_form->palette().color(QPalette::Window), vcl::ToQColor(0x00336699));
        QVERIFY(m_form->autoFillBackground());
    }

    void modalDialogClosesAnInactiveFindDialog_data()
    {
        QTest::addColumn<bool>("findActive");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("another window active") << false << false;
        QTest::newRow("find dialog active") << true << true;
    }

    // An open find dialog, recognised by its object name, is closed when a modal dialog appears,
    // unless it is the active window at that moment.
    void modalDialogClosesAnInactiveFindDialog()
    {
        QFETCH(bool, findActive);
        QFETCH(bool, staysOpen);
        createForm();
        QWidget other;
        other.show();
        QDialog find;
        find.setObjectName(QStringLiteral("RVFindFrm"));
        find.show();
        QWidget *active = findActive ? static_cast<QWidget *>(&find) : &other;
        active->activateWindow();
        // Activation is asynchronous. The test waits for it, because the outcome depends on which
        // window is active when the modal dialog is shown.
        QVERIFY(QTest::qWaitForWindowActive(active));
        QDialog modal;
        modal.setModal(true);
        // Uses show and not exec, so the call returns at once and the find dialog can be checked
        // while the modal one is still open.
        modal.show();
        QCOMPARE(find.isVisible(), staysOpen);
        modal.hide();
    }

private:
    // The main window creates its key on the first run; until then every start
    // is a first start.
    static void markMainWindowSettingsPresent()
    {
        reg::Registry registry;
        registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\MainForm"), true);
    }

    // Stands for one start of the program. The old form is destroyed first; with the assignment
    // alone the new form would be built while the old one was still alive. FormCreate is called
    // explicitly after construction, and a test must put its store in order before that.
    void createForm()
    {
        m_form.reset();
        m_form = std::make_unique<TOptionsFrm>();
        m_form->FormCreate();
    }

    // Declared before the form, so that it is destroyed after it if the object goes away without
    // cleanup.
    std::unique_ptr<TestProfile> m_dir;
    std::unique_ptr<TOptionsFrm> m_form;
};

// Written out instead of using a Qt Test macro, because the tests need a vcl::TApplication behind
// vcl::Application(). It is created before the test object and so outlives it. The result of qExec
// is the exit code, 0 when every test passed.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestOptions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_options.moc"
