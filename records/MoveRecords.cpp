/*
 * Changes the folder, order, date and deletion mark of diary records in the database, then brings
 * the tree, the calendar storage and the open entry into line. MoveTreeNodes, SetEntriesDate and
 * MoveRecordUpDown each write their rows in one diary transaction and touch the nodes after the
 * commit, so a failed write leaves the tree as it was. Their handlers roll back what is still
 * active and show the blocked save message. SetSubtreeDeleted neither starts nor commits, so its
 * caller has to do both. Long ID lists are cut by IdGroups, and each group gets a statement of its
 * own.
 */
#include "records/MoveRecords.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "records/AccessLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/RecordMessages.h"
#include "records/RecordQueries.h"
#include "records/TreeLoading.h"

#include <QSet>
#include <QWidget>

namespace {

fb::Transaction &diaryTransaction()
{
    return DatabasesDM->connection.diaryTransaction;
}

qint64 currentUser()
{
    return DatabasesDM->rights.CurrentUserID.toLongLong();
}

bool isRootOrBin(const TDiaryTreeNode *node)
{
    return node->Data.ID == RootFolderId || node->Data.ID == DeletedItemsFolderId;
}

// Runs `sql` followed by one group of IDs and ") " for every group.
void updateInGroups(const QString &sql, const QList<qint64> &ids, const std::function<void(fb::Statement &)> &bind)
{
    // `sql` has to end inside an open "IN (". `bind` runs anew for each group, so a time taken
    // inside it can differ from group to group, while one captured from outside is the same for
    // all rows. An empty ID list runs no statement.
    for (const QList<qint64> &group : IdGroups(ids)) {
        fb::Statement update(diaryTransaction(), sql + IdPlaceholders(group.size()) + QStringLiteral(") "));
        bind(update);
        BindIds(update, group);
        update.execute();
    }
}

// The node to focus after records left for the bin.
TDiaryTreeNode *focusAfterBinMove(const QList<TDiaryTreeNode *> &nodes, bool folderMove)
{
    // Needs at least one node, and has to run while the nodes still stand in their old folder, as
    // it looks for the neighbours they leave behind.
    TDiaryTreeNode *first = nodes.first();
    if (folderMove) {
        if (TDiaryTreeNode *next = first->GetNextSibling())
            return next;
        if (TDiaryTreeNode *previous = first->GetPrevSibling())
            return previous;
        return first->Parent();
    }
    TDiaryTreeNode *focused = DiaryView->dxTreeDiary->FocusedNode();
    if (focused && focused->IsFolder())
        return focused;
    // Neighbours that are leaving too are passed over. Of the siblings A, B, C, D, moving B and C
    // focuses D; moving C and D finds nothing after them and focuses B.
    const QSet<TDiaryTreeNode *> moved(nodes.cbegin(), nodes.cend());
    for (TDiaryTreeNode *n = first->GetNextSibling(); n; n = n->GetNextSibling())
        if (!moved.contains(n))
            return n;
    for (TDiaryTreeNode *n = first->GetPrevSibling(); n; n = n->GetPrevSibling())
        if (!moved.contains(n))
            return n;
    return first->Parent();
}

void readBackSortNumbers(const QList<TDiaryTreeNode *> &nodes, const QList<qint64> &ids)
{
    // The database hands out the new numbers during the update, so they are known only by reading
    // them back. Rows may arrive in any order, hence the lookup by ID; a node whose row is not
    // found keeps its old number.
    QHash<qint64, qint64> sortNo;
    for (const QList<qint64> &group : IdGroups(ids)) {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select ID, Sort_No from Diary where ID IN (") + IdPlaceholders(group.size())
                                + QLatin1Char(')'));
        BindIds(query, group);
        query.open();
        while (query.next())
            sortNo.insert(query.value(0).toLongLong(), query.value(1).toLongLong());
    }
    for (TDiaryTreeNode *node : nodes)
        if (const auto found = sortNo.constFind(node->Data.ID); found != sortNo.constEnd())
            node->Data.SortNo = *found;
}

// The moved rows take the sort numbers after `value`. Setting a generator
// is its owner's alone, while every login may step it: the step from where
// it stands leaves it at `value`.
void moveSortNumbersTo(fb::Transaction &transaction, qint64 value)
{
    // With the generator at 120 and `value` 45 the step is 45 - 120 = -75, which leaves it at 45,
    // and the next row takes 46. The query is run for this effect; its result is not read.
    // Firebird generators stand outside transactions, so a rollback does not undo the step.
    fb::Statement step(transaction,
                       QStringLiteral("SELECT GEN_ID(G_SORT_NO, CAST(:Sort_No AS BIGINT) - "
                                      "GEN_ID(G_SORT_NO, 0)) FROM RDB$DATABASE"));
    step.setParam(QStringLiteral("Sort_No"), value);
    step.open();
    step.next();
    step.close();
}

void showBlockedSave()
{
    ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
}

} // namespace

