/*
 * Deletes diary entries and folders for good, together with their attachments, and then brings the
 * tree, calendar, stickers and editor into line. DeleteFolderPermanently and
 * DeleteEntriesPermanently start the shared diary transaction, commit it, and roll back and warn
 * on a database exception. DeleteSubtreePermanently and DeleteEntryRows do the row work inside
 * that transaction and neither commit nor catch. Tree nodes and calendar items are removed after
 * the commit, so a failed delete leaves them in place.
 */
#include "records/RecordMessages.h"
#include "records/PermanentDelete.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "platform/richtext/RichEditor.h"
#include "records/AccessLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/TreeLoading.h"

#include <QAction>
#include <QSet>

namespace {

// Called from the catch blocks, where start() itself may have thrown, so a transaction that is not
// active is left alone.
void rollback(fb::Transaction &transaction)
{
    if (transaction.isActive())
        transaction.rollback();
}

// An open sticker window of a removed entry closes, and its sticker rows go.
void closeStickers(const QList<qint64> &ids)
{
    // Row deletion reaches this through DeleteSubtreePermanently, and with no view there is
    // nothing to refresh.
    if (!DiaryView)
        return;
    for (qint64 id : ids)
        DiaryView->RefreshSticker(QString::number(id), true);
}

void showDeleteFailed()
{
    ShowDatabaseMessage(BlockedDeleteKey, BlockedDeleteText, vcl::MsgIcon::Warning);
}

// The open entry may be among the removed rows: it must not be saved again.
void clearEditorModified()
{
    TDiaryView &view = *DiaryView;
    // The cast gives null when the control is missing or of another type, and the flag is then
    // skipped.
    if (auto *editor = qobject_cast<richtext::RichEditor *>(view.FindControl(QStringLiteral("cxRichViewEdit1"))))
        editor->setModified(false);
    // The enabled Save command is what counts as unsaved changes (see EntryHasUnsavedChanges), so
    // resetting the editor's flag alone would not be enough.
    for (const char *name : {"dxBarButtonSave", "dxBarLargeButtonSave"})
        if (QAction *action = view.Command(QLatin1String(name)))
            action->setEnabled(false);
}

// `head` must end with the opening parenthesis of an IN list, because the closing one is added
// here.
void deleteBatches(fb::Transaction &transaction, const QString &head, const QList<qint64> &ids)
{
    for (const QString &batch : IdBatches(ids)) {
        fb::Statement command(transaction, head + batch + QLatin1Char(')'));
        command.execute();
    }
}

} // namespace

void DeleteEntryRows(const QList<qint64> &ids, bool onlyInRecycleBin)
{
    TDatabasesDM &dm = *DatabasesDM;
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    if (!onlyInRecycleBin) {
        // Batch by batch, the attachments first and then their entries.
        for (const QString &batch : IdBatches(ids)) {
            // Owner_ID in Attachments holds the ID of the entry, so the same batch text serves
            // both statements.
            fb::Statement(transaction,
                          QStringLiteral("DELETE from Attachments where Owner_ID IN (") + batch + QLatin1Char(')'))
                .execute();
            fb::Statement(transaction, QStringLiteral("DELETE from Diary where ID IN (") + batch + QLatin1Char(')'))
                .execute();
        }
        return;
    }
    // Only rows that still lie in the recycle bin: one restored meanwhile stays.
    QList<qint64> binned;
    for (const QString &batch : IdBatches(ids)) {
        // Type = 1 keeps folder IDs out even when the caller passes them.
        fb::Statement query(transaction,
                            QStringLiteral("Select ID from Diary where Type = 1 and Deleted IS "
                                           "NOT NULL and ID IN (")
                                + batch + QLatin1Char(')'));
        query.open();
        while (query.next())
            binned.append(query.value(0).toLongLong());
    }
    // The second call has the flag off, so it takes the deleting branch above and goes no deeper.
    if (!binned.isEmpty())
        DeleteEntryRows(binned, false);
}

bool RemoveDeletedEntriesFromView(const QList<qint64> &ids)
{
    TDiaryView &view = *DiaryView;
    TDiaryTree &tree = *view.dxTreeDiary;
    QSet<QString> removed;
    removed.reserve(ids.size());
    for (qint64 id : ids)
        removed.insert(QString::number(id));
    // Decided before anything is removed, so the result does not depend on what deleting nodes
    // does to CurrentEntryID.
    const bool openEntry = removed.contains(view.CurrentEntryID);
    view.calendarStorage.BeginUpdate();
    view.calendarStorage.Remove(removed);
    QList<TDiaryTreeNode *> entries = FindTreeNodesByIds(ids);
    // Folder nodes are dropped from the list, so this function takes only entry nodes out of the
    // tree.
    entries.removeIf([](const TDiaryTreeNode *node) { return !node->IsEntry(); });
    tree.Tag = 1;
    tree.DeleteNodes(entries);
    tree.Tag = 0;
    view.calendarStorage.EndUpdate();
    if (openEntry)
        clearEditorModified();
    return openEntry;
}

