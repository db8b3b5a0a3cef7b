/*
 * Wires the record commands of the main window and carries them out: create, rename, delete, cut,
 * copy, paste, folder icons and access lists. ConnectRecordCommands must run once the bar commands
 * and the menu bar exist, since it looks both up by name or caption. Commands that leave the open
 * entry for another go through StopAndSave first and give up when it returns false. Deletes and
 * cuts share DecideEntryDeletion, then either move tree nodes under the node with ID -1 or remove
 * them for good. The handlers share the open entry's state, such as CurrentEntryID and EntryUsers,
 * with the tree's focus and selection.
 */
#include "mainwindow/MainForm.h"
#include "mainwindow/RecordCommands.h"

#include "admin/UsersSelectionForm.h"
#include "database/Databases.h"
#include "mainwindow/DeleteConfirmationForm.h"
#include "mainwindow/EntryDialogCommands.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/NewEntryForm.h"
#include "organize/CategoryCommands.h"
#include "organize/Stickers.h"
#include "platform/richtext/RichEditor.h"
#include "platform/widgets/ControlContainerItem.h"
#include "records/AccessLists.h"
#include "records/FolderOperations.h"
#include "records/MarkerList.h"
#include "records/MoveRecords.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "records/PermanentDelete.h"
#include "records/RecordClipboard.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

// Pure decision without access to the tree or the options, so the order of the tests is the whole
// rule: no open entry wins over everything, and a cut wins over the confirmation setting. For
// example (true, false, true, true) gives ForGood with ask set, while (true, true, true, true)
// gives KeepInRecycleBin without asking.
EntryDeletionDecision DecideEntryDeletion(bool storedEntryOpen, bool fromCut, bool inRecycleBin,
                                          bool deleteConfirmation)
{
    if (!storedEntryOpen)
        return {};
    if (fromCut)
        return {inRecycleBin ? EntryDeletion::KeepInRecycleBin : EntryDeletion::IntoRecycleBin, false};
    return {inRecycleBin ? EntryDeletion::ForGood : EntryDeletion::IntoRecycleBin, deleteConfirmation};
}

namespace {

// While no options are held the answer is true, so a delete then asks rather than going ahead
// silently. The order matters: Options() is read only after OptionsHeld() has said yes.
bool deleteConfirmationOn()
{
    return !settings::OptionsHeld() || settings::Options().deleteConfirmation;
}

// The delete confirmation; true on OK. The dialog releases itself.
bool confirmDeletion(QWidget *over, bool showDontAskAgain, bool permanent)
{
    // An instance that already exists is used again instead of stacking a second one. Both flags
    // are set on either path, so a reused dialog does not show the state of the previous question.
    auto *dialog = DeleteConfirmationFrm ? DeleteConfirmationFrm : new TDeleteConfirmationFrm(over);
    dialog->ShowDontAskAgain = showDontAskAgain;
    dialog->PermanentDelete = permanent;
    PlaceDialog(dialog, over);
    return dialog->exec() == mrOk;
}

} // namespace

void TMainFrm::ConnectRecordCommands()
{
    wireRecordCommands();

    // Choosing an access kind in the box changes the open entry's user list in memory; the menu
    // commands wired above store theirs at once for the selected nodes.
    connect(accessComboBox, &QComboBox::currentIndexChanged, this, &TMainFrm::cxComboBox4PropertiesChange);
    if (auto *users = findChild<QPushButton *>(QStringLiteral("cxButton1")))
        connect(users, &QPushButton::clicked, this, [] { EntryUsersButtonClick(); });
    if (auto *info = findChild<QPushButton *>(QStringLiteral("cxButton2")))
        connect(info, &QPushButton::clicked, this, [] { EntryInfoButtonClick(); });

    // The tree's handlers reach the folder operations and the clipboard state.
    SetFolderExpandedHook = &SetFolderExpanded;
    ClearFolderExpandedHook = &ClearFolderExpanded;
    // The node kind is read before the rename. The caption is passed by reference, so the panel
    // shows whatever text RenameRecord left in it, and nothing changes there when the rename
    // reports failure. Only the current folder's new name is also shown at once.
    RenameRecordHook = [this](TDiaryTree *tree, TDiaryTreeNode *node, QString &caption) {
        const bool folder = node->IsFolder();
        if (RenameRecord(tree, node, caption) && folder) {
            NavigationPanel->CaptionText = QStringLiteral("   ") + ShownTitle(caption);
            if (node == GetCurrentFolderNode())
                NavigationPanel->ShowCaption(caption);
        }
    };
    UpdateClipboardCommandsHook = &UpdateClipboardCommands;

    fillRecordsMenu();
}

