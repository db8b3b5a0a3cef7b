/*
 * Keeps the current user's favourites in step between the Favorites table, the tree of the dialogs
 * and the Favorites submenu. Reads go through the connection's read transaction, while changes run
 * in its favorites transaction, each started and ended here, so a caller must not hold that
 * transaction open. A tree edit is written to the table first, and structural changes reach the
 * nodes only after the commit; signals are blocked around them because a changed node triggers a
 * rename. The menu is not updated by tree edits: it shows the table as it was at its last rebuild,
 * and its clicks go to the host set beforehand.
 */
#include "organize/Favorites.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "organize/OrganizeFavoritesForm.h"
#include "records/DiaryView.h"
#include "records/RecordMessages.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>

#include <optional>

namespace {

// The one host shared by the rebuild and by later clicks. Until SetFavoritesMenuHost has run, its
// functions are empty and its icons null, so the functions are tested before they are called.
FavoritesMenuHost &menuHost()
{
    static FavoritesMenuHost host;
    return host;
}

// The owner bound to every statement here except the MAX query, which spans all users. It is 0
// while there is no DatabasesDM.
qint64 currentUser()
{
    return DatabasesDM ? DatabasesDM->rights.CurrentUserID.toLongLong() : 0;
}

// A desktop theme may lack the named icon; fromTheme then gives a null icon, and the style's
// standard picture takes its place.
QIcon themed(const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QIcon::fromTheme(QLatin1String(name));
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

// 0 the root, 1 a folder, 2 a link.
QIcon treeImage(int index)
{
    // Built on the first call and kept afterwards, so that call needs a running QApplication. The
    // index is not range-checked; makeNode passes only 0, 1 or 2.
    static const QIcon images[] = {themed("folder-favorites", QStyle::SP_DirHomeIcon),
                                   themed("folder", QStyle::SP_DirIcon), themed("bookmarks", QStyle::SP_FileLinkIcon)};
    return images[index];
}

// A favourite's node keeps the stored title as its text and editing text
// and shows it isolated (ShownTitle), so bidirectional controls in one title
// cannot reorder what is drawn after it; what is renamed, compared and
// stored is always the stored text.
class FavoriteNode final : public QTreeWidgetItem
{
public:
    FavoriteNode()
        : QTreeWidgetItem(UserType)
    {}
    // The base item holds one value for the display and the edit role, so setText stores the plain
    // title and only the display read is altered. text() therefore returns the isolated form; code
    // that needs the stored title must read Qt::EditRole, as FavoriteTitle does.
    QVariant data(int column, int role) const override
    {
        if (role == Qt::DisplayRole)
            return ShownTitle(QTreeWidgetItem::data(column, Qt::EditRole).toString());
        return QTreeWidgetItem::data(column, role);
    }
};

// A menu item's text: the title isolated, a "&" of it shown as one.
QString menuCaption(const QString &title)
{
    // Qt takes a single "&" in a menu text as the mark of a shortcut letter: "R&D" would show as
    // "RD" with D underlined, while "R&&D" shows as "R&D".
    return ShownTitle(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Builds a node that belongs to no tree yet, so setting its data raises no itemChanged and starts
// no rename. The caller owns it until it is added to a parent or a tree.
QTreeWidgetItem *makeNode(const QString &title, qint64 id, qint64 sortNo, int kind, bool root = false)
{
    auto *node = new FavoriteNode;
    node->setText(0, title);
    node->setData(0, FavoriteIdRole, id);
    node->setData(0, FavoriteSortNoRole, sortNo);
    node->setData(0, FavoriteKindRole, kind);
    // Every kind other than FavoriteFolder is shown as a link, the same split the readers of the
    // table use.
    const int image = root ? 0 : (kind != FavoriteFolder ? 2 : 1);
    node->setData(0, FavoriteImageRole, image);
    node->setIcon(0, treeImage(image));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The root can be neither renamed nor dragged, but as a folder it takes drops. A link node
    // takes none itself.
    if (!root)
        flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (kind == FavoriteFolder)
        flags |= Qt::ItemIsDropEnabled;
    node->setFlags(flags);
    return node;
}

// A write of its own in the favorites transaction. The work returns false
// when a row it addresses is not the user's (gone, or another user's): then
// nothing of it stays. A failure warns with the key; both roll back.
template<class Work> bool writeFavorites(Work work, const QString &key, const QString &english)
{
    fb::Transaction &transaction = DatabasesDM->connection.favoritesTransaction;
    try {
        // The start lies inside the try so that a failing start is reported as well; the handlers
        // ask isActive first because there may then be nothing to roll back.
        transaction.start();
        // The work must neither commit nor roll back by itself. When it returns false, all its
        // statements are undone together, the ones that succeeded included.
        if (!work(transaction)) {
            transaction.rollback();
            ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
            return false;
        }
        // A commit that throws lands in the handler below, so true means that the change is
        // stored.
        transaction.commit();
        return true;
    } catch (const vcl::Exception &) {
        if (transaction.isActive())
            transaction.rollback();
        ShowDatabaseMessage(key, english, vcl::MsgIcon::Warning);
        return false;
    }
}

// The extra query is made only on a server connection; otherwise the answer is false at once. "0"
// is the top level, which has no row and so can't be gone.
bool rowGoneOnServer(const QString &id)
{
    return DatabasesDM->IsServerConnection && id != QLatin1String("0") && !FavoritesItemExists(id);
}

// Deletes the rows by ID in portions, each committed on its own: 2500 IDs make batches of 1000,
// 1000 and 500, and an empty list runs nothing. Nothing is caught here, so after an exception the
// earlier batches stay deleted and the caller must roll back the open transaction.
void deleteInBatches(const QList<qint64> &ids)
{
    fb::Transaction &transaction = DatabasesDM->connection.favoritesTransaction;
    for (qsizetype from = 0; from < ids.size(); from += FavoritesDeleteBatch) {
        const qsizetype count = std::min<qsizetype>(FavoritesDeleteBatch, ids.size() - from);
        QStringList marks;
        marks.reserve(count);
        // The marks are counted for each batch, since the last one may be shorter. Only question
        // marks are joined into the SQL; the IDs themselves are bound.
        for (qsizetype i = 0; i < count; ++i)
            marks.append(QStringLiteral("?"));
        transaction.start();
        fb::Statement command(transaction,
                              QStringLiteral("DELETE from Favorites where User_ID = ? and ID IN (")
                                  + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        // Parameter 0 is the user, so the ID at offset i of the batch goes to parameter i + 1.
        command.setParam(0, currentUser());
        for (qsizetype i = 0; i < count; ++i)
            command.setParam(int(i) + 1, ids.at(from + i));
        command.execute();
        transaction.commit();
    }
}

} // namespace

qint64 FavoriteId(const QTreeWidgetItem *node)
{
    return node ? node->data(0, FavoriteIdRole).toLongLong() : 0;
}

// The number as last loaded or written by this program; another user's later change of the row is
// not seen until the tree is filled again.
qint64 FavoriteSortNo(const QTreeWidgetItem *node)
{
    return node ? node->data(0, FavoriteSortNoRole).toLongLong() : 0;
}

QString FavoriteTitle(const QTreeWidgetItem *node)
{
    return node ? node->data(0, Qt::EditRole).toString() : QString();
}

// No node counts as a folder, in line with FavoriteId giving 0: together they describe the top
// level.
int FavoriteKind(const QTreeWidgetItem *node)
{
    return node ? node->data(0, FavoriteKindRole).toInt() : FavoriteFolder;
}

// Having no parent is the whole test, so a node not yet added to a tree, or just taken out of one,
// also counts as the root.
bool IsFavoritesRoot(const QTreeWidgetItem *node)
{
    return node && !node->parent();
}

// Null for a tree that has not been filled yet, which callers have to expect.
QTreeWidgetItem *FavoritesRoot(const QTreeWidget *tree)
{
    return tree ? tree->topLevelItem(0) : nullptr;
}

// Walks the nodes from the top and returns the first match; 0 finds the root. The tree must not be
// null. The cast is needed because the iterator takes a non-const tree, which is not changed here.
QTreeWidgetItem *FindFavoritesNode(const QTreeWidget *tree, qint64 id)
{
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        if (FavoriteId(*it) == id)
            return *it;
    return nullptr;
}

void SetUpFavoritesTree(QTreeWidget *tree)
{
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The selected node keeps its active colours when the focus moves elsewhere, for instance to a
    // button that acts on that node.
    QPalette colors = tree->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colors.setColor(QPalette::Inactive, role, colors.color(QPalette::Active, role));
    tree->setPalette(colors);
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [](QTreeWidgetItem *node) {
        if (IsFavoritesRoot(node))
            node->setExpanded(true);
    });
    // itemChanged comes for any data change of a node, not only for an edited caption. Code that
    // sets a title or a sort number on a node in the tree therefore blocks the tree's signals, or
    // it would end up here.
    QObject::connect(tree, &QTreeWidget::itemChanged, tree, [tree](QTreeWidgetItem *node, int) {
        if (IsFavoritesRoot(node))
            return;
        // A named copy, because RenameFavoritesItem takes the title by reference and may replace
        // it.
        QString title = FavoriteTitle(node);
        RenameFavoritesItem(tree, node, title);
    });
}

// Rebuilds the tree from the table. All former nodes are deleted, so no pointer to one may be kept
// across the call. Signals are blocked to the end, so listeners are not told that the root has
// become the current node.
void FillFavoritesFolderTree(QTreeWidget *tree, bool includeLinks)
{
    const QSignalBlocker blocker(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    QTreeWidgetItem *root = makeNode(
        StoredLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Favorites"), QStringLiteral("Favorites")), 0, 0,
        FavoriteFolder, true);
    tree->addTopLevelItem(root);
    AddFavoritesTreeNodes(tree, QStringLiteral("0"), root, includeLinks);
    tree->expandAll();
    tree->setUpdatesEnabled(true);
    tree->setCurrentItem(root);
}

void AddFavoritesTreeNodes(QTreeWidget *tree, const QString &ownerID, QTreeWidgetItem *parentNode, bool includeLinks)
{
    if (!DatabasesDM)
        return;
    // The sub-folders are collected first and entered after the block has closed the query;
    // otherwise one statement would stay open for each level of nesting.
    QList<QTreeWidgetItem *> folders;
    {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select ID, Sort_No, Type, Title from Favorites where User_ID = :User_ID "
                                           "and Owner_ID = :Owner_ID")
                                + (includeLinks ? QStringLiteral(" order by Sort_No")
                                                : QStringLiteral(" and Type = 0 order by Sort_No")));
        query.setParam(QStringLiteral("User_ID"), currentUser());
        query.setParam(QStringLiteral("Owner_ID"), ownerID.toLongLong());
        query.open();
        while (query.next()) {
            const int kind = query.value(2).toInt();
            QTreeWidgetItem *node
                = makeNode(query.value(3).toString(), query.value(0).toLongLong(), query.value(1).toLongLong(), kind);
            parentNode->addChild(node);
            if (kind == FavoriteFolder)
                folders.append(node);
        }
    }
    // Each folder already hangs in the tree here, and its ID becomes the owner of the next level.
    // A folder without children ends the descent.
    for (QTreeWidgetItem *folder : std::as_const(folders))
        AddFavoritesTreeNodes(tree, QString::number(FavoriteId(folder)), folder, includeLinks);
}

qint64 GetMaxFavoritesSortNo(const QString &parentID)
{
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select MAX(Sort_No) from Favorites where Owner_ID = :Owner_ID"));
    // MAX over no rows still gives one row, holding NULL, which is read as 0; the first entry of
    // an empty folder thus gets 1. With numbers 1, 2 and 7 present the result is 8, as gaps are
    // not filled.
    query.setParam(QStringLiteral("Owner_ID"), parentID.toLongLong());
    query.open();
    const qint64 highest = query.next() ? query.value(0).toLongLong() : 0;
    query.close();
    return highest + 1;
}

bool FavoritesItemExists(const QString &id)
{
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select COUNT(*) from Favorites where ID = :ID and User_ID = :User_ID"));
    query.setParam(QStringLiteral("ID"), id.toLongLong());
    query.setParam(QStringLiteral("User_ID"), currentUser());
    query.open();
    const bool exists = query.next() && query.value(0).toLongLong() > 0;
    query.close();
    return exists;
}

// Stores a folder with a default title, then opens its caption for editing; the name typed there
// arrives through itemChanged as a separate rename. Leaving the editor unchanged keeps the default
// title.
void AddFavoritesFolder(QTreeWidgetItem *node, QTreeWidget *tree)
{
    if (!DatabasesDM || !tree)
        return;
    if (!node)
        node = FavoritesRoot(tree);
    if (!node)
        return;
    // With a link focused, the new folder goes beside it, into the link's own folder; without a
    // focused node it goes under the root.
    QTreeWidgetItem *parent = node;
    if (FavoriteKind(node) != FavoriteFolder)
        parent = node->parent() ? node->parent() : FavoritesRoot(tree);
    const QString parentID = QString::number(FavoriteId(parent));
    if (!IsFavoritesRoot(parent) && rowGoneOnServer(parentID)) {
        ShowDatabaseMessage(ParentFolderGoneKey, ParentFolderGoneText, vcl::MsgIcon::Warning);
        return;
    }
    const qint64 sortNo = GetMaxFavoritesSortNo(parentID);
    const QString title = DiaryView ? DiaryView->NewFolderText : QStringLiteral("New Folder");
    qint64 newID = 0;
    const bool stored = writeFavorites(
        [&](fb::Transaction &transaction) {
            fb::Statement command(transaction,
                                  QStringLiteral("INSERT into Favorites (ID, Owner_ID, Type, Sort_No, Title, User_ID) "
                                                 "VALUES (NEXT VALUE FOR G_FAVORITES_ID, :Owner_ID, :Type, :Sort_No, "
                                                 ":Title, :User_ID) RETURNING ID"));
            command.setParam(QStringLiteral("Owner_ID"), parentID.toLongLong());
            command.setParam(QStringLiteral("Type"), FavoriteFolder);
            command.setParam(QStringLiteral("Sort_No"), sortNo);
            command.setParam(QStringLiteral("Title"), title);
            command.setParam(QStringLiteral("User_ID"), currentUser());
            command.execute();
            // The ID comes from the server's sequence and is known only from RETURNING. The node
            // needs it, since later renames, moves and deletes address the row by it.
            newID = command.value(0).toLongLong();
            return true;
        },
        BlockedSaveKey, BlockedSaveText);
    if (!stored)
        return;
    QTreeWidgetItem *folder = makeNode(title, newID, sortNo, FavoriteFolder);
    {
        const QSignalBlocker blocker(tree);
        parent->addChild(folder);
    }
    // The parent has to be open before the editor starts, or the new node would be hidden. This
    // comes after the insertion because an empty folder has nothing to expand.
    parent->setExpanded(true);
    tree->setCurrentItem(folder);
    tree->editItem(folder, 0);
}

// Writes the title only when it differs from the stored one. newTitle works both ways: a blank
// title is replaced in it, so the caller sees the text actually used.
void RenameFavoritesItem(QTreeWidget *tree, QTreeWidgetItem *node, QString &newTitle)
{
    if (!DatabasesDM || !node || IsFavoritesRoot(node))
        return;
    const qint64 id = FavoriteId(node);
    // Left unset when the query finds no row, which keeps a missing row apart from a row whose
    // title is empty.
    std::optional<QString> stored;
    {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select Title from Favorites where ID = :ID and User_ID = :User_ID"));
        query.setParam(QStringLiteral("ID"), id);
        query.setParam(QStringLiteral("User_ID"), currentUser());
        query.open();
        if (query.next())
            stored = query.value(0).toString();
        query.close();
    }
    if (!stored) {
        ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
        return;
    }
    if (newTitle.trimmed().isEmpty()) {
        newTitle = StoredLanguageText(QStringLiteral("Common"), QStringLiteral("Untitled"), QStringLiteral("Untitled"));
        // Without the blocker, setting the replacement text would raise itemChanged and enter this
        // method a second time.
        const QSignalBlocker blocker(tree);
        node->setText(0, newTitle);
    }
    if (*stored == newTitle)
        return;
    const QString title = newTitle;
    writeFavorites(
        [&](fb::Transaction &transaction) {
            fb::Statement command(
                transaction,
                QStringLiteral("UPDATE Favorites SET Title = :Title where ID = :ID and User_ID = :User_ID"));
            command.setParam(QStringLiteral("Title"), title);
            command.setParam(QStringLiteral("ID"), id);
            command.setParam(QStringLiteral("User_ID"), currentUser());
            command.execute();
            // The row may disappear between the check above and this update, as the two run in
            // different transactions; 0 affected rows then become the message for a deleted
            // record.
            return command.rowsAffected() > 0;
        },
        BlockedSaveKey, BlockedSaveText);
}

// Checks the parent folder before InsertFavoritesRow stores the link. Neither of them touches a
// tree or the menu, so showing the new link is left to the caller.
bool AddFavoritesLink(const QString &parentID, const QString &title, const QString &link)
{
    if (!DatabasesDM)
        return false;
    if (rowGoneOnServer(parentID)) {
        ShowDatabaseMessage(ParentFolderGoneKey, ParentFolderGoneText, vcl::MsgIcon::Warning);
        return false;
    }
    return InsertFavoritesRow(parentID, title, link);
}

// Adds the link behind all entries of the parent without checking that the parent exists;
// AddFavoritesLink is the way in that does.
bool InsertFavoritesRow(const QString &parentID, const QString &title, const QString &link)
{
    const qint64 sortNo = GetMaxFavoritesSortNo(parentID);
    return writeFavorites(
        [&](fb::Transaction &transaction) {
            fb::Statement command(
                transaction,
                QStringLiteral("INSERT into Favorites (ID, Owner_ID, Type, Sort_No, Title, Link, User_ID) "
                               "VALUES (NEXT VALUE FOR G_FAVORITES_ID, :Owner_ID, :Type, :Sort_No, "
                               ":Title, :Link, :User_ID) RETURNING ID"));
            command.setParam(QStringLiteral("Owner_ID"), parentID.toLongLong());
            command.setParam(QStringLiteral("Type"), FavoriteLink);
            command.setParam(QStringLiteral("Sort_No"), sortNo);
            command.setParam(QStringLiteral("Title"), title);
            command.setParam(QStringLiteral("Link"), link);
            command.setParam(QStringLiteral("User_ID"), currentUser());
            command.execute();
            return true;
        },
        BlockedSaveKey, BlockedSaveText);
}

void DeleteFavoritesChildren(const QString &folderID)
{
    QList<qint64> folders;
    QList<qint64> links;
    {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select ID, Type from Favorites where Owner_ID = :Owner_ID and User_ID = "
                                           ":User_ID order by ID"));
        query.setParam(QStringLiteral("Owner_ID"), folderID.toLongLong());
        query.setParam(QStringLiteral("User_ID"), currentUser());
        query.open();
        // Rows are sorted by kind before anything is deleted: links can go at once, whereas
        // folders must first be emptied.
        while (query.next())
            (query.value(1).toInt() == FavoriteFolder ? folders : links).append(query.value(0).toLongLong());
    }
    deleteInBatches(links);
    for (const qint64 folder : std::as_const(folders))
        DeleteFavoritesChildren(QString::number(folder));
    // The folders go last, after their contents. If an exception stops the work midway, what
    // remains still hangs under folder rows that exist and can be reached for another try.
    deleteInBatches(folders);
}

