/*
 * Copies diary entries row to row within the open database and then shows each copy on screen.
 * DuplicateRecord works out the target folder, reads the source row into a SourceEntry, and writes
 * the new Diary row and its attachment rows in the diary transaction. The tree node and the
 * calendar event follow after the commit, so a rollback leaves nothing on screen without a row
 * behind it. CopyTreeNodes repeats this entry by entry, each in a transaction of its own, so
 * copies already committed stay when a later one fails.
 */
#include "records/CopyRecords.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "records/AccessLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/RecordMessages.h"
#include "records/RecordQueries.h"
#include "records/TreeLoading.h"
#include "platform/vcl/LocalZone.h"

namespace {

// Text columns that are null in the source are written as empty text.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The users of the source's list that still exist, the last line first.
QStringList usersForAncestors(const QString &stored)
{
    // ExtendAncestorUsers receives the list in this reversed order: stored lines A, B, C, if all
    // three users still exist, arrive there as C, B, A.
    QStringList users = ReadUserList(stored, DatabasesDM->rights.UsersList);
    std::reverse(users.begin(), users.end());
    return users;
}

// The columns of the source entry that its copy takes.
struct SourceEntry
{
    QString users;
    QString title;
    QString category;
    QVariant document;
    QString plainText;
    QDateTime date;
    bool hasAttachment = false;
    bool hasMultimedia = false;
};

// False when the source row is gone.
bool readSourceEntry(qint64 sourceId, SourceEntry &source)
{
    // What the copy needs is taken out here and the statement closed before DuplicateRecord starts
    // the write transaction.
    fb::Statement row(DatabasesDM->connection.readTransaction, QStringLiteral("Select *from Diary where ID = :ID "));
    row.setParam(QStringLiteral("ID"), sourceId);
    row.open();
    if (!row.next())
        return false;
    source.users = text(row.value(QStringLiteral("USERS")));
    source.title = text(row.value(QStringLiteral("TITLE")));
    source.category = text(row.value(QStringLiteral("CATEGORY")));
    // Kept as a QVariant and not passed through text(), so a null document stays null and a binary
    // one is not turned into a string.
    source.document = row.value(QStringLiteral("DIARY_DATA"));
    source.plainText = text(row.value(QStringLiteral("DIARY_TEXT")));
    source.date = row.value(QStringLiteral("DIARY_DATE")).toDateTime();
    source.hasAttachment = row.value(QStringLiteral("HAS_ATTACHMENT")).toBool();
    source.hasMultimedia = row.value(QStringLiteral("HAS_MULTIMEDIA")).toBool();
    row.close();
    return true;
}

// The copy's row in the folder; returns its ID.
qint64 insertCopy(fb::Transaction &transaction, const SourceEntry &source, qint64 ownerId, qint64 sortNo, bool intoBin)
{
    // One reading of the clock serves Created, Modified and Deleted, so a copy made in the bin
    // carries three equal times.
    const QDateTime now = QDateTime::currentDateTime();
    fb::Statement insert(
        transaction,
        QStringLiteral("INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, Modified_By, "
                       "Deleted_By, "
                       "Sort_No, Type, Has_Attachment, Has_Multimedia, Title, Diary_Data, Diary_Text, Diary_Date, "
                       "Category) "
                       "VALUES "
                       "(NEXT VALUE FOR G_DIARY_ID, :Owner_ID, :Users, :Created,:Modified, :Deleted, :Created_By, "
                       ":Modified_By, "
                       ":Deleted_By, :Sort_No, :Type, :Has_Attachment, :Has_Multimedia, :Title, :Diary_Data, "
                       ":Diary_Text, "
                       ":Diary_Date, :Category) RETURNING ID"));
    const qint64 user = DatabasesDM->rights.CurrentUserID.toLongLong();
    insert.setParam(QStringLiteral("Owner_ID"), ownerId);
    insert.setParam(QStringLiteral("Users"), source.users);
    insert.setParam(QStringLiteral("Created"), now);
    insert.setParam(QStringLiteral("Modified"), now);
    insert.setParam(QStringLiteral("Created_By"), user);
    insert.setParam(QStringLiteral("Modified_By"), user);
    // Deleted and Deleted_By go together: both are set for a copy in the bin, both stay null
    // elsewhere.
    insert.setParam(QStringLiteral("Deleted"), intoBin ? QVariant(now) : QVariant());
    insert.setParam(QStringLiteral("Deleted_By"), intoBin ? QVariant(user) : QVariant());
    insert.setParam(QStringLiteral("Sort_No"), sortNo);
    // The same 1 that showCopy puts into the node's Kind; a Kind of 0 is what CopyTreeNodes skips
    // as a folder.
    insert.setParam(QStringLiteral("Type"), 1);
    insert.setParam(QStringLiteral("Has_Attachment"), source.hasAttachment);
    insert.setParam(QStringLiteral("Has_Multimedia"), source.hasMultimedia);
    insert.setParam(QStringLiteral("Title"), source.title);
    insert.setParam(QStringLiteral("Diary_Data"), source.document);
    insert.setParam(QStringLiteral("Diary_Text"), source.plainText);
    insert.setParam(QStringLiteral("Diary_Date"), source.date);
    insert.setParam(QStringLiteral("Category"), source.category);
    insert.execute();
    // Value 0 is the column of the RETURNING clause, the ID just drawn from the generator. The
    // attachment rows and the tree node are tied to it.
    return insert.value(0).toLongLong();
}

// The source's attached files and recordings, copied to the new row.
void copyAttachments(fb::Transaction &transaction, qint64 sourceId, qint64 newId)
{
    // The server copies the rows itself, so the contents of the attachments do not pass through
    // the program. Each new row draws its own ID, and a source without attachments simply inserts
    // nothing.
    fb::Statement copy(transaction,
                       QStringLiteral("INSERT into Attachments (ID, Owner_ID, Type, Name, Info_1, Info_2, "
                                      "Att_Size, Att_Date) SELECT NEXT VALUE "
                                      "FOR G_ATTACHMENTS_ID, :Owner_ID, Type, Name,Info_1, Info_2, Att_Size, "
                                      "Att_Date from Attachments where "
                                      "Owner_ID = :Source_ID"));
    copy.setParam(QStringLiteral("Owner_ID"), newId);
    copy.setParam(QStringLiteral("Source_ID"), sourceId);
    copy.execute();
}

// The copy joins its folder in the tree, focused when the folder is open,
// and the calendar.
void showCopy(TDiaryView &view, TDiaryTreeNode *targetFolder, const SourceEntry &source, const QString &ownerText,
              qint64 newId, qint64 sortNo)
{
    TDiaryTree &tree = *view.dxTreeDiary;
    TDiaryTreeNode *parent = targetFolder ? targetFolder : tree.Root();
    // Must be worked out before AddChild, which gives the parent a child. An empty, closed folder
    // counts as open here; asked afterwards, the same folder would look closed with children and
    // the copy would not be focused.
    const bool showNew = tree.IsExpanded(parent) || !parent->HasChildren();
    TDiaryTreeNode *node = tree.AddChild(parent, source.title.isEmpty() ? EntryDateCaption(source.date) : source.title);
    node->Data.ID = newId;
    node->Data.SortNo = sortNo;
    node->Data.Kind = 1;
    node->Data.Date = source.date;
    node->ImageIndex = EntryImageIndex(source.hasAttachment, source.hasMultimedia);
    if (showNew) {
        // While Tag is not 0 the tree neither asks CanFocusNode nor emits focusedNodeChanged, so
        // the copy takes the focus without a veto or a reaction to it.
        tree.Tag = 1;
        tree.SelectOnly(node);
        tree.Tag = 0;
    }
    // AddChild put the node at the end of the list; this moves it to its sorted place. Only this
    // folder's direct children are sorted, and focus and selection follow their nodes.
    tree.SortChildren(parent, false, view.DiaryNodeOrder());

    TSchedulerEvent event;
    // The calendar shows the entry as a whole day and drops its time: an entry of 5 March, 14:30
    // runs from 5 March 00:00 to 6 March 00:00.
    event.Start = vcl::LocalDateTime(source.date.date(), QTime(0, 0));
    event.Finish = event.Start.addDays(1);
    event.RecordID = QString::number(newId);
    event.OwnerID = ownerText;
    // Each category ID ends with a line break, the last one too: 3 and 7 become "3\r\n7\r\n".
    for (const QString &id : ReadMarkerList(source.category))
        event.Category += id + QStringLiteral("\r\n");
    view.calendarStorage.Add(std::move(event));
}

} // namespace

