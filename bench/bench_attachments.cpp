// Attaches a 200 MiB file to an entry and saves it back with Save As, beside
// cp of the same file on the same disk, and reports the speed of each
// direction, the peak memory each operation adds to the process and the
// longest time the attach kept the event loop (repaints, the progress
// dialog's Cancel) from running.
//
//   QT_QPA_PLATFORM=offscreen bench_attachments <folder on the disk to measure> [runs]
//
// The folder gets a diary, the source file and the copies; all are removed
// at the end.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/AttachmentStore.h"
#include "records/DiaryView.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "settings/OptionsForm.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 FileSize = 200LL * 1024 * 1024;
QTextStream out(stdout);

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Starts a new peak: the kernel's high-water mark drops to what is resident now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Measured
{
    double seconds = 0;
    double addedMiB = 0;
    double longestPauseMs = 0;
};

// The longest time between two turns of the event loop while it runs.
class LoopPauses
{
public:
    LoopPauses()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed());
            m_sinceLast.start();
        });
        m_sinceLast.start();
        m_timer.start();
    }
    [[nodiscard]] double longestMs()
    {
        m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed());
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

template<typename F> Measured measure(F &&operation)
{
    const qint64 baseline = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    LoopPauses pauses;
    operation();
    Measured result;
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.longestPauseMs = pauses.longestMs();
    result.addedMiB = double(statusKiB("VmHWM:") - baseline) / 1024.0;
    return result;
}

void makeSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(19);
    for (qint64 written = 0; written < FileSize; written += block.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        file.write(block);
    }
}