void DeleteFavoritesItem()
{
    if (!OrganizeFavoritesFrm || !DatabasesDM)
        return;
    QTreeWidget *tree = OrganizeFavoritesFrm->favoritesTree;
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || IsFavoritesRoot(node))
        return;
    const qint64 id = FavoriteId(node);
    fb::Transaction &transaction = DatabasesDM->connection.favoritesTransaction;
    try {
        // The contents go first, in transactions of their own, so this must precede the start
        // below; the folder's row is deleted in a further transaction.
        if (FavoriteKind(node) == FavoriteFolder)
            DeleteFavoritesChildren(QString::number(id));
        transaction.start();
        fb::Statement command(transaction,
                              QStringLiteral("DELETE from Favorites where ID = :ID and User_ID = :User_ID"));
        command.setParam(QStringLiteral("ID"), id);
        command.setParam(QStringLiteral("User_ID"), currentUser());
        // The number of affected rows is not tested: a row that is already gone counts as deleted,
        // and its node is removed like any other.
        command.execute();
        transaction.commit();
    } catch (const vcl::Exception &) {
        if (transaction.isActive())
            transaction.rollback();
        ShowDatabaseMessage(BlockedDeleteKey, BlockedDeleteText, vcl::MsgIcon::Warning);
        return;
    }
    // The item's destructor takes it out of the tree and deletes its child nodes too.
    delete node;
}