// Works depth first. If folder 5 holds entries 8 and 9 and folder 6 with entry 10, the rows go in
// the order 8 and 9, 10, 6, and then 5 if `deleteSelf` is set; `entryIds` receives 8, 9, 10.
void DeleteSubtreePermanently(const QString &folderId, bool deleteSelf, QList<qint64> *entryIds)
{
    TDatabasesDM &dm = *DatabasesDM;
    QList<qint64> entries;
    QList<qint64> folders;
    {
        // The block ends the query before the deletes and the recursion use the same transaction.
        // Both lists are therefore complete before any row goes.
        fb::Statement query(dm.connection.diaryTransaction,
                            QStringLiteral("Select ID, Type from Diary where Owner_ID = ") + SqlId(folderId));
        query.open();
        while (query.next())
            (query.value(1).toInt() != 0 ? entries : folders).append(query.value(0).toLongLong());
    }
    if (entryIds)
        entryIds->append(entries);
    closeStickers(entries);
    DeleteEntryRows(entries);
    // Children are called without `deleteSelf`, because their own rows go together in the batches
    // below once they are empty.
    for (qint64 child : std::as_const(folders))
        DeleteSubtreePermanently(QString::number(child), false, entryIds);
    deleteBatches(dm.connection.diaryTransaction, QStringLiteral("DELETE from Diary where ID IN ("), folders);
    const QString id = SqlId(folderId);
    // The rows 0 and -1 are kept whatever the caller asks. Emptying the recycle bin passes -1 with
    // `deleteSelf` set and relies on this.
    if (deleteSelf && id != QLatin1String("0") && id != QLatin1String("-1")) {
        fb::Statement command(dm.connection.diaryTransaction, QStringLiteral("DELETE from Diary where ID = ") + id);
        command.execute();
    }
}

void DeleteFolderPermanently(TDiaryTree *tree, bool emptyRecycleBin)
{
    TDiaryView &view = *DiaryView;
    TDatabasesDM &dm = *DatabasesDM;
    const QString folderId = emptyRecycleBin ? QStringLiteral("-1") : QString::number(view.CurrentDiaryID);
    // Both tables in one transaction: a failed commit leaves no entry whose
    // files are gone.
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    try {
        transaction.start();
        // Checked before the first delete, so a refusal leaves rows, stickers and tree untouched.
        if (!CheckSubtreeAccess(folderId)) {
            transaction.rollback();
            ShowDatabaseMessage(NoRightsKey, NoRightsText, vcl::MsgIcon::Warning);
            return;
        }
        QList<qint64> entries;
        DeleteSubtreePermanently(folderId, true, &entries);
        transaction.commit();

        RemoveDeletedEntriesFromView(entries);
        clearEditorModified();
        TDiaryTree &t = tree ? *tree : *view.dxTreeDiary;
        if (emptyRecycleBin) {
            if (TDiaryTreeNode *bin = FindTreeNodeById(QStringLiteral("-1"))) {
                // The bin's own node stays. Its children are copied to a list first, since
                // deleting them while counting would shift the indexes.
                QList<TDiaryTreeNode *> children;
                for (int i = 0; i < bin->Count(); ++i)
                    children.append(bin->Item(i));
                t.DeleteNodes(children);
            }
        } else if (TDiaryTreeNode *focused = FindTreeNodeById(folderId)) {
            t.DeleteNode(focused);
        }
    } catch (const vcl::Exception &) {
        rollback(transaction);
        showDeleteFailed();
    }
}

void DeleteEntriesPermanently(const QList<TDiaryTreeNode *> &nodes)
{
    TDiaryView &view = *DiaryView;
    TDatabasesDM &dm = *DatabasesDM;
    QList<qint64> ids;
    // The IDs are copied out now because the nodes themselves are deleted later; null and folder
    // nodes are skipped.
    for (const TDiaryTreeNode *node : nodes)
        if (node && node->IsEntry())
            ids.append(node->Data.ID);
    if (ids.isEmpty())
        return;
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    try {
        transaction.start();
        DeleteEntryRows(ids);
        transaction.commit();
    } catch (const vcl::Exception &) {
        rollback(transaction);
        showDeleteFailed();
        return;
    }
    clearEditorModified();
    closeStickers(ids);
    // After this call the entry nodes passed in are gone from the tree and must not be used.
    const bool openEntry = RemoveDeletedEntriesFromView(ids);
    TDiaryTree &tree = *view.dxTreeDiary;
    if (TDiaryTreeNode *focused = tree.FocusedNode())
        tree.SelectOnly(focused);
    else
        tree.SelectOnly(tree.Root());
    // Comes last, when rows and nodes are already gone, so the day is shown without the removed
    // entry.
    if (openEntry)
        view.calendarSelectionChanged(view.SelectedDate);
}
