// The Find window over a small diary: what a search finds, what it leaves
// alone, who may see what, the category filter, the recycle bin, a bad
// pattern, opening a hit, the history and the printed hit list.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/FindReplace.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "organize/EntrySearch.h"
#include "organize/FindForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/Item.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "records/TreeLoading.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "shell/Localization_functions.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <algorithm>

namespace {

// Gives a moment in March 2026. The default midnight matters: captions_data() expects a date at
// midnight to be shown without a time of day, and one at 9:30 with it.
QDateTime march(int day, QTime time = QTime(0, 0))
{
    return QDateTime(QDate(2026, 3, day), time);
}

// One diary entry as init() stores it. The text is not passed to InsertRecord but written
// afterwards by setText(). The defaults let a row name just the fields its test depends on.
struct Entry
{
    int id;
    // The folder the entry lies in: 10 and its subfolder 20, 30 with its own access list, or -1
    // for the recycle bin.
    int owner;
    const char *text;
    // Access list. Empty leaves the entry open; otherwise the users it names may see it, so "u3;"
    // hides 131 from user 2 while "u2;" shows 132 to the same user.
    QString users = {};
    // Category list in the form "c5;". An entry with an empty list is what the filter value "0"
    // picks out.
    QString category = {};
    // Left null where order by date plays no part. Such entries tie on the date and come out by
    // ID.
    QDateTime date = {};
    bool deleted = false;
};

// Entries without titles, so each is found by its text alone.
const Entry Entries[] = {
    {101, 10, "Growth was 50% this year"},
    {102, 10, "it's raining"},
    {103, 20, "x'; DROP TABLE Diary; --"},
    {104, 10, "the cat."},
    {105, 20, "cat"},
    {106, 10, "cat sat"},
    {107, 10, "a cat"},
    {108, 10, "cats"},
    {109, 10, "concat"},
    {110, 10, "UPPER CASE Words"},
    {111, 10, "Äpfel und Birnen"},
    {112, 10, "500 or 5000"},
    {120, -1, "recycled note", {}, {}, {}, true},
    {130, 30, "secret plan"},
    {131, 10, "secret plan too", QStringLiteral("u3;\r\n")},
    {132, 10, "secret visible", QStringLiteral("u2;\r\n")},
    {140, 10, "tagged apple", {}, QStringLiteral("c5;\r\n")},
    {141, 10, "plain apple"},
    {142, 20, "other apple", {}, QStringLiteral("c6;\r\n")},
    {150, 10, "zebra late", {}, {}, march(5)},
    {151, 10, "zebra early", {}, {}, march(2)},
    // Written after 151, so the engine meets it later on the same date.
    {149, 10, "zebra early too", {}, {}, march(2)},
    {160, 10, "an der strasse\nzweite Zeile"},
    {161, 10, "ПРИВЕТ МИР громко"},
    {162, 10, "mixed words here"},
};

// Texts where the case rules of Lower(), CONTAINING and LIKE part ways, and
// the characters LIKE and SIMILAR TO give a meaning.
const char *const CaseTexts[] = {
    "ÄRGER im Büro",
    "ärgerlich",
    "Σίσυφος",
    "ΣΟΦΟΣ",
    "σοφός",
    "Straße",
    "MASSE und Maße",
    "STRAẞE",
    "İstanbul",
    "istanbul",
    "ıslak ISTANBUL",
    "100% sure",
    "snake_case name",
    "cost $5, a$b",
    "Kelvin \u212A",
    "\u017F long s",
    "µ micro",
    "μ mu",
    "(word) word. words",
    "first line\nsecond ÄRGER ",
};

// What the user types, each searched with and without whole words and case.
const char *const CaseSearches[] = {
    "ä", "Ä", "ärger", "ärger ", "Σ",    "σ",          "ς",  "σοφ",  "Straße", "strasse", "ß",
    "ẞ", "İ", "i",     "I",      "ı",    "istanbul",   "k",  "K",    "s",      "µ",       "μ",
    "%", "_", "$",     "a$b",    "100%", "snake_case", "$5", "word", "e_c",    "o.",      "(word)",
};

} // namespace