// Each record command runs its handler, whichever bar item fires it.
void TMainFrm::wireRecordCommands()
{
    // A name without a command is skipped, so a bar lacking one of the items does not stop the
    // rest from being wired. The form is the context object, which ends the connections when it is
    // destroyed and keeps the captured this valid.
    const auto wire = [this](const char *name, auto handler) {
        if (QAction *action = Command(QLatin1String(name)))
            connect(action, &QAction::triggered, this, handler);
    };
    // The normal and the large button are separate actions, so both names need a line of their own
    // to reach the same handler.
    wire("dxBarButtonNew", [this] { dxBarButtonNewClick(); });
    wire("dxBarLargeButtonNew", [this] { dxBarButtonNewClick(); });
    wire("dxBarButtonNewFolder", [this] { dxBarButtonNewFolderClick(); });
    wire("dxBarLargeButtonNewFolder", [this] { dxBarButtonNewFolderClick(); });
    wire("dxBarButtonDeleteFolder", [this] { dxBarButtonDeleteFolderClick(); });
    wire("dxBarLargeButtonDeleteFolder", [this] { dxBarButtonDeleteFolderClick(); });
    // The false marks a plain delete, which follows the confirmation setting; a cut has its own
    // handler and does not pass through here.
    wire("dxBarButtonDelete", [this] { dxBarButtonDeleteClick(false); });
    wire("dxBarLargeButtonDelete", [this] { dxBarButtonDeleteClick(false); });
    wire("dxBarButtonCopyRecord", [this] { dxBarButtonCopyRecordClick(); });
    wire("dxBarButtonCutRecord", [this] { dxBarButtonCutRecordClick(); });
    wire("dxBarButtonPasteRecord", [this] { dxBarButtonPasteRecordClick(); });
    wire("dxBarButtonRenameFolder", [this] { dxBarButtonRenameFolderClick(); });
    wire("dxBarLargeButtonRenameFolder", [this] { dxBarButtonRenameFolderClick(); });
    wire("dxBarButtonRename", [this] { dxBarButtonRenameClick(); });
    wire("dxBarLargeButtonRename", [this] { dxBarButtonRenameClick(); });
    wire("dxBarButtonCategories", [] { CategoriesCommand(); });
    wire("dxBarButtonFilterByCategory", [] { FilterByCategoryCommand(); });
    wire("dxBarButtonPrivate", [this] { dxBarButtonPrivateClick(AccessPrivate); });
    wire("dxBarButtonPublic", [this] { dxBarButtonPrivateClick(AccessPublic); });
    wire("dxBarButtonSelectedUsers", [this] { dxBarButtonPrivateClick(AccessSelectedUsers); });
    wire("dxBarButtonInfo", [] { InformationCommandClick(); });
    wire("dxBarButtonAsSticker", [this] { dxBarButtonAsStickerClick(); });
    wire("dxBarButtonSendEmail", [this] { dxBarButtonSendEmailClick(); });
    wire("dxBarButtonHideShowStickers", [this] { dxBarButtonHideShowStickersClick(); });
    wire("dxBarButtonCloseStickers", [this] { dxBarButtonCloseStickersClick(); });
    UpdateStickerCommands();
    wire("dxBarButtonEmptyDeleted", [this] { dxBarButtonEmptyDeletedClick(); });
}

