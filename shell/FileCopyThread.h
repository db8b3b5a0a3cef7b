#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

// Copies one file on a worker thread while a progress window shows the
// progress. The creator sets the file names and the two handlers, then
// starts it; the handlers run on the main thread while the worker waits, and
// the thread deletes itself after the completion handler.
class TFileCopyThread final : public QThread
{
    Q_OBJECT

public:
    // createSuspended: the thread waits for Resume(); otherwise it starts now.
    explicit TFileCopyThread(bool createSuspended, QObject *parent = nullptr);
    ~TFileCopyThread() override;

    void Resume() { start(QThread::NormalPriority); }

    // Last progress, 0 to 100.
    std::atomic<int> Percent{0};
    // Non-zero stops the copy at its next progress step; set from the main thread.
    std::atomic<qint32> Cancel{0};
    QString SourceFileName;
    QString DestFileName;

    // The progress step: the progress bar takes the percentage.
    std::function<void(int percent)> OnProgress;
    // The end: whether the copy succeeded and whether it was cancelled.
    std::function<void(bool succeeded, bool cancelled)> OnFinished;

    static constexpr qint64 ChunkSize = 1024 * 1024;

protected:
    void run() override;

private:
    // Runs a step on the main thread and waits for it.
    void synchronize(const std::function<void()> &step);
    [[nodiscard]] bool copyFile(bool &cancelled);
};
