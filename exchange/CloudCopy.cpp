/*
 * Saves the open diary's file into a cloud client's folder, loads it back from there or deletes
 * the copy made there. A menu action passes its command and service on, and each command first
 * asks which copy the active entry in the database list remembers. With a usable copy, saving and
 * loading go straight to ReconnectAroundCloudCopy; otherwise a dialog asks for the place. That
 * function closes the diary's connections, runs the copy and attaches the diary again, so the file
 * is not copied while this program has it open. Folders and remembered copies live in the global
 * DatabasesDM and its entries.
 */
#include "exchange/CloudCopy.h"

#include "database/CryptKey.h"
#include "database/Databases.h"
#include "database/WorkingFiles.h"
#include "exchange/CloudCopyForm.h"
#include "exchange/CloudLoadForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "shell/FileReplace.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <system_error>

namespace {

void Warn(const QString &text)
{
    vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
}

// A lone "/" is kept, because cutting it would turn the root folder into an empty path. Otherwise
// "/home/a/Dropbox//" becomes "/home/a/Dropbox".
QString WithoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

std::filesystem::path FsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Gives the first entry that counts as active, or null when the open diary is not in the list;
// callers have to allow for null.
TDatabaseObject *ActiveEntry(TDatabasesDM &dm)
{
    for (TDatabaseObject *entry : std::as_const(dm.DatabaseList))
        if (dm.IsActiveDatabase(entry))
            return entry;
    return nullptr;
}

void SetRemoveCommandEnabled(TDatabasesDM &dm, TCloudService service, bool enabled)
{
    if (!dm.Host)
        return;
    // The cast yields null both when no control has this name and when the control is no action,
    // and then nothing happens. A caller can only ask for the command: without the right to change
    // data it stays disabled.
    if (auto *action = qobject_cast<QAction *>(dm.Host->FindControl(RemoveCloudCommandName(service))))
        action->setEnabled(enabled && dm.rights.CanChangeData);
}

// The diary is attached again as it was: with its key, its read
// transaction and, on a server, its change events.
void Reattach(TDatabasesDM &dm, const fb::ConnectionParams &params)
{
    // No database in the parameters means that no diary was attached before, so there is nothing
    // to bring back.
    if (params.database.isEmpty())
        return;
    try {
        // The key has to be handed over before the open, which needs it for an encrypted diary;
        // the transaction and the events in turn need the open connection.
        HandCryptKeyToClient(dm.CryptKey);
        dm.connection.diary.open(params);
        dm.connection.readTransaction.start();
        if (dm.IsServerConnection)
            dm.StartServerEvents();
    } catch (const vcl::Exception &e) {
        // The failure is shown here and not passed on, so a caller that needs the diary afterwards
        // must ask whether it is connected.
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
    }
}

// Closes the second diary connection too, while Reattach opens only the main one again.
void Detach(TDatabasesDM &dm)
{
    dm.StopServerEvents();
    dm.connection.closeDiary();
    dm.connection.otherDiary.close();
}

// Ends whichever cloud dialog is open. The dialog object outlives this call even when its own
// button handler led here, since ShowCloudDialog deletes it only after exec has returned.
void EndCloudDialogs()
{
    if (DropboxCopyFrm)
        static_cast<QDialog *>(DropboxCopyFrm)->done(mrOk);
    if (DropboxLoadFrm)
        static_cast<QDialog *>(DropboxLoadFrm)->done(mrOk);
}

// Loading: the copy goes beside the diary first and takes its place only
// when it is complete and opens as a diary. True when it did.
bool ReplaceDiaryByCopy(TDatabasesDM &dm, const QString &source, const QString &target, TCloudService service)
{
    const QString incoming = LoadingWorkingFile(target);
    // A file left over from an earlier, interrupted load must not get in the way of this one.
    QFile::remove(incoming);
    if (RunCopyDatabase(service, false, source, incoming) != CopyOutcome::Succeeded) {
        QFile::remove(incoming);
        return false;
    }
    // The check opens the incoming file but gets the source's name for its messages, because the
    // user chose the source and has never seen the working file.
    const QString refusal = CheckDiaryFile(dm, incoming, source);
    if (!refusal.isEmpty()) {
        QFile::remove(incoming);
        Warn(refusal);
        return false;
    }
    // The order matters: the rename comes last and runs only when both steps before it succeeded,
    // so until then the diary's file is untouched and a failure costs no more than the incoming
    // file.
    if (!RestrictToOwner(incoming) || !SyncFile(incoming) || !RenameOver(incoming, target)) {
        QFile::remove(incoming);
        Warn(GetMessageString(QStringLiteral("Dropbox message7"), QStringLiteral("Error. Cannot copy file.")));
        return false;
    }
    return true;
}

// The question before a copy is deleted; No is the default.
bool ConfirmCloudRemoval(const QString &copy, TCloudService service)
{
    // The service name goes in before the path. The other way round, a Google Drive copy lying
    // under a folder called "Dropbox" would have that part of its path replaced, as only the first
    // "Dropbox" in the text is changed.
    const QString text
        = SubstituteCloudName(GetMessageString(QStringLiteral("Dropbox remove question"),
                                               QStringLiteral("Delete the copy \"%s\" from the Dropbox folder?")),
                              service)
              .replace(QStringLiteral("%s"), QDir::toNativeSeparators(copy));
    return vcl::MessageBox::showWithDefault(text, vcl::MsgIcon::Question, vcl::MsgButtons::YesNo, vcl::MsgResult::No)
        == vcl::MsgResult::Yes;
}

// True only when the file is gone afterwards.
bool RemoveCloudCopy(const QString &copy)
{
    try {
        FileStep(QStringLiteral("cloud.remove"));
        if (!QFile::remove(copy))
            return false;
    } catch (const std::exception &) {
        // An exception counts as a copy that was not deleted, so the caller reports it and keeps
        // the copy remembered.
        return false;
    }
    return !QFileInfo::exists(copy);
}

// The service is assigned after the dialog's constructor has run, so work that depends on it
// belongs in PlaceDialog, exec or later, not in the constructor.
template<class Dialog> void ShowCloudDialog(TCloudService service)
{
    auto *dialog = new Dialog;
    dialog->CloudService = service;
    PlaceDialog(dialog);
    dialog->exec();
    delete dialog;
}

} // namespace

