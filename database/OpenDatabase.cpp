// Opening a diary on the main connection, switching between diaries and
// loading the content of the one that is open.

#include "database/CryptKey.h"
#include "database/DatabaseMessages.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/WorkingFiles.h"
#include "settings/ProgramOptions.h"

#include <QFileInfo>
#include <QScopedValueRollback>

#include <utility>

// Brings one diary onto the main connection in place of another, and puts the earlier one back
// when that does not work out. OpenDatabase keeps the whole try in one OpenAttempt: the previous
// diary is remembered and closed, the new one is attached, then checked, given its user's rights
// and loaded. A step that returns false has already dealt with the previous diary, so the caller
// just stops. Attach errors are sorted into the kinds that attachForOpen can ask about again and
// those that end the open.
AttachFailure ClassifyAttachError(const fb::Error &error)
{
    const QString text = error.message();
    // The first match wins, so an error that carries a key code and another code as well still
    // leads to the password prompt.
    if (IsCryptKeyError(error))
        return AttachFailure::CryptKey;
    if (error.hasCode(fb::gds::login))
        return AttachFailure::Login;
    // Another process holds the file with an engine of its own.
    if (error.hasCode(335545107))
        return AttachFailure::InUse;
    // The I/O code alone is not enough: it counts as a missing file only when the text names one
    // or speaks of the open operation. An I/O error while reading falls through to Other.
    if (error.hasCode(fb::gds::io_error)
        && (text.contains(QLatin1String("No such file or directory"))
            || text.contains(QLatin1String("open\" operation"))))
        return AttachFailure::NotFound;
    return AttachFailure::Other;
}

bool TDatabasesDM::IsActiveDatabase(const TDatabaseObject *db) const
{
    return db && connection.isOpenedOn(*db);
}

// Closes what is open before anything else, so a null previousDb or an empty path leaves no diary
// open and empty parameters. An error of the open leaves as an exception with diaryParams already
// set; reconnectPrevious clears them then.
void TDatabasesDM::ConnectWithParams(const TDatabaseObject *previousDb, const fb::ConnectionParams &parameters,
                                     const QString &key)
{
    disconnectMain();
    connection.diaryParams = {};
    if (!previousDb || parameters.database.isEmpty())
        return;
    // The client must hold the key before the attach that needs it; attachForOpen and attachAgain
    // keep the same order.
    HandCryptKeyToClient(key);
    connection.diaryParams = parameters;
    connection.diary.open(parameters);
    // Set only after the open succeeded, and before setAutoBackupOptionsEnabled and the event
    // start below, which both go by it.
    IsServerConnection = IsServerProtocol(previousDb->Protocol);
    CryptKey = key;
    connection.readTransaction.start();
    setAutoBackupOptionsEnabled();
    // The reconnect closed the attachment the change events were queued on.
    if (IsServerConnection)
        StartServerEvents();
    if (Host)
        Host->RestoreStickers();
}

void TDatabasesDM::setAutoBackupOptionsEnabled()
{
    settings::ReportDiaryConnection(!IsServerConnection);
}

void TDatabasesDM::showDatabaseButton(const TDatabaseObject &db)
{
    if (!Host)
        return;
    QString caption = db.Database;
    // A path that ends in "qlrn" in any case is cut down to its bare name: "/home/ann/Trips.qlrn"
    // gives "Trips.qlrn" after the last separator, and chopping five characters leaves "Trips".
    // Without a separator cut stays -1 and mid(0) takes the whole text. Other names are shown as
    // they are.
    if (db.Database.right(4).toLower() == QLatin1String("qlrn")) {
        qsizetype cut = -1;
        for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
            cut = std::max(cut, db.Database.lastIndexOf(separator));
        caption = db.Database.mid(cut + 1);
        caption.chop(5);
    }
    // CurrentDatabasePath must be that of db by now; loadOpened sets it just before the call.
    Host->SetDatabaseButton(caption, CurrentDatabasePath, IsServerProtocol(db.Protocol) ? 104 : 103);
}

// The diary asked for, the one it replaces and the keys of both.
struct TDatabasesDM::OpenAttempt
{
    OpenAttempt() = default;
    // No copies: previousDb may point at unlistedPrevious in this same object, and a copy would
    // still point into the first one.
    OpenAttempt(const OpenAttempt &) = delete;
    OpenAttempt &operator=(const OpenAttempt &) = delete;
    ~OpenAttempt() { WipeText(loginPassword); }