void TMainFrm::fillRecordsMenu()
{
    // The Records menu.
    QMenu *records = nullptr;
    // The menu is found by its English caption, so this has to run while the caption still reads
    // "&Records". Without a match the function returns early, and the icon and access submenus
    // below are not built either.
    for (QAction *action : menuBar()->actions())
        if (action->menu() && action->text() == QLatin1String("&Records"))
            records = action->menu();
    if (!records)
        return;
    // The shortcuts come from the command table (ApplyDefaultShortcuts).
    const char *const items[] = {
        "dxBarButtonNew",
        "dxBarButtonRename",
        "dxBarButtonDelete",
        nullptr,
        "dxBarButtonNewFolder",
        "dxBarButtonRenameFolder",
        "dxBarButtonDeleteFolder",
        "dxBarButtonEmptyDeleted",
        "dxBarSubItemChangeIcon",
        nullptr,
        "dxBarButtonCutRecord",
        "dxBarButtonCopyRecord",
        "dxBarButtonPasteRecord",
        nullptr,
        "dxBarButtonCategories",
        "dxBarButtonFilterByCategory",
        "dxBarSubItemAccess",
        "dxBarButtonInfo",
        nullptr,
        "dxBarButtonSendEmail",
        nullptr,
        "dxBarButtonAsSticker",
        "dxBarButtonHideShowStickers",
        "dxBarButtonCloseStickers",
        nullptr,
    };
    // Everything is inserted before the action that was first at the start, which keeps the order
    // of the array and puts the block above the existing items. In an empty menu value(0) is null,
    // and inserting before null appends.
    QAction *first = records->actions().value(0);
    for (const char *item : items) {
        if (!item) {
            records->insertSeparator(first);
            continue;
        }
        QAction *action = Command(QLatin1String(item));
        records->insertAction(first, action);
        // The window gets the action as well, so its shortcut works while the menu is closed.
        addAction(action);
    }
    // Ctrl+S is only a fallback: a shortcut that is already set stays.
    if (QAction *save = Command(QStringLiteral("dxBarButtonSave")); save && save->shortcut().isEmpty())
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

    dxBarSubItemChangeIconMenu = new QMenu(QStringLiteral("&Change Icon"), this);
    dxBarSubItemChangeIconMenu->setObjectName(QStringLiteral("dxBarSubItemChangeIconMenu"));
    // The container item is an empty place in the menu. The popup handler puts the folder icon
    // panel into it each time the menu opens, and the close handler takes it out again.
    dxBarControlContainerFoldersPanel = new widgets::ControlContainerItem(dxBarSubItemChangeIconMenu);
    dxBarControlContainerFoldersPanel->setObjectName(QStringLiteral("dxBarControlContainerFoldersPanel"));
    dxBarSubItemChangeIconMenu->addAction(dxBarControlContainerFoldersPanel);
    auto *fromFile = new QAction(QStringLiteral("&From File..."), dxBarSubItemChangeIconMenu);
    fromFile->setObjectName(QStringLiteral("dxBarButtonFFromFile"));
    dxBarSubItemChangeIconMenu->addAction(fromFile);
    connect(fromFile, &QAction::triggered, this, &TMainFrm::dxBarButtonFFromFileClick);
    connect(dxBarSubItemChangeIconMenu, &QMenu::aboutToShow, this, &TMainFrm::dxBarSubItemChangeIconPopup);
    connect(dxBarSubItemChangeIconMenu, &QMenu::aboutToHide, this, &TMainFrm::dxBarSubItemChangeIconCloseUp);
    Command(QStringLiteral("dxBarSubItemChangeIcon"))->setMenu(dxBarSubItemChangeIconMenu);

    auto *access = new QMenu(QStringLiteral("Access"), this);
    for (const char *name : {"dxBarButtonPrivate", "dxBarButtonPublic", "dxBarButtonSelectedUsers"})
        access->addAction(Command(QLatin1String(name)));
    Command(QStringLiteral("dxBarSubItemAccess"))->setMenu(access);
}

