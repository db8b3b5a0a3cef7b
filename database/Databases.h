#pragma once

// The folder database/: the data module TDatabasesDM and its parts
// DiaryConnection (connections and transactions), LoginRights,
// CategoriesCache and UserAccounts (a server diary's accounts: the only
// writer of the engine's user-management statements, the USERS rows, the
// attachments it lists and ends): open, create, upgrade, validate and
// encrypt a diary, server events. Its dialogs live in database/ui/
// (database_ui).

#include "database/CategoriesCache.h"
#include "database/DatabaseHost.h"
#include "database/DatabaseList.h"
#include "database/DiaryConnection.h"
#include "database/LoginRights.h"
#include "platform/fb/Fb.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFontMetrics;
class QMenu;
class QProgressBar;
class QTimer;
struct ValidationResult;
namespace jet {
class OldFormatSource;
}

// The data module: the connection to the open diary with its transactions,
// the rights of the current login, the categories cache, and what opens,
// creates, checks and encrypts a diary with them.
class TDatabasesDM final : public QObject
{
    Q_OBJECT

public:
    explicit TDatabasesDM(QObject *parent = nullptr);
    ~TDatabasesDM() override;

    void DataModuleCreate();
    void DataModuleDestroy();

    // Opening. Callers test connection.diary afterwards: a diary that cannot be
    // opened leaves the previous one open again with its key.
    void OpenDatabase(TDatabaseObject *db, bool startWithEmptyKey, bool showLogin, bool showManagerButton);
    [[nodiscard]] bool IsActiveDatabase(const TDatabaseObject *db) const;
    void ConnectWithParams(const TDatabaseObject *previousDb, const fb::ConnectionParams &parameters,
                           const QString &key);
    // Loads categories, users, favorites, tree and stickers of the open diary.
    void ReloadDatabaseContent();
    // The prompts of an open: the server login and the diary password
    // (empty when cancelled); the list of recent logins.
    bool ShowServerLogin(TDatabaseObject *db, bool loginFailed, bool showManagerButton);
    [[nodiscard]] QString AskCryptKey(const QString &path, bool wrongPassword, bool showManagerButton);
    bool AddRecentLogin(const QString &login);

    // Encryption: the engine works in the background after the statement
    // commits; the timer given is started to follow it.
    void EncryptDatabase(const QString &key, QProgressBar *bar, QTimer *timer);
    void DecryptDatabase(const QString &key, QProgressBar *bar, QTimer *timer);
    void CryptTimerTimer();
    QTimer *CryptTimer = nullptr;

    // Opens a diary file named from outside: the command line of a second
    // start or a file handed over by the desktop.
    void OpenDatabaseFile(const QString &path);
    // False (with a warning) while the Find window or the attachments manager is open.
    bool CheckOtherWindowsClosed();
    // One checkable item per known diary that can be opened; a click calls
    // `open` with the diary's index in DatabaseList.
    void FillDatabaseMenu(QMenu *menu, const std::function<void(int index)> &open);
    [[nodiscard]] static QString FormatDatabaseMenuCaption(const QString &server, const QString &path,
                                                           const QFontMetrics &metrics, int width);

    // Users and rights.
    // Sets the rights of the login from its USERS row; false when it may not log in.
    bool LoadUserRights(const QString &loginName);
    void ApplyUserRightsToUI();
    void LoadUsersList();

    // Categories cache and filter.
    void LoadCategories();
    bool DeleteCategory(const QString &categoryID);
    bool MoveCategory(const QString &categoryID, const QString &otherID);
    int SaveCategory(int categoryID, const QString &name, qint64 color);
    void RedrawEntryCategories();
    void ClearCategoryFilter();
    void PruneCategoryFilter(fb::Transaction *read = nullptr);

    // Creating and keeping the schema.
    bool CreateDatabase(const QString &protocol, const QString &server, const QString &path,
                        bool withDefaultCategories);
    void UpgradeSchema();
    void GrantAccountRights();
    void RepairGenerators();

