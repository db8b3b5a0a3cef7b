#include "shell/FileCopyThread.h"

#include "shell/FileReplace.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

TFileCopyThread::TFileCopyThread(bool createSuspended, QObject *parent)
    : QThread(parent)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!createSuspended)
        Resume();
}

TFileCopyThread::~TFileCopyThread()
{
    wait();
}

void TFileCopyThread::synchronize(const std::function<void()> &step)
{
    if (!step)
        return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), step, Qt::BlockingQueuedConnection);
}

bool TFileCopyThread::copyFile(bool &cancelled)
{
    cancelled = false;
    QFile source(SourceFileName);
    if (SourceFileName.isEmpty() || DestFileName.isEmpty() || !source.open(QIODevice::ReadOnly))
        return false;
    // Written beside the target and renamed over it only when complete, so a
    // failed or cancelled copy leaves no partial file.
    QSaveFile dest(DestFileName);
    if (!dest.open(QIODevice::WriteOnly))
        return false;
    // A copy of a diary is as private as the diary, from its first byte on.
    FileStep(QStringLiteral("copy.restrict"));
    if (!dest.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const qint64 total = source.size();
    qint64 transferred = 0;
    QByteArray buffer;
    while (true) {
        Percent = total > 0 ? int(transferred * 100 / total) : 100;
        const int percent = Percent;
        synchronize(OnProgress ? std::function<void()>([this, percent] { OnProgress(percent); })
                               : std::function<void()>());
        if (Cancel != 0) {
            cancelled = true;
            dest.cancelWriting();
            return false;
        }
        if (transferred >= total && source.atEnd())
            break;
        buffer = source.read(ChunkSize);
        if (buffer.isEmpty()) {
            if (source.error() != QFileDevice::NoError)
                return false;
            break;
        }
        FileStep(QStringLiteral("copy.write"));
        if (dest.write(buffer) != buffer.size())
            return false;
        transferred += buffer.size();
    }
    FileStep(QStringLiteral("copy.commit"));
    return dest.commit();
}

void TFileCopyThread::run()
{
    Cancel = 0;
    Percent = 0;
    bool cancelled = false;
    bool succeeded = false;
    try {
        succeeded = copyFile(cancelled);
    } catch (const std::exception &) {
        // A step that failed: the unfinished copy is discarded with its QSaveFile.
        succeeded = false;
    }
    synchronize(OnFinished ? std::function<void()>([this, succeeded, cancelled] { OnFinished(succeeded, cancelled); })
                           : std::function<void()>());
}