QString CloudServiceName(TCloudService service)
{
    switch (service) {
    case GoogleDrive:
        return QStringLiteral("Google Drive");
    case OneDrive:
        return QStringLiteral("OneDrive");
    case Dropbox:
        // Dropbox leaves the switch for the return below, which also serves any value outside the
        // enumeration. The other switches over the service work the same way.
        break;
    }
    return QStringLiteral("Dropbox");
}

QString SubstituteCloudName(const QString &text, TCloudService service)
{
    if (service == Dropbox)
        return text;
    // With OneDrive, "Save to Dropbox" has its match at 8, and the 7 characters from there make
    // way for the name: "Save to OneDrive". The match is case-sensitive, and later mentions stay
    // as they are.
    const qsizetype at = text.indexOf(QLatin1String("Dropbox"));
    if (at < 0)
        return text;
    QString result = text;
    return result.replace(at, 7, CloudServiceName(service));
}

// "/home/a/Dropbox/" gives "/home/a/Dropbox/Quillora databases" for Dropbox, while
// "/home/a/OneDrive/" gives "/home/a/OneDrive" for OneDrive. The folder is not created here.
QString CloudCopyFolder(const QString &folder, TCloudService service)
{
    const QString base = WithoutTrailingSeparator(folder);
    return service == Dropbox ? base + QLatin1Char('/') + QLatin1String(CloudSubfolder) : base;
}

QString CloudTargetPath(const QString &folder, const QString &fileName, TCloudService service)
{
    return CloudCopyFolder(folder, service) + QLatin1Char('/') + fileName;
}

// Returns a reference into the data module, so assigning to the result changes the stored folder.
QString &DataModuleCloudFolder(TDatabasesDM &dm, TCloudService service)
{
    switch (service) {
    case GoogleDrive:
        return dm.GoogleDrivePath;
    case OneDrive:
        return dm.OneDrivePath;
    case Dropbox:
        break;
    }
    return dm.DropboxPath;
}

QString &EntryCloudPath(TDatabaseObject &entry, TCloudService service)
{
    switch (service) {
    case GoogleDrive:
        return entry.GoogleDrivePath;
    case OneDrive:
        return entry.OneDrivePath;
    case Dropbox:
        break;
    }
    return entry.DropboxPath;
}

const QString &EntryCloudPath(const TDatabaseObject &entry, TCloudService service)
{
    // Casting const away keeps the choice of field in one place. It does no harm, because the
    // other overload only picks a member and the result is const again.
    return EntryCloudPath(const_cast<TDatabaseObject &>(entry), service);
}

