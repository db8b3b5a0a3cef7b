// Times the export of a whole diary to a new diary file beside the engine's
// own copy of the same file: a gbak backup followed by a restore.
//
//   bench_export <diary file> [runs]            both in turn, as whole processes
//   bench_export --once <diary file> <new file> one export, for timing from outside
//
// The diary is the one bench_diary makes (2,000 folders, 100,000 entries).

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "exchange/ExportForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "records/DiaryView.h"
#include "settings/OptionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTextStream>

#include <algorithm>

namespace {

// One program plays two roles here. Started with a diary path, main runs rounds in which it
// launches its own executable with --once and then gbak twice, so that both sides are timed as
// whole processes, start-up included. Started with --once, exportOnce drives the real export
// dialog without a user and reports the outcome through its exit code. The child's printed timings
// are discarded by timeProcess, so they show only when --once is run directly.
QTextStream out(stdout);

// The export as the dialog runs it: the root with its subfolders into the new file.
int exportOnce(const QString &diaryPath, const QString &newPath)
{
    QElapsedTimer opening;
    opening.start();
    TOptionsFrm options;
    options.FormCreate();
    InstallDatabaseUi();
    TDatabasesDM dm;
    dm.DataModuleCreate();
    TDiaryView view;
    dm.Host = &view;
    auto *diary = new TDatabaseObject;
    diary->Protocol = QStringLiteral("Local");
    diary->Database = diaryPath;
    dm.DatabaseList.append(diary);
    dm.OpenDatabase(diary, true, true, false);
    if (!dm.connection.diary.isConnected())
        return 1;
    // Opening the diary built its tree, as in the program.
    view.dxTreeDiary->SelectOnly(view.dxTreeDiary->Root());
    // The parent deletes the exported file only after the last round, so from the second round on
    // the previous result is still here.
    QFile::remove(newPath);
    out << "options, diary and tree: " << opening.nsecsElapsed() / 1e9 << " s\n";

    QElapsedTimer timer;
    timer.start();
    auto *form = new TExportFrm;
    form->show();
    form->formatComboBox->setCurrentIndex(3);
    form->NewDiaryPath = newPath;
    form->ExportFolder = QFileInfo(newPath).absolutePath() + QLatin1Char('/');
    form->pathButtonEdit->setText(newPath);
    form->selectedFolderRadioButton->setChecked(true);
    form->includeSubfoldersCheckBox->setChecked(true);
    // The answer has to be set before the click, because the export reports its end in a message
    // box and nobody is there to close it.
    vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
    form->exportButtonClick();
    // Success is judged by the exact text of the last message box, so a changed or translated
    // wording would turn a good export into exit code 1.
    const bool done = vcl::MessageBox::lastText() == QLatin1String("Operation completed successfully.");
    delete ExportFrm;
    out << "export: " << timer.nsecsElapsed() / 1e9 << " s inside the process, " << (done ? "completed" : "FAILED: ")
        << (done ? QString() : vcl::MessageBox::lastText()) << "\n";
    out.flush();
    // The view is declared after dm and is destroyed first; clearing Host keeps dm from holding a
    // pointer to it.
    dm.Host = nullptr;
    timer.restart();
    dm.connection.closeDiary();
    out << "closing the diary: " << timer.nsecsElapsed() / 1e9 << " s\n";
    return done ? 0 : 1;
}

qint64 timeProcess(const QString &program, const QStringList &arguments, bool &ok)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    // -1 lifts the default limit of 30 seconds, which a large diary could exceed.
    process.waitForFinished(-1);
    // A crash or a nonzero exit code clears ok, and no later success sets it again.
    ok = ok && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return timer.nsecsElapsed();
}

// Sorts its own copy and needs at least one value. An even count gives the upper middle: of 4
// values, index 2, the third smallest.
template<typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--once"))
        return exportOnce(QFileInfo(args.at(2)).absoluteFilePath(), QFileInfo(args.at(3)).absoluteFilePath());
    if (args.size() < 2 || !QFileInfo::exists(args.at(1))) {
        out << "usage: bench_export <diary file made by bench_diary> [runs]\n";
        return 2;
    }
    const QString diary = QFileInfo(args.at(1)).absoluteFilePath();
    // Text that is no number converts to 0 and is raised to 1, so the lists given to median are
    // never empty.
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;
    const QString folder = QFileInfo(diary).absolutePath();
    const QString exported = QDir(folder).filePath(QStringLiteral("bench_export_new.qlrn"));
    const QString backup = QDir(folder).filePath(QStringLiteral("bench_export.fbk"));
    const QString restored = QDir(folder).filePath(QStringLiteral("bench_export_restored.qlrn"));
    // The machine may be shared: each round runs both, one after the other,
    // and the ratio is taken per round.
    QList<qint64> exportTimes;
    QList<qint64> gbakTimes;
    QList<double> ratios;
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
        exportTimes.append(timeProcess(app.applicationFilePath(), {QStringLiteral("--once"), diary, exported}, ok));
        QFile::remove(backup);
        // gbak -c refuses to create a database over an existing file, so the last round's copy
        // must go first.
        QFile::remove(restored);
        qint64 gbak
            = timeProcess(QStringLiteral("gbak"),
                          {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), diary, backup}, ok);
        gbak += timeProcess(QStringLiteral("gbak"),
                            {QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), backup, restored},
                            ok);
        gbakTimes.append(gbak);
        // Below 1 the export was faster: 30 s against 20 s gives 1.5.
        ratios.append(double(exportTimes.last()) / double(gbak));
        out << "round " << run + 1 << ": export " << exportTimes.last() / 1e9 << " s, gbak " << gbak / 1e9
            << " s, ratio " << ratios.last() << "\n";
        out.flush();
    }
    out << "export of the whole diary to a new diary, whole process: " << median(exportTimes) / 1e9 << " s\n";
    out << "gbak -b and gbak -c of the same file, whole processes: " << median(gbakTimes) / 1e9 << " s\n";
    // This can differ from the quotient of the two medians: exports of 10, 12 and 30 s against 10,
    // 20 and 15 s give ratios 1, 0.6 and 2, median 1, while 12 / 15 is 0.8.
    out << "export / gbak, median of the rounds' ratios: " << median(ratios) << "\n";
    // The sizes must be read before the files are removed below.
    out << "new diary " << QFileInfo(exported).size() / (1024.0 * 1024.0) << " MiB, restored copy "
        << QFileInfo(restored).size() / (1024.0 * 1024.0) << " MiB\n";
    QFile::remove(backup);
    QFile::remove(restored);
    QFile::remove(exported);
    return ok ? 0 : 1;
}
