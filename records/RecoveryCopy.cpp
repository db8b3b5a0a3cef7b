/*
 * Keeps the unsaved text of an entry in files that are the user's alone, and brings it back later.
 * PrepareRecoveryCopy turns the editor's document into bytes in memory; WriteRecoveryCopy then
 * needs only the file system, so EndingWatchdog can call it from its own thread while the main
 * thread hangs. A diary with a password gets one sealed file, which OfferRecoveryCopies opens
 * again. A plain one gets a native file, an RTF file and a marker naming the diary, which
 * RecoveryCopiesOf looks for.
 */
#include "records/RecoveryCopy.h"

#include "database/Databases.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/secrets/KeyedSeal.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryView.h"
#include "records/OpenEntry.h"
#include "shell/Localization_functions.h"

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

#include <utility>

namespace {

const QString SealedSuffix = QStringLiteral(".qlrc");

// A sealed copy is no larger than an entry a diary takes.
constexpr qint64 MostSealedBytes = 512 * 1024 * 1024;

// The password of the open diary, empty for a plain one.
QString diaryPassword()
{
    return DatabasesDM ? DatabasesDM->CryptKey : QString();
}

// The key of the recovery copies of a diary: derived from its password's
// bytes as the key holder gets them (UTF-16LE), for this purpose alone.
QByteArray recoveryKey(const QString &password)
{
    // Two bytes for each UTF-16 unit, so 8 plain letters give 16 bytes. This is a separate copy,
    // overwritten once the key is made.
    QByteArray bytes(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
    QByteArray key = secrets::DeriveKeyFromPassword(bytes, QByteArrayLiteral("recovery copies"));
    bytes.fill('\0');
    return key;
}

// What binds a sealed copy to its diary: the server and the file.
QByteArray diaryContext()
{
    if (!DatabasesDM)
        return {};
    const fb::ConnectionParams &params = DatabasesDM->connection.diaryParams;
    // A local path is made absolute, so a relative path to the same file gives the same context.
    // The text has to be rebuilt byte for byte when a copy is opened; a changed wording would shut
    // out the copies sealed before.
    const QString file = params.server.isEmpty() ? QFileInfo(params.database).absoluteFilePath() : params.database;
    return QByteArrayLiteral("Quillora recovery copy\n") + params.server.toUtf8() + '\n' + file.toUtf8();
}

QString markerPathOf(const QString &nativePath)
{
    // RecoveryCopiesOf searches for this ending after .rvf and cuts it off again, so the two
    // change together.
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
    // A folder that is already there is fine. ENOENT means that a parent is missing; mkpath then
    // makes the whole path, this folder included, with the usual mode, which the chmod below
    // narrows.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        const int parentError = errno;
        if (parentError != ENOENT || !QDir().mkpath(folder)) {
            error = errnoText(parentError);
            return false;
        }
    }
    struct stat info
    {};
    // lstat doesn't follow links, so a link of that name is refused even when it leads to a
    // folder.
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
    // O_EXCL fails when the .part name is taken, even by a leftover, so the bytes only go into a
    // file made here with mode 0600.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = errnoText(errno);
        return false;
    }
    qsizetype done = 0;
    // write may take less than it is offered: if it accepts 6 of 10 bytes, the next round offers
    // the last 4. A failure other than an interruption leaves done short of the size, which the
    // next step tests.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // A write that returns 0 may leave errno at 0; EIO then still marks the failure. From here on
    // the first failure is kept, while close and unlink run in any case.
    int failure = done == bytes.size() ? 0 : (errno ? errno : EIO);
    // Flushed before link gives the file its final name, so that the name does not appear for data
    // still on its way to the disk.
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

QString RecoveryFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/Recovery");
}

