/*
 * Fills the diary tree and the calendar from a single query. LoadDiaryTree puts both controls into
 * update mode, readRows groups the rows by owning folder, and addLevel walks down from the root
 * and from the recycle bin, making a node per shown row and an event per shown entry. The events
 * reach the calendar in one batch, and only after update mode has ended is a node selected. The
 * remaining functions search the finished tree, test entries against the category filter and store
 * the current folder for the user.
 */
#include "records/TreeLoading.h"

#include "database/Databases.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "platform/vcl/LocalZone.h"

#include <QHash>
#include <QLocale>

#include <vector>

namespace {

// One row of DIARY as the tree needs it.
struct TreeRow
{
    qint64 id = 0;
    qint64 ownerId = 0;
    int type = 0;
    qint64 sortNo = 0;
    // Below 1 the folder has no stock image, and its picture blob is read instead.
    int imageIndex = 0;
    bool deleted = false;
    bool hasAttachment = false;
    bool hasMultimedia = false;
    QString title;
    // Folders only: the markers of the users for whom the folder is expanded.
    QString state;
    QString category;
    QDateTime date;
    QByteArray picture;
};

// readRows fetches most columns by position, so the select list and its indexes must change
// together. Folders (Type 0) bypass the category filter; otherwise entries that match could lose
// the folder they hang under.
QString treeQuery()
{
    const TDatabasesDM &dm = *DatabasesDM;
    QString sql = QStringLiteral("Select ID, Owner_ID, Users, Type, Sort_No, FImage_Index, FImage, Title, State, "
                                 "Diary_Date, Category, Has_Multimedia, Has_Attachment, Deleted from Diary "
                                 "where Owner_ID IS NOT NULL");
    if (!dm.rights.CanSeeAllUsersData)
        sql += QStringLiteral(" and (") + VisibleToUserCondition(dm.rights.CurrentUserID) + QLatin1Char(')');
    sql += QStringLiteral(" and (Type = 0 or (Type = 1");
    // Each condition is added with a trailing "or ", and the last one is cut off again. For the
    // filter 0 and 5 the text reads "Category IS NULL or Category = '' or Category CONTAINING
    // '...' " before the bracket closes. The brackets matter because "and" binds tighter than "or"
    // in SQL.
    if (!dm.categories.filter.isEmpty()) {
        sql += QStringLiteral(" and (");
        for (const QString &id : dm.categories.filter) {
            if (id == QLatin1String("0"))
                sql += QStringLiteral("Category IS NULL or Category = '' or ");
            else
                sql += QStringLiteral("Category CONTAINING '") + CategoryMarker(SqlId(id)) + QStringLiteral("' or ");
        }
        sql.chop(3);
        sql += QLatin1Char(')');
    }
    sql += QStringLiteral("))");
    return sql;
}

// A blob of the current row, read only where the tree needs it.
QByteArray blobOf(fb::Statement &query, const QString &name)
{
    QByteArray bytes;
    // The data is appended piece by piece, so it does not matter in how many calls it is
    // delivered.
    query.readBlob(name, [&bytes](const char *data, qsizetype length) { bytes.append(data, length); });
    return bytes;
}

// The rows the user may see, grouped by folder in the order delivered. The
// blobs are read one by one, each only for the rows of its kind: the access
// lists none of the rows needs.
QHash<qint64, std::vector<TreeRow>> readRows(fb::Transaction &read)
{
    QHash<qint64, std::vector<TreeRow>> byOwner;
    fb::Statement query(read, treeQuery());
    query.setBlobsDeferred(true);
    const QString picture = QStringLiteral("FImage");
    const QString state = QStringLiteral("State");
    const QString category = QStringLiteral("Category");
    query.open();
    while (query.next()) {
        TreeRow row;
        row.id = query.value(0).toLongLong();
        row.ownerId = query.value(1).toLongLong();
        row.type = query.value(3).toInt();
        row.sortNo = query.value(4).toLongLong();
        row.title = query.value(7).toString();
        // Having a value at all marks the row as deleted; the value itself is not looked at.
        row.deleted = !query.value(13).isNull();
        if (row.type == 0) {
            row.imageIndex = query.value(5).toInt();
            if (row.imageIndex < 1)
                row.picture = blobOf(query, picture);
            row.state = QString::fromUtf8(blobOf(query, state));
        } else {
            row.date = query.value(9).toDateTime();
            row.category = QString::fromUtf8(blobOf(query, category));
            row.hasMultimedia = query.value(11).toBool();
            row.hasAttachment = query.value(12).toBool();
        }
        byOwner[row.ownerId].push_back(std::move(row));
    }
    return byOwner;
}

// Adds the children of one folder and, below them, their subfolders; a row
// is shown only at a place whose rule it satisfies: DELETED set in the
// recycle bin, DELETED null elsewhere.
void addLevel(TDiaryView &view, QHash<qint64, std::vector<TreeRow>> &rows, qint64 ownerId, TDiaryTreeNode *parent,
              bool recycleBin, std::vector<TSchedulerEvent> &events)
{
    TDiaryTree &tree = *view.dxTreeDiary;
    const QString userMarker = UserMarker(DatabasesDM->rights.CurrentUserID);
    const auto found = rows.find(ownerId);
    if (found == rows.end())
        return;
    // The rows are taken out of the hash before the recursion, which erases further lists from the
    // same hash and would invalidate a reference into it. It also means that a folder's rows are
    // placed at most once.
    std::vector<TreeRow> children = std::move(found.value());
    rows.erase(found);
    // Every row of this level has this folder as its owner.
    const QString ownerText = QString::number(ownerId);

    QList<TDiaryTreeNode *> folders;
    QList<TDiaryTreeNode *> toExpand;
    for (TreeRow &row : children) {
        // A folder skipped here is not descended into either, so what lies below it stays out of
        // the tree and the calendar.
        if (row.deleted != recycleBin)
            continue;
        if (row.type == 0) {
            TDiaryTreeNode *node = tree.AddChild(parent, row.title);
            node->Data.ID = row.id;
            node->Data.SortNo = row.sortNo;
            node->Data.Kind = 0;
            if (row.imageIndex < 1 && !row.picture.isEmpty()) {
                QImage picture;
                // A picture that cannot be decoded leaves Data.Picture empty, and the folder then
                // gets the default image below.
                if (picture.loadFromData(row.picture) && !picture.isNull())
                    node->Data.Picture = std::make_unique<QImage>(picture.convertToFormat(QImage::Format_ARGB32));
            }
            // Three cases: a stock index of 1 or more is used as it is, -1 goes with a picture of
            // the folder's own, and 1 is the default when there is neither.
            node->ImageIndex = row.imageIndex >= 1 ? row.imageIndex : (node->Data.Picture ? -1 : 1);
            folders.append(node);
            // Only noted here, because the folder has no children yet; it is expanded once the
            // recursion has added them.
            if (MarkerListHas(row.state, userMarker))
                toExpand.append(node);
        } else {
            const QStringList categories = ReadMarkerList(row.category);
            TDiaryTreeNode *node = tree.AddChild(parent, row.title.isEmpty() ? EntryDateCaption(row.date) : row.title);
            node->Data.ID = row.id;
            node->Data.SortNo = row.sortNo;
            node->Data.Kind = 1;
            node->Data.Date = row.date;
            node->ImageIndex = EntryImageIndex(row.hasAttachment, row.hasMultimedia);
            TSchedulerEvent event;
            // An all-day event covers the entry's day, whatever time the
            // stored date carries; an entry dated at midnight lends its own
            // date, which is that day's start in the same zone.
            event.Start = row.date.isValid() && row.date.time() == QTime(0, 0)
                ? row.date
                : vcl::LocalDateTime(row.date.date(), QTime(0, 0));
            // The end is the next midnight, which GetEvents treats as exclusive, so the event
            // stays off the following day. addDays counts calendar days and therefore also fits a
            // day of 23 or 25 hours at a clock change.
            event.Finish = event.Start.addDays(1);
            event.RecordID = QString::number(row.id);
            event.OwnerID = ownerText;
            // Categories 3 and 7 become "3", CR LF, "7", CR LF: the last one is terminated too.
            for (const QString &category : categories)
                event.Category += category + QStringLiteral("\r\n");
            events.push_back(std::move(event));
        }
    }
    // Subfolders follow only after all rows of this level have their nodes; each call passes its
    // own folder as the parent and the same recycle bin rule.
    for (TDiaryTreeNode *folder : std::as_const(folders))
        addLevel(view, rows, folder->Data.ID, folder, recycleBin, events);
    for (TDiaryTreeNode *folder : std::as_const(toExpand))
        tree.Expand(folder);
}

} // namespace

