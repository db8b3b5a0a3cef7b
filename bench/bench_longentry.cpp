// Times long entries in the main window's entry editor: entries of 1, 5, 10
// and 50 MB of plain text (lines of about 70 characters) and a 5 MB entry
// with tables and 50 pictures. For each: opening the stored entry to the
// first paint, the focus going to the tree and back into the text, one key
// typed at the end, one character pasted, and the save; beside each, the
// longest stall of the main loop while the step and what it leaves to the
// loop ran (a timer posted every 10 ms), and the process's peak memory.
//
// The peer, run in turn with each size: the same text given to a bare
// QTextEdit::setPlainText and shown, with its focus round trip.
//
//   bench_longentry [size in MB ...]     (text sizes; default 1 5 10 50)
//   bench_longentry --make <diary> <bytes>  (a diary whose last entry is that long)
//
// Every case runs in processes of its own: one stores the entry, the next
// opens, edits and saves it, so that its peak is that of those steps. The
// diary and the settings live in a temporary folder of their own.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainForm.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/bench/BenchDocument.h"
#include "platform/vcl/Application.h"
#include "records/DiaryView.h"
#include "records/OpenEntry.h"
#include "settings/OptionsForm.h"

#include "bench/BenchText.h"
#include "bench/BenchWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <functional>

