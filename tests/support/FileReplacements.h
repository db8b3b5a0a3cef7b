#pragma once

#include <QString>

// Counts how often a file is replaced by a rename into its folder, the way
// every atomic save ends, by watching the folder with inotify. Nothing is
// timed: count() reads the events the kernel has queued by then.
class FileReplacements final
{
public:
    explicit FileReplacements(const QString &path);
    ~FileReplacements();
    FileReplacements(const FileReplacements &) = delete;
    FileReplacements &operator=(const FileReplacements &) = delete;

    [[nodiscard]] bool isValid() const { return m_watch >= 0; }
    // The replacements since the watch began or since the last count().
    [[nodiscard]] int count();

private:
    QString m_name;
    int m_fd = -1;
    int m_watch = -1;
};
