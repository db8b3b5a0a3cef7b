#include "records/AttachmentStore.h"

#include "records/DiaryView.h"

namespace {

AttachmentsManagerHooks &managerHooks()
{
    static AttachmentsManagerHooks hooks;
    return hooks;
}

} // namespace

void SetAttachmentsManagerHooks(AttachmentsManagerHooks hooks)
{
    managerHooks() = std::move(hooks);
}

AttachmentFlags WriteAttachmentFlags(fb::Transaction &write, const QString &entryId, AttachmentType type)
{
    Q_UNUSED(write);
    Q_UNUSED(entryId);
    Q_UNUSED(type);
    return {};
}

QDateTime UpdateAttachmentFlags(const QString &entryId, AttachmentType type)
{
    Q_UNUSED(entryId);
    Q_UNUSED(type);
    return QDateTime::currentDateTime();
}

int EntryNodeImageIndex(bool hasAttachment, bool hasMultimedia)
{
    if (hasAttachment && hasMultimedia)
        return 46;
    if (hasMultimedia)
        return 45;
    return hasAttachment ? 44 : 43;
}

void UpdateEntryNodeIcon(const QString &entryId, bool hasAttachment, bool hasMultimedia)
{
    Q_UNUSED(entryId);
    Q_UNUSED(hasAttachment);
    Q_UNUSED(hasMultimedia);
}

void MakeFileThumbnail(QImage &target, const QString &path)
{
    Q_UNUSED(target);
    Q_UNUSED(path);
}

bool AddAttachmentFile(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

bool AddDroppedAttachment(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

void AddAttachmentFiles() {}

bool AddRecordingAttachment(bool isAudio)
{
    Q_UNUSED(isAudio);
    return false;
}

bool ExtractAttachment(int attachmentId, QString &path, bool saveAs)
{
    Q_UNUSED(attachmentId);
    Q_UNUSED(saveAs);
    path.clear();
    return false;
}

bool OpenAttachment(int attachmentId)
{
    Q_UNUSED(attachmentId);
    return false;
}

bool DeleteAttachments(const QString &entryId, const QString &attachmentId, AttachmentType type)
{
    Q_UNUSED(entryId);
    Q_UNUSED(attachmentId);
    Q_UNUSED(type);
    return false;
}

bool EditAttachmentInfo(const QString &attachmentId, const QString &name, const QStringList &description)
{
    Q_UNUSED(attachmentId);
    Q_UNUSED(name);
    Q_UNUSED(description);
    return false;
}

QString NameWithStoredExtension(const QString &storedName, const QString &name, AttachmentType type)
{
    Q_UNUSED(storedName);
    Q_UNUSED(type);
    return name;
}

QString WithProposedExtension(const QString &chosen, const QString &proposed)
{
    Q_UNUSED(proposed);
    return chosen;
}

QStringList ChooseAttachmentFiles()
{
    return {};
}

QString ChooseAttachmentSavePath(const QString &proposedName)
{
    Q_UNUSED(proposedName);
    return {};
}

void TDiaryView::StartRecordingRename() {}