    // Validation, rebuild and exclusive access.
    // After damage was met (`damageSeen`) a check that finds nothing still
    // offers the rebuild.
    bool ValidateDatabase(const QString &key, bool damageSeen = false);
    // A call on the open diary met damage after its open (the tree, an
    // entry, a save ...): a local diary is closed and opened again with the
    // check of its open, whatever the option says, and the rebuild offered
    // even when the check finds nothing; a server's diary is only reported
    // damaged. Queued from the connection, so that the failed call has ended.
    void FDConnection1Damaged();
    // The exception is such damage of the open local diary, which
    // FDConnection1Damaged deals with instead of the engine's text.
    [[nodiscard]] bool IsOpenDiaryDamage(const std::exception &error) const;
    bool CheckExclusiveAccess(bool showEncryptionMessage, bool acceptRunningEncryption);
    // Copies every table not in the list from the second connection into the
    // main one and sets each generator above every number still in use;
    // refuses an encrypted source while the destination is not encrypted.
    void CopyDatabaseContent(const QStringList &damagedTables);

    void ClearDatabaseList();

    // Pack, backup and restore of the open diary. A restore goes into a new
    // file beside the diary, which takes the diary's place only once it has
    // opened (and is encrypted again when the diary had a password); on any
    // failure the diary is opened again as it was.
    // Writes an engine backup; errors of the service pass to the caller.
    bool BackupDatabase(const QString &file);
    bool RestoreDatabase(const QString &file);
    // Backup and restore over itself, encrypted again with the same password.
    bool PackDatabase();
    // Puts a byte copy of a diary (a backup copy) in the place of the diary.
    // A copy protected with another password than the diary's asks for it;
    // it comes back protected with that one. Messages name `chosenFile`
    // (the file the user chose, when the copy was made from it) or the copy.
    bool RestoreDatabaseCopy(const QString &copy, const QString &chosenFile = {});
    // Shows the window that runs the automatic backup when it is due.
    void CheckAutoBackupDue();
    // The windows of the automatic backup: the Backup dialog asking first
    // (`confirm`) or the progress window that runs it without questions.
    std::function<void(bool confirm)> ShowAutoBackupWindow;
    // Old-format diaries (".qlrv"): the file open for reading, held
    // exclusively, and its conversion into a new diary beside it.
    bool OpenOldDatabase(const QString &path);
    void CloseOldDatabase();
    bool ConvertOldDatabase(TDatabaseObject *old);
    [[nodiscard]] static bool IsOldFormatEntry(const TDatabaseObject &db);
    // The free name of the new diary: the old name with ".qlrn", then
    // "(1)", "(2)", ... before the extension.
    [[nodiscard]] static QString ConvertedDatabasePath(const QString &oldPath);
    std::shared_ptr<jet::OldFormatSource> OldDatabase; // ADOConnection1

    // The connection to the open diary, what its login may do, its categories.
    DiaryConnection connection;
    LoginRights rights;
    CategoriesCache categories;

    // State of the run.
    QStringList RecentLogins;
    QList<TDatabaseObject *> DatabaseList;
    QString DropboxPath;
    QString GoogleDrivePath;
    QString OneDrivePath;
    QString CurrentDatabasePath;
    QString CryptKey;
    bool IsServerConnection = false;
    bool PasswordRequest = true;
    bool ShowDatabaseManagerRequested = false;

    // The main window's side: named commands, tree, stickers, favorites.
    TDatabaseHost *Host = nullptr;

    // Neighbours that fill or show what this module prepares.
    std::function<void()> CreateWelcomeContent;
    // Shows the optimisation window over a rebuild, which encrypts the fresh
    // file with a non-empty key before it copies the content into it (see
    // CopyDatabaseContent); returns true when it ended with OK. Without one
    // the encryption and the copy run directly.
    std::function<bool(const QStringList &damagedTables, const QString &key)> ShowOptimizeWindow;
    // Converts an old-format diary (`oldDiary.Database` names the ".qlrv"
    // file) into a new diary file beside it; empty while the conversion of
    // old diaries is missing. The main connection is disconnected when it is
    // called and afterwards in every case. A non-empty `key` is the password
    // of the diary the result is to replace: the new diary must be encrypted
    // with it, and the encryption finished, before true is returned; then
    // `oldDiary` has Protocol "Local" and Database the new file.
    std::function<bool(TDatabaseObject &oldDiary, const QString &key)> ConvertOldDiary;
    // Shows the conversion window over the diary open on the main
    // connection, or with encryptionMode the window that encrypts it with
    // CryptKey; true when it ended with OK. Without one nothing converts.
    std::function<bool(bool encryptionMode)> ShowConvertWindow;
    // The database manager follows an entry that now names the new diary.
    std::function<void(const QString &oldPath, const QString &newPath)> OldDatabaseConverted;
    // Progress of CopyDatabaseContent: (position, maximum).
    std::function<void(int position, int maximum)> CopyProgress;

