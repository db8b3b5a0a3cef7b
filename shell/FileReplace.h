#pragma once

#include <QString>

#include <functional>

// Putting a finished file in the place of another. Every replacement names
// its steps through FileStep(); a kill between any two of them leaves either
// the old file or the complete new one at the path, never a part or nothing.

// Called with the name of each step before it runs; a hook that throws stops
// the replacement there, as a failure of that step would. For tests.
using FileStepHook = std::function<void(const QString &step)>;
void SetFileStepHook(FileStepHook hook);
void FileStep(const QString &step);

// Leaves the file readable and writable by its owner only.
[[nodiscard]] bool RestrictToOwner(const QString &path);
// Writes the file's content and its folder entry through to the disk.
[[nodiscard]] bool SyncFile(const QString &path);
// rename(2) of source over target, so that the target path always names a
// whole file; both must be on one file system. The folder is synced after.
[[nodiscard]] bool RenameOver(const QString &source, const QString &target);
// RenameOver, or across file systems a copy beside the target that is then
// renamed over it.
[[nodiscard]] bool ReplaceFile(const QString &source, const QString &target);
// A second name for the file (a hard link), or a private copy where the file
// system has no links; an existing file of that name is left alone.
[[nodiscard]] bool KeepFileAs(const QString &path, const QString &copy);
