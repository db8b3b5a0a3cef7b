#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vcl {

// A settings file the program could not read and the name it was kept under,
// so that nothing of it is lost and the user can be told where it went.
struct DamagedFile
{
    QString path;
    // Empty when the file could not be moved aside.
    QString keptAs;
};

// Moves a damaged file aside to "<name> (damaged <date time>).<suffix>.bad" in
// its folder (a later damage gets a name of its own) and records the report.
// Returns the report; keptAs is empty when the rename failed.
DamagedFile KeepDamagedFile(const QString &path);

// The reports of this run that have not been taken yet, oldest first.
[[nodiscard]] QList<DamagedFile> TakeDamagedFileReports();
// True when a file of this path was reported damaged during this run.
[[nodiscard]] bool WasDamagedThisRun(const QString &path);
// Called after each report, while the store that found the damage may still
// hold its locks: the listener only schedules the showing.
void SetDamagedFileListener(std::function<void()> listener);

} // namespace vcl
