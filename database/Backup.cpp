// Pack, backup and restore of the open diary, and the due check of the
// automatic backup.

#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/DatabaseMessages.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/WorkingFiles.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/FileReplace.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QCursor>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The private folder of a restore or a pack beside the diary (so that the
// new file can be renamed over it), mode 0700, in use while it lives.
class RestoreFolder final
{
public:
    explicit RestoreFolder(const QString &diary)
        : m_dir(RestoreFolderTemplate(diary))
    {
        if (!m_dir.isValid())
            throw vcl::Exception(
                QStringLiteral("Cannot create a private folder beside %1: %2").arg(diary, m_dir.errorString()));
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_inUse = std::make_unique<WorkingPathInUse>(m_dir.path());
    }

    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<WorkingPathInUse> m_inUse;
};

} // namespace

// One restore: the diary it replaces, its password, the private folder of
// the plaintext files and the new file that is to take the diary's place.
struct TDatabasesDM::RestoreWork
{
    TDatabaseObject *entry = nullptr;
    fb::ConnectionParams params;
    QString key;
    // The password the new file opens with: the diary's, or the one typed for
    // a copy of a diary protected with another one.
    QString newKey;
    // Beside the diary (so the new file can be renamed over it), mode 0700.
    std::unique_ptr<RestoreFolder> folder;
    QString source;
    // The file the messages name: the one the user chose, never a working file.
    QString shown;
    QString newFile;
    QString kept;
    // The new file came out encrypted (a byte copy of an encrypted diary).
    bool newFileEncrypted = false;

    RestoreWork() = default;
    RestoreWork(const RestoreWork &) = delete;
    RestoreWork &operator=(const RestoreWork &) = delete;
    ~RestoreWork()
    {
        WipeText(key);
        WipeText(newKey);
    }

    [[nodiscard]] QString privatePath(const QString &name) const { return folder->path() + QLatin1Char('/') + name; }
    // A message with the working files named by the file the user chose.
    [[nodiscard]] QString forUser(QString text) const
    {
        for (const QString &working : {newFile, source})
            if (!working.isEmpty() && working != shown)
                text.replace(working, shown);
        return text;
    }
};

namespace {

fb::ServiceParams serviceParamsFor(const fb::ConnectionParams &params)
{
    fb::ServiceParams service;
    service.userName = params.userName;
    service.password = params.password;
    if (params.protocol == fb::Protocol::TCPIP) {
        service.protocol = fb::Protocol::TCPIP;
        service.server = params.server;
        service.port = params.port;
    }
    return service;
}

class WaitCursor final
{
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

void showError(const QString &text)
{
    DatabaseUi().HideSplashScreen();
    DatabaseUi().ShowMessage(text, vcl::MsgIcon::Error, vcl::MsgButtons::Ok);
}

// The engine's restore asks on the standard input for the next volume of a
// backup that ends early; the program has nobody there to answer, so the
// question meets the end of input and the restore ends unfinished.
class NoStandardInput final
{
public:
    NoStandardInput()
        : m_saved(::dup(STDIN_FILENO))
    {
        const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (empty >= 0) {
            ::dup2(empty, STDIN_FILENO);
            ::close(empty);
        }
    }
    ~NoStandardInput()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDIN_FILENO);
            ::close(m_saved);
        }
    }
    NoStandardInput(const NoStandardInput &) = delete;
    NoStandardInput &operator=(const NoStandardInput &) = delete;

private:
    int m_saved;
};

void restoreBackup(const fb::ConnectionParams &params, const QString &backup, const QString &target)
{
    NoStandardInput noInput;
    fb::Services(serviceParamsFor(params)).restore(backup, target, false);
}

bool copyDiaryFile(const QString &source, const QString &target)
{
    QFile::remove(target);
    return QFile::copy(source, target) && RestrictToOwner(target) && SyncFile(target);
}

// The checks before a restore from `source`: a diary open, the source
// there, and no other attachment.
bool mayRestoreFrom(TDatabasesDM &dm, const QString &source)
{
    if (!dm.connection.diary.isConnected() || source.isEmpty())
        return false;
    if (!QFileInfo::exists(source)) {
        ShowDatabaseMessage(QStringLiteral("Database message1"), QStringLiteral("Database not found."),
                            vcl::MsgIcon::Warning);
        return false;
    }
    return dm.CheckExclusiveAccess(true, false);
}

} // namespace

