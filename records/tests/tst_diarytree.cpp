/*
 * Turns hand-made diary rows into a loaded view and checks what becomes of them: tree nodes,
 * calendar events, enabled commands, filters, categories, user rights and the choice of the open
 * diary. A typical test inserts rows through the environment, calls its reload so that the tree is
 * rebuilt from the database, and then reads the outcome through the view, the lookup functions or
 * plain SQL. The environment owns the data module, the view and the diary, so rights, filter and
 * selection are state shared by the calls within one test. Settings that steer loading, such as
 * the acting user or the filter, have to be in place before the reload.
 */
#include "RecordsTestEnv.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/RecordQueries.h"
#include "records/TreeLoading.h"
#include "tests/support/BidiTitles.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTest>

#include <ctime>

namespace {

// The command is dereferenced without a check, so the name has to be one that the view knows.
bool enabled(const TDiaryView &view, const char *name)
{
    return view.Command(QLatin1String(name))->isEnabled();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init before and cleanup
// after each one and each data row. A slot whose name ends in _data is no test itself: it supplies
// the rows for the slot of the same name.
class TestDiaryTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // An answer queued by an earlier test but never used would otherwise be given to the first
        // message box of this one.
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        QVERIFY(m->dm.connection.diary.isConnected());
    }
    // Frees the environment before init builds the next. Without the reset, the assignment in init
    // would construct the new one while the old one was still alive.
    void cleanup() { m.reset(); }

    void emptyDiaryShowsRootAndBin()
    {
        TDiaryTree &tree = *m->view.dxTreeDiary;
        // No row was added, so both nodes come from the loading itself: 0 is the root and -1 the
        // bin. RecordExists finds neither of them, as existenceAndSortNumbers shows.
        QCOMPARE(m->shownIds(), (QList<int>{0, -1}));
        QCOMPARE(tree.Root()->Caption, QStringLiteral("Diary"));
        QCOMPARE(tree.Root()->Item(0)->Caption, QStringLiteral("Deleted Items"));
        QCOMPARE(tree.Root()->Item(0)->ImageIndex, 47);
        QVERIFY(tree.IsExpanded(tree.Root()));
        QCOMPARE(tree.FocusedNode(), tree.Root());
        QCOMPARE(tree.Tag, 0);
        // Opening names the diary after its file.
        QCOMPARE(m->dm.CurrentDatabasePath, m->path);
    }

