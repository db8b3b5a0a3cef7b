/*
 * Moves the tree's focus from record to record and keeps the record commands in step with it.
 * Every move ends in selecting a tree node: GoToRecord finds it by ID, NavigateEntries by its
 * place around the focused node. The current folder is worked out from the focus on each call, so
 * no position is stored; the main window's hooks are the only changeable state held here.
 * GoToRecord and GetCurrentFolderNode can be called before the diary view exists, while
 * UpdateNavigationButtons and DayHasEntries need it.
 */
#include "records/Navigation.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/OpenEntry.h"
#include "records/RecordMessages.h"
#include "records/TreeLoading.h"
#include "platform/vcl/LocalZone.h"

#include <QAction>
#include <QComboBox>

#include <optional>

namespace {

void setEnabled(const char *name, bool enabled)
{
    if (QAction *action = DiaryView->Command(QLatin1String(name)))
        action->setEnabled(enabled);
}

void setEnabled(std::initializer_list<const char *> names, bool enabled)
{
    for (const char *name : names)
        setEnabled(name, enabled);
}

// A name without a command counts as unchecked.
bool isChecked(const char *name)
{
    const QAction *action = DiaryView->Command(QLatin1String(name));
    return action && action->isChecked();
}

// Subfolders standing before the entries are skipped; null when the folder holds no entry.
TDiaryTreeNode *firstEntry(const TDiaryTreeNode *folder)
{
    TDiaryTreeNode *node = folder->GetFirstChild();
    while (node && node->IsFolder())
        node = node->GetNextSibling();
    return node;
}

// The static is built on first use, so the hooks can be set at any point of the start-up.
RecordWindowHooks &recordWindow()
{
    static RecordWindowHooks hooks;
    return hooks;
}

// A record ID as a link carries it: decimal digits after an optional minus
// sign, within the 64 bits of the ID columns. Anything else names no record:
// a longer number is never cut down to another ID.
std::optional<qint64> parseRecordId(const QString &text)
{
    // For "-1" the digits start at index 1; an empty text and a lone "-" both have nothing left
    // after the sign and are refused.
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() == first)
        return std::nullopt;
    // The digits are checked by hand because toLongLong also takes surrounding spaces and a plus
    // sign.
    for (qsizetype i = first; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // The conversion fails on overflow, for example on 9223372036854775808, one past the largest
    // 64-bit value.
    if (!ok)
        return std::nullopt;
    return value;
}

struct VisibleRecord
{
    bool entry = false;
    QStringList categories;
};

// The record's kind and categories when its row exists and the current user may see it.
std::optional<VisibleRecord> readVisibleRecord(qint64 id)
{
    TDatabasesDM &dm = *DatabasesDM;
    QString sql = QStringLiteral("Select Type, Category from Diary where ID = :ID");
    // The parentheses keep the whole condition bound to the ID test. A hidden row then gives the
    // same empty result as a missing one, so the caller cannot tell them apart.
    if (!dm.rights.CanSeeAllUsersData)
        sql += QStringLiteral(" and (") + VisibleToUserCondition(dm.rights.CurrentUserID) + QLatin1Char(')');
    fb::Statement query(dm.connection.readTransaction, sql);
    query.setParam(QStringLiteral("ID"), id);
    query.open();
    if (!query.next())
        return std::nullopt;
    VisibleRecord record{query.value(0).toInt() != int(RecordType::Folder), ReadMarkerList(query.value(1).toString())};
    query.close();
    return record;
}

// The Filter by Category command, which switches an active filter off and reloads the tree.
void switchCategoryFilterOff()
{
    if (QAction *filter = DiaryView->Command(QStringLiteral("dxBarButtonFilterByCategory")))
        filter->trigger();
    // Covers a missing command, and a disabled one, whose trigger() does nothing: the filter must
    // be gone before the node is looked up.
    if (!DatabasesDM->categories.filter.isEmpty())
        DatabasesDM->ClearCategoryFilter();
}

} // namespace

void SetRecordWindowHooks(RecordWindowHooks hooks)
{
    recordWindow() = std::move(hooks);
}

