#pragma once

#include "admin/CopyDatabaseForm.h"

#include <QString>

#include <functional>

struct TDatabaseObject;
class TDatabasesDM;

// Copies of the open diary in the local folder of a cloud-synchronisation
// client, and back. The program never talks to the services: their clients
// synchronise the folder.

// "Dropbox", "Google Drive", "OneDrive".
[[nodiscard]] QString CloudServiceName(TCloudService service);
// The first "Dropbox" of the text becomes the service's name.
[[nodiscard]] QString SubstituteCloudName(const QString &text, TCloudService service);

// The subfolder of the Dropbox folder that holds the copies.
inline constexpr char CloudSubfolder[] = "Quillora databases";
// Where the copies of a service lie: the Dropbox folder's subfolder, or the
// chosen folder itself.
[[nodiscard]] QString CloudCopyFolder(const QString &folder, TCloudService service);
[[nodiscard]] QString CloudTargetPath(const QString &folder, const QString &fileName, TCloudService service);

// The sync folder last used with the service, and the open diary's last copy
// there (a file name for Dropbox, a full path for the others).
[[nodiscard]] QString &DataModuleCloudFolder(TDatabasesDM &dm, TCloudService service);
[[nodiscard]] QString &EntryCloudPath(TDatabaseObject &entry, TCloudService service);
[[nodiscard]] const QString &EntryCloudPath(const TDatabaseObject &entry, TCloudService service);
// The copy the entry remembers, as a full path; empty when it has none.
[[nodiscard]] QString RememberedCloudCopy(TDatabasesDM &dm, const TDatabaseObject *entry, TCloudService service);
// The name of the service's "Remove from" command of the main window.
[[nodiscard]] QString RemoveCloudCommandName(TCloudService service);

// Why a folder cannot take copies, empty when it can: it must exist, and a
// Dropbox folder must be the client's folder itself (its name ends in
// "dropbox", in any letter case), not one inside it.
[[nodiscard]] QString CloudFolderRefusal(const QString &folder, TCloudService service);
// The diary's own file name, or with "(n)" before the extension the first
// one that is free in the folder of the copies.
[[nodiscard]] QString ProposeCloudFileName(const QString &folder, TCloudService service,
                                           const QString &currentDatabasePath);
// The name with the diary extension ".qlrn" in place of its own.
[[nodiscard]] QString WithDiaryExtension(const QString &name);
// Both paths name one file, however they are spelt (links, "..", a second
// name); paths that do not exist are compared as cleaned absolute paths.
[[nodiscard]] bool SameFile(const QString &first, const QString &second);

// The file exists and the engine opens it as a diary (or it is one encrypted
// with another key); otherwise why not, naming `chosenFile` (the file `path`
// was copied from, when given) in its place.
[[nodiscard]] QString CheckDiaryFile(TDatabasesDM &dm, const QString &path, const QString &chosenFile = {});

// Copies source to target in the copy window while the diary is detached,
// then attaches it again. Saving (toCloud) copies the diary's file and
// reattaches with its key. Loading copies beside the diary, checks that the
// copy is a diary and only then renames it over the diary's file, which is
// opened anew; a copy that fails, is cancelled or is no diary leaves the
// diary's file as it was, and the diary is reattached. True when the copy
// took place.
bool ReconnectAroundCloudCopy(const QString &source, const QString &target, bool toCloud, TCloudService service);

// After a copy took place: the folder and the copy are remembered for the
// open diary, the list of diaries is stored and the service's "Remove from"
// command enabled.
void RememberCloudCopy(TCloudService service, const QString &folder, const QString &entryPath);

// The work of the main window's cloud commands, once the window's checks
// (the save of a changed entry, no other windows open and, for saving and
// loading, a server diary's warning and nobody else attached) have passed.
// A remembered copy is saved to or loaded from without a dialog.
void SaveToCloud(TCloudService service);
void LoadFromCloud(TCloudService service);
// Deletes the remembered copy after asking (No is the default): the open
// diary itself is never deleted; a copy that is gone is reported and
// forgotten; a delete that fails is reported and the copy stays remembered.
void RemoveFromCloud(TCloudService service);

class QAction;
class QMenu;
class QWidget;

enum class CloudCommand { Save, Load, Remove };

// The "Synchronization" menu of the main window's File menu with the nine
// cloud commands (found by name through `command`); each calls `run` with
// what it does and its service.
QMenu *CreateCloudMenu(QWidget *parent, const std::function<QAction *(const QString &name)> &command,
                       const std::function<void(CloudCommand, TCloudService)> &run);
