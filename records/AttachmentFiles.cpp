#include "records/AttachmentFiles.h"

#include "platform/vcl/ProgramDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FolderPrefix = QStringLiteral("Quillora-attachments-");

QString &folderOfRun()
{
    static QString folder;
    return folder;
}

// The descriptor that holds the lock on the folder of this run, -1 without.
int &lockOfRun()
{
    static int fd = -1;
    return fd;
}

// Which attachment each file name in the folder was written for.
QHash<QString, qint64> &ownersOfNames()
{
    static QHash<QString, qint64> owners;
    return owners;
}

void releaseLock()
{
    int &fd = lockOfRun();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The user's runtime folder when it is a private folder of this user, else
// the system's temporary folder.
QString folderBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat info
    {};
    if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 077) == 0)
        return runtime;
    return QDir::tempPath();
}

// Whether the folder is still ours: a folder of this user, mode 0700.
bool isPrivateFolder(const QString &folder)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
}

QString makeFolder()
{
    QByteArray pattern = QFile::encodeName(folderBase() + QLatin1Char('/') + FolderPrefix + QString::number(::getpid())
                                           + QStringLiteral("-XXXXXX"));
    // mkdtemp makes the folder with mode 0700 under a name nobody could
    // have prepared.
    if (!::mkdtemp(pattern.data()))
        return {};
    // The lock says that this run is alive; the kernel lets go of it when
    // the process ends, however it ends. Programs started from here do not
    // inherit it.
    releaseLock();
    const int fd = ::open(pattern.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        lockOfRun() = fd;
    else if (fd >= 0)
        ::close(fd);
    return QFile::decodeName(pattern);
}

// The process ID a folder's name carries, 0 when it is no folder of ours.
qint64 pidInName(const QString &name)
{
    if (!name.startsWith(FolderPrefix))
        return 0;
    const QString rest = name.mid(FolderPrefix.size());
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash <= 0 || rest.size() - dash - 1 != 6)
        return 0;
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool processAlive(qint64 pid)
{
    // This process's own folders are all locked by it.
    if (pid == ::getpid())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended keeps its ID until it is waited for.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.read(4096);
    const qsizetype name = line.lastIndexOf(')');
    const char state = name >= 0 && name + 2 < line.size() ? line.at(name + 2) : 'R';
    return state != 'Z' && state != 'X';
}

// Removes the entries of the folder open at fd; links go themselves, never
// what they point to. The folders inside (the one of the recordings) are
// emptied and removed as well, down to `depth` levels.
void removeEntries(int fd, int depth = 1)
{
    const int listing = ::dup(fd);
    DIR *dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (::unlinkat(fd, entry->d_name, 0) == 0 || depth <= 0)
            continue;
        const int inner = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0)
            continue;
        removeEntries(inner, depth - 1);
        ::close(inner);
        ::unlinkat(fd, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

// Removes the folder of another run when that run has ended: it is this
// user's, nobody holds its lock and its process is gone (a run that has
// only just made its folder has not locked it yet, but is alive).
void removeIfStale(const QString &path, qint64 pid)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info
    {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && !processAlive(pid)) {
        removeEntries(fd);
        ::rmdir(encoded.constData());
    }
    ::close(fd);
}

// A character of a name that is not shown: control characters, line and
// paragraph separators and the invisible format characters.
bool isHidden(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

bool hasHidden(const QString &text)
{
    const QList<uint> codes = text.toUcs4();
    return std::any_of(codes.cbegin(), codes.cend(), [](uint c) { return isHidden(char32_t(c)); });
}

bool isPlainPart(const QString &part)
{
    if (part.isEmpty() || part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')))
        return false;
    return !hasHidden(part);
}

// Longest name most file systems take, in bytes.
constexpr qsizetype MaxNameBytes = 255;

// "name (n).ext" within the length most file systems take.
QString numberedName(const QString &fileName, int number)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    QString base = dot > 0 ? fileName.left(dot) : fileName;
    QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    if (extension.toUtf8().size() + suffix.toUtf8().size() > MaxNameBytes / 2)
        extension.clear();
    while (!base.isEmpty() && (base + suffix + extension).toUtf8().size() > MaxNameBytes) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return base + suffix + extension;
}

bool pathTaken(const QString &path)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

bool PrepareAttachmentFolder()
{
    RemoveAttachmentFolder();
    RemoveStaleAttachmentFolders();
    return !AttachmentFolder().isEmpty();
}

void RemoveStaleAttachmentFolders()
{
    QStringList bases{folderBase()};
    if (!bases.contains(QDir::tempPath()))
        bases.append(QDir::tempPath());
    for (const QString &base : bases) {
        const QDir dir(base);
        const QStringList names = dir.entryList({FolderPrefix + QLatin1Char('*')},
                                                QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            const qint64 pid = pidInName(name);
            const QString path = dir.filePath(name);
            if (pid > 0 && path != folderOfRun())
                removeIfStale(path, pid);
        }
    }
}

QString AttachmentFolder()
{
    QString &folder = folderOfRun();
    if (!folder.isEmpty() && !isPrivateFolder(folder)) {
        folder.clear();
        releaseLock();
        ownersOfNames().clear();
    }
    if (folder.isEmpty())
        folder = makeFolder();
    return folder;
}

QString RecordingFolder()
{
    const QString folder = AttachmentFolder();
    if (folder.isEmpty())
        return {};
    const QString recordings = folder + QStringLiteral("/Recording");
    return vcl::MakePrivateFolder(recordings) ? recordings : QString();
}

QString AttachmentFolderPath(qint64 attachmentId, const QString &fileName)
{
    const QString folder = AttachmentFolder();
    if (folder.isEmpty() || fileName.isEmpty())
        return {};
    QHash<QString, qint64> &owners = ownersOfNames();
    // Far more numbers than a folder emptied at every entry load ever needs.
    constexpr int MostNumbers = 100000;
    for (int number = 1; number <= MostNumbers; ++number) {
        const QString name = number == 1 ? fileName : numberedName(fileName, number);
        const auto owner = owners.constFind(name);
        const bool free
            = owner == owners.constEnd() ? !pathTaken(folder + QLatin1Char('/') + name) : *owner == attachmentId;
        if (free) {
            owners.insert(name, attachmentId);
            return folder + QLatin1Char('/') + name;
        }
    }
    return {};
}

void EmptyAttachmentFolder()
{
    ownersOfNames().clear();
    const QString &folder = folderOfRun();
    if (folder.isEmpty() || !isPrivateFolder(folder))
        return;
    const QDir dir(folder);
    // Links are removed themselves, never what they point to.
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        ::unlink(QFile::encodeName(dir.filePath(name)).constData());
}

void RemoveAttachmentFolder()
{
    QString &folder = folderOfRun();
    if (folder.isEmpty())
        return;
    ownersOfNames().clear();
    // The folder goes whole, the recordings' folder inside it too.
    if (isPrivateFolder(folder)) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            removeEntries(fd);
            ::close(fd);
        }
    }
    ::rmdir(QFile::encodeName(folder).constData());
    releaseLock();
    folder.clear();
}

