// Opening a diary on the main connection, switching between diaries and
// loading the content of the one that is open.

#include "database/CryptKey.h"
#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "settings/OptionsForm.h"
#include "shell/Localization_functions.h"
#include "shell/SplashScreenForm.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

AttachFailure ClassifyAttachError(const fb::Error &error)
{
    const QString text = error.message();
    if (IsCryptKeyError(error))
        return AttachFailure::CryptKey;
    if (error.hasCode(fb::gds::login))
        return AttachFailure::Login;
    // Another process holds the file with an engine of its own.
    if (error.hasCode(335545107))
        return AttachFailure::InUse;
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

void TDatabasesDM::ConnectWithParams(const TDatabaseObject *previousDb, const fb::ConnectionParams &parameters,
                                     const QString &key)
{
    disconnectMain();
    connection.diaryParams = {};
    if (!previousDb || parameters.database.isEmpty())
        return;
    HandCryptKeyToClient(key);
    connection.diaryParams = parameters;
    connection.diary.open(parameters);
    IsServerConnection = IsServerProtocol(previousDb->Protocol);
    CryptKey = key;
    connection.readTransaction.start();
    setAutoBackupOptionsEnabled();
    if (Host)
        Host->RestoreStickers();
}

void TDatabasesDM::setAutoBackupOptionsEnabled()
{
    if (!OptionsFrm)
        return;
    const bool local = !IsServerConnection;
    const bool every = local && OptionsFrm->cxCheckBox8->isChecked();
    OptionsFrm->cxCheckBox8->setEnabled(local);
    for (QWidget *dependent :
         {static_cast<QWidget *>(OptionsFrm->cxSpinEdit2), static_cast<QWidget *>(OptionsFrm->cxCheckBox10),
          static_cast<QWidget *>(OptionsFrm->cxRadioButton5), static_cast<QWidget *>(OptionsFrm->cxRadioButton6),
          static_cast<QWidget *>(OptionsFrm->cxRadioButton7)})
        dependent->setEnabled(every);
    OptionsFrm->cxTimeEdit3->setEnabled(every && OptionsFrm->cxRadioButton7->isChecked());
}

void TDatabasesDM::showDatabaseButton(const TDatabaseObject &db)
{
    if (!Host)
        return;
    QString caption = db.Database;
    if (db.Database.right(4).toLower() == QLatin1String("qlrn")) {
        qsizetype cut = -1;
        for (const QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
            cut = std::max(cut, db.Database.lastIndexOf(separator));
        caption = db.Database.mid(cut + 1);
        caption.chop(5);
    }
    Host->SetDatabaseButton(caption, CurrentDatabasePath, IsServerProtocol(db.Protocol) ? 104 : 103);
}

void TDatabasesDM::OpenDatabase(TDatabaseObject *db, bool startWithEmptyKey, bool showLogin, bool showManagerButton)
{
    if (!db)
        return;
    const QString previousKey = CryptKey;
    QString key;
    fb::ConnectionParams previousParams;
    TDatabaseObject *previousDb = nullptr;
    if (connection.diary.isConnected()) {
        previousParams = connection.diaryParams;
        for (TDatabaseObject *known : std::as_const(DatabaseList))
            if (IsActiveDatabase(known)) {
                previousDb = known;
                break;
            }
        disconnectMain();
        CryptKey.clear();
    }
    if (Host)
        Host->CloseAllStickers();

    // Every failure brings the previous diary back with its key. Its own
    // failure is shown here, so that the caller only sees what is open.
    auto reconnectPrevious = [&] {
        try {
            ConnectWithParams(previousDb, previousParams, previousKey);
        } catch (const vcl::Exception &e) {
            HideSplashScreen();
            connection.diaryParams = {};
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        }
    };

    bool loginFailed = false;
    bool wrongPassword = false;
    bool keyEntered = false;
    bool connected = false;
    bool switchedBack = false;
    for (;;) {
        HandCryptKeyToClient(key);
        if (IsServerProtocol(db->Protocol) && showLogin) {
            HideSplashScreen();
            if (!ShowServerLogin(db, loginFailed, showManagerButton)) {
                connection.diaryParams = {};
                reconnectPrevious();
                return;
            }
        }
        const fb::ConnectionParams params = connection.ParamsFor(*db);
        // A password that is not to be remembered leaves the list at once.
        if (IsServerProtocol(db->Protocol) && !db->RememberPassword)
            db->Password.clear();
        connection.diaryParams = params;
        if (!startWithEmptyKey && !keyEntered && key.isEmpty() && !previousKey.isEmpty()) {
            key = previousKey;
            HandCryptKeyToClient(key);
        }
        try {
            connection.diary.open(params);
            CryptKey = key;
            connected = true;
            break;
        } catch (const fb::Error &e) {
            HideSplashScreen();
            connection.diaryParams = {};
            const AttachFailure failure = ClassifyAttachError(e);
            if (failure == AttachFailure::CryptKey) {
                if (!key.isEmpty())
                    wrongPassword = true;
                showLogin = false;
                WipeText(key);
                key = AskCryptKey(db->Database, wrongPassword, showManagerButton);
                keyEntered = true;
                if (key.isEmpty()) {
                    reconnectPrevious();
                    if (!connection.diary.isConnected())
                        return;
                    db = previousDb;
                    key = previousKey;
                    connected = true;
                    switchedBack = true;
                    break;
                }
                continue;
            }
            if (failure == AttachFailure::Login) {
                loginFailed = true;
                // Without the login dialog the same login would be refused
                // again and again: the open fails instead.
                if (showLogin)
                    continue;
                vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
                break;
            }
            if (failure == AttachFailure::NotFound
                || (!IsServerProtocol(db->Protocol) && !QFileInfo::exists(db->Database)))
                ShowDatabaseMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."),
                                    vcl::MsgIcon::Warning);
            else if (failure == AttachFailure::InUse)
                ShowDatabaseMessage(QStringLiteral("Database message10"),
                                    QStringLiteral("Database is already opened by another user. Only one user can "
                                                   "access the local database at a time."),
                                    vcl::MsgIcon::Warning);
            else
                vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
            break;
        }
    }
    if (!connected) {
        reconnectPrevious();
        return;
    }

    const bool local = !IsServerProtocol(db->Protocol);
    try {
        // The validation service cannot pass the key on: an encrypted diary
        // is not checked before it opens.
        if (!switchedBack && local && key.isEmpty() && OptionsFrm && OptionsFrm->cxCheckBox9->isChecked()
            && !ValidateDatabase(key)) {
            connection.diaryParams = {};
            reconnectPrevious();
            return;
        }
        CryptKey = key;
        IsServerConnection = !local;
        if (!connection.readTransaction.isActive())
            connection.readTransaction.start();
        if (local && !CheckExclusiveAccess(false, true)) {
            disconnectMain();
            connection.diaryParams = {};
            reconnectPrevious();
            return;
        }
        if (!LoadUserRights(local ? QStringLiteral("SYSDBA") : db->User_Name)) {
            disconnectMain();
            connection.diaryParams = {};
            ShowDatabaseMessage(QStringLiteral("Database message19"),
                                QStringLiteral("This user is not registered in the database."), vcl::MsgIcon::Warning);
            reconnectPrevious();
            return;
        }
        UpgradeSchema();
        GrantPublicRights();
        ApplyUserRightsToUI();
        CurrentDatabasePath = db->Database;
        showDatabaseButton(*db);
        if (rights.CanChangeData && Host) {
            const std::pair<const char *, const QString *> clouds[] = {
                {"dxBarButtonRemoveDropbox", &db->DropboxPath},
                {"dxBarButtonRemoveGoogleDrive", &db->GoogleDrivePath},
                {"dxBarButtonRemoveOneDrive", &db->OneDrivePath},
            };
            for (const auto &[name, path] : clouds)
                if (auto *action = qobject_cast<QAction *>(Host->FindControl(QLatin1String(name))))
                    action->setEnabled(!path->isEmpty());
        }
        if (db != previousDb)
            ReloadDatabaseContent();
        setAutoBackupOptionsEnabled();
        if (IsServerConnection)
            StartServerEvents();
    } catch (const vcl::Exception &e) {
        HideSplashScreen();
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        disconnectMain();
        connection.diaryParams = {};
        reconnectPrevious();
        return;
    }
    Q_EMIT databaseOpened();
}

void TDatabasesDM::ReloadDatabaseContent()
{
    LoadCategories();
    LoadUsersList();
    if (Host) {
        Host->RebuildFavoritesMenu();
        Host->ClearClipboardUsers();
    }
    QString node = QStringLiteral("0");
    {
        fb::Statement query(connection.readTransaction,
                            QStringLiteral("Select Node_ID from Selected_Items where User_ID = :User_ID "
                                           "and Data_ID = 1"));
        query.setParam(QStringLiteral("User_ID"), rights.CurrentUserID.toInt());
        query.open();
        if (query.next())
            node = QString::number(query.value(0).toLongLong());
    }
    if (Host) {
        Host->LoadDiaryTree(node);
        Host->RestoreStickers();
    }
}
