/*
 * Checks how translations get from a language file to the screen. LanguageStrings reads a file and
 * reports a status; LoadLanguageFile makes a good one current and calls the registered windows in
 * slot order; the lookup functions then answer from it or fall back to the English text they are
 * given. The language menu, the stored choice, the markers in messages and the menu accelerators
 * are tested on top of that. The loaded file and the language name are process-wide, so they are
 * reset around each test or data row.
 */
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/SmallGroups.h"
#include "shell/Localization_functions.h"
#include "tests/support/TestProfile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

namespace {

// The folder is set at compile time. Tests read from it or copy out of it; whatever they write
// goes to the profile in m_dir or to the program folder.
const QString DataDir = QStringLiteral(QUILLORA_TEST_DATA);

// The file closes when the function returns, so the bytes are on disk before a reader opens it. A
// failed open returns from here alone: the failure is recorded, but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Writes the byte order mark and then each 16-bit unit in the chosen order. The letter U+041E
// becomes 1E 04 in little endian and 04 1E in big endian.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // The length 1 is given because a high byte is often 0: "C" is 43 00 in little endian.
        // Taken as a C string, that zero would end the array and be lost.
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

// A language file whose one line is 20 MB long.
QByteArray TwentyMegabyteLine()
{
    // The mark and everything after it are valid UTF-8, so the encoding gives no reason to refuse
    // the file. The value alone has 20 * 1024 * 1024 = 20971520 characters.
    return "\xEF\xBB\xBF[Toolbars]\r\nFile=" + QByteArray(20 * 1024 * 1024, 'F') + "\r\n";
}

} // namespace

