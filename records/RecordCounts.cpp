/*
 * Counts entries in two ways that can differ: over the nodes loaded in the tree, optionally within
 * a date range, or over the rows stored in the database.
 */
#include "records/RecordCounts.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "records/DiaryTreeNode.h"
#include "platform/vcl/LocalZone.h"

#include <QStringList>

// A null node counts 0. A folder with 3 entries of its own and 2 in a subfolder gives 3, or 5 with
// recursive set.
int CountEntriesUnderNode(const TDiaryTreeNode *node, bool recursive, bool useRange, const QDateTime &fromDate,
                          const QDateTime &toDate)
{
    if (!node)
        return 0;
    int count = 0;
    // The entries' dates are in the local zone; so are the bounds, once.
    const QDateTime from = useRange ? vcl::ToLocalZone(fromDate) : QDateTime();
    const QDateTime to = useRange ? vcl::ToLocalZone(toDate) : QDateTime();
    for (int i = 0; i < node->Count(); ++i) {
        const TDiaryTreeNode *child = node->Item(i);
        if (child->IsEntry() && (!useRange || (from <= child->Data.Date && child->Data.Date <= to)))
            ++count;
    }
    if (!recursive)
        return count;
    // Subfolders come before the entries, and "Deleted Items" ends them.
    for (int i = 0; i < node->Count(); ++i) {
        const TDiaryTreeNode *child = node->Item(i);
        // Relies on the order of the children: at the first entry or at "Deleted Items" no further
        // subfolder can follow.
        if (child->IsEntry() || child->Data.ID == -1)
            break;
        count += CountEntriesUnderNode(child, recursive, useRange, fromDate, toDate);
    }
    return count;
}

// The counters are added to, not reset, so the caller sets them to 0 first.
void CountRecordsUnderFolder(const QString &folderID, int &folders, int &entries)
{
    // The IDs are collected first and the query's scope ends before the recursion, so no statement
    // stays open for each level of depth.
    QStringList subfolders;
    {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select ID, Type from Diary where Owner_ID = :Owner_ID "));
        query.setParam(QStringLiteral("Owner_ID"), folderID.toLongLong());
        query.open();
        while (query.next()) {
            if (query.value(1).toInt() != 0) {
                ++entries;
            } else {
                ++folders;
                subfolders.append(query.value(0).toString());
            }
        }
    }
    for (const QString &id : subfolders)
        CountRecordsUnderFolder(id, folders, entries);
}
