#pragma once

#include <QDateTime>
#include <QString>

class TDiaryTreeNode;

// The entries shown below a tree node: its own entries, within the range
// when useRange is set (both ends included, time of day compared), and with
// recursive those of its subfolders too, never those of "Deleted Items".
[[nodiscard]] int CountEntriesUnderNode(const TDiaryTreeNode *node, bool recursive, bool useRange,
                                        const QDateTime &fromDate, const QDateTime &toDate);

// Adds the folders and entries stored below the folder, at every depth,
// whatever their access lists, to the two counters. Errors reach the caller.
void CountRecordsUnderFolder(const QString &folderID, int &folders, int &entries);