// The leading :: selects the free function of the same name. Without it this method, and the
// similar forwards below, would call itself without end.
void TMainFrm::RestoreStickers()
{
    ::RestoreStickers();
}

void TMainFrm::CloseAllStickers()
{
    ReleaseStickerWindows();
}

void TMainFrm::RefreshAllStickers()
{
    ::RefreshAllStickers();
}

void TMainFrm::RefreshSticker(const QString &entryId, bool closeWhenHidden)
{
    ::RefreshSticker(entryId, closeWhenHidden);
}

void TMainFrm::ClearClipboardUsers()
{
    ::ClearClipboardUsers();
}

// Playback is stopped even when there is nothing to save. True means the caller may go on; false
// means the save of the changed entry did not succeed, and callers then return without touching
// the tree.
bool TMainFrm::StopAndSave()
{
    StopMultimedia();
    if (EntryHasUnsavedChanges())
        return SaveCurrentEntry(QString(), true, true);
    return true;
}

QList<TDiaryTreeNode *> TMainFrm::SelectedEntries() const
{
    const QList<TDiaryTreeNode *> selected = dxTreeDiary->SelectedNodes();
    // The tree's selection is the last selected first; the first selected decides.
    if (!selected.isEmpty() && selected.last()->IsEntry())
        return selected;
    // When the selection does not begin with an entry, for instance because a folder is selected,
    // the open entry stands in as a list of one. The ID test keeps a lookup with an empty ID from
    // counting as a hit.
    if (TDiaryTreeNode *open = FindTreeNodeById(CurrentEntryID); open && !CurrentEntryID.isEmpty())
        return {open};
    return {};
}

void TMainFrm::dxBarButtonNewClick()
{
    if (!StopAndSave())
        return;
    if (!NewEntryFrm)
        NewEntryFrm = new TNewEntryFrm(this);
    PlaceDialog(NewEntryFrm, this);
    // The dialog starts on the open entry's date, or on today when that date is not valid.
    NewEntryFrm->dateEdit->setDate(EntryDate.date().isValid() ? EntryDate.date() : QDate::currentDate());
    NewEntryFrm->titleTextEdit->clear();
    const bool ok = NewEntryFrm->exec() == QDialog::Accepted;
    // Both values are copied out before the dialog is deleted, because its fields go with it. The
    // entry is created only afterwards, when the dialog is gone.
    const QDate date = NewEntryFrm->dateEdit->date();
    const QString title = NewEntryFrm->titleTextEdit->text();
    delete NewEntryFrm;
    if (ok)
        CreateNewEntry(date, title);
}

void TMainFrm::dxBarButtonNewFolderClick()
{
    // Saving comes before the focus change and the new folder, so a failed save leaves the tree as
    // it was.
    if (!StopAndSave())
        return;
    // A caption being typed in the tree is ended and kept: losing the focus commits it.
    if (QWidget *editor = QApplication::focusWidget(); editor && dxTreeDiary->viewport()->isAncestorOf(editor))
        editor->clearFocus();
    CreateFolder(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("New Folder")));
}

