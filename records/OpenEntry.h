#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace fb {
class Transaction;
}
class TDiaryTreeNode;

// Loading and storing the entry that is open in the main window's editor.

// Stops a recording that is playing, paused or recording.
void StopMultimedia();

// Puts the entry `id` into the editor; an empty ID, or one whose row is gone,
// starts a new empty entry of `date` in the calendar's current folder.
// `read` is the transaction the row is read in (the read transaction by default).
void LoadEntry(const QString &id, const QDate &date, fb::Transaction *read = nullptr);

// Stores the open entry: asks first when `ask` is set and the option says so,
// checks a server diary for other users' changes (asking only with
// `showMessages`). False when nothing was stored and the caller must stop.
bool SaveCurrentEntry(const QString &title, bool ask, bool showMessages);

// The line above the editor for an entry last changed at the given time.
QString ModifiedLine(const QDateTime &time);
// On a server diary: true when the save may go ahead (possibly as a new record).
bool CheckNetworkConflicts(bool showMessages);
// Inserts or updates the open entry's row in one transaction. A long entry
// is saved with the event loop kept running (input waits) and a progress
// window; a save asked for meanwhile stores nothing and gives false.
bool SaveEntry(const QString &title, bool showMessages);
// True while SaveEntry runs.
bool EntrySaveRunning();
// Stores a new, still empty entry of that day with that title in the current folder.
bool CreateNewEntry(const QDate &date, const QString &title);

// The open entry takes an access list the program itself wrote to its row
// (a folder above it changed its list) with the stamp of that write, so its
// next save neither writes the old list back nor takes the write for another
// user's change.
void TakeOpenEntryUsers(const QString &stored, const QDateTime &stamp);

// Whether the open entry's row was changed since it was loaded (true for a
// new entry, false for a row that is gone).
[[nodiscard]] bool RecordModifiedElsewhere(fb::Transaction *read = nullptr);
// Inserts "Templates/<name>.rtf" (preferred) or ".rvf" at the editor's caret.
void InsertTemplateFile(const QString &name);
// Whether the open entry has unsaved changes (the Save command is enabled).
[[nodiscard]] bool EntryHasUnsavedChanges();