void ShiftFavoritesItem(bool up)
{
    if (!OrganizeFavoritesFrm || !DatabasesDM)
        return;
    QTreeWidget *tree = OrganizeFavoritesFrm->favoritesTree;
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || IsFavoritesRoot(node))
        return;
    QTreeWidgetItem *parent = node->parent();
    const int index = parent->indexOfChild(node);
    // child() gives null for an index outside the list, so the first node moved up and the last
    // moved down end at the next test.
    QTreeWidgetItem *neighbour = parent->child(up ? index - 1 : index + 1);
    if (!neighbour)
        return;
    // The two rows exchange their numbers: a node with 5 moved above a neighbour with 3 gets 3,
    // and the neighbour gets 5. No other row is written.
    const qint64 a = FavoriteSortNo(node);
    const qint64 b = FavoriteSortNo(neighbour);
    // Both sort numbers change together or not at all.
    const bool stored = writeFavorites(
        [&](fb::Transaction &transaction) {
            fb::Statement command(
                transaction,
                QStringLiteral("UPDATE Favorites SET Sort_No = :Sort_No where ID = :ID and User_ID = :User_ID"));
            command.setParam(QStringLiteral("Sort_No"), b);
            command.setParam(QStringLiteral("ID"), FavoriteId(node));
            command.setParam(QStringLiteral("User_ID"), currentUser());
            command.execute();
            // If the first row is gone the second is not tried; if only the second is gone, the
            // rollback in writeFavorites also undoes the first update.
            if (command.rowsAffected() == 0)
                return false;
            command.clearParams();
            command.setParam(QStringLiteral("Sort_No"), a);
            command.setParam(QStringLiteral("ID"), FavoriteId(neighbour));
            command.setParam(QStringLiteral("User_ID"), currentUser());
            command.execute();
            return command.rowsAffected() > 0;
        },
        BlockedSaveKey, MoveBlockedText);
    if (!stored)
        return;
    const QSignalBlocker blocker(tree);
    node->setData(0, FavoriteSortNoRole, b);
    neighbour->setData(0, FavoriteSortNoRole, a);
    // Taking an item out of the tree loses its expanded state, so it is saved here and set again
    // after the insertion.
    const bool expanded = node->isExpanded();
    parent->takeChild(index);
    // The neighbour's index is looked up after the removal. Moving down from 0, the neighbour
    // slips from 1 to 0 and the node goes in at 1; moving up from 1, the neighbour stays at 0 and
    // the node takes 0.
    parent->insertChild(parent->indexOfChild(neighbour) + (up ? 0 : 1), node);
    node->setExpanded(expanded);
    tree->setCurrentItem(node);
}

