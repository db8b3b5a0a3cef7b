/*
 * Reads and changes the access lists of diary rows and carries a change through the folder tree.
 * An empty or NULL Users column leaves a row open to everyone; otherwise it holds user markers or
 * a list that names nobody. SetRecordsUsers drives a change in one transaction: users gained are
 * let into the folders above, users lost are taken off the rows below once CheckSubtreeAccess has
 * agreed, and the selected rows are written last. What is written on the way to the open entry's
 * row is noted and handed over after the commit.
 */
#include "records/RecordMessages.h"
#include "records/AccessLists.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/MoveRecords.h"
#include "records/OpenEntry.h"
#include "shell/Localization_functions.h"

#include <optional>

namespace {

// SetRecordsUsers starts and ends this transaction; the helpers only run statements in it, so it
// has to be open when they write.
fb::Transaction &diaryTransaction()
{
    return DatabasesDM->connection.diaryTransaction;
}

// `users` must not be empty, or the condition this goes into would be left with a gap. The joiner
// brings its own spaces, and the caller adds brackets where "and" and "or" meet.
QString usersContaining(const QStringList &users, const QString &joiner)
{
    QStringList parts;
    for (const QString &id : users)
        parts.append(QStringLiteral("Users CONTAINING '") + UserMarker(SqlId(id)) + QLatin1Char('\''));
    return parts.join(joiner);
}

// The list a folder's change wrote to the open entry's row, for the open
// entry to take once that change is committed.
struct OpenEntryUsersWrite
{
    QString stored;
    QDateTime stamp;
};
std::optional<OpenEntryUsersWrite> openEntryUsersWrite;

void updateRowUsers(qint64 id, const QString &users)
{
    const QDateTime stamp = QDateTime::currentDateTime();
    fb::Statement update(diaryTransaction(),
                         QStringLiteral("UPDATE Diary SET Users = :Users, Modified = :Modified, "
                                        "Modified_By = :Modified_By where ID = :ID"));
    update.setParam(QStringLiteral("Users"), users);
    update.setParam(QStringLiteral("Modified"), stamp);
    update.setParam(QStringLiteral("Modified_By"), DatabasesDM->rights.CurrentUserID.toLongLong());
    update.setParam(QStringLiteral("ID"), id);
    update.execute();
    // The selected records do not come through here: SetRecordsUsers updates them itself and hands
    // their time back through `modified`.
    if (DiaryView && QString::number(id) == DiaryView->CurrentEntryID)
        openEntryUsersWrite = OpenEntryUsersWrite{users, stamp};
}

QStringList allUserIds()
{
    QStringList ids;
    for (const auto &user : std::as_const(DatabasesDM->rights.UsersList))
        ids.append(QString::number(user.second));
    return ids;
}

} // namespace

// With a batch size of 2, the IDs 4, 5 and 6 give "4,5" and "6", each ready for the brackets of an
// IN clause.
QStringList IdBatches(const QList<qint64> &ids, int batchSize)
{
    QStringList batches;
    for (const QList<qint64> &group : IdGroups(ids, batchSize)) {
        QStringList numbers;
        for (qint64 id : group)
            numbers.append(QString::number(id));
        batches.append(numbers.join(QLatin1Char(',')));
    }
    return batches;
}

void GetRecordUsers(qint64 recordId, QStringList &users)
{
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select Users from Diary where ID = ") + QString::number(recordId));
    query.open();
    if (!query.next())
        return;
    users = ReadUserList(query.value(0).toString(), DatabasesDM->rights.UsersList);
}

bool GetInheritedUsers(qint64 folderId, QStringList &users)
{
    users.clear();
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select Users from Diary where ID = :ID"));
    query.setParam(QStringLiteral("ID"), folderId);
    query.open();
    if (!query.next())
        return false;
    // The stored text is kept because the filtered list is empty both for an open folder and for
    // one whose users are all gone.
    const QString stored = query.value(0).toString();
    users = ReadUserList(stored, DatabasesDM->rights.UsersList);
    if (users.isEmpty() && IsRestrictedList(stored))
        users = ReadMarkerList(NobodyUserList());
    return IsRestrictedList(stored);
}

