#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
class Transaction;
}

// The TYPE column of an attachment row.
enum class AttachmentType : int {
    Video = 0, // a recorded video note
    Audio = 1, // a recorded voice note
    File = 2,  // an attached file
};

// Stored attachments are limited to what the 32-bit ATT_SIZE column holds.
inline constexpr qint64 MaxAttachmentSize = 0x7fffffffLL;
// A file is stored chunk by chunk: after each the window repaints and the
// progress dialog ("AttachmentProgressDialog", counting chunks, shown when
// the store takes a while) may be cancelled, which stores nothing.
inline constexpr qint64 AttachmentStoreChunk = 1024 * 1024;

// What the entry's flags became after a change of its attachments.
struct AttachmentFlags
{
    QDateTime stamp;            // the MODIFIED written (also when nothing was written)
    bool entryExists = false;   // false: the entry's row is gone and nothing was written
    bool changed = false;       // the flag of the kind changed
    bool hasAttachment = false; // HAS_ATTACHMENT after the change
    bool hasMultimedia = false; // HAS_MULTIMEDIA after the change
};

// Brings the entry's flag for the kind of `type` (files for File, recordings
// otherwise) into line with its rows and stamps the entry as modified, inside
// the transaction that also writes the attachment row, so row and flags never
// part. The caller keeps the stamp in EntryModifiedTime for the open entry
// and turns the node icon after the commit. Throws what the diary throws.
AttachmentFlags UpdateAttachmentFlags(fb::Transaction &write, const QString &entryId, AttachmentType type);

// The tree-node icon of that entry by its flags: 46 both, 45 recordings
// only, 44 files only, 43 neither.
void UpdateEntryNodeIcon(const QString &entryId, bool hasAttachment, bool hasMultimedia);

// Draws the file's picture into the target, fitted and centred, or the icon
// of its file type when the file is no picture the program can read.
void MakeFileThumbnail(QImage &target, const QString &path);

// Stores one file as an attachment of the open entry; true when stored.
// Only a regular file (or a link to one) is stored, with the size of what
// was read.
bool AddAttachmentFile(const QString &path);
// AddAttachmentFile for a file dropped on the attachment list, storing a new
// entry first; false stops the caller's loop over the dropped files.
bool AddDroppedAttachment(const QString &path);
// The files dropped on the attachment list, in the order given, up to the
// first that is not stored; how many were stored.
int AddDroppedAttachments(const QStringList &paths);
// Lets the user choose files (OpenDialogAttachment) and stores each.
void AddAttachmentFiles();
// Stores the finished recording in `path` (a voice note when isAudio, else
// a video note) as an attachment of the open entry and deletes the file.
// False when it was not stored: the failure has been reported and the file
// is left where it was.
bool AddRecordingAttachment(bool isAudio, const QString &path);
// A recording that could not be stored: the user saves it as a file of
// their choice or discards it. True when the file may go (saved or
// discarded); false keeps it.
bool KeepUnstoredRecording(const QString &path, AttachmentType type);

// Writes the attachment's bytes to a file and returns its full path: into
// the private attachment folder, or with saveAs where the user chooses in
// SaveDialogAttachment. True when a file was written.
bool ExtractAttachment(qint64 attachmentId, QString &path, bool saveAs);
// Writes the attachment into the private folder and opens it with the
// desktop's program for its type (an executable type asks first). True when
// it was handed to the desktop.
bool OpenAttachment(qint64 attachmentId);
// Deletes one attachment after the user's confirmation; File is a file,
// any other type a recording. True when the row was deleted.
bool DeleteAttachments(const QString &entryId, const QString &attachmentId, AttachmentType type);
// Stores a new name and description; a file keeps the extension of its
// stored name. True when stored.
bool EditAttachmentInfo(const QString &attachmentId, const QString &name, const QStringList &description);

// The name EditAttachmentInfo stores for `name` typed over `storedName`.
[[nodiscard]] QString NameWithStoredExtension(const QString &storedName, const QString &name, AttachmentType type);
// The path Save As keeps: the chosen one with the proposed name's extension.
[[nodiscard]] QString WithProposedExtension(const QString &chosen, const QString &proposed);

// One row of the Attachments Manager as the operations here hand it over.
struct AttachmentListRow
{
    QString name;
    AttachmentType type = AttachmentType::File;
    QImage thumbnail; // null for recordings
    qint64 id = 0;
    qint64 ownerId = 0;
    QDateTime date;
    qint64 size = 0;
};

// What the Attachments Manager window, while it is open, does when the
// operations here change an attachment. Each is empty while it is closed.
struct AttachmentsManagerHooks
{
    // Adds the row unless a row with its ID is already there.
    std::function<void(const AttachmentListRow &row)> addRow;
    // Removes the first row of that ID.
    std::function<void(qint64 id)> removeRow;
    // Shows the new name and description in the row of that ID.
    std::function<void(qint64 id, const QString &name, const QString &description)> changeRow;
};
void SetAttachmentsManagerHooks(AttachmentsManagerHooks hooks);

// The file dialogs of the attachment page; tests and other windows reach
// them by objectName ("OpenDialogAttachment", "SaveDialogAttachment").
// The paths chosen in the open dialog, empty when cancelled.
[[nodiscard]] QStringList ChooseAttachmentFiles();
// The path chosen in the save dialog for the proposed name, empty when cancelled.
[[nodiscard]] QString ChooseAttachmentSavePath(const QString &proposedName);
