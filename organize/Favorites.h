#pragma once

#include <QIcon>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The user's favourites: folders and links in FAVORITES, each user seeing
// and changing only his own rows. Every statement binds its values.

inline constexpr int FavoriteFolder = 0;
inline constexpr int FavoriteLink = 1;

inline const QString ParentFolderGoneKey = QStringLiteral("Records message14");
inline const QString ParentFolderGoneText
    = QStringLiteral("Parent folder has been deleted by another user. Unable to create this record.");
inline const QString MoveBlockedText = QStringLiteral(
    "Cannot Save entry. Database has been blocked by another user. Please retry this operation in few seconds.");

// The favourites tree of the two dialogs: each node carries the row's ID,
// sort number and kind; the root stands for the top level {0, 0, folder}.
inline constexpr int FavoriteIdRole = 0x0100;     // Qt::UserRole
inline constexpr int FavoriteSortNoRole = 0x0101; // Qt::UserRole + 1
inline constexpr int FavoriteKindRole = 0x0102;   // Qt::UserRole + 2
inline constexpr int FavoriteImageRole = 0x0103;  // 0 root, 1 folder, 2 link
[[nodiscard]] qint64 FavoriteId(const QTreeWidgetItem *node);
[[nodiscard]] qint64 FavoriteSortNo(const QTreeWidgetItem *node);
// The title as stored; the node shows it isolated (ShownTitle).
[[nodiscard]] QString FavoriteTitle(const QTreeWidgetItem *node);
[[nodiscard]] int FavoriteKind(const QTreeWidgetItem *node);
[[nodiscard]] bool IsFavoritesRoot(const QTreeWidgetItem *node);
[[nodiscard]] QTreeWidgetItem *FavoritesRoot(const QTreeWidget *tree);
// The node showing that row, null when the tree has none.
[[nodiscard]] QTreeWidgetItem *FindFavoritesNode(const QTreeWidget *tree, qint64 id);

// The tree behaviour both dialogs share: the root stays expanded and keeps
// its caption, other captions are edited in place and stored, a right press
// focuses the node under the pointer.
void SetUpFavoritesTree(QTreeWidget *tree);

void FillFavoritesFolderTree(QTreeWidget *tree, bool includeLinks);
void AddFavoritesTreeNodes(QTreeWidget *tree, const QString &ownerID, QTreeWidgetItem *parentNode, bool includeLinks);
void AddFavoritesFolder(QTreeWidgetItem *node, QTreeWidget *tree);
void RenameFavoritesItem(QTreeWidget *tree, QTreeWidgetItem *node, QString &newTitle);
bool AddFavoritesLink(const QString &parentID, const QString &title, const QString &link);
bool InsertFavoritesRow(const QString &parentID, const QString &title, const QString &link);
// The highest sort number under that parent over every user's rows, + 1.
[[nodiscard]] qint64 GetMaxFavoritesSortNo(const QString &parentID);
// The row exists and is the current user's.
[[nodiscard]] bool FavoritesItemExists(const QString &id);
// Work on the open Organize Favorites dialog's focused node; nothing without the dialog.
void DeleteFavoritesItem();
void ShiftFavoritesItem(bool up);
// Everything of the current user under the folder, links in batches of at
// most 1000 (each its own transaction), then the sub-folders' contents,
// then the sub-folders. Throws what the engine throws.
void DeleteFavoritesChildren(const QString &folderID);
inline constexpr int FavoritesDeleteBatch = 1000;
void MoveFavoritesItem(QTreeWidgetItem *node, QTreeWidgetItem *target);
// Whether a node may be dropped there: a folder target that is not the
// dragged node's parent, or a link target in another folder than the
// dragged node's. The root and a drag with Ctrl held never move.
[[nodiscard]] bool FavoritesDropAllowed(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target, bool ctrl);

// The main window's side of the Favorites submenu: which submenu the current
// style shows (null when there is no main window), the two pictures, and
// what a click on a link does (it gets the link).
struct FavoritesMenuHost
{
    std::function<QMenu *()> CurrentSubmenu;
    QIcon FolderImage;
    QIcon LinkImage;
    std::function<void(const QString &link)> ItemClick;
};
void SetFavoritesMenuHost(FavoritesMenuHost host);
// Rebuilds the current style's submenu below its two fixed commands.
void RebuildFavoritesMenu();
void FreeFavoritesMenuItems(QMenu *submenu);
void AddFavoritesMenuItems(QMenu *submenu, const QString &ownerID);
// The link a favourite button opens.
[[nodiscard]] QString FavoriteItemLink(const QAction *item);