void GoToRecord(const QString &recordId)
{
    if (!DiaryView || !DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    // A cancelled prompt, an unresolved conflict and a failed write all stop here with the entry
    // still open; choosing to discard the changes counts as success and goes on.
    if (EntryHasUnsavedChanges() && !SaveCurrentEntry(QString(), true, true))
        return;
    const std::optional<qint64> id = parseRecordId(recordId);
    std::optional<VisibleRecord> record;
    // The root and the recycle bin skip the row lookup, and `record` stays empty for them. Past
    // this block `id` holds a value, which the node search below relies on.
    if (!id || (*id != RootFolderId && *id != DeletedItemsFolderId)) {
        if (id)
            record = readVisibleRecord(*id);
        if (!record) {
            ShowDatabaseMessage(RecordNotFoundKey, RecordNotFoundText, vcl::MsgIcon::Warning);
            return;
        }
    }
    const RecordWindowHooks &window = recordWindow();
    // Without an IsShown hook the window is taken as shown and Open is not called.
    if (window.IsShown && !window.IsShown()) {
        if (window.Open)
            window.Open();
        // The diary's password was asked before showing and not given.
        if (!window.IsShown())
            return;
    }
    // This has to come before the node search, since switching the filter off reloads the tree.
    // Folders are not matched against the filter.
    if (record && record->entry && !DatabasesDM->categories.filter.isEmpty()
        && !MatchesCategoryFilter(record->categories))
        switchCategoryFilterOff();
    if (TDiaryTreeNode *node = FindTreeNodeById(QString::number(*id)))
        DiaryView->dxTreeDiary->SelectOnly(node);
    if (window.BringToFront)
        window.BringToFront();
}

TDiaryTreeNode *GetCurrentFolderNode()
{
    if (!DiaryView)
        return nullptr;
    TDiaryTreeNode *focused = DiaryView->dxTreeDiary->FocusedNode();
    if (!focused)
        return nullptr;
    return focused->IsFolder() ? focused : focused->Parent();
}

bool DayHasEntries()
{
    const QDate day = DiaryView->SelectedDate;
    // An entry's all-day event ends at the next midnight, so yesterday's event touches 00:00 of
    // this day. Starting at 00:00:00.001 keeps the range clear of it.
    const QDateTime from = vcl::LocalDateTime(day, QTime(0, 0)).addMSecs(1);
    const QDateTime to = vcl::LocalDateTime(day, QTime(23, 59, 59, 999));
    return !DiaryView->calendarStorage.GetEvents(from, to).isEmpty();
}

TDiaryTreeNode *FindEntryNodeByDate(const QDate &date)
{
    const TDiaryTreeNode *folder = GetCurrentFolderNode();
    if (!folder)
        return nullptr;
    // Only direct children are looked at, in tree order; entries of subfolders do not count.
    for (int i = 0; i < folder->Count(); ++i) {
        TDiaryTreeNode *child = folder->Item(i);
        if (child->IsEntry() && child->Data.Date.date() == date)
            return child;
    }
    return nullptr;
}

void NavigateEntries(NavigateTo where)
{
    TDiaryTreeNode *folder = GetCurrentFolderNode();
    TDiaryTreeNode *focused = DiaryView->dxTreeDiary->FocusedNode();
    if (!folder || !focused)
        return;
    TDiaryTreeNode *target = nullptr;
    switch (where) {
    case NavigateTo::First:
        target = firstEntry(folder);
        break;
    case NavigateTo::Previous:
        target = focused->GetPrevSibling();
        break;
    case NavigateTo::Next:
        // From a folder, Next steps inside: with subfolder A and entries B and C it selects B, and
        // from B it goes on to C.
        target = focused->IsEntry() ? focused->GetNextSibling() : firstEntry(folder);
        break;
    case NavigateTo::Last:
        target = folder->GetLastChild();
        break;
    }
    // The sibling before the first entry, or the last child of a folder without entries, can be a
    // folder; the focus then stays put.
    if (target && target->IsEntry())
        DiaryView->dxTreeDiary->SelectOnly(target);
}

void NavigateEntries(const QString &senderName)
{
    static const QHash<QString, NavigateTo> buttons{
        {QStringLiteral("cxButtonFirst"), NavigateTo::First},
        {QStringLiteral("cxButtonPrev"), NavigateTo::Previous},
        {QStringLiteral("cxButtonNext"), NavigateTo::Next},
        {QStringLiteral("cxButtonLast"), NavigateTo::Last},
    };
    const auto found = buttons.constFind(senderName);
    if (found != buttons.constEnd())
        NavigateEntries(*found);
}

void UpdateNavigationButtons()
{
    TDiaryTree &tree = *DiaryView->dxTreeDiary;
    const TDiaryTreeNode *focused = tree.FocusedNode();
    if (!focused)
        return;
    const TDatabasesDM &dm = *DatabasesDM;
    const bool entry = focused->IsEntry();
    // Negative IDs, such as the recycle bin's, are not folders the user can rename or delete.
    const bool realFolder = focused->IsFolder() && focused != tree.Root() && focused->Data.ID >= 0;
    // Follows the open entry rather than the focused node; a new entry has no ID until it is
    // saved.
    const bool stored = !DiaryView->CurrentEntryID.isEmpty();

    bool nextLast = false;
    bool firstPrev = false;
    if (entry) {
        nextLast = focused->GetNextSibling() != nullptr;
        const TDiaryTreeNode *previous = focused->GetPrevSibling();
        // Unlike the next sibling, the previous one is tested for its kind, because subfolders can
        // stand before the entries. After subfolder A, entry B has no previous entry, while C has
        // B.
        firstPrev = previous && previous->IsEntry();
    } else {
        nextLast = focused->HasChildren() && focused->GetLastChild()->IsEntry();
    }
    setEnabled({"cxButtonNext", "cxButtonLast"}, nextLast);
    setEnabled({"cxButtonFirst", "cxButtonPrev"}, firstPrev);

    if (dm.rights.CanChangeData) {
        setEnabled({"dxBarButtonRenameFolder", "dxBarLargeButtonRenameFolder", "dxBarButtonDeleteFolder",
                    "dxBarLargeButtonDeleteFolder", "dxBarSubItemChangeIcon"},
                   realFolder);
        setEnabled({"dxBarButtonRename", "dxBarLargeButtonRename", "dxBarButtonDelete", "dxBarLargeButtonDelete",
                    "dxBarButtonCategories"},
                   stored);
        setEnabled({"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"}, realFolder || stored);
    }
    setEnabled({"dxBarButtonSendEmail", "dxBarButtonAsSticker"}, stored);
    setEnabled({"dxBarSubItemAccess", "dxBarButtonInfo"}, realFolder || stored);
    const bool movable
        = isChecked("dxBarButtonFManual") && focused != tree.Root() && focused->Data.ID != DeletedItemsFolderId;
    setEnabled({"dxBarButtonFMoveUp", "dxBarButtonFMoveDown"}, movable);

    if (!dm.IsServerConnection)
        return;
    const bool info = realFolder || entry;
    // On a server connection this replaces the state set above: a focused entry is enough here,
    // whether or not an entry's ID is held.
    setEnabled("dxBarButtonInfo", info);
    int pressed = -1;
    // Several selected records have no single access kind to show, so no button is pressed.
    if (tree.SelectedNodes().size() >= 2)
        pressed = -1;
    else if (realFolder)
        pressed = GetRecordUsersForButtons(QString::number(focused->Data.ID));
    else if (entry) {
        // The combo box is read instead of the row, so a choice not yet saved shows at once.
        const int index = DiaryView->accessComboBox->currentIndex();
        pressed = index == 0 ? AccessPrivate : index == 1 ? AccessPublic : AccessSelectedUsers;
    }
    const char *access[] = {"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"};
    // The loop index is compared with the access kind, so the names must stand in the order of the
    // Access constants' values; -1 unchecks all three.
    for (int i = 0; i < 3; ++i)
        if (QAction *action = DiaryView->Command(QLatin1String(access[i])))
            action->setChecked(pressed == i);
    setEnabled({"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"},
               dm.rights.CanChangeData && info);
}

int GetRecordUsersForButtons(const QString &recordId)
{
    TDatabasesDM &dm = *DatabasesDM;
    fb::Statement query(dm.connection.readTransaction,
                        QStringLiteral("Select Users from Diary where ID = ") + SqlId(recordId));
    query.open();
    if (!query.next())
        return -1;
    const QString stored = query.value(0).toString();
    query.close();
    // The restriction is taken from the stored text, because a list naming only users who are gone
    // reads as empty but still restricts the row.
    return AccessKindOf(ReadUserList(stored, dm.rights.UsersList), dm.rights.CurrentUserID, dm.rights.UsersList,
                        IsRestrictedList(stored));
}