bool AutoBackupDue(const QDate &lastBackup, int intervalDays, const QDate &today)
{
    return lastBackup.addDays(intervalDays) <= today;
}

TDatabaseObject *TDatabasesDM::openDiaryEntry() const
{
    for (TDatabaseObject *db : DatabaseList)
        if (connection.isOpenedOn(*db))
            return db;
    return nullptr;
}

bool TDatabasesDM::BackupDatabase(const QString &file)
{
    if (!connection.diary.isConnected() || !CheckExclusiveAccess(true, false))
        return false;
    QFile::remove(file);
    const fb::ConnectionParams params = connection.diaryParams;
    {
        // The engine makes the backup with the process's file mask: a
        // backup holds the diary's text, and is its owner's alone.
        const mode_t savedMask = ::umask(077);
        const auto restoreMask = qScopeGuard([savedMask] { ::umask(savedMask); });
        fb::Services(serviceParamsFor(params)).backup(params.database, file);
    }
    if (params.protocol == fb::Protocol::Local && QFileInfo::exists(file) && !RestrictToOwner(file))
        throw vcl::Exception(QStringLiteral("Cannot make the backup %1 private to its owner.").arg(file));
    return QFileInfo::exists(file);
}

bool TDatabasesDM::RestoreDatabase(const QString &file)
{
    if (!mayRestoreFrom(*this, file))
        return false;
    RestoreWork work;
    work.source = file;
    const bool packing = !m_packBackup.isEmpty() && file == m_packBackup;
    // The pack's working backup is no file of the user's: its messages name the diary.
    work.shown = packing ? connection.diaryParams.database : file;
    return replaceDiary(work, [&file, packing](RestoreWork &w) {
        FileStep(QStringLiteral("restore.service"));
        // The pack's working backup goes as soon as it has been read.
        const auto removeWorkingBackup = qScopeGuard([&file, packing] {
            if (packing)
                QFile::remove(file);
        });
        restoreBackup(w.params, file, w.newFile);
    });
}

bool TDatabasesDM::RestoreDatabaseCopy(const QString &copy, const QString &chosenFile)
{
    if (!mayRestoreFrom(*this, copy))
        return false;
    RestoreWork work;
    work.source = copy;
    work.shown = chosenFile.isEmpty() ? copy : chosenFile;
    return replaceDiary(work, [&copy](RestoreWork &w) {
        FileStep(QStringLiteral("restore.copy"));
        if (!copyDiaryFile(copy, w.newFile))
            throw vcl::Exception(QStringLiteral("Cannot copy %1 beside the diary %2.").arg(w.shown, w.params.database));
    });
}

bool TDatabasesDM::PackDatabase()
{
    if (!connection.diary.isConnected())
        return false;
    bool ok = false;
    {
        WaitCursor wait;
        try {
            if (!CryptKey.isEmpty() && connection.diaryParams.protocol == fb::Protocol::Local)
                ok = packEncrypted();
            else
                ok = packByBackup();
        } catch (const vcl::Exception &e) {
            showError(e.message());
        }
        m_packBackup.clear();
    }
    if (!ok)
        ShowDatabaseMessage(QStringLiteral("Database message12"), QStringLiteral("Error. Cannot pack database."),
                            vcl::MsgIcon::Error);
    ClearTempFiles();
    return ok;
}

bool TDatabasesDM::packByBackup()
{
    // The engine's backup is plain text: it stays in a private folder and
    // goes as soon as it is restored.
    const RestoreFolder folder(connection.diaryParams.database);
    m_packBackup = folder.path() + QLatin1Char('/') + QFileInfo(connection.diaryParams.database).fileName()
        + QStringLiteral(".tmp");
    FileStep(QStringLiteral("pack.backup"));
    if (!BackupDatabase(m_packBackup))
        return false;
    QCoreApplication::processEvents();
    const bool ok = RestoreDatabase(m_packBackup);
    QCoreApplication::processEvents();
    return ok;
}

bool TDatabasesDM::packEncrypted()
{
    if (!CheckExclusiveAccess(true, false))
        return false;
    RestoreWork work;
    work.source = connection.diaryParams.database;
    work.shown = connection.diaryParams.database;
    return replaceDiary(work, [this](RestoreWork &w) { copyIntoEncryptedFile(w); });
}

