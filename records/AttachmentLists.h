#pragma once

#include <QDate>
#include <QString>

namespace fb {
class Transaction;
}

// Refills the open entry's list of attached files (sorted by caption) and of
// recordings (in the order the diary gives them). In each list the item of
// the kept ID is selected again, else the first, and the details show the
// selected one. A false flag leaves its list empty without asking the diary;
// no attachment bytes are read.
void LoadAttachmentLists(fb::Transaction &read, bool loadFiles, bool loadRecordings, qint64 entryId,
                         qint64 keptFile = 0, qint64 keptRecording = 0);
// Shows the name, description and details line of one attachment on the
// files page or the recordings page; an empty ID empties them.
void ShowAttachmentDetails(fb::Transaction &read, const QString &attachmentId, bool isRecording);

class QListWidget;
class QListWidgetItem;

// The roles of a recording's list item: its attachment ID, its kind (0 video,
// 1 audio) and its size in bytes, shown in the list's size column.
inline constexpr int RecordingIdRole = 0x0100;   // Qt::UserRole
inline constexpr int RecordingTypeRole = 0x0101; // Qt::UserRole + 1
inline constexpr int RecordingSizeRole = 0x0102; // Qt::UserRole + 2
// The width of the recordings list's size column.
inline constexpr int RecordingSizeColumnWidth = 60;

// A recording's list item: its name, the picture of its kind and its size.
[[nodiscard]] QListWidgetItem *NewRecordingItem(qint64 id, int type, const QString &name, qint64 size);
// Gives the recordings list its look: the pictures of the kinds and the size
// column at the right of each row.
void PrepareRecordingsList(QListWidget *list);

// The attachment ID of a list's selected item, 0 when none is selected.
[[nodiscard]] qint64 SelectedAttachmentId(const QListWidget *list);
// Selects the first item of that attachment ID again (0 selects nothing).
void SelectAttachmentId(QListWidget *list, qint64 id);

// The details line: type; size; date.
[[nodiscard]] QString AttachmentDetailsLine(const QString &name, int type, bool isRecording, qint64 size,
                                            const QDate &date);
// A file's name as shown: without its extension.
[[nodiscard]] QString AttachmentDisplayName(const QString &name);