QList<QList<qint64>> IdGroups(const QList<qint64> &ids, int groupSize)
{
    QList<QList<qint64>> groups;
    // `groupSize` has to be above zero or the loop never ends. The last group may be shorter: five
    // IDs in groups of two give 2, 2 and 1. No group is ever empty, so updateInGroups never builds
    // an empty "IN ()".
    for (qsizetype i = 0; i < ids.size(); i += groupSize)
        groups.append(ids.mid(i, groupSize));
    return groups;
}

QString IdPlaceholders(qsizetype count)
{
    QStringList names;
    names.reserve(count);
    // A count of 3 gives ":Id0,:Id1,:Id2". BindIds sets the same names without the colon, so the
    // two have to change together.
    for (qsizetype i = 0; i < count; ++i)
        names.append(QStringLiteral(":Id") + QString::number(i));
    return names.join(QLatin1Char(','));
}

void BindIds(fb::Statement &statement, const QList<qint64> &ids)
{
    // Numbering starts at 0 in every statement, so `ids` has to be the very group the placeholders
    // were made for, not the full list.
    for (qsizetype i = 0; i < ids.size(); ++i)
        statement.setParam(QStringLiteral("Id") + QString::number(i), ids.at(i));
}

namespace {

// The IDs of the moved records. False when the move may not go on: a folder
// would go into its own subtree, or the user may not delete everything a
// folder moving into the bin holds. `fromBin`: a moved folder was in the bin.
bool collectMovedIds(const QList<TDiaryTreeNode *> &nodes, const TDiaryTreeNode *targetFolder, bool folderMove,
                     bool intoBin, QList<qint64> &ids, bool &fromBin)
{
    for (TDiaryTreeNode *node : nodes) {
        ids.append(node->Data.ID);
        // Entries need neither check below: they hold no subtree, and their ID is all that is
        // collected.
        if (!folderMove || !node->IsFolder())
            continue;
        // Climbs from the target towards the root. The target itself is compared first, so
        // dropping a folder onto itself is refused as well, without a message.
        for (const TDiaryTreeNode *up = targetFolder; up && !isRootOrBin(up); up = up->Parent())
            if (up == node)
                return false;
        fromBin = IsInRecycleBin(node->Parent());
        // Rights to the contents are asked for when a folder enters the bin from outside; moves
        // within the bin or out of it skip this check.
        if (intoBin && !fromBin) {
            const bool allowed = CheckSubtreeAccess(QString::number(node->Data.ID));
            // The check reads in the diary transaction; the move starts its own.
            diaryTransaction().rollback();
            if (!allowed) {
                ShowDatabaseMessage(NoRightsKey, NoRightsText, vcl::MsgIcon::Warning);
                return false;
            }
        }
    }
    return true;
}

// The moved rows take their new folder and the next sort numbers: stamped
// deleted when they go into the bin, modified when a folder moves inside it,
// no longer deleted elsewhere.
void updateMovedRows(const QList<qint64> &ids, qint64 ownerId, bool intoBin, bool stampDeleted, const QDateTime &stamp)
{
    // In all three cases NEXT VALUE FOR gives each row its own sort number. Which row gets which
    // is left to the database, so readBackSortNumbers has to fetch them afterwards.
    if (stampDeleted) {
        // Each group takes its own time of deletion.
        updateInGroups(QStringLiteral("UPDATE Diary SET Owner_ID = :Owner_ID, Deleted = :Deleted, Deleted_By = "
                                      ":Deleted_By, Sort_No = NEXT VALUE FOR G_SORT_NO where ID IN ("),
                       ids, [&](fb::Statement &update) {
                           update.setParam(QStringLiteral("Owner_ID"), ownerId);
                           update.setParam(QStringLiteral("Deleted"), QDateTime::currentDateTime());
                           update.setParam(QStringLiteral("Deleted_By"), currentUser());
                       });
    } else if (intoBin) {
        // Deleted and Deleted_By are left out, so a folder moved about inside the bin keeps its
        // first time of deletion.
        updateInGroups(QStringLiteral("UPDATE Diary SET Owner_ID = :Owner_ID, Modified = :Modified, Modified_By = "
                                      ":Modified_By, Sort_No = NEXT VALUE FOR G_SORT_NO where ID IN ("),
                       ids, [&](fb::Statement &update) {
                           update.setParam(QStringLiteral("Owner_ID"), ownerId);
                           update.setParam(QStringLiteral("Modified"), stamp);
                           update.setParam(QStringLiteral("Modified_By"), currentUser());
                       });
    } else {
        updateInGroups(
            QStringLiteral("UPDATE Diary SET Owner_ID = :Owner_ID, Modified = :Modified, Deleted = :Deleted, "
                           "Modified_By = :Modified_By, Deleted_By = :Deleted_By, Sort_No = NEXT VALUE "
                           "FOR G_SORT_NO where ID IN ("),
            ids, [&](fb::Statement &update) {
                update.setParam(QStringLiteral("Owner_ID"), ownerId);
                update.setParam(QStringLiteral("Modified"), stamp);
                update.setParam(QStringLiteral("Modified_By"), currentUser());
                // Null takes away the deletion mark of a row that comes out of the bin; for a row
                // that had none it changes nothing.
                update.setNull(QStringLiteral("Deleted"));
                update.setNull(QStringLiteral("Deleted_By"));
            });
    }
}

// The nodes follow their rows into the target folder. After a move into the
// bin a neighbour takes the focus and a closed bin stays closed.
void moveNodesInTree(TDiaryView &view, const QList<TDiaryTreeNode *> &nodes, TDiaryTreeNode *targetFolder, bool intoBin,
                     bool folderMove)
{
    TDiaryTree &tree = *view.dxTreeDiary;
    TDiaryTreeNode *focusNext = nullptr;
    bool binCollapsed = false;
    TDiaryTreeNode *bin = FindTreeNodeById(QString::number(DeletedItemsFolderId));
    if (intoBin) {
        // Focus and bin state are read before MoveNodes, since the move changes the siblings the
        // choice depends on.
        focusNext = focusAfterBinMove(nodes, folderMove);
        binCollapsed = !tree.IsExpanded(bin);
    }
    // Tag stays 1 until the nodes are moved, selected and sorted. If one of these steps throws,
    // the handler in MoveTreeNodes sets it back to 0.
    tree.Tag = 1;
    tree.MoveNodes(nodes, targetFolder);
    if (intoBin) {
        if (binCollapsed)
            tree.Collapse(bin);
        tree.SelectOnly(focusNext);
    }
    view.SortDiaryTree();
    tree.Tag = 0;
}

} // namespace

