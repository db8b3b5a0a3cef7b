/*
 * Creates folders, renames folders and entries, gives a folder its own picture, and remembers per
 * user which folders are expanded. The operations follow one pattern: check the row or its parent,
 * write in the shared diary transaction, commit, and only then bring the tree node into line, so
 * the tree does not show what was not stored. A failed write is rolled back and reported, except
 * for the expanded state, which fails silently. The tree's Tag must be 0 for the expanded state to
 * be stored.
 */
#include "records/RecordMessages.h"
#include "records/FolderOperations.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "records/AccessLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/RecordQueries.h"
#include "records/TreeLoading.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

void rollback(fb::Transaction &transaction)
{
    // start() can be the call that failed, and then no transaction is active to be rolled back.
    if (transaction.isActive())
        transaction.rollback();
}

// Adds or removes the current user's marker in the folder's STATE.
void changeExpandedState(TDiaryTree *tree, TDiaryTreeNode *node, bool expanded)
{
    // A Tag other than 0 means the program itself is changing the tree, as SetEntriesCategories
    // does while it deletes nodes; such changes are not the user's wish. The top node and nodes
    // without a positive ID have no state to store.
    if (!tree || !node || tree->Tag != 0 || tree->AbsoluteIndex(node) <= 0 || node->Data.ID <= 0)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    const QString id = QString::number(node->Data.ID);
    QVariant stored;
    {
        // The block ends the reading statement before the write begins.
        fb::Statement query(dm.connection.readTransaction, QStringLiteral("Select State from Diary where ID = ") + id);
        query.open();
        if (!query.next())
            return;
        stored = query.value(0);
    }
    // Splitting at any run of CR and LF accepts either line ending, and the break after the last
    // marker yields no empty line.
    QStringList lines = stored.toString().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    const QString marker = UserMarker(SqlId(dm.rights.CurrentUserID));
    if (expanded) {
        // Expanding a folder that is already marked costs no write; the same holds below for
        // collapsing an unmarked one.
        if (lines.contains(marker))
            return;
        lines.append(marker);
    } else {
        if (!lines.contains(marker))
            return;
        lines.removeAll(marker);
    }
    // The whole column is written back, so the other users' markers have to be carried along, in
    // their old order.
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QStringLiteral("\r\n");
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    try {
        transaction.start();
        fb::Statement update(transaction, QStringLiteral("UPDATE Diary SET State = :State where ID = :ID"));
        update.setParam(QStringLiteral("State"), text);
        update.setParam(QStringLiteral("ID"), node->Data.ID);
        update.execute();
        transaction.commit();
    } catch (const vcl::Exception &) {
        // The expanded state is a convenience; a lock must not bother the user.
        rollback(transaction);
    }
}

} // namespace

