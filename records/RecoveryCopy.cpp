#include "records/RecoveryCopy.h"

#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/Exception.h"
#include "database/Databases.h"
#include "records/DiaryView.h"
#include "records/OpenEntry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString recoveryFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/Recovery");
}

QString markerPathOf(const QString &nativePath)
{
    return nativePath + QStringLiteral(".diary");
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The parents are made as usual; the folder itself is the user's alone.
bool makeFolder(const QString &folder, QString &error)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const int parentError = errno;
        if (parentError != ENOENT || !QDir().mkpath(folder)) {
            error = errnoText(parentError);
            return false;
        }
    }
    struct stat info
    {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = QStringLiteral("the folder cannot be created");
        return false;
    }
    if ((info.st_mode & 0777) != 0700)
        ::chmod(native.constData(), 0700);
    return true;
}

// The entry may come from an encrypted or access-restricted diary: the file
// is its owner's only from its first byte, and appears whole or not at all.
bool writePrivateFile(const QString &path, const QByteArray &bytes, QString &error)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".part";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = errnoText(errno);
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    int failure = done == bytes.size() ? 0 : (errno ? errno : EIO);
    if (!failure && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && !failure)
        failure = errno;
    // A name already taken is never replaced.
    if (!failure && ::link(temporary.constData(), target.constData()) != 0)
        failure = errno;
    ::unlink(temporary.constData());
    if (failure) {
        error = errnoText(failure);
        return false;
    }
    return true;
}

} // namespace

RecoveryCopy PrepareRecoveryCopy()
{
    RecoveryCopy copy;
    if (!DiaryView || !EntryHasUnsavedChanges())
        return copy;
    const TDiaryView &view = *DiaryView;
    copy.folder = recoveryFolder();
    const QString stem = copy.folder + QLatin1Char('/')
        + (view.CurrentEntryID.isEmpty() ? QStringLiteral("new-entry") : QStringLiteral("entry-") + view.CurrentEntryID)
        + QLatin1Char('-') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = stem;
    for (int n = 2; QFile::exists(name + QStringLiteral(".rvf")) || QFile::exists(name + QStringLiteral(".rtf")); ++n)
        name = stem + QLatin1Char('-') + QString::number(n);
    copy.nativePath = name + QStringLiteral(".rvf");
    copy.rtfPath = name + QStringLiteral(".rtf");
    copy.diary = RecoveryDiaryName();
    try {
        const richtext::RichDocument document = view.entryEditor->richDocument();
        copy.nativeBytes = richtext::NativeStream::save(document);
        copy.rtfBytes = richtext::Rtf::write(document);
    } catch (const vcl::Exception &e) {
        copy.error = e.message();
    } catch (const std::exception &e) {
        copy.error = QString::fromLocal8Bit(e.what());
    }
    return copy;
}

bool WriteRecoveryCopy(const RecoveryCopy &copy, QString &error)
{
    if (!copy.error.isEmpty()) {
        error = copy.error;
        return false;
    }
    if (!makeFolder(copy.folder, error) || !writePrivateFile(copy.nativePath, copy.nativeBytes, error)
        || !writePrivateFile(copy.rtfPath, copy.rtfBytes, error))
        return false;
    // Without its marker the copy is only not offered at the next open.
    if (!copy.diary.isEmpty()) {
        QString markerError;
        if (!writePrivateFile(markerPathOf(copy.nativePath), copy.diary.toUtf8(), markerError))
            ::fprintf(stderr, "Quillora: the recovery copy's diary could not be noted: %s\n", qPrintable(markerError));
    }
    return true;
}

QString RecoveryDiaryName()
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return {};
    const fb::ConnectionParams &params = DatabasesDM->connection.diaryParams;
    if (params.protocol == fb::Protocol::TCPIP)
        // Without the port: a server started again may listen on another.
        return QStringLiteral("server %1:%2").arg(params.server, params.database);
    const QString canonical = QFileInfo(params.database).canonicalFilePath();
    return QStringLiteral("local ") + (canonical.isEmpty() ? params.database : canonical);
}

QList<KeptRecoveryCopy> RecoveryCopiesOf(const QString &diary)
{
    QList<KeptRecoveryCopy> copies;
    if (diary.isEmpty())
        return copies;
    const QDir folder(recoveryFolder());
    const QFileInfoList markers
        = folder.entryInfoList({QStringLiteral("*.rvf.diary")}, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo &marker : markers) {
        QFile file(marker.filePath());
        // A marker is a line; anything bigger is no marker of ours.
        if (marker.size() > 4096 || !file.open(QIODevice::ReadOnly))
            continue;
        if (QString::fromUtf8(file.readAll()) != diary)
            continue;
        KeptRecoveryCopy copy;
        copy.markerPath = marker.filePath();
        copy.nativePath = copy.markerPath.chopped(int(sizeof ".diary") - 1);
        copy.rtfPath = copy.nativePath.chopped(4) + QStringLiteral(".rtf");
        if (QFileInfo::exists(copy.nativePath))
            copies.append(copy);
    }
    return copies;
}

void ForgetRecoveryCopyOffer(const KeptRecoveryCopy &copy)
{
    QFile::remove(copy.markerPath);
}

EndingWatchdog::EndingWatchdog(RecoveryCopy copy, std::chrono::milliseconds limit, std::function<void()> end)
    : m_copy(std::move(copy))
    , m_limit(limit)
    , m_end(std::move(end))
    , m_lastBeat(Clock::now().time_since_epoch().count())
    , m_beat(new QTimer)
{
    // Each turn of the main loop that runs the timer shows the main thread alive.
    m_beat->setInterval(200);
    QObject::connect(m_beat, &QTimer::timeout, m_beat,
                     [this] { m_lastBeat.store(Clock::now().time_since_epoch().count()); });
    m_beat->start();
    m_thread = std::thread([this] { watch(); });
}

EndingWatchdog::~EndingWatchdog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    delete m_beat;
}

void EndingWatchdog::ForgetCopy()
{
    const std::lock_guard lock(m_mutex);
    m_copy = RecoveryCopy();
}

void EndingWatchdog::WriteCopyNow()
{
    const std::lock_guard lock(m_mutex);
    if (m_copy.isEmpty())
        return;
    QString error;
    if (!WriteRecoveryCopy(m_copy, error))
        ::fprintf(stderr, "Quillora: the recovery copy could not be written: %s\n", qPrintable(error));
    m_copy = RecoveryCopy();
}

void EndingWatchdog::EndProcess()
{
    ::_exit(0);
}

void EndingWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; }))
            return;
        const Clock::time_point last{Clock::duration(m_lastBeat.load())};
        if (Clock::now() - last < m_limit)
            continue;
        if (!m_copy.isEmpty()) {
            QString error;
            if (!WriteRecoveryCopy(m_copy, error))
                ::fprintf(stderr, "Quillora: the recovery copy could not be written: %s\n", qPrintable(error));
            m_copy = RecoveryCopy();
        }
        if (m_end)
            m_end();
        // The end chosen by a caller may come back; it is called once only.
        m_wake.wait(lock, [this] { return m_stop; });
        return;
    }
}