void MoveTreeNodes(const QList<TDiaryTreeNode *> &nodes, TDiaryTreeNode *target)
{
    if (nodes.isEmpty() || !target || !DiaryView)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    TDiaryView &view = *DiaryView;
    TDiaryTree &tree = *view.dxTreeDiary;
    // A drop on an entry means the folder that holds it.
    TDiaryTreeNode *targetFolder = target->IsFolder() ? target : target->Parent();
    if (!targetFolder)
        return;
    const qint64 ownerId = targetFolder->Data.ID;
    const bool intoBin = ownerId == DeletedItemsFolderId || IsInRecycleBin(targetFolder);

    TDiaryTreeNode *first = nodes.first();
    // The first node speaks for the whole list, so callers should not mix folders and entries: the
    // choice of sort numbers, deletion stamp and focus all follow from it.
    const bool folderMove = first->IsFolder();
    if (isRootOrBin(first))
        return;
    // Several entries are represented by their common folder, a folder or a single entry by
    // itself. Its inherited users are later passed on to the ancestors of the target.
    const TDiaryTreeNode *source = folderMove || nodes.size() == 1 ? first : first->Parent();

    QList<qint64> ids;
    bool fromBin = false;
    fb::Transaction &transaction = diaryTransaction();
    // The checks read too: no failure may escape into the event loop.
    try {
        if (!collectMovedIds(nodes, targetFolder, folderMove, intoBin, ids, fromBin))
            return;
        const QString ownerText = QString::number(ownerId);
        // On a server another user may have deleted the target folder meanwhile. The root and the
        // bin have fixed IDs and are not looked up.
        if (dm.IsServerConnection && ownerId != RootFolderId && ownerId != DeletedItemsFolderId
            && !RecordExists(ownerText)) {
            ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
            return;
        }
        // Folders and entries are numbered apart, 0 asking for folders and 1 for entries. If the
        // highest entry is 45, three moved entries take 46, 47 and 48, provided nobody else steps
        // the generator in between.
        const qint64 maxSortNo = GetMaxSortNo(ownerText, folderMove ? 0 : 1);

        transaction.start();
        moveSortNumbersTo(transaction, maxSortNo);
        const QDateTime stamp = QDateTime::currentDateTime();
        // Entries going into the bin are always stamped as deleted, a folder only when it comes
        // from outside. For a folder already in the bin the last argument is false, which leads to
        // the branch that writes Modified.
        updateMovedRows(ids, ownerId, intoBin, intoBin && (!folderMove || !fromBin), stamp);
        // updateMovedRows touches the moved rows alone; what lies inside the folder has to be
        // marked, or unmarked on the way out, separately. A move that does not cross the edge of
        // the bin leaves the contents as they are.
        if (folderMove && intoBin && !fromBin)
            SetSubtreeDeleted(QString::number(first->Data.ID), true);
        else if (folderMove && fromBin && !intoBin)
            SetSubtreeDeleted(QString::number(first->Data.ID), false);
        // Leaves out the root (0) and the bin (-1), whose IDs are not positive.
        if (ownerId > 0) {
            // A row restricted to users who are all gone lets nobody in.
            QStringList users;
            GetInheritedUsers(source->Data.ID, users);
            ExtendAncestorUsers(ownerId, users);
        }
        transaction.commit();

        if (!folderMove)
            for (const TDiaryTreeNode *node : nodes) {
                if (QString::number(node->Data.ID) == view.CurrentEntryID)
                    view.EntryModifiedTime = stamp;
                if (TSchedulerEvent *event = view.calendarStorage.Find(QString::number(node->Data.ID)))
                    event->OwnerID = ownerText;
            }
        // Has to follow the commit, as it reads through another transaction, and to precede
        // moveNodesInTree, which ends by sorting the tree.
        readBackSortNumbers(nodes, ids);
        moveNodesInTree(view, nodes, targetFolder, intoBin, folderMove);
        view.calendarStorage.FullRefresh();
    } catch (const vcl::Exception &) {
        tree.Tag = 0;
        // Not active if a check failed before the start or the tree update failed after the
        // commit; in the second case the rows stay moved.
        if (transaction.isActive())
            transaction.rollback();
        showBlockedSave();
    }
}

