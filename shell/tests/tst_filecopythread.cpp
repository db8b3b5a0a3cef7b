/*
 * Runs the copy thread on small files in a temporary folder and checks the result file, the
 * progress reports and the single final report. Callbacks write into a CopyRun while the test
 * waits in an event loop for the thread object to delete itself; only then are the results read.
 * Success, an empty source, cancelling and two kinds of failure are covered.
 */
#include "shell/FileCopyThread.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Filled by reference from the callbacks, so it must outlive the thread. finishedCalls is a
// counter and not a flag, so that a second final report would be caught.
struct CopyRun
{
    QList<int> progress;
    int finishedCalls = 0;
    bool succeeded = false;
    bool cancelled = false;
    // Starts as true and is combined with each call, so a single callback on another thread leaves
    // it false for good.
    bool onMainThread = true;
};

} // namespace

class TestFileCopyThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_source = m_dir->filePath(QStringLiteral("diary.qlrn"));
        QFile file(m_source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three full chunks and 100 bytes more, so the last read is a short one and its end has to
        // be handled too.
        m_bytes = QByteArray(int(TFileCopyThread::ChunkSize * 3 + 100), 'x');
        // Marks the start of each 4096-byte block with its number (offset 8192 gets 2), so blocks
        // that were swapped or repeated would show in the comparison. The number wraps after 256
        // blocks.
        for (int i = 0; i < m_bytes.size(); i += 4096)
            m_bytes[i] = char(i / 4096);
        file.write(m_bytes);
    }

    void copiesWithProgress()
    {
        CopyRun run;
        const QString dest = m_dir->filePath(QStringLiteral("copy.qlrn"));
        runCopy(m_source, dest, run);
        QCOMPARE(run.finishedCalls, 1);
        QVERIFY(run.succeeded);
        QVERIFY(!run.cancelled);
        QVERIFY(run.onMainThread);
        QCOMPARE(run.progress.first(), 0);
        QCOMPARE(run.progress.last(), 100);
        // Equal neighbours count as sorted: progress may repeat a value but must not go back.
        QVERIFY(std::is_sorted(run.progress.begin(), run.progress.end()));
        QVERIFY(run.progress.size() >= 4);
        QFile copy(dest);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), m_bytes);
        // A copy of a diary is the owner's alone, whatever the umask says.
        struct stat info
        {};
        QCOMPARE(::stat(QFile::encodeName(dest).constData(), &info), 0);
        // The mask drops the file type bits that st_mode also carries, leaving the permissions:
        // read and write for the owner, nothing for others.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void emptyFileIsComplete()
    {
        const QString empty = m_dir->filePath(QStringLiteral("empty"));
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        CopyRun run;
        runCopy(empty, m_dir->filePath(QStringLiteral("empty.copy")), run);
        QVERIFY(run.succeeded);
        // With a size of zero no percentage can be worked out, so the one report is 100, without a
        // 0 before it.
        QCOMPARE(run.progress, QList<int>{100});
    }

    void cancelStopsWithoutError()
    {
        CopyRun run;
        const QString dest = m_dir->filePath(QStringLiteral("cancelled.qlrn"));
        // Created without running: the file names and callbacks have to be in place before
        // Resume() starts the work.
        QPointer<TFileCopyThread> thread = new TFileCopyThread(true);
        thread->SourceFileName = m_source;
        thread->DestFileName = dest;
        thread->OnProgress = [&](int percent) {
            run.progress.append(percent);
            // Cancels from within the second report, when the copy is under way but not complete.
            // The count of two checked below shows that no report follows.
            if (run.progress.size() == 2)
                thread->Cancel = 1;
        };
        thread->OnFinished = [&](bool ok, bool cancelled) {
            ++run.finishedCalls;
            run.succeeded = ok;
            run.cancelled = cancelled;
        };
        thread->Resume();
        // The wait processes events, which lets the callbacks arrive. The QPointer turns null when
        // the thread object is gone, so nothing touches run after that.
        QTRY_VERIFY(thread.isNull());
        QCOMPARE(run.finishedCalls, 1);
        QVERIFY(!run.succeeded);
        QVERIFY(run.cancelled);
        QCOMPARE(run.progress.size(), 2);
        // A cancelled copy leaves no partial file at the target.
        QVERIFY(!QFile::exists(dest));
    }

    void failingCopyReportsOnce_data()
    {
        QTest::addColumn<bool>("missingSource");
        QTest::newRow("source missing") << true;
        QTest::newRow("target folder missing") << false;
    }
    void failingCopyReportsOnce()
    {
        QFETCH(bool, missingSource);
        CopyRun run;
        // Each row breaks one side only: a missing source with a usable target, or the good source
        // with a folder that doesn't exist.
        runCopy(missingSource ? m_dir->filePath(QStringLiteral("nothing")) : m_source,
                m_dir->filePath(missingSource ? QStringLiteral("x") : QStringLiteral("no/such/folder/x")), run);
        QCOMPARE(run.finishedCalls, 1);
        QVERIFY(!run.succeeded);
        // A failure must not look like a cancel; both give ok = false, and only this flag tells
        // them apart.
        QVERIFY(!run.cancelled);
    }

private:
    // Returns only after the thread has gone or the wait has timed out, so callers can read run
    // directly afterwards.
    void runCopy(const QString &source, const QString &dest, CopyRun &run)
    {
        QPointer<TFileCopyThread> thread = new TFileCopyThread(true);
        thread->SourceFileName = source;
        thread->DestFileName = dest;
        // Taken here, on the test's own thread, because inside a callback currentThread() names
        // whichever thread makes the call.
        QThread *mainThread = QThread::currentThread();
        thread->OnProgress = [&run, mainThread](int percent) {
            run.onMainThread = run.onMainThread && QThread::currentThread() == mainThread;
            run.progress.append(percent);
        };
        thread->OnFinished = [&run, mainThread](bool ok, bool cancelled) {
            run.onMainThread = run.onMainThread && QThread::currentThread() == mainThread;
            ++run.finishedCalls;
            run.succeeded = ok;
            run.cancelled = cancelled;
        };
        thread->Resume();
        // The thread deletes itself when its work is done.
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_source;
    QByteArray m_bytes;
};

// No widgets are used, so an application object without a GUI is enough; it still supplies the
// event loop that the waits depend on.
QTEST_GUILESS_MAIN(TestFileCopyThread)
#include "tst_filecopythread.moc"