void CreateFolder(const QString &title)
{
    TDiaryView &view = *DiaryView;
    TDatabasesDM &dm = *DatabasesDM;
    const QString ownerId = QString::number(view.CurrentDiaryID);
    // An ID of 0 or less, such as the initial -1, stands for no row: there is no parent to check
    // and no user list to inherit.
    const bool realParent = view.CurrentDiaryID > 0;
    // The check is made for a server connection, where another user can delete the parent while it
    // is still shown here.
    if (dm.IsServerConnection && realParent && !RecordExists(ownerId)) {
        ShowDatabaseMessage(
            QStringLiteral("Records message14"),
            QStringLiteral("Parent folder has been deleted by another user. Unable to create this record."),
            vcl::MsgIcon::Warning);
        return;
    }
    // The same number goes into the row and into the new node.
    const qint64 sortNo = GetMaxSortNo(ownerId, 0);
    const bool inRecycleBin = IsInRecycleBin(view.dxTreeDiary->FocusedNode());
    QStringList users;
    if (realParent)
        GetInheritedUsers(view.CurrentDiaryID, users);

    fb::Transaction &transaction = dm.connection.diaryTransaction;
    qint64 newId = 0;
    try {
        transaction.start();
        fb::Statement insert(
            transaction,
            QStringLiteral("INSERT into Diary (ID, Owner_ID, Created, Modified, Deleted, Created_By, "
                           "Modified_By, Deleted_By, Sort_No, Type, FImage_Index, Title, Users) VALUES "
                           "(NEXT VALUE FOR G_DIARY_ID, :Owner_ID, :Created,:Modified, :Deleted, "
                           ":Created_By, :Modified_By, :Deleted_By, :Sort_No, :Type, :FImage_Index, "
                           ":Title, :Users) RETURNING ID"));
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 user = dm.rights.CurrentUserID.toLongLong();
        insert.setParam(QStringLiteral("Owner_ID"), view.CurrentDiaryID);
        insert.setParam(QStringLiteral("Created"), now);
        insert.setParam(QStringLiteral("Modified"), now);
        insert.setParam(QStringLiteral("Created_By"), user);
        insert.setParam(QStringLiteral("Modified_By"), user);
        // A folder made inside the recycle bin is born deleted: it gets the current moment and
        // user as its deletion. Elsewhere both columns stay null, which is what ReadEntryInfo
        // takes as not in the bin.
        insert.setParam(QStringLiteral("Deleted"), inRecycleBin ? QVariant(now) : QVariant());
        insert.setParam(QStringLiteral("Deleted_By"), inRecycleBin ? QVariant(user) : QVariant());
        insert.setParam(QStringLiteral("Sort_No"), sortNo);
        insert.setParam(QStringLiteral("Type"), 0);
        insert.setParam(QStringLiteral("FImage_Index"), 1);
        insert.setParam(QStringLiteral("Title"), title);
        insert.setParam(QStringLiteral("Users"), WriteMarkerList(QLatin1Char('u'), users));
        insert.execute();
        // The ID comes from the RETURNING clause and is read while the statement is still open. It
        // is declared outside the try block because the node needs it after the commit.
        newId = insert.value(0).toLongLong();
        transaction.commit();
    } catch (const vcl::Exception &) {
        rollback(transaction);
        ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        return;
    }

    TDiaryTree &tree = *view.dxTreeDiary;
    // Without a current folder node the new folder is hung below the root.
    TDiaryTreeNode *parent = GetCurrentFolderNode();
    if (!parent)
        parent = tree.Root();
    TDiaryTreeNode *node = tree.AddChild(parent, title);
    // The node repeats what the row was given, so it can be used without loading the tree again.
    node->Data.ID = newId;
    node->Data.SortNo = sortNo;
    node->Data.Kind = 0;
    node->ImageIndex = 1;
    // The new node has to be visible before its caption can be edited in place.
    if (!tree.IsExpanded(parent))
        tree.Expand(parent);
    // Sorting comes before selecting and editing, because it can move the node to another row. The
    // index for the editor is therefore asked for last.
    tree.SortChildren(parent, false, view.DiaryNodeOrder());
    tree.SelectOnly(node);
    tree.setFocus();
    tree.edit(tree.Model()->indexOf(node));
}

void SetFolderExpanded(TDiaryTree *tree, TDiaryTreeNode *node)
{
    changeExpandedState(tree, node, true);
}

void ClearFolderExpanded(TDiaryTree *tree, TDiaryTreeNode *node)
{
    changeExpandedState(tree, node, false);
}