    // Server diaries: the diary's change events while one is open, and the
    // refresh each of them brings; a lost connection ends the program.
    std::unique_ptr<fb::EventAlerter> events; // FDEventAlerter1
    void FDEventAlerter1Alert(const QString &eventName);
    void RefreshUsers();
    void RefreshTree();
    void RefreshOpenEntry();
    void RefreshCategories();
    void RefreshAttachmentsManager();
    void FDConnection1Lost();
    // Listens for the change events while a server diary is open.
    void StartServerEvents();
    void StopServerEvents();

Q_SIGNALS:
    void databaseFileRequested(const QString &path);
    void databaseOpened();

private:
    void disconnectMain();
    // Creates the diary file of `params` on the second connection; on a
    // server as its administrator, asking for the password when none is
    // stored or the server refuses it, and storing one that worked.
    void createDiaryFile(fb::ConnectionParams params, const QString &server);
    // The steps of ValidateDatabase: the check of the file, the rebuild into
    // a fresh one and the rename of that over the damaged diary.
    [[nodiscard]] ValidationResult checkDiaryFile(const fb::ConnectionParams &params, const QString &key);
    [[nodiscard]] bool rebuildDatabase(const fb::ConnectionParams &params, const QStringList &damagedTables,
                                       const QString &key);
    // `kept` names the second name of the original, empty when none is kept.
    [[nodiscard]] bool replaceWithRebuilt(const QString &path, const QString &rebuilt, const QString &kept);
    void setAutoBackupOptionsEnabled();
    // The steps of the restores: the list entry of the open diary, a new file
    // restored or copied beside it, and the swap of that file for the diary.
    struct RestoreWork;
    [[nodiscard]] TDatabaseObject *openDiaryEntry() const;
    [[nodiscard]] bool replaceDiary(RestoreWork &work, const std::function<void(RestoreWork &work)> &makeFile);
    // Opens the new file on the second connection, asking for its password
    // when the diary's does not open it; false when the prompt was cancelled.
    [[nodiscard]] bool openRestored(RestoreWork &work);
    bool reopenUntouched(RestoreWork &work);
    void encryptRestored(RestoreWork &work);
    [[nodiscard]] bool swapRestored(RestoreWork &work);
    // The pack of an encrypted local diary: a fresh file beside it,
    // encrypted while still empty, takes a copy of every table and then the
    // diary's place, so that no page of it is ever written in the clear.
    [[nodiscard]] bool packEncrypted();
    [[nodiscard]] bool packByBackup();
    void copyIntoEncryptedFile(RestoreWork &work);
    // The working backup of a pack, deleted as soon as it is restored.
    QString m_packBackup;
    void showDatabaseButton(const TDatabaseObject &db);

    // The steps of OpenDatabase: the diary open so far is closed, the one
    // asked for attached (with its login and password prompts), admitted
    // (checked, opened alone, the login registered) and loaded. A step that
    // fails brings the previous diary back.
    struct OpenAttempt;
    // The diary open now, its parameters and key, to come back on failure.
    void rememberPrevious(OpenAttempt &open);
    void closeForOpen(OpenAttempt &open);
    [[nodiscard]] bool attachForOpen(OpenAttempt &open);
    [[nodiscard]] bool admitOpened(const OpenAttempt &open);
    void loadOpened(const OpenAttempt &open);
    // Admits and loads; damage met on the way brings the check (once) on a
    // fresh attachment and then a second try, or the report of the damage.
    [[nodiscard]] bool admitAndLoad(OpenAttempt &open);
    [[nodiscard]] bool attachAgain(OpenAttempt &open);
    void reconnectPrevious(const OpenAttempt &open);
    // Closes the main connection; what the engine says about a damaged
    // database on the way is of no use any more.
    void closeDamagedDiary();
    // An open is running: damage it meets is its own to deal with.
    bool m_opening = false;
    // The next open follows damage met in the diary it opens.
    bool m_reopenDamaged = false;
    [[nodiscard]] QString settingLanguageName(const char *english) const;
};

