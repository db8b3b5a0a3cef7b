/*
 * Names the temporary files and folders that work on a diary creates beside it, and clears away
 * those an earlier run left. The naming functions and the cleanup share the same suffixes, so a
 * changed name is still found later. Before it deletes, the cleanup checks the name, the owner and
 * the kind of the entry, and a process-wide set of paths in use, which WorkingPathInUse objects
 * fill and empty under a mutex.
 */
#include "database/WorkingFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString RestoreMark = QStringLiteral(".restore-");
const QString LoadingSuffix = QStringLiteral(".loading");
// The random part of a QTemporaryDir or QSaveFile name.
constexpr qsizetype RandomLength = 6;

std::mutex g_inUseMutex;
QSet<QString> g_inUse;

bool inUse(const QString &path)
{
    const std::lock_guard lock(g_inUseMutex);
    return g_inUse.contains(QFileInfo(path).absoluteFilePath());
}

// Uses lstat, so a symbolic link is judged as the link itself and not as its target: it then fails
// the regular-file and folder tests of the callers.
bool statOwn(const QString &path, struct stat &info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == ::getuid();
}

// A Firebird database file of this user: its first page is the header page
// (type 1), with a page size of 1 to 32 KiB and an on-disk structure of
// Firebird 2 to 5. The header page is never encrypted.
bool isDiaryFile(const QString &path)
{
    struct stat info
    {};
    if (!statOwn(path, info) || !S_ISREG(info.st_mode))
        return false;
    // O_NOFOLLOW covers the moment between the lstat and this call: if a link has taken the name,
    // the open fails.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    unsigned char header[20] = {};
    const bool read = ::read(fd, header, sizeof header) == ssize_t(sizeof header);
    ::close(fd);
    if (!read || header[0] != 1)
        return false;
    // Both numbers are little-endian: the bytes 0x00 0x40 give 0x4000, a page size of 16384.
    const unsigned pageSize = header[16] | unsigned(header[17]) << 8;
    const unsigned ods = header[18] | unsigned(header[19]) << 8;
    const bool pageSizeKnown = pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    // The top bit is a flag and not part of the version: 0x800D has it set and leaves major 13,
    // which passes.
    const unsigned major = ods & 0x7fffU;
    return pageSizeKnown && (ods & 0x8000U) != 0 && major >= 10 && major <= 13;
}

bool isPrivateFolder(const QString &path)
{
    struct stat info
    {};
    // One permission bit for group or others is enough to refuse: 0700 passes, 0750 does not.
    return statOwn(path, info) && S_ISDIR(info.st_mode) && (info.st_mode & 077) == 0;
}

bool isRandomPart(QStringView part)
{
    return part.size() == RandomLength
        && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
}

void removeFileIfLeft(const QString &path)
{
    if (!inUse(path) && isDiaryFile(path))
        QFile::remove(path);
}

} // namespace

QString RebuildWorkingFile(const QString &diary)
{
    const QFileInfo info(diary);
    // Only the last extension goes: "family.old.qlrn" becomes "family.old.tmp".
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".tmp");
}

QString RestoreFolderTemplate(const QString &diary)
{
    const QFileInfo info(diary);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + RestoreMark + QStringLiteral("XXXXXX");
}

QString LoadingWorkingFile(const QString &diary)
{
    return diary + LoadingSuffix;
}

QString ConversionWorkingFile(const QString &diary)
{
    return diary + QStringLiteral(".converting");
}

void RemoveLeftWorkingFiles(const QString &diary)
{
    const QFileInfo info(diary);
    const QString rebuild = RebuildWorkingFile(info.absoluteFilePath());
    const QStringList files = {rebuild, rebuild + QStringLiteral(".part"), LoadingWorkingFile(info.absoluteFilePath()),
                               ConversionWorkingFile(info.absoluteFilePath())};
    for (const QString &file : files)
        removeFileIfLeft(file);

    // Names are compared as they are: a diary's name may hold wildcard characters.
    const QDir folder = info.absoluteDir();
    const QString loading = info.fileName() + LoadingSuffix + QLatin1Char('.');
    const QString restore = QLatin1Char('.') + info.fileName() + RestoreMark;
    // Restore folders begin with a dot, so without QDir::Hidden they would not be listed.
    const QStringList names = folder.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        if (name.startsWith(loading) && isRandomPart(QStringView(name).sliced(loading.size())))
            removeFileIfLeft(path);
        else if (name.startsWith(restore) && isRandomPart(QStringView(name).sliced(restore.size())) && !inUse(path)
                 && isPrivateFolder(path))
            QDir(path).removeRecursively();
    }
}

// The path is made absolute here, as inUse does with its own, so a relative and an absolute
// spelling of one file match.
WorkingPathInUse::WorkingPathInUse(QString path)
    : m_path(QFileInfo(path).absoluteFilePath())
{
    const std::lock_guard lock(g_inUseMutex);
    g_inUse.insert(m_path);
}

WorkingPathInUse::~WorkingPathInUse()
{
    const std::lock_guard lock(g_inUseMutex);
    g_inUse.remove(m_path);
}
