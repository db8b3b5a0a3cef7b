// Which entries the exchange commands act on: the tree's selection when it
// starts with an entry, else the entry open in the editor.

#include "exchange/SelectedEntries.h"
#include "records/DiaryTree.h"
#include "records/DiaryTreeNode.h"

#include <QTest>

// Builds a small tree by hand for each data row, selects nodes in the order the row gives and
// compares the ids from SelectedEntryIds with the expected list. No diary or window is needed,
// because the function gets the tree and the id of the open entry as arguments. The column names
// and types in the data function must match the QFETCH lines.
class TestSelectedEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selectionRule_data()
    {
        QTest::addColumn<QList<int>>("selectInOrder");
        QTest::addColumn<QString>("openEntry");
        QTest::addColumn<QStringList>("expected");
        // Nodes: 0 root, 10 folder below it, 11..13 entries of the folder.
        QTest::newRow("entries, last selected first")
            << QList<int>{11, 13, 12} << "11" << QStringList{"12", "13", "11"};
        QTest::newRow("one entry") << QList<int>{13} << "11" << QStringList{"13"};
        QTest::newRow("a folder: the open entry") << QList<int>{10} << "12" << QStringList{"12"};
        QTest::newRow("a folder and a new entry: none") << QList<int>{10} << "" << QStringList{};
        QTest::newRow("nothing selected: the open entry") << QList<int>{} << "11" << QStringList{"11"};
    }
    void selectionRule()
    {
        QFETCH(QList<int>, selectInOrder);
        QFETCH(QString, openEntry);
        QFETCH(QStringList, expected);
        TDiaryTree tree;
        tree.SetMultiSelect(true);
        QHash<int, TDiaryTreeNode *> nodes;
        // Files each node under its id so that the rows can name nodes by number; kind 0 is used
        // for root and folder, 1 for entries.
        auto add = [&](TDiaryTreeNode *parent, int id, int kind) {
            TDiaryTreeNode *node = tree.AddChild(parent, QString::number(id));
            node->Data.ID = id;
            node->Data.Kind = kind;
            nodes.insert(id, node);
            return node;
        };
        TDiaryTreeNode *root = add(nullptr, 0, 0);
        TDiaryTreeNode *folder = add(root, 10, 0);
        for (int id : {11, 12, 13})
            add(folder, id, 1);
        // Order matters: selecting 11, 13, 12 must give 12, 13, 11, which is neither tree order
        // nor selection order.
        for (int i = 0; i < selectInOrder.size(); ++i) {
            if (i == 0)
                tree.SelectOnly(nodes.value(selectInOrder.at(i)));
            else
                tree.AddToSelection(nodes.value(selectInOrder.at(i)));
        }
        // The loop does nothing for an empty list, so the selection is emptied explicitly.
        if (selectInOrder.isEmpty())
            tree.selectionModel()->clearSelection();
        QCOMPARE(SelectedEntryIds(tree, openEntry), expected);
    }
};

QTEST_MAIN(TestSelectedEntries)
#include "tst_selectedentries.moc"
