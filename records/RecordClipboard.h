#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One attached file or recording carried by a clipboard entry.
struct TAttachmentRec
{
    QString Name;
    int Type = 0; // 0 video, 1 audio, 2 file
    QByteArray Data;
    QByteArray Icon;
    QDateTime Date;
};

// One entry on the record clipboard: what a paste needs to make it again.
struct TDiaryClipboardRec
{
    QStringList Users; // marker lines of the access list
    QDateTime DiaryDate;
    QString Title;
    bool HasAttachment = false;
    bool HasMultimedia = false;
    QStringList Category; // marker lines
    QByteArray DiaryData;
    QStringList DiaryText;
    std::vector<std::unique_ptr<TAttachmentRec>> Attachments;
    // The entry a Cut took this from; it waits in "Deleted Items" until the
    // first paste removes it for good. 0 for a copy.
    qint64 CutFromID = 0;
};

// The record clipboard of the run; each Copy replaces its content, pastes keep it.
extern std::vector<std::unique_ptr<TDiaryClipboardRec>> RecordClipboard;

void ClearRecordClipboard();
// Appends the entry of that ID; false (with a message) when its row is gone.
bool CopyRecordsToClipboard(const QString &id);
// Another diary was opened: the items' user and category IDs mean nothing
// there, and the entries a Cut left in the old diary's recycle bin stay there.
void ClearClipboardUsers();
// Inserts every item as a new entry of the folder, with its attachments.
void PasteRecordsFromClipboard(const QString &ownerId);
// The enabled state of Copy, Cut and Paste.
void UpdateClipboardCommands();