// Looks at the nodes alone, without a query. A folder dropped on itself or on a folder deeper
// below it can pass this test; MoveFavoritesItem then refuses it without a message.
bool FavoritesDropAllowed(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target, bool ctrl)
{
    if (ctrl || !dragged || !target || IsFavoritesRoot(dragged) || !dragged->parent())
        return false;
    if (FavoriteKind(target) == FavoriteFolder)
        return dragged->parent() != target;
    return target->parent() != dragged->parent();
}

void MoveFavoritesItem(QTreeWidgetItem *node, QTreeWidgetItem *target)
{
    if (!DatabasesDM || !node || !target || IsFavoritesRoot(node))
        return;
    // A drop on a link means the folder that holds the link.
    QTreeWidgetItem *destination = FavoriteKind(target) == FavoriteFolder ? target : target->parent();
    if (!destination)
        return;
    const QString id = QString::number(FavoriteId(node));
    const QString destinationID = QString::number(FavoriteId(destination));
    // The root has no row, so only a real destination folder is looked up.
    if (DatabasesDM->IsServerConnection
        && (!FavoritesItemExists(id) || (!IsFavoritesRoot(destination) && !FavoritesItemExists(destinationID)))) {
        ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
        return;
    }
    // A folder never goes into itself or below itself.
    if (FavoriteKind(node) == FavoriteFolder)
        for (const QTreeWidgetItem *walk = destination; walk; walk = walk->parent())
            if (walk == node)
                return;
    // The node becomes the last entry of its new folder, which matches the addChild after the
    // write.
    const qint64 sortNo = GetMaxFavoritesSortNo(destinationID);
    const bool stored = writeFavorites(
        [&](fb::Transaction &transaction) {
            fb::Statement command(transaction,
                                  QStringLiteral("UPDATE Favorites SET Owner_ID = :Owner_ID, Sort_No = "
                                                 ":Sort_No where ID = :ID and User_ID = :User_ID"));
            command.setParam(QStringLiteral("Owner_ID"), destinationID.toLongLong());
            command.setParam(QStringLiteral("Sort_No"), sortNo);
            command.setParam(QStringLiteral("ID"), id.toLongLong());
            command.setParam(QStringLiteral("User_ID"), currentUser());
            command.execute();
            return command.rowsAffected() > 0;
        },
        BlockedSaveKey, BlockedSaveText);
    if (!stored)
        return;
    // Fetched before the node is removed, because a detached item no longer knows its tree.
    QTreeWidget *tree = node->treeWidget();
    const QSignalBlocker blocker(tree);
    node->setData(0, FavoriteSortNoRole, sortNo);
    const bool expanded = node->isExpanded();
    node->parent()->removeChild(node);
    destination->addChild(node);
    node->setExpanded(expanded);
    if (tree)
        tree->setCurrentItem(node);
}