void ExtendAncestorUsers(qint64 folderId, const QStringList &users)
{
    // Empty is ruled out first: an empty list means everyone and has to go on, while the list that
    // names nobody adds no one.
    if (!users.isEmpty() && users == ReadMarkerList(NobodyUserList()))
        return;
    fb::Transaction &transaction = diaryTransaction();
    // Climbs by Owner_ID until it reaches 0 or a row that does not exist. Open folders are left
    // alone but do not stop the climb.
    while (folderId > 0) {
        fb::Statement query(transaction,
                            QStringLiteral("Select ID, Owner_ID, Users from Diary where ID = ")
                                + QString::number(folderId));
        query.open();
        if (!query.next())
            return;
        const qint64 next = query.value(1).toLongLong();
        const QString stored = query.value(2).toString();
        query.close();
        if (!ReadMarkerList(stored).isEmpty()) {
            if (users.isEmpty()) {
                updateRowUsers(folderId, QString());
            } else {
                // A folder for users 2 and 5 that has to let in 5 and 8 ends with 2, 5 and 8.
                // Users who no longer exist drop out, so the text can change even when nobody is
                // added.
                QStringList list = ReadUserList(stored, DatabasesDM->rights.UsersList);
                for (const QString &id : users)
                    if (!list.contains(id))
                        list.append(id);
                const QString text = WriteMarkerList(QLatin1Char('u'), list);
                if (text != stored)
                    updateRowUsers(folderId, text);
            }
        }
        folderId = next;
    }
}

bool CheckSubtreeAccess(const QString &folderId, const QStringList *users)
{
    const TDatabasesDM &dm = *DatabasesDM;
    if (dm.rights.CanSeeAllUsersData)
        return true;
    const bool withList = users && !users->isEmpty();
    fb::Transaction &read = diaryTransaction();
    const QString me = UserMarker(SqlId(dm.rights.CurrentUserID));
    QString count = QStringLiteral("Select COUNT(*) from Diary where Owner_ID = ") + SqlId(folderId)
        + QStringLiteral(" and (Users IS NOT NULL and Users <> '' and Users NOT CONTAINING '") + me
        + QStringLiteral("')");
    // With a list, a row hidden from the current user counts only if it names one of those users.
    // When 5 is to be removed, a hidden row for 5 and 9 blocks the change, one for 9 alone does
    // not.
    if (withList)
        count += QStringLiteral(" and (") + usersContaining(*users, QStringLiteral(" or ")) + QLatin1Char(')');
    {
        fb::Statement query(read, count);
        query.open();
        if (query.next() && query.value(0).toLongLong() > 0)
            return false;
    }
    // With a list, these are the same folders that PropagateUsersToSubtree enters for it
    // afterwards.
    QString folders = QStringLiteral("Select ID from Diary where Owner_ID = ") + SqlId(folderId)
        + QStringLiteral(" and Type = 0 and (Users IS NULL or Users = ''");
    if (withList)
        folders += QStringLiteral(" or ") + usersContaining(*users, QStringLiteral(" or "));
    folders += QLatin1Char(')');
    QStringList children;
    {
        fb::Statement query(read, folders);
        query.open();
        while (query.next())
            children.append(QString::number(query.value(0).toLongLong()));
    }
    for (const QString &child : std::as_const(children))
        if (!CheckSubtreeAccess(child, users))
            return false;
    return true;
}

void PropagateUsersToSubtree(const QString &folderId, const QStringList &newUsers, const QStringList &removedUsers)
{
    // Only a loss of users reaches the rows below, and an empty list would leave the SQL ending in
    // a bare "or".
    if (removedUsers.isEmpty())
        return;
    const TDatabasesDM &dm = *DatabasesDM;
    QString sql = QStringLiteral("Select ID, Users, Type from Diary where Owner_ID = ") + SqlId(folderId);
    // Someone who sees all data changes any row that is open or names a removed user; for others a
    // restricted row must name them as well.
    if (dm.rights.CanSeeAllUsersData)
        sql += QStringLiteral(" and (Users IS NULL or Users = '' or ")
            + usersContaining(removedUsers, QStringLiteral(" or ")) + QLatin1Char(')');
    else
        sql += QStringLiteral(" and (Users IS NULL or Users = '' or (Users CONTAINING '")
            + UserMarker(SqlId(dm.rights.CurrentUserID)) + QStringLiteral("' and (")
            + usersContaining(removedUsers, QStringLiteral(" or ")) + QStringLiteral(")))");
    struct Row
    {
        qint64 id;
        QString stored;
        bool folder;
    };
    // All rows are read before the first update, because the updates change the column the query
    // selects by.
    QList<Row> rows;
    {
        fb::Statement query(diaryTransaction(), sql);
        query.open();
        while (query.next())
            rows.append({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toInt() == 0});
    }
    QStringList folders;
    for (const Row &row : std::as_const(rows)) {
        if (row.folder)
            folders.append(QString::number(row.id));
        QStringList list = ReadUserList(row.stored, dm.rights.UsersList);
        QString text;
        if (!IsRestrictedList(row.stored)) {
            // An open row takes the folder's new list.
            text = WriteMarkerList(QLatin1Char('u'), newUsers);
        } else if (list.isEmpty()) {
            // Restricted to users who no longer exist: nobody to take off.
            text = row.stored;
        } else {
            // When the folder goes from 2 and 5 to 2 and 7, a row for 5 and 9 becomes one for 9;
            // the new user 7 is not added to it.
            for (const QString &id : removedUsers)
                list.removeAll(id);
            // A restricted row that loses every user stays restricted: an
            // empty list would open it to everyone.
            text = list.isEmpty() ? NobodyUserList() : WriteMarkerList(QLatin1Char('u'), list);
        }
        // An unchanged row keeps its Modified and Modified_By.
        if (text != row.stored)
            updateRowUsers(row.id, text);
    }
    for (const QString &folder : std::as_const(folders))
        PropagateUsersToSubtree(folder, newUsers, removedUsers);
}

