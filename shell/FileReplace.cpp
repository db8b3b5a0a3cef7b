/*
 * Replaces and keeps files through POSIX calls. ReplaceFile first tries a plain rename; across
 * file systems it prepares a copy beside the target and renames that. Syncing covers the content
 * and then the folder holding the name. The step hook is shared state, guarded by a mutex.
 */
#include "shell/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_hookMutex;
FileStepHook g_hook;

bool syncPath(const QByteArray &native, int flags)
{
    const int fd = ::open(native.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolderOf(const QString &path)
{
    return syncPath(QFile::encodeName(QFileInfo(path).absolutePath()), O_RDONLY | O_DIRECTORY);
}

} // namespace

void SetFileStepHook(FileStepHook hook)
{
    const std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

void FileStep(const QString &step)
{
    FileStepHook hook;
    {
        // Copied under the lock and called after its release, so a hook may itself call
        // SetFileStepHook without a deadlock.
        const std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        hook(step);
}

bool RestrictToOwner(const QString &path)
{
    return ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

bool SyncFile(const QString &path)
{
    return syncPath(QFile::encodeName(path), O_RDONLY) && syncFolderOf(path);
}

bool RenameOver(const QString &source, const QString &target)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    // The rename is done; a folder that cannot be synced changes nothing about that.
    (void)syncFolderOf(target);
    return true;
}

bool ReplaceFile(const QString &source, const QString &target)
{
    if (RenameOver(source, target))
        return true;
    // Only a rename across file systems is worth a copy; other errors are final.
    if (errno != EXDEV)
        return false;
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses an existing destination, so a leftover part would block it.
    QFile::remove(part);
    // Restricted and synced before the rename, so the target name never leads to unfinished
    // content. The source goes last.
    if (!QFile::copy(source, part) || !RestrictToOwner(part) || !SyncFile(part) || !RenameOver(part, target)) {
        QFile::remove(part);
        return false;
    }
    QFile::remove(source);
    return true;
}

bool KeepFileAs(const QString &path, const QString &copy)
{
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(copy);
    if (::link(from.constData(), to.constData()) == 0) {
        (void)syncFolderOf(copy);
        // A diary from before private files is tightened under its new name too.
        return RestrictToOwner(copy);
    }
    // An existing name is a refusal, not a reason to try copying.
    if (errno == EEXIST)
        return false;
    if (!QFile::copy(path, copy))
        return false;
    return RestrictToOwner(copy) && SyncFile(copy);
}
