#pragma once

#include <QString>

class TDiaryTree;
class TDiaryTreeNode;

// Makes a folder titled `title` under the calendar's current folder, selects
// it and opens its caption for typing.
void CreateFolder(const QString &title = QStringLiteral("New Folder"));
// Remember (or forget) per user that the folder is expanded.
void SetFolderExpanded(TDiaryTree *tree, TDiaryTreeNode *node);
void ClearFolderExpanded(TDiaryTree *tree, TDiaryTreeNode *node);
// Stores a caption typed into the tree as the record's title. `text` may be
// replaced (an untitled entry shows its date again). True when the title was
// written; the tree keeps the typed caption either way.
bool RenameRecord(TDiaryTree *tree, TDiaryTreeNode *node, QString &text);
// Lets the user pick a picture file and stores it as the focused folder's own picture.
void SetFolderPicture(TDiaryTree *tree);