    // Compares two renderings of the same tree, one before and one after the node gets a picture
    // of a colour that the tree does not otherwise show.
    void folderPictureIsDrawnInPlaceOfItsImage()
    {
        m->add({10, 0, 0, QStringLiteral("Work")});
        m->reload();
        TDiaryTree &tree = *m->view.dxTreeDiary;
        TDiaryTreeNode *work = FindTreeNodeById(QStringLiteral("10"));
        QVERIFY(work);
        // A single pixel of exactly this colour is enough, so the check does not depend on where
        // the picture is drawn or how far it is scaled.
        const auto hasPicturePixels = [&tree] {
            const QImage shot = tree.viewport()->grab().toImage();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixelColor(x, y) == QColor(Qt::magenta))
                        return true;
            return false;
        };
        tree.resize(300, 200);
        // The baseline: if the tree already showed magenta somewhere, the last check would pass
        // without any picture being drawn.
        QVERIFY(!hasPicturePixels());
        QImage picture(20, 20, QImage::Format_ARGB32);
        picture.fill(Qt::magenta);
        // The standard image is taken away and the node becomes the owner of a copy of the
        // picture. Both fields are set directly on the node, with no reload, so the view is told
        // to repaint afterwards.
        work->ImageIndex = -1;
        work->Data.Picture = std::make_unique<QImage>(picture);
        tree.viewport()->update();
        QVERIFY(hasPicturePixels());
    }

    void nodesFollowTheirRows()
    {
        // The fields of a row are, in order: ID, owner ID, type (0 folder, 1 entry), title, users
        // with access, deleted flag, users for whom it is expanded, categories, date and sort
        // number. Trailing fields can be left out.
        m->add({10, 0, 0, QStringLiteral("Work")});
        m->add({11, 10, 1, QStringLiteral("Meeting"), {}, false, {}, {}, QDateTime(QDate(2026, 3, 2), QTime())});
        m->add({12, 10, 1, QString(), {}, false, {}, {}, QDateTime(QDate(2026, 3, 3), QTime(14, 30))});
        m->exec(QStringLiteral("update Diary set Has_Attachment = TRUE, Has_Multimedia = TRUE where ID = 11"));
        m->add({13, 0, 0, QStringLiteral("Pictured")});
        m->exec(QStringLiteral("update Diary set FImage_Index = 0, FImage = x'00112233' where ID = 13"));
        m->reload();
        const TDiaryTreeNode *work = FindTreeNodeById(QStringLiteral("10"));
        QVERIFY(work);
        QCOMPARE(work->ImageIndex, 1);
        // 46 goes with the attachment and multimedia flags set above; entry 12, which has neither,
        // gets 43 below.
        QCOMPARE(FindTreeNodeById(QStringLiteral("11"))->ImageIndex, 46);
        // An untitled entry shows its date, with the time it carries.
        const TDiaryTreeNode *untitled = FindTreeNodeById(QStringLiteral("12"));
        QCOMPARE(untitled->Caption, EntryDateCaption(QDateTime(QDate(2026, 3, 3), QTime(14, 30))));
        // The line above compares the caption with the result of EntryDateCaption, so it would
        // also pass if that function dropped the time. 3 March 2026 contains no 14, so a match
        // here has to be the hour.
        QVERIFY(untitled->Caption.contains(QLatin1String("14")));
        QCOMPARE(untitled->ImageIndex, 43);
        // Bytes that are no picture leave the folder its standard image.
        QCOMPARE(FindTreeNodeById(QStringLiteral("13"))->ImageIndex, 1);
        QVERIFY(!FindTreeNodeById(QStringLiteral("13"))->Data.Picture);
        // Folders before entries, the bin after the other folders.
        const TDiaryTreeNode *root = m->view.dxTreeDiary->Root();
        // 13 comes before 10 although it was added later, which fits the titles Pictured and Work
        // and not the order of insertion.
        QCOMPARE(root->Item(0)->Data.ID, 13);
        QCOMPARE(root->Item(1)->Data.ID, 10);
        QCOMPARE(root->Item(2)->Data.ID, -1);
        // One calendar event per entry, shown for its folder only.
        QCOMPARE(m->view.calendarStorage.EventCount(), 2);
        const TSchedulerEvent *event = m->view.calendarStorage.Find(QStringLiteral("11"));
        QCOMPARE(event->OwnerID, QStringLiteral("10"));
        // The event runs from midnight to the next midnight, here from 2 March 00:00 to 3 March
        // 00:00. The end does not belong to the event, a rule that DayHasEntries depends on.
        QCOMPARE(event->Finish, event->Start.addDays(1));
    }

    // A title holding bidirectional controls is shown isolated and in its
    // stored order (an override cannot turn "gnp.exe" into "exe.png"); the
    // title kept in the diary, in the node and in the editing role stays as
    // typed. Other titles, right-to-left letters too, are shown as they are.
    void bidiTitlesAreShownIsolated_data()
    {
        // Has to come first, because it declares the title and shown columns that the row below
        // fills and the test fetches.
        AddBidiTitleRows();
        QTest::newRow("right-to-left letters")
            << QStringLiteral("\u05E9\u05DC\u05D5\u05DD") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    }
    void bidiTitlesAreShownIsolated()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        m->add({10, 0, 0, title});
        m->add({11, 10, 1, title, {}, false, {}, {}, QDateTime(QDate(2026, 3, 2), QTime())});
        m->reload();
        TDiaryTree &tree = *m->view.dxTreeDiary;
        // The folder and the entry carry the same title, so both kinds of node are checked against
        // the same expected text.
        for (const char *id : {"10", "11"}) {
            const TDiaryTreeNode *node = FindTreeNodeById(QLatin1String(id));
            QVERIFY(node);
            QCOMPARE(node->Caption, title);
            const QModelIndex index = tree.Model()->indexOf(node);
            QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
            QCOMPARE(index.data(Qt::EditRole).toString(), title);
        }
        QCOMPARE(m->scalar(QStringLiteral("select Title from Diary where ID = 11")).toString(), title);
    }

    // Loads the same five rows as three different viewers. A row is shown when its own access text
    // admits the user and the folder above it is shown too.
    void restrictedFolderHidesItsSubtree()
    {
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        // An access text lists each user as u, the ID and a semicolon, followed by a line break. A
        // row without such a text is open to everybody.
        m->add({10, 0, 0, QStringLiteral("Ben's"), QStringLiteral("u3;\r\n")});
        m->add({11, 10, 1, QStringLiteral("shared with Anna"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->add({12, 0, 1, QStringLiteral("public")});
        m->add({13, 0, 1, QStringLiteral("Anna's"), QStringLiteral("u2;\r\n")});
        // This text begins with u2, so a search without the closing semicolon would show the entry
        // to user 2 as well.
        m->add({14, 0, 1, QStringLiteral("u21 only"), QStringLiteral("u21;\r\n")});
        m->actAsUser(2);
        m->reload();
        QList<int> ids = m->shownIds();
        std::sort(ids.begin(), ids.end());
        // Entry 11 names Anna, but its folder 10 admits Ben alone, so she does not get it. 12 is
        // public, 13 is hers, and 14 belongs to user 21. The IDs are sorted because the order of
        // the nodes is not the point here.
        QCOMPARE(ids, (QList<int>{-1, 0, 12, 13}));
        m->actAsUser(3);
        m->reload();
        ids = m->shownIds();
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (QList<int>{-1, 0, 10, 11, 12}));
        // Who sees all users' data sees every row.
        m->dm.rights.CanSeeAllUsersData = true;
        m->reload();
        // The five rows plus the root and the bin.
        QCOMPARE(m->shownIds().size(), 7);
    }

    void categoryFilter_data()
    {
        QTest::addColumn<QStringList>("filter");
        // Expected IDs are listed in ascending order, since the test sorts what it finds before
        // comparing.
        QTest::addColumn<QList<int>>("entries");
        QTest::newRow("no filter") << QStringList() << QList<int>{21, 22, 23, 24};
        // Must not bring in 23: its text c12; ends in the same characters as c2; and differs just
        // in what stands before them.
        QTest::newRow("category 2") << QStringList{"2"} << QList<int>{22, 24};
        QTest::newRow("no category") << QStringList{"0"} << QList<int>{21};
        // The terms of a filter are alternatives: 21 matches through "0", which stands for having
        // no category, and 24 through 5.
        QTest::newRow("no category or 5") << QStringList{"0", "5"} << QList<int>{21, 24};
        QTest::newRow("category 12") << QStringList{"12"} << QList<int>{23};
    }
    void categoryFilter()
    {
        QFETCH(QStringList, filter);
        QFETCH(QList<int>, entries);
        m->add({20, 0, 0, QStringLiteral("empty folder")});
        m->add({21, 0, 1, QStringLiteral("none")});
        m->add({22, 0, 1, QStringLiteral("two"), {}, false, {}, QStringLiteral("c2;\r\n")});
        m->add({23, 0, 1, QStringLiteral("twelve"), {}, false, {}, QStringLiteral("c12;\r\n")});
        // Category 2 stands second here, after a line break, so it has to be found at a place
        // other than the start of the text.
        m->add({24, 0, 1, QStringLiteral("two and five"), {}, false, {}, QStringLiteral("c5;\r\nc2;\r\n")});
        // Has to be set before the reload, which leaves out the entries that do not match.
        m->dm.categories.filter = filter;
        m->reload();
        QList<int> shown;
        for (const TDiaryTreeNode *node : m->view.dxTreeDiary->AllNodes())
            if (node->IsEntry())
                shown.append(node->Data.ID);
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, entries);
        // Folders are never filtered, and the memory test agrees with the SQL.
        QVERIFY(FindTreeNodeById(QStringLiteral("20")));
        // The categories of entries 21 to 24 in that order, as bare IDs without the stored c and
        // semicolon. Index 1 is {"2"} and stands for entry 22, so under the filter "2" both sides
        // of the comparison are true.
        const QList<QStringList> categories{{}, {"2"}, {"12"}, {"5", "2"}};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(MatchesCategoryFilter(categories.at(i)), entries.contains(21 + i));
    }

    // A row is shown when its deleted flag agrees with its place: set below the bin, clear
    // elsewhere. The rows cover both ways of breaking that rule.
    void recycleBinRules()
    {
        m->add({30, 0, 0, QStringLiteral("kept")});
        m->add({31, 0, 1, QStringLiteral("deleted under the root"), {}, true});
        m->add({32, -1, 0, QStringLiteral("binned folder"), {}, true});
        m->add({33, 32, 1, QStringLiteral("binned entry"), {}, true});
        m->add({34, 32, 1, QStringLiteral("not deleted below the bin"), {}, false});
        m->reload();
        QList<int> ids = m->shownIds();
        std::sort(ids.begin(), ids.end());
        // 31 is missing because it is deleted but still under the root, and 34 because it lies
        // below the bin without being deleted.
        QCOMPARE(ids, (QList<int>{-1, 0, 30, 32, 33}));
        QVERIFY(IsInRecycleBin(FindTreeNodeById(QStringLiteral("33"))));
        // The bin counts as being inside itself, while a null node, checked last, counts as being
        // outside.
        QVERIFY(IsInRecycleBin(FindTreeNodeById(QStringLiteral("-1"))));
        QVERIFY(!IsInRecycleBin(FindTreeNodeById(QStringLiteral("0"))));
        QVERIFY(!IsInRecycleBin(FindTreeNodeById(QStringLiteral("30"))));
        QVERIFY(!IsInRecycleBin(nullptr));
    }

    void expandedStateIsPerUser()
    {
        m->addUser(2, QStringLiteral("anna"));
        // The first term is for user 11 and the second for user 1. The state therefore has to be
        // found behind another term, and u11; must not be taken for u1;.
        m->add({40, 0, 0, QStringLiteral("open for SYSDBA"), {}, false, QStringLiteral("u11;\r\nu1;\r\n")});
        m->add({41, 40, 1, QStringLiteral("child")});
        m->reload();
        QVERIFY(m->view.dxTreeDiary->IsExpanded(FindTreeNodeById(QStringLiteral("40"))));
        m->actAsUser(2);
        m->reload();
        // The text names neither user 2 nor a term that could pass for one, so the same folder
        // comes up collapsed.
        QVERIFY(!m->view.dxTreeDiary->IsExpanded(FindTreeNodeById(QStringLiteral("40"))));
    }

    void rememberedNodeIsTheFolder()
    {
        m->add({50, 0, 0, QStringLiteral("folder")});
        m->add({51, 50, 1, QStringLiteral("entry")});
        // The argument is the ID of the node to focus after loading. Focusing an entry makes its
        // folder the current one, so 51 is focused while 50 is current and gets stored.
        m->reload(QStringLiteral("51"));
        QCOMPARE(m->view.dxTreeDiary->FocusedNode()->Data.ID, 51);
        QCOMPARE(m->view.CurrentDiaryID, 50);
        QCOMPARE(
            m->scalar(QStringLiteral("select Node_ID from Selected_Items where User_ID = 1 and Data_ID = 1")).toInt(),
            50);
        m->view.dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("-1")));
        QCOMPARE(
            m->scalar(QStringLiteral("select Node_ID from Selected_Items where User_ID = 1 and Data_ID = 1")).toInt(),
            -1);
        // The second selection replaced the stored node of this user and did not add another row.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Selected_Items")).toInt(), 1);
        // The next open of the diary comes back to it.
        m->dm.ReloadDatabaseContent();
        QCOMPARE(m->view.dxTreeDiary->FocusedNode()->Data.ID, -1);
    }

    void reloadKeepsTheOpenEntryElseTheFolder()
    {
        m->add({60, 0, 0, QStringLiteral("folder")});
        m->add({61, 60, 1, QStringLiteral("entry")});
        m->reload(QStringLiteral("61"));
        // Set by hand, as no entry is opened in an editor here. ReloadDiaryTree takes no ID and
        // finds its way back from what the view holds: first the open entry, then the current
        // folder.
        m->view.CurrentEntryID = QStringLiteral("61");
        ReloadDiaryTree();
        QCOMPARE(m->view.dxTreeDiary->FocusedNode()->Data.ID, 61);
        // Filtered out: the calendar's folder is focused instead.
        m->dm.categories.filter = {QStringLiteral("3")};
        ReloadDiaryTree();
        // Entry 61 has no category, so the filter 3 drops it; its folder 60 is exempt from
        // filtering and takes the focus.
        QCOMPARE(m->view.dxTreeDiary->FocusedNode()->Data.ID, 60);
        QVERIFY(m->view.Command(QStringLiteral("dxBarButtonFilterByCategory"))->isChecked());
    }

    void daysAndEntriesOfTheCalendar()
    {
        m->add({70, 0, 0, QStringLiteral("folder")});
        m->add({71, 70, 1, QStringLiteral("morning"), {}, false, {}, {}, QDateTime(QDate(2026, 4, 10), QTime(9, 15))});
        m->add({72, 0, 1, QStringLiteral("other folder"), {}, false, {}, {}, QDateTime(QDate(2026, 4, 11), QTime())});
        // Focusing folder 70 makes it the one whose entries the calendar shows, which leaves out
        // entry 72 under the root.
        m->reload(QStringLiteral("70"));
        TDiaryView &view = m->view;
        view.SelectedDate = QDate(2026, 4, 10);
        QVERIFY(DayHasEntries());
        // An entry whose date carries a time of day is found by its day.
        QCOMPARE(FindEntryNodeByDate(QDate(2026, 4, 10)), FindTreeNodeById(QStringLiteral("71")));
        // The previous day's all-day event ends at midnight and does not count.
        view.SelectedDate = QDate(2026, 4, 11);
        QVERIFY(!DayHasEntries());
        // Entry 72 does have this date, but it lies outside the current folder, so it is not
        // found.
        QVERIFY(!FindEntryNodeByDate(QDate(2026, 4, 11)));
    }

    void calendarDaysInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone"); // "-": TZ unset
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        // This day has 23 hours in Berlin. Adding 24 hours to its midnight would give 01:00 on 30
        // March, and the event would spill into a second day.
        QTest::newRow("Berlin, midnight of the spring change")
            << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(0, 0);
        QTest::newRow("Berlin, afternoon of the spring change")
            << QByteArray("Europe/Berlin") << QDate(2026, 3, 29) << QTime(14, 30);
        // This day has 25 hours, so midnight plus 24 hours would be 23:00 on the same day, short
        // of the day's end.
        QTest::newRow("Berlin, the autumn change") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25) << QTime(0, 0);
        // 23:30 here is 04:30 on 8 March in UTC, so a day taken from UTC would be one too late.
        QTest::newRow("New York, late on the day before the change")
            << QByteArray("America/New_York") << QDate(2026, 3, 7) << QTime(23, 30);
        QTest::newRow("unset") << QByteArray("-") << QDate(2026, 10, 25) << QTime(0, 0);
    }

    // The tree and the calendar show an entry's day as local time shows it,
    // whatever the zone and its clock changes.
    void calendarDaysInEveryZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        // Read before TZ is touched. qgetenv returns an empty array for an unset variable too, so
        // the flag is needed to restore an unset TZ as unset and not as empty.
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        struct Restore
        {
            QByteArray value;
            bool set;
            // The failing branch of QVERIFY and QCOMPARE returns from the test. The destructor
            // puts the zone back on that path as well, so later tests do not run in the wrong one.
            ~Restore()
            {
                if (set)
                    qputenv("TZ", value);
                else
                    qunsetenv("TZ");
                tzset();
            }
        } restore{qgetenv("TZ"), wasSet};
        if (zone == "-")
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        // Makes the C library read TZ again. It has to follow the change and precede the first
        // local time built below.
        tzset();

        const QDateTime date(day, time, Qt::LocalTime);
        m->add({80, 0, 0, QStringLiteral("folder")});
        m->add({81, 80, 1, QString(), {}, false, {}, {}, date});
        m->reload(QStringLiteral("80"));
        const TDiaryTreeNode *entry = FindTreeNodeById(QStringLiteral("81"));
        QVERIFY(entry);
        QCOMPARE(entry->Caption, EntryDateCaption(date));
        QCOMPARE(entry->Data.Date, date);
        const TSchedulerEvent *event = m->view.calendarStorage.Find(QStringLiteral("81"));
        QVERIFY(event);
        // The event starts at midnight even when the entry carries a time: 14:30 stays in the
        // node's date, but the event begins at 00:00.
        QCOMPARE(event->Start, QDateTime(day, QTime(0, 0), Qt::LocalTime));
        QCOMPARE(event->Finish, QDateTime(day.addDays(1), QTime(0, 0), Qt::LocalTime));
        QCOMPARE(m->view.calendarStorage.EventDays(), QList<QDate>{day});
        m->view.SelectedDate = day;
        QVERIFY(DayHasEntries());
        // An end that overshoots midnight would show up on the following day, and a start that
        // falls before it on the preceding day, so both neighbours are checked.
        m->view.SelectedDate = day.addDays(1);
        QVERIFY(!DayHasEntries());
        m->view.SelectedDate = day.addDays(-1);
        QVERIFY(!DayHasEntries());
    }

    // Folder 80 holds the subfolder 81 and then the entries 82, 83 and 84, so each move has to
    // step over or stop at something that is not an entry.
    void navigation()
    {
        TDiaryView &view = m->view;
        m->add({80, 0, 0, QStringLiteral("A folder")});
        m->add({81, 80, 0, QStringLiteral("sub")});
        m->add({82, 80, 1, QStringLiteral("a first")});
        m->add({83, 80, 1, QStringLiteral("b second")});
        m->add({84, 80, 1, QStringLiteral("c third")});
        m->reload(QStringLiteral("0"));
        // The root: no first/previous, next/last only when its last child is an entry.
        QVERIFY(!enabled(view, "cxButtonFirst"));
        QVERIFY(!enabled(view, "cxButtonNext"));
        QVERIFY(!enabled(view, "dxBarButtonRenameFolder"));
        view.dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("80")));
        QVERIFY(enabled(view, "cxButtonNext"));
        QVERIFY(enabled(view, "dxBarButtonRenameFolder"));
        QVERIFY(!enabled(view, "dxBarButtonRename")); // nothing stored in the editor
        // Next from a folder goes to its first entry, Last to its last child.
        NavigateEntries(QStringLiteral("cxButtonNext"));
        QCOMPARE(view.dxTreeDiary->FocusedNode()->Data.ID, 82);
        QVERIFY(!enabled(view, "cxButtonPrev")); // the previous sibling is a folder
        QVERIFY(enabled(view, "cxButtonNext"));
        NavigateEntries(QStringLiteral("cxButtonLast"));
        QCOMPARE(view.dxTreeDiary->FocusedNode()->Data.ID, 84);
        QVERIFY(!enabled(view, "cxButtonNext"));
        QVERIFY(enabled(view, "cxButtonPrev"));
        NavigateEntries(QStringLiteral("cxButtonPrev"));
        QCOMPARE(view.dxTreeDiary->FocusedNode()->Data.ID, 83);
        NavigateEntries(QStringLiteral("cxButtonFirst"));
        // First means the first entry: the subfolder 81 stands before it and is passed over.
        QCOMPARE(view.dxTreeDiary->FocusedNode()->Data.ID, 82);
        // With no entry before this one the call leaves the focus where it is, and so does the
        // unknown name below.
        NavigateEntries(QStringLiteral("cxButtonPrev"));
        QCOMPARE(view.dxTreeDiary->FocusedNode()->Data.ID, 82);
        NavigateEntries(QStringLiteral("somethingElse"));
        QCOMPARE(view.dxTreeDiary->FocusedNode()->Data.ID, 82);
        // Move Up/Down only with the manual sort, never on the bin.
        QVERIFY(!enabled(view, "dxBarButtonFMoveUp"));
        view.Command(QStringLiteral("dxBarButtonFManual"))->setChecked(true);
        // Called by hand after the sort command is checked, so that the buttons are worked out
        // again. Selecting a node, as below, needs no such call.
        UpdateNavigationButtons();
        QVERIFY(enabled(view, "dxBarButtonFMoveUp"));
        view.dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("-1")));
        QVERIFY(!enabled(view, "dxBarButtonFMoveUp"));
    }

    // No reload takes place, so these functions answer from the database and not from the tree.
    void existenceAndSortNumbers()
    {
        m->add({90, 0, 0, QStringLiteral("f"), {}, false, {}, {}, {}, 4});
        m->add({91, 90, 1, QStringLiteral("e1"), {}, false, {}, {}, {}, 7});
        m->add({92, -1, 1, QStringLiteral("binned"), {}, true, {}, {}, {}, 3});
        QVERIFY(RecordExists(QStringLiteral("91")));
        QVERIFY(!RecordExists(QStringLiteral("999")));
        // The root and the bin are nodes without a row, so they do not exist in this sense.
        QVERIFY(!RecordExists(QStringLiteral("0")));
        QVERIFY(!RecordExists(QStringLiteral("-1")));
        // The result is the next free number and not the highest one in use: entry 91 has 7, so 8
        // comes back. Folders and entries under the same owner are counted apart, and a group
        // without rows starts at 1.
        QCOMPARE(GetMaxSortNo(QStringLiteral("90"), 1), 8);
        QCOMPARE(GetMaxSortNo(QStringLiteral("90"), 0), 1); // only entries there
        QCOMPARE(GetMaxSortNo(QStringLiteral("0"), 0), 5);
        // Deleted rows count too: 92 has 3, which gives 4.
        QCOMPARE(GetMaxSortNo(QStringLiteral("-1"), 1), 4);
        QCOMPARE(GetMaxSortNo(QStringLiteral("555"), 1), 1);
    }

    void categoriesCache()
    {
        TDatabasesDM &dm = m->dm;
        dm.LoadCategories();
        QVERIFY(dm.categories.records.isEmpty());
        // An ID of 0 asks for a new category, and the call returns the ID it was given. The colour
        // is read back further down to show that it survives saving and loading.
        const int first = dm.SaveCategory(0, QStringLiteral("Work"), 536870911);
        const int second = dm.SaveCategory(0, QStringLiteral("Home"), 0x00FF00);
        QVERIFY(first > 0 && second > first);
        QCOMPARE(m->scalar(QStringLiteral("select R_No from Categories where ID = %1").arg(first)).toInt(), 1);
        QVERIFY(dm.MoveCategory(QString::number(first), QString::number(second)));
        // The cache shows the new order at once; the load that follows proves that the order was
        // stored as well.
        QCOMPARE(dm.categories.ids.first(), QString::number(second));
        dm.LoadCategories();
        QCOMPARE(dm.categories.ids, (QStringList{QString::number(second), QString::number(first)}));
        QCOMPARE(dm.categories.CachedCategory(QString::number(first))->Color, 536870911);
        // An edit of a category deleted meanwhile becomes a new one, placed last.
        m->exec(QStringLiteral("delete from Categories where ID = %1").arg(second));
        const int renamed = dm.SaveCategory(second, QStringLiteral("Home again"), 5);
        QVERIFY(renamed != second && renamed > 0);
        QCOMPARE(dm.categories.ids.last(), QString::number(renamed));
        // Pruning drops deleted IDs, keeps "0", and clears a filter of deleted IDs only.
        dm.LoadCategories();
        dm.categories.filter = {QStringLiteral("0"), QString::number(second)};
        dm.PruneCategoryFilter();
        QCOMPARE(dm.categories.filter, QStringList{QStringLiteral("0")});
        dm.categories.filter = {QString::number(second)};
        dm.PruneCategoryFilter();
        QVERIFY(dm.categories.filter.isEmpty());
        // Pruning that empties the filter also takes the check mark off the filter command.
        QVERIFY(!m->view.Command(QStringLiteral("dxBarButtonFilterByCategory"))->isChecked());
        QVERIFY(dm.DeleteCategory(QString::number(first)));
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Categories where ID = %1").arg(first)).toInt(), 0);
    }

    void localRightsAndCommands()
    {
        TDatabasesDM &dm = m->dm;
        // The rights of a diary opened locally: everything may be seen and changed, yet the user
        // is no administrator, and the commands for managing users and access stay hidden.
        QVERIFY(dm.rights.CanSeeAllUsersData && dm.rights.CanChangeData && dm.rights.CanChangeCategories);
        QVERIFY(!dm.rights.IsAdministrator);
        QCOMPARE(dm.rights.CurrentUserName, QStringLiteral("SYSDBA"));
        TDiaryView &view = m->view;
        QVERIFY(enabled(view, "dxBarButtonBackup"));
        QVERIFY(enabled(view, "dxBarButtonPasswordProtection"));
        QVERIFY(!view.Command(QStringLiteral("dxBarButtonUsersManagement"))->isVisible());
        QVERIFY(!view.Command(QStringLiteral("dxBarSubItemAccess"))->isVisible());
        QVERIFY(!view.Command(QStringLiteral("dxBarButtonInfo"))->isVisible());
        // isHidden reports that the box itself was hidden, while isVisible would also be false
        // merely because its window is not on screen.
        QVERIFY(view.accessComboBox->isHidden());
        // Without the right to change data the tree is read-only and the commands off.
        dm.rights.CanChangeData = false;
        // Carries the changed right over to the widgets; setting the field is not enough for that.
        dm.ApplyUserRightsToUI();
        QVERIFY(view.dxTreeDiary->IsReadOnly());
        QVERIFY(!enabled(view, "dxBarButtonNewFolder"));
        QVERIFY(!enabled(view, "dxBarButtonPasteRecord"));
        QCOMPARE(dm.rights.GetUserDisplayName(1), QStringLiteral("SYSDBA"));
        QCOMPARE(dm.rights.GetUserDisplayName(0), QString());
        QCOMPARE(dm.rights.GetUserDisplayName(77), QString());
    }

    void openingFailuresBringThePreviousDiaryBack()
    {
        TDatabasesDM &dm = m->dm;
        // A missing file.
        TDatabaseObject missing;
        missing.Protocol = QStringLiteral("Local");
        missing.Database = m->env.path(QStringLiteral("nowhere.qlrn"));
        // Queued before the call, because the message box appears while OpenDatabase is still
        // running.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabase(&missing, true, true, false);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Database not found."));
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.IsActiveDatabase(m->diary));

        // Another diary opens, with its own content.
        const QString other = m->env.path(QStringLiteral("other.qlrn"));
        QVERIFY(dm.CreateDatabase(QString(), QString(), other, false));
        TDatabaseObject held;
        held.Protocol = QStringLiteral("Local");
        held.Database = other;
        dm.OpenDatabase(&held, true, true, false);
        QVERIFY(dm.IsActiveDatabase(&held));
        // The new diary is empty, so no node of the former one has stayed behind.
        QCOMPARE(m->shownIds(), (QList<int>{0, -1}));
    }

    void openingByPath()
    {
        TDatabasesDM &dm = m->dm;
        QVERIFY(dm.CreateDatabase(QString(), QString(), vcl::ProgramPath(QStringLiteral("notes.qlrn")), false));
        // Counted after the diary was created, so the increase checked below comes from opening
        // it.
        const int known = int(dm.DatabaseList.size());
        // A bare file name is taken beside the executable.
        dm.OpenDatabaseFile(QStringLiteral("notes.qlrn"));
        QCOMPARE(dm.CurrentDatabasePath, vcl::ProgramPath(QStringLiteral("notes.qlrn")));
        QCOMPARE(int(dm.DatabaseList.size()), known + 1);
        // The open diary again: nothing happens, nothing is shown.
        const int shown = vcl::MessageBox::shownCount();
        // The full path is recognised as the diary opened above by its bare name, so it is not
        // listed twice.
        dm.OpenDatabaseFile(vcl::ProgramPath(QStringLiteral("notes.qlrn")));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(int(dm.DatabaseList.size()), known + 1);
        // Another type or a missing file: nothing either.
        dm.OpenDatabaseFile(m->env.path(QStringLiteral("missing.qlrn")));
        QCOMPARE(dm.CurrentDatabasePath, vcl::ProgramPath(QStringLiteral("notes.qlrn")));
        // While a message box is up: the warning, nothing opened.
        vcl::MessageShowing = true;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabaseFile(m->path);
        // Cleared before the checks, since a failing check returns at once and would leave this
        // global set for later tests.
        vcl::MessageShowing = false;
        QVERIFY(vcl::MessageBox::lastText().startsWith(QLatin1String("Before continuing, please close all Quillora")));
        QCOMPARE(dm.CurrentDatabasePath, vcl::ProgramPath(QStringLiteral("notes.qlrn")));
        // The same call now succeeds, which shows that the flag alone had held it back.
        dm.OpenDatabaseFile(m->path);
        QCOMPARE(dm.CurrentDatabasePath, m->path);
    }

private:
    std::unique_ptr<RecordsTestEnv> m;
};

// Generates main with an application object for the widgets. The moc output is included below
// because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestDiaryTree)
#include "tst_diarytree.moc"
