#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class TDatabasesDM;

namespace fb {
class Connection;
}

// Backup copies of a diary: their names, their rotation, and the byte copy
// that makes one.

// The diary's file name less its last five characters (".qlrn").
[[nodiscard]] QString BackupBaseName(const QString &diaryPath);
// "<folder>/<base><yyyy-mm-dd>.qlrn.backup", or with "(n)" before the
// extension while that name exists: the first free n from 1.
[[nodiscard]] QString BackupFileName(const QString &folder, const QString &base, const QDate &today);
// The date in a backup's name; an invalid date comes back as the null date,
// which sorts before every other.
[[nodiscard]] QDate BackupFileDate(const QString &fileName);

// A listed backup copy: its file name and its last-write time stamp.
struct BackupFileItem
{
    QString name;
    qint64 stamp = 0;
};
// Newest first: by the date in the name, then by the time stamp; the copy
// number plays no part. Negative puts the first item first.
[[nodiscard]] int CompareBackupFiles(const QList<BackupFileItem> &list, int index1, int index2);
// With the option "Number of backup copies to keep" on, deletes the oldest
// copies of the diary in the new backup's folder down to that number; the
// new backup and at least one copy always stay.
void PruneOldBackups(const QString &base, const QString &newBackupPath);

// Copies the file of the diary open on `connection` to `target` while the
// engine keeps the file itself unchanged (its changes meanwhile go to a
// delta file and are merged afterwards), so that others may go on writing.
// The copy is written beside the target and renamed over it when complete.
// False with the reason in `error`.
[[nodiscard]] bool CopyDiaryFile(fb::Connection &connection, const QString &diaryPath, const QString &target,
                                 QString *error = nullptr);

// What a backup of the open diary came to.
struct BackupOutcome
{
    QString file;  // the backup copy written, empty when none
    QString base;  // the diary's base name
    QString error; // why the copy failed
};
// The steps the Backup dialog and the automatic backup share: the name in
// the folder, the pack, the byte copy, the rotation after a success.
// `beforeCopy` runs between the pack and the copy (the windows keep painting).
[[nodiscard]] BackupOutcome MakeBackupCopy(TDatabasesDM &dm, const QString &folder,
                                           const std::function<void()> &beforeCopy = {});
// "Cannot create a backup copy of %s file." for the base name.
[[nodiscard]] QString BackupFailedMessage(const QString &base);
