#include "admin/BackupFiles.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "settings/ProgramOptions.h"
#include "shell/FileReplace.h"
#include "shell/Localization_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <numeric>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString BackupExtension = QStringLiteral(".qlrn.backup");

int compareItems(const BackupFileItem &first, const BackupFileItem &second)
{
    // The null date of an invalid name counts as the earliest.
    const QDate d1 = BackupFileDate(first.name);
    const QDate d2 = BackupFileDate(second.name);
    const qint64 day1 = d1.isValid() ? d1.toJulianDay() : std::numeric_limits<qint64>::min();
    const qint64 day2 = d2.isValid() ? d2.toJulianDay() : std::numeric_limits<qint64>::min();
    if (day1 < day2)
        return 1;
    if (day1 > day2)
        return -1;
    if (first.stamp > second.stamp)
        return -1;
    if (first.stamp < second.stamp)
        return 1;
    return 0;
}

// "<base>????-??-??*.qlrn.backup", the base taken literally.
bool matchesRotationMask(const QString &name, const QString &base)
{
    static const QRegularExpression rest(QStringLiteral("^.{4}-.{2}-.{2}.*\\.qlrn\\.backup$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return name.startsWith(base) && rest.match(name.mid(base.size())).hasMatch();
}

void runStatement(fb::Connection &connection, const QString &sql)
{
    fb::Transaction transaction(connection, fb::TransactionKind::ReadCommittedWrite);
    transaction.start();
    try {
        fb::Statement(transaction, sql).execute();
        transaction.commit();
    } catch (...) {
        transaction.rollback();
        throw;
    }
}

// The kernel copies the bytes itself where it can; a plain read and write
// loop does it elsewhere.
bool copyBytes(const QString &source, const QString &target, QString *why)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *why = QStringLiteral("%1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        *why = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(in);
        return false;
    }
    bool ok = true;
    bool kernelCopy = true;
    // Each piece is sent on to the disk while the next one is copied, so
    // that the final sync has little left to wait for.
    constexpr size_t Piece = size_t(32) << 20;
    off64_t written = 0;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, Piece, 0);
        if (copied > 0) {
            ::sync_file_range(out, written, copied, SYNC_FILE_RANGE_WRITE);
            written += copied;
            continue;
        }
        if (copied == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            kernelCopy = false;
            break;
        }
        ok = false;
        break;
    }
    if (ok && !kernelCopy) {
        std::vector<char> buffer(size_t(4) << 20);
        ok = ::lseek(in, 0, SEEK_SET) == 0 && ::ftruncate(out, 0) == 0 && ::lseek(out, 0, SEEK_SET) == 0;
        while (ok) {
            const ssize_t read = ::read(in, buffer.data(), buffer.size());
            if (read == 0)
                break;
            if (read < 0) {
                ok = errno == EINTR;
                continue;
            }
            for (ssize_t done = 0; ok && done < read;) {
                const ssize_t written = ::write(out, buffer.data() + done, size_t(read - done));
                if (written < 0)
                    ok = errno == EINTR;
                else
                    done += written;
            }
        }
    }
    if (!ok)
        *why = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
    if (::close(out) != 0 && ok) {
        ok = false;
        *why = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno)));
    }
    ::close(in);
    return ok;
}

// A file copied while the engine held it for a backup still says so in its
// header (hdr_flags at byte 42: the two backup-state bits, "stalled" 0x400);
// the copy itself is complete and becomes an ordinary database again.
bool markCopyNormal(const QString &path)
{
    constexpr qint64 FlagsAt = 42;
    constexpr quint16 BackupMask = 0x0C00;
    constexpr quint16 Stalled = 0x0400;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(FlagsAt))
        return false;
    const QByteArray bytes = file.read(2);
    if (bytes.size() != 2)
        return false;
    const quint16 flags = quint16(quint8(bytes[0]) | (quint8(bytes[1]) << 8));
    if ((flags & BackupMask) == 0)
        return true;
    if ((flags & BackupMask) != Stalled)
        return false;
    const quint16 normal = flags & quint16(~BackupMask);
    const char out[2] = {char(normal & 0xff), char(normal >> 8)};
    return file.seek(FlagsAt) && file.write(out, 2) == 2 && file.flush();
}

} // namespace

QString BackupBaseName(const QString &diaryPath)
{
    QString name = QFileInfo(diaryPath).fileName();
    name.chop(5);
    return name;
}

QString BackupFileName(const QString &folder, const QString &base, const QDate &today)
{
    const QString stem = folder + QLatin1Char('/') + base + today.toString(QStringLiteral("yyyy-MM-dd"));
    QString name = stem + BackupExtension;
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("(%1)").arg(n) + BackupExtension;
    return name;
}