void SetSubtreeDeleted(const QString &folderId, bool deleted)
{
    bool isNumber = false;
    const qint64 ownerId = folderId.toLongLong(&isNumber);
    if (!isNumber)
        return;
    QList<qint64> entries;
    QList<qint64> folders;
    {
        // The block ends the query before the updates and the recursion begin, so no cursor stays
        // open for each level of folders.
        fb::Statement query(diaryTransaction(),
                            QStringLiteral("Select ID, Type from Diary where Owner_ID = :Owner_ID"));
        query.setParam(QStringLiteral("Owner_ID"), ownerId);
        query.open();
        while (query.next())
            (query.value(1).toInt() == 0 ? folders : entries).append(query.value(0).toLongLong());
    }
    const auto mark = [deleted](const QList<qint64> &ids) {
        updateInGroups(QStringLiteral("UPDATE Diary SET Deleted = :Deleted, Deleted_By = :Deleted_By where ID IN ("),
                       ids, [deleted](fb::Statement &update) {
                           update.setParam(QStringLiteral("Deleted"),
                                           deleted ? QVariant(QDateTime::currentDateTime()) : QVariant());
                           update.setParam(QStringLiteral("Deleted_By"),
                                           deleted ? QVariant(currentUser()) : QVariant());
                       });
    };
    // The folder passed in is not marked itself; that is up to the caller. If folder 5 holds entry
    // 8 and folder 6, and 6 holds entry 9, the order is 8, 9, 6. The recursion relies on no folder
    // lying in its own subtree, which collectMovedIds ensures for moves.
    mark(entries);
    for (qint64 folder : std::as_const(folders))
        SetSubtreeDeleted(QString::number(folder), deleted);
    mark(folders);
}

