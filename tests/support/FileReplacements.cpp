/*
 * Counts renames onto one file name: the folder is watched from construction on, each count()
 * drains the events queued on the shared non-blocking descriptor, and the destructor closes it.
 */
#include "tests/support/FileReplacements.h"

#include <QFile>
#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>

FileReplacements::FileReplacements(const QString &path)
    : m_name(QFileInfo(path).fileName())
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(), IN_MOVED_TO);
}

FileReplacements::~FileReplacements()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileReplacements::count()
{
    int replacements = 0;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        // Once the queue is empty the non-blocking read fails instead of waiting, which ends the
        // loop; an unopened descriptor ends it the same way, with a count of 0.
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.len > 0 && QFile::decodeName(buffer + at + sizeof event) == m_name)
                ++replacements;
            // Records vary in size: a 16-byte header with len 16 moves on by 32.
            at += ssize_t(sizeof event) + event.len;
        }
    }
    return replacements;
}
