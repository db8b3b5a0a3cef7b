/*
 * Saves and loads the program options through a registry-style store and a portable one, and
 * checks that names, order and values survive. SaveOptions and LoadOptions exchange data through
 * the global settings::Options(), so a test sets that object, saves, overwrites it and loads again
 * to see what the store gives back. SettingsGroup reads the same store directly, which shows what
 * was written without trusting the loader. StoredDefaults is the expected layout, and
 * changedOptions supplies values that cannot be mistaken for defaults.
 */
#include "platform/vcl/ProgramDir.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using settings::ProgramOptions;
using settings::SettingsGroup;

namespace {

// Compared as a whole string for three font keys, so a change to the order or format of its fields
// fails the defaults test.
const QString TahomaText = QStringLiteral("Tahoma,8,0000,-16777208,1");

// Every key of group Options in the order the saver writes it, with the value
// the defaults store. An invalid value stands for a text that is not compared.
const QList<QPair<QString, QVariant>> StoredDefaults = {
    {QStringLiteral("HidePassword"), true},
    {QStringLiteral("Splash"), true},
    {QStringLiteral("AddToTray"), true},
    {QStringLiteral("MinimizeToTray"), false},
    {QStringLiteral("MinimizeToTray2"), false},
    {QStringLiteral("Hotkey"), QString()},
    {QStringLiteral("SaveConfirmation"), true},
    {QStringLiteral("DeleteConfirmation"), true},
    {QStringLiteral("ShowTips"), true},
    {QStringLiteral("CommonCategoriesOrder"), true},
    {QStringLiteral("AutoCheckUpdates"), true},
    {QStringLiteral("UpdateChecked"), 0},
    {QStringLiteral("NotRemindVersion"), 0},
    {QStringLiteral("RandomColor"), true},
    {QStringLiteral("StickerColor"), 0},
    {QStringLiteral("CustomStickerColor"), vcl::clNone},
    {QStringLiteral("UseProxy"), false},
    {QStringLiteral("ProxyAddress"), QString()},
    {QStringLiteral("ProxyPort"), 0},
    {QStringLiteral("UseProxyAuthentication"), false},
    {QStringLiteral("ProxyUserName"), QString()},
    {QStringLiteral("ProtectedProxyPassword"), QVariant()},
    {QStringLiteral("AutoBackup"), false},
    {QStringLiteral("BackupInterval"), 1},
    {QStringLiteral("AutoBackupPath"), QString()},
    {QStringLiteral("VerifyCopiesCount"), false},
    {QStringLiteral("CopiesCount"), 3},
    {QStringLiteral("AutoBackupMode"), 0},
    {QStringLiteral("AutoBackupTime"), 8.0 / 24.0},
    {QStringLiteral("BackupConfirmation"), true},
    {QStringLiteral("AutoSave"), false},
    {QStringLiteral("AutoSaveInterval"), 5},
    {QStringLiteral("DatabaseCheck"), true},
    {QStringLiteral("LoadTemplate"), false},
    {QStringLiteral("LoadTemplateName"), QString()},
    {QStringLiteral("TextEditorFont"), TahomaText},
    {QStringLiteral("AddBackground"), false},
    {QStringLiteral("BackgroundColor"), vcl::clNone},
    {QStringLiteral("AddBackgroundColor"), false},
    {QStringLiteral("BackgroundPicture"), QString()},
    {QStringLiteral("AddBackgroundPicture"), false},
    {QStringLiteral("PicturePosition"), 0},
    {QStringLiteral("PTop"), 5},
    {QStringLiteral("PBottom"), 5},
    {QStringLiteral("PLeft"), 5},
    {QStringLiteral("PRight"), 5},
    {QStringLiteral("CalendarFont"), TahomaText},
    {QStringLiteral("DocumentsTreeFont"), TahomaText},
};

// Every option away from its default, each within what its key can hold.
ProgramOptions changedOptions()
{
    // Starts from the defaults, so an option forgotten here keeps its default and is reported by
    // the member check in roundTrip. A new entry in OptionKeys therefore needs a line here too.
    ProgramOptions o;
    o.hidePassword = false;
    o.showSplash = false;
    o.addToTray = false;
    o.closeToTray = true;
    o.minimizeToTray = true;
    o.hotkey = QStringLiteral("Ctrl+Alt+K");
    o.saveConfirmation = false;
    o.deleteConfirmation = false;
    o.showTips = false;
    o.commonCategoriesOrder = false;
    o.autoCheckUpdates = false;
    o.updateChecked = QDate(2024, 3, 14);
    o.notRemindVersion = 8002;
    // SaveOptions does not write this one; roundTrip relies on the nonzero value to show that it
    // is left out.
    o.programTrayNotifications = 2;
    o.randomStickerColor = false;
    o.stickerColor = 15;
    o.customStickerColor = 0x00336699;
    o.useProxy = true;
    o.proxyAddress = QStringLiteral("proxy.example");
    o.proxyPort = 3128;
    o.useProxyAuthentication = true;
    o.proxyUserName = QStringLiteral("me");
    // The accented letter lies outside ASCII, so a save or load that mangles the encoding changes
    // the password.
    o.proxyPassword = QStringLiteral("s3cr\u00e9t");
    o.autoBackup = true;
    o.backupIntervalDays = 7;
    o.autoBackupPath = QStringLiteral("/backups");
    o.limitBackupCopies = true;
    o.backupCopiesCount = 9;
    o.autoBackupMode = 2;
    // The defaults hold times as a fraction of a day, 8.0 / 24.0 for eight o'clock; on that scale
    // 21:45 is 21.75 / 24 = 0.90625.
    o.autoBackupTime = QTime(21, 45);
    o.backupConfirmation = false;
    o.autoSave = true;
    o.autoSaveMinutes = 17;
    o.databaseCheck = false;
    o.loadTemplate = true;
    o.loadTemplateName = QStringLiteral("Daily");
    o.textEditorFont = vcl::TFont{QStringLiteral("Arial"), 12, true, false, false, false, 255, 0};
    o.addBackground = true;
    o.backgroundColor = 0x0000FF00;
    o.addBackgroundColor = true;
    o.backgroundPicture = QStringLiteral("/pictures/paper.png");
    o.addBackgroundPicture = true;
    o.picturePosition = 7;
    // Four different values, none of them the default 5, so two sides swapped between keys would
    // show.
    o.paddingTop = 1;
    o.paddingBottom = 2;
    o.paddingLeft = 3;
    o.paddingRight = 4;
    // Colours of these two are not read back.
    o.calendarFont = vcl::TFont{QStringLiteral("Verdana"), 10, false, true, false, false, vcl::clWindowText, 0};
    o.documentsTreeFont = vcl::TFont{QStringLiteral("Courier"), 9, false, false, true, false, vcl::clWindowText, 2};
    return o;
}

// Reads a key with the reader that fits the type of the expected value, and passes a fallback that
// differs from it. A missing key thus yields a mismatch instead of passing by accident.
QVariant storedValue(const SettingsGroup &group, const QString &key, const QVariant &like)
{
    switch (like.typeId()) {
    case QMetaType::Bool:
        return group.readBool(key, !like.toBool());
    case QMetaType::Int:
        // With 3 expected for CopiesCount, an absent key reads as 4.
        return group.readInteger(key, like.toInt() + 1);
    case QMetaType::Double:
        return group.readFloat(key, -1);
    default:
        return group.readString(key, QStringLiteral("<missing>"));
    }
}

} // namespace

