/*
 * Deletes diary rows for good and compares what is left in the Diary and Attachments tables, the
 * tree and the calendar storage. Before each test a fresh environment gets the same small set of
 * rows, some in the recycle bin and some outside it. The tests then delete through the tree view,
 * through a list of nodes or by plain row IDs. Those that go through the view or its nodes reload
 * first, so that the tree holds the rows just added.
 */
#include "RecordsTestEnv.h"

#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "records/PermanentDelete.h"
#include "records/TreeLoading.h"

#include <QTest>

// Removing rows for good: the rows below, their attachments, the tree nodes
// and calendar events go; what lies elsewhere stays.
class TestPermanentDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The prepared answer is static and outlives the environment, so one left over from an
        // earlier test is dropped here.
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        m->dm.rights.CurrentUserID = QStringLiteral("2");
        m->dm.rights.CanSeeAllUsersData = true;
        // Recycle bin: 20 { 21, 22 { 23 } }, 24; outside: 30 { 31 }.
        m->add({20, -1, 0, QStringLiteral("binned folder"), {}, true});
        // The second value is the owner, the third is 0 for a folder and 1 for an entry, and the
        // last is true for rows in the recycle bin. Entry 23 lies two folders deep, so deleting 20
        // has to reach it through 22.
        m->add({21, 20, 1, QStringLiteral("binned entry"), {}, true});
        m->add({22, 20, 0, QStringLiteral("binned sub"), {}, true});
        m->add({23, 22, 1, QStringLiteral("deep entry"), {}, true});
        m->add({24, -1, 1, QStringLiteral("loose entry"), {}, true});
        m->add({30, 0, 0, QStringLiteral("kept folder")});
        m->add({31, 30, 1, QStringLiteral("kept entry")});
        // One attachment for each entry, three in the bin and one outside, so the owner list shows
        // too much deletion as well as too little.
        for (int owner : {21, 23, 24, 31})
            addAttachment(owner);
    }
    void cleanup() { m.reset(); }

    void folderOfTheRecycleBinGoesWithEverythingBelow()
    {
        m->reload(QStringLiteral("20"));
        // Called directly so that the view takes over the focused node: the deletion below is
        // given no ID, and CurrentDiaryID has to be 20 by then.
        m->view.dxTreeDiaryFocusedNodeChanged();
        QCOMPARE(m->view.CurrentDiaryID, 20);
        DeleteFolderPermanently(m->view.dxTreeDiary, false);
        // 20 to 23 are gone; 24 stays although it is in the bin too, because it is not below 20.
        QCOMPARE(ids(), QList<int>({24, 30, 31}));
        QCOMPARE(attachmentOwners(), QList<int>({24, 31}));
        QVERIFY(!FindTreeNodeById(QStringLiteral("20")));
        QVERIFY(!FindTreeNodeById(QStringLiteral("23")));
        QVERIFY(!m->view.calendarStorage.Find(QStringLiteral("21")));
        QVERIFY(m->view.calendarStorage.Find(QStringLiteral("24")));
    }

    void emptyingTheRecycleBinKeepsItsNode()
    {
        m->reload();
        DeleteFolderPermanently(m->view.dxTreeDiary, true);
        QCOMPARE(ids(), QList<int>({30, 31}));
        QCOMPARE(attachmentOwners(), QList<int>({31}));
        TDiaryTreeNode *bin = FindTreeNodeById(QStringLiteral("-1"));
        QVERIFY(bin);
        QVERIFY(!bin->HasChildren());
        QVERIFY(FindTreeNodeById(QStringLiteral("31")));
    }

    void rowsHiddenFromTheUserStopTheEmptying()
    {
        m->add({25, -1, 1, QStringLiteral("ben's"), QStringLiteral("u3;\r\n"), true});
        m->actAsUser(2);
        m->reload();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        DeleteFolderPermanently(m->view.dxTreeDiary, true);
        QVERIFY(vcl::MessageBox::lastText().startsWith(QLatin1String("There are unaccessible objects.")));
        // The refusal covers the whole bin, not just the hidden row: seven rows from init and 25
        // make eight, and all four attachments remain.
        QCOMPARE(ids().size(), 8);
        QCOMPARE(attachmentOwners().size(), 4);
        // Who may see every user's data empties it.
        m->dm.rights.CanSeeAllUsersData = true;
        // The tree is not reloaded in between, so this call has to notice the changed right by
        // itself and take 25 along with the rest.
        DeleteFolderPermanently(m->view.dxTreeDiary, true);
        QCOMPARE(ids(), QList<int>({30, 31}));
    }

    void selectedEntriesGoForGood()
    {
        // The loop runs from 100 to 2599 and puts 2500 entries into folder 30; with 31 that makes
        // the 2501 nodes expected below. Starting at 100 keeps clear of the IDs used in init.
        m->exec(QStringLiteral("execute block as declare i integer = 100; begin while (i < 2600) do begin "
                               "insert into Diary (ID, Owner_ID, \"TYPE\", Title, Diary_Date, Sort_No) values "
                               "(:i, 30, 1, 'many', '2026-03-01', 1); i = i + 1; end end"));
        m->reload(QStringLiteral("31"));
        m->view.CurrentEntryID = QStringLiteral("31");
        QList<TDiaryTreeNode *> nodes;
        // The nodes are collected before anything is deleted, so this walk meets no removed node.
        // IsEntry comes first, so Parent is asked only of entries, which here all lie in a folder
        // or the bin.
        for (TDiaryTreeNode *node : m->view.dxTreeDiary->AllNodes())
            if (node->IsEntry() && node->Parent()->Data.ID == 30)
                nodes.append(node);
        QCOMPARE(nodes.size(), 2501);
        DeleteEntriesPermanently(nodes);
        QCOMPARE(ids(), QList<int>({20, 21, 22, 23, 24, 30}));
        QCOMPARE(attachmentOwners(), QList<int>({21, 23, 24}));
        QVERIFY(!FindTreeNodeById(QStringLiteral("31")));
        // The current entry 31 was among those deleted, so the tree has to end with the focus on
        // another node.
        QVERIFY(m->view.dxTreeDiary->FocusedNode());
    }

    void onlyEntriesStillInTheRecycleBin()
    {
        // The caller starts and commits both transactions, one for the rows and one for the
        // attachments. With true, IDs outside the recycle bin are passed over: of 24 and 31 only
        // 24 goes, together with its attachment.
        m->dm.connection.diaryTransaction.start();
        m->dm.connection.attachmentsTransaction.start();
        DeleteEntryRows({24, 31}, true);
        m->dm.connection.diaryTransaction.commit();
        m->dm.connection.attachmentsTransaction.commit();
        QVERIFY(!ids().contains(24));
        QVERIFY(ids().contains(31));
        QCOMPARE(attachmentOwners(), QList<int>({21, 23, 31}));
    }

private:
    // Writes in a transaction of its own and commits at once, so that transactions started later
    // see the row.
    void addAttachment(int owner)
    {
        fb::Transaction t(m->dm.connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement insert(
            t,
            QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, Name, Type, Info_1, Att_Size) "
                           "VALUES (NEXT VALUE FOR G_ATTACHMENTS_ID, :Owner, 'file.txt', 2, :Data, 4)"));
        insert.setParam(QStringLiteral("Owner"), owner);
        insert.setParam(QStringLiteral("Data"), QByteArray("data"));
        insert.execute();
        t.commit();
    }
    QList<int> column(const QString &sql) { return m->column(sql); }
    QList<int> ids() { return column(QStringLiteral("select ID from Diary order by ID")); }
    // Gives one value per attachment, so an entry with two of them would appear twice.
    QList<int> attachmentOwners()
    {
        return column(QStringLiteral("select Owner_ID from Attachments order by Owner_ID"));
    }

    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestPermanentDelete)
#include "tst_permanentdelete.moc"
