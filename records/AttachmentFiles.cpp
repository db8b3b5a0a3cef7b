#include "records/AttachmentFiles.h"

bool PrepareAttachmentFolder()
{
    return false;
}

QString AttachmentFolder()
{
    return {};
}

void EmptyAttachmentFolder() {}

void RemoveAttachmentFolder() {}

QString AttachmentFileName(const QString &name, int type)
{
    Q_UNUSED(type);
    return name;
}

bool IsInsideFolder(const QString &path, const QString &folder)
{
    Q_UNUSED(path);
    Q_UNUSED(folder);
    return false;
}

QString WriteFileThroughTemporary(const QString &target, const std::function<bool(int fd)> &write)
{
    Q_UNUSED(target);
    Q_UNUSED(write);
    return {};
}
