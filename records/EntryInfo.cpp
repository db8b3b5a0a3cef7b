/*
 * Reads one diary row into texts ready for display, and gives a set of entries a new category
 * list. A category change writes the rows first, in one transaction on the shared diary
 * connection, and touches what is in memory after the commit: the calendar's event store, then the
 * open entry or the tree. Whether the new list passes the category filter decides which of these
 * follow. The overload that takes IDs hands over to the one that takes nodes when the tree still
 * holds all the entries, and otherwise writes the rows itself and rebuilds the tree.
 */
#include "records/EntryInfo.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "records/AccessLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/TreeLoading.h"
#include "shell/Localization_functions.h"

#include <QLabel>
#include <QLocale>

namespace {

QString dateTimeText(const QVariant &value)
{
    // A null column gives an empty text; toDateTime would otherwise hand an invalid date to the
    // formatter.
    if (value.isNull())
        return {};
    return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
}

std::optional<QString> userName(const QVariant &value)
{
    // Null is kept apart from a name that comes back empty: the first means nobody is recorded,
    // the second that the recorded user has no name to show.
    if (value.isNull())
        return std::nullopt;
    return DatabasesDM->rights.GetUserDisplayName(value.toLongLong());
}

// The "Modified:" line above the entry editor.
void showModified(const QDateTime &stamp)
{
    auto *label = qobject_cast<QLabel *>(DiaryView->FindControl(QStringLiteral("Label5")));
    if (!label)
        return;
    const QLocale locale;
    label->setText(AddColon(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Modified"))) + QLatin1Char(' ')
                   + locale.toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                   + locale.toString(stamp.time(), QLocale::LongFormat));
}

} // namespace

std::optional<TEntryInfo> ReadEntryInfo(const QString &id)
{
    bool number = false;
    const qint64 recordId = id.toLongLong(&number);
    // An empty or non-numeric ID fails the conversion. The two fixed folders are turned away here
    // as well, before the table is queried.
    if (!number || recordId == RootFolderId || recordId == DeletedItemsFolderId)
        return std::nullopt;
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select Type, Title, Diary_Date, Created, Created_By, Modified, Modified_By, "
                                       "Deleted, Deleted_By, Users from Diary where ID = :ID"));
    query.setParam(QStringLiteral("ID"), recordId);
    query.open();
    if (!query.next())
        return std::nullopt;
    TEntryInfo info;
    // Type 0 marks a folder, the value CreateFolder stores.
    info.IsFolder = query.value(0).toInt() == 0;
    info.Title = query.value(1).toString();
    // Only an entry borrows its date as a title. A folder without a title, or an entry whose
    // Diary_Date is null, keeps the empty text.
    if (!info.IsFolder && info.Title.isEmpty() && !query.value(2).isNull())
        info.Title = EntryDateCaption(query.value(2).toDateTime());
    info.Created = dateTimeText(query.value(3));
    info.CreatedBy = userName(query.value(4));
    info.Modified = dateTimeText(query.value(5));
    info.ModifiedBy = userName(query.value(6));
    // The Deleted stamp does two jobs: its presence tells that the record is in the recycle bin,
    // and its value is the text shown.
    info.InRecycleBin = !query.value(7).isNull();
    info.Deleted = dateTimeText(query.value(7));
    info.DeletedBy = userName(query.value(8));
    const QString users = query.value(9).toString();
    info.AllUsers = users.isEmpty();
    for (const QString &line : ReadMarkerList(users))
        info.Users.append(DatabasesDM->rights.GetUserDisplayName(line.toLongLong()));
    return info;
}

namespace {

// The one transaction that gives the rows the markers; false after the warning.
bool writeCategories(const QList<qint64> &ids, const QString &markers, const QDateTime &now)
{
    TDatabasesDM &dm = *DatabasesDM;
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    try {
        transaction.start();
        // The IDs go into the statement as text, one batch per UPDATE. All batches share the
        // transaction, so a failure in the second one also undoes the first.
        for (const QString &batch : IdBatches(ids)) {
            fb::Statement update(transaction,
                                 QStringLiteral("UPDATE Diary SET Category = :Category, Modified = :Modified, "
                                                "Modified_By = :Modified_By where ID IN (")
                                     + batch + QStringLiteral(") "));
            update.setParam(QStringLiteral("Category"), markers);
            update.setParam(QStringLiteral("Modified"), now);
            update.setParam(QStringLiteral("Modified_By"), dm.rights.CurrentUserID.toLongLong());
            update.execute();
        }
        transaction.commit();
        return true;
    } catch (const vcl::Exception &) {
        // The exception may come from start() itself, when there is nothing to roll back.
        if (transaction.isActive())
            transaction.rollback();
        ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        return false;
    }
}

// The open entry takes the change when it is one of the entries: an entry
// that was not given the categories keeps its list, or its next save would
// write categories it was never given.
void updateOpenEntry(const QList<qint64> &ids, const QStringList &categoryIds, const QDateTime &now)
{
    TDiaryView &view = *DiaryView;
    // An empty CurrentEntryID converts to 0, so the second test keeps an unsaved entry from
    // matching an ID of 0.
    if (!ids.contains(view.CurrentEntryID.toLongLong()) || view.CurrentEntryID.isEmpty())
        return;
    // This is the moment written to the Modified column, so the open entry's stamp agrees with its
    // row.
    view.EntryModifiedTime = now;
    showModified(now);
    view.EntryCategories = categoryIds;
    view.PaintEntryCategories();
}

} // namespace