extern TDatabasesDM *DatabasesDM;

// Damaged tables and the totals read from the validation service's output.
struct ValidationResult
{
    bool finished = false; // the output ended with its summary
    int errors = 0;
    int warnings = 0;
    // Tables whose rows cannot all be read.
    QStringList damagedTables;
    // Tables whose rows all read but an index of which is damaged: a rebuild
    // copies them whole and makes the index anew.
    QStringList damagedIndexes;
};
[[nodiscard]] ValidationResult ParseValidationOutput(const QStringList &lines);
// Reads every row of every table of the diary through the connection, and
// then walks each index of the table in its key order: a table the engine
// cannot read counts as damaged, an index whose walk fails or does not give
// the keys of the rows read makes its table one of damagedIndexes.
[[nodiscard]] ValidationResult CheckTablesByReading(fb::Connection &connection);
// The tables of a diary, in the order they are checked.
[[nodiscard]] const QStringList &DiaryTables();
enum class TableState { Sound, DamagedRows, DamagedIndex };
// One table of CheckTablesByReading. After DamagedRows the engine serves the
// attachment no more. With anyErrorIsDamage (the helper process) any engine
// error of the index walk counts as a damaged index and ends the walk at
// once, without attaching afresh.
[[nodiscard]] TableState CheckTableByReading(fb::Connection &connection, const QString &table, bool anyErrorIsDamage);
// The check of a local diary file in the helper process DiaryHelper: with
// byReading every table is read through a keyed attachment (an encrypted
// diary), else the engine's validation service runs. A helper that meets
// damage ends at once (the engine hangs closing an attachment after some
// damage) and the next one goes on with the tables left; a helper that gives
// no word within the time limit, or dies, is killed and the table it was
// reading counts as damaged. Throws vcl::Exception when no helper can start.
[[nodiscard]] ValidationResult CheckDiaryInHelper(const fb::ConnectionParams &params, const QString &key,
                                                  bool byReading);

// The limits of the helper process that reads an old-format file: its
// time, its address space and what it may write (0: from the file's size).
struct OldReaderLimits
{
    qint64 timeMs = 120000;
    qint64 memoryBytes = 0;
    qint64 outputBytes = 0;
};
[[nodiscard]] OldReaderLimits &OldFormatReaderLimits();
// Reads the whole old-format file in the helper process DiaryHelper while
// holding its lock; a helper that goes beyond its limits or dies gives the
// error Damaged. Throws jet::OldFormatError as jet::OpenOldFormatFile does.
[[nodiscard]] std::unique_ptr<jet::OldFormatSource> OpenOldFormatFileInHelper(const QString &path);

// The automatic backup is due once the interval has passed since the day of
// the last one.
[[nodiscard]] bool AutoBackupDue(const QDate &lastBackup, int intervalDays, const QDate &today);

// How an attach failed, from the engine's GDS codes.
enum class AttachFailure { CryptKey, Login, NotFound, InUse, Other };
[[nodiscard]] AttachFailure ClassifyAttachError(const fb::Error &error);

// The first column of the first row, null when there is none.
[[nodiscard]] QVariant FirstValue(fb::Transaction &transaction, const QString &sql);

// Steps the generator past the table's highest ID (never below 1) with
// GEN_ID, which every diary account may: an insert that met a number a
// stepped-back generator handed out again tries once more after it.
void StepGeneratorPastTable(fb::Transaction &transaction, const QString &generator, const QString &table);

// A path shortened to a width as file dialogs do: the root kept, leading
// folders replaced by "...".
[[nodiscard]] QString MinimizePath(const QString &path, const QFontMetrics &metrics, int width);