QString RememberedCloudCopy(TDatabasesDM &dm, const TDatabaseObject *entry, TCloudService service)
{
    if (!entry)
        return {};
    const QString remembered = EntryCloudPath(*entry, service);
    if (remembered.isEmpty())
        return {};
    // For Dropbox only the file name is remembered and joined to the present folder: "d.qlrn" with
    // "/home/a/Dropbox" gives "/home/a/Dropbox/Quillora databases/d.qlrn". A changed Dropbox
    // folder therefore moves the remembered copy's path along with it. Whether the file exists is
    // left to the caller.
    if (service == Dropbox) {
        const QString folder = dm.DropboxPath;
        return folder.isEmpty() ? QString() : CloudTargetPath(folder, remembered, service);
    }
    return remembered;
}

// These names must agree with those CreateCloudMenu puts together from "dxBarButtonRemove" and the
// service's key, or the command would not be found for enabling.
QString RemoveCloudCommandName(TCloudService service)
{
    switch (service) {
    case GoogleDrive:
        return QStringLiteral("dxBarButtonRemoveGoogleDrive");
    case OneDrive:
        return QStringLiteral("dxBarButtonRemoveOneDrive");
    case Dropbox:
        break;
    }
    return QStringLiteral("dxBarButtonRemoveDropbox");
}

QString CloudFolderRefusal(const QString &folder, TCloudService service)
{
    const QString base = WithoutTrailingSeparator(folder);
    const bool exists = !base.isEmpty() && QFileInfo(base).isDir();
    // Only the last seven characters count: "/home/a/My Dropbox" passes, but
    // "/home/a/Dropbox/Work" ends in "ox/Work" and is refused. The trailing separator has to be
    // gone by now, or "Dropbox/" would fail as well.
    const bool accepted = service == Dropbox
        ? exists && base.right(7).compare(QLatin1String("dropbox"), Qt::CaseInsensitive) == 0
        : exists;
    if (accepted)
        return {};
    // Each text names the service; Dropbox adds why a folder inside it is no good.
    const QString text
        = SubstituteCloudName(
              GetMessageString(QStringLiteral("Dropbox message1"), QStringLiteral("Invalid path to Dropbox folder.")),
              service)
        + QLatin1Char(' ')
        + SubstituteCloudName(
              GetLanguageString(
                  QStringLiteral("Dropbox"), QStringLiteral("Dropbox text2"),
                  QStringLiteral("You should have Dropbox client application installed on your computer.")),
              service);
    if (service != Dropbox)
        return text;
    return text + QLatin1Char('\n')
        + GetMessageString(QStringLiteral("Dropbox message2"),
                           QStringLiteral("Please do not select any folders inside Dropbox folder."));
}

QString ProposeCloudFileName(const QString &folder, TCloudService service, const QString &currentDatabasePath)
{
    const QString name = QFileInfo(currentDatabasePath).fileName();
    const QString base = name.endsWith(QLatin1String(".qlrn")) ? name.chopped(5) : QFileInfo(name).completeBaseName();
    const QString prefix = CloudCopyFolder(folder, service) + QLatin1Char('/');
    QString candidate = base + QStringLiteral(".qlrn");
    // When "diary.qlrn" is taken, "diary(1).qlrn" is tried, then "diary(2).qlrn" and so on. The
    // name is free only at this moment, so the save dialog tests it again before copying.
    for (int n = 1; QFileInfo::exists(prefix + candidate); ++n)
        candidate = base + QStringLiteral("(%1).qlrn").arg(n);
    return candidate;
}

QString WithDiaryExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start is part of the name, not the start of an extension: ".trip" becomes
    // ".trip.qlrn". Otherwise the last dot decides, so "trip.2024.db" becomes "trip.2024.qlrn",
    // but "trip.2024" becomes "trip.qlrn".
    const QString base = dot > 0 ? name.left(dot) : name;
    return base + QStringLiteral(".qlrn");
}

bool SameFile(const QString &first, const QString &second)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(FsPath(first), FsPath(second), error);
    // An error means that the file system could not compare the two, for instance because they do
    // not exist. The comparison of texts that follows resolves "..", but not links.
    if (!error)
        return same;
    return QDir::cleanPath(QFileInfo(first).absoluteFilePath())
        == QDir::cleanPath(QFileInfo(second).absoluteFilePath());
}

