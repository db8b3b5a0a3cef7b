#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TDiaryTreeNode;

// Fills `users` with the row's users (existing ones only); untouched when
// the row does not exist.
void GetRecordUsers(qint64 recordId, QStringList &users);
// The access list a new row of the folder starts with: the folder's existing
// users, or the list that names nobody when the folder is restricted to users
// who are all gone (an empty list would make the new row public). True when
// the folder's list restricts it.
bool GetInheritedUsers(qint64 folderId, QStringList &users);
// Lets the given users (empty = everyone) into every restricted folder from
// `folderId` up to the root, inside the caller's open diary transaction. The
// list that names nobody lets nobody in.
void ExtendAncestorUsers(qint64 folderId, const QStringList &users);
// Takes the removed users off the rows below the folder that the current
// user may see; rows below that were open get the new list.
void PropagateUsersToSubtree(const QString &folderId, const QStringList &newUsers, const QStringList &removedUsers);
// False when the subtree holds rows restricted away from the current user
// (naming one of `users` when a list is given).
[[nodiscard]] bool CheckSubtreeAccess(const QString &folderId, const QStringList *users = nullptr);
// Sets the access list of the selected records (the last selected first).
bool SetRecordsUsers(const QList<TDiaryTreeNode *> &nodes, const QStringList *users, QDateTime *modified = nullptr);

// Splits IDs into the comma lists of at most 1000 that statements take.
[[nodiscard]] QStringList IdBatches(const QList<qint64> &ids, int batchSize = 1000);
