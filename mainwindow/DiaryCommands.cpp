// The main window's commands that work on the diary as a whole or open the
// windows of the other parts of the program, and the one table of what each
// of them checks first.

#include "mainwindow/DiaryCommands.h"

#include "mainwindow/DeleteConfirmationForm.h"
#include "mainwindow/MainForm.h"

#include "admin/BackupForm.h"
#include "admin/DatabaseManagerForm.h"
#include "admin/PasswordProtectionForm.h"
#include "admin/RestoreForm.h"
#include "admin/UsersManagementForm.h"
#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "editor/Hyperlinks.h"
#include "exchange/CloudCopy.h"
#include "exchange/ExportForm.h"
#include "exchange/ImportForm.h"
#include "exchange/SendByEmailForm.h"
#include "organize/AddToFavoritesForm.h"
#include "organize/FindForm.h"
#include "organize/OrganizeFavoritesForm.h"
#include "organize/Stickers.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/DiaryPrintForm.h"
#include "records/AttachmentsManagerForm.h"
#include "records/MarkerList.h"
#include "records/PermanentDelete.h"
#include "records/TreeLoading.h"
#include "settings/Registry_functions.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using enum CommandCheck;

// One row of the table: a command's name and the checks that guard it.
struct CommandCheckRow
{
    const char *command;
    // The order counts: RunCommandChecks() stops at the first refusal, so cheap silent tests stand
    // before those that ask the user something.
    QList<CommandCheck> checks;
};

// The table is a local static, built at the first call and shared by later ones, so the returned
// reference stays valid.
const std::vector<CommandCheckRow> &CommandCheckTable()
{
    // For example, an import without a focused node ends at FocusedNode, before any save prompt.
    // With one, the entry is saved, then a server diary asks for confirmation, and exclusive
    // access is tested last.
    static const std::vector<CommandCheckRow> table{
        {"dxBarButtonDatabaseManager", {SavePrompt, OtherWindowsClosed}},
        {DatabaseItemCommand, {SavePrompt, OtherWindowsClosed}},
        {"dxBarButtonBackup", {SavePrompt, ServerWarningWithDamageNote, ExclusiveAccess}},
        {"dxBarButtonRestore", {SavePrompt, ServerWarningWithDamageNote, ExclusiveAccess}},
        {"dxBarButtonExport", {FocusedNode, SavePrompt}},
        {"dxBarButtonImport", {FocusedNode, SavePrompt, ServerWarning, ExclusiveAccess}},
        {"dxBarButtonPrint", {FocusedNode, SavePrompt}},
        {"dxBarButtonFindRecord", {FocusedNode}},
        {"dxBarButtonSendEmail", {OpenEntry}},
        {"dxBarButtonUsersManagement", {SavePrompt}},
        {"dxBarButtonAddToFavorites", {SavePrompt}},
        {"dxBarButtonOrganizeFavorites", {SavePrompt}},
        {"dxBarButtonAsSticker", {OpenEntry}},
        // Emptying may delete the open entry: it is saved (or given up) first.
        {"dxBarButtonEmptyDeleted", {SavePrompt}},
        {"dxBarButtonSaveDropbox", {SavePrompt, OtherWindowsClosed, ServerWarningWithDamageNote, ExclusiveAccess}},
        {"dxBarButtonLoadDropbox", {SavePrompt, OtherWindowsClosed, ServerWarningWithDamageNote, ExclusiveAccess}},
        {"dxBarButtonRemoveDropbox", {SavePrompt, OtherWindowsClosed}},
    };
    return table;
}

bool diaryConnected()
{
    return DatabasesDM && DatabasesDM->connection.diary.isConnected();
}

// Gives true when the command may go on. Without a server connection there is nobody to warn
// about, so no box appears.
bool confirmSharedDiary(bool damageNote)
{
    if (!DatabasesDM || !DatabasesDM->IsServerConnection)
        return true;
    QString text = GetMessageString(QStringLiteral("Database message2"),
                                    QStringLiteral("This is a shared database. Before continuing, please make sure "
                                                   "that no other users are connected to this database."));
    // The note is added to the same text, so the user answers one box and not two.
    if (damageNote)
        text += QStringLiteral("\n\n")
            + GetMessageString(QStringLiteral("Database message27"),
                               QStringLiteral("Warning: for this operation the program should be opened on the same "
                                              "computer as database server application. Otherwise your database may "
                                              "be damaged."));
    // The box raises MessageShowing while it is up.
    return vcl::MessageBox::show(text, vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel) == vcl::MsgResult::Ok;
}

