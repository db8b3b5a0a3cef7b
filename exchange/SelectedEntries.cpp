/*
 * Turns the tree selection into decimal record IDs, falling back on the open entry; the overload
 * without arguments supplies the main window's tree and entry.
 */
#include "exchange/SelectedEntries.h"

#include "records/DiaryTree.h"
#include "records/DiaryTreeNode.h"
#include "records/DiaryView.h"

QString LastExportImportFolder;

QStringList SelectedEntryIds(const TDiaryTree &tree, const QString &currentEntryId)
{
    // The tree gives its selection last selected first; the first selected decides.
    const QList<TDiaryTreeNode *> selected = tree.SelectedNodes();
    QStringList ids;
    // The last element is the node selected first. If it is a folder, entries selected after it
    // are ignored too.
    if (!selected.isEmpty() && selected.last()->IsEntry()) {
        for (const TDiaryTreeNode *node : selected)
            if (node->IsEntry())
                ids.append(QString::number(node->Data.ID));
        return ids;
    }
    if (!currentEntryId.isEmpty())
        ids.append(currentEntryId);
    return ids;
}

QStringList SelectedEntryIds()
{
    if (!DiaryView)
        return {};
    return SelectedEntryIds(*DiaryView->dxTreeDiary, DiaryView->CurrentEntryID);
}