namespace {

// A delete from the keyboard goes on from the tree: the question takes the
// focus away, and it comes back when the tree had it.
class KeepTreeFocus
{
public:
    // Must be constructed before the question opens, since the focus is recorded here and would
    // already be lost later. The callers keep it as a local, so the focus returns on every way
    // out, including a cancelled question.
    explicit KeepTreeFocus(QWidget *tree)
        : m_tree(tree)
        , m_hadFocus(tree && tree->hasFocus())
    {}
    ~KeepTreeFocus()
    {
        if (!m_hadFocus || !m_tree)
            return;
        // Without a window manager nothing gives the window back its
        // activation once the question has closed.
        if (!m_tree->window()->isActiveWindow())
            m_tree->window()->activateWindow();
        m_tree->setFocus(Qt::OtherFocusReason);
    }
    // A copy would restore the focus a second time when it is destroyed.
    KeepTreeFocus(const KeepTreeFocus &) = delete;
    KeepTreeFocus &operator=(const KeepTreeFocus &) = delete;

private:
    // The dialog runs its own event loop, in which the tree could be destroyed. The guarded
    // pointer then turns null and the destructor does nothing.
    QPointer<QWidget> m_tree;
    bool m_hadFocus;
};

} // namespace

void TMainFrm::dxBarButtonDeleteFolderClick()
{
    StopMultimedia();
    const KeepTreeFocus keepFocus(dxTreeDiary);
    // ID -1 is the node of "Deleted Items". It cannot be deleted itself, nor can the root or an
    // entry; for these and for no focus the command ends without a question.
    TDiaryTreeNode *bin = FindTreeNodeById(QStringLiteral("-1"));
    TDiaryTreeNode *focused = dxTreeDiary->FocusedNode();
    if (!focused || focused == dxTreeDiary->Root() || focused == bin || focused->IsEntry())
        return;
    // Where the folder lies decides its fate: inside "Deleted Items" it is removed for good,
    // elsewhere it is moved there. This question is put every time and offers no way to switch it
    // off, unlike the one for entries.
    const bool permanent = IsInRecycleBin(focused);
    if (!confirmDeletion(this, false, permanent))
        return;
    if (permanent) {
        DeleteFolderPermanently(dxTreeDiary, false);
        return;
    }
    MoveTreeNodes({focused}, bin);
    // The move can leave another node focused, so the focus handler is run by hand to bring the
    // rest of the window in line with it.
    if (dxTreeDiary->FocusedNode())
        dxTreeDiaryFocusedNodeChanged();
}

void TMainFrm::dxBarButtonDeleteClick(bool fromCut)
{
    StopMultimedia();
    const KeepTreeFocus keepFocus(dxTreeDiary);
    // Whether the entry lies in "Deleted Items" is judged by the focused node, while the open
    // entry decides whether there is anything to delete. With nothing focused, the result depends
    // on what IsInRecycleBin makes of null.
    const EntryDeletionDecision decision = DecideEntryDeletion(
        !CurrentEntryID.isEmpty(), fromCut, IsInRecycleBin(dxTreeDiary->FocusedNode()), deleteConfirmationOn());
    if (decision.action == EntryDeletion::Nothing || decision.action == EntryDeletion::KeepInRecycleBin)
        return;
    if (decision.ask && !confirmDeletion(this, true, decision.action == EntryDeletion::ForGood))
        return;
    // The nodes are collected after the question has closed, so no node pointers are held while
    // the dialog runs its event loop.
    const QList<TDiaryTreeNode *> entries = SelectedEntries();
    if (entries.isEmpty())
        return;
    if (decision.action == EntryDeletion::ForGood) {
        DeleteEntriesPermanently(entries);
        return;
    }
    MoveTreeNodes(entries, FindTreeNodeById(QStringLiteral("-1")));
    if (dxTreeDiary->FocusedNode())
        dxTreeDiaryFocusedNodeChanged();
}

// Returns the nodes that were really copied, in the order of selection; a cut relies on this to
// match them with the clipboard records. If the tree lists the selection as C, B, A, the loop
// copies A, B, C. The clipboard is cleared only when the first selected node is an entry, so a
// copy with a folder selected first keeps the earlier content.
QList<TDiaryTreeNode *> TMainFrm::dxBarButtonCopyRecordClick()
{
    if (CurrentEntryID.isEmpty())
        return {};
    const QList<TDiaryTreeNode *> selected = dxTreeDiary->SelectedNodes();
    QList<TDiaryTreeNode *> copied;
    if (!selected.isEmpty() && selected.last()->IsEntry()) {
        ClearRecordClipboard();
        // In the order of selection, first to last.
        for (auto it = selected.crbegin(); it != selected.crend(); ++it)
            if (CopyRecordsToClipboard(QString::number((*it)->Data.ID)))
                copied.append(*it);
    }
    UpdateClipboardCommands();
    return copied;
}