    // Becomes previousDb when the password prompt is cancelled and the previous diary is back, so
    // later steps must read it from here.
    TDatabaseObject *db = nullptr;
    // When true, the key of the previous diary is not tried on the new one.
    bool startWithEmptyKey = false;
    bool showLogin = false;
    bool showManagerButton = false;
    QString key;
    // Serves twice: to reopen the previous diary, and as the first key tried on the new one.
    QString previousKey;
    // The server password of the login, kept for every attempt of this open
    // even when the known diary is not to remember it.
    QString loginPassword;
    fb::ConnectionParams previousParams;
    // Null when no diary was open; reconnectPrevious then only disconnects.
    TDatabaseObject *previousDb = nullptr;
    // The diary open before, when the list does not hold it (one the
    // database manager has just made or added): it comes back all the same.
    TDatabaseObject unlistedPrevious;
    // The diary open before has been remembered (before a conversion, which
    // closes it itself).
    bool remembered = false;
    // The password prompt was cancelled and the previous diary is open again.
    bool switchedBack = false;
    // The engine reported the diary damaged: it is checked whatever the option says.
    bool damageSeen = false;
};

void TDatabasesDM::OpenDatabase(TDatabaseObject *db, bool startWithEmptyKey, bool showLogin, bool showManagerButton)
{
    // Refused before anything is touched, so the diary now open stays open.
    if (!db || !DiaryPathFits(db->Database))
        return;
    OpenAttempt open;
    if (IsOldFormatEntry(*db)) {
        // The old diary is converted into a new one beside it, which is then
        // opened; when that fails the diary open before comes back.
        rememberPrevious(open);
        if (!ConvertOldDatabase(db)) {
            // Only needed when the conversion closed the previous diary before it failed; one that
            // is still connected is left alone.
            if (open.previousDb && !connection.diary.isConnected())
                reconnectPrevious(open);
            return;
        }
        // With no key held after the conversion, attachForOpen must not try the previous diary's
        // key.
        startWithEmptyKey = CryptKey.isEmpty();
    }
    open.db = db;
    open.startWithEmptyKey = startWithEmptyKey;
    open.showLogin = showLogin;
    open.showManagerButton = showManagerButton;
    // Taken and reset in one step, so the request for a check holds for this open only.
    open.damageSeen = std::exchange(m_reopenDamaged, false);
    {
        const QScopedValueRollback opening(m_opening, true);
        closeForOpen(open);
        if (!attachForOpen(open) || !admitAndLoad(open))
            return;
    }
    // Damage met by a step that did not let the error pass is dealt with now.
    if (connection.diary.damageSeen())
        QMetaObject::invokeMethod(this, &TDatabasesDM::FDConnection1Damaged, Qt::QueuedConnection);
    // Also reached when a cancelled password prompt brought the previous diary back, but not after
    // a failed open.
    Q_EMIT databaseOpened();
}

void TDatabasesDM::rememberPrevious(OpenAttempt &open)
{
    // The first call counts. After a conversion closeForOpen calls again, when the key and
    // connection may no longer be those of the previous diary.
    if (open.remembered)
        return;
    open.remembered = true;
    open.previousKey = CryptKey;
    if (!connection.diary.isConnected())
        return;
    open.previousParams = connection.diaryParams;
    for (TDatabaseObject *known : std::as_const(DatabaseList))
        if (IsActiveDatabase(known)) {
            open.previousDb = known;
            return;
        }
    // The diary is in no list entry, so one is put together from the live parameters. It has no
    // password; the reopening uses previousParams, not this entry.
    const fb::ConnectionParams &params = connection.diaryParams;
    TDatabaseObject &unlisted = open.unlistedPrevious;
    const bool server = params.protocol == fb::Protocol::TCPIP;
    unlisted.Protocol = server ? QStringLiteral("TCPIP") : QStringLiteral("Local");
    unlisted.Server = server ? params.server : QString();
    unlisted.Port = server ? QString::number(params.port) : QString();
    unlisted.Database = params.database;
    unlisted.User_Name = server ? params.userName : QString();
    open.previousDb = &unlisted;
}

bool TDatabasesDM::admitAndLoad(OpenAttempt &open)
{
    // Runs twice at most. The first damage error of a local diary sets damageSeen and attaches
    // again, which makes admitOpened check the file; a second one finds damageSeen set and goes
    // back to the previous diary.
    for (;;) {
        try {
            if (!admitOpened(open))
                return false;
            loadOpened(open);
            return true;
        } catch (const vcl::Exception &e) {
            // An exception that is no engine error gives null here and counts as an ordinary
            // failure.
            const auto *engineError = dynamic_cast<const fb::Error *>(&e);
            const bool damaged = engineError && fb::IsDamageError(*engineError);
            DatabaseUi().HideSplashScreen();
            closeDamagedDiary();
            connection.diaryParams = {};
            if (!damaged) {
                DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
                reconnectPrevious(open);
                return false;
            }
            // Checked (and rebuilt) already, or a server's diary, which only its server can check.
            if (open.damageSeen || IsServerProtocol(open.db->Protocol)) {
                ShowDatabaseMessage(DamagedDiaryKey, DamagedDiaryText, vcl::MsgIcon::Error);
                reconnectPrevious(open);
                return false;
            }
            open.damageSeen = true;
            if (!attachAgain(open))
                return false;
        }
    }
}