QString CheckDiaryFile(TDatabasesDM &dm, const QString &path, const QString &chosenFile)
{
    if (!QFileInfo(path).isFile())
        return GetMessageString(QStringLiteral("Application message2"), QStringLiteral("File not found."));
    const QString shown = chosenFile.isEmpty() ? path : chosenFile;
    const QString notDiary = QStringLiteral("The file \"%1\" is not a diary.").arg(QDir::toNativeSeparators(shown));
    try {
        HandCryptKeyToClient(dm.CryptKey);
        // A connection of its own leaves the diary's connection and transaction alone.
        fb::Connection probe;
        probe.open(dm.connection.LocalParams(path));
        fb::Transaction read(probe, fb::TransactionKind::ReadCommittedReadOnly);
        // A database that opens but has no table named DIARY counts 0 and is refused like a file
        // of another kind.
        const QVariant tables
            = FirstValue(read, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'DIARY'"));
        // Both are closed before returning, so the probe no longer holds the file when a load goes
        // on to rename it.
        read.commit();
        probe.close();
        return tables.toInt() > 0 ? QString() : notDiary;
    } catch (const fb::Error &e) {
        // One encrypted with another key is a diary; the open asks for its key.
        if (IsCryptKeyError(e))
            return {};
        // The engine's message may name the working file; the name the user knows takes its place.
        return notDiary + QLatin1Char('\n') + QString(e.message()).replace(path, shown);
    }
}

bool ReconnectAroundCloudCopy(const QString &source, const QString &target, bool toCloud, TCloudService service)
{
    if (!DatabasesDM)
        return false;
    TDatabasesDM &dm = *DatabasesDM;
    // Tested before anything is closed: after this refusal the dialog is still open and the diary
    // still attached.
    if (SameFile(source, target)) {
        Warn(GetMessageString(QStringLiteral("Dropbox message6"), QStringLiteral("Cannot copy file to itself.")));
        return false;
    }
    EndCloudDialogs();
    // The entry and a copy of the parameters are taken before Detach, so that neither depends on
    // the state the connection is in once it is closed.
    TDatabaseObject *entry = ActiveEntry(dm);
    const fb::ConnectionParams params = dm.connection.diaryParams;
    Detach(dm);
    if (toCloud) {
        const bool copied = RunCopyDatabase(service, true, source, target) == CopyOutcome::Succeeded;
        // The diary comes back whether or not the copy succeeded. The result tells only about the
        // copy, not about the reattaching.
        Reattach(dm, params);
        return copied;
    }
    const bool replaced = ReplaceDiaryByCopy(dm, source, target, service);
    if (!replaced) {
        Reattach(dm, params);
        return false;
    }
    // The diary is another one now: opened anew, with the key it had tried first.
    if (entry) {
        dm.OpenDatabase(entry, false, false, false);
    } else {
        Reattach(dm, params);
        // Reattach reports a failed open itself but returns nothing, so the connection is asked
        // before the content is read from it.
        if (dm.connection.diary.isConnected())
            dm.ReloadDatabaseContent();
    }
    return true;
}

void RememberCloudCopy(TCloudService service, const QString &folder, const QString &entryPath)
{
    if (!DatabasesDM)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    // The folder is kept once for each service, the copy with each diary, so several diaries can
    // share a folder and still have copies of their own.
    DataModuleCloudFolder(dm, service) = folder;
    if (TDatabaseObject *entry = ActiveEntry(dm))
        EntryCloudPath(*entry, service) = entryPath;
    SaveDatabaseList(SettingsInRegistry());
    SetRemoveCommandEnabled(dm, service, true);
}

void SaveToCloud(TCloudService service)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    TDatabasesDM &dm = *DatabasesDM;
    TDatabaseObject *entry = ActiveEntry(dm);
    const QString copy = RememberedCloudCopy(dm, entry, service);
    // A remembered copy in a folder that is still there is replaced without a dialog.
    const bool usable = !copy.isEmpty()
        && (service == Dropbox ? QFileInfo(dm.DropboxPath).isDir() : QFileInfo(QFileInfo(copy).path()).isDir());
    if (usable) {
        // For Dropbox only the main folder had to exist; the subfolder for the copies may have
        // been deleted and is made again here. The other services have no subfolder, so there the
        // copy's own folder had to be present.
        if (service == Dropbox)
            QDir().mkpath(QFileInfo(copy).path());
        const QString folder = DataModuleCloudFolder(dm, service);
        // The entry cannot be null here: without one RememberedCloudCopy returns an empty path,
        // and the copy would not be usable.
        const QString entryPath = EntryCloudPath(*entry, service);
        if (ReconnectAroundCloudCopy(dm.CurrentDatabasePath, copy, true, service))
            RememberCloudCopy(service, folder, entryPath);
        return;
    }
    ShowCloudDialog<TDropboxCopyFrm>(service);
}