void TMainFrm::dxBarButtonCutRecordClick()
{
    const QList<TDiaryTreeNode *> copied = dxBarButtonCopyRecordClick();
    if (copied.isEmpty())
        return;
    // The entries wait in "Deleted Items" until a paste removes them there.
    for (size_t i = 0; i < RecordClipboard.size() && i < size_t(copied.size()); ++i)
        RecordClipboard[i]->CutFromID = copied.at(qsizetype(i))->Data.ID;
    // The first copied node speaks for all of them. Entries already in "Deleted Items" stay where
    // they are: they are on the clipboard and marked, and no move is needed.
    const bool inRecycleBin = IsInRecycleBin(copied.first());
    if (DecideEntryDeletion(true, true, inRecycleBin, false).action != EntryDeletion::IntoRecycleBin)
        return;
    StopMultimedia();
    // Turned back to last selected first, the order in which SelectedEntries hands nodes to
    // MoveTreeNodes for a delete.
    QList<TDiaryTreeNode *> nodes(copied.crbegin(), copied.crend());
    MoveTreeNodes(nodes, FindTreeNodeById(QStringLiteral("-1")));
    if (dxTreeDiary->FocusedNode())
        dxTreeDiaryFocusedNodeChanged();
}

void TMainFrm::dxBarButtonPasteRecordClick()
{
    if (!StopAndSave())
        return;
    // The paste goes to the owner of the open entry; without one, the diary's own ID is the
    // target.
    PasteRecordsFromClipboard(CurrentEntryOwnerID.isEmpty() ? QString::number(CurrentDiaryID) : CurrentEntryOwnerID);
    UpdateClipboardCommands();
}

void TMainFrm::dxBarButtonRenameFolderClick()
{
    TDiaryTreeNode *focused = dxTreeDiary->FocusedNode();
    // The ID test shuts out nodes with negative IDs, "Deleted Items" among them, and the root is
    // refused separately. The name is then typed in the tree itself.
    if (focused && focused->IsFolder() && focused != dxTreeDiary->Root() && focused->Data.ID >= 0)
        dxTreeDiary->edit(dxTreeDiary->Model()->indexOf(focused));
}

void TMainFrm::dxBarButtonRenameClick()
{
    TDiaryTreeNode *focused = dxTreeDiary->FocusedNode();
    TDiaryTreeNode *node = nullptr;
    // A focused entry is preferred; otherwise the open entry is renamed, so the command also works
    // while a folder has the focus. With neither, nothing happens.
    if (focused && focused->IsEntry() && dxTreeDiary->AbsoluteIndex(focused) > 0 && focused->Data.ID > 0)
        node = focused;
    else if (!CurrentEntryID.isEmpty())
        node = FindTreeNodeById(CurrentEntryID);
    if (node)
        dxTreeDiary->edit(dxTreeDiary->Model()->indexOf(node));
}

void TMainFrm::dxBarSubItemChangeIconPopup()
{
    if (!PopupMenuControlsFrm)
        return;
    TPopupMenuControlsFrm &panels = *PopupMenuControlsFrm;
    // Both callbacks are set on the first popup only and kept afterwards. They capture this form,
    // so they rely on it for as long as the panels can call them.
    if (!panels.TreeImages)
        panels.TreeImages = [this] {
            QList<QPixmap> images;
            for (int i = 0; i <= 47; ++i)
                images.append(TreeImage(i).pixmap(20, 20));
            return images;
        };
    if (!panels.CloseChangeIconMenus)
        panels.CloseChangeIconMenus = [this] {
            // Closing the submenu alone would leave the menus of the menu bar open above it.
            dxBarSubItemChangeIconMenu->close();
            for (QAction *action : menuBar()->actions())
                if (action->menu())
                    action->menu()->close();
        };
    panels.ArrangePopupPanels(false, false, true, false);
    dxBarControlContainerFoldersPanel->setControl(panels.FolderPopupPanel);
}