void SetEntriesDate(const QList<TDiaryTreeNode *> &nodes, const QDate &date)
{
    if (nodes.isEmpty() || !DiaryView)
        return;
    TDiaryView &view = *DiaryView;
    QList<TDiaryTreeNode *> changed;
    QList<qint64> ids;
    // An entry on that day keeps its date, time of day included.
    for (TDiaryTreeNode *node : nodes)
        if (node->IsEntry() && node->Data.Date.date() != date) {
            changed.append(node);
            ids.append(node->Data.ID);
        }
    // Without a real change no row gets a new Modified stamp.
    if (changed.isEmpty())
        return;
    const QDateTime newDate(date, QTime(0, 0));
    fb::Transaction &transaction = diaryTransaction();
    try {
        transaction.start();
        const QDateTime stamp = QDateTime::currentDateTime();
        updateInGroups(QStringLiteral("UPDATE Diary SET Diary_Date = :Diary_Date, Modified = :Modified, Modified_By = "
                                      ":Modified_By where ID IN ("),
                       ids, [&](fb::Statement &update) {
                           update.setParam(QStringLiteral("Diary_Date"), newDate);
                           update.setParam(QStringLiteral("Modified"), stamp);
                           update.setParam(QStringLiteral("Modified_By"), currentUser());
                       });
        transaction.commit();

        TDiaryTree &tree = *view.dxTreeDiary;
        for (TDiaryTreeNode *node : std::as_const(changed)) {
            const QString id = QString::number(node->Data.ID);
            view.RefreshSticker(id, false);
            if (TSchedulerEvent *event = view.calendarStorage.Find(id)) {
                // The event fills the whole day, from midnight to the next midnight.
                event->Start = newDate;
                event->Finish = newDate.addDays(1);
            }
            // A caption equal to the old date's caption marks an untitled entry, which then shows
            // the new date; a typed title stays. The test needs the old date, so Data.Date may be
            // set only after it.
            if (node->Caption == EntryDateCaption(node->Data.Date)) {
                node->Caption = EntryDateCaption(newDate);
                tree.NodeChanged(node);
            }
            node->Data.Date = newDate;
            if (id == view.CurrentEntryID) {
                view.EntryModifiedTime = stamp;
                view.EntryDate = newDate;
            }
        }
        view.calendarStorage.FullRefresh();
        view.SortDiaryTree();
        // The calendar follows the open entry, not the changed ones: it moves if the selected day
        // differs from the day of that entry.
        if (view.SelectedDate != view.EntryDate.date())
            view.SetCalendarDate(view.EntryDate.date());
        if (QObject *header = view.FindControl(QStringLiteral("PaintBox3")))
            if (auto *widget = qobject_cast<QWidget *>(header))
                widget->update();
    } catch (const vcl::Exception &) {
        if (transaction.isActive())
            transaction.rollback();
        showBlockedSave();
    }
}

void MoveRecordUpDown(bool up)
{
    if (!DiaryView)
        return;
    TDiaryView &view = *DiaryView;
    TDiaryTreeNode *focused = view.dxTreeDiary->FocusedNode();
    if (!focused || focused == view.dxTreeDiary->Root())
        return;
    TDiaryTreeNode *neighbour = up ? focused->GetPrevSibling() : focused->GetNextSibling();
    // A record changes places only with a neighbour of its own kind, so an entry never moves past
    // a folder.
    if (!neighbour || neighbour->Data.Kind != focused->Data.Kind)
        return;
    const qint64 value = neighbour->Data.SortNo;
    // The focused record takes the neighbour's number and the neighbour moves one towards the
    // place left free. Moving 9 up past 7 gives 7 and 8; moving 7 down past 9 gives 9 and 8. With
    // distinct ascending numbers no third record is overtaken.
    const qint64 neighbourValue = up ? value + 1 : value - 1;
    fb::Transaction &transaction = diaryTransaction();
    try {
        transaction.start();
        // Both rows are written in one transaction, so a failure cannot leave just one of them
        // renumbered. Modified is not touched by a change of order.
        for (const auto &[id, sortNo] :
             {std::pair{focused->Data.ID, value}, std::pair{neighbour->Data.ID, neighbourValue}}) {
            fb::Statement update(transaction, QStringLiteral("UPDATE Diary SET Sort_No = :Sort_No where ID = :ID"));
            update.setParam(QStringLiteral("Sort_No"), sortNo);
            update.setParam(QStringLiteral("ID"), id);
            update.execute();
        }
        transaction.commit();
        // The nodes take the numbers only now that they are committed; the sort then puts the two
        // in their new order.
        focused->Data.SortNo = value;
        neighbour->Data.SortNo = neighbourValue;
        view.SortDiaryTree();
    } catch (const vcl::Exception &) {
        if (transaction.isActive())
            transaction.rollback();
        showBlockedSave();
    }
}