// Attaches without any prompt, with the key that worked before. Server diaries were turned away by
// the caller, so no login password has to be put back into the parameters.
bool TDatabasesDM::attachAgain(OpenAttempt &open)
{
    const fb::ConnectionParams params = connection.ParamsFor(*open.db);
    try {
        HandCryptKeyToClient(open.key);
        connection.diaryParams = params;
        connection.diary.open(params);
        CryptKey = open.key;
        return true;
    } catch (const fb::Error &e) {
        connection.diaryParams = {};
        DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
        reconnectPrevious(open);
        return false;
    }
}

void TDatabasesDM::closeForOpen(OpenAttempt &open)
{
    // Must come before the disconnect: afterwards neither the connection nor CryptKey tells which
    // diary was open.
    rememberPrevious(open);
    if (connection.diary.isConnected()) {
        disconnectMain();
        CryptKey.clear();
    }
    if (Host)
        Host->CloseAllStickers();
}

// Every failure brings the previous diary back with its key. Its own
// failure is shown here, so that the caller only sees what is open.
void TDatabasesDM::reconnectPrevious(const OpenAttempt &open)
{
    try {
        ConnectWithParams(open.previousDb, open.previousParams, open.previousKey);
    } catch (const vcl::Exception &e) {
        DatabaseUi().HideSplashScreen();
        // ConnectWithParams sets the parameters before it opens, so a failed open would leave them
        // naming a diary that is not connected.
        connection.diaryParams = {};
        DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
    }
}

// Each turn of the loop is one attach. A refused key, or a refused login while the dialog is
// allowed, leads to another turn; other errors are shown and end the open.
bool TDatabasesDM::attachForOpen(OpenAttempt &open)
{
    TDatabaseObject *const db = open.db;
    QString &key = open.key;
    bool loginFailed = false;
    bool wrongPassword = false;
    bool keyEntered = false;
    for (;;) {
        HandCryptKeyToClient(key);
        if (IsServerProtocol(db->Protocol) && open.showLogin) {
            DatabaseUi().HideSplashScreen();
            if (!ShowServerLogin(db, loginFailed, open.showManagerButton)) {
                connection.diaryParams = {};
                reconnectPrevious(open);
                return false;
            }
        }
        // Built after the login dialog, which works on the same entry.
        fb::ConnectionParams params = connection.ParamsFor(*db);
        if (IsServerProtocol(db->Protocol)) {
            // An empty password does not replace the one kept. With RememberPassword off, the
            // first turn clears the entry's password; if the key is then refused, the second turn
            // still logs in with loginPassword.
            if (!db->Password.isEmpty())
                open.loginPassword = db->Password;
            params.password = open.loginPassword;
            // A password that is not to be remembered leaves the list at once.
            if (!db->RememberPassword)
                db->Password.clear();
        }
        connection.diaryParams = params;
        // Diaries often share a password, so the previous key is tried before the user is asked.
        if (!open.startWithEmptyKey && !keyEntered && key.isEmpty() && !open.previousKey.isEmpty()) {
            key = open.previousKey;
            HandCryptKeyToClient(key);
        }
        try {
            connection.diary.open(params);
            CryptKey = key;
            return true;
        } catch (const fb::Error &e) {
            DatabaseUi().HideSplashScreen();
            connection.diaryParams = {};
            const AttachFailure failure = ClassifyAttachError(e);
            if (failure == AttachFailure::CryptKey) {
                // An empty key that was refused only means that the diary has a password, not that
                // a wrong one was typed.
                if (!key.isEmpty())
                    wrongPassword = true;
                // The next turn is about the key alone and reuses the login already given.
                open.showLogin = false;
                WipeText(key);
                key = AskCryptKey(db->Database, wrongPassword, open.showManagerButton);
                keyEntered = true;
                if (key.isEmpty()) {
                    reconnectPrevious(open);
                    // reconnectPrevious shows its own failure and returns nothing, so the
                    // connection tells whether the previous diary is back.
                    if (!connection.diary.isConnected())
                        return false;
                    // From here the attempt is about the previous diary: true lets admitOpened and
                    // loadOpened run for it, without a check of the file and without reloading its
                    // content.
                    open.db = open.previousDb;
                    key = open.previousKey;
                    open.switchedBack = true;
                    return true;
                }
                continue;
            }
            if (failure == AttachFailure::Login) {
                loginFailed = true;
                // Without the login dialog the same login would be refused
                // again and again: the open fails instead.
                if (open.showLogin)
                    continue;
                DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
            } else if (failure == AttachFailure::NotFound
                       || (!IsServerProtocol(db->Protocol) && !QFileInfo::exists(db->Database)))
                ShowDatabaseMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."),
                                    vcl::MsgIcon::Warning);
            else if (failure == AttachFailure::InUse)
                ShowDatabaseMessage(QStringLiteral("Database message10"),
                                    QStringLiteral("Database is already opened by another user. Only one user can "
                                                   "access the local database at a time."),
                                    vcl::MsgIcon::Warning);
            else
                DatabaseUi().ShowMessage(e.message(), vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
            reconnectPrevious(open);
            return false;
        }
    }
}

