#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}
class TDiaryTreeNode;

// Rebuilds the diary tree and the calendar from the diary, then focuses the
// node of `preferredId` ("0" = none), else of `fallbackId`, else the root.
// `read` is the transaction the rows are read in (the read transaction of
// the data module by default).
void LoadDiaryTree(const QString &fallbackId, const QString &preferredId, fb::Transaction *read = nullptr);
// Rebuilds keeping the open entry (else the calendar's folder) and reloads
// the selected day.
void ReloadDiaryTree(fb::Transaction *read = nullptr);

[[nodiscard]] TDiaryTreeNode *FindTreeNodeById(const QString &id);
// The shown nodes of these records in the order of the IDs, in one walk of
// the tree; IDs without a node are left out.
[[nodiscard]] QList<TDiaryTreeNode *> FindTreeNodesByIds(const QList<qint64> &ids);
[[nodiscard]] bool MatchesCategoryFilter(const QStringList &categories);
[[nodiscard]] bool IsInRecycleBin(const TDiaryTreeNode *node);
// Remembers the focused folder as the current user's node.
void SaveSelectedNode();

// The caption of an untitled entry: the short date, with the time when the
// stored date has one.
[[nodiscard]] QString EntryDateCaption(const QDateTime &date);
// The picture of an entry node: plain, with attached files, with recordings, with both.
[[nodiscard]] int EntryImageIndex(bool attachment, bool multimedia);