// Replaces the whole host. Existing link items use the new click handler at once, as they look it
// up when clicked; new pictures and another submenu take effect with the next rebuild.
void SetFavoritesMenuHost(FavoritesMenuHost host)
{
    menuHost() = std::move(host);
}

void RebuildFavoritesMenu()
{
    const FavoritesMenuHost &host = menuHost();
    QMenu *submenu = host.CurrentSubmenu ? host.CurrentSubmenu() : nullptr;
    if (!submenu || !DatabasesDM)
        return;
    submenu->setUpdatesEnabled(false);
    // The old items go before the connection is tested, so without an open diary the menu is left
    // with its fixed commands only.
    FreeFavoritesMenuItems(submenu);
    try {
        if (DatabasesDM->connection.diary.isConnected())
            AddFavoritesMenuItems(submenu, QStringLiteral("0"));
    } catch (const vcl::Exception &) {
        // A failed read leaves the favourites read so far; the next rebuild tries again.
    }
    submenu->setUpdatesEnabled(true);
}

void FreeFavoritesMenuItems(QMenu *submenu)
{
    const QList<QAction *> items = submenu->actions();
    // Runs backwards over a copy of the action list and stops at index 2, sparing the two fixed
    // commands: of six actions, 5 down to 2 are removed, the separator among them.
    for (qsizetype i = items.size() - 1; i >= 2; --i) {
        QAction *item = items.at(i);
        submenu->removeAction(item);
        // A folder's menu takes its own item with it.
        if (QMenu *inner = item->menu()) {
            // The same limit holds inside a folder's menu, although it has no fixed commands; its
            // first two items are children of that menu and go with the delete that follows.
            FreeFavoritesMenuItems(inner);
            delete inner;
        } else if (item->parent() == submenu) {
            delete item;
        }
    }
}

