/*
 * Checks how spelling settings are stored and read back, with most loading and saving cases run
 * against both the registry and a portable INI file. A test puts files into the profile's
 * dictionary folder and values into a settings group, loads them into a fresh SpellChecker, and
 * compares the checker and the stored values with what is expected. The group helpers read and
 * write the storage directly, so the tests see the stored form itself and not only a round trip.
 * Later tests turn to the block-list reader, the table of languages and the loading and removal of
 * single dictionaries. All of it relies on init, which makes a new profile for each test and data
 * row.
 */
#include "platform/registry/Registry.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SettingsGroup.h"
#include "settings/SpellSettings.h"
#include "tests/support/TestProfile.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSet>
#include <QTest>

#include <memory>

using settings::SettingsGroup;

namespace {

// One list with two homes: a registry key below SpellCheck, or the section Dictionaries of
// SpellCheck.ini. The flag picks the home, so the same assertions serve both modes.
SettingsGroup dictionaryGroup(bool useRegistry)
{
    return SettingsGroup(useRegistry, QStringLiteral("SpellCheck\\Dictionaries"), QStringLiteral("SpellCheck.ini"),
                         QStringLiteral("Dictionaries"));
}

// In the registry this is the parent key of the dictionary list, while in the INI file it is a
// section beside it.
SettingsGroup optionsGroup(bool useRegistry)
{
    return SettingsGroup(useRegistry, QStringLiteral("SpellCheck"), QStringLiteral("SpellCheck.ini"),
                         QStringLiteral("Options"));
}

// Opening for writing alone empties a file that exists. The file is closed when the function
// returns, so the bytes are there for whoever reads it next.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes one entry under a number that starts at 0, so entry 1 gets Dictionary_1_Path and its
// siblings. It leaves DictionaryCount to the caller and writes no Enabled value.
void storeEntry(SettingsGroup &g, int i, const QString &dic, const QString &aff, int type, int language)
{
    const QString stem = QStringLiteral("Dictionary_%1").arg(i);
    g.writeString(stem + QStringLiteral("_Path"), dic);
    g.writeString(stem + QStringLiteral("_GrammarPath"), aff);
    g.writeInteger(stem + QStringLiteral("_Type"), type);
    g.writeInteger(stem + QStringLiteral("_Language"), language);
}

// Gives the list order and the enabled state in one comparable value: a disabled en_US.dic appears
// as "en_US.dic(off)".
QStringList fileNames(const spell::SpellChecker &checker)
{
    QStringList names;
    for (const spell::Dictionary &d : checker.dictionaries())
        names.append(QFileInfo(d.DictionaryFile).fileName() + (d.Enabled ? QString() : QStringLiteral("(off)")));
    return names;
}

} // namespace

class TestSpellSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // writeFile creates no folders, so the dictionary folder has to exist before a test puts
        // files there.
        QDir().mkpath(m_dir->path() + QStringLiteral("/bin/Dictionaries"));
    }

    void cleanup() { m_dir.reset(); }

    // Supplies the rows for several tests through their own data functions. Qt Test does not run
    // it as a test, because its name ends in _data.
    void bothModes_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::newRow("registry") << true;
        QTest::newRow("portable") << false;
    }

    void firstStartLoadsEnglish_data() { bothModes_data(); }
    // The first load finds files but no stored list, so it has to make the list itself. The second
    // load finds that list and must respect a change made to it.
    void firstStartLoadsEnglish()
    {
        QFETCH(bool, useRegistry);
        // The build lays the distribution's dictionary out beside the executable.
        const QString shipped = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Dictionaries/");
        for (const char *name : {"en_US.aff", "en_US.dic"})
            QVERIFY(QFile::copy(shipped + QLatin1String(name), dictionary(QLatin1String(name))));
        // The user dictionary takes part in checking but not in the stored list: two dictionaries
        // are loaded below while the stored count is 1.
        writeFile(dictionary(QStringLiteral("User.dic")), "Quillora\n");

        spell::SpellChecker checker;
        LoadDictionaries(useRegistry, checker);
        QCOMPARE(fileNames(checker), (QStringList{"en_US.dic", "User.dic"}));
        const spell::Dictionary &english = checker.dictionaries().first();
        // 1033 is the Windows language identifier of American English.
        QCOMPARE(english.Language, 1033);
        QVERIFY(english.Loaded && english.Enabled);
        // The first word comes from the copied English dictionary and the second from User.dic, so
        // both must be consulted. The misspelt one shows that not every word is accepted.
        QVERIFY(checker.isCorrect(QStringLiteral("diary")));
        QVERIFY(checker.isCorrect(QStringLiteral("Quillora")));
        QVERIFY(!checker.isCorrect(QStringLiteral("diarry")));

        const SettingsGroup g = dictionaryGroup(useRegistry);
        QCOMPARE(g.readInteger(QStringLiteral("DictionaryCount"), 0), 1);
        QCOMPARE(g.readString(QStringLiteral("Dictionary_0_Path")), dictionary(QStringLiteral("en_US.dic")));
        QCOMPARE(g.readString(QStringLiteral("Dictionary_0_GrammarPath")), dictionary(QStringLiteral("en_US.aff")));
        QCOMPARE(g.readInteger(QStringLiteral("Dictionary_0_Language"), 0), 1033);
        // The count and the values of the one entry make six in all, so a stray extra value would
        // be noticed.
        QCOMPARE(g.valueNames().size(), 6);

        // The next start keeps the stored list.
        spell::SpellChecker again;
        SettingsGroup stored = dictionaryGroup(useRegistry);
        // Turns the stored entry off, to see whether the next load keeps it or puts a fresh
        // default in its place.
        stored.writeBool(QStringLiteral("Dictionary_0_Enabled"), false);
        LoadDictionaries(useRegistry, again);
        QCOMPARE(fileNames(again), (QStringList{"en_US.dic(off)", "User.dic"}));
        // A disabled dictionary keeps its place in the list but knows no words for the checker, so
        // "diary" is now wrong.
        QVERIFY(!again.isCorrect(QStringLiteral("diary")));
    }

    void firstStartWithoutDictionaries_data() { bothModes_data(); }
    // With an empty folder there is no default to add, and loading must not store a list that
    // names nothing.
    void firstStartWithoutDictionaries()
    {
        QFETCH(bool, useRegistry);
        spell::SpellChecker checker;
        LoadDictionaries(useRegistry, checker);
        QVERIFY(checker.dictionaries().isEmpty());
        QVERIFY(dictionaryGroup(useRegistry).valueNames().isEmpty());
        // In the registry the key itself is created although it holds no values, so its existence
        // is checked apart from them.
        if (useRegistry)
            QVERIFY(reg::Registry().keyExists(QString::fromLatin1(settings::RegistryRoot)
                                              + QStringLiteral("\\SpellCheck\\Dictionaries")));
        // Loading alone must not create the file of replacements.
        QVERIFY(!QFile::exists(dictionary(QStringLiteral("User.lst"))));
    }

    void storedEntriesAreChecked_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::addColumn<QStringList>("entries"); // file:type, "-" for a deleted file
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<int>("storedAfter");
        for (const bool registry : {true, false}) {
            const char *mode = registry ? "registry" : "portable";
            // The list had two entries and one is dropped while loading. No default was added, so
            // the stored count stays at 2 although only a.dic is loaded.
            QTest::addRow("%s: first entry deleted", mode)
                << registry << QStringList{"-:0", "a:0"} << QStringList{"a.dic"} << 2;
            // An entry of type 1 is refused even though its files exist. That leaves nothing
            // loaded, so English is added and the list is saved again with one entry.
            QTest::addRow("%s: only entry refused, English instead", mode)
                << registry << QStringList{"a:1"} << QStringList{"en_US.dic"} << 1;
            // An empty path is refused like a deleted file, and the good entry after it is still
            // loaded.
            QTest::addRow("%s: empty path refused", mode)
                << registry << QStringList{":0", "a:0"} << QStringList{"a.dic"} << 2;
        }
    }
    void storedEntriesAreChecked()
    {
        QFETCH(bool, useRegistry);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, loaded);
        QFETCH(int, storedAfter);
        // A .dic file starts with its word count, here 1, and an .aff file names its character
        // set. The English pair is written for every row, since it is the default that may be
        // added.
        for (const char *name : {"a.aff", "a.dic", "en_US.aff", "en_US.dic"})
            writeFile(dictionary(QLatin1String(name)), QByteArray(name).endsWith(".dic") ? "1\nword\n" : "SET UTF-8\n");
        {
            // The inner block ends this group's life before LoadDictionaries reads the same
            // values.
            SettingsGroup g = dictionaryGroup(useRegistry);
            for (int i = 0; i < entries.size(); ++i) {
                // The entry is split at the colon: "a:1" gives the base a and type 1, and ":0"
                // gives an empty base and so an empty path. A base of "-" becomes the path of a
                // file that was not written.
                const QString base = entries.at(i).section(QLatin1Char(':'), 0, 0);
                const int type = entries.at(i).section(QLatin1Char(':'), 1).toInt();
                const QString dic = base.isEmpty() ? QString()
                    : base == QLatin1String("-")   ? dictionary(QStringLiteral("gone.dic"))
                                                   : dictionary(base + QStringLiteral(".dic"));
                storeEntry(g, i, dic, dictionary(QStringLiteral("a.aff")), type, 1031);
            }
            g.writeInteger(QStringLiteral("DictionaryCount"), int(entries.size()));
        }
        spell::SpellChecker checker;
        LoadDictionaries(useRegistry, checker);
        QCOMPARE(fileNames(checker), loaded);
        // The stored list is rewritten only when a default was added; any save drops the refused ones.
        QCOMPARE(dictionaryGroup(useRegistry).readInteger(QStringLiteral("DictionaryCount"), 0), storedAfter);
        // Saving writes only what the checker holds, so every row ends with a count of 1 and the
        // loaded dictionary under number 0.
        SaveDictionaries(useRegistry, checker);
        const SettingsGroup g = dictionaryGroup(useRegistry);
        QCOMPARE(g.readInteger(QStringLiteral("DictionaryCount"), 0), 1);
        QCOMPARE(g.readString(QStringLiteral("Dictionary_0_Path")), dictionary(loaded.first()));
        // The values of a dropped second entry have to be removed too, not just left beyond the
        // new count.
        QVERIFY(!g.exists(QStringLiteral("Dictionary_1_Path")));
    }

    void russianOnRequest_data()
    {
        QTest::addColumn<bool>("useRegistry");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("russianStored");
        QTest::addColumn<QStringList>("loaded");
        // The request column is not used in registry mode, where the value is written as a number.
        QTest::newRow("registry: request") << true << "" << false << QStringList{"en_US.dic", "ru_RU.dic"};
        // Russian counts as present by the stored language 1049, not by the file name, so r2.dic
        // prevents ru_RU.dic from being added.
        QTest::newRow("registry: Russian already there") << true << "" << true << QStringList{"r2.dic"};
        QTest::newRow("portable: Y") << false << "Y" << false << QStringList{"en_US.dic", "ru_RU.dic"};
        // In portable mode only the capital letter asks for the dictionary, so "y" adds nothing.
        QTest::newRow("portable: other text") << false << "y" << false << QStringList{"en_US.dic"};
    }
    void russianOnRequest()
    {
        QFETCH(bool, useRegistry);
        QFETCH(QString, request);
        QFETCH(bool, russianStored);
        QFETCH(QStringList, loaded);
        for (const char *name : {"en_US.aff", "en_US.dic", "ru_RU.aff", "ru_RU.dic", "r2.dic"})
            writeFile(dictionary(QLatin1String(name)),
                      QByteArray(name).endsWith(".dic") ? "1\nслово\n" : "SET UTF-8\n");
        {
            SettingsGroup g = dictionaryGroup(useRegistry);
            if (useRegistry) {
                reg::Registry registry;
                registry.openKey(
                    QString::fromLatin1(settings::RegistryRoot) + QStringLiteral("\\SpellCheck\\Dictionaries"), true);
                // In the registry the value's presence is the request. It is written as 0 here,
                // and Russian is still added.
                registry.writeInteger(QStringLiteral("AddDictionary"), 0);
            } else {
                g.writeString(QStringLiteral("AddDictionary"), request);
            }
            // One list entry is stored either way, so the default for an empty list does not come
            // into play and a second dictionary can only come from the request.
            if (russianStored)
                storeEntry(g, 0, dictionary(QStringLiteral("r2.dic")), dictionary(QStringLiteral("ru_RU.aff")), 0,
                           1049);
            else
                storeEntry(g, 0, dictionary(QStringLiteral("en_US.dic")), dictionary(QStringLiteral("en_US.aff")), 0,
                           1033);
            g.writeInteger(QStringLiteral("DictionaryCount"), 1);
        }
        spell::SpellChecker checker;
        LoadDictionaries(useRegistry, checker);
        QCOMPARE(fileNames(checker), loaded);
        // An added dictionary goes to the end of the list, so the last one is Russian in every row
        // but the one with "y".
        QCOMPARE(checker.dictionaries().last().Language, loaded.last() == QLatin1String("en_US.dic") ? 1033 : 1049);
        const SettingsGroup g = dictionaryGroup(useRegistry);
        // A request in the registry is used up by the load, even when Russian was there already
        // and nothing was added. A portable text that is not a request is left as it was.
        if (useRegistry)
            QVERIFY(!g.exists(QStringLiteral("AddDictionary")));
        else if (request == QLatin1String("Y"))
            QVERIFY(!g.exists(QStringLiteral("AddDictionary"))); // the save after adding drops it with the rest
        else
            QCOMPARE(g.readString(QStringLiteral("AddDictionary")), request);
    }

    void autocorrectListsRoundTrip()
    {
        spell::SpellChecker checker;
        // The second pair holds the characters that have to be escaped in an XML attribute, so an
        // unescaped write would break the file or change the text.
        checker.AutoCorrect.Replacements = {{QStringLiteral("teh"), QStringLiteral("the")},
                                            {QStringLiteral("<&\">"), QStringLiteral("quoted ' text")}};
        checker.AutoCorrect.FirstLetterExceptions = {QStringLiteral("approx."), QStringLiteral("e.g.")};
        checker.AutoCorrect.InitialCapsExceptions = {QStringLiteral("IDs")};
        // Saving the dictionaries also writes the autocorrect lists, which go to files in the
        // dictionary folder.
        SaveDictionaries(true, checker);
        const QByteArray lst = readFile(dictionary(QStringLiteral("User.lst")));
        QVERIFY(lst.contains("<block-list:block-list xmlns:block-list="));
        QVERIFY(lst.contains("block-list:abbreviated-name=\"teh\" block-list:name=\"the\""));
        // An exception is a single word without a replacement, so its file has no name attribute.
        QVERIFY(!readFile(dictionary(QStringLiteral("User.la"))).contains("block-list:name="));

        // A fresh checker is used, so the lists compared below can only have come from the files.
        spell::SpellChecker loaded;
        LoadDictionaries(true, loaded);
        QCOMPARE(loaded.AutoCorrect.Replacements, checker.AutoCorrect.Replacements);
        QCOMPARE(loaded.AutoCorrect.FirstLetterExceptions, checker.AutoCorrect.FirstLetterExceptions);
        QCOMPARE(loaded.AutoCorrect.InitialCapsExceptions, checker.AutoCorrect.InitialCapsExceptions);
    }

    void blockListFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("words");
        // The prefix is bound to "x" here and the words are still read, so the reader accepts
        // files whose namespace differs.
        QTest::newRow("namespace value not checked")
            << QByteArray("<block-list:block-list xmlns:block-list=\"x\"><block-list:block "
                          "block-list:abbreviated-name=\"one\"/><block-list:block "
                          "block-list:abbreviated-name=\"two\"/></block-list:block-list>")
            << true << QStringList{"one", "two"};
        QTest::newRow("other root: empty list")
            << QByteArray("<list><block-list:block/></list>") << true << QStringList();
        // An empty file counts as a successful read of an empty list, unlike a missing file, which
        // is reported as a failure.
        QTest::newRow("empty file: empty list") << QByteArray() << true << QStringList();
        // The first word is complete before the damage, but the list must not be half replaced:
        // "one" is dropped and the old content stays.
        QTest::newRow("damaged: list kept")
            << QByteArray("<block-list:block-list xmlns:block-list=\"x\"><block-list:block "
                          "block-list:abbreviated-name=\"one\"/><block")
            << false << QStringList{"kept"};
    }
    void blockListFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, read);
        QFETCH(QStringList, words);
        const QString path = dictionary(QStringLiteral("User.la"));
        writeFile(path, content);
        // The list starts with one word so that the outcome can be told apart: a successful read
        // replaces it, and a failed one leaves it.
        QList<QPair<QString, QString>> entries{{QStringLiteral("kept"), QString()}};
        QCOMPARE(settings::ReadBlockList(path, entries), read);
        QStringList result;
        for (const auto &entry : entries)
            result.append(entry.first);
        QCOMPARE(result, words);
        QVERIFY(!settings::ReadBlockList(dictionary(QStringLiteral("missing.la")), entries));
    }

    void flagsRoundTrip_data() { bothModes_data(); }
    void flagsRoundTrip()
    {
        QFETCH(bool, useRegistry);
        spell::SpellChecker checker;
        checker.CheckAsYouType = false;
        checker.AutoCorrect.Active = true;
        checker.AutoCorrect.CorrectCapsLock = false;
        checker.AutoCorrect.DisableCapsLock = true;
        checker.Options.IgnoreRepeatedWords = true;
        checker.Options.IgnoreUrls = false;
        // The second argument is false, so the flag is stored without asking the editors to
        // refresh.
        SaveAutoSpellCheck(useRegistry, false, checker);
        SaveAutoCorrectOptions(useRegistry, checker);
        // Both saves write to the same group, and 14 is the number of values they leave there
        // together.
        QCOMPARE(optionsGroup(useRegistry).valueNames().size(), 14);

        spell::SpellChecker loaded;
        LoadAutoSpellCheck(useRegistry, loaded);
        LoadAutoCorrectOptions(useRegistry, loaded);
        QCOMPARE(loaded.CheckAsYouType, false);
        QCOMPARE(loaded.AutoCorrect.Active, true);
        QCOMPARE(loaded.AutoCorrect.CorrectCapsLock, false);
        QCOMPARE(loaded.AutoCorrect.DisableCapsLock, true);
        QCOMPARE(loaded.Options.IgnoreRepeatedWords, true);
        QCOMPARE(loaded.Options.IgnoreUrls, false);
        // This option was not touched before saving, so it has to come back with the value a new
        // checker has.
        QCOMPARE(loaded.Options.IgnoreEmails, true);
    }

    // A value that is present but is not a number falls back to that flag's default, which is on
    // for some flags and off for others. An absent value leaves the option alone.
    void flagsNotNumbersInPortableMode()
    {
        writeFile(vcl::ProgramPath(QStringLiteral("SpellCheck.ini")),
                  "[Options]\nAutomaticSpellChecking=x\nAutoCorrectionActive=x\nDisableCapsLock=x\n"
                  "IgnoreRepeatedWords=x\nIgnoreUrls=x\n");
        spell::SpellChecker checker;
        // The options are set to the opposite of what loading should give, so a load that did
        // nothing would be noticed. For IgnoreEmails, which the file does not contain, false must
        // survive.
        checker.CheckAsYouType = false;
        checker.Options.IgnoreUrls = false;
        checker.Options.IgnoreEmails = false;
        LoadAutoSpellCheck(false, checker);
        LoadAutoCorrectOptions(false, checker);
        QCOMPARE(checker.CheckAsYouType, true);
        QCOMPARE(checker.AutoCorrect.Active, true);
        QCOMPARE(checker.AutoCorrect.DisableCapsLock, false);
        QCOMPARE(checker.Options.IgnoreRepeatedWords, false);
        QCOMPARE(checker.Options.IgnoreUrls, true);
        // Absent: the option stays as it was.
        QCOMPARE(checker.Options.IgnoreEmails, false);
    }

    // Saves the same flag twice, first without and then with the request to refresh. Only the
    // second save may emit the signal, and its argument carries the current CheckAsYouType, here
    // false.
    void switchRefreshesTheEditors()
    {
        spell::SpellChecker checker;
        QSignalSpy refreshed(&checker, &spell::SpellChecker::editorsRefreshRequested);
        checker.CheckAsYouType = false;
        SaveAutoSpellCheck(true, false, checker);
        QCOMPARE(refreshed.size(), 0);
        SaveAutoSpellCheck(true, true, checker);
        QCOMPARE(refreshed.size(), 1);
        QCOMPARE(refreshed.first().first().toBool(), false);
    }

    void languageNames()
    {
        QCOMPARE(spell::HunspellLocaleName(1033), QStringLiteral("en_US"));
        QCOMPARE(spell::HunspellLocaleName(1049), QStringLiteral("ru_RU"));
        // An unknown identifier gives an empty name and not a substitute language.
        QCOMPARE(spell::HunspellLocaleName(9999), QString());
        // The lookup ignores case, so a locale in lower letters is found as well.
        QCOMPARE(spell::LanguageIdFromLocale(QStringLiteral("ru_ru")), 1049);
        // Every language once, named, in the order of the names.
        QSet<int> identifiers;
        QStringList names;
        for (const spell::LanguageName &language : spell::LanguageNames) {
            identifiers.insert(language.lcid);
            names.append(QString::fromUtf8(language.name));
            // Each table row must be found again by its own locale, so two rows cannot share a
            // locale under different identifiers.
            QCOMPARE(spell::LanguageIdFromLocale(QLatin1String(language.locale)), language.lcid);
        }
        // The set drops repeated identifiers while the list keeps every row, so a language entered
        // twice makes the sizes differ.
        QCOMPARE(identifiers.size(), names.size());
        QStringList sorted = names;
        // This sort compares character codes and knows no language's collation. A name added to
        // the table has to be placed by that order.
        sorted.sort();
        QCOMPARE(names, sorted);
    }

    void dictionaryFilesThatDoNotLoad_data()
    {
        QTest::addColumn<QByteArray>("dic");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<QString>("reason");
        QTest::newRow("word count") << QByteArray("2\nquillion\nzephyrine\n") << true << "";
        // A byte order mark and blanks around the number are tolerated, so this file loads like
        // the one above it.
        QTest::newRow("byte order mark and blanks")
            << QByteArray("\xEF\xBB\xBF 2 \nquillion\nzephyrine\n") << true << "";
        // The first line is a word where the count should be, so the whole file is refused
        // although its words are readable.
        QTest::newRow("no word count") << QByteArray("quillion\nzephyrine\n") << false << "number of its words";
        QTest::newRow("a count of nought") << QByteArray("0\nquillion\n") << false << "number of its words";
        QTest::newRow("empty file") << QByteArray() << false << "number of its words";
        // The dash is not file content: the test skips writing the file when it sees it.
        QTest::newRow("missing file") << QByteArray("-") << false << "cannot be read";
    }
    // The engine takes nothing from a dictionary file without its word
    // count; the checker says so instead of keeping a dictionary that knows
    // no word. Taking the item out leaves the others checking.
    void dictionaryFilesThatDoNotLoad()
    {
        QFETCH(QByteArray, dic);
        QFETCH(bool, loads);
        QFETCH(QString, reason);
        writeFile(dictionary(QStringLiteral("a.aff")), "SET UTF-8\n");
        writeFile(dictionary(QStringLiteral("good.dic")), "1\nquillora\n");
        const QString path = dictionary(QStringLiteral("tried.dic"));
        if (dic != "-")
            writeFile(path, dic);
        spell::SpellChecker checker;
        // Adding returns the item's index and loading is a separate step, so an item can stand in
        // the list without being loaded.
        QVERIFY(checker.loadDictionary(checker.addHunspellDictionary(
            dictionary(QStringLiteral("a.aff")), dictionary(QStringLiteral("good.dic")), 1033, true)));
        // The tried file gets index 1, between good.dic at 0 and mine.dic at 2, so taking it out
        // has to close a gap in the middle.
        const int tried = checker.addHunspellDictionary(dictionary(QStringLiteral("a.aff")), path, 1031, true);
        // A user dictionary is a plain list of words and needs no count in its first line.
        writeFile(dictionary(QStringLiteral("mine.dic")), "myownword\n");
        QVERIFY(checker.loadDictionary(checker.addUserDictionary(dictionary(QStringLiteral("mine.dic")), true)));
        QString error;
        QCOMPARE(checker.loadDictionary(tried, &error), loads);
        QCOMPARE(checker.dictionaries().at(tried).Loaded, loads);
        // The word stands last in the files that load, so finding it shows that reading went past
        // the first word.
        QCOMPARE(checker.isCorrect(QStringLiteral("zephyrine")), loads);
        if (!loads) {
            QVERIFY2(error.contains(reason), qPrintable(error));
            QVERIFY(error.contains(QStringLiteral("tried.dic")));
        }
        // mine.dic moves from index 2 to 1 here. Its word must still be known afterwards, although
        // the removed item stood before it.
        checker.removeDictionary(tried);
        QCOMPARE(fileNames(checker), (QStringList{"good.dic", "mine.dic"}));
        QVERIFY(!checker.isCorrect(QStringLiteral("zephyrine")));
        QVERIFY(checker.isCorrect(QStringLiteral("quillora")));
        QVERIFY(checker.isCorrect(QStringLiteral("myownword")));
        // Each remaining item keeps its own words.
        checker.removeDictionary(0);
        // Index 0 was good.dic, so its word must go with it while the user's word stays.
        QCOMPARE(fileNames(checker), QStringList{"mine.dic"});
        QVERIFY(!checker.isCorrect(QStringLiteral("quillora")));
        QVERIFY(checker.isCorrect(QStringLiteral("myownword")));
    }

private:
    // Gives a path in the folder that init creates below the profile, so both places have to name
    // the same folder.
    QString dictionary(const QString &name) const
    {
        return m_dir->path() + QStringLiteral("/bin/Dictionaries/") + name;
    }

    // A file that cannot be opened gives an empty array, the same result as a file without
    // content.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Owns the profile of the running test. The dictionary paths are built from it, so they can be
    // asked for only between init and cleanup.
    std::unique_ptr<TestProfile> m_dir;
};

// No window is opened in these tests, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestSpellSettings)
#include "tst_spellsettings.moc"
