/*
 * Moves, deletes, re-dates and reorders diary records in a test database and checks that rows,
 * tree and calendar agree afterwards. Each test starts from the same small tree, built anew by
 * init and torn down by cleanup. A test hands tree nodes to the function under test, reads the
 * stored rows back through the SQL helpers at the end of the class and compares them with the
 * nodes still in memory. Rows added by SQL need a reload before their nodes can be used, and an
 * answer to a message box has to be set before the call that shows it.
 */
#include "RecordsTestEnv.h"

#include "platform/vcl/MessageBox.h"
#include "records/MarkerList.h"
#include "records/MoveRecords.h"
#include "records/TreeLoading.h"

#include <QAction>
#include <QTest>

// The tree as loaded: 10 "Home" with entries 11, 12 and folder 13 (entry 14
// inside), 20 "Work" with entries 21 (sort 5) and 22 (sort 7).
class TestMoveRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The prepared answer is static state that outlives the environment, so it is dropped first;
    // an answer left over from one test would otherwise be given in the next.
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        m->add({10, 0, 0, QStringLiteral("Home")});
        // The fields used here are ID, owner, type (0 folder, 1 entry), title and users, then the
        // date and the sort number as the last two.
        m->add({11, 10, 1, QStringLiteral("eleven"), {}, false, {}, {}, MarchDay(2), 1});
        // The one entry without a title: its caption is made from its date, which
        // droppingEntriesOnADay relies on.
        m->add({12, 10, 1, QString(), {}, false, {}, {}, MarchDay(3), 2});
        m->add({13, 10, 0, QStringLiteral("Sub"), {}, false, {}, {}, {}, 1});
        m->add({14, 13, 1, QStringLiteral("fourteen"), {}, false, {}, {}, MarchDay(4), 1});
        m->add({20, 0, 0, QStringLiteral("Work")});
        m->add({21, 20, 1, QStringLiteral("twenty-one"), {}, false, {}, {}, MarchDay(5), 5});
        m->add({22, 20, 1, QStringLiteral("twenty-two"), {}, false, {}, {}, MarchDay(6), 7});
        // A known old stamp, so that a new one shows.
        m->exec(QStringLiteral("update Diary set Modified = '2020-01-01 10:00:00', Modified_By = 1"));
        m->reload();
        m_boxesBefore = vcl::MessageBox::shownCount();
    }
    // init builds the new environment before its assignment destroys the old one, so without this
    // reset two of them would exist at once.
    void cleanup() { m.reset(); }

    void movingEntriesNumbersThemAfterTheTargetsLast()
    {
        MoveTreeNodes({TreeNode(12), TreeNode(11)}, TreeNode(20));
        QCOMPARE(owner(11), 20);
        QCOMPARE(owner(12), 20);
        // The generator is set to 8, so the moved rows receive 9 and 10.
        QCOMPARE(sortNo(12) + sortNo(11), 19);
        // A sum of 19 with a minimum of 9 leaves just the pair 9 and 10, without fixing which of
        // the two entries comes first.
        QCOMPARE(std::min(sortNo(12), sortNo(11)), 9);
        // The node has to carry the new number without a reload, because later sorting works on
        // the tree in memory.
        QCOMPARE(TreeNode(12)->Data.SortNo, sortNo(12));
        QCOMPARE(TreeNode(11)->Parent(), TreeNode(20));
        QVERIFY(modifiedIsNew(11));
        QVERIFY(m->scalar(QStringLiteral("select Deleted from Diary where ID = 11")).isNull());
        // The calendar keeps its own copy of the owner, as text, so the move has to update it as
        // well.
        QCOMPARE(m->view.calendarStorage.Find(QStringLiteral("11"))->OwnerID, QStringLiteral("20"));
    }

    void aDropOnAnEntryGoesIntoItsFolder()
    {
        // The target 21 is an entry and cannot hold children; its folder 20 takes the moved row.
        MoveTreeNodes({TreeNode(14)}, TreeNode(21));
        QCOMPARE(owner(14), 20);
        QCOMPARE(TreeNode(14)->Parent(), TreeNode(20));
        // The first moved row of a type into an empty folder gets 2.
        MoveTreeNodes({TreeNode(13)}, TreeNode(20));
        // Entries 21 and 22 already hold 5 and 7 here, yet folder 13 gets 2: numbers are counted
        // per type, and no other folder stands in 20.
        QCOMPARE(sortNo(13), 2);
    }

    void impossibleFolderMovesDoNothing_data()
    {
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("target");
        QTest::newRow("onto itself") << 10 << 10;
        // Carrying this out would make 10 the child of 13 and 13 the child of 10, a loop cut off
        // from the root.
        QTest::newRow("into its own subfolder") << 10 << 13;
        // The entry 14 stands for its folder 13, so this is the same loop reached by way of an
        // entry.
        QTest::newRow("onto an entry of its subfolder") << 10 << 14;
        QTest::newRow("the root") << 0 << 20;
        QTest::newRow("Deleted Items") << -1 << 20;
    }
    void impossibleFolderMovesDoNothing()
    {
        QFETCH(int, moved);
        QFETCH(int, target);
        const QList<int> before = m->shownIds();
        // LIST joins ID, owner and number of the rows into one string, so a single comparison
        // shows whether any row was changed.
        const QVariant owners
            = m->scalar(QStringLiteral("select list(ID || ':' || Owner_ID || ':' || Sort_No) from Diary"));
        MoveTreeNodes({TreeNode(moved)}, TreeNode(target));
        QCOMPARE(m->shownIds(), before);
        QCOMPARE(m->scalar(QStringLiteral("select list(ID || ':' || Owner_ID || ':' || Sort_No) from Diary")), owners);
        // Such a move is ignored silently; the user is not told.
        QCOMPARE(vcl::MessageBox::shownCount(), m_boxesBefore);
    }

    void aFolderIntoTheBinAndBackAgain()
    {
        // Acting as user 2 makes the deletion mark distinguishable from the Modified_By of 1 that
        // init wrote.
        m->actAsUser(2);
        m->dm.rights.CanSeeAllUsersData = true;
        MoveTreeNodes({TreeNode(10)}, TreeNode(-1));
        QCOMPARE(owner(10), -1);
        QVERIFY(!m->scalar(QStringLiteral("select Deleted from Diary where ID = 10")).isNull());
        QCOMPARE(m->scalar(QStringLiteral("select Deleted_By from Diary where ID = 10")).toInt(), 2);
        // The marks below the folder, without a new modification stamp.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where ID in (11, 12, 13, 14) and Deleted is not "
                                          "null and Deleted_By = 2"))
                     .toInt(),
                 4);
        // Going into the bin sets the deletion mark but keeps the old stamp of 2020; coming out
        // again, further down, writes a new one.
        QVERIFY(!modifiedIsNew(10));
        QVERIFY(!modifiedIsNew(14));
        QCOMPARE(TreeNode(10)->Parent(), TreeNode(-1));
        // The next sibling takes the focus; the collapsed bin stays collapsed.
        QCOMPARE(m->view.dxTreeDiary->FocusedNode(), TreeNode(20));
        QVERIFY(!m->view.dxTreeDiary->IsExpanded(TreeNode(-1)));

        MoveTreeNodes({TreeNode(10)}, TreeNode(20));
        QCOMPARE(owner(10), 20);
        QVERIFY(modifiedIsNew(10));
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where ID in (10, 11, 12, 13, 14) and (Deleted is "
                                          "not null or Deleted_By is not null)"))
                     .toInt(),
                 0);
        // Entry 14 loses its mark together with the folder, but a new stamp goes to the moved row
        // alone.
        QVERIFY(!modifiedIsNew(14));
        // The owner of 14 was 13 throughout, so the answer depends on where the folders above it
        // stand and not on the entry's own row.
        QVERIFY(!IsInRecycleBin(TreeNode(14)));
    }

    void aLargeFolderIsMarkedInGroups()
    {
        // The block inserts entries 1000 to 2499 in one statement. With them the subtree exceeds
        // the 1000 IDs that one group holds, so marking has to go on past the first group.
        m->exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 1500) do begin "
                               "insert into Diary (ID, Owner_ID, \"TYPE\", Title, Sort_No, Diary_Date) values "
                               "(1000 + :i, 13, 1, 'bulk', :i, '2026-03-09'); i = i + 1; end end"));
        m->reload();
        MoveTreeNodes({TreeNode(10)}, TreeNode(-1));
        // The 1500 new rows and entry 14 make 1501.
        QCOMPARE(
            m->scalar(QStringLiteral("select count(*) from Diary where Owner_ID = 13 and Deleted is not null")).toInt(),
            1501);
        MoveTreeNodes({TreeNode(10)}, TreeNode(0));
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where Deleted is not null")).toInt(), 0);
    }

    void entriesIntoTheBinKeepTheirStampAndLeaveWithANewOne()
    {
        // The focus starts on an entry that is about to leave, which forces the move to choose
        // another node.
        m->view.dxTreeDiary->SelectOnly(TreeNode(12));
        MoveTreeNodes({TreeNode(12), TreeNode(11)}, TreeNode(-1));
        QCOMPARE(owner(11), -1);
        QVERIFY(!modifiedIsNew(11));
        QVERIFY(!m->scalar(QStringLiteral("select Deleted from Diary where ID = 12")).isNull());
        // The first following sibling that did not move: folder 13 sorts
        // before the entries, so none follows; the one before is taken.
        QCOMPARE(m->view.dxTreeDiary->FocusedNode(), TreeNode(13));

        MoveTreeNodes({TreeNode(11)}, TreeNode(13));
        QCOMPARE(owner(11), 13);
        QVERIFY(modifiedIsNew(11));
        QVERIFY(m->scalar(QStringLiteral("select Deleted from Diary where ID = 11")).isNull());
        QVERIFY(m->scalar(QStringLiteral("select Deleted_By from Diary where ID = 11")).isNull());
    }

    void entriesDeletedWhileTheirFolderIsFocusedLeaveItFocused()
    {
        m->view.dxTreeDiary->SelectOnly(TreeNode(20));
        // The focused folder is not among the moved nodes, so the focus has no reason to change
        // although the folder ends up empty.
        MoveTreeNodes({TreeNode(21), TreeNode(22)}, TreeNode(-1));
        QCOMPARE(m->view.dxTreeDiary->FocusedNode(), TreeNode(20));
        QCOMPARE(TreeNode(20)->Count(), 0);
    }

    void aFolderWithHiddenRowsIsNotDeleted()
    {
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        // Only user 3 may see this entry. User 2, who deletes the folder, does not get it in the
        // tree, so it takes a look at the database to find it.
        m->add({15, 13, 1, QStringLiteral("ben's"), QStringLiteral("u3;\r\n")});
        // The user is changed before the reload so that the tree is loaded with that user's view
        // of the rows.
        m->actAsUser(2);
        m->reload();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        MoveTreeNodes({TreeNode(10)}, TreeNode(-1));
        QCOMPARE(vcl::MessageBox::lastText(),
                 QStringLiteral("There are unaccessible objects. You do not have enough "
                                "rights for this operation. Please contact the database "
                                "administrator."));
        QCOMPARE(owner(10), 0);
        // The refusal must not leave the write transaction open, or the next move would run into
        // it.
        QVERIFY(!m->dm.connection.diaryTransaction.isActive());
        // Moving it elsewhere is no deletion and needs no such check.
        MoveTreeNodes({TreeNode(10)}, TreeNode(20));
        QCOMPARE(owner(10), 20);
    }

    void theTargetFolderLetsInWhoMaySeeTheMovedRecords()
    {
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        m->addUser(4, QStringLiteral("cleo"));
        // A user list holds one marker for each user, u with the ID and a semicolon, each ended by
        // a line break.
        m->add({30, 0, 0, QStringLiteral("A and B"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->add({31, 30, 0, QStringLiteral("A and B below"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->add({32, 20, 1, QStringLiteral("cleo's"), QStringLiteral("u4;\r\n")});
        // User 9 is not added above, so the list restricts the entry without naming an existing
        // user.
        m->add({33, 20, 1, QStringLiteral("gone users'"), QStringLiteral("u9;\r\n")});
        m->reload();
        MoveTreeNodes({TreeNode(32)}, TreeNode(31));
        QCOMPARE(users(31), QStringLiteral("u2;\r\nu3;\r\nu4;\r\n"));
        // The new user has to be let into the outer folder too; otherwise cleo could not reach the
        // entry by way of the tree.
        QCOMPARE(users(30), QStringLiteral("u2;\r\nu3;\r\nu4;\r\n"));
        // An entry restricted to users who are all gone is no public one:
        // it lets nobody in.
        MoveTreeNodes({TreeNode(33)}, TreeNode(31));
        // The move itself goes ahead; just the lists of the target folders stay as they are.
        QCOMPARE(owner(33), 31);
        QCOMPARE(users(31), QStringLiteral("u2;\r\nu3;\r\nu4;\r\n"));
        QCOMPARE(users(30), QStringLiteral("u2;\r\nu3;\r\nu4;\r\n"));
        // A public entry opens them to everyone.
        MoveTreeNodes({TreeNode(21)}, TreeNode(31));
        // An empty list means public, so one public entry lifts the restriction on both folders.
        QCOMPARE(users(31), QString());
        QCOMPARE(users(30), QString());
    }

    void droppingEntriesOnADay()
    {
        m->view.dxTreeDiary->SelectOnly(TreeNode(12));
        // Makes 12 the open entry by setting the view's state directly, as the date change has to
        // reach the view as well as the row.
        m->view.CurrentEntryID = QStringLiteral("12");
        m->view.EntryDate = MarchDay(3);
        QDateTime stampOf11 = m->scalar(QStringLiteral("select Modified from Diary where ID = 11")).toDateTime();
        // 11 already has 2 March: only 12 and 14 are written.
        SetEntriesDate({TreeNode(14), TreeNode(12), TreeNode(11)}, QDate(2026, 3, 2));
        QCOMPARE(m->scalar(QStringLiteral("select Modified from Diary where ID = 11")).toDateTime(), stampOf11);
        QCOMPARE(m->scalar(QStringLiteral("select Diary_Date from Diary where ID = 12")).toDateTime(), MarchDay(2));
        QVERIFY(modifiedIsNew(12));
        QVERIFY(modifiedIsNew(14));
        // The untitled entry's caption follows its date; a title stays.
        QCOMPARE(TreeNode(12)->Caption, EntryDateCaption(MarchDay(2)));
        QCOMPARE(TreeNode(14)->Caption, QStringLiteral("fourteen"));
        QCOMPARE(TreeNode(12)->Data.Date, MarchDay(2));
        const TSchedulerEvent *event = m->view.calendarStorage.Find(QStringLiteral("12"));
        QCOMPARE(event->Start, MarchDay(2));
        // The event covers the whole day, from the start of 2 March to the start of 3 March.
        QCOMPARE(event->Finish, MarchDay(3));
        // The open entry's date and the calendar follow.
        QCOMPARE(m->view.EntryDate, MarchDay(2));
        QCOMPARE(m->view.SelectedDate, QDate(2026, 3, 2));
    }

    void moveUpAndDown_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("neighbour");
        QTest::addColumn<int>("focusedSortNo");
        QTest::addColumn<int>("neighbourSortNo");
        // Under manual order 21 (5) stands before 22 (7).
        QTest::newRow("up takes the neighbour's number, the neighbour one more") << 22 << true << 21 << 5 << 6;
        // 21 takes 7 and 22 becomes 7 - 1 = 6, so the two change places without a third row being
        // renumbered.
        QTest::newRow("down takes the neighbour's number, the neighbour one less") << 21 << false << 22 << 7 << 6;
        QTest::newRow("no previous sibling") << 21 << true << 22 << 5 << 7;
        // The node before 11 is the folder 13. Records change places with their own type, so both
        // keep the number 1.
        QTest::newRow("the first entry under a folder stays") << 11 << true << 13 << 1 << 1;
    }
    void moveUpAndDown()
    {
        QFETCH(int, focused);
        QFETCH(bool, up);
        QFETCH(int, neighbour);
        QFETCH(int, focusedSortNo);
        QFETCH(int, neighbourSortNo);
        // Up and down refer to the order shown, so manual order must be set before a neighbour is
        // looked for.
        useManualOrder();
        m->view.dxTreeDiary->SelectOnly(TreeNode(focused));
        MoveRecordUpDown(up);
        QCOMPARE(sortNo(focused), focusedSortNo);
        QCOMPARE(sortNo(neighbour), neighbourSortNo);
        QCOMPARE(TreeNode(focused)->Data.SortNo, focusedSortNo);
    }

    void moveUpReordersTheTree()
    {
        useManualOrder();
        m->exec(QStringLiteral("update Diary set Sort_No = 3 where ID = 21"));
        m->exec(QStringLiteral("update Diary set Sort_No = 9 where ID = 22"));
        m->add({23, 20, 1, QStringLiteral("twenty-three"), {}, false, {}, {}, MarchDay(7), 12});
        // The argument leaves 22 focused, and MoveRecordUpDown acts on the focused node.
        m->reload(QStringLiteral("22"));
        MoveRecordUpDown(true);
        QCOMPARE(sortNo(22), 3);
        QCOMPARE(sortNo(21), 4);
        // 22 now has 3 and 21 has 4, so 22 must come first in the tree at once, without another
        // reload.
        QCOMPARE(TreeNode(20)->Item(0), TreeNode(22));
        m->view.dxTreeDiary->SelectOnly(TreeNode(21));
        MoveRecordUpDown(false);
        // 21 takes 23's number 12, 23 gets 11.
        QCOMPARE(sortNo(21), 12);
        QCOMPARE(sortNo(23), 11);
        // The numbers are now 3 for 22, 11 for 23 and 12 for 21, which puts 21 last.
        QCOMPARE(TreeNode(20)->Item(2), TreeNode(21));
    }

    void subtreeMarksTakeTheFolderIdOnlyAsANumber()
    {
        // SetSubtreeDeleted writes inside the caller's transaction, so the test starts and commits
        // it.
        m->dm.connection.diaryTransaction.start();
        // Put into the statement as text, this condition would match every row; as it is no
        // number, nothing is marked.
        SetSubtreeDeleted(QStringLiteral("10 or 1=1"), true);
        SetSubtreeDeleted(QStringLiteral("13"), true);
        m->dm.connection.diaryTransaction.commit();
        // Folder 13 is missing from the list because the function marks what lies below the
        // folder, not the folder itself.
        QCOMPARE(m->scalar(QStringLiteral("select list(ID) from Diary where Deleted is not null")).toString(),
                 QStringLiteral("14"));
    }

    void idGroups()
    {
        QList<qint64> ids;
        for (int i = 0; i < 2001; ++i)
            ids.append(i);
        const QList<QList<qint64>> groups = IdGroups(ids);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).size(), 1000);
        QCOMPARE(groups.at(2), QList<qint64>{2000});
        QCOMPARE(IdPlaceholders(3), QStringLiteral(":Id0,:Id1,:Id2"));
        // No IDs give no groups, so a loop over the groups runs no statement with an empty list.
        QVERIFY(IdGroups({}).isEmpty());
    }

private:
    // A null or a missing row also gives 0, which is the ID of the root.
    int owner(int id)
    {
        return m->scalar(QStringLiteral("select Owner_ID from Diary where ID = ") + QString::number(id)).toInt();
    }
    int sortNo(int id)
    {
        return m->scalar(QStringLiteral("select Sort_No from Diary where ID = ") + QString::number(id)).toInt();
    }
    QString users(int id)
    {
        return m->scalar(QStringLiteral("select Users from Diary where ID = ") + QString::number(id)).toString();
    }
    // Works because init stamps the rows with 2020. A null stamp has no valid year and counts as
    // not new.
    bool modifiedIsNew(int id)
    {
        return m->scalar(QStringLiteral("select Modified from Diary where ID = ") + QString::number(id))
                   .toDateTime()
                   .date()
                   .year()
            > 2020;
    }
    // Setting a check mark does not trigger the action, so the tree is sorted explicitly
    // afterwards.
    void useManualOrder()
    {
        m->view.Command(QStringLiteral("dxBarButtonFTitle"))->setChecked(false);
        m->view.Command(QStringLiteral("dxBarButtonFDate"))->setChecked(false);
        m->view.Command(QStringLiteral("dxBarButtonFManual"))->setChecked(true);
        m->view.SortDiaryTree();
    }

    std::unique_ptr<RecordsTestEnv> m;
    // Message box count at the end of init; tests compare against it instead of expecting zero.
    int m_boxesBefore = 0;
};

QTEST_MAIN(TestMoveRecords)
#include "tst_moverecords.moc"
