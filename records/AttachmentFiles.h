#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The private folder that opened attachments are written to: one per run,
// mode 0700, under the user's runtime folder (or the system's temporary
// folder without one), its files 0600 and never executable. Made at start,
// emptied at every entry load, at start and at the end, removed at exit.

// Makes the folder of this run (and empties it); false when it cannot be made.
bool PrepareAttachmentFolder();
// The folder of this run, made on first use; empty when it cannot be made.
[[nodiscard]] QString AttachmentFolder();
// Deletes every file in the folder; the folder stays.
void EmptyAttachmentFolder();
// Deletes the folder with its files; the next use makes a new one.
void RemoveAttachmentFolder();

// The name an attachment is written under: the base name of NAME (no folder
// part, no control characters), or "Untitled" with the stored extension when
// nothing usable is left; recordings get ".avi" (video) or ".wav" (voice).
[[nodiscard]] QString AttachmentFileName(const QString &name, int type);
// Whether the path lies inside the folder once both are made canonical.
[[nodiscard]] bool IsInsideFolder(const QString &path, const QString &folder);

// Writes a file by handing `write` a descriptor of a new temporary file
// beside the target (mode 0600), then renames it over the target; a
// `userFile` gets the mode a new file of the user gets (by the umask), never
// an executable one. `write` returns false (or throws) to give up; the
// temporary file is removed then. The error text, empty on success.
QString WriteFileThroughTemporary(const QString &target, const std::function<bool(int fd)> &write,
                                  bool userFile = false);