// Reads the editor, so it belongs on the main thread. A document that cannot be saved doesn't
// throw a vcl or standard exception at the caller: the reason goes into copy.error, which
// WriteRecoveryCopy reports. With nothing to keep, a default RecoveryCopy comes back.
RecoveryCopy PrepareRecoveryCopy()
{
    RecoveryCopy copy;
    // A change of the title or the category alone leaves no text to keep.
    if (!DiaryView || !EntryHasUnsavedChanges() || !DiaryView->entryEditor->isModified())
        return copy;
    const TDiaryView &view = *DiaryView;
    copy.folder = RecoveryFolder();
    const QString stem = copy.folder + QLatin1Char('/')
        + (view.CurrentEntryID.isEmpty() ? QStringLiteral("new-entry") : QStringLiteral("entry-") + view.CurrentEntryID)
        + QLatin1Char('-') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = stem;
    // The three endings are tested together, so the native and the RTF file can share a name. A
    // second copy of the same entry within one second ends in -2, the next in -3.
    for (int n = 2; QFile::exists(name + QStringLiteral(".rvf")) || QFile::exists(name + QStringLiteral(".rtf"))
         || QFile::exists(name + SealedSuffix);
         ++n)
        name = stem + QLatin1Char('-') + QString::number(n);
    const QString password = diaryPassword();
    // A sealed copy gets no RTF path, because that file would hold the same text readable.
    copy.sealed = !password.isEmpty();
    copy.nativePath = name + (copy.sealed ? SealedSuffix : QStringLiteral(".rvf"));
    if (!copy.sealed)
        copy.rtfPath = name + QStringLiteral(".rtf");
    copy.diary = RecoveryDiaryName();
    try {
        const richtext::RichDocument document = view.entryEditor->richDocument();
        copy.nativeBytes = richtext::NativeStream::save(document);
        if (copy.sealed) {
            // The unsealed bytes leave the copy before sealing starts, so an exception there can't
            // leave them to be written under the sealed name.
            QByteArray plain = std::exchange(copy.nativeBytes, {});
            copy.nativeBytes = secrets::SealWithKey(plain, recoveryKey(password), diaryContext());
            plain.fill('\0');
            if (copy.nativeBytes.isEmpty())
                copy.error = QStringLiteral("the text cannot be encrypted");
        } else {
            copy.rtfBytes = richtext::Rtf::write(document);
        }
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
    // The order matters: the marker is written only after the files it stands for. The caller
    // tests isEmpty first, as WriteCopyNow and watch do.
    if (!makeFolder(copy.folder, error) || !writePrivateFile(copy.nativePath, copy.nativeBytes, error)
        || (!copy.rtfPath.isEmpty() && !writePrivateFile(copy.rtfPath, copy.rtfBytes, error)))
        return false;
    // A plain copy notes its diary beside it, so that the next open of that
    // diary offers it; a sealed copy is bound to its diary already. Without
    // its marker the copy is only not offered at the next open.
    if (!copy.sealed && !copy.diary.isEmpty()) {
        QString markerError;
        if (!writePrivateFile(markerPathOf(copy.nativePath), copy.diary.toUtf8(), markerError))
            ::fprintf(stderr, "Quillora: the recovery copy's diary could not be noted: %s\n", qPrintable(markerError));
    }
    return true;
}

namespace {

// `bytes` in a new file "<stem>-<time><suffix>" of the recovery folder, its
// owner's alone; the path, or empty with the reason in `error`.
QString keepBytes(const QString &stem, const QString &suffix, const QByteArray &bytes, QString &error)
{
    const QString folder = RecoveryFolder();
    const QString base = folder + QLatin1Char('/') + stem + QLatin1Char('-')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = base + suffix;
    for (int n = 2; QFile::exists(path); ++n)
        path = base + QLatin1Char('-') + QString::number(n) + suffix;
    if (!makeFolder(folder, error) || !writePrivateFile(path, bytes, error))
        return {};
    return path;
}

} // namespace

QString KeepDocumentCopy(const QString &stem, const richtext::RichDocument &document, bool diaryText, QString &error)
{
    // Only text of the diary is held back; another document is written even while a diary with a
    // password is open.
    if (diaryText && !diaryPassword().isEmpty()) {
        error = QStringLiteral("the diary has a password, and its text is not written in the clear");
        return {};
    }
    QByteArray bytes;
    try {
        bytes = richtext::Rtf::write(document);
    } catch (const vcl::Exception &e) {
        error = e.message();
        return {};
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
        return {};
    }
    return keepBytes(stem, QStringLiteral(".rtf"), bytes, error);
}

// Goes by file names alone, so sealed copies of another diary count too, although
// OfferRecoveryCopies then passes over them.
bool HasSealedRecoveryCopies()
{
    return !diaryPassword().isEmpty()
        && !QDir(RecoveryFolder()).entryList({QStringLiteral("*") + SealedSuffix}, QDir::Files).isEmpty();
}

void OfferRecoveryCopies()
{
    const QString password = diaryPassword();
    if (!DiaryView || password.isEmpty())
        return;
    QDir folder(RecoveryFolder());
    // QDir::Time puts the newest first; reversed, the oldest copy is offered first.
    QFileInfoList files
        = folder.entryInfoList({QStringLiteral("*") + SealedSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    if (files.isEmpty())
        return;
    const QByteArray key = recoveryKey(password);
    const QByteArray context = diaryContext();
    for (const QFileInfo &info : std::as_const(files)) {
        if (info.isSymLink() || info.size() > MostSealedBytes)
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Empty when the copy doesn't open with this key and context, as with one of another
        // diary. It is passed over without a message and its file stays.
        QByteArray plain = secrets::OpenWithKey(file.readAll(), key, context).value_or(QByteArray());
        file.close();
        if (plain.isEmpty())
            continue;
        richtext::RichDocument document;
        try {
            document = richtext::NativeStream::load(plain);
        } catch (const vcl::Exception &) {
            continue;
        } catch (const std::exception &) {
            continue;
        }
        plain.fill('\0');
        const QString text
            = GetMessageString(QStringLiteral("Recovery message4"),
                               QStringLiteral("Text of an entry of this diary that could not be saved on %s was "
                                              "kept encrypted. Store it in the diary as a new entry?"))
                  .replace(QStringLiteral("%s"), info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        // After a No the file stays, so the copy is offered again next time.
        if (vcl::MessageBox::show(text, vcl::MsgIcon::Question, vcl::MsgButtons::YesNo) != vcl::MsgResult::Yes)
            continue;
        // The empty ID starts a new entry dated today, so the recovered text doesn't overwrite a
        // stored one. The file is removed only when SaveCurrentEntry reports success.
        LoadEntry(QString(), QDate::currentDate());
        DiaryView->entryEditor->setRichDocument(document);
        DiaryView->entryEditor->setModified(true);
        if (SaveCurrentEntry(GetMessageString(QStringLiteral("Recovery message5"), QStringLiteral("Recovered text")),
                             false, true))
            QFile::remove(info.filePath());
    }
}

QString RecoveryDiaryName()
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return {};
    const fb::ConnectionParams &params = DatabasesDM->connection.diaryParams;
    if (params.protocol == fb::Protocol::TCPIP)
        // Without the port: a server started again may listen on another.
        return QStringLiteral("server %1:%2").arg(params.server, params.database);
    // Links are resolved, so two paths to one file give the same name; RecoveryCopiesOf compares
    // names exactly. The result is empty for a file that is not found, and the path is then used
    // as given.
    const QString canonical = QFileInfo(params.database).canonicalFilePath();
    return QStringLiteral("local ") + (canonical.isEmpty() ? params.database : canonical);
}

QList<KeptRecoveryCopy> RecoveryCopiesOf(const QString &diary)
{
    QList<KeptRecoveryCopy> copies;
    if (diary.isEmpty())
        return copies;
    const QDir folder(RecoveryFolder());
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
        // sizeof counts the closing zero, so 7 - 1 = 6 characters go: entry-5.rvf.diary gives
        // entry-5.rvf, and the next line makes entry-5.rtf of it.
        copy.nativePath = copy.markerPath.chopped(int(sizeof ".diary") - 1);
        copy.rtfPath = copy.nativePath.chopped(4) + QStringLiteral(".rtf");
        // Only the native file is checked; rtfPath may name a file that is not there.
        if (QFileInfo::exists(copy.nativePath))
            copies.append(copy);
    }
    return copies;
}

// Only the marker goes; the copy's own files stay in the folder.
void ForgetRecoveryCopyOffer(const KeptRecoveryCopy &copy)
{
    QFile::remove(copy.markerPath);
}

// Has to be made on the main thread, whose event loop drives the timer. The limit must be well
// above the 200 ms beat, or a living main thread would count as hung.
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
    // Started last, when everything that watch reads is set.
    m_thread = std::thread([this] { watch(); });
}

EndingWatchdog::~EndingWatchdog()
{
    {
        // Set under the mutex, so the thread can't miss the wake-up between its test and its wait.
        // It is joined before the members it uses go away.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    delete m_beat;
}

// Waits while watch is writing, since that holds the mutex; after the return this copy is no
// longer written.
void EndingWatchdog::ForgetCopy()
{
    const std::lock_guard lock(m_mutex);
    m_copy = RecoveryCopy();
}

// Whichever of this and watch gets the mutex first writes the copy and empties it, so it is tried
// only once, even if the write fails.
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

// _exit runs no exit handlers or static destructors, which might wait for something the hung main
// thread holds.
void EndingWatchdog::EndProcess()
{
    ::_exit(0);
}

void EndingWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The beat is checked about every 100 ms, so a limit of 5000 ms takes effect roughly 5000
        // to 5100 ms after the last beat.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stop; }))
            return;
        const Clock::time_point last{Clock::duration(m_lastBeat.load())};
        if (Clock::now() - last < m_limit)
            continue;
        // Written before m_end is called, because that may end the process.
        if (!m_copy.isEmpty()) {
            QString error;
            if (!WriteRecoveryCopy(m_copy, error))
                ::fprintf(stderr, "Quillora: the recovery copy could not be written: %s\n", qPrintable(error));
            m_copy = RecoveryCopy();
        }
        // Runs with the mutex held, so it must not call ForgetCopy or WriteCopyNow, which take the
        // same mutex.
        if (m_end)
            m_end();
        // The end chosen by a caller may come back; it is called once only.
        m_wake.wait(lock, [this] { return m_stop; });
        return;
    }
}

QString KeepFileCopy(const QString &stem, const QString &path, const QString &suffix, QString &error)
{
    // Unlike KeepDocumentCopy, this has no flag for where the content comes from, so with a
    // password no file is copied.
    if (!diaryPassword().isEmpty()) {
        error = QStringLiteral("the diary has a password, and what belongs to it is not written in the clear");
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return {};
    }
    return keepBytes(stem, suffix, file.readAll(), error);
}