void LoadFromCloud(TCloudService service)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    TDatabasesDM &dm = *DatabasesDM;
    TDatabaseObject *entry = ActiveEntry(dm);
    const QString copy = RememberedCloudCopy(dm, entry, service);
    // Loading needs the copy itself, where saving is content with its folder. If the file has
    // gone, the dialog lets the user choose another one.
    if (!copy.isEmpty() && QFileInfo(copy).isFile()) {
        ReconnectAroundCloudCopy(copy, dm.CurrentDatabasePath, false, service);
        return;
    }
    ShowCloudDialog<TDropboxLoadFrm>(service);
}

void RemoveFromCloud(TCloudService service)
{
    if (!DatabasesDM)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    TDatabaseObject *entry = ActiveEntry(dm);
    const QString copy = RememberedCloudCopy(dm, entry, service);
    // Comparing the files rather than the paths also catches a copy that is the open diary reached
    // through a link.
    if (!copy.isEmpty() && SameFile(copy, dm.CurrentDatabasePath)) {
        Warn(GetMessageString(QStringLiteral("Database message9"),
                              QStringLiteral("You cannot remove the database while it is active.")));
        return;
    }
    if (!copy.isEmpty() && QFileInfo(copy).isFile()) {
        if (!ConfirmCloudRemoval(copy, service))
            return;
        // Both this failure and a "No" to the question return before the forgetting below, so the
        // copy can be removed on a later try.
        if (!RemoveCloudCopy(copy)) {
            vcl::MessageBox::show(GetMessageString(QStringLiteral("Dropbox remove error"),
                                                   QStringLiteral("Cannot delete the file \"%s\"."))
                                      .replace(QStringLiteral("%s"), QDir::toNativeSeparators(copy)),
                                  vcl::MsgIcon::Error);
            return;
        }
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Application message7"),
                                               QStringLiteral("Operation completed successfully.")),
                              vcl::MsgIcon::Information);
    } else {
        Warn(GetMessageString(QStringLiteral("Application message2"), QStringLiteral("File not found.")));
    }
    // The copy is gone either way: it is no longer remembered.
    if (entry) {
        // Only this diary's copy is forgotten; the service's folder stays set.
        EntryCloudPath(*entry, service).clear();
        SaveDatabaseList(SettingsInRegistry());
    }
    SetRemoveCommandEnabled(dm, service, false);
}

QMenu *CreateCloudMenu(QWidget *parent, const std::function<QAction *(const QString &name)> &command,
                       const std::function<void(CloudCommand, TCloudService)> &run)
{
    auto *menu = new QMenu(QStringLiteral("Synchronization"), parent);
    menu->setObjectName(QStringLiteral("dxBarSubItemSynchronization"));
    const struct
    {
        TCloudService service;
        // The key is spelt without a space, unlike the name shown in the menu: "Google Drive" is
        // the title, "dxBarButtonSaveGoogleDrive" the command.
        const char *key;
    } services[] = {{Dropbox, "Dropbox"}, {GoogleDrive, "GoogleDrive"}, {OneDrive, "OneDrive"}};
    for (const auto &[service, key] : services) {
        QMenu *sub = menu->addMenu(CloudServiceName(service));
        const QString suffix = QLatin1String(key);
        const std::pair<QString, CloudCommand> commands[] = {
            {QStringLiteral("dxBarButtonSave") + suffix, CloudCommand::Save},
            {QStringLiteral("dxBarButtonLoad") + suffix, CloudCommand::Load},
            {QStringLiteral("dxBarButtonRemove") + suffix, CloudCommand::Remove},
        };
        for (const auto &[name, what] : commands) {
            QAction *action = command(name);
            // A command the window does not have is left out, and for a missing Remove its
            // separator as well.
            if (!action)
                continue;
            if (what == CloudCommand::Remove)
                sub->addSeparator();
            sub->addAction(action);
            // The menu is the context object, so the connection ends with it. The lambda holds
            // copies, because the loop variables and the caller's function may be gone when the
            // action is triggered. A second menu built on the same actions while the first exists
            // would make each command run twice.
            QObject::connect(action, &QAction::triggered, menu, [service, what, run] {
                if (run)
                    run(what, service);
            });
        }
    }
    return menu;
}