void AddFavoritesMenuItems(QMenu *submenu, const QString &ownerID)
{
    const FavoritesMenuHost &host = menuHost();
    // As in the tree, the folders are entered only after the query is closed.
    QList<QMenu *> folders;
    {
        fb::Statement query(DatabasesDM->connection.readTransaction,
                            QStringLiteral("Select ID, Sort_No, Type, Title, Link from Favorites where Owner_ID = "
                                           ":Owner_ID and User_ID = :User_ID order by Sort_No"));
        query.setParam(QStringLiteral("Owner_ID"), ownerID.toLongLong());
        query.setParam(QStringLiteral("User_ID"), currentUser());
        query.open();
        bool first = true;
        while (query.next()) {
            // A separator divides the favourites from the two fixed commands.
            if (first && ownerID == QLatin1String("0"))
                submenu->addSeparator();
            first = false;
            const qint64 id = query.value(0).toLongLong();
            const QString title = query.value(3).toString();
            if (query.value(2).toInt() != FavoriteFolder) {
                auto *button = new QAction(host.LinkImage, menuCaption(title), submenu);
                const QString link = query.value(4).toString();
                // The tooltip is also where the link is kept: FavoriteItemLink reads it back on a
                // click, so changing this text would change what is opened.
                button->setToolTip(link);
                button->setData(id);
                // The button is the connection's context too, so the connection ends when the item
                // is freed. The host is looked up at the click rather than captured.
                QObject::connect(button, &QAction::triggered, button, [button] {
                    const FavoritesMenuHost &clickHost = menuHost();
                    if (clickHost.ItemClick)
                        clickHost.ItemClick(FavoriteItemLink(button));
                });
                submenu->addAction(button);
            } else {
                auto *folder = new QMenu(menuCaption(title), submenu);
                folder->setIcon(host.FolderImage);
                // The ID set here is read again below as the owner of the next level.
                folder->menuAction()->setData(id);
                // A QMenu does not show its items' tooltips by default; this lets the links inside
                // the folder show their targets.
                folder->setToolTipsVisible(true);
                submenu->addMenu(folder);
                folders.append(folder);
            }
        }
    }
    for (QMenu *folder : std::as_const(folders))
        AddFavoritesMenuItems(folder, QString::number(folder->menuAction()->data().toLongLong()));
}

QString FavoriteItemLink(const QAction *item)
{
    return item ? item->toolTip() : QString();
}
