#include "shell/FileCopyThread.h"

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
        if (dest.write(buffer) != buffer.size())
            return false;
        transferred += buffer.size();
    }
    return dest.commit();
}

void TFileCopyThread::run()
{
    Cancel = 0;
    Percent = 0;
    bool cancelled = false;
    const bool succeeded = copyFile(cancelled);
    synchronize(OnFinished ? std::function<void()>([this, succeeded, cancelled] { OnFinished(succeeded, cancelled); })
                           : std::function<void()>());
}
