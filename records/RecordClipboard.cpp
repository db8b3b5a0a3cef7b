/*
 * Carries diary entries through an in-memory list: a copy reads an entry's row and its attachment
 * rows into one item, and a paste writes each item as a new row under the target folder, then adds
 * it to the tree and the calendar. The list is a global shared by copy, paste, clearing and the
 * command states, and items stay in it after a paste. The IDs in an item belong to the diary it
 * came from, so ClearClipboardUsers has to run between opening another diary and the next paste.
 */
#include "records/RecordMessages.h"
#include "records/RecordClipboard.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "records/AccessLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/PermanentDelete.h"
#include "records/RecordQueries.h"
#include "records/TreeLoading.h"
#include "platform/vcl/LocalZone.h"

#include <QAction>
#include <QGuiApplication>
#include <QRegularExpression>

#include <set>

// A paste works on references into this list, so nothing may clear it while
// PasteRecordsFromClipboard runs.
std::vector<std::unique_ptr<TDiaryClipboardRec>> RecordClipboard;

namespace {

// The pattern tries the CR LF pair first, so a Windows line break counts as one break, not two.
// Only one empty line is dropped at the end; empty lines in the middle stay.
QStringList lines(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList result = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A final line break ends the last line rather than starting an empty one.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// The counterpart of lines(): each line, the last one too, ends in CR LF. The lines a and b become
// a, CR LF, b, CR LF, which lines() reads back as the same two.
QString joinLines(const QStringList &list)
{
    QString text;
    for (const QString &line : list)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The tree image by content: 43 for neither, 44 with files, 45 with video or audio, 46 with both.
// The test for both has to come first, since the multimedia test would also match.
int entryImage(bool attachment, bool multimedia)
{
    if (attachment && multimedia)
        return 46;
    if (multimedia)
        return 45;
    return attachment ? 44 : 43;
}

// A null column read back as an invalid date is bound as null again.
QVariant dateParam(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// A failure in start() or after the commit may leave no active transaction, and then there is
// nothing to roll back.
void rollback(fb::Transaction &transaction)
{
    if (transaction.isActive())
        transaction.rollback();
}

} // namespace

void ClearRecordClipboard()
{
    while (!RecordClipboard.empty())
        RecordClipboard.pop_back();
}

// The item is built apart and joins the list only at the end, so a missing row or an exception on
// the way leaves the clipboard as it was. CutFromID keeps its 0 here, which makes the item a plain
// copy.
bool CopyRecordsToClipboard(const QString &id)
{
    TDatabasesDM &dm = *DatabasesDM;
    const QString sqlId = SqlId(id);
    fb::Statement query(dm.connection.readTransaction,
                        QStringLiteral("Select Users, Title, Has_Attachment, Has_Multimedia, Diary_Data, Diary_Text, "
                                       "Diary_Date, Category from Diary where ID = ")
                            + sqlId + QLatin1Char(' '));
    query.open();
    if (!query.next()) {
        ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
        return false;
    }
    auto item = std::make_unique<TDiaryClipboardRec>();
    item->Users = lines(query.value(0).toString());
    item->Title = query.value(1).toString();
    // The stored flags only decide whether the attachment rows are read. The item's own flags come
    // from the types found, so rows of types 1 and 2 set both, and no rows set none.
    const bool withAttachments = query.value(2).toBool() || query.value(3).toBool();
    item->DiaryData = query.value(4).toByteArray();
    item->DiaryText = lines(query.value(5).toString());
    item->DiaryDate = query.value(6).toDateTime();
    item->Category = lines(query.value(7).toString());
    query.close();
    if (withAttachments) {
        fb::Statement attachments(dm.connection.readTransaction,
                                  QStringLiteral("Select Name, Info_1, Info_2, Type, Att_Date from Attachments where "
                                                 "Owner_ID = ")
                                      + sqlId + QLatin1Char(' '));
        attachments.open();
        while (attachments.next()) {
            auto rec = std::make_unique<TAttachmentRec>();
            rec->Name = attachments.value(0).toString();
            rec->Data = attachments.value(1).toByteArray();
            rec->Icon = attachments.value(2).toByteArray();
            rec->Type = attachments.value(3).toInt();
            rec->Date = attachments.value(4).toDateTime();
            if (rec->Type == 2)
                item->HasAttachment = true;
            else if (rec->Type == 0 || rec->Type == 1)
                item->HasMultimedia = true;
            item->Attachments.push_back(std::move(rec));
        }
    }
    RecordClipboard.push_back(std::move(item));
    return true;
}

void ClearClipboardUsers()
{
    // User and category IDs name rows of the diary they were copied from.
    for (const auto &item : RecordClipboard) {
        // With an empty list the item counts as open to all in collectPasteUsers.
        item->Users.clear();
        item->Category.clear();
        // In the newly opened diary a row of the same number is another entry, and a paste would
        // delete it if the old ID stayed.
        item->CutFromID = 0;
    }
}

namespace {

// The users the pasted entries are open to: those of every item's list that
// still exist, until one item is open to all (or names nobody who exists).
void collectPasteUsers(const TDiaryClipboardRec &item, std::set<QString> &usersSet, bool &openToAll)
{
    // Both results build up over the items of one paste, and after each call the set is empty
    // exactly when openToAll is true. Lists naming the existing users 3 and 5, then 5 and 8, give
    // 3, 5 and 8; a following item without a list clears them again, and later items can't narrow
    // that.
    if (!openToAll && !item.Users.isEmpty()) {
        for (qsizetype l = item.Users.size() - 1; l >= 0; --l) {
            const QString &line = item.Users.at(l);
            // A marker line has one character on each side of the ID, so four characters with 12
            // in the middle give 12. A line of fewer than two characters gives an empty ID.
            const QString id = line.size() >= 2 ? line.mid(1, line.size() - 2) : QString();
            if (UserExists(DatabasesDM->rights.UsersList, id))
                usersSet.insert(QString::number(id.toLongLong()));
        }
        if (usersSet.empty())
            openToAll = true;
    } else {
        openToAll = true;
        usersSet.clear();
    }
}

// The item's new row in the folder; returns its ID.
qint64 insertPastedEntry(fb::Transaction &transaction, const TDiaryClipboardRec &item, const QString &owner,
                         qint64 sortNo)
{
    // One reading of the clock serves all the time columns, so Created and Modified of the new row
    // are equal.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 user = DatabasesDM->rights.CurrentUserID.toLongLong();
    fb::Statement insert(
        transaction,
        QStringLiteral("INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, Modified_By, "
                       "Deleted_By, Sort_No, Type, Has_Attachment, Has_Multimedia, Title, Diary_Data, Diary_Text, "
                       "Diary_Date, "
                       "Category) VALUES (NEXT VALUE FOR G_DIARY_ID, :Owner_ID, :Users, :Created,:Modified, :Deleted, "
                       ":Created_By, :Modified_By, :Deleted_By, :Sort_No, :Type, :Has_Attachment, :Has_Multimedia, "
                       ":Title, "
                       ":Diary_Data, :Diary_Text, :Diary_Date, :Category) RETURNING ID"));
    // Folder -1 is "Deleted Items": a row pasted there is stamped as deleted now by the current
    // user, while elsewhere both columns stay null.
    const bool intoBin = owner == QLatin1String("-1");
    insert.setParam(QStringLiteral("Owner_ID"), owner.toLongLong());
    insert.setParam(QStringLiteral("Users"), joinLines(item.Users));
    insert.setParam(QStringLiteral("Created"), now);
    insert.setParam(QStringLiteral("Modified"), now);
    insert.setParam(QStringLiteral("Deleted"), intoBin ? QVariant(now) : QVariant());
    insert.setParam(QStringLiteral("Created_By"), user);
    insert.setParam(QStringLiteral("Modified_By"), user);
    insert.setParam(QStringLiteral("Deleted_By"), intoBin ? QVariant(user) : QVariant());
    insert.setParam(QStringLiteral("Sort_No"), sortNo);
    insert.setParam(QStringLiteral("Type"), 1);
    insert.setParam(QStringLiteral("Has_Attachment"), item.HasAttachment);
    insert.setParam(QStringLiteral("Has_Multimedia"), item.HasMultimedia);
    insert.setParam(QStringLiteral("Title"), item.Title);
    // Without document data the text column is null too, so a row never holds text without the
    // document it belongs to.
    const bool document = !item.DiaryData.isEmpty();
    insert.setParam(QStringLiteral("Diary_Data"), document ? QVariant(item.DiaryData) : QVariant());
    insert.setParam(QStringLiteral("Diary_Text"), document ? QVariant(joinLines(item.DiaryText)) : QVariant());
    insert.setParam(QStringLiteral("Diary_Date"), dateParam(item.DiaryDate));
    insert.setParam(QStringLiteral("Category"), joinLines(item.Category));
    insert.execute();
    // The ID is generated inside the INSERT and comes back through RETURNING; the attachment rows
    // need it as their Owner_ID.
    return insert.value(0).toLongLong();
}

// The item's attached files and recordings, owned by the new row.
void insertPastedAttachments(fb::Transaction &transaction, const TDiaryClipboardRec &item, qint64 newId)
{
    if (!item.HasAttachment && !item.HasMultimedia)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on every way out, also when an INSERT throws.
    struct RestoreCursor
    {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    for (const auto &rec : item.Attachments) {
        fb::Statement command(transaction,
                              QStringLiteral("INSERT into Attachments (ID, Owner_ID, Name, Type, Info_1, "
                                             "Info_2, Att_Size, Att_Date) VALUES (NEXT VALUE FOR "
                                             "G_ATTACHMENTS_ID, :Owner_ID, :Name, :Type,:Info_1, :Info_2, "
                                             ":Att_Size, :Att_Date)"));
        command.setParam(QStringLiteral("Owner_ID"), newId);
        command.setParam(QStringLiteral("Name"), rec->Name);
        command.setParam(QStringLiteral("Type"), rec->Type);
        command.setParam(QStringLiteral("Info_1"), rec->Data);
        command.setParam(QStringLiteral("Info_2"), rec->Icon);
        command.setParam(QStringLiteral("Att_Size"), qint64(rec->Data.size()));
        command.setParam(QStringLiteral("Att_Date"), dateParam(rec->Date));
        command.execute();
    }
}

// The pasted entry joins the tree when the category filter passes it, and
// the calendar in any case.
void showPastedEntry(TDiaryView &view, const TDiaryClipboardRec &item, const QString &owner, qint64 newId,
                     qint64 sortNo)
{
    TDiaryTree &tree = *view.dxTreeDiary;
    // The filter and the calendar event get the bare IDs, without the marker characters at both
    // ends.
    QStringList categories;
    for (const QString &line : std::as_const(item.Category))
        categories.append(line.size() >= 2 ? line.mid(1, line.size() - 2) : QString());
    if (MatchesCategoryFilter(categories)) {
        // When the folder has no usable node, the current folder and then the root stand in. This
        // concerns the display only; the stored row keeps its owner.
        TDiaryTreeNode *parent = FindTreeNodeById(owner);
        if (!parent || parent->IsEntry())
            parent = GetCurrentFolderNode();
        if (!parent)
            parent = tree.Root();
        // Asked before AddChild, because afterwards the parent has a child in any case. In a
        // collapsed folder with other children the new node is not selected.
        const bool show = tree.IsExpanded(parent) || !parent->HasChildren();
        TDiaryTreeNode *node
            = tree.AddChild(parent, item.Title.isEmpty() ? EntryDateCaption(item.DiaryDate) : item.Title);
        node->Data.ID = newId;
        node->Data.SortNo = sortNo;
        node->Data.Kind = 1;
        node->Data.Date = item.DiaryDate;
        node->ImageIndex = entryImage(item.HasAttachment, item.HasMultimedia);
        if (show)
            tree.SelectOnly(node);
        tree.SortChildren(parent, false, view.DiaryNodeOrder());
    } else {
        view.calendarSelectionChanged(view.SelectedDate);
    }
    TSchedulerEvent event;
    // The event covers the whole day, from local midnight to the next, whatever time the entry's
    // date holds.
    event.Start = vcl::LocalDateTime(item.DiaryDate.date(), QTime(0, 0));
    event.Finish = event.Start.addDays(1);
    event.RecordID = QString::number(newId);
    event.OwnerID = owner;
    event.Category = joinLines(categories);
    view.calendarStorage.Add(std::move(event));
}

} // namespace

void PasteRecordsFromClipboard(const QString &ownerId)
{
    TDatabasesDM &dm = *DatabasesDM;
    TDiaryView &view = *DiaryView;
    const QString owner = SqlId(ownerId);
    // Folders 0 and -1 skip both the check for a row and the widening of the ancestors' access
    // lists.
    const bool realFolder = owner != QLatin1String("0") && owner != QLatin1String("-1");
    if (dm.IsServerConnection && realFolder && !RecordExists(owner)) {
        ShowDatabaseMessage(RecordDeletedKey, RecordDeletedText, vcl::MsgIcon::Warning);
        return;
    }
    // One past the folder's highest entry number, so the items keep their clipboard order: after a
    // highest number of 7, three items get 8, 9 and 10.
    const qint64 base = GetMaxSortNo(owner, 1);
    std::set<QString> usersSet;
    bool openToAll = false;
    bool openEntryRemoved = false;

    // Each item has its own transaction, so one that fails is reported and the loop goes on with
    // the next.
    for (size_t i = 0; i < RecordClipboard.size(); ++i) {
        TDiaryClipboardRec &item = *RecordClipboard[i];
        // The entry row and its attachment rows go in one transaction: a
        // failed commit leaves no flags naming attachments that are not there.
        fb::Transaction &transaction = dm.connection.diaryTransaction;
        try {
            transaction.start();
            collectPasteUsers(item, usersSet, openToAll);
            const qint64 sortNo = base + qint64(i);
            const qint64 newId = insertPastedEntry(transaction, item, owner, sortNo);
            insertPastedAttachments(transaction, item, newId);
            if (realFolder)
                ExtendAncestorUsers(owner.toLongLong(), QStringList(usersSet.begin(), usersSet.end()));
            // A cut entry leaves the recycle bin for good together with its paste.
            const qint64 cutFrom = item.CutFromID;
            if (cutFrom != 0)
                DeleteEntryRows({cutFrom}, true);
            transaction.commit();
            // Cleared only after the commit: a paste that was rolled back can be tried again as a
            // cut, and after a successful one further pastes delete nothing.
            item.CutFromID = 0;
            // The call stands left of the || so that it runs for each cut entry; on the right, an
            // earlier true result would skip it.
            if (cutFrom != 0)
                openEntryRemoved = RemoveDeletedEntriesFromView({cutFrom}) || openEntryRemoved;
            showPastedEntry(view, item, owner, newId, sortNo);
        } catch (const vcl::Exception &) {
            rollback(transaction);
            ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        }
    }
    if (openEntryRemoved)
        view.calendarSelectionChanged(view.SelectedDate);
}

void UpdateClipboardCommands()
{
    // Without the right to change data, the commands keep the state they have.
    if (!DatabasesDM->rights.CanChangeData)
        return;
    TDiaryView &view = *DiaryView;
    // An entry not stored yet has an empty ID, so there is no row to copy or cut.
    const bool stored = !view.CurrentEntryID.isEmpty();
    for (const char *name : {"dxBarButtonCopyRecord", "dxBarButtonCutRecord"})
        if (QAction *action = view.Command(QLatin1String(name)))
            action->setEnabled(stored);
    if (QAction *paste = view.Command(QStringLiteral("dxBarButtonPasteRecord")))
        paste->setEnabled(!RecordClipboard.empty());
}