void TDatabasesDM::copyIntoEncryptedFile(RestoreWork &work)
{
    FileStep(QStringLiteral("pack.create"));
    if (!CreateDatabase(QString(), QString(), work.newFile, false))
        throw vcl::Exception(QStringLiteral("Cannot create the packed copy of %1.").arg(work.shown));
    // The main connection is the one the engine encrypts through: it takes
    // the new file, the second one the diary.
    disconnectMain();
    const auto giveBack = qScopeGuard([this, &work] {
        disconnectMain();
        if (connection.otherDiaryReadTransaction.isActive())
            connection.otherDiaryReadTransaction.commit();
        connection.otherDiary.close();
        connection.diaryParams = work.params;
        CryptKey = work.key;
        HandCryptKeyToClient(work.key);
    });
    HandCryptKeyToClient(work.key);
    connection.otherDiary.open(work.params);
    connection.diaryParams = connection.LocalParams(work.newFile);
    connection.diary.open(connection.diaryParams);
    connection.readTransaction.start();
    connection.otherDiaryReadTransaction.start();
    // The empty file is encrypted before the first row goes into it.
    EncryptRebuiltDatabase(*this, work.key, {});
    CopyDatabaseContent({});
}

bool TDatabasesDM::replaceDiary(RestoreWork &work, const std::function<void(RestoreWork &work)> &makeFile)
{
    work.entry = openDiaryEntry();
    work.params = connection.diaryParams;
    work.key = CryptKey;
    if (!work.entry) {
        showError(
            QStringLiteral("The open database %1 has no entry in the list of databases.").arg(work.params.database));
        return false;
    }
    bool swapped = false;
    try {
        if (!work.folder)
            work.folder = std::make_unique<RestoreFolder>(work.params.database);
        work.newFile = work.privatePath(QFileInfo(work.params.database).fileName());
        makeFile(work);
        if (work.params.protocol == fb::Protocol::Local && !RestrictToOwner(work.newFile))
            throw vcl::Exception(QStringLiteral("Cannot make the restore of %1 private to its owner.").arg(work.shown));

        // The new file must open and every row of it must read before it
        // may take the diary's place.
        FileStep(QStringLiteral("restore.check"));
        if (!openRestored(work)) {
            connection.otherDiary.close();
            return reopenUntouched(work);
        }
        work.newFileEncrypted = (ReadCryptState(connection.otherDiary) & CryptProgress::Encrypted) != 0;
        // A restore that ended early leaves the database shut down.
        {
            fb::Transaction read(connection.otherDiary, fb::TransactionKind::ReadCommittedReadOnly);
            read.start();
            const qint64 shutdown
                = FirstValue(read, QStringLiteral("select MON$SHUTDOWN_MODE from mon$database")).toLongLong();
            read.commit();
            if (shutdown != 0)
                throw vcl::Exception(
                    QStringLiteral("The backup %1 is incomplete: the restore did not finish.").arg(work.source));
        }
        const ValidationResult read = CheckTablesByReading(connection.otherDiary);
        connection.otherDiary.close();
        if (!read.damagedTables.isEmpty() || !read.damagedIndexes.isEmpty())
            throw vcl::Exception(QStringLiteral("The restored database cannot be read: %1 damaged.")
                                     .arg((read.damagedTables + read.damagedIndexes).join(QStringLiteral(", "))));
        if (!work.key.isEmpty() && !work.newFileEncrypted)
            encryptRestored(work);
        swapped = swapRestored(work);
    } catch (const vcl::Exception &e) {
        connection.otherDiary.close();
        showError(work.forUser(e.message()));
    }
    if (swapped)
        return true;
    return reopenUntouched(work);
}

// The diary itself was never touched: it is opened again as it was.
bool TDatabasesDM::reopenUntouched(RestoreWork &work)
{
    if (!connection.diary.isConnected()) {
        try {
            CryptKey = work.key;
            ConnectWithParams(work.entry, work.params, work.key);
        } catch (const vcl::Exception &e) {
            connection.diaryParams = {};
            showError(e.message());
        }
    }
    return false;
}

