// Times the main window's road on a large diary: start-up to a shown window,
// then selecting an entry (its load into the editor) and saving a changed
// entry, each as the median of 100.
//
//   bench_entrycycle <diary file made by bench_diary>
//   bench_entrycycle --startup <diary file> [rounds]
//
// With --startup it times, round by round and in turn, the start-up to the
// mapped main window on the display of DISPLAY and on the offscreen
// platform: the program Diary beside this benchmark, from its start until
// its main window "Quillora" is mapped (watched from outside with xdotool),
// and the same start-up road as above in a process of this benchmark, from
// its start until the shown window is exposed, once under X and once
// offscreen. Each ratio is the median of the per-round ratios.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "records/OpenEntry.h"
#include "settings/OptionsForm.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

QTextStream out(stdout);

double medianMs(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2) / 1e6;
}

double medianRatio(const QList<qint64> &a, const QList<qint64> &b)
{
    QList<double> ratios;
    for (qsizetype i = 0; i < a.size(); ++i)
        ratios.append(double(a.at(i)) / double(b.at(i)));
    std::sort(ratios.begin(), ratios.end());
    return ratios.at(ratios.size() / 2);
}

QProcessEnvironment platformEnvironment(const QString &platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return environment;
}

bool mainWindowMapped()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                  QStringLiteral("^Quillora$")});
    search.waitForFinished(-1);
    return search.exitCode() == 0 && !search.readAllStandardOutput().trimmed().isEmpty();
}

// The program itself, from its start until its main window is mapped; then
// it is asked to end and given the time to.
qint64 timeProgramToMappedWindow(const QString &program, const QString &path)
{
    QProcess diary;
    diary.setProcessEnvironment(platformEnvironment(QStringLiteral("xcb")));
    diary.setStandardOutputFile(QProcess::nullDevice());
    diary.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    diary.start(program, {path});
    qint64 mapped = -1;
    while (diary.state() != QProcess::NotRunning && timer.elapsed() < 120000) {
        if (mainWindowMapped()) {
            mapped = timer.nsecsElapsed();
            break;
        }
        QThread::msleep(10);
    }
    diary.terminate();
    if (!diary.waitForFinished(60000)) {
        diary.kill();
        diary.waitForFinished(-1);
    }
    return mapped;
}

// This benchmark's start-up road in a process of its own on the platform,
// from its start until it reports the exposed window.
qint64 timeBenchToExposedWindow(const QString &platform, const QString &path)
{
    QProcess child;
    child.setProcessEnvironment(platformEnvironment(platform));
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exposed-once"), path});
    qint64 exposed = -1;
    while (child.waitForReadyRead(120000))
        if (child.readAllStandardOutput().contains("exposed")) {
            exposed = timer.nsecsElapsed();
            break;
        }
    child.waitForFinished(-1);
    return exposed;
}

int compareStartUps(const QString &path, int rounds)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Diary"));
    QList<qint64> programX;
    QList<qint64> benchX;
    QList<qint64> benchOffscreen;
    for (int round = 0; round < rounds; ++round) {
        programX.append(timeProgramToMappedWindow(program, path));
        benchX.append(timeBenchToExposedWindow(QStringLiteral("xcb"), path));
        benchOffscreen.append(timeBenchToExposedWindow(QStringLiteral("offscreen"), path));
        out << "round " << round + 1 << ": Diary under X " << programX.last() / 1e9 << " s, start-up road under X "
            << benchX.last() / 1e9 << " s, offscreen " << benchOffscreen.last() / 1e9 << " s\n";
        out.flush();
        if (programX.last() < 0 || benchX.last() < 0 || benchOffscreen.last() < 0) {
            out << "a start-up did not reach its window\n";
            return 1;
        }
    }
    out << "medians of " << rounds << " rounds: Diary to the mapped window under X " << medianMs(programX) / 1e3
        << " s; start-up road to the exposed window under X " << medianMs(benchX) / 1e3 << " s, offscreen "
        << medianMs(benchOffscreen) / 1e3 << " s\n";
    out << "start-up road X / offscreen, median of the per-round ratios: " << medianRatio(benchX, benchOffscreen)
        << "\n";
    out << "Diary under X / start-up road offscreen, median of the per-round ratios: "
        << medianRatio(programX, benchOffscreen) << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer startUp;
    startUp.start();
    vcl::TApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_entrycycle <diary file made by bench_diary>\n"
               "       bench_entrycycle --startup <diary file> [rounds]\n";
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const bool startupMode = mode == QLatin1String("--startup");
    const bool exposedOnce = mode == QLatin1String("--exposed-once");
    const QString path
        = QFileInfo(QString::fromLocal8Bit(argv[(startupMode || exposedOnce) && argc > 2 ? 2 : 1])).absoluteFilePath();
    if (startupMode)
        return compareStartUps(path, argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : 5);
    auto *options = new TOptionsFrm;
    options->FormCreate();
    settings::Options().saveConfirmation = false;
    InstallDatabaseUi();
    auto *dm = new TDatabasesDM;
    dm->DataModuleCreate();
    auto *window = new TMainFrm;
    window->FormCreate(path);
    new TRichTextActionsDM;
    window->show();
    QCoreApplication::processEvents();
    if (exposedOnce) {
        QElapsedTimer waited;
        waited.start();
        while (!window->windowHandle()->isExposed() && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        out << "exposed " << startUp.nsecsElapsed() / 1e9 << " s\n";
        out.flush();
        std::fflush(stdout);
        delete window;
        delete dm;
        delete options;
        return 0;
    }
    const qint64 shown = startUp.nsecsElapsed();
    if (!dm->connection.diary.isConnected()) {
        out << "the diary did not open\n";
        return 1;
    }

    QList<QString> ids;
    {
        fb::Statement query(dm->connection.readTransaction,
                            QStringLiteral("Select first 100 ID from Diary where Type = 1 order by ID desc"));
        query.open();
        while (query.next())
            ids.append(QString::number(query.value(0).toInt()));
    }
    QList<qint64> loads;
    QList<qint64> saves;
    for (const QString &id : std::as_const(ids)) {
        QElapsedTimer timer;
        timer.start();
        LoadEntry(id, {});
        loads.append(timer.nsecsElapsed());
        window->entryEditor->moveCursor(QTextCursor::End);
        window->entryEditor->insertText(QStringLiteral(" More words."));
        window->entryEditorChanged();
        timer.restart();
        if (!SaveCurrentEntry(QString(), false, true))
            return 1;
        saves.append(timer.nsecsElapsed());
    }
    out << "start-up to a shown main window: " << shown / 1e9 << " s\n";
    out << "select an entry (load into the editor), median of " << loads.size() << ": " << medianMs(loads) << " ms\n";
    out << "save a changed entry, median of " << saves.size() << ": " << medianMs(saves) << " ms\n";
    out.flush();
    delete window;
    delete dm;
    delete options;
    return 0;
}
