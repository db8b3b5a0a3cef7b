#pragma once

#include <QList>
#include <QString>

class TDiaryTree;
class TDiaryTreeNode;

// Removes the focused folder of the recycle bin with everything below it, or
// (emptyRecycleBin) all of "Deleted Items", attachments included.
void DeleteFolderPermanently(TDiaryTree *tree, bool emptyRecycleBin);
// Removes the rows below a folder, leaves first, and the folder itself when
// `deleteSelf`; runs inside the caller's diary transaction, which writes both
// tables, and lets failures pass. Open sticker windows of the removed entries
// close. The removed entries' IDs are appended to `entryIds`.
void DeleteSubtreePermanently(const QString &folderId, bool deleteSelf, QList<qint64> *entryIds = nullptr);
// Removes the entries of the nodes with their attachments, then shows the
// selected day again when the open entry was among them.
void DeleteEntriesPermanently(const QList<TDiaryTreeNode *> &nodes);
// Removes entries and their attachments by ID in batches, inside the caller's
// diary transaction; with `onlyInRecycleBin` only rows that are still marked deleted.
void DeleteEntryRows(const QList<qint64> &ids, bool onlyInRecycleBin = false);
// Drops what the tree and the calendar show of removed entries and clears the
// editor's modified flag when the open entry was among them; true when it was.
bool RemoveDeletedEntriesFromView(const QList<qint64> &ids);