namespace {

QTextStream out(stdout);

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Watches the main loop: a timer every 10 ms; the longest gap between two
// of its ticks is the longest stall.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed());
            m_since.restart();
        });
    }

    // Runs the step from the event loop, then lets the loop run for the
    // settle time, and gives the step's own time.
    double run(const std::function<void()> &step, int settleMs = 1500)
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
        double seconds = 0;
        QTimer::singleShot(0, [&] {
            QElapsedTimer timer;
            timer.start();
            step();
            seconds = timer.nsecsElapsed() / 1e9;
        });
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < settleMs || seconds == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m_longest = std::max(m_longest, m_since.nsecsElapsed() - 10'000'000);
        m_timer.stop();
        return seconds;
    }

    [[nodiscard]] double longestSeconds() const { return std::max<qint64>(0, m_longest - 10'000'000) / 1e9; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

void report(const char *what, double seconds, const StallWatch &watch)
{
    out << what << ' ' << seconds << ' ' << watch.longestSeconds() << '\n';
    out.flush();
}

// The rest of the layout runs from the event loop; the other steps are
// timed once it is done, or after two minutes (reported as "unfinished").
void reportLayout(QTextEdit *edit, StallWatch &watch)
{
    QElapsedTimer timer;
    timer.start();
    const QTextBlock last = edit->document()->lastBlock();
    const double seconds = watch.run(
        [&] {
            while (last.layout()->lineCount() == 0 && timer.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        },
        10);
    report(last.layout()->lineCount() == 0 ? "unfinished" : "layout", seconds, watch);
}

void sendKey(QWidget *to, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

// The bare widget: setPlainText and the first paint, then the focus round trip.
int runPeer(qsizetype bytes)
{
    const QString text = bench::plainText(bytes);
    QWidget window;
    auto *other = new QTextEdit(&window);
    auto *edit = new QTextEdit(&window);
    other->setGeometry(0, 0, 200, 900);
    edit->setGeometry(200, 0, 1000, 900);
    window.resize(1200, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    StallWatch watch;
    report("open", watch.run([&] {
        edit->setPlainText(text);
        edit->viewport()->repaint();
    }),
           watch);
    reportLayout(edit, watch);
    report("focus", watch.run([&] {
        other->setFocus();
        QCoreApplication::processEvents();
        edit->setFocus();
        QCoreApplication::processEvents();
        edit->viewport()->repaint();
    }),
           watch);
    out << "peak " << peakKilobytes() << '\n';
    return 0;
}

// Stores an entry of that many bytes in a new diary at the path, with the
// real entry editor page; prints its ID.
int storeEntry(const QString &diaryPath, qsizetype bytes, bool rich)
{
    const bench::MainWindowOnDiary diary(QFileInfo(diaryPath).absoluteFilePath(), out);
    if (!diary.ok())
        return 1;
    TMainFrm *window = diary.window;
    richtext::RichEditor *editor = window->EntryEditorPage->entryRichEditor;
    richtext::RichDocument document;
    if (rich)
        document = richtext::bench::document(int(bytes / 400));
    else
        document = richtext::PlainText::read(bench::plainText(bytes).toUtf8());
    editor->setRichDocument(document);
    editor->setModified(true);
    window->entryEditorChanged();
    if (!SaveCurrentEntry(QString(), false, true)) {
        out << "the entry could not be stored\n";
        return 1;
    }
    editor->setModified(false);
    out << "id " << window->CurrentEntryID << '\n';
    return 0;
}

// The real entry editor page on the diary that storeEntry made, in a process
// of its own, so that its peak is that of opening, editing and saving: the
// entry is opened from the diary and edited.
int runProgram(const QString &diaryPath, const QString &id)
{
    const bench::MainWindowOnDiary diary(QFileInfo(diaryPath).absoluteFilePath(), out, false);
    if (!diary.ok())
        return 1;
    TMainFrm *window = diary.window;
    richtext::RichEditor *editor = window->EntryEditorPage->entryRichEditor;
    LoadEntry(QString(), QDate(2001, 1, 1));
    QCoreApplication::processEvents();

    StallWatch watch;
    report("open",
           watch.run(
               [&] {
                   LoadEntry(id, {});
                   editor->viewport()->repaint();
               },
               10),
           watch);
    reportLayout(editor, watch);
    editor->setFocus();
    QCoreApplication::processEvents();
    report("focus", watch.run([&] {
        window->dxTreeDiary->setFocus();
        QCoreApplication::processEvents();
        editor->setFocus();
        QCoreApplication::processEvents();
        editor->viewport()->repaint();
    }),
           watch);
    editor->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    report("key", watch.run([&] {
        sendKey(editor, Qt::Key_A, QStringLiteral("a"));
        editor->viewport()->repaint();
    }),
           watch);
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    QAction *paste = RichTextActionsDM->Action(QStringLiteral("rvActionPaste1"));
    RichTextActionsDM->SetTargetEditor(editor);
    report("paste", watch.run([&] {
        paste->trigger();
        editor->viewport()->repaint();
    }),
           watch);
    bool saved = false;
    report("save", watch.run([&] { saved = SaveCurrentEntry(QString(), false, true); }, 3000), watch);
    if (!saved) {
        out << "the entry could not be saved\n";
        return 1;
    }
    out << "peak " << peakKilobytes() << '\n';
    out.flush();
    editor->setModified(false);
    return 0;
}

struct Figures
{
    QMap<QString, std::pair<double, double>> steps;
    long peak = 0;
};

Figures runChild(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    Figures figures;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() == 3)
            figures.steps[fields.at(0)] = {fields.at(1).toDouble(), fields.at(2).toDouble()};
        else if (fields.size() == 2 && fields.at(0) == QLatin1String("peak"))
            figures.peak = fields.at(1).toLong();
        else if (!line.isEmpty())
            out << "  " << line << '\n';
    }
    return figures;
}

// One process stores the entry in a diary of its own, the next one opens
// and edits it.
Figures runStored(const QString &bytes, bool rich)
{
    QTemporaryDir folder;
    const QString diaryPath = folder.filePath(QStringLiteral("bench-longentry.qlrn"));
    // Both processes keep their settings beside the diary.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    QProcess store;
    store.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    store.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--store"), diaryPath, bytes, rich ? QStringLiteral("rich") : QStringLiteral("text")});
    store.waitForFinished(-1);
    const QString stored = QString::fromUtf8(store.readAllStandardOutput()).trimmed();
    if (!stored.startsWith(QLatin1String("id "))) {
        out << "  " << stored << '\n';
        return {};
    }
    return runChild({QStringLiteral("--open"), diaryPath, stored.mid(3)});
}

void print(const QString &name, const Figures &figures)
{
    out << name << ':';
    for (const char *step : {"open", "layout", "unfinished", "focus", "key", "paste", "save"}) {
        const auto found = figures.steps.constFind(QLatin1String(step));
        if (found != figures.steps.cend())
            out << ' ' << step << ' ' << qRound(found->first * 1000) << " ms (stall " << qRound(found->second * 1000)
                << ")";
    }
    out << "; peak " << figures.peak / 1024 << " MB\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--peer"))
        return runPeer(arguments.at(1).toLongLong());
    if (arguments.size() == 4 && arguments.at(0) == QLatin1String("--store"))
        return storeEntry(arguments.at(1), arguments.at(2).toLongLong(), arguments.at(3) == QLatin1String("rich"));
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--open"))
        return runProgram(arguments.at(1), arguments.at(2));
    if (arguments.size() == 3 && arguments.at(0) == QLatin1String("--make")) {
        const QTemporaryDir settings;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.filePath(QStringLiteral("config"))));
        return storeEntry(arguments.at(1), arguments.at(2).toLongLong(), false);
    }

    QList<int> sizes;
    for (const QString &argument : arguments)
        sizes << std::max(1, argument.toInt());
    if (sizes.isEmpty())
        sizes = {1, 5, 10, 50};
    out << "long entries in the entry editor, times in ms (longest main-loop stall in brackets)\n";
    for (const int size : std::as_const(sizes)) {
        const QString bytes = QString::number(qsizetype(size) * 1024 * 1024);
        print(QStringLiteral("%1 MB text, entry editor").arg(size), runStored(bytes, false));
        print(QStringLiteral("%1 MB text, bare QTextEdit").arg(size), runChild({QStringLiteral("--peer"), bytes}));
    }
    print(QStringLiteral("5 MB with tables and 50 pictures, entry editor"),
          runStored(QString::number(5 * 1024 * 1024), true));
    return 0;
}
