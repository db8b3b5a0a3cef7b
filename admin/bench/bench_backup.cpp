// Times the steps of a backup copy on the benchmark diary (bench_diary
// makes it) beside the tools that do the same by hand, all in one run:
// `cp` of the file against our byte copy of the open diary, and the pack
// against the engine's `gbak` backup plus restore.
//
//   bench_backup <benchmark diary> <work folder> [runs]
//
// The diary itself is never changed: every run works on a fresh copy.

#include "admin/BackupFiles.h"
#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "settings/ProgramOptions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

qint64 timeProcess(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    process.waitForFinished(-1);
    const qint64 elapsed = timer.nsecsElapsed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out << program << " failed (" << process.exitCode() << ")\n";
        out.flush();
        std::exit(1);
    }
    return elapsed;
}

double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    if (argc < 3) {
        out << "usage: bench_backup <benchmark diary> <work folder> [runs]\n";
        return 2;
    }
    const QString source = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QDir folder(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
    const int runs = argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 5;
    QDir().mkpath(folder.path());
    const QString work = folder.filePath(QStringLiteral("bench-backup.qlrn"));
    const QString cpTarget = folder.filePath(QStringLiteral("cp.out"));
    const QString copyTarget = folder.filePath(QStringLiteral("bench-backup.qlrn.backup"));
    const QString gbakFile = folder.filePath(QStringLiteral("bench-backup.fbk"));
    const QString gbakRestored = folder.filePath(QStringLiteral("gbak-restored.qlrn"));
    const double megabytes = QFileInfo(source).size() / 1e6;

    TOptionsFrm options;
    options.FormCreate();
    InstallDatabaseUi();
    TDatabasesDM dm;
    dm.DataModuleCreate();
    auto *diary = new TDatabaseObject;
    diary->Protocol = QStringLiteral("Local");
    diary->Database = work;
    dm.DatabaseList.append(diary);

    QList<qint64> cp, cpSync, copy, pack, gbakBackup, gbakRestore;
    auto clean = [&] {
        for (const QString &file : {work, cpTarget, copyTarget, gbakFile, gbakRestored})
            QFile::remove(file);
    };
    for (int run = 0; run <= runs; ++run) {
        clean();
        QFile::copy(source, work);
        // The first round warms the page cache and the engine and is not counted.
        const qint64 cpTime = timeProcess(QStringLiteral("cp"), {work, cpTarget});
        QFile::remove(cpTarget);
        // The same with the copy on the disk before it ends, as ours is.
        const qint64 cpSyncTime
            = timeProcess(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync \"$1\""), work, cpTarget});

        dm.OpenDatabase(diary, true, false, false);
        if (!dm.connection.diary.isConnected()) {
            out << "the diary did not open\n";
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!CopyDiaryFile(dm.connection.diary, work, copyTarget, &error)) {
            out << "the copy failed: " << error << "\n";
            return 1;
        }
        const qint64 copyTime = timer.nsecsElapsed();
        timer.restart();
        if (!dm.PackDatabase()) {
            out << "the pack failed\n";
            return 1;
        }
        const qint64 packTime = timer.nsecsElapsed();
        dm.ConnectWithParams(nullptr, {}, {});

        // gbak shares this process's private root and lock folder (the
        // environment), and the diary is closed so that it may attach.
        const qint64 backupTime
            = timeProcess(QStringLiteral("gbak"),
                          {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), work, gbakFile});
        const qint64 restoreTime
            = timeProcess(QStringLiteral("gbak"),
                          {QStringLiteral("-c"), QStringLiteral("-page_size"), QStringLiteral("16384"),
                           QStringLiteral("-user"), QStringLiteral("SYSDBA"), gbakFile, gbakRestored});
        if (run == 0)
            continue;
        cp.append(cpTime);
        cpSync.append(cpSyncTime);
        copy.append(copyTime);
        pack.append(packTime);
        gbakBackup.append(backupTime);
        gbakRestore.append(restoreTime);
    }
    clean();
    const double gbakBoth = median(gbakBackup) + median(gbakRestore);
    out << "diary: " << megabytes << " MB; medians of " << runs << " runs\n";
    out << "cp, whole process: " << median(cp) << " s (" << megabytes / median(cp) << " MB/s)\n";
    out << "cp and sync of the copy, whole process: " << median(cpSync) << " s (" << megabytes / median(cpSync)
        << " MB/s)\n";
    out << "byte copy of the open diary (begin backup, copy, end backup, sync, rename): " << median(copy) << " s ("
        << megabytes / median(copy) << " MB/s)\n";
    out << "copy speed / cp speed: " << median(cp) / median(copy) << "\n";
    out << "copy speed / cp-and-sync speed: " << median(cpSync) / median(copy) << "\n";
    out << "pack (backup, restore, check, swap, reopen): " << median(pack) << " s\n";
    out << "gbak -b, whole process: " << median(gbakBackup) << " s\n";
    out << "gbak -c, whole process: " << median(gbakRestore) << " s\n";
    out << "pack / (gbak -b + gbak -c): " << median(pack) / gbakBoth << "\n";
    out.flush();
    return 0;
}
