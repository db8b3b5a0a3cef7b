#include "records/AttachmentFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString &folderOfRun()
{
    static QString folder;
    return folder;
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
    QByteArray pattern = QFile::encodeName(folderBase() + QStringLiteral("/Quillora-attachments-XXXXXX"));
    // mkdtemp makes the folder with mode 0700 under a name nobody could
    // have prepared.
    if (!::mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool isPlainPart(const QString &part)
{
    if (part.isEmpty() || part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')))
        return false;
    return std::none_of(part.cbegin(), part.cend(), isControl);
}

// Longest name most file systems take, in bytes.
constexpr qsizetype MaxNameBytes = 255;

} // namespace

bool PrepareAttachmentFolder()
{
    RemoveAttachmentFolder();
    return !AttachmentFolder().isEmpty();
}

QString AttachmentFolder()
{
    QString &folder = folderOfRun();
    if (!folder.isEmpty() && !isPrivateFolder(folder))
        folder.clear();
    if (folder.isEmpty())
        folder = makeFolder();
    return folder;
}

void EmptyAttachmentFolder()
{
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
    EmptyAttachmentFolder();
    ::rmdir(QFile::encodeName(folder).constData());
    folder.clear();
}

QString AttachmentFileName(const QString &name, int type)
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
    if (type == 0)
        base += QStringLiteral(".avi");
    else if (type == 1)
        base += QStringLiteral(".wav");
    return base;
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