// Qt Test runs init and cleanup around each data row, not just once per function. Slots ending in
// _data only supply rows, which is why the shared bothModes_data has that ending: it is not run as
// a test itself.
class TestProgramOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the directory of the previous row, so each row starts with
        // an empty store.
        m_dir = std::make_unique<QTemporaryDir>();
        // Must precede any save or load, so that configuration looked up through this variable
        // lands in the temporary directory and not in the user's own.
        qputenv("XDG_CONFIG_HOME", (m_dir->path() + QStringLiteral("/config")).toUtf8());
        QDir().mkpath(m_dir->path() + QStringLiteral("/bin"));
        vcl::SetProgramDirForTesting(m_dir->path() + QStringLiteral("/bin"));
        // The global outlives a test; defaultsAreStoredUnderEveryKeyInOrder saves it as it stands
        // and depends on this reset.
        settings::Options() = ProgramOptions{};
    }

    // Runs after a failed row as well, so the program directory override does not outlast its row.
    void cleanup() { vcl::SetProgramDirForTesting({}); }

    void bothModes_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::newRow("registry") << true;
        QTest::newRow("portable") << false;
    }

    void defaultsAreStoredUnderEveryKeyInOrder_data() { bothModes_data(); }
    void defaultsAreStoredUnderEveryKeyInOrder()
    {
        QFETCH(bool, useRegistry);
        SaveOptions(useRegistry);
        const SettingsGroup group(useRegistry, QStringLiteral("Options"));
        QStringList keys;
        for (const auto &[key, stored] : StoredDefaults) {
            keys << key;
            // The key is already in the list, so its presence and place are still checked. An
            // empty QString is a valid QVariant, so keys such as Hotkey are compared and only
            // ProtectedProxyPassword is skipped.
            if (!stored.isValid())
                continue;
            const QVariant actual = storedValue(group, key, stored);
            // 8.0 / 24.0 has no exact binary form, so a small rounding difference in storage is
            // tolerated.
            if (stored.typeId() == QMetaType::Double)
                QVERIFY2(qFuzzyCompare(actual.toDouble(), stored.toDouble()), qPrintable(key));
            else
                QVERIFY2(actual == stored, qPrintable(key + QLatin1String(": ") + actual.toString()));
        }
        // Comparing whole lists catches an extra, missing or misplaced key, which the loop above
        // would not all notice.
        QCOMPARE(group.valueNames(), keys);
    }

    // Checks the key table alone and touches no store, so it needs no row per mode.
    void loaderAndSaverShareTheKeys()
    {
        QSet<QString> names;
        QStringList saved;
        for (const settings::OptionKey &key : settings::OptionKeys()) {
            names.insert(QLatin1String(key.name));
            if (!key.has(settings::OptionKey::LoadOnly))
                saved << QLatin1String(key.name);
        }
        // The set drops duplicates, so equal sizes prove that no name occurs twice.
        QCOMPARE(names.size(), qsizetype(settings::OptionKeys().size()));
        QStringList expected;
        for (const auto &entry : StoredDefaults)
            expected << entry.first;
        QCOMPARE(saved, expected);
        // StoredDefaults lacks this key, so together with the comparison above this proves it is
        // in the table and marked LoadOnly.
        QVERIFY(names.contains(QStringLiteral("ProgramTrayNotifications")));
    }

    void roundTrip_data() { bothModes_data(); }
    void roundTrip()
    {
        QFETCH(bool, useRegistry);
        const ProgramOptions defaults;
        const ProgramOptions changed = changedOptions();
        // Every key's member is changed, so a key the loader spelt otherwise would load its default.
        for (const settings::OptionKey &key : settings::OptionKeys())
            QVERIFY2(std::visit([&](auto member) { return !(changed.*member == defaults.*member); }, key.member),
                     key.name);

        settings::Options() = changed;
        SaveOptions(useRegistry);
        // Without this reset the changed values would still be in memory, and a loader that did
        // nothing would pass.
        settings::Options() = ProgramOptions{};
        LoadOptions(useRegistry);

        ProgramOptions expected = changed;
        // Loaded, but written only by its own saver.
        expected.programTrayNotifications = 0;
        QVERIFY(
            !SettingsGroup(useRegistry, QStringLiteral("Options")).exists(QStringLiteral("ProgramTrayNotifications")));
        QVERIFY(settings::Options() == expected);

        // 3 differs from both the 2 in changedOptions and the 0 set before loading, so it can only
        // come from the store.
        settings::Options().programTrayNotifications = 3;
        SaveTrayNotificationCount(useRegistry);
        settings::Options().programTrayNotifications = 0;
        LoadOptions(useRegistry);
        QCOMPARE(settings::Options().programTrayNotifications, 3);
    }

    void emptyStoreLoadsTheDefaults_data() { bothModes_data(); }
    void emptyStoreLoadsTheDefaults()
    {
        QFETCH(bool, useRegistry);
        const ProgramOptions changed = changedOptions();
        // Starts away from the defaults, so that the load has to put them back itself; values the
        // loader leaves alone stay visible as changed ones.
        settings::Options() = changed;
        LoadOptions(useRegistry);
        ProgramOptions expected;
        // An absent time, and an absent font text, leave what was there.
        expected.autoBackupTime = changed.autoBackupTime;
        expected.textEditorFont = changed.textEditorFont;
        expected.calendarFont = changed.calendarFont;
        expected.documentsTreeFont = changed.documentsTreeFont;
        QVERIFY(settings::Options() == expected);
    }

private:
    // Owns the directory behind both stores; it stays on disk until the next init or the end of
    // the test object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Needs no display, as fonts are handled here as plain vcl::TFont values. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestProgramOptions)
#include "tst_programoptions.moc"