bool SetEntriesCategories(const QList<TDiaryTreeNode *> &nodes, const QStringList &categoryIds)
{
    if (nodes.isEmpty() || !DiaryView)
        return false;
    TDiaryView &view = *DiaryView;
    const QDateTime now = QDateTime::currentDateTime();
    // The IDs are copied out first, because the nodes may be deleted further down while the rows
    // and the events are addressed by ID.
    QList<qint64> ids;
    for (const TDiaryTreeNode *node : nodes)
        ids.append(node->Data.ID);
    // Nothing in memory has changed yet, so a failed write leaves calendar, tree and editor as
    // they were.
    if (!writeCategories(ids, WriteMarkerList(QLatin1Char('c'), categoryIds), now))
        return false;

    // One answer serves all the entries, since they all receive the same list.
    const bool visible = MatchesCategoryFilter(categoryIds);
    // An event holds its categories as lines, each ended by CR LF: the IDs 3 and 7 become
    // "3\r\n7\r\n". The row gets the marker form instead.
    QString eventCategories;
    for (const QString &id : categoryIds)
        eventCategories += id + QStringLiteral("\r\n");
    view.calendarStorage.BeginUpdate();
    for (const qint64 id : std::as_const(ids)) {
        const QString recordId = QString::number(id);
        TSchedulerEvent *event = view.calendarStorage.Find(recordId);
        if (!event)
            continue;
        if (visible) {
            // The event is copied before Remove, so the pointer from Find is not used once the
            // store has changed. The changed copy then goes back under the same ID.
            TSchedulerEvent changed = *event;
            changed.Category = eventCategories;
            view.calendarStorage.Remove(recordId);
            view.calendarStorage.Add(changed);
        } else {
            view.calendarStorage.Remove(recordId);
        }
    }
    view.calendarStorage.EndUpdate();

    // Entries that still pass the filter keep their nodes, so the tree needs no work.
    if (visible) {
        updateOpenEntry(ids, categoryIds, now);
        return true;
    }
    // While Tag is not 0, the functions that store a folder's expanded state return at once, so
    // deleting nodes here cannot write to the database through them. It must go back to 0 before
    // the day handler runs.
    view.dxTreeDiary->Tag = 1;
    for (TDiaryTreeNode *node : nodes)
        view.dxTreeDiary->DeleteNode(node);
    view.dxTreeDiary->Tag = 0;
    // The selected day has not changed, but its entries have, so its handler is run again by hand.
    view.calendarSelectionChanged(view.SelectedDate);
    return true;
}

bool SetEntriesCategories(const QStringList &entryIds, const QStringList &categoryIds)
{
    if (entryIds.isEmpty() || !DiaryView)
        return false;
    QList<TDiaryTreeNode *> nodes;
    QList<qint64> ids;
    // Two lists are built side by side: `ids` takes every requested entry, `nodes` just those the
    // tree still shows as entries.
    for (const QString &id : entryIds) {
        ids.append(SqlId(id).toLongLong());
        if (TDiaryTreeNode *node = FindTreeNodeById(id); node && node->IsEntry())
            nodes.append(node);
    }
    // Equal sizes mean that every ID found its node. With three IDs and two nodes the code goes on
    // below and writes all three rows from `ids`.
    if (nodes.size() == entryIds.size())
        return SetEntriesCategories(nodes, categoryIds);
    // Some of them are no longer shown (the tree was rebuilt meanwhile): the
    // rows are written all the same and the tree is built again.
    const QDateTime now = QDateTime::currentDateTime();
    if (!writeCategories(ids, WriteMarkerList(QLatin1Char('c'), categoryIds), now))
        return false;
    if (MatchesCategoryFilter(categoryIds))
        updateOpenEntry(ids, categoryIds, now);
    // The rebuild comes after the commit, so it can read the new categories.
    ReloadDiaryTree();
    return true;
}

QList<TDiaryTreeNode *> CategoriesCommandNodes()
{
    QList<TDiaryTreeNode *> nodes;
    if (!DiaryView)
        return nodes;
    const QList<TDiaryTreeNode *> selected = DiaryView->dxTreeDiary->SelectedNodes();
    // The list runs from the last selected node to the first, so last() is the node selected
    // first, and it decides. With a folder selected first and then entry A, the selection is
    // passed over in favour of the open entry; with A first and then the folder, the result is A
    // alone.
    if (!selected.isEmpty() && selected.last()->IsEntry()) {
        for (TDiaryTreeNode *node : selected)
            if (node->IsEntry())
                nodes.append(node);
        return nodes;
    }
    // Without a node for the open entry the list stays empty, and SetEntriesCategories answers
    // false to that.
    if (TDiaryTreeNode *open = FindTreeNodeById(DiaryView->CurrentEntryID))
        nodes.append(open);
    return nodes;
}