// The data functions run before init(), so rows that need file content take it from DataDir or
// build it in memory; m_dir is not yet set at that point.
class TestLocalization : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts each row with no file loaded and no language named, so lookups give the built-in
    // English until the test loads something.
    void init()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        vcl::MessageBox::clearNextAnswer();
        ReleaseLanguageFile();
        SetLanguageName(QString());
    }

    void cleanup()
    {
        // The loaded strings outlive the test object's profile, so they are let go before the
        // folder is.
        ReleaseLanguageFile();
        vcl::MessageBox::clearNextAnswer();
        m_dir.reset();
    }

    void expandLineBreaks_data()
    {
        // The marker is the four characters "#n#r" and becomes CR LF. One marker at the very end
        // is dropped, not expanded, which is why two alone leave a single break. "#n" without its
        // "#r" is ordinary text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("between two words") << "one#n#rtwo"
                                           << "one\r\ntwo";
        QTest::newRow("marker at the end dropped") << "one#n#rtwo#n#r"
                                                   << "one\r\ntwo";
        QTest::newRow("two markers alone") << "#n#r#n#r"
                                           << "\r\n";
        QTest::newRow("no marker") << "plain"
                                   << "plain";
        QTest::newRow("leading marker") << "#n#rtext"
                                        << "\r\ntext";
        QTest::newRow("half a marker") << "a#n#b"
                                       << "a#n#b";
    }
    void expandLineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ExpandLineBreaks(text), expected);
    }

    void endings_data()
    {
        // Each function looks for its own ending and nothing else. Two dots are not an ellipsis,
        // so "Open.." gets all three and ends in five; a colon does not stop the dots, nor the
        // dots a colon.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ellipsis");
        QTest::addColumn<QString>("colon");
        QTest::newRow("plain") << "Open"
                               << "Open..."
                               << "Open:";
        QTest::newRow("three dots kept") << "Open..."
                                         << "Open..."
                                         << "Open...:";
        QTest::newRow("two dots get three more") << "Open.."
                                                 << "Open....."
                                                 << "Open..:";
        QTest::newRow("colon kept") << "Name:"
                                    << "Name:..."
                                    << "Name:";
        QTest::newRow("empty") << ""
                               << "..."
                               << ":";
    }
    void endings()
    {
        QFETCH(QString, text);
        QFETCH(QString, ellipsis);
        QFETCH(QString, colon);
        QCOMPARE(AddEllipsis(text), ellipsis);
        QCOMPARE(AddColon(text), colon);
    }

    void twoValues_data()
    {
        const QString english = QStringLiteral("Enter a value between <%v1> and <%v2>.");
        // The markers are replaced by name, not by position, so a translation may swap them. If
        // either is missing, the whole English sentence is used, because a half-filled translation
        // would hide one of the limits.
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both markers") << "Zwischen <%v1> und <%v2>"
                                      << "Zwischen 10 und 500";
        QTest::newRow("swapped order") << "<%v2> bis <%v1>"
                                       << "500 bis 10";
        QTest::newRow("second missing: English") << "Zwischen <%v1>"
                                                 << "Enter a value between 10 and 500.";
        QTest::newRow("both missing: English") << "Zwischen"
                                               << "Enter a value between 10 and 500.";
        QTest::newRow("english itself") << english << "Enter a value between 10 and 500.";
    }
    void twoValues()
    {
        QFETCH(QString, translated);
        QFETCH(QString, expected);
        QCOMPARE(FormatTwoValues(translated, QStringLiteral("Enter a value between <%v1> and <%v2>."),
                                 QStringLiteral("10"), QStringLiteral("500")),
                 expected);
    }

    void readsEveryEncodingWithoutRegardToCase_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // A file that cannot be opened gives empty bytes. The row then fails in the test, since
        // the expected value cannot be found in them.
        const auto file = [](const char *name) {
            QFile f(DataDir + QStringLiteral("/Language/") + QLatin1String(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Section and key are asked for in a different case from the other rows to show that
        // neither has to match the file exactly.
        QTest::newRow("utf-8 with mark") << file("French.qlrk") << "toolbars"
                                         << "tip of the day"
                                         << "Astuce du jour";
        QTest::newRow("ansi, other case in the file") << file("Deutsch.qlrk") << "Toolbars"
                                                      << "File"
                                                      << "Datei";
        QTest::newRow("ansi accents") << file("Deutsch.qlrk") << "Messages"
                                      << "Database message1"
                                      << "Tagebuch nicht gefunden. Größe";
        // The same text is encoded in both byte orders, so the two rows differ in nothing but the
        // order and the case of the lookup.
        const QString text = QStringLiteral("[Buttons]\r\nCancel=Отмена\r\n");
        QTest::newRow("utf-16 le") << utf16(text, false) << "BUTTONS"
                                   << "cancel"
                                   << "Отмена";
        QTest::newRow("utf-16 be") << utf16(text, true) << "Buttons"
                                   << "Cancel"
                                   << "Отмена";
    }
    void readsEveryEncodingWithoutRegardToCase()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = m_dir->filePath(QStringLiteral("x.qlrk"));
        writeFile(path, bytes);
        const LanguageStrings strings = LanguageStrings::read(path);
        QCOMPARE(strings.status(), LanguageStrings::Status::Loaded);
        // The default is a word that no row expects, so a failed lookup cannot pass for a
        // translation.
        QCOMPARE(strings.value(section, key, QStringLiteral("default")), expected);
        // A section that exists but lacks the key must give the default too.
        QCOMPARE(strings.value(section, QStringLiteral("no such key"), QStringLiteral("default")),
                 QStringLiteral("default"));
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<LanguageStrings::Status>("status");
        // C3 opens a two-byte sequence and must be followed by a byte from 80 to BF; 28 is not
        // one. With the UTF-8 mark in front, the file must not be reread as an ANSI one.
        QTest::newRow("utf-8 mark over other bytes")
            << QByteArray("\xEF\xBB\xBF[Toolbars]\r\nFile=Fi\xC3\x28") << false << LanguageStrings::Status::Malformed;
        // The length is given because the text contains zero bytes. 7 bytes are the 2 of the mark
        // and 5 more, so the last unit lacks its second half.
        QTest::newRow("utf-16 of odd length")
            << QByteArray("\xFF\xFE[\0T\0x", 7) << false << LanguageStrings::Status::Malformed;
        // Without the mark the file would pass for 8-bit text with zero bytes in it. It is refused
        // and its encoding is not guessed.
        QTest::newRow("utf-16 without its mark")
            << QByteArray("[\0T\0]\0", 6) << false << LanguageStrings::Status::Malformed;
        // The path exists but cannot be opened for reading. That is reported as Unreadable and
        // kept apart from Malformed, because the user sees a different message for each.
        QTest::newRow("a folder") << QByteArray() << true << LanguageStrings::Status::Unreadable;
        // One bad line is enough to refuse the whole file, although the Edit line before it is in
        // order.
        QTest::newRow("a control character on one line")
            << QByteArray("[Toolbars]\r\nEdit=Edition\r\nFile=Fi\x01chier\r\n") << false
            << LanguageStrings::Status::Malformed;
        QTest::newRow("a control character in utf-16")
            << utf16(QStringLiteral("[Toolbars]\r\nFile=F\x02"), false) << false << LanguageStrings::Status::Malformed;
        // "File=" adds 5 characters to a value that already has MaxLineChars, so the line is 5
        // over the limit.
        QTest::newRow("a line beyond the limit")
            << QByteArray("[Toolbars]\r\nFile=" + QByteArray(LanguageStrings::MaxLineChars, 'F')) << false
            << LanguageStrings::Status::Malformed;
        QTest::newRow("a line of 20 MB") << TwentyMegabyteLine() << false << LanguageStrings::Status::Malformed;
        // The section line has 12 bytes with its CR LF. MaxFileBytes / 12 rounds down, and one
        // more repeat takes the total past the limit while each line stays short.
        QTest::newRow("a file beyond the limit")
            << QByteArray("[Toolbars]\r\n").repeated(int(LanguageStrings::MaxFileBytes / 12 + 1)) << false
            << LanguageStrings::Status::Malformed;
        // Here the 5 characters of "File=" are taken off the value, so the line has exactly
        // MaxLineChars characters. The limit itself is still allowed.
        QTest::newRow("a line within the limit")
            << QByteArray("[Toolbars]\r\nFile=" + QByteArray(LanguageStrings::MaxLineChars - 5, 'F')) << false
            << LanguageStrings::Status::Loaded;
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, directory);
        QFETCH(LanguageStrings::Status, status);
        // init() makes a new profile for each row, so the name is free and can be a folder in one
        // row and a file in the next.
        const QString path = m_dir->filePath(QStringLiteral("x.qlrk"));
        if (directory)
            QVERIFY(QDir().mkpath(path));
        else
            writeFile(path, bytes);
        QCOMPARE(LanguageStrings::read(path).status(), status);
    }

    // A value longer than the limit is cut to it: no caption or message
    // takes more.
    void longValuesAreCut()
    {
        const QString path = m_dir->filePath(QStringLiteral("x.qlrk"));
        // The value is 900 characters too long, yet the line as a whole is within the line limit.
        // That is what separates the two rules: a line that is too long refuses the file, a value
        // that is too long is shortened.
        writeFile(path, "[Tip of the Day]\r\nTip1=" + QByteArray(LanguageStrings::MaxValueChars + 900, 't') + "\r\n");
        const LanguageStrings strings = LanguageStrings::read(path);
        QCOMPARE(strings.status(), LanguageStrings::Status::Loaded);
        QCOMPARE(strings.value(QStringLiteral("Tip of the Day"), QStringLiteral("Tip1"), QString()).size(),
                 LanguageStrings::MaxValueChars);
    }

    // Choosing a language whose file is damaged names the file as damaged;
    // the language in use stays, checked, and the stored choice is kept.
    void choosingADamagedLanguageKeepsTheOneInUse()
    {
        const QString folder = vcl::ProgramPath(QStringLiteral("Language"));
        QDir().mkpath(folder);
        for (const char *name : {"English.qlrk", "French.qlrk", "Broken.qlrk"})
            QVERIFY(QFile::copy(DataDir + QStringLiteral("/Language/") + QLatin1String(name),
                                folder + QLatin1Char('/') + QLatin1String(name)));
        // The choice is stored before the menu is filled, because filling with true reads it and
        // loads that language.
        SaveLanguage(QStringLiteral("French"), true);
        QMenu menu;
        menu.setObjectName(QStringLiteral("dxBarSubItemLanguage"));
        FillLanguageMenu(&menu, true);
        QCOMPARE(LanguageName(), QStringLiteral("French"));

        // Counted after the menu is filled, so the difference below belongs to the click on the
        // damaged language.
        const int shownBefore = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // trigger() acts like a click by the user. Qt ticks a checkable action before its handler
        // runs, so the tick has to be moved back when the load fails.
        for (QAction *item : menu.actions())
            if (item->text() == QLatin1String("Broken"))
                item->trigger();
        QCOMPARE(vcl::MessageBox::shownCount(), shownBefore + 1);
        QCOMPARE(vcl::MessageBox::lastText(),
                 QStringLiteral("The language file %1/Broken.qlrk is damaged. The "
                                "language \"Broken\" could not be loaded.")
                     .arg(folder));
        // LanguageName() is the language in use and LoadLanguage(true) the one stored. Both must
        // still be French, and the lookup after them shows that the French strings were not thrown
        // away either.
        QCOMPARE(LanguageName(), QStringLiteral("French"));
        QCOMPARE(LoadLanguage(true), QStringLiteral("French"));
        QCOMPARE(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("File")), QStringLiteral("Fichier"));
        // All ticked entries are collected, not just the first, so a second tick left on the
        // damaged language would show.
        QStringList checked;
        for (QAction *item : menu.actions())
            if (item->isChecked())
                checked.append(item->text());
        QCOMPARE(checked, QStringList{QStringLiteral("French")});
    }

    void lookupWithAndWithoutAFile()
    {
        // With no file loaded the caller's own text comes back, so messages work before any
        // language is chosen.
        QCOMPARE(GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")),
                 QStringLiteral("Database not found."));
        QVERIFY(LoadLanguageFile(DataDir + QStringLiteral("/Language/French.qlrk")));
        QCOMPARE(GetMessageString(QStringLiteral("Database message1"), QStringLiteral("Database not found.")),
                 QStringLiteral("Journal introuvable.\r\nVérifiez le chemin."));
        // An empty result is a valid answer here: the default passed in is not put in its place.
        // The next check shows the other case, a section that is not there, which does give the
        // default.
        QCOMPARE(GetLanguageString(QStringLiteral("Text Editor Ruler"), QStringLiteral("Left margin"),
                                   QStringLiteral("Left margin")),
                 QString());
        QCOMPARE(GetLanguageString(QStringLiteral("Nowhere"), QStringLiteral("x"), QStringLiteral("English")),
                 QStringLiteral("English"));
        // The English sentence is passed twice: to the lookup in case the entry is missing, and to
        // FormatTwoValues in case the translation lacks a marker.
        const QString english = QStringLiteral("Invalid input value. Please enter a value between <%v1> and <%v2>.");
        QCOMPARE(FormatTwoValues(GetMessageString(QStringLiteral("Application message4"), english), english,
                                 QStringLiteral("10"), QStringLiteral("500")),
                 QStringLiteral("Entrez une valeur entre 10 et 500."));
    }

    void fillLanguageMenu_data()
    {
        // "stored" is the choice saved before the menu is filled, "storedAfter" what is saved
        // afterwards. "checked" is the ticked entry, and "fileCaption" a lookup that shows which
        // strings are in use.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("load");
        QTest::addColumn<int>("warnings");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("fileCaption");
        QTest::addColumn<QString>("warning");
        const QString missing = QStringLiteral("Cannot find the %1 file.");
        const QString damaged
            = QStringLiteral("The language file %1 is damaged. The language \"Broken\" could not be loaded.");

        const QStringList both{"English.qlrk", "French.qlrk"};
        QTest::newRow("no language files") << QStringList() << "" << true << 0 << ""
                                           << ""
                                           << "File" << QString();
        // With nothing stored, English is used and ticked without a warning, and nothing is
        // written: the stored name is still empty afterwards.
        QTest::newRow("empty name takes English") << both << "" << true << 0 << ""
                                                  << "English"
                                                  << "File" << QString();
        QTest::newRow("stored language") << both << "French" << true << 0 << "French"
                                         << "French"
                                         << "Fichier" << QString();
        // A file that is gone cannot come back by being repaired, so here English replaces the
        // stored name. This differs from the damaged files below, where the name is kept.
        QTest::newRow("stored file missing") << both << "Klingon" << true << 1 << "English"
                                             << "English"
                                             << "File" << missing;
        // Without loading, a missing file causes no warning and no change, and no entry is ticked.
        QTest::newRow("stored file missing, menu only") << both << "Klingon" << false << 0 << "Klingon"
                                                        << ""
                                                        << "" << QString();
        // A file that exists but does not serve is named for what it is;
        // English is used and the choice stays stored for the repaired file.
        // A folder stands in for a file that cannot be read: the test runs as any user.
        QTest::newRow("stored file unreadable")
            << QStringList{"English.qlrk", "Klingon.qlrk/"} << "Klingon" << true << 1 << "Klingon"
            << "English"
            << "File"
            << QStringLiteral("Cannot read the language file %1. The language \"Klingon\" could not be loaded.");
        QTest::newRow("stored file malformed")
            << QStringList{"English.qlrk", "Broken.qlrk"} << "Broken" << true << 1 << "Broken"
            << "English"
            << "File" << damaged;
        // The fallback fails as well, but the user gets one warning, about the language that was
        // chosen. English stays ticked and the captions come from the built-in text.
        QTest::newRow("English malformed too")
            << QStringList{"Broken.qlrk", "English.qlrk=Broken.qlrk"} << "Broken" << true << 1 << "Broken"
            << "English"
            << "File" << damaged;
        QTest::newRow("control characters on one line")
            << QStringList{"English.qlrk", "Broken.qlrk=Control.qlrk"} << "Broken" << true << 1 << "Broken"
            << "English"
            << "File" << damaged;
        QTest::newRow("a line of 20 MB") << QStringList{"English.qlrk", "Broken.qlrk=*long"} << "Broken" << true << 1
                                         << "Broken"
                                         << "English"
                                         << "File" << damaged;
    }
    void fillLanguageMenu()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(bool, load);
        QFETCH(int, warnings);
        QFETCH(QString, storedAfter);
        QFETCH(QString, checked);
        QFETCH(QString, fileCaption);
        QFETCH(QString, warning);

        // "name" copies the test file, "name=source" copies another one under that name, "name/" is a folder.
        const QString folder = vcl::ProgramPath(QStringLiteral("Language"));
        QDir().mkpath(folder);
        QStringList expectedNames;
        for (const QString &file : files) {
            // A folder gets no entry in the expected names: the menu lists files only, even if a
            // folder's name ends like a language file.
            if (file.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + file));
                continue;
            }
            // "English.qlrk=Broken.qlrk" gives the target English.qlrk and the source Broken.qlrk.
            // A name without "=" is its own source.
            const QString target = file.section(QLatin1Char('='), 0, 0);
            const QString source = file.contains(QLatin1Char('=')) ? file.section(QLatin1Char('='), 1) : target;
            if (source == QLatin1String("*long"))
                writeFile(folder + QLatin1Char('/') + target, TwentyMegabyteLine());
            else
                QVERIFY(
                    QFile::copy(DataDir + QStringLiteral("/Language/") + source, folder + QLatin1Char('/') + target));
            expectedNames.append(QFileInfo(target).completeBaseName());
        }
        // The menu is expected in alphabetical order without regard to case, whatever order the
        // row or the disk lists the files in.
        std::sort(expectedNames.begin(), expectedNames.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        // Rows with an empty name leave the setting unwritten, so they test a profile in which no
        // language has been chosen.
        if (!stored.isEmpty())
            SaveLanguage(stored, true);

        QMenu menu;
        menu.setObjectName(QStringLiteral("dxBarSubItemLanguage"));
        for (int i = 0; i < 3; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The counter runs on across the whole process, so the difference is compared and not the
        // count itself.
        const int shownBefore = vcl::MessageBox::shownCount();
        FillLanguageMenu(&menu, load);

        QCOMPARE(vcl::MessageBox::shownCount() - shownBefore, warnings);
        // lastText() may still hold a message from an earlier row, so it is compared just when
        // this row expects a warning.
        if (warnings)
            QCOMPARE(vcl::MessageBox::lastText(),
                     warning.arg(folder + QLatin1Char('/') + stored + QStringLiteral(".qlrk")));
        // Read after the menu is filled, to see whether filling it changed the stored choice.
        QCOMPARE(LoadLanguage(true), storedAfter);
        QStringList names;
        QString checkedName;
        for (QAction *item : menu.actions()) {
            names.append(item->text());
            if (item->isChecked())
                checkedName = item->text();
        }
        QCOMPARE(names, expectedNames);
        QCOMPARE(checkedName, checked);
        if (load) {
            // A language object must exist after loading even if no file could be used, as in the
            // row without language files.
            QVERIFY(LanguageFile());
            // The language in use is the one checked: a damaged file's name stays stored only.
            QCOMPARE(LanguageName(), checked.isEmpty() ? QStringLiteral("English") : checked);
            QCOMPARE(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("File")), fileCaption);
        } else {
            QVERIFY(!LanguageFile());
        }
    }

    void windowsAreTranslatedInTheirFixedOrder()
    {
        QStringList calls;
        auto window = [&calls](const QString &name) {
            auto *object = new QObject;
            object->setObjectName(name);
            return object;
        };
        // The windows are created and registered in a mixed order on purpose, so the result cannot
        // match the expected order by accident.
        std::unique_ptr<QObject> tip(window(QStringLiteral("tip")));
        std::unique_ptr<QObject> sticker1(window(QStringLiteral("sticker1")));
        std::unique_ptr<QObject> main(window(QStringLiteral("main")));
        std::unique_ptr<QObject> sticker2(window(QStringLiteral("sticker2")));
        std::unique_ptr<QObject> options(window(QStringLiteral("options")));
        auto *gone = window(QStringLiteral("gone"));
        // Returns a callback that notes the window's name when it is called. The pointer is copied
        // into it, but the list is held by reference and must outlive the registration.
        const auto record = [&calls](QObject *o) { return [&calls, o]() { calls.append(o->objectName()); }; };
        RegisterLanguageClient(LanguageSlot::TipOfTheDayFrm, tip.get(), record(tip.get()));
        RegisterLanguageClient(LanguageSlot::Sticker, sticker1.get(), record(sticker1.get()));
        RegisterLanguageClient(LanguageSlot::MainFrm, main.get(), record(main.get()));
        RegisterLanguageClient(LanguageSlot::FindFrm, gone, record(gone));
        RegisterLanguageClient(LanguageSlot::Sticker, sticker2.get(), record(sticker2.get()));
        RegisterLanguageClient(LanguageSlot::OptionsFrm, options.get(), record(options.get()));
        // Deleted while still registered. The registry has to drop it by itself, since its
        // callback would read the name of an object that no longer exists.
        delete gone;

        QVERIFY(LoadLanguageFile(DataDir + QStringLiteral("/Language/French.qlrk")));
        // The slot decides the order: options comes first although it was registered last. The two
        // windows that share the Sticker slot keep the order in which they were registered.
        QCOMPARE(calls,
                 (QStringList{QStringLiteral("options"), QStringLiteral("main"), QStringLiteral("sticker1"),
                              QStringLiteral("sticker2"), QStringLiteral("tip")}));

        // A file that does not serve keeps the language loaded before and translates nothing.
        calls.clear();
        // No callback may run on failure, because the windows already show the French texts that
        // stay in force.
        QVERIFY(!LoadLanguageFile(DataDir + QStringLiteral("/Language/Broken.qlrk")));
        QVERIFY(calls.isEmpty());
        QCOMPARE(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("File")), QStringLiteral("Fichier"));

        // The registry lives longer than this test. Its callbacks refer to the local list and
        // objects, so they are taken out before those are destroyed.
        for (QObject *o : {tip.get(), sticker1.get(), main.get(), sticker2.get(), options.get()})
            UnregisterLanguageClient(o);
    }

    void accelerators_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("expected");
        // Letters are tried from the left, and case makes no difference. F goes to "File", so
        // "Favorites" moves on to its a, and "Edit" still finds E free.
        QTest::newRow("taken letters in either case")
            << QStringList{"File", "Favorites", "Edit"} << QStringList{"&File", "F&avorites", "&Edit"};
        QTest::newRow("opening bracket skipped") << QStringList{"(Empty)"} << QStringList{"(&Empty)"};
        QTest::newRow("existing accelerator kept and not reserved")
            << QStringList{"Sa&ve", "Save"} << QStringList{"Sa&ve", "&Save"};
        // Dots, spaces, dashes, the typographic apostrophe and the colon cannot be accelerators,
        // so a caption made up of them stays as it is.
        QTest::newRow("excluded characters") << QStringList{"... - ’:"} << QStringList{"... - ’:"};
        // "Ab" takes A and "ab" takes b. Both letters of "BA" are then in use, so it gets no
        // accelerator and shares none.
        QTest::newRow("no free letter") << QStringList{"Ab", "ab", "BA"} << QStringList{"&Ab", "a&b", "BA"};
    }
    void accelerators()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, expected);
        QMenu menu;
        for (const QString &caption : captions)
            menu.addAction(caption);
        AssignMenuAccelerators(menu.actions());
        QStringList result;
        for (QAction *item : menu.actions())
            result.append(item->text());
        QCOMPARE(result, expected);
    }

    // The bar and each menu below it have their own set of used letters: "File" and "Find" can
    // both take F because they are not open to the same key press.
    void acceleratorsPerMenuLevel()
    {
        QMenuBar bar;
        QMenu *file = bar.addMenu(QStringLiteral("File"));
        file->addAction(QStringLiteral("Find"));
        file->addAction(QStringLiteral("Open"));
        QMenu *language = bar.addMenu(QStringLiteral("Language"));
        // Exceptions are found by object name, so the names are set before the call. This menu
        // gets a letter in its own title, but the language names inside it are left alone.
        language->setObjectName(QStringLiteral("dxBarSubItemLanguage"));
        language->addAction(QStringLiteral("English"));
        QAction *database = bar.addAction(QStringLiteral("Database"));
        database->setObjectName(QStringLiteral("dxBarButtonDatabase"));
        AssignMenuAccelerators(bar.actions());
        QCOMPARE(file->title(), QStringLiteral("&File"));
        QCOMPARE(file->actions().at(0)->text(), QStringLiteral("&Find"));
        QCOMPARE(file->actions().at(1)->text(), QStringLiteral("&Open"));
        QCOMPARE(language->title(), QStringLiteral("&Language"));
        QCOMPARE(language->actions().at(0)->text(), QStringLiteral("English"));
        QCOMPARE(database->text(), QStringLiteral("Database"));
    }

    void rulerHints()
    {
        RulerHints ruler;
        // With no file loaded this fills the struct with the English hints. The same struct is
        // used again after the load, so the second call must overwrite what is there.
        TranslateRulerHints(ruler);
        QCOMPARE(ruler.FirstIndent, QStringLiteral("First Indent"));
        QVERIFY(LoadLanguageFile(DataDir + QStringLiteral("/Language/French.qlrk")));
        TranslateRulerHints(ruler);
        QCOMPARE(ruler.FirstIndent, QStringLiteral("Retrait de première ligne"));
        // An empty entry stays empty and so gives no hint text, while a hint that the French file
        // does not translate, such as the next one, falls back to English.
        QCOMPARE(ruler.LeftMargin, QString());
        QCOMPARE(ruler.WordBarTab, QStringLiteral("Word Bar aligned tab"));
    }

private:
    std::unique_ptr<TestProfile> m_dir;
};

// Supplies main() with a QApplication, which the menus and the menu bar in these tests need before
// they can be created.
QTEST_MAIN(TestLocalization)
#include "tst_localization.moc"