QDate BackupFileDate(const QString &fileName)
{
    QString rest = fileName;
    if (rest.endsWith(BackupExtension))
        rest.chop(BackupExtension.size());
    if (rest.endsWith(QLatin1Char(')'))) {
        // Looking back for "(" stops at the tenth character.
        for (qsizetype i = rest.size() - 2; i >= 9; --i)
            if (rest.at(i) == QLatin1Char('(')) {
                rest.truncate(i);
                break;
            }
    }
    const QString date = rest.right(10);
    auto part = [&date](qsizetype from, qsizetype length) {
        bool ok = false;
        const int value = date.mid(from, length).toInt(&ok);
        return ok ? value : 0;
    };
    const QDate result(part(0, 4), part(5, 2), part(8, 2));
    return result.isValid() ? result : QDate();
}

int CompareBackupFiles(const QList<BackupFileItem> &list, int index1, int index2)
{
    return compareItems(list.at(index1), list.at(index2));
}

void PruneOldBackups(const QString &base, const QString &newBackupPath)
{
    if (!settings::OptionsHeld() || !settings::Options().limitBackupCopies || base.isEmpty() || newBackupPath.isEmpty())
        return;
    const int keep = settings::Options().backupCopiesCount;
    const QFileInfo newBackup(newBackupPath);
    const QDir folder = newBackup.dir();
    QList<BackupFileItem> list;
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (matchesRotationMask(info.fileName(), base))
            list.append({info.fileName(), info.lastModified().toMSecsSinceEpoch()});
    QList<int> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&list](int a, int b) { return CompareBackupFiles(list, a, b) < 0; });
    QList<BackupFileItem> sorted;
    sorted.reserve(list.size());
    for (const int index : std::as_const(order))
        sorted.append(list.at(index));
    list = std::move(sorted);
    for (qsizetype i = list.size() - 1; i >= 0 && list.size() > keep && list.size() > 1; --i) {
        if (list.at(i).name == newBackup.fileName())
            continue;
        QFile::remove(folder.filePath(list.at(i).name));
        list.removeAt(i);
    }
}

bool CopyDiaryFile(fb::Connection &connection, const QString &diaryPath, const QString &target, QString *error)
{
    const QString part = target + QStringLiteral(".part");
    QString why;
    auto fail = [&](const QString &reason) {
        QFile::remove(part);
        if (error)
            *error = reason;
        return false;
    };
    try {
        runStatement(connection, QStringLiteral("ALTER DATABASE BEGIN BACKUP"));
    } catch (const fb::Error &e) {
        return fail(e.message());
    }
    FileStep(QStringLiteral("backup.copy"));
    bool copied = false;
    try {
        copied = copyBytes(diaryPath, part, &why);
    } catch (...) {
        copied = false;
        why = QStringLiteral("The copy of %1 was interrupted.").arg(diaryPath);
    }
    try {
        runStatement(connection, QStringLiteral("ALTER DATABASE END BACKUP"));
    } catch (const fb::Error &e) {
        // The copy is whole either way; the diary merges its changes when
        // it is next opened.
        if (!copied)
            return fail(why);
        why = e.message();
    }
    if (!copied)
        return fail(why);
    if (!markCopyNormal(part))
        return fail(QStringLiteral("The copy %1 has an unexpected header.").arg(part));
    FileStep(QStringLiteral("backup.rename"));
    if (!RestrictToOwner(part) || !SyncFile(part) || !RenameOver(part, target))
        return fail(QStringLiteral("Cannot write %1.").arg(target));
    return true;
}

BackupOutcome MakeBackupCopy(TDatabasesDM &dm, const QString &folder, const std::function<void()> &beforeCopy)
{
    BackupOutcome outcome;
    outcome.base = BackupBaseName(dm.connection.diaryParams.database);
    const QString file = BackupFileName(folder, outcome.base, QDate::currentDate());
    // A failed pack has shown its own error; the copy is made all the same.
    (void)dm.PackDatabase();
    if (beforeCopy)
        beforeCopy();
    if (!dm.connection.diary.isConnected()) {
        outcome.error = QStringLiteral("No database is open.");
        return outcome;
    }
    if (CopyDiaryFile(dm.connection.diary, dm.connection.diaryParams.database, file, &outcome.error)
        && QFileInfo::exists(file)) {
        PruneOldBackups(outcome.base, file);
        outcome.file = file;
    }
    return outcome;
}

QString BackupFailedMessage(const QString &base)
{
    const QString english = QStringLiteral("Cannot create a backup copy of %s file.");
    QString text = GetMessageString(QStringLiteral("Backup message1"), english);
    if (!text.contains(QLatin1String("%s")))
        text = english;
    return text.replace(QLatin1String("%s"), base + QStringLiteral(".qlrn"));
}
