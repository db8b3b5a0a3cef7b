/*
 * Compares two ways of counting on one diary: CountEntriesUnderNode works from a node of the
 * loaded tree and can filter by date, while CountRecordsUnderFolder takes a folder ID and also
 * counts rows that the tree does not show. The diary is built once and shared by the tests, which
 * Qt Test runs in the order of their declaration. The last test adds a row and changes the acting
 * user, so it has to stay last.
 */
#include "RecordsTestEnv.h"

#include "records/RecordCounts.h"
#include "records/TreeLoading.h"

#include <QTest>

// The counts of the print dialog's progress and of the diary statistics, on
// one small diary:
//   0 { 10 { 11 { e 12 (Mar 4) }, e 13 (Mar 1), e 14 (Mar 2), e 15 (Mar 3 at 15:30) }, e 16 (Mar 2) }
//   -1 { 20 { e 21 (Mar 2), 22 { e 23 } }, e 24 (Mar 2) }
class TestRecordCounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->dm.rights.CurrentUserID = QStringLiteral("2");
        m->dm.rights.CanSeeAllUsersData = true;
        m->add({10, 0, 0, QStringLiteral("trip")});
        m->add({11, 10, 0, QStringLiteral("inner")});
        m->add({12, 11, 1, QStringLiteral("deep"), {}, false, {}, {}, MarchDay(4)});
        m->add({13, 10, 1, QStringLiteral("first"), {}, false, {}, {}, MarchDay(1)});
        m->add({14, 10, 1, QStringLiteral("second"), {}, false, {}, {}, MarchDay(2)});
        // 15 * 3600 + 1800 is 55800 seconds after midnight, or 15:30. The time puts this entry
        // after a range that ends on March 3 at midnight.
        m->add({15, 10, 1, QStringLiteral("third"), {}, false, {}, {}, MarchDay(3).addSecs(15 * 3600 + 1800)});
        m->add({16, 0, 1, QStringLiteral("top"), {}, false, {}, {}, MarchDay(2)});
        m->add({20, -1, 0, QStringLiteral("binned"), {}, true});
        m->add({21, 20, 1, QStringLiteral("binned entry"), {}, true, {}, {}, MarchDay(2)});
        m->add({22, 20, 0, QStringLiteral("binned sub"), {}, true});
        m->add({23, 22, 1, QStringLiteral("deep binned"), {}, true});
        m->add({24, -1, 1, QStringLiteral("loose"), {}, true, {}, {}, MarchDay(2)});
        m->reload();
    }
    void cleanupTestCase() { m.reset(); }

    void entriesUnderNode_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<bool>("useRange");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("count");
        const QDateTime none;
        // Entry 14 is a leaf, so nothing lies under it; the entry itself is not counted.
        QTest::newRow("an entry has none") << 14 << true << false << none << none << 0;
        QTest::newRow("own entries only") << 10 << false << false << none << none << 3;
        QTest::newRow("through subfolders") << 10 << true << false << none << none << 4;
        // Entry 14 sits exactly on the start and counts. Entry 15, at 15:30 on March 3, is past
        // the end at midnight, and 13 is too early, which leaves 1.
        QTest::newRow("range ends included, the time of day counts")
            << 10 << false << true << MarchDay(2) << MarchDay(3) << 1;
        // Moving the end to midnight of March 4 takes in entry 15 next to 14. Entry 12 would fit
        // the range but lies in subfolder 11.
        QTest::newRow("range to the end of the day") << 10 << false << true << MarchDay(2) << MarchDay(4) << 2;
        // Entries 14 and 15 as before, plus 12 from the subfolder, whose date equals the end of
        // the range.
        QTest::newRow("range through subfolders") << 10 << true << true << MarchDay(2) << MarchDay(4) << 3;
        QTest::newRow("root leaves out the recycle bin") << 0 << true << false << none << none << 5;
        // Four entries are dated March 2, but 21 and 24 are in the recycle bin, so just 14 and 16
        // count.
        QTest::newRow("root in a range leaves out the recycle bin")
            << 0 << true << true << MarchDay(2) << MarchDay(2) << 2;
        // Asked for directly, the recycle bin does count: 21 in folder 20, 23 one level deeper and
        // 24 at its top.
        QTest::newRow("the recycle bin itself") << -1 << true << false << none << none << 3;
    }
    void entriesUnderNode()
    {
        QFETCH(int, node);
        QFETCH(bool, recursive);
        QFETCH(bool, useRange);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, count);
        // A node missing from the tree stops the row here, before it is handed to the count as
        // null.
        QVERIFY(TreeNode(node));
        QCOMPARE(CountEntriesUnderNode(TreeNode(node), recursive, useRange, from, to), count);
    }

    void recordsUnderFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("entries");
        QTest::newRow("the recycle bin at every depth") << "-1" << 2 << 3;
        QTest::newRow("the diary outside the recycle bin") << "0" << 2 << 5;
        // The folder asked for is not counted itself: under 10 there is folder 11, with entries 12
        // to 15.
        QTest::newRow("one folder") << "10" << 1 << 4;
        QTest::newRow("an entry") << "12" << 0 << 0;
    }
    void recordsUnderFolder()
    {
        QFETCH(QString, folder);
        QFETCH(int, folders);
        QFETCH(int, entries);
        // The counters are added to.
        int f = 100;
        int e = 1000;
        CountRecordsUnderFolder(folder, f, e);
        QCOMPARE(f - 100, folders);
        QCOMPARE(e - 1000, entries);
    }

    // Entry 30 belongs to user 3 and is hidden from user 2, so it is absent from the tree but
    // present in the table. The count by folder ID therefore rises from 5 to 6, while the count by
    // node stays at 5.
    void recordsUnderFolderCountRowsHiddenFromTheUser()
    {
        m->add({30, 0, 1, QStringLiteral("private of ben"), QStringLiteral("3")});
        m->actAsUser(2);
        m->reload();
        QVERIFY(!TreeNode(30));
        int folders = 0;
        int entries = 0;
        CountRecordsUnderFolder(QStringLiteral("0"), folders, entries);
        QCOMPARE(entries, 6);
        QCOMPARE(CountEntriesUnderNode(TreeNode(0), true, false, {}, {}), 5);
    }

private:
    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestRecordCounts)
#include "tst_recordcounts.moc"
