/*
 * Sets close-on-exec on the process's open descriptors above standard error, found through
 * /proc/self/fd or, when that cannot be opened, by trying a range of numbers. StartDetached() does
 * this just before each launch, so descriptors opened since the last one are covered too.
 */
#include "platform/vcl/ChildProcess.h"

#include <QProcess>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace vcl {

namespace {

void keepFromChildren(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC))
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

} // namespace

void KeepDescriptorsFromChildren()
{
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        // The listing's own descriptor is among the entries; closedir() ends it anyway.
        const int own = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            char *end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > STDERR_FILENO && fd != own)
                keepFromChildren(int(fd));
        }
        ::closedir(dir);
        return;
    }
    // A limit of 1024 tries 3 to 1023, while -1 (no limit) or a huge one stops at 4095. Numbers
    // that are not open fail F_GETFD and are passed over.
    const long limit = ::sysconf(_SC_OPEN_MAX);
    for (int fd = STDERR_FILENO + 1; fd < (limit > 0 && limit < 65536 ? limit : 4096); ++fd)
        keepFromChildren(fd);
}

bool StartDetached(const QString &program, const QStringList &arguments)
{
    KeepDescriptorsFromChildren();
    return QProcess::startDetached(program, arguments);
}

} // namespace vcl