// Runs a single check. Some do more than test: SavePrompt stops playback and may store the entry,
// and the server checks open a box, so calling this twice is not neutral.
bool passes(TMainFrm &window, CommandCheck check)
{
    switch (check) {
    case FocusedNode:
        return window.dxTreeDiary->FocusedNode() != nullptr;
    case OpenEntry:
        return !window.CurrentEntryID.isEmpty();
    case SavePrompt:
        return window.StopAndSave();
    case OtherWindowsClosed:
        return DatabasesDM && DatabasesDM->CheckOtherWindowsClosed();
    case ServerWarning:
        return confirmSharedDiary(false);
    case ServerWarningWithDamageNote:
        return confirmSharedDiary(true);
    case ExclusiveAccess:
        // diaryConnected() comes first because it also covers a null DatabasesDM, which the second
        // call would dereference.
        return diaryConnected() && DatabasesDM->CheckExclusiveAccess(true, false);
    }
    // Reached only by a value outside the enumeration, which counts as a refusal.
    return false;
}

// The cloud commands of the three services share the rows named after Dropbox.
QString cloudCommand(const char *verb)
{
    // The verb completes the row's name: "Save" gives "dxBarButtonSaveDropbox". The text must
    // match the table letter for letter.
    return QStringLiteral("dxBarButton") + QLatin1String(verb) + QStringLiteral("Dropbox");
}

} // namespace

// Compares the names row by row and returns the first match. The comparison is case sensitive.
QList<CommandCheck> CommandChecks(const QString &command)
{
    for (const CommandCheckRow &row : CommandCheckTable())
        if (command == QLatin1String(row.command))
            return row.checks;
    return {};
}

// A name without a row has an empty list and so passes at once; a new command that needs guarding
// must get its row under the exact name its handler passes here.
bool RunCommandChecks(TMainFrm &window, const QString &command)
{
    const QList<CommandCheck> checks = CommandChecks(command);
    for (const CommandCheck check : checks)
        if (!passes(window, check))
            return false;
    return true;
}

// The Database drop-down and the Database Manager.

bool TMainFrm::dxBarPopupMenuDatabasePopup(QMenu *menu)
{
    // The result tells the caller whether the menu has something to show.
    if (!menu || !DatabasesDM)
        return false;
    DatabasesDM->FillDatabaseMenu(menu, [this](int index) { DatabaseItemClick(index); });
    // The close below waits for the next turn of the event loop, so it does not happen while the
    // menu is still opening. The menu is also the timer's context object, which drops the call if
    // the menu is destroyed first.
    if (!menu->isEmpty())
        return true;
    // Nothing to offer: the opening is called off.
    QTimer::singleShot(0, menu, [menu] { menu->close(); });
    return false;
}

void TMainFrm::DatabaseItemClick(int index)
{
    if (!DatabasesDM || !RunCommandChecks(*this, QLatin1String(DatabaseItemCommand)))
        return;
    // The index is compared with the list as it stands after the checks, since those can run
    // dialogs of their own.
    if (index < 0 || index >= DatabasesDM->DatabaseList.size())
        return;
    TDatabaseObject *db = DatabasesDM->DatabaseList.at(index);
    // Choosing the diary that is already open changes nothing; the same database is opened again
    // if its connection is down.
    if (DatabasesDM->connection.diary.isConnected() && DatabasesDM->IsActiveDatabase(db))
        return;
    DatabasesDM->OpenDatabase(db, true, true, false);
    // The one chosen becomes the default diary once it is open.
    if (DatabasesDM->connection.diary.isConnected() && DatabasesDM->IsActiveDatabase(db))
        SaveDatabaseList(SettingsInRegistry());
    // Runs whether or not the opening worked, so the window reflects the state that resulted.
    showOpenDiary();
    // The login or password prompt asked for the manager instead.
    if (DatabasesDM->ShowDatabaseManagerRequested) {
        // The flag is cleared before the manager opens, so one request opens it once.
        DatabasesDM->ShowDatabaseManagerRequested = false;
        // The manager's handler runs its own checks again and may refuse even though this command
        // passed.
        dxBarButtonDatabaseManagerClick();
    }
}

void TMainFrm::dxBarButtonDatabaseManagerClick()
{
    if (!DatabasesDM || !RunCommandChecks(*this, QStringLiteral("dxBarButtonDatabaseManager")))
        return;
    // The manager can change which diary is open, so the window is brought up to date after it
    // returns.
    ShowDatabaseManager(this);
    showOpenDiary();
}

// Administration.

void TMainFrm::dxBarButtonBackupClick()
{
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonBackup")))
        ShowBackupDialog(this, false);
}

void TMainFrm::dxBarButtonRestoreClick()
{
    if (!RunCommandChecks(*this, QStringLiteral("dxBarButtonRestore")))
        return;
    RunRestore(this);
    // If the restore leaves no diary connected, the user is taken to the manager to open one.
    if (DatabasesDM && !DatabasesDM->connection.diary.isConnected())
        dxBarButtonDatabaseManagerClick();
    showOpenDiary();
}

void TMainFrm::dxBarButtonPasswordProtectionClick()
{
    // No save prompt; the current password is asked again inside.
    RunPasswordProtection(this);
}

void TMainFrm::dxBarButtonUsersManagementClick()
{
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonUsersManagement")))
        ShowUsersManagement(this);
}

// Transfer and printing.

void TMainFrm::dxBarButtonExportClick()
{
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonExport")))
        ShowExportDialog(this);
}

