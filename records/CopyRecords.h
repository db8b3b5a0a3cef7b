#pragma once

#include <QList>

class TDiaryTreeNode;

// Copies of entries inside the open diary, row to row (Ctrl held on a drop
// in the diary tree).

// Copies every entry of the list, in list order, into the folder of `target`;
// folders in the list are skipped.
void CopyTreeNodes(const QList<TDiaryTreeNode *> &nodes, TDiaryTreeNode *target);
// Copies one entry with its document, access list, categories and attachment
// rows into the folder of `target` (the target itself, or an entry's folder).
void DuplicateRecord(TDiaryTreeNode *source, TDiaryTreeNode *target);
