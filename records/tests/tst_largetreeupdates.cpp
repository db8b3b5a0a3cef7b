/*
 * Moves or permanently deletes thousands of entries at once and requires that the tree left by the
 * operation equals the tree read afresh from the database. fill() makes the rows, the test runs
 * one operation on the shown tree, and picture() turns the tree and the calendar's events into
 * lines of text. The first picture is taken before the reload and the second after it, so a node,
 * caption, position or event that the operation did not bring up to date shows as a differing
 * line.
 */
#include "RecordsTestEnv.h"

#include "records/MoveRecords.h"
#include "records/PermanentDelete.h"
#include "records/TreeLoading.h"

#include <QItemSelectionModel>
#include <QTest>

namespace {

// fill() also uses this as the modulus of its scrambling, so it must share no factor with 7919,
// 3571 or 3. With 9999, for example, i = 0 and i = 3333 would get the same sort number. Above
// 100,000 the two ID ranges would overlap.
constexpr int Batch = 10000;

// 10,000 entries in folder 10 (IDs from 100000), folder 20 with three
// entries and an open subfolder 21, and in "Deleted Items" folder 30 with
// 10,000 entries (IDs from 200000) and subfolder 31 with two. Titles, dates
// and sort numbers are scrambled and unique, so every sort order is total.
void fill(RecordsTestEnv &m)
{
    m.add({10, 0, 0, QStringLiteral("Big"), {}, false, QStringLiteral("u1;\r\n")});
    m.add({20, 0, 0, QStringLiteral("Small"), {}, false, QStringLiteral("u1;\r\n"), {}, {}, 2});
    m.add({21, 20, 0, QStringLiteral("Inner"), {}, false, QStringLiteral("u1;\r\n")});
    for (int i = 0; i < 3; ++i)
        m.add({22 + i, 20, 1, QStringLiteral("small %1").arg(i), {}, false, {}, {}, MarchDay(i + 1), i + 1});
    m.add({30, -1, 0, QStringLiteral("Binned"), {}, true, QStringLiteral("u1;\r\n")});
    m.add({31, 30, 0, QStringLiteral("Binned inner"), {}, true});
    m.add({32, 31, 1, QStringLiteral("binned small 1"), {}, true});
    // This entry has no title, so its caption has to come from its date. It lies two levels below
    // folder 30, where the deletion of a whole subtree has to reach it.
    m.add({33, 31, 1, QString(), {}, true, {}, {}, MarchDay(9)});
    // One block run on the server inserts a folder's entries, instead of one statement for each
    // row. Entry i = 1 gets the title "Entry 7919", a date 3571 days after 2000-01-01 and sort
    // number 4; for i = 2 the title number wraps to 15838 - 10000 = 5838. Each 97th entry, from i
    // = 0, has no title. The deletion value is inserted as SQL text because NULL is a keyword, not
    // a string.
    for (const auto &[first, owner, deleted] : {std::tuple{100000, 10, "NULL"}, std::tuple{200000, 30, "'NOW'"}})
        m.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                              "insert into Diary (ID, Owner_ID, \"TYPE\", Title, Deleted, Diary_Date, Sort_No, "
                              "FImage_Index, Created, Modified) values (%2 + :i, %3, 1, "
                              "iif(mod(:i, 97) = 0, '', 'Entry ' || mod(:i * 7919, %1)), %4, "
                              "dateadd(mod(:i * 3571, %1) day to date '2000-01-01'), mod(:i * 3, %1) + 1, 0, "
                              "'NOW', 'NOW'); i = i + 1; end end")
                   .arg(Batch)
                   .arg(first)
                   .arg(owner)
                   .arg(QLatin1String(deleted)));
}

// The tree as the view's model shows it, one line a node in absolute order,
// and the calendar's events; every node must also sit where the model says.
QStringList picture(const TDiaryView &view)
{
    const TDiaryTreeModel &model = *view.dxTreeDiary->Model();
    QStringList lines;
    // The walk is a std::function so that it can call itself. It returns nothing because a failing
    // QVERIFY or QCOMPARE by default leaves with a bare return, which picture() could not do as it
    // returns a list.
    std::function<void(const QModelIndex &, const TDiaryTreeNode *)> walk
        = [&](const QModelIndex &parent, const TDiaryTreeNode *parentNode) {
              for (int row = 0; row < model.rowCount(parent); ++row) {
                  const QModelIndex index = model.index(row, 0, parent);
                  const TDiaryTreeNode *node = model.nodeAt(index);
                  QVERIFY(node->Parent() == parentNode);
                  QCOMPARE(node->Index(), row);
                  QCOMPARE(model.parent(index), parent);
                  lines.append(QStringLiteral("%1 in %2: %3, sort %4, %5, %6 children")
                                   .arg(node->Data.ID)
                                   .arg(parentNode ? parentNode->Data.ID : 0)
                                   .arg(node->Caption)
                                   .arg(node->Data.SortNo)
                                   .arg(node->Data.Date.toString(Qt::ISODate))
                                   .arg(node->Count()));
                  walk(index, node);
              }
          };
    // The walk starts at the invalid index, the model's parent of top-level rows, so a top-level
    // node must have a null Parent().
    walk({}, nullptr);
    QStringList events;
    for (int i = 0; i < view.calendarStorage.EventCount(); ++i) {
        const TSchedulerEvent &event = view.calendarStorage.Event(i);
        events.append(event.RecordID + QLatin1Char(':') + event.OwnerID + QLatin1Char(':')
                      + event.Start.toString(Qt::ISODate));
    }
    // Only the events are sorted: their order in the storage may differ after a reload without
    // meaning anything, while the order of the tree lines is part of what is compared.
    events.sort();
    return lines + QStringList{QStringLiteral("events: %1").arg(events.size())} + events;
}