QString RecordingSuffix(int type, const QByteArray &header)
{
    if (header.startsWith("OggS"))
        return QStringLiteral(".ogg");
    if (header.startsWith("\x1A\x45\xDF\xA3"))
        return QStringLiteral(".webm");
    if (header.startsWith("RIFF") && header.size() >= 12) {
        const QByteArray form = header.mid(8, 4);
        if (form == "WAVE")
            return QStringLiteral(".wav");
        if (form == "AVI ")
            return QStringLiteral(".avi");
    }
    return type == 0 ? QStringLiteral(".avi") : QStringLiteral(".wav");
}

QString AttachmentFileName(const QString &name, int type, const QByteArray &header)
{
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString base = name.mid(slash + 1);
    const bool usable = isPlainPart(base) && base != QLatin1String(".") && base != QLatin1String("..")
        && base.toUtf8().size() <= MaxNameBytes - 4;
    if (!usable) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
        base = QStringLiteral("Untitled");
        if (isPlainPart(extension) && extension.toUtf8().size() < 32)
            base += QLatin1Char('.') + extension;
    }
    if (type == 0 || type == 1)
        base += RecordingSuffix(type, header);
    return base;
}

QString ShownAttachmentName(const QString &name)
{
    if (!hasHidden(name))
        return name;
    QList<uint> codes = name.toUcs4();
    codes.removeIf([](uint c) { return isHidden(char32_t(c)); });
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), codes.size());
}

bool IsInsideFolder(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(path);
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (root.isEmpty() || parent.isEmpty() || file.fileName().isEmpty())
        return false;
    return parent == root || parent.startsWith(root + QLatin1Char('/'));
}

QString WriteFileThroughTemporary(const QString &target, const std::function<bool(int fd)> &write, bool userFile)
{
    const QFileInfo info(target);
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName().left(64)
                                             + QStringLiteral(".XXXXXX"));
    // mkstemp opens a new file of mode 0600 that no one else could have made.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    QString error;
    try {
        if (!write(fd))
            error = QStringLiteral("The file could not be written.");
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw;
    }
    if (error.isEmpty() && userFile) {
        // A copy the user saves gets the permissions a new file of theirs gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd, 0666 & ~mask) != 0)
            error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (::close(fd) != 0 && error.isEmpty())
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (error.isEmpty() && ::rename(temporary.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty())
        ::unlink(temporary.constData());
    return error;
}