void TMainFrm::dxBarButtonImportClick()
{
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonImport")))
        RunImportCommand(this);
}

void TMainFrm::dxBarButtonPrintClick()
{
    // value() gives an empty picture for an entry the list lacks, where at() would demand a valid
    // index.
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonPrint")))
        PrintCommand(this, ImageListTabs.value(1).toImage(), ImageListTabs.value(2).toImage());
}

void TMainFrm::dxBarButtonSendEmailClick()
{
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonSendEmail")))
        SendByEmailCommand(this, CurrentEntryID);
}

void TMainFrm::dxBarButtonSaveDropboxClick(TCloudService service)
{
    // The verb alone picks the checks; the service matters only to the call that follows them.
    if (RunCommandChecks(*this, cloudCommand("Save")))
        SaveToCloud(service);
}

void TMainFrm::dxBarButtonLoadDropboxClick(TCloudService service)
{
    if (RunCommandChecks(*this, cloudCommand("Load")))
        LoadFromCloud(service);
}

void TMainFrm::dxBarButtonRemoveDropboxClick(TCloudService service)
{
    if (RunCommandChecks(*this, cloudCommand("Remove")))
        RemoveFromCloud(service);
}

// Finding and organising.

void TMainFrm::dxBarButtonFindRecordClick()
{
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonFindRecord")))
        ShowFindWindow();
}

void TMainFrm::dxBarButtonAttachmentsManagerClick()
{
    ShowAttachmentsManager();
}

void TMainFrm::dxBarButtonAddToFavoritesClick()
{
    if (!RunCommandChecks(*this, QStringLiteral("dxBarButtonAddToFavorites")))
        return;
    // Takes over an existing dialog or makes a new one. Either way the pointer owns it and deletes
    // it when this method ends.
    std::unique_ptr<TAddToFavoritesFrm> dialog(AddToFavoritesFrm ? AddToFavoritesFrm : new TAddToFavoritesFrm(this));
    PlaceDialog(dialog.get(), this);
    // Declared after the dialog, so it lasts through exec() and is destroyed before the dialog is.
    const vcl::PlainMessageShowing showing;
    dialog->exec();
}

void TMainFrm::dxBarButtonOrganizeFavoritesClick()
{
    if (!RunCommandChecks(*this, QStringLiteral("dxBarButtonOrganizeFavorites")))
        return;
    // The same ownership as in dxBarButtonAddToFavoritesClick(): an instance found in the global
    // is deleted here too.
    std::unique_ptr<TOrganizeFavoritesFrm> dialog(OrganizeFavoritesFrm ? OrganizeFavoritesFrm
                                                                       : new TOrganizeFavoritesFrm(this));
    PlaceDialog(dialog.get(), this);
    const vcl::PlainMessageShowing showing;
    dialog->exec();
}

void TMainFrm::dxBarButtonAsStickerClick()
{
    // Needs a stored entry, because the sticker is made from the entry's ID.
    if (RunCommandChecks(*this, QStringLiteral("dxBarButtonAsSticker")))
        ShowEntryAsSticker(CurrentEntryID, true);
}

void TMainFrm::dxBarButtonHideShowStickersClick()
{
    HideShowStickersCommand();
}

void TMainFrm::dxBarButtonCloseStickersClick()
{
    CloseStickersCommand();
}

void TMainFrm::dxBarButtonEmptyDeletedClick()
{
    TDiaryTreeNode *bin = FindTreeNodeById(QStringLiteral("-1"));
    // An empty folder ends the command before the checks, so the user gets no save prompt for
    // nothing. The node is not used again after this test.
    if (!bin || !bin->HasChildren())
        return;
    if (!RunCommandChecks(*this, QStringLiteral("dxBarButtonEmptyDeleted")))
        return;
    // The dialog releases itself when it closes.
    auto *dialog = DeleteConfirmationFrm ? DeleteConfirmationFrm : new TDeleteConfirmationFrm(this);
    // All three flags are set each time, because the dialog may be an existing one that still
    // carries other values.
    dialog->ShowDontAskAgain = false;
    dialog->PermanentDelete = true;
    dialog->EmptyFolderMode = true;
    PlaceDialog(dialog, this);
    if (dialog->exec() != mrOk)
        return;
    // Works on the tree and not on the dialog, which no longer exists at this point.
    DeleteFolderPermanently(dxTreeDiary, true);
    // With the emptied folder itself focused, the focus handler is called by hand. It loads an
    // entry of the selected day or a blank page, so the window does not go on showing an entry
    // that was just deleted.
    if (TDiaryTreeNode *focused = dxTreeDiary->FocusedNode(); focused && focused->Data.ID == DeletedItemsFolderId)
        dxTreeDiaryFocusedNodeChanged();
}

// Help.

void TMainFrm::dxBarButtonContentsClick()
{
    ShowHelp(0);
}

void TMainFrm::dxBarButtonHomepageClick()
{
    OpenLinkTarget(QStringLiteral(QUILLORA_HOMEPAGE_URL));
}