// `text` goes in as what the user typed and comes out as the caption to show. False covers a
// refused or failed write and also a title that did not change; in these cases the node keeps its
// caption.
bool RenameRecord(TDiaryTree *tree, TDiaryTreeNode *node, QString &text)
{
    if (!tree || !node || node->Data.ID <= 0)
        return false;
    TDatabasesDM &dm = *DatabasesDM;
    TDiaryView &view = *DiaryView;
    QString stored;
    {
        fb::Statement query(dm.connection.readTransaction,
                            QStringLiteral("Select Title from Diary where ID = ") + QString::number(node->Data.ID));
        query.open();
        // The row may have been deleted since the tree was loaded.
        if (!query.next()) {
            ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
            return false;
        }
        stored = query.value(0).toString();
    }
    const bool entry = node->IsEntry();
    const QString dateText = entry ? EntryDateCaption(node->Data.Date) : QString();
    QString title = text;
    bool write = false;
    // A folder is written whenever its text differs from the stored title. An entry may be showing
    // its date caption, say D, in place of a title. Stored empty, typed D: nothing to write, or
    // the date would become a fixed title. Stored "Trip", typed D: the title is cleared. Stored
    // "Trip", typed nothing: the empty title is written and the caption falls back to D.
    if (!entry) {
        write = text != stored;
    } else if (!stored.isEmpty() && text == dateText) {
        // The user gave back the date caption: the entry becomes untitled.
        title.clear();
        write = true;
    } else {
        write = text != dateText && text != stored;
    }
    if (!write)
        return false;

    fb::Transaction &transaction = dm.connection.diaryTransaction;
    // Declared outside the try block, since the open entry takes the same stamp after the commit.
    QDateTime stamp;
    try {
        transaction.start();
        fb::Statement update(transaction,
                             QStringLiteral("UPDATE Diary SET Modified = :Modified, Modified_By "
                                            "=:Modified_By, Title = :Title where ID = :ID"));
        stamp = QDateTime::currentDateTime();
        update.setParam(QStringLiteral("Modified"), stamp);
        update.setParam(QStringLiteral("Modified_By"), dm.rights.CurrentUserID.toLongLong());
        update.setParam(QStringLiteral("Title"), title);
        update.setParam(QStringLiteral("ID"), node->Data.ID);
        update.execute();
        transaction.commit();
    } catch (const vcl::Exception &) {
        rollback(transaction);
        ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        return false;
    }
    if (entry) {
        // An untitled entry shows its date, so the caller gets that back instead of an empty
        // caption.
        if (title.isEmpty())
            text = dateText;
        const QString id = QString::number(node->Data.ID);
        // The open entry's own modification time has to follow the row this rename has just
        // stamped.
        if (view.CurrentEntryID == id)
            view.EntryModifiedTime = stamp;
        // An open sticker shows the title too.
        view.RefreshSticker(id, false);
    }
    // The caption is set before sorting, so that an order by title compares the new name. Only the
    // siblings are sorted; the rest of the tree is not affected.
    node->Caption = text;
    if (TDiaryTreeNode *parent = node->Parent())
        tree->SortChildren(parent, false, view.DiaryNodeOrder());
    tree->NodeChanged(node);
    UpdateNavigationButtons();
    return true;
}

void SetFolderPicture(TDiaryTree *tree)
{
    if (!tree)
        return;
    TDiaryTreeNode *node = tree->FocusedNode();
    // Entries, the top node and nodes without a positive ID cannot take a picture.
    if (!node || node->IsEntry() || tree->AbsoluteIndex(node) <= 0 || node->Data.ID <= 0)
        return;
    QImage bitmap;
    // Without a loaded picture nothing is written and the folder keeps the one it has.
    if (!LoadFolderPicture(bitmap))
        return;
    const QString id = QString::number(node->Data.ID);
    // An UPDATE that matches no row raises no error, so without this check the node would show a
    // picture that was never stored. It comes after the loading, close to the write.
    if (!RecordExists(id)) {
        ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
        return;
    }
    QByteArray bytes;
    {
        // The picture is encoded as BMP in memory. The block closes the buffer before its bytes
        // are handed to the statement.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        bitmap.save(&buffer, "BMP");
    }
    TDatabasesDM &dm = *DatabasesDM;
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    try {
        transaction.start();
        fb::Statement update(transaction,
                             QStringLiteral("UPDATE Diary SET FImage_Index = :FImage_Index, FImage = "
                                            ":FImage, Modified = :Modified, Modified_By = :Modified_By "
                                            "where ID = :ID"));
        // An index of -1 goes with a picture of the folder's own, held in FImage; CreateFolder
        // starts a folder with index 1 and no picture. The node below gets the same pair of
        // values.
        update.setParam(QStringLiteral("FImage_Index"), -1);
        update.setParam(QStringLiteral("FImage"), bytes);
        update.setParam(QStringLiteral("Modified"), QDateTime::currentDateTime());
        update.setParam(QStringLiteral("Modified_By"), dm.rights.CurrentUserID.toLongLong());
        update.setParam(QStringLiteral("ID"), node->Data.ID);
        update.execute();
        transaction.commit();
    } catch (const vcl::Exception &) {
        rollback(transaction);
        ShowDatabaseMessage(QStringLiteral("Records message3"), BlockedSaveText, vcl::MsgIcon::Warning);
        return;
    }
    // The node owns its copy, because `bitmap` ends with this function.
    node->Data.Picture = std::make_unique<QImage>(bitmap.convertToFormat(QImage::Format_ARGB32));
    node->ImageIndex = -1;
    tree->NodeChanged(node);
    tree->viewport()->update();
}
