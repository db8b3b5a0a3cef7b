#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace fb {
class Statement;
}
class TDiaryTreeNode;

// Where records stand and in which order: moving into, within and out of the
// recycle bin ("Deleted Items"), new calendar days, the manual order.

// Moves the nodes (entries of one folder, or one folder) into the folder of
// `target` (the target itself, or an entry's folder).
void MoveTreeNodes(const QList<TDiaryTreeNode *> &nodes, TDiaryTreeNode *target);
// Marks (or unmarks) every row below the folder as deleted; runs in the
// caller's open diary transaction.
void SetSubtreeDeleted(const QString &folderId, bool deleted);
// Gives the entries that calendar day; entries already on it stay as they are.
void SetEntriesDate(const QList<TDiaryTreeNode *> &nodes, const QDate &date);
// Moves the focused record one place up or down among its siblings of its kind.
void MoveRecordUpDown(bool up);

// IDs for "ID IN (...)" statements as bound parameters: groups of at most
// `groupSize`, the placeholders of one group, and binding them.
[[nodiscard]] QList<QList<qint64>> IdGroups(const QList<qint64> &ids, int groupSize = 1000);
[[nodiscard]] QString IdPlaceholders(qsizetype count);
void BindIds(fb::Statement &statement, const QList<qint64> &ids);