QList<TDiaryTreeNode *> entriesOf(int folderId)
{
    // The nodes are collected into a list of their own before anything moves, so the list does not
    // shift while the folder loses its children. Subfolders are left out: for folder 30 this skips
    // 31.
    QList<TDiaryTreeNode *> nodes;
    const TDiaryTreeNode *folder = TreeNode(folderId);
    for (int i = 0; i < folder->Count(); ++i)
        if (folder->Item(i)->IsEntry())
            nodes.append(folder->Item(i));
    return nodes;
}

// The user selects every entry of the folder, as with a Shift click.
QList<TDiaryTreeNode *> selectAllEntries(TDiaryTree &tree, int folderId)
{
    // The folder must have at least one entry, as first() and last() need one. A single range from
    // the first to the last entry covers all rows between them, so a subfolder in between would be
    // selected too; folder 10 holds entries only.
    const QList<TDiaryTreeNode *> nodes = entriesOf(folderId);
    tree.SelectOnly(nodes.first());
    tree.selectionModel()->select(
        QItemSelection(tree.Model()->indexOf(nodes.first()), tree.Model()->indexOf(nodes.last())),
        QItemSelectionModel::Select);
    return tree.SelectedNodes();
}

enum class Operation { EntriesIntoBin, EntriesOutOfBin, EntriesForGood, FolderForGood, EmptyBin };

} // namespace

Q_DECLARE_METATYPE(Operation)

class TestLargeTreeUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void treeAfterTheOperationIsTheReloadedTree_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("focusedAfter"); // 0: not checked
        // The focused entry leaves folder 10 together with all its siblings, so the focus is
        // expected on the folder itself.
        QTest::newRow("10,000 entries into the bin") << Operation::EntriesIntoBin << 10;
        QTest::newRow("10,000 entries out of the bin") << Operation::EntriesOutOfBin << 30;
        QTest::newRow("10,000 entries for good") << Operation::EntriesForGood << 0;
        // The bin's only child goes: the view is left without a focused node.
        QTest::newRow("a folder of 10,000 entries for good") << Operation::FolderForGood << 0;
        QTest::newRow("emptying a bin of 10,000 entries") << Operation::EmptyBin << 0;
    }
    void treeAfterTheOperationIsTheReloadedTree()
    {
        QFETCH(Operation, operation);
        QFETCH(int, focusedAfter);
        RecordsTestEnv m;
        fill(m);
        m.reload();
        TDiaryTree &tree = *m.view.dxTreeDiary;
        // The tree is on screen before the operation starts, so the view's own layout, focus and
        // selection take part in the update.
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        switch (operation) {
        case Operation::EntriesIntoBin:
            MoveTreeNodes(selectAllEntries(tree, 10), TreeNode(-1));
            // The bin already held folder 30, hence one child more than the batch.
            QCOMPARE(TreeNode(-1)->Count(), Batch + 1);
            break;
        case Operation::EntriesOutOfBin:
            tree.SelectOnly(TreeNode(30));
            // Folder 30 is focused, not the entries being moved, and must keep the focus. Folder
            // 21 was empty, so it ends up with exactly the batch, while subfolder 31 stays behind
            // in 30.
            MoveTreeNodes(entriesOf(30), TreeNode(21));
            QCOMPARE(TreeNode(21)->Count(), Batch);
            break;
        case Operation::EntriesForGood:
            DeleteEntriesPermanently(selectAllEntries(tree, 10));
            QVERIFY(!m.scalar(QStringLiteral("select count(*) from Diary where Owner_ID = 10")).toInt());
            break;
        case Operation::FolderForGood:
        case Operation::EmptyBin:
            tree.SelectOnly(TreeNode(30));
            // The handler is called directly so that the view has taken in the new focus before
            // the deletion. The two cases differ only in the flag passed next.
            m.view.dxTreeDiaryFocusedNodeChanged();
            DeleteFolderPermanently(&tree, operation == Operation::EmptyBin);
            QVERIFY(!TreeNode(30) && !TreeNode(33) && !TreeNode(200000));
            break;
        }
        // Pending events are delivered first, so that the checks below see the view after its
        // delayed work as well.
        QCoreApplication::processEvents();
        // The view's focus and selection point at nodes that are still there.
        const QList<TDiaryTreeNode *> shown = tree.AllNodes();
        if (focusedAfter != 0)
            QCOMPARE(tree.FocusedNode() ? tree.FocusedNode()->Data.ID : 0, focusedAfter);
        QVERIFY(!tree.FocusedNode() || shown.contains(tree.FocusedNode()));
        for (const QModelIndex &index : tree.selectionModel()->selectedIndexes())
            QVERIFY(shown.contains(tree.Model()->nodeAt(index)));

        // The picture is text and holds no node pointers, so it stays valid when the reload
        // replaces the nodes.
        const QStringList updated = picture(m.view);
        m.reload();
        QCOMPARE(updated, picture(m.view));
    }
};

QTEST_MAIN(TestLargeTreeUpdates)
#include "tst_largetreeupdates.moc"