// A database failure is reported inside DuplicateRecord, so the loop goes on with the next entry.
// The node pointers stay valid meanwhile, since adding and sorting move the owning pointers and
// not the nodes.
void CopyTreeNodes(const QList<TDiaryTreeNode *> &nodes, TDiaryTreeNode *target)
{
    if (nodes.isEmpty() || !target)
        return;
    for (TDiaryTreeNode *node : nodes)
        if (node->Data.Kind != 0)
            DuplicateRecord(node, target);
}

void DuplicateRecord(TDiaryTreeNode *source, TDiaryTreeNode *target)
{
    if (!source || !target || source->Data.Kind == 0 || !DiaryView)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    TDiaryView &view = *DiaryView;
    TDiaryTree &tree = *view.dxTreeDiary;
    const qint64 sourceId = source->Data.ID;
    // An entry as target stands for the folder it lies in. Without a parent node the folder is
    // null, and the copy goes to RootFolderId.
    TDiaryTreeNode *targetFolder = target->Data.Kind == 1 ? target->Parent() : target;
    const qint64 ownerId = targetFolder ? targetFolder->Data.ID : RootFolderId;
    const QString ownerText = QString::number(ownerId);
    // The copy's row and its attachment rows go in one transaction.
    fb::Transaction &transaction = dm.connection.diaryTransaction;
    // Also a failed read of the source must not escape into the event loop.
    try {
        // On a server connection the folder may have gone since the tree was loaded, so its row is
        // looked up first. The root and the bin are fixed IDs and are not looked up.
        if (dm.IsServerConnection && ownerId != RootFolderId && ownerId != DeletedItemsFolderId
            && !RecordExists(ownerText)) {
            ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
            return;
        }

        SourceEntry entry;
        // Read before the transaction starts, so a vanished source needs no rollback.
        if (!readSourceEntry(sourceId, entry)) {
            ShowDatabaseMessage(RecordNotFoundKey, RecordNotFoundText, vcl::MsgIcon::Warning);
            return;
        }
        const QStringList ancestorUsers = usersForAncestors(entry.users);
        const qint64 sortNo = GetMaxSortNo(ownerText, 1);
        // A copy that lands anywhere in the bin is deleted like everything there,
        // or the next tree load would find it in no folder it may be shown in.
        const bool intoBin = ownerId == DeletedItemsFolderId || (targetFolder && IsInRecycleBin(targetFolder));

        transaction.start();
        const qint64 newId = insertCopy(transaction, entry, ownerId, sortNo, intoBin);
        if (entry.hasAttachment || entry.hasMultimedia)
            copyAttachments(transaction, sourceId, newId);
        // Runs before the commit, so a database exception thrown here takes the new rows back as
        // well.
        if (ownerId != RootFolderId && ownerId != DeletedItemsFolderId)
            ExtendAncestorUsers(ownerId, ancestorUsers);
        transaction.commit();

        // The tree and the calendar show the copy as a load would: only
        // when the category filter passes it.
        if (MatchesCategoryFilter(ReadMarkerList(entry.category)))
            showCopy(view, targetFolder, entry, ownerText, newId, sortNo);
    } catch (const vcl::Exception &) {
        // The exception may come from showCopy between its two Tag assignments; a Tag left at 1
        // would keep the tree silent about focus changes.
        tree.Tag = 0;
        // The transaction is not active when reading failed before start() or when the error came
        // after the commit.
        if (transaction.isActive())
            transaction.rollback();
        ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
    }
}
