/*
 * Writes settings through SettingsGroup and reads them back, from the registry and from diary.ini,
 * to pin down what both stores must agree on. Rows from bothModes_data pick the store, and init
 * gives each row an empty profile, so no row sees another's values. Where the stored form matters,
 * tests bypass SettingsGroup and use Registry, IniFile or QFile directly. The rest covers fonts as
 * text, program info, the number of file rewrites and file permissions.
 */
#include "platform/registry/Registry.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "tests/support/FileReplacements.h"
#include "tests/support/TestProfile.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

using settings::SettingsGroup;

Q_DECLARE_METATYPE(vcl::TFont)

class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each row, not just each function, so the registry and portable
    // rows both start empty. The C locale keeps number texts independent of the machine's
    // settings.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        QLocale::setDefault(QLocale::c());
    }

    void cleanup() { m_dir.reset(); }

    // Not run as a test itself, since Qt Test takes a slot ending in _data as a row source; other
    // _data slots call it for their rows.
    void bothModes_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::newRow("registry") << true;
        QTest::newRow("portable") << false;
    }

    void missingValuesGiveDefaults_data() { bothModes_data(); }
    // The boolean and number defaults differ from zero, so a read that gave false or 0 would fail.
    // The last check shows that reading Splash did not create it.
    void missingValuesGiveDefaults()
    {
        QFETCH(bool, useRegistry);
        const SettingsGroup group(useRegistry, QStringLiteral("Options"));
        QCOMPARE(group.readBool(QStringLiteral("Splash"), true), true);
        QCOMPARE(group.readInteger(QStringLiteral("PTop"), 5), 5);
        QCOMPARE(group.readString(QStringLiteral("Hotkey")), QString());
        QCOMPARE(group.readFloat(QStringLiteral("AutoBackupTime"), 0.25), 0.25);
        QVERIFY(!group.exists(QStringLiteral("Splash")));
    }

    void valuesRoundTrip_data() { bothModes_data(); }
    void valuesRoundTrip()
    {
        QFETCH(bool, useRegistry);
        {
            // The block ends this group's life before the second one opens, so the values checked
            // come from the store and not from this object.
            SettingsGroup group(useRegistry, QStringLiteral("Options"));
            group.writeBool(QStringLiteral("Splash"), false);
            // A negative value: clWindowText is 0xFF000008, which as a signed 32-bit number is
            // -16777208.
            group.writeInteger(QStringLiteral("BackgroundColor"), vcl::clWindowText);
            group.writeString(QStringLiteral("AutoBackupPath"), QStringLiteral("C:\\Backups=old; 50%"));
            // One third has no exact decimal form. QCOMPARE lets doubles differ by about one part
            // in 10^12, so a text with few digits would fail.
            group.writeFloat(QStringLiteral("AutoBackupTime"), 1.0 / 3.0);
            group.writeDate(QStringLiteral("UpdateChecked"), QDate(2024, 3, 14));
        }
        const SettingsGroup group(useRegistry, QStringLiteral("Options"));
        QCOMPARE(group.readBool(QStringLiteral("Splash"), true), false);
        QCOMPARE(group.readInteger(QStringLiteral("BackgroundColor"), 0), vcl::clWindowText);
        QCOMPARE(group.readString(QStringLiteral("AutoBackupPath")), QStringLiteral("C:\\Backups=old; 50%"));
        QCOMPARE(group.readFloat(QStringLiteral("AutoBackupTime"), 0), 1.0 / 3.0);
        // A date is kept as a day count from 30 December 1899: 1 January 2024 is 45292, and 73
        // days later 14 March is 45365.
        QCOMPARE(group.readInteger(QStringLiteral("UpdateChecked"), 0), 45365);
        QCOMPARE(group.readDate(QStringLiteral("UpdateChecked"), QDate()), QDate(2024, 3, 14));
        if (!useRegistry) {
            const vcl::IniFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")), vcl::IniFile::Mode::ReadOnly);
            QCOMPARE(ini.readString(QStringLiteral("Options"), QStringLiteral("BackgroundColor")),
                     QStringLiteral("-16777208"));
        }
    }

    void valuesOfTheWrongKindGiveDefaults()
    {
        {
            reg::Registry registry;
            QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\Options"), true));
            registry.writeString(QStringLiteral("Splash"), QStringLiteral("yes"));
            registry.writeInteger(QStringLiteral("Hotkey"), 5);
            // Three bytes cannot fill an eight-byte double, so the default 0.5 has to come back.
            registry.writeBinaryData(QStringLiteral("AutoBackupTime"), QByteArray("abc"));
        }
        const SettingsGroup group(true, QStringLiteral("Options"));
        QCOMPARE(group.readBool(QStringLiteral("Splash"), true), true);
        QCOMPARE(group.readString(QStringLiteral("Hotkey"), QStringLiteral("none")), QStringLiteral("none"));
        QCOMPARE(group.readFloat(QStringLiteral("AutoBackupTime"), 0.5), 0.5);

        QFile file(vcl::ProgramPath(QStringLiteral("diary.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 12x is refused whole, not read as 12. The file is closed before the group opens, or
        // these bytes could still sit in QFile's buffer.
        file.write("[Options]\nSplash=abc\nPTop=12x\nAutoBackupTime=0,3333\n");
        file.close();
        const SettingsGroup ini(false, QStringLiteral("Options"));
        QCOMPARE(ini.readBool(QStringLiteral("Splash"), true), true);
        QCOMPARE(ini.readInteger(QStringLiteral("PTop"), 5), 5);
        // Written under a locale with a decimal comma, read under one with a point.
        QCOMPARE(ini.readFloat(QStringLiteral("AutoBackupTime"), 1.0 / 3.0), 0.3333);
    }

    void clearedListKeepsOnlyNewItems_data() { bothModes_data(); }
    void clearedListKeepsOnlyNewItems()
    {
        QFETCH(bool, useRegistry);
        {
            SettingsGroup group(useRegistry, QStringLiteral("Users"));
            for (int i = 0; i < 5; ++i)
                group.writeString(QStringLiteral("User%1").arg(i), QStringLiteral("name%1").arg(i));
        }
        {
            SettingsGroup group(useRegistry, QStringLiteral("Users"));
            group.clear();
            group.writeString(QStringLiteral("User0"), QStringLiteral("anna"));
            group.writeString(QStringLiteral("User1"), QStringLiteral("ben"));
        }
        const SettingsGroup group(useRegistry, QStringLiteral("Users"));
        QCOMPARE(group.valueNames(), (QStringList{QStringLiteral("User0"), QStringLiteral("User1")}));
    }

    void fontText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readColor");
        QTest::addColumn<vcl::TFont>("expected");
        // The same starting font as in fontText. Its 204 and 255 differ from a default TFont's
        // charset 1 and colour -16777208, so a row shows whether a field was kept, replaced or
        // reset.
        vcl::TFont start;
        start.charset = 204;
        start.color = 255;

        vcl::TFont tahoma;
        QTest::newRow("default label font") << QStringLiteral("Tahoma,8,0000,-16777208,1") << true << tahoma;

        vcl::TFont arial{QStringLiteral("Arial"), 12, true, true, false, false, 255, 0};
        QTest::newRow("all fields") << QStringLiteral("Arial,12,BI00,255,0") << true << arial;

        // A size that is no number becomes 8. The style counts only with a comma after it, so B is
        // not bold; the colour falls back to clWindowText, while the charset stays 204.
        vcl::TFont noComma = start;
        noComma.name = QStringLiteral("Arial");
        noComma.size = 8;
        noComma.color = vcl::clWindowText;
        QTest::newRow("style without comma") << QStringLiteral("Arial,x,B") << true << noComma;

        vcl::TFont four = start;
        four.name = QStringLiteral("Tahoma");
        four.size = 9;
        four.bold = true;
        four.color = vcl::clWindowText;
        QTest::newRow("colour without charset") << QStringLiteral("Tahoma,9,B000,255") << true << four;

        // Style letters count wherever they stand: S is third here, while FontToSettingText writes
        // it fourth. With readColor false the 255 is skipped, and the colour becomes clWindowText
        // instead of keeping its starting value.
        vcl::TFont calendar{QStringLiteral("Verdana"), 10, false, false, true, true, vcl::clWindowText, 0};
        QTest::newRow("colour not read") << QStringLiteral("Verdana,10,0US0,255,0") << false << calendar;

        vcl::TFont badCharset = start;
        badCharset.name = QStringLiteral("Tahoma");
        badCharset.size = 8;
        badCharset.color = 255;
        QTest::newRow("negative charset ignored") << QStringLiteral("Tahoma,8,0000,255,-3") << true << badCharset;
        QTest::newRow("empty text changes nothing") << QString() << true << start;
    }

    void fontText()
    {
        QFETCH(QString, text);
        QFETCH(bool, readColor);
        QFETCH(vcl::TFont, expected);
        vcl::TFont font;
        font.charset = 204;
        font.color = 255;
        SettingTextToFont(text, font, readColor);
        QCOMPARE(font.name, expected.name);
        QCOMPARE(font.size, expected.size);
        QCOMPARE(font.bold, expected.bold);
        QCOMPARE(font.italic, expected.italic);
        QCOMPARE(font.underline, expected.underline);
        QCOMPARE(font.strikeOut, expected.strikeOut);
        QCOMPARE(font.color, expected.color);
        QCOMPARE(font.charset, expected.charset);
    }

    // A style that is off keeps its place as 0, so bold, italic and struck out without underline
    // give BI0S.
    void fontTextIsWrittenInFields()
    {
        QCOMPARE(FontToSettingText(vcl::TFont{}), QStringLiteral("Tahoma,8,0000,-16777208,1"));
        const vcl::TFont arial{QStringLiteral("Arial"), 12, true, true, false, true, 255, 0};
        QCOMPARE(FontToSettingText(arial), QStringLiteral("Arial,12,BI0S,255,0"));
    }

    void programInfoInBothPlaces()
    {
        WriteProgramInfo(true);
        WriteProgramInfo(false);
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot), false));
        QCOMPARE(registry.readString(QStringLiteral("Program")), QStringLiteral("Quillora"));
        QCOMPARE(registry.readString(QStringLiteral("Version")), QStringLiteral("8.0"));
        QCOMPARE(registry.getValueNames(),
                 (QStringList{QStringLiteral("Program"), QStringLiteral("Version"), QStringLiteral("File")}));
        const vcl::IniFile ini(vcl::ProgramPath(QStringLiteral("diary.ini")), vcl::IniFile::Mode::ReadOnly);
        QCOMPARE(ini.readString(QStringLiteral("Info"), QStringLiteral("Program")), QStringLiteral("Quillora"));
        QCOMPARE(ini.readString(QStringLiteral("Info"), QStringLiteral("File")), vcl::ProgramFile());
    }

    // Saving a group is one rewrite of the store, however many values it
    // holds; so is a list group cleared and written again.
    void oneGroupSaveIsOneWrite()
    {
        // Puts something in the store first, so that its file exists when FileReplacements starts
        // to watch it.
        WriteProgramInfo(true);
        FileReplacements writes(reg::Registry::storeFilePath());
        QVERIFY(writes.isValid());
        SaveOptions(true);
        // count() gives the replacements since its last call: one here, one after the list, none
        // after the plain read at the end.
        QCOMPARE(writes.count(), 1);
        QVERIFY(SettingsGroup(true, QStringLiteral("Options")).valueNames().size() > 40);

        const QString history = QStringLiteral("Search\\SearchStrings");
        {
            SettingsGroup list(true, history);
            // Three items, then one, in the same group: the second rewrite has to remove String1
            // and String2, and both together cost one file replacement.
            settings::RewriteList(list, QStringLiteral("String"), {"a", "b", "c"});
            settings::RewriteList(list, QStringLiteral("String"), {"d"});
        }
        QCOMPARE(writes.count(), 1);
        reg::Registry registry;
        QVERIFY(registry.openKey(QString::fromLatin1(settings::RegistryRoot) + QLatin1Char('\\') + history, false));
        QCOMPARE(registry.getValueNames(), QStringList{QStringLiteral("String0")});
        QCOMPARE(writes.count(), 0);
    }

    // The three files of portable mode hold paths and names: only their owner
    // reads them, whatever the umask.
    void portableFilesArePrivate()
    {
        // A zero umask takes no permission bits away, so 0600 can come only from the mode the
        // writer asks for. The old mask is put back before the first check, because a failing
        // QCOMPARE returns at once.
        const mode_t oldMask = ::umask(0);
        for (const char *file : {settings::MainIniFile, settings::ToolbarsIniFile, settings::SpellCheckIniFile})
            SettingsGroup(false, QStringLiteral("Options"), QString::fromLatin1(file))
                .writeString(QStringLiteral("Value"), QStringLiteral("x"));
        ::umask(oldMask);
        for (const char *file : {settings::MainIniFile, settings::ToolbarsIniFile, settings::SpellCheckIniFile}) {
            struct stat st
            {};
            QCOMPARE(::stat(QFile::encodeName(vcl::ProgramPath(QString::fromLatin1(file))).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, mode_t(0600));
        }
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

QTEST_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