// Each test runs against its own new diary, main window and Find window, made by init() and torn
// down by cleanup(). The tests drive the real controls through search() and compare the IDs in the
// result list, order included, with IDs from the tables above. A new entry or case text must
// therefore not contain a word that another test searches for.
class TestFindForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Builds the fixture in an order that counts: the diary first, then users, categories and
    // records, then the tree that shows them, and last the Find window, which is opened from the
    // main window.
    void init()
    {
        // Queued answers belong to the process and not to one test, so one that a failed test left
        // unused would otherwise answer a box here.
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        env->openNewDiary(QStringLiteral("find.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        fb::Connection &db = dm.connection.diary;
        // The users go into the table before LoadUsersList() reads it. The categories below follow
        // the same order with LoadCategories().
        InsertUser(db, 2, QStringLiteral("anna"));
        InsertUser(db, 3, QStringLiteral("ben"));
        dm.LoadUsersList();
        exec(QStringLiteral("INSERT INTO CATEGORIES (ID, NAME, COLOR, R_NO) VALUES (5, 'five', 255, 1)"));
        exec(QStringLiteral("INSERT INTO CATEGORIES (ID, NAME, COLOR, R_NO) VALUES (6, 'six', 65280, 2)"));
        dm.LoadCategories();
        // The folder tree is 0 > 10 > 20 and 0 > 30. The third value is 0 for these folders and 1
        // for the entries below. Folder 30 admits user 3 by its list, which accessLists() relies
        // on.
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {20, 10, 0, QStringLiteral("Sub")});
        InsertRecord(db, {30, 0, 0, QStringLiteral("Ben's"), QStringLiteral("u3;\r\n")});
        for (const Entry &e : Entries) {
            InsertRecord(db, {e.id, e.owner, 1, QString(), e.users, e.deleted, {}, e.category, e.date});
            setText(e.id, QString::fromUtf8(e.text));
        }
        // Case texts take their IDs from their place in the array, starting at 200, so "İstanbul"
        // at index 8 is 208. Tests name these numbers, so new texts belong at the end of the
        // array.
        int caseId = 200;
        for (const char *text : CaseTexts) {
            InsertRecord(db, {caseId, 10, 1, QString()});
            setText(caseId++, QString::fromUtf8(text));
        }
        // Loaded after all inserts, since the tests look up nodes such as 105 in this tree by ID.
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Starts with the root selected, so that a search of the selected folder has a defined
        // start. selectedFolder() moves the selection later.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("0")));
        // Opening by the action and not by a constructor also sets the global FindFrm, which the
        // tests check for the window's lifetime.
        window->dxBarButtonFindRecord->trigger();
        QVERIFY(FindFrm);
        find = FindFrm;
    }
    // Takes the fixture down in the reverse order of init(), also after a test that failed
    // halfway.
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        // Covers a failure in language() before its own release, which would leave the next tests
        // with German captions.
        ReleaseLanguageFile();
        // Goes through the global and not through find, which may point to a window a test has
        // already closed. If FindFrm is null, the delete does nothing.
        delete FindFrm;
        // Cleared before the window is destroyed, so the data module keeps no pointer to it.
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    // Every case over "All folders" as the administrator, without a filter.
    void searchTable_data()
    {
        // The expected IDs are in list order, not as a set. "zebra" gives 149, 151, 150: the first
        // two share 2 March and go by ID, though 149 was written later, and 150 of 5 March comes
        // last.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeWords");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<bool>("regularExpressions");
        QTest::addColumn<QList<int>>("found");
        const struct
        {
            // Some rows need a second look. As a pattern, "50%" lets % stand for any run, so it
            // also finds "500 or 5000". As a whole word, "cat" keeps "the cat." because the full
            // stop ends the word, but drops "cats" and "concat". With its leading blank, " cat"
            // misses 105 and 106, where the word opens the text.
            const char *name;
            const char *text;
            bool whole, matchCase, regex;
            QList<int> found;
        } rows[] = {
            {"50% literal", "50%", false, false, false, {101}},
            {"50% as a pattern", "50%", false, false, true, {101, 112}},
            {"a single quote", "it's", false, false, false, {102}},
            {"a single quote as a pattern", "it's", false, false, true, {102}},
            {"quotes, semicolons and --", "x'; DROP TABLE Diary; --", false, false, false, {103}},
            {"upper finds lower", "CAT SAT", false, false, false, {106}},
            {"lower finds upper", "upper case", false, false, false, {110}},
            {"case sensitive, other case", "upper", false, true, false, {}},
            {"case sensitive, same case", "UPPER", false, true, false, {110}},
            {"folded by the engine", "ÄPFEL", false, false, false, {111}},
            {"cat anywhere", "cat", false, false, false, {104, 105, 106, 107, 108, 109}},
            {"cat as a whole word", "cat", true, false, false, {104, 105, 106, 107}},
            {"a leading blank is kept", " cat", false, false, false, {104, 107}},
            {"date, then ID", "zebra", false, false, false, {149, 151, 150}},
            {"nothing", "giraffe", false, false, false, {}},
        };
        // The texts hold UTF-8 such as "ÄPFEL", so they are converted explicitly before they go
        // into the table.
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromUtf8(row.text) << row.whole << row.matchCase << row.regex
                                    << row.found;
    }
    void searchTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholeWords);
        QFETCH(bool, caseSensitive);
        QFETCH(bool, regularExpressions);
        QFETCH(QList<int>, found);
        // Counted before and after, so a typed text such as "DROP TABLE Diary" that ran as SQL
        // would show up as a failed or different count.
        const QVariant rowsBefore = scalar(QStringLiteral("select count(*) from Diary"));
        // Index 1 is "All folders", index 0 the selected folder. A new window takes its flags from
        // the stored settings, so each option is set here and none is assumed.
        find->searchInComboBox->setCurrentIndex(1);
        find->wholeWordsCheckBox->setChecked(wholeWords);
        find->caseSensitiveCheckBox->setChecked(caseSensitive);
        find->regularExpressionsCheckBox->setChecked(regularExpressions);
        // The counter is a running total, so it is compared with its value before the search, not
        // with zero.
        const int warnings = vcl::MessageBox::shownCount();
        QCOMPARE(search(text), found);
        QCOMPARE(vcl::MessageBox::shownCount(), warnings);
        QCOMPARE(find->resultsLabel->text(), QStringLiteral("Found %1 record(s)").arg(found.size()));
        QCOMPARE(find->printButton->isEnabled(), !found.isEmpty());
        QCOMPARE(scalar(QStringLiteral("select count(*) from Diary")), rowsBefore);
    }

    // The text is the user's: nothing of it, nor of the IDs, is joined into the SQL.
    void valuesAreBound()
    {
        // Builds the statement without running it. "it's" carries a quote that would break joined
        // SQL, and user 2 without full rights brings in the access condition.
        SearchRequest request;
        request.Text = QStringLiteral("it's");
        request.WholeWords = true;
        request.CanSeeAllUsersData = false;
        request.CurrentUserID = QStringLiteral("2");
        request.CategoryFilter = {QStringLiteral("5"), QStringLiteral("0")};
        // Each entry gives a character, its lower case and its upper case. "İ" has the lower case
        // "i" but is its own upper case, so comparing upper forms of "i" misses it and it needs a
        // condition of its own. "ı" keeps its own lower case and adds none.
        const QList<CaseForm> cased{{U'I', U'i', U'I'}, {U'i', U'i', U'I'}, {U'İ', U'i', U'İ'}, {U'ı', U'ı', U'I'}};
        const SearchStatement statement = BuildSearchStatement(request, request.Text, {20, 21}, cased);
        // Owners, user, category, the word for CONTAINING, "İ" that it misses
        // for "i", the four whole-word patterns.
        QCOMPARE(statement.params.size(), 2 + 1 + 1 + 1 + 1 + 4);
        // Checks both directions: each bound name has its placeholder, and no string value stands
        // in the SQL text. Other types are skipped, since a bare number could occur inside a
        // placeholder name such as :Owner1.
        for (const auto &[name, value] : statement.params) {
            QVERIFY2(statement.sql.contains(QLatin1Char(':') + name), qPrintable(name));
            if (value.typeId() == QMetaType::QString)
                QVERIFY2(!statement.sql.contains(value.toString()), qPrintable(value.toString()));
        }
        QVERIFY(statement.sql.contains(QLatin1String("Owner_ID IN (:Owner0, :Owner1)")));
        // The four whole-word patterns are numbered :P0 to :P3, beginning with Diary_Text and
        // ending with Title. Both columns are lowered, as case is ignored here, and $ is the
        // escape character.
        QVERIFY(statement.sql.contains(QLatin1String("Lower(Diary_Text) SIMILAR TO :P0 ESCAPE '$'")));
        QVERIFY(statement.sql.contains(QLatin1String("Lower(Title) SIMILAR TO :P3 ESCAPE '$'")));
        // The plain word is tested as well as the patterns, under a placeholder of its own.
        QVERIFY(statement.sql.contains(QLatin1String("Diary_Text CONTAINING :W")));
    }

    // A literal text finds exactly what SIMILAR TO finds with the text
    // escaped, which is how the window searches in pattern mode.
    void literalFindsWhatThePatternFinds()
    {
        // Runs each typed text in all four combinations of whole words and case, 33 texts giving
        // 132 comparisons. The engine's pattern search supplies the expected result, so no list of
        // hits has to be kept by hand.
        find->searchInComboBox->setCurrentIndex(1);
        int found = 0;
        for (const char *typed : CaseSearches) {
            const QString text = QString::fromUtf8(typed);
            for (const bool wholeWords : {false, true}) {
                for (const bool caseSensitive : {false, true}) {
                    find->wholeWordsCheckBox->setChecked(wholeWords);
                    find->caseSensitiveCheckBox->setChecked(caseSensitive);
                    find->regularExpressionsCheckBox->setChecked(true);
                    // Escaping makes characters such as % and _ stand for themselves, so the
                    // pattern asks for the same text that the literal search below gets unescaped.
                    const QList<int> expected = search(EscapeSimilarTo(text));
                    find->regularExpressionsCheckBox->setChecked(false);
                    const QList<int> literal = search(text);
                    const QString what
                        = QStringLiteral("\"%1\" whole words %2, case %3").arg(text).arg(wholeWords).arg(caseSensitive);
                    QVERIFY2(literal == expected, qPrintable(what));
                    // Summed up because two empty lists are equal too: if no search found
                    // anything, the comparisons would all pass without proving anything.
                    found += int(literal.size());
                    // Case forms play a part just when case is ignored, so the third way of
                    // searching is compared in that mode alone.
                    if (!caseSensitive) {
                        // Without the engine's case forms, as when it maps a
                        // character to more than one.
                        QList<int> sorted = expected;
                        // The window lists by date and then ID, while the helper returns plain ID
                        // order, so a sorted copy is compared.
                        std::sort(sorted.begin(), sorted.end());
                        QVERIFY2(idsWithoutCaseForms(text, wholeWords) == sorted, qPrintable(what));
                    }
                }
            }
        }
        QVERIFY(found > 0);
        // Where upper and lower case part ways: Lower() folds "İ" to "i",
        // and "ı" stays apart from "i".
        find->wholeWordsCheckBox->setChecked(false);
        find->caseSensitiveCheckBox->setChecked(false);
        // 210 is "ıslak ISTANBUL": its second word matches, not the first. The next search, "ıs",
        // finds the same entry by its first word and leaves out 208 and 209.
        QCOMPARE(search(QStringLiteral("istanbul")), (QList<int>{208, 209, 210}));
        QCOMPARE(search(QStringLiteral("ıs")), QList<int>{210});
        // Finds the final sigma in "Σίσυφος" and "σοφός". "ΣΟΦΟΣ" (203) is missing because its
        // last letter lowers to "σ", not to "ς".
        QCOMPARE(search(QStringLiteral("ς")), (QList<int>{202, 204}));
    }

    void captions_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        // The expected captions are put together with the same locale formats, so the test does
        // not depend on the machine's regional settings.
        const QLocale locale;
        const QString day = locale.toString(QDate(2026, 3, 1), QLocale::ShortFormat);
        const QString time = locale.toString(QTime(9, 30), QLocale::ShortFormat);
        // Exactly as long as the part of a text that a caption keeps: of 100 "y" followed by
        // "zzz", the 100 "y" remain.
        const QString hundred(100, QLatin1Char('y'));
        QTest::newRow("title") << march(1) << "Walk"
                               << "text" << day + " Walk";
        QTest::newRow("time of day") << march(1, QTime(9, 30)) << "Walk"
                                     << "" << day + ' ' + time + " Walk";
        // The dots mark a caption taken from the text, even when nothing was cut off.
        QTest::newRow("no title, short text") << march(1) << ""
                                              << "short" << day + " short...";
        QTest::newRow("no title, long text") << march(1) << "" << hundred + "zzz" << day + ' ' + hundred + "...";
        // With neither title nor text the caption is the bare date, with no blank or dots after
        // it.
        QTest::newRow("neither") << march(1) << ""
                                 << "" << day;
        // One line in the list: each line break (CR LF counted once) is a blank.
        QTest::newRow("lines of text") << march(1) << ""
                                       << "first\r\nsecond\nthird\rfourth" << day + " first second third fourth...";
        QTest::newRow("paragraph separator") << march(1) << "" << QString::fromUtf8("a\u2029b") << day + " a b...";
    }
    void captions()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QCOMPARE(SearchHitCaption(date, title, text), caption);
    }

    // A folder whose list leaves the user out is not searched; an entry
    // whose list does is not found.
    void accessLists()
    {
        // Searches as an ordinary user. Entry 130 has no list of its own and drops out through
        // folder 30, while 131 lies in an open folder and drops out through its own list.
        env->dm->rights.CanSeeAllUsersData = false;
        env->dm->rights.CurrentUserID = QStringLiteral("2");
        find->searchInComboBox->setCurrentIndex(1);
        QCOMPARE(search(QStringLiteral("secret")), QList<int>{132});
        // Back to full rights, where lists are ignored. This shows that all three entries match
        // the text and that it was the lists that hid two of them.
        env->dm->rights.CanSeeAllUsersData = true;
        QCOMPARE(search(QStringLiteral("secret")), (QList<int>{130, 131, 132}));
    }

    void categoryFilter_data()
    {
        // The filter holds category IDs as strings, with "0" for entries without a category.
        // Several values widen the result: "5" and "0" together give 140 and 141.
        QTest::addColumn<QStringList>("filter");
        QTest::addColumn<bool>("useFilter");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("one category") << QStringList{"5"} << true << QList<int>{140};
        QTest::newRow("no category") << QStringList{"0"} << true << QList<int>{141};
        QTest::newRow("both") << QStringList{"5", "0"} << true << QList<int>{140, 141};
        QTest::newRow("in a subfolder") << QStringList{"6"} << true << QList<int>{142};
        QTest::newRow("box unchecked") << QStringList{"5"} << false << QList<int>{140, 141, 142};
    }
    void categoryFilter()
    {
        QFETCH(QStringList, filter);
        QFETCH(bool, useFilter);
        QFETCH(QList<int>, found);
        // Set directly in the data module; the reload then makes the Find window's box follow it.
        // The box is set by hand afterwards, because a reload checks it again.
        env->dm->categories.filter = filter;
        ReloadDiaryTree();
        QVERIFY(find->filterByCategoryCheckBox->isEnabled() && find->filterByCategoryCheckBox->isChecked());
        find->filterByCategoryCheckBox->setChecked(useFilter);
        find->searchInComboBox->setCurrentIndex(1);
        QCOMPARE(search(QStringLiteral("apple")), found);
    }

    // "Selected folder": the folder with its subfolders; the root brings the
    // recycle bin along; the bin alone is only the bin.
    void selectedFolder_data()
    {
        // The node is the tree ID that is selected: 0 for the root, -1 for the bin, otherwise a
        // folder or an entry. Entry 105 lies in folder 20, so selecting it searches that folder
        // and still finds just 105.
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("root with the bin") << "0"
                                           << "recycled" << QList<int>{120};
        QTest::newRow("root, all folders") << "0"
                                           << "cat" << QList<int>{104, 105, 106, 107, 108, 109};
        QTest::newRow("bin alone") << "-1"
                                   << "recycled" << QList<int>{120};
        QTest::newRow("bin alone has no cat") << "-1"
                                              << "cat" << QList<int>{};
        QTest::newRow("a subfolder") << "20"
                                     << "cat" << QList<int>{105};
        QTest::newRow("an entry searches its folder") << "105"
                                                      << "cat" << QList<int>{105};
        QTest::newRow("with its subfolder") << "10"
                                            << "apple" << QList<int>{140, 141, 142};
    }
    void selectedFolder()
    {
        QFETCH(QString, node);
        QFETCH(QString, text);
        QFETCH(QList<int>, found);
        // Selected while the Find window is already open: the search has to use the selection of
        // the moment, not the one it was opened with.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(node));
        find->searchInComboBox->setCurrentIndex(0);
        QCOMPARE(search(text), found);
    }

    // One warning for the whole search, the list as far as it got, and a
    // window that searches again.
    void malformedPattern()
    {
        find->searchInComboBox->setCurrentIndex(1);
        find->regularExpressionsCheckBox->setChecked(true);
        // Two answers for the one expected warning: a second warning would be answered as well and
        // then show in the count below.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        const int warnings = vcl::MessageBox::shownCount();
        // An opened but unclosed bracket is no valid SIMILAR TO pattern, so the engine refuses it
        // when the search runs.
        QCOMPARE(search(QStringLiteral("cat[")), QList<int>{});
        QCOMPARE(vcl::MessageBox::shownCount(), warnings + 1);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Incorrect search string."));
        QCOMPARE(find->resultsLabel->text(), QStringLiteral("Found 0 record(s)"));
        // Drops the spare answer, so that a box raised by the next search could not use it up.
        vcl::MessageBox::clearNextAnswer();
        // Shows that the failed search left the window and the connection usable. "concat" is
        // among the hits because a pattern may match anywhere in the text.
        QCOMPARE(search(QStringLiteral("cat%")), (QList<int>{104, 105, 106, 107, 108, 109}));
    }

    // Each gesture selects the entry in the main window and marks the text,
    // except in regular-expression mode.
    void openingAHit_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("regularExpressions");
        QTest::newRow("press on the mark") << "press" << false;
        QTest::newRow("double click") << "double" << false;
        QTest::newRow("Enter") << "enter" << false;
        QTest::newRow("pattern: no marks") << "press" << true;
    }
    void openingAHit()
    {
        QFETCH(QString, gesture);
        QFETCH(bool, regularExpressions);
        // The search reads Diary_Text, but the editor shows the stored document, which init() does
        // not write. Both contain "cat sat", so the hit can be found and then marked.
        setDocument(106, QStringLiteral("the cat sat on the mat"));
        find->searchInComboBox->setCurrentIndex(1);
        find->regularExpressionsCheckBox->setChecked(regularExpressions);
        QCOMPARE(search(QStringLiteral("cat sat")), QList<int>{106});
        QTreeView *list = find->resultsListView;
        // Column 1 holds the mark that opens a hit with a single press; column 0 holds the
        // caption.
        const QRect row = list->visualRect(find->resultsModel->index(0, 1));
        if (gesture == QLatin1String("press")) {
            // A press on the caption opens nothing.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 0)).center());
            QCOMPARE(window->CurrentEntryID, QString());
            // A press without a release, so the hit has to open on the press itself.
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row.center());
        } else if (gesture == QLatin1String("double")) {
            // The caption is the place to test here, since a single click on it opens nothing. The
            // click before the double click is what a real mouse would send.
            const QPoint caption = list->visualRect(list->model()->index(0, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, caption);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, caption);
        } else {
            // No row is chosen first, so this passes only if the search itself left a current row
            // in the list.
            QTest::keyClick(list, Qt::Key_Return);
        }
        QCOMPARE(window->CurrentEntryID, QStringLiteral("106"));
        richtext::RichEditor *editor = window->entryEditor;
        if (regularExpressions) {
            // A pattern gives no fixed text to mark, so the editor stays without the search tag.
            QCOMPARE(editor->tag(), 0);
        } else {
            QCOMPARE(editor->tag(), SearchMarksTag);
            QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("cat sat"));
        }
        // Opening a hit leaves the Find window open, so the user can go on to the next one.
        QVERIFY(FindFrm);
    }

    // The typed text goes to the top of the history, which is stored with the flags.
    void historyAndSettings()
    {
        find->searchInComboBox->setCurrentIndex(1);
        find->wholeWordsCheckBox->setChecked(true);
        // The two leading blanks must survive in the history, since blanks count in a search.
        search(QStringLiteral("  cat"));
        search(QStringLiteral("zebra"));
        // Just the two newest are compared, as older entries may follow them.
        QCOMPARE(actions->SearchHistory.mid(0, 2), (QStringList{"zebra", "  cat"}));
        QCOMPARE(find->textComboBox->currentText(), QStringLiteral("zebra"));
        QCOMPARE(find->textComboBox->itemText(1), QStringLiteral("  cat"));
        // Read back while the window is still open, so the settings must have been stored by the
        // search and not on closing.
        const settings::SearchSettings stored = LoadSearchSettings(SettingsInRegistry());
        QCOMPARE(stored.SearchHistory.mid(0, 2), (QStringList{"zebra", "  cat"}));
        QVERIFY(stored.AllFolders && stored.WholeWords && !stored.CaseSensitive);
        // A new window starts from them.
        delete FindFrm;
        // From here on find points to the deleted window, so the checks below use FindFrm.
        window->dxBarButtonFindRecord->trigger();
        QVERIFY(FindFrm);
        QCOMPARE(FindFrm->textComboBox->currentText(), QStringLiteral("zebra"));
        QCOMPARE(FindFrm->searchInComboBox->currentIndex(), 1);
        QVERIFY(FindFrm->wholeWordsCheckBox->isChecked());
        // Blanks alone are nothing to find.
        FindFrm->textComboBox->setEditText(QStringLiteral("   "));
        QVERIFY(!FindFrm->findButton->isEnabled());
    }

    // The box follows every switch of the filter and every pruning of it,
    // whatever the user made of it in between.
    void followsTheFilter()
    {
        QCheckBox *box = find->filterByCategoryCheckBox;
        QVERIFY(!box->isEnabled() && !box->isChecked());
        // The diary has the categories 5 and 6, so 999 names none and is what pruning must take
        // out.
        env->dm->categories.filter = {QStringLiteral("5"), QStringLiteral("999")};
        ReloadDiaryTree();
        QVERIFY(box->isEnabled() && box->isChecked());
        // Unchecked as the user might do it. Pruning then leaves "5" in the filter, and the box
        // has to be checked again.
        box->setChecked(false);
        env->dm->PruneCategoryFilter();
        QCOMPARE(env->dm->categories.filter, QStringList{"5"});
        QVERIFY(box->isEnabled() && box->isChecked());
        box->setChecked(false);
        // The command switches the active filter off, which empties it, and an empty filter leaves
        // nothing for the box to offer.
        window->Command(QStringLiteral("dxBarButtonFilterByCategory"))->trigger();
        QVERIFY(env->dm->categories.filter.isEmpty());
        QVERIFY(!box->isEnabled() && !box->isChecked());
        // With an unknown category alone, the reload still counts the filter as active. Pruning
        // then empties it, which must disable the box like switching it off does.
        env->dm->categories.filter = {QStringLiteral("999")};
        ReloadDiaryTree();
        QVERIFY(box->isEnabled());
        env->dm->PruneCategoryFilter();
        QVERIFY(!box->isEnabled() && !box->isChecked());
    }

    // Find Record raises the one window; while it is open a diary sent from
    // outside is refused; closing it clears the pointer.
    void oneWindow()
    {
        // The window opens at its smallest size and is a top-level window, not a child of the main
        // window.
        QVERIFY(find->minimumSize() == find->size() && !find->parentWidget());
        window->dxBarButtonFindRecord->trigger();
        QCOMPARE(FindFrm, find);
        // Answers the message that goes with the refusal below.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!env->dm->CheckOtherWindowsClosed());
        find->closeButton->click();
        // Gone at once: Find Record makes a new window, not the closing one.
        QVERIFY(!FindFrm);
        QVERIFY(env->dm->CheckOtherWindowsClosed());
        window->dxBarButtonFindRecord->trigger();
        // Compares addresses without using the old window. That object still waits for its
        // deferred deletion, so the new window cannot have been given the same address.
        QVERIFY(FindFrm && FindFrm != find);
        // Delivers the pending deletion inside the test. After this line find no longer points to
        // a window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What the user types is what is searched, whatever the history holds in
    // another case: typed in the box and sent with Enter.
    void typedTextIsKept_data()
    {
        // The history is filled with the same texts in another case, which an editable combo box
        // would by default complete to or select. Searching for "STRASSE" in place of "strasse"
        // with case on would miss 160.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("lower case, case sensitive") << "strasse" << true << QList<int>{160};
        QTest::newRow("lower case") << "strasse" << false << QList<int>{160};
        QTest::newRow("cyrillic, case sensitive") << "ПРИВЕТ МИР" << true << QList<int>{161};
        QTest::newRow("cyrillic") << "ПРИВЕТ МИР" << false << QList<int>{161};
        // Entry 162 is all lower case, so nothing is found when case counts, though the history
        // holds "Mixed Words".
        QTest::newRow("mixed, case sensitive") << "mIxEd words" << true << QList<int>{};
        QTest::newRow("mixed") << "mIxEd words" << false << QList<int>{162};
    }
    void typedTextIsKept()
    {
        QFETCH(QString, typed);
        QFETCH(bool, caseSensitive);
        QFETCH(QList<int>, found);
        // Set before the window is opened again, because a new window fills its box from the
        // history.
        actions->SearchHistory
            = {QStringLiteral("STRASSE"), QStringLiteral("Привет мир"), QStringLiteral("Mixed Words")};
        delete FindFrm;
        window->dxBarButtonFindRecord->trigger();
        find = FindFrm;
        QVERIFY(find);
        find->activateWindow();
        // The window must be active before the box can really take the focus and the keys below.
        QVERIFY(QTest::qWaitForWindowActive(find));
        find->searchInComboBox->setCurrentIndex(1);
        find->caseSensitiveCheckBox->setChecked(caseSensitive);
        // The keys reach the box, which hands them to its text field.
        find->textComboBox->lineEdit()->clear();
        find->textComboBox->setFocus();
        // Sent one by one with the character as text, since Cyrillic letters have no key code to
        // click. setEditText() would bypass the completion this test is about.
        for (const QChar c : typed)
            QTest::sendKeyEvent(QTest::Click, find->textComboBox, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // Checked before and after Enter, because completion could change the text while typing
        // and the selection of a matching item could change it on Enter.
        QCOMPARE(find->textComboBox->currentText(), typed);
        QTest::keyClick(find->textComboBox, Qt::Key_Return);
        QCOMPARE(find->textComboBox->currentText(), typed);
        QCOMPARE(actions->FindText, typed);
        // The history keeps one entry for texts that differ only in case.
        QCOMPARE(actions->SearchHistory.first().compare(typed, Qt::CaseInsensitive), 0);
        // Collected here and not by search(), which would write the text into the box again and
        // hide a change made by typing.
        QList<int> ids;
        for (const SearchHit &hit : find->resultsModel->hits()) {
            ids.append(hit.ID);
            // The caption of an entry of two lines is one line.
            QVERIFY2(!hit.Caption.contains(QLatin1Char('\n')), qPrintable(hit.Caption));
        }
        QCOMPARE(ids, found);
    }

    // The list gives up the default button while it has the focus.
    void defaultButton()
    {
        find->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(find));
        find->searchInComboBox->setCurrentIndex(1);
        // A search with hits moves the focus to the list, so Enter there opens a hit and does not
        // start the search again.
        search(QStringLiteral("cat"));
        QVERIFY(find->resultsListView->hasFocus());
        QVERIFY(!find->findButton->isDefault());
        find->textComboBox->setFocus();
        QVERIFY(find->findButton->isDefault());
        // Enter in the text box finds.
        find->textComboBox->setEditText(QStringLiteral("zebra"));
        QTest::keyClick(find->textComboBox, Qt::Key_Return);
        // The three "zebra" entries replace the "cat" hits, which shows that Enter ran a new
        // search.
        QCOMPARE(find->resultsModel->rowCount(), 3);
        // Escape closes the window.
        QTest::keyClick(find->resultsListView, Qt::Key_Escape);
        // Closing deletes the window through a posted event, which the test has to deliver itself
        // as no event loop is running here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!FindFrm);
    }

    // A translated window keeps the chosen folder item, and a count text
    // without "%s" gives way to the English one.
    void language()
    {
        // Set to the second item, because filling in translated items could throw the choice back
        // to the first.
        find->searchInComboBox->setCurrentIndex(1);
        const QString file = env->path(QStringLiteral("Find.qlrk"));
        QFile language(file);
        QVERIFY(language.open(QIODevice::WriteOnly));
        // The count message "Gefunden" has no place for a number. The other texts are used, in
        // part with an ending added: "Suche" becomes "Suche..." and "Treffer" becomes "Treffer:".
        language.write("[Toolbars]\nFind=Suchen\nSearch=Suche\n\n[Find and Replace]\nSearch results=Treffer\n"
                       "All folders=Alle Ordner\n\n[Messages]\nApplication message6=Gefunden\n");
        // Closed before loading, so that the buffered text is really in the file.
        language.close();
        QVERIFY(LoadLanguageFile(file));
        QCOMPARE(find->windowTitle(), QStringLiteral("Suchen"));
        QCOMPARE(find->findButton->text(), QStringLiteral("Suchen"));
        QCOMPARE(find->searchInComboBox->currentIndex(), 1);
        QCOMPARE(find->searchInComboBox->currentText(), QStringLiteral("Alle Ordner"));
        QCOMPARE(find->SearchingText, QStringLiteral("Suche..."));
        QCOMPARE(find->resultsLabel->text(), QStringLiteral("Treffer:"));
        search(QStringLiteral("zebra"));
        // Stays English in a German window: with "Gefunden" alone the number of hits would be
        // lost.
        QCOMPARE(find->resultsLabel->text(), QStringLiteral("Found 3 record(s)"));
        ReleaseLanguageFile();
    }

    // Checks the printed list as a document, without a printer: a heading first and a table as the
    // third item, with a mark picture and a caption in each hit's row.
    void report()
    {
        find->searchInComboBox->setCurrentIndex(1);
        search(QStringLiteral("zebra"));
        QStringList captions;
        for (const SearchHit &hit : find->resultsModel->hits())
            captions.append(hit.Caption);
        richtext::RichDocument document(richtext::StyleSheet::standard());
        BuildFindReport(document, find->ResultsLabelText, QStringLiteral("Title"), captions,
                        QImage(16, 16, QImage::Format_ARGB32));
        QCOMPARE(document.itemCount(), 3);
        QCOMPARE(document.items().at(0).text, QStringLiteral("Search results:"));
        QCOMPARE(document.items().at(0).textStyle, 3);
        const richtext::Table *table = document.items().at(2).table();
        QVERIFY(table);
        // One header row and the three "zebra" hits. Table row 1 therefore carries captions.at(0),
        // which is the offset in the loop below.
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->cell(0, 1)->items.at(0).text, QStringLiteral("Title"));
        QCOMPARE(table->cell(0, 1)->items.at(0).textStyle, 2);
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(table->cell(row, 1)->items.at(0).text, captions.at(row - 1));
            QVERIFY(table->cell(row, 0)->items.at(0).isPicture());
        }
        QCOMPARE(table->properties().cellBorderColor, QColor(0xF4, 0xF4, 0xF4));
    }