void TMainFrm::dxBarSubItemChangeIconCloseUp()
{
    // Releases the panel when the menu closes, so the container does not hold on to it until the
    // next popup.
    dxBarControlContainerFoldersPanel->setControl(nullptr);
}

void TMainFrm::dxBarButtonFFromFileClick()
{
    SetFolderPicture(dxTreeDiary);
}

void TMainFrm::cxComboBox4PropertiesChange(int index)
{
    if (!DatabasesDM || !DatabasesDM->IsServerConnection)
        return;
    // Kept to find out whether the user dialog changed anything, as its call returns no result
    // here.
    const QStringList before = EntryUsers;
    if (index == AccessPrivate) {
        // The list itself carries the kind of access: the current user alone means private, and an
        // empty list means public.
        EntryUsers = {DatabasesDM->rights.CurrentUserID};
    } else if (index == AccessPublic) {
        EntryUsers.clear();
    } else {
        // With the user dialog already open, a second one is not started from inside it.
        if (UsersSelectionFrm)
            return;
        EntryUsersButtonClick();
        if (EntryUsers == before) {
            // Cancelled: the box shows the list's kind again.
            const QSignalBlocker blocker(accessComboBox);
            accessComboBox->setCurrentIndex(
                AccessKindOf(EntryUsers, DatabasesDM->rights.CurrentUserID, DatabasesDM->rights.UsersList));
            return;
        }
    }
    // The new list is so far held only in EntryUsers. Marking the text as modified and enabling
    // both Save buttons leaves the writing to the next save.
    entryEditor->setModified(true);
    for (const char *save : {"dxBarButtonSave", "dxBarLargeButtonSave"})
        Command(QLatin1String(save))->setEnabled(true);
}

void TMainFrm::dxBarButtonPrivateClick(int kind)
{
    const QList<TDiaryTreeNode *> nodes = dxTreeDiary->SelectedNodes();
    if (nodes.isEmpty() || !DatabasesDM)
        return;
    const TDatabasesDM &dm = *DatabasesDM;
    // Left empty for public access, since an empty list stands for everyone.
    QStringList users;
    if (kind == AccessPrivate) {
        users = {dm.rights.CurrentUserID};
    } else if (kind == AccessSelectedUsers) {
        // A single node opens the dialog with its present users. Several nodes may differ, so they
        // start from an empty list, and the one chosen is applied to all of them.
        if (nodes.size() == 1)
            GetRecordUsers(nodes.first()->Data.ID, users);
        if (!RunUsersSelection(users)) {
            // A cancelled dialog stores nothing, but the buttons are still refreshed.
            UpdateNavigationButtons();
            return;
        }
    }
    QDateTime stamp;
    // A list naming every user stays that list: users added later do not
    // get in, although the box shows "Public" for it.
    if (SetRecordsUsers(nodes, &users, &stamp)) {
        // Only when the focused node is the open entry are the editor's copies brought up to date,
        // so that they hold the stored list and time stamp.
        const TDiaryTreeNode *focused = dxTreeDiary->FocusedNode();
        if (focused && focused->IsEntry() && QString::number(focused->Data.ID) == CurrentEntryID) {
            EntryUsers = users;
            EntryModifiedTime = stamp;
            // The list is already stored. An unblocked index change would run the box's handler
            // and mark the entry as modified.
            const QSignalBlocker blocker(accessComboBox);
            accessComboBox->setCurrentIndex(AccessKindOf(users, dm.rights.CurrentUserID, dm.rights.UsersList));
        }
    }
    UpdateNavigationButtons();
}