bool TDatabasesDM::admitOpened(const OpenAttempt &open)
{
    const TDatabaseObject &db = *open.db;
    const bool local = !IsServerProtocol(db.Protocol);
    // Attached, the diary is this run's alone: what an interrupted run left
    // beside it can go.
    if (local && connection.diaryParams.protocol == fb::Protocol::Local)
        RemoveLeftWorkingFiles(connection.diaryParams.database);
    // The options are read only when they are held; damageSeen asks for the check without them.
    const bool check = open.damageSeen || (settings::OptionsHeld() && settings::Options().databaseCheck);
    if (!open.switchedBack && local && check && !ValidateDatabase(open.key, open.damageSeen)) {
        connection.diaryParams = {};
        reconnectPrevious(open);
        return false;
    }
    CryptKey = open.key;
    IsServerConnection = !local;
    // After a switch back ConnectWithParams has already started this transaction.
    if (!connection.readTransaction.isActive())
        connection.readTransaction.start();
    if (local && !CheckExclusiveAccess(false, true)) {
        disconnectMain();
        connection.diaryParams = {};
        reconnectPrevious(open);
        return false;
    }
    // A local diary has no login of its own, so its rights are those of SYSDBA.
    if (!LoadUserRights(local ? QStringLiteral("SYSDBA") : db.User_Name)) {
        disconnectMain();
        connection.diaryParams = {};
        ShowDatabaseMessage(QStringLiteral("Database message19"),
                            QStringLiteral("This user is not registered in the database."), vcl::MsgIcon::Warning);
        reconnectPrevious(open);
        return false;
    }
    return true;
}

void TDatabasesDM::loadOpened(const OpenAttempt &open)
{
    const TDatabaseObject &db = *open.db;
    // The upgrade goes first, so that what is loaded below finds the current schema.
    UpgradeSchema();
    GrantAccountRights();
    ApplyUserRightsToUI();
    CurrentDatabasePath = db.Database;
    showDatabaseButton(db);
    if (rights.CanChangeData && Host) {
        const std::pair<const char *, const QString *> clouds[] = {
            {"dxBarButtonRemoveDropbox", &db.DropboxPath},
            {"dxBarButtonRemoveGoogleDrive", &db.GoogleDrivePath},
            {"dxBarButtonRemoveOneDrive", &db.OneDrivePath},
        };
        for (const auto &[name, path] : clouds)
            if (QObject *action = Host->FindControl(QLatin1String(name)); action && action->inherits("QAction"))
                DatabaseUi().SetControlState(action, std::nullopt, std::nullopt, !path->isEmpty());
    }
    // The same entry means a reopened diary or a switch back, whose content is not loaded again.
    if (open.db != open.previousDb)
        ReloadDatabaseContent();
    setAutoBackupOptionsEnabled();
    if (IsServerConnection)
        StartServerEvents();
}

void TDatabasesDM::ReloadDatabaseContent()
{
    LoadCategories();
    LoadUsersList();
    if (Host) {
        Host->RebuildFavoritesMenu();
        Host->ClearClipboardUsers();
    }
    // Stays "0" when this user has no saved node.
    QString node = QStringLiteral("0");
    {
        // The block ends the query before the tree is loaded. It relies on the rights loaded by
        // admitOpened for the user's ID.
        fb::Statement query(connection.readTransaction,
                            QStringLiteral("Select Node_ID from Selected_Items where User_ID = :User_ID "
                                           "and Data_ID = 1"));
        query.setParam(QStringLiteral("User_ID"), rights.CurrentUserID.toLongLong());
        query.open();
        if (query.next())
            node = QString::number(query.value(0).toLongLong());
    }
    if (Host) {
        Host->LoadDiaryTree(node);
        Host->RestoreStickers();
    }
}