bool SetRecordsUsers(const QList<TDiaryTreeNode *> &nodes, const QStringList *users, QDateTime *modified)
{
    if (nodes.isEmpty() || !users)
        return false;
    const TDatabasesDM &dm = *DatabasesDM;
    QList<qint64> ids;
    for (const TDiaryTreeNode *node : nodes)
        ids.append(node->Data.ID);
    const TDiaryTreeNode *parentNode = nodes.first()->Parent();
    // The folders above are found from the first record alone, so the selection has to share one
    // parent. With 0 there is nothing to climb.
    const qint64 parentId = parentNode ? parentNode->Data.ID : 0;
    const bool singleFolder = nodes.size() == 1 && nodes.first()->IsFolder();
    const QStringList &newUsers = *users;
    const QString text = WriteMarkerList(QLatin1Char('u'), newUsers);

    fb::Transaction &transaction = diaryTransaction();
    // ExtendAncestorUsers and PropagateUsersToSubtree can also be called from elsewhere and leave
    // a note behind, which must not be taken for one of this change.
    openEntryUsersWrite.reset();
    try {
        transaction.start();
        if (singleFolder) {
            const qint64 folderId = nodes.first()->Data.ID;
            QStringList old;
            GetRecordUsers(folderId, old);
            QStringList added;
            QStringList removed;
            // Opening a folder takes nobody off, so the rows below keep their lists; restricted
            // folders above are opened with it.
            if (newUsers.isEmpty()) {
                ExtendAncestorUsers(parentId, newUsers);
            } else {
                if (old.isEmpty()) {
                    // Everyone could see the folder until now: with users 1, 2 and 3 and a new
                    // list of 2, the removed ones are 1 and 3.
                    for (const QString &id : allUserIds())
                        if (!newUsers.contains(id))
                            removed.append(id);
                } else {
                    // From 2 and 5 to 5 and 8, user 8 is added and 2 is removed.
                    for (const QString &id : newUsers)
                        if (!old.contains(id))
                            added.append(id);
                    for (const QString &id : std::as_const(old))
                        if (!newUsers.contains(id))
                            removed.append(id);
                }
                if (!removed.isEmpty()) {
                    // Asked before anything is written. The rollback comes ahead of the message,
                    // so the transaction is not held open while the box waits.
                    if (!CheckSubtreeAccess(QString::number(folderId), &removed)) {
                        transaction.rollback();
                        vcl::MessageBox::show(GetMessageString(NoRightsKey, NoRightsText), vcl::MsgIcon::Warning);
                        return false;
                    }
                    PropagateUsersToSubtree(QString::number(folderId), newUsers, removed);
                }
                if (!added.isEmpty())
                    ExtendAncestorUsers(parentId, added);
            }
        } else {
            ExtendAncestorUsers(parentId, newUsers);
        }
        QDateTime stamp;
        for (const QString &batch : IdBatches(ids)) {
            // Each batch takes its own time, and the caller gets that of the last one.
            stamp = QDateTime::currentDateTime();
            fb::Statement update(transaction,
                                 QStringLiteral("UPDATE Diary SET Users = :Users, Modified = :Modified, "
                                                "Modified_By = :Modified_By where ID IN (")
                                     + batch + QStringLiteral(") "));
            update.setParam(QStringLiteral("Users"), text);
            update.setParam(QStringLiteral("Modified"), stamp);
            update.setParam(QStringLiteral("Modified_By"), dm.rights.CurrentUserID.toLongLong());
            update.execute();
        }
        transaction.commit();
        if (openEntryUsersWrite)
            TakeOpenEntryUsers(openEntryUsersWrite->stored, openEntryUsersWrite->stamp);
        openEntryUsersWrite.reset();
        if (modified)
            *modified = stamp;
        return true;
    } catch (const vcl::Exception &) {
        // Undoes the folders above, the rows below and the records together; without the note, the
        // open entry keeps the list it had.
        transaction.rollback();
        openEntryUsersWrite.reset();
        ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        return false;
    }
}