private:
    // Searches as a user would and returns the IDs in list order. The hits are read straight after
    // the click, so the search has to finish within it. Clicking a disabled button does nothing,
    // so for blank text this would return the hits of the search before.
    QList<int> search(const QString &text)
    {
        find->textComboBox->setEditText(text);
        find->findButton->click();
        QList<int> ids;
        for (const SearchHit &hit : find->resultsModel->hits())
            ids.append(hit.ID);
        return ids;
    }
    // Runs the literal search without the window and without the table of case forms, which
    // std::nullopt stands for. The statement then has to find the same entries by another route.
    // The result is sorted by ID and not by date.
    QList<int> idsWithoutCaseForms(const QString &text, bool wholeWords)
    {
        SearchRequest request;
        request.Text = text;
        request.WholeWords = wholeWords;
        fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        // The text is folded by the engine within the same transaction, not by Qt, whose case
        // rules may differ for letters such as "İ".
        const SearchStatement statement
            = BuildSearchStatement(request, EntrySearch(t, request).foldedText(), {}, std::nullopt);
        fb::Statement query(t, statement.sql);
        for (const auto &[name, value] : statement.params)
            query.setParam(name, value);
        QList<int> ids;
        query.open();
        while (query.next())
            ids.append(query.value(0).toInt());
        query.close();
        t.commit();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Runs one statement without parameters and commits it, so that transactions started later see
    // the change. Used for fixed SQL; texts go through setText().
    void exec(const QString &sql)
    {
        fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement(t, sql).execute();
        t.commit();
    }
    // Returns the first column of the first row, or an invalid QVariant if there is no row. The
    // value is taken before the query is closed.
    QVariant scalar(const QString &sql)
    {
        fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement query(t, sql);
        query.open();
        const QVariant value = query.next() ? query.value(0) : QVariant();
        query.close();
        t.commit();
        return value;
    }
    // Writes the plain text that searches read and leaves the stored document alone. The text is
    // bound, so entries with quotes such as 103 arrive unchanged.
    void setText(int id, const QString &text)
    {
        fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement update(t, QStringLiteral("update Diary set Diary_Text = :Text where ID = :ID"));
        update.setParam(QStringLiteral("Text"), text);
        update.setParam(QStringLiteral("ID"), id);
        update.execute();
        t.commit();
    }
    // Writes the document the editor loads, in its native format, and leaves the searched text
    // alone. A test that opens a hit needs both to contain the words it looks for.
    void setDocument(int id, const QString &text)
    {
        richtext::RichDocument document;
        document.addText(text);
        fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement update(t, QStringLiteral("update Diary set Diary_Data = :Data where ID = :ID"));
        update.setParam(QStringLiteral("Data"), richtext::NativeStream::save(document));
        update.setParam(QStringLiteral("ID"), id);
        update.execute();
        t.commit();
    }

    // Declared in the order of creation, so that even without cleanup() the window would go first
    // and the diary last.
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
    // Not owned. It is set to FindFrm by init() and again by tests that reopen the window, and it
    // is left dangling once that window is deleted.
    TFindFrm *find = nullptr;
};

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFindForm)
#include "tst_findform.moc"
