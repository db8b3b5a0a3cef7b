#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The private folder that opened attachments are written to: one per run,
// mode 0700, under the user's runtime folder (or the system's temporary
// folder without one), its files 0600 and never executable. Made at start,
// emptied at every entry load, at start and at the end, removed at exit.
// Its name carries the process ID ("Quillora-attachments-<pid>-XXXXXX") and
// the run holds an exclusive lock on it, so that the folder of a run that was
// killed is known for one at the next start.

// Removes the folders that runs of this user which have ended left behind,
// then makes the folder of this run; false when it cannot be made.
bool PrepareAttachmentFolder();
// Removes the attachment folders of this user whose run has ended: no one
// holds their lock and their process is gone. A live run's folder stays.
void RemoveStaleAttachmentFolders();
// The folder of this run, made on first use; empty when it cannot be made.
[[nodiscard]] QString AttachmentFolder();
// Deletes every file in the folder; the folder stays.
void EmptyAttachmentFolder();
// The path in the folder of this run that the attachment of that ID is
// written to under `fileName` (an AttachmentFileName): the name itself, or
// "<name> (2).<ext>", "(3)" ... when another attachment has taken it since
// the folder was last emptied, so that opening one never overwrites another.
// Opening the same attachment again gives the same path. Empty without a folder.
[[nodiscard]] QString AttachmentFolderPath(qint64 attachmentId, const QString &fileName);
// The folder of this run's recordings in progress, inside the attachment
// folder but out of reach of its emptying; empty when it cannot be made.
[[nodiscard]] QString RecordingFolder();
// Deletes the folder with its files; the next use makes a new one.
void RemoveAttachmentFolder();

// The name an attachment is written under: the base name of NAME (no folder
// part, none of the characters ShownAttachmentName leaves out), or
// "Untitled" with the stored extension when nothing usable is left;
// recordings get the suffix of their content (RecordingSuffix).
[[nodiscard]] QString AttachmentFileName(const QString &name, int type, const QByteArray &header = {});
// The suffix of a recording by its first bytes: Ogg ".ogg", WebM ".webm",
// RIFF WAVE ".wav", RIFF AVI ".avi"; otherwise by its kind, ".avi" for a
// video note (type 0) and ".wav" for a voice note.
[[nodiscard]] QString RecordingSuffix(int type, const QByteArray &header);
// A stored name as the lists, boxes and questions show it: without control
// characters, line and paragraph separators and the invisible format
// characters (right-to-left override, zero-width and bidirectional marks,
// soft hyphen ...), which can make "Invoice<RLO>fdp.exe" look like a .pdf.
[[nodiscard]] QString ShownAttachmentName(const QString &name);
// Whether the path lies inside the folder once both are made canonical.
[[nodiscard]] bool IsInsideFolder(const QString &path, const QString &folder);

// Writes a file by handing `write` a descriptor of a new temporary file
// beside the target (mode 0600), then renames it over the target; a
// `userFile` gets the mode a new file of the user gets (by the umask), never
// an executable one. `write` returns false (or throws) to give up; the
// temporary file is removed then. The error text, empty on success.
QString WriteFileThroughTemporary(const QString &target, const std::function<bool(int fd)> &write,
                                  bool userFile = false);