double processSeconds(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

double copySeconds(const QString &from, const QString &to)
{
    return processSeconds(QStringLiteral("cp"), {from, to});
}

// A copy written page by page as the engine writes a diary with forced
// writes: 16 KiB blocks, each on the disk before the next.
double syncedCopySeconds(const QString &from, const QString &to)
{
    return processSeconds(QStringLiteral("dd"),
                          {QStringLiteral("if=") + from, QStringLiteral("of=") + to, QStringLiteral("bs=16k"),
                           QStringLiteral("oflag=dsync")});
}

// When the Save As dialog was answered: the copy is timed from there.
QElapsedTimer answered;

// Answers the Save As dialog with the path once it has shown its folder for
// a moment (a folder still loading may put the proposed name back).
void answerSaveDialog(const QString &path)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(300);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String("SaveDialogAttachment"))
            return;
        timer->stop();
        timer->deleteLater();
        dialog->setDirectory(QFileInfo(path).absolutePath());
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(path).fileName());
        // Any question on the way (a file that exists) cancels the run.
        QTimer::singleShot(1000, qApp, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                out << "the dialog asked: " << box->text() << "\n";
                box->reject();
                if (auto *left = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    left->reject();
            }
        });
        answered.start();
        static_cast<QDialog *>(dialog)->accept();
    });
    timer->start();
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile one(a);
    QFile two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) || one.size() != two.size())
        return false;
    while (!one.atEnd())
        if (one.read(1 << 20) != two.read(1 << 20))
            return false;
    return true;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double mbPerSecond(double seconds)
{
    return double(FileSize) / 1e6 / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_attachments <folder> [runs]\n";
        return 2;
    }
    const QDir folder(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    const int runs = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    QDir().mkpath(folder.path());
    const QString diaryPath = folder.filePath(QStringLiteral("bench-attachments.qlrn"));
    const QString source = folder.filePath(QStringLiteral("source.bin"));
    const QString copied = folder.filePath(QStringLiteral("copied.bin"));
    QFile::remove(diaryPath);
    QDir().mkpath(folder.filePath(QStringLiteral("out")));
    makeSource(source);

    TOptionsFrm options;
    options.FormCreate();
    settings::Options().saveConfirmation = false;
    InstallDatabaseUi();
    TDatabasesDM dm;
    dm.DataModuleCreate();
    TDiaryView view;
    dm.Host = &view;
    if (!dm.CreateDatabase(QString(), QString(), diaryPath, false)) {
        out << "the diary could not be created\n";
        return 1;
    }
    auto *diary = new TDatabaseObject;
    diary->Protocol = QStringLiteral("Local");
    diary->Database = diaryPath;
    dm.DatabaseList.append(diary);
    dm.OpenDatabase(diary, true, false, false);
    if (!dm.connection.diary.isConnected()) {
        out << "the diary did not open\n";
        return 1;
    }
    view.CurrentDiaryID = 0;
    LoadEntry(QString(), QDate::currentDate());
    if (!SaveCurrentEntry(QString(), false, true)) {
        out << "the entry could not be stored\n";
        return 1;
    }

    out << "forced writes: "
        << FirstValue(dm.connection.readTransaction, QStringLiteral("Select MON$FORCED_WRITES from MON$DATABASE"))
               .toInt()
        << "\n";
    out << "resident with the diary and the entry open: " << double(statusKiB("VmRSS:")) / 1024.0 << " MiB\n";
    QList<double> copyTimes;
    QList<double> syncedTimes;
    QList<double> attachTimes;
    QList<double> saveTimes;
    QList<double> attachMemory;
    QList<double> saveMemory;
    QList<double> attachPauses;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(copied);
        // A name of its own each run: the dialog's view of the folder may still list the last one.
        const QString saved = folder.filePath(QStringLiteral("out/saved-%1.bin").arg(run));
        copyTimes.append(copySeconds(source, copied));
        QFile::remove(copied);
        syncedTimes.append(syncedCopySeconds(source, copied));
        const Measured attach = measure([&] {
            if (!AddAttachmentFile(source))
                qFatal("the file was not attached");
        });
        const int id = view.attachmentsListView->currentItem()->data(Qt::UserRole).toInt();
        answerSaveDialog(saved);
        QString path;
        Measured save = measure([&] {
            if (!ExtractAttachment(id, path, true))
                qFatal("the attachment was not saved");
        });
        save.seconds = double(answered.nsecsElapsed()) / 1e9;
        if (path != saved || !sameBytes(source, saved))
            qFatal("the saved copy differs: %s, %s", qPrintable(path), qPrintable(saved));
        QFile::remove(saved);
        attachTimes.append(attach.seconds);
        saveTimes.append(save.seconds);
        attachMemory.append(attach.addedMiB);
        attachPauses.append(attach.longestPauseMs);
        saveMemory.append(save.addedMiB);
        out << "run " << run + 1 << ": cp " << copyTimes.last() << " s, dd dsync " << syncedTimes.last()
            << " s, attach " << attach.seconds << " s (+" << attach.addedMiB << " MiB, event loop paused at most "
            << attach.longestPauseMs << " ms), save as " << save.seconds << " s (+" << save.addedMiB << " MiB)\n";
        out.flush();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        DeleteAttachments(view.CurrentEntryID, QString::number(id), AttachmentType::File);
    }
    out << "medians of " << runs << " runs, 200 MiB (peaks: the largest of the runs):\n"
        << "  cp:      " << mbPerSecond(median(copyTimes)) << " MB/s\n"
        << "  dd bs=16k oflag=dsync: " << mbPerSecond(median(syncedTimes)) << " MB/s\n"
        << "  attach:  " << mbPerSecond(median(attachTimes)) << " MB/s, peak +"
        << *std::max_element(attachMemory.begin(), attachMemory.end()) << " MiB, event loop paused at most "
        << median(attachPauses) << " ms (largest run " << *std::max_element(attachPauses.begin(), attachPauses.end())
        << " ms)\n"
        << "  save as: " << mbPerSecond(median(saveTimes)) << " MB/s, peak +"
        << *std::max_element(saveMemory.begin(), saveMemory.end()) << " MiB\n"
        << "  attach / cp: " << median(copyTimes) / median(attachTimes)
        << ", save as / cp: " << median(copyTimes) / median(saveTimes)
        << ", attach / dd dsync: " << median(syncedTimes) / median(attachTimes) << "\n";
    dm.Host = nullptr;
    dm.connection.closeDiary();
    for (const QString &file : {source, copied, diaryPath})
        QFile::remove(file);
    QDir().rmdir(folder.filePath(QStringLiteral("out")));
    return 0;
}