// The index is 43, plus 1 for an attachment and plus 2 for multimedia, so both together give 46.
int EntryImageIndex(bool attachment, bool multimedia)
{
    if (attachment && multimedia)
        return 46;
    if (multimedia)
        return 45;
    return attachment ? 44 : 43;
}

QString EntryDateCaption(const QDateTime &date)
{
    const QLocale locale;
    QString text = locale.toString(date.date(), QLocale::ShortFormat);
    // Midnight counts as "no time given", so an entry made at exactly 00:00 shows its date alone.
    if (date.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(date.time(), QLocale::ShortFormat);
    return text;
}

// Selects the node of `preferredId`, else that of `fallbackId`, else the root; "0" as the
// preferred ID means there is none. Without a `read` transaction the connection's own one is used.
void LoadDiaryTree(const QString &fallbackId, const QString &preferredId, fb::Transaction *read)
{
    TDiaryView &view = *DiaryView;
    TDiaryTree &tree = *view.dxTreeDiary;
    // Update mode has to come before Clear, or the calendar would be told of an empty store first.
    view.calendarStorage.BeginUpdate();
    view.calendarStorage.Clear();
    tree.Tag = 1;
    tree.BeginUpdate();
    // However the load ends, both controls leave their update mode.
    struct EndUpdate
    {
        TDiaryView &view;
        ~EndUpdate()
        {
            view.dxTreeDiary->EndUpdate();
            // This sends the calendar's one signal for the whole load, while Tag is still 1.
            view.calendarStorage.EndUpdate();
            view.dxTreeDiary->Tag = 0;
            // The current folder is forgotten with the old nodes; a caller that needs it must read
            // it before the load.
            view.CurrentDiaryID = -1;
        }
    };
    {
        // The block ends update mode before anything is selected. When the query throws, the guard
        // still runs and the exception passes on, leaving the selection step out.
        EndUpdate guard{view};
        tree.Clear();
        TDiaryTreeNode *root = tree.AddChild(nullptr, view.DiaryCaption);
        root->Data.ID = RootFolderId;
        root->ImageIndex = 0;
        TDiaryTreeNode *deleted = tree.AddChild(root, view.DeletedItemsCaption);
        deleted->Data.ID = DeletedItemsFolderId;
        deleted->ImageIndex = 47;

        QHash<qint64, std::vector<TreeRow>> rows = readRows(read ? *read : DatabasesDM->connection.readTransaction);
        // The calendar takes all its events in one batch.
        std::vector<TSchedulerEvent> events;
        // Counts folders and hidden rows as well, so it is an upper bound and the event list does
        // not grow again while it is filled.
        size_t rowCount = 0;
        for (const std::vector<TreeRow> &level : std::as_const(rows))
            rowCount += level.size();
        events.reserve(rowCount);
        addLevel(view, rows, RootFolderId, root, false, events);
        addLevel(view, rows, DeletedItemsFolderId, deleted, true, events);
        // The store was just cleared, so it takes over this vector whole instead of moving event
        // by event.
        view.calendarStorage.AddEvents(std::move(events));
        tree.Expand(root);
        view.SortDiaryTree();
    }
    view.calendarStorage.SetOwnerFilter(-1);

    // Searched only now, since the nodes from before the load are gone.
    TDiaryTreeNode *node = preferredId != QLatin1String("0") ? FindTreeNodeById(preferredId) : nullptr;
    if (!node)
        node = FindTreeNodeById(fallbackId);
    if (!node)
        node = tree.Root();
    tree.SelectOnly(node);
}

void ReloadDiaryTree(fb::Transaction *read)
{
    TDiaryView &view = *DiaryView;
    view.SetFilterByCategoryDown(!DatabasesDM->categories.filter.isEmpty());
    const QString preferred = view.CurrentEntryID.isEmpty() ? QStringLiteral("0") : view.CurrentEntryID;
    // Must be read before LoadDiaryTree, which resets CurrentDiaryID to -1.
    const QString fallback = QString::number(view.CurrentDiaryID);
    LoadDiaryTree(fallback, preferred, read);
    view.calendarSelectionChanged(view.SelectedDate);
}

namespace {

// Visits the nodes in absolute order until `visit` returns true.
bool walkTree(const TDiaryTreeNode *node, const std::function<bool(TDiaryTreeNode *)> &visit)
{
    // A node comes before its children, and a true result is handed up through all levels, so the
    // walk stops at once.
    for (int i = 0; i < node->Count(); ++i) {
        TDiaryTreeNode *child = node->Item(i);
        if (visit(child) || walkTree(child, visit))
            return true;
    }
    return false;
}

bool walkTree(const TDiaryTree &tree, const std::function<bool(TDiaryTreeNode *)> &visit)
{
    for (int i = 0; i < tree.TopCount(); ++i) {
        TDiaryTreeNode *top = tree.TopItem(i);
        if (visit(top) || walkTree(top, visit))
            return true;
    }
    return false;
}

} // namespace

TDiaryTreeNode *FindTreeNodeById(const QString &id)
{
    if (!DiaryView)
        return nullptr;
    // Only the decimal text of an ID names its node ("05" names none).
    bool isNumber = false;
    const qint64 number = id.toLongLong(&isNumber);
    // Turning the number back into text also refuses forms such as "+5", which toLongLong accepts.
    if (!isNumber || QString::number(number) != id)
        return nullptr;
    TDiaryTreeNode *found = nullptr;
    walkTree(*DiaryView->dxTreeDiary, [&](TDiaryTreeNode *node) {
        if (node->Data.ID != number)
            return false;
        found = node;
        return true;
    });
    return found;
}

// Finds all nodes in one walk instead of one per ID. The result follows the order of `ids`, not of
// the tree, and leaves out IDs without a node.
QList<TDiaryTreeNode *> FindTreeNodesByIds(const QList<qint64> &ids)
{
    QList<TDiaryTreeNode *> nodes;
    if (!DiaryView || ids.isEmpty())
        return nodes;
    QHash<qint64, TDiaryTreeNode *> byId;
    for (qint64 id : ids)
        byId.insert(id, nullptr);
    // Counts distinct IDs: for 7, 9, 7 it starts at 2, yet the result holds the node of 7 twice.
    qsizetype missing = byId.size();
    walkTree(*DiaryView->dxTreeDiary, [&](TDiaryTreeNode *node) {
        const auto found = byId.find(node->Data.ID);
        // Only the first node of an ID counts; a second one must not lower `missing` again, or the
        // walk would stop too early.
        if (found != byId.end() && !*found) {
            *found = node;
            --missing;
        }
        return missing == 0;
    });
    for (qint64 id : ids)
        if (TDiaryTreeNode *node = byId.value(id))
            nodes.append(node);
    return nodes;
}

bool MatchesCategoryFilter(const QStringList &categories)
{
    const QStringList &filter = DatabasesDM->categories.filter;
    if (filter.isEmpty())
        return true;
    // One shared ID is enough: with the filter 3 and 5, an entry in 5 and 8 passes.
    if (!categories.isEmpty())
        return std::any_of(filter.cbegin(), filter.cend(), [&](const QString &id) { return categories.contains(id); });
    // As in treeQuery, "0" stands for entries without a category.
    return filter.first() == QLatin1String("0");
}

bool IsInRecycleBin(const TDiaryTreeNode *node)
{
    if (!node)
        return false;
    // The recycle bin is itself a child of the root, so the climb has to stop at whichever of the
    // two comes first. The bin counts as being inside itself.
    while (node->Data.ID != RootFolderId && node->Data.ID != DeletedItemsFolderId && node->Parent())
        node = node->Parent();
    return node->Data.ID == DeletedItemsFolderId;
}

void SaveSelectedNode()
{
    TDatabasesDM &dm = *DatabasesDM;
    if (!dm.connection.diary.isConnected() || !DiaryView->dxTreeDiary->FocusedNode())
        return;
    const TDiaryTreeNode *folder = GetCurrentFolderNode();
    if (!folder)
        return;
    // A transaction of its own, so that the commit or rollback here touches no other pending work.
    fb::Transaction &transaction = dm.connection.selectedItemsTransaction;
    try {
        transaction.start();
        // MATCHING makes a repeated save overwrite the row with the same user and Data_ID instead
        // of adding another.
        fb::Statement command(transaction,
                              QStringLiteral("UPDATE or INSERT into Selected_Items (Node_ID, User_ID, Data_ID) "
                                             "VALUES (:Node_ID, :User_ID, :Data_ID) MATCHING (Data_ID, User_ID)"));
        command.setParam(QStringLiteral("Node_ID"), folder->Data.ID);
        command.setParam(QStringLiteral("User_ID"), dm.rights.CurrentUserID.toLongLong());
        command.setParam(QStringLiteral("Data_ID"), 1);
        command.execute();
        transaction.commit();
    } catch (const vcl::Exception &) {
        // Remembering the node is a convenience: a lock or a lost
        // connection must not disturb the user's move through the tree.
        transaction.rollback();
    }
}
