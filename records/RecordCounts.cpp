#include "records/RecordCounts.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "records/DiaryTreeNode.h"

#include <QStringList>

int CountEntriesUnderNode(const TDiaryTreeNode *node, bool recursive, bool useRange, const QDateTime &fromDate,
                          const QDateTime &toDate)
{
    if (!node)
        return 0;
    int count = 0;
    for (int i = 0; i < node->Count(); ++i) {
        const TDiaryTreeNode *child = node->Item(i);
        if (child->IsEntry() && (!useRange || (fromDate <= child->Data.Date && child->Data.Date <= toDate)))
            ++count;
    }
    if (!recursive)
        return count;
    // Subfolders come before the entries, and "Deleted Items" ends them.
    for (int i = 0; i < node->Count(); ++i) {
        const TDiaryTreeNode *child = node->Item(i);
        if (child->IsEntry() || child->Data.ID == -1)
            break;
        count += CountEntriesUnderNode(child, recursive, useRange, fromDate, toDate);
    }
    return count;
}

void CountRecordsUnderFolder(const QString &folderID, int &folders, int &entries)
{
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
