/*
 * Runs CopyTreeNodes against a test database and checks what it leaves in the Diary and
 * Attachments tables, in the loaded tree and in the calendar storage. Before every test a new
 * environment is filled with the same rows and then loaded, so tests can change data freely. The
 * tests pick nodes from the loaded tree, copy them onto a target node and read the result back by
 * SQL. Some reload afterwards, to check that the tree updated by the copy agrees with one built
 * from the tables.
 */
#include "RecordsTestEnv.h"

#include "platform/vcl/MessageBox.h"
#include "records/CopyRecords.h"
#include "records/TreeLoading.h"

#include <QTest>

// 10 "Home" (restricted to anna and ben) holds the entry 11 with two
// attachments; 20 "Work" holds 21 and 22; 30 is a folder in the bin.
class TestCopyRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows have to be in place before the reload at the end, because the tests take their source
    // and target nodes from the loaded tree.
    void init()
    {
        // The prepared answer is static and outlives the environment, so one left over by an
        // earlier test is dropped first.
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        m->addUser(4, QStringLiteral("cleo"));
        m->add({10, 0, 0, QStringLiteral("Home"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->add({11,
                10,
                1,
                QStringLiteral("eleven"),
                QStringLiteral("u2;\r\n"),
                false,
                {},
                QStringLiteral("c5;\r\nc7;\r\n"),
                QDateTime(QDate(2026, 3, 2), QTime(9, 15)),
                4});
        // Gives the source values a copy must carry over (data, text, attachment flag) and stamps
        // it must not: created in 2020 by user 3, which no new copy made by user 2 can match.
        m->exec(
            QStringLiteral("update Diary set Diary_Data = x'0102', Diary_Text = 'plain', Has_Attachment = TRUE, "
                           "Has_Multimedia = FALSE, Created = '2020-01-01 10:00:00', Created_By = 3 where ID = 11"));
        m->exec(QStringLiteral("insert into Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size, Description) values "
                               "(100, 11, 0, 'a.txt', 3, 'first')"));
        m->exec(QStringLiteral("insert into Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size, Description) values "
                               "(101, 11, 1, 'b.wav', 5, 'second')"));
        m->add({20, 0, 0, QStringLiteral("Work")});
        // The sort numbers 5 and 7 leave a gap on purpose of the checks below: the next number in
        // folder 20 is 8, one above the greatest, not 6 or the row count plus one.
        m->add({21, 20, 1, QStringLiteral("twenty-one"), {}, false, {}, {}, {}, 5});
        m->add({22, 20, 1, QStringLiteral("twenty-two"), {}, false, {}, {}, {}, 7});
        m->add({30, -1, 0, QStringLiteral("binned"), {}, true});
        // New rows are numbered above the fixture's own.
        m->exec(QStringLiteral("set generator G_DIARY_ID to 1000"));
        m->reload();
    }
    // Destroys the environment before init() builds the next one. Otherwise the new one would be
    // constructed while the old one still existed, as the assignment releases the old object last.
    void cleanup() { m.reset(); }

    // Copies entry 11 from folder 10 onto entry 22, so the copy lands in that entry's folder, 20.
    // The checks go through the row, its attachments, the tree node and the calendar event in
    // turn.
    void aCopyKeepsTheContentAndGetsNewStamps()
    {
        m->actAsUser(2);
        m->dm.rights.CanSeeAllUsersData = true;
        CopyTreeNodes({TreeNode(11)}, TreeNode(22));
        const int copy = newestId();
        QVERIFY(copy > 22);
        // Joining the columns checks them in one comparison. In SQL a null operand makes the whole
        // result null, so a column that was not copied fails the test as well.
        const QString columns
            = QStringLiteral("Owner_ID || '|' || Users || '|' || Title || '|' || Diary_Text || '|' || "
                             "Category || '|' || Diary_Date || '|' || Has_Attachment || '|' || "
                             "Has_Multimedia || '|' || Sort_No");
        QCOMPARE(m->scalar(QStringLiteral("select ") + columns + QStringLiteral(" from Diary where ID = ")
                           + QString::number(copy))
                     .toString(),
                 QStringLiteral("20|u2;\r\n|eleven|plain|c5;\r\nc7;\r\n|2026-03-02 09:15:00.0000|TRUE|FALSE|8"));
        QCOMPARE(
            m->scalar(QStringLiteral("select Diary_Data from Diary where ID = ") + QString::number(copy)).toByteArray(),
            QByteArray("\x01\x02"));
        // The source was created by user 3; both stamps of the copy name the acting user, 2.
        QCOMPARE(m->scalar(QStringLiteral("select Created_By || ',' || Modified_By from Diary where ID = ")
                           + QString::number(copy))
                     .toString(),
                 QStringLiteral("2,2"));
        QVERIFY(m->scalar(QStringLiteral("select Created from Diary where ID = ") + QString::number(copy))
                    .toDateTime()
                    .date()
                    .year()
                > 2020);
        // A null Deleted marks a row that is not in the bin.
        QVERIFY(m->scalar(QStringLiteral("select Deleted from Diary where ID = ") + QString::number(copy)).isNull());
        // The attachment rows come along with new IDs and without their descriptions.
        QCOMPARE(
            m->scalar(QStringLiteral("select list(Name || ':' || Att_Size || ':' || coalesce(Description, '-'), ' ') "
                                     "from (select Name, Att_Size, Description from Attachments where Owner_ID = ")
                      + QString::number(copy) + QStringLiteral(" order by Name)"))
                .toString(),
            QStringLiteral("a.txt:3:- b.wav:5:-"));
        // The source keeps its own attachment rows; the copy's rows are additional ones.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Attachments where ID in (100, 101)")).toInt(), 2);
        // The source stays as it was.
        QCOMPARE(m->scalar(QStringLiteral("select Owner_ID from Diary where ID = 11")).toInt(), 10);

        // There was no reload since the copy, so this node was put into the tree by CopyTreeNodes
        // itself.
        const TDiaryTreeNode *added = TreeNode(copy);
        QVERIFY(added);
        QCOMPARE(added->Parent(), TreeNode(20));
        QCOMPARE(added->ImageIndex, 44);
        QCOMPARE(added->Data.SortNo, 8);
        QCOMPARE(added->Data.Kind, 1);
        const TSchedulerEvent *event = m->view.calendarStorage.Find(QString::number(copy));
        QVERIFY(event);
        QCOMPARE(event->OwnerID, QStringLiteral("20"));
        // The event holds bare category numbers, one per line: "c5;" in the row becomes "5" here.
        QCOMPARE(event->Category, QStringLiteral("5\r\n7\r\n"));
        // The row keeps 09:15, but the event starts at midnight of that day.
        QCOMPARE(event->Start, QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
    }

    void copiesTakeTheThenGreatestNumberInListOrder()
    {
        // The caller passes the last selected first.
        CopyTreeNodes({TreeNode(22), TreeNode(10), TreeNode(21)}, TreeNode(20));
        // IDs above 1000 select just the copies. Entry 22 comes first in the list and gets 7 + 1 =
        // 8; folder 10 is skipped without using up a number; entry 21 gets 9.
        QCOMPARE(m->scalar(QStringLiteral("select list(Title || ':' || Sort_No, ' ') from (select Title, Sort_No from "
                                          "Diary where Owner_ID = 20 and ID > 1000 order by Sort_No)"))
                     .toString(),
                 QStringLiteral("twenty-two:8 twenty-one:9"));
        // Folders are never copied.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where Title = 'Home'")).toInt(), 1);
    }

    // The target column is a node ID: 0 is the root and -1 is Deleted Items. The owner column is
    // the folder the copy must end up in.
    void theTargetDecidesFolderAndMarks_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("an entry: its folder") << 21 << 20 << false;
        QTest::newRow("the root: a top-level entry") << 0 << 0 << false;
        QTest::newRow("Deleted Items: straight into the bin") << -1 << -1 << true;
        QTest::newRow("a folder inside the bin is the bin too") << 30 << 30 << true;
    }
    void theTargetDecidesFolderAndMarks()
    {
        QFETCH(int, target);
        QFETCH(int, owner);
        QFETCH(bool, deleted);
        CopyTreeNodes({TreeNode(21)}, TreeNode(target));
        const int copy = newestId();
        QCOMPARE(m->scalar(QStringLiteral("select Owner_ID from Diary where ID = ") + QString::number(copy)).toInt(),
                 owner);
        // Deleted and Deleted_By go together: both are set for a copy in the bin and both are null
        // elsewhere.
        QCOMPARE(!m->scalar(QStringLiteral("select Deleted from Diary where ID = ") + QString::number(copy)).isNull(),
                 deleted);
        QCOMPARE(
            !m->scalar(QStringLiteral("select Deleted_By from Diary where ID = ") + QString::number(copy)).isNull(),
            deleted);
        // The copy is where the next load of the tree shows it.
        m->reload();
        QVERIFY(TreeNode(copy));
        QCOMPARE(TreeNode(copy)->Parent()->Data.ID, owner);
    }

    // The copy's user list is merged into the target folder and on up to its parent. User 4 is
    // missing from both 12 and 10 at first, and is appended to each after the copy.
    void theTargetsAncestorsLetInTheCopysUsers()
    {
        m->add({12, 10, 0, QStringLiteral("Inner"), QStringLiteral("u2;\r\n")});
        m->add({23, 20, 1, QStringLiteral("cleo's"), QStringLiteral("u4;\r\n")});
        // The environment has users 2, 3 and 4 added, so 8 and 9 name nobody.
        m->add({24, 20, 1, QStringLiteral("gone users only"), QStringLiteral("u8;\r\nu9;\r\n")});
        m->reload();
        CopyTreeNodes({TreeNode(23)}, TreeNode(12));
        QCOMPARE(users(12), QStringLiteral("u2;\r\nu4;\r\n"));
        QCOMPARE(users(10), QStringLiteral("u2;\r\nu3;\r\nu4;\r\n"));
        // A list naming only users that are gone opens them to everyone,
        // while the copy keeps its list.
        CopyTreeNodes({TreeNode(24)}, TreeNode(12));
        QCOMPARE(users(12), QString());
        QCOMPARE(users(10), QString());
        QCOMPARE(users(newestId()), QStringLiteral("u8;\r\nu9;\r\n"));
    }

    // The copy takes the categories the row has now; the tree and the
    // calendar show it only when the filter passes them, as a load would.
    void theCategoryFilterDecidesWhetherTheCopyIsShown()
    {
        // Entry 11 has categories 5 and 7; matching one of them is enough to pass the filter.
        m->dm.categories.filter = {QStringLiteral("5")};
        m->reload();
        QVERIFY(TreeNode(11));
        CopyTreeNodes({TreeNode(11)}, TreeNode(20));
        const int shown = newestId();
        QVERIFY(TreeNode(shown));
        // Another user gave the source other categories since the load.
        m->exec(QStringLiteral("update Diary set Category = 'c9;' || ascii_char(13) || ascii_char(10) where ID = 11"));
        // The loaded node still dates from before the update, while the copy reads the row and so
        // gets category 9, which the filter rejects.
        CopyTreeNodes({TreeNode(11)}, TreeNode(20));
        const int hidden = newestId();
        // Proves that the second copy was written, so the missing node below means hidden and not
        // failed.
        QVERIFY(hidden > shown);
        QVERIFY(!TreeNode(hidden));
        QVERIFY(!m->view.calendarStorage.Find(QString::number(hidden)));
        m->reload();
        QVERIFY(TreeNode(shown));
        QVERIFY(!TreeNode(hidden));
    }

    void aSourceThatIsGoneIsReported()
    {
        // Removes only the row. Its node stays in the tree, so it can still be passed as a source.
        m->exec(QStringLiteral("delete from Diary where ID = 21"));
        // The answer has to be set before the copy, which raises the message while it runs.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        CopyTreeNodes({TreeNode(21), TreeNode(22)}, TreeNode(20));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Record not found."));
        // The next entry is still copied.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where Title = 'twenty-two'")).toInt(), 2);
    }

private:
    // Finds the copy just made, because the generator starts above the fixture's IDs. After
    // copying several entries it gives only the last one, and if nothing was copied it gives an
    // older row.
    int newestId() { return m->scalar(QStringLiteral("select max(ID) from Diary")).toInt(); }
    // A null list comes back as an empty string, so the tests do not tell the two apart.
    QString users(int id)
    {
        return m->scalar(QStringLiteral("select Users from Diary where ID = ") + QString::number(id)).toString();
    }

    // Owned here and replaced for each test; the nodes a test looks up must not be kept beyond it.
    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestCopyRecords)
#include "tst_copyrecords.moc"