bool TDatabasesDM::openRestored(RestoreWork &work)
{
    fb::ConnectionParams check = work.params;
    check.database = work.newFile;
    work.newKey = work.key;
    // The diary's own password is tried first; only a typed one that the
    // engine refuses makes the next prompt say so.
    bool typed = false;
    for (;;) {
        HandCryptKeyToClient(work.newKey);
        try {
            connection.otherDiary.open(check);
            return true;
        } catch (const fb::Error &e) {
            if (!IsCryptKeyError(e))
                throw;
        }
        WipeText(work.newKey);
        work.newKey = AskCryptKey(work.shown, typed, false);
        if (work.newKey.isEmpty())
            return false;
        typed = true;
    }
}

void TDatabasesDM::encryptRestored(RestoreWork &work)
{
    // The main connection is the one the engine encrypts through.
    FileStep(QStringLiteral("restore.encrypt"));
    disconnectMain();
    connection.diaryParams = work.params;
    connection.diaryParams.database = work.newFile;
    CryptKey.clear();
    try {
        EncryptDatabase(work.key, nullptr, CryptTimer);
        // A page counter that stands still for a minute means the engine has given up.
        constexpr qint64 StallMs = 60000;
        QElapsedTimer sinceChange;
        sinceChange.start();
        qint64 lastPage = -1;
        while (CryptTimer->isActive()) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
            const CryptProgress progress = ReadCryptProgress(connection);
            if (progress.page != lastPage) {
                lastPage = progress.page;
                sinceChange.restart();
            } else if (sinceChange.elapsed() > StallMs) {
                CryptTimer->stop();
                break;
            }
        }
        if (!CryptWorkFinished(ReadCryptProgress(connection), true))
            throw vcl::Exception(QStringLiteral("The encryption of the restored database did not finish."));
    } catch (...) {
        CryptTimer->stop();
        disconnectMain();
        connection.diaryParams = work.params;
        CryptKey = work.key;
        throw;
    }
    disconnectMain();
    connection.diaryParams = work.params;
    CryptKey = work.key;
    work.newKey = work.key;
    work.newFileEncrypted = true;
}

bool TDatabasesDM::swapRestored(RestoreWork &work)
{
    const QString path = work.params.database;
    if (!QFileInfo(path).isFile())
        throw vcl::Exception(QStringLiteral("Cannot replace %1: the file cannot be reached from here.").arg(path));
    FileStep(QStringLiteral("restore.detach"));
    disconnectMain();
    connection.diaryParams = work.params;
    FileStep(QStringLiteral("restore.sync"));
    if (!SyncFile(work.newFile))
        throw vcl::Exception(QStringLiteral("Cannot write the restore of %1 to the disk.").arg(work.shown));
    // The old diary keeps a second name until the new one has opened.
    work.kept = work.privatePath(QStringLiteral("previous.qlrn"));
    FileStep(QStringLiteral("restore.keep"));
    if (!KeepFileAs(path, work.kept))
        throw vcl::Exception(QStringLiteral("Cannot keep %1 while it is replaced.").arg(path));
    FileStep(QStringLiteral("restore.replace"));
    if (!RenameOver(work.newFile, path))
        throw vcl::Exception(QStringLiteral("Cannot move the restored database to %1.").arg(path));

    connection.diaryParams = {};
    // The restored diary opens with its own password: the diary's, or the
    // one of the copy when that was protected with another.
    CryptKey = work.newKey;
    // A server login whose password is not remembered opens again with the
    // one in use; the entry lets go of it afterwards.
    const bool lendPassword = !work.entry->isLocal() && work.entry->Password.isEmpty();
    if (lendPassword)
        work.entry->Password = work.params.password;
    OpenDatabase(work.entry, work.newKey.isEmpty(), false, false);
    if (lendPassword && !work.entry->RememberPassword)
        work.entry->Password.clear();
    if (connection.diary.isConnected() && IsActiveDatabase(work.entry))
        return true;
    // The new file did not open as the diary: the old one goes back.
    disconnectMain();
    if (!RenameOver(work.kept, path))
        throw vcl::Exception(QStringLiteral("Cannot put %1 back in its place.").arg(path));
    connection.diaryParams = work.params;
    return false;
}

void TDatabasesDM::CheckAutoBackupDue()
{
    QDate last = LoadLastBackupDate(SettingsInRegistry());
    if (!AutoBackupDue(last, settings::Options().backupIntervalDays, QDate::currentDate()))
        return;
    DatabaseUi().HideSplashScreen();
    if (ShowAutoBackupWindow)
        ShowAutoBackupWindow(settings::Options().backupConfirmation);
}
