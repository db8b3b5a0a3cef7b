/*
 * Moves unreadable files aside and keeps the reports in one process-wide store. A report is
 * recorded first and announced to the listener afterwards; whoever shows the reports takes them
 * from the store, which empties the list.
 */
#include "platform/vcl/DamagedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <utility>

namespace vcl {

namespace {

struct Reports
{
    // Guards the three members below.
    QMutex mutex;
    QList<DamagedFile> pending;
    // Unlike pending, this is not emptied when the reports are taken, so WasDamagedThisRun() still
    // knows the path.
    QStringList seen;
    std::function<void()> listener;
};

Reports &reports()
{
    static Reports instance;
    return instance;
}

// For "notes.ini" the second attempt gives "notes (damaged <stamp> 2).ini.bad".
QString keptName(const QFileInfo &info, const QString &stamp, int attempt)
{
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString count = attempt == 0 ? QString() : QLatin1Char(' ') + QString::number(attempt + 1);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(" (damaged ") + stamp
        + count + QLatin1Char(')') + suffix + QStringLiteral(".bad");
}

} // namespace

DamagedFile KeepDamagedFile(const QString &path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    DamagedFile report{info.absoluteFilePath(), {}};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString target = keptName(info, stamp, attempt);
        // exists() follows links and is false for a dangling one, hence the second test.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (QFile::rename(path, target))
            report.keptAs = target;
        // Only a name already taken leads to another attempt; a failed rename ends the search with
        // keptAs empty.
        break;
    }
    std::function<void()> listener;
    {
        Reports &r = reports();
        const QMutexLocker lock(&r.mutex);
        r.pending.append(report);
        r.seen.append(report.path);
        listener = r.listener;
    }
    // Called on a copy with the mutex released, so a listener that takes the reports does not
    // block on it.
    if (listener)
        listener();
    return report;
}

QList<DamagedFile> TakeDamagedFileReports()
{
    Reports &r = reports();
    const QMutexLocker lock(&r.mutex);
    return std::exchange(r.pending, {});
}

bool WasDamagedThisRun(const QString &path)
{
    Reports &r = reports();
    const QMutexLocker lock(&r.mutex);
    return r.seen.contains(QFileInfo(path).absoluteFilePath());
}

void SetDamagedFileListener(std::function<void()> listener)
{
    Reports &r = reports();
    const QMutexLocker lock(&r.mutex);
    r.listener = std::move(listener);
}

} // namespace vcl
