// Fills a diary with synthetic entries and times reading the tree's columns
// for every row, through our data-access layer and through isql-fb.
//
//   bench_diary <diary file> [runs] [entries]
//
// The file is created and filled with the given number of entries (100,000
// when not given) when it does not exist yet; the figures are also given per
// entry, so that diaries of different sizes can be compared.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "records/DiaryView.h"
#include "records/TreeLoading.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "settings/OptionsForm.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>

namespace {

// fill() writes this many folder rows, and main() subtracts the same number from the rows read to
// get the entries; a diary filled with another value would give wrong figures per entry.
constexpr int Folders = 2000;
constexpr int DefaultEntries = 100000;
// Used both by readThroughLayer() and in the isql-fb script, so the two readers fetch the same
// columns.
const char *const TreeQuery = "Select ID, Owner_ID, Users, Type, Sort_No, FImage_Index, FImage, Title, State, "
                              "Diary_Date, Category, Has_Multimedia, Has_Attachment from Diary";

QTextStream out(stdout);

// Creates the diary through the database module, then inserts the rows over a connection of its
// own with one reused statement, committing every 1000 rows. Folders go in first, so that every
// owner ID an entry names already exists.
void fill(TDatabasesDM &dm, const QString &path, int entries)
{
    QElapsedTimer timer;
    timer.start();
    dm.CreateDatabase(QString(), QString(), path, true);
    fb::Connection connection;
    connection.open(dm.connection.LocalParams(path));
    fb::Transaction t(connection, fb::TransactionKind::Snapshot);
    fb::Statement insert(
        t,
        QStringLiteral("INSERT INTO Diary (ID, Owner_ID, Users, Created, Modified, Sort_No, FImage_Index, "
                       "\"TYPE\", State, Has_Attachment, Has_Multimedia, Title, Diary_Text, Diary_Date, "
                       "Category) VALUES (:ID, :Owner_ID, :Users, :Created, :Modified, :Sort_No, "
                       ":FImage_Index, :Type, :State, FALSE, FALSE, :Title, :Diary_Text, :Diary_Date, "
                       ":Category)"));
    // Each run of eight x's becomes the eight characters of "diary . ", so the text stays 2048
    // characters long: 256 repeats.
    const QString text = QString(2048, QLatin1Char('x'))
                             .replace(QRegularExpression(QStringLiteral("x{8}")), QStringLiteral("diary . "));
    const QDateTime stamp(QDate(2024, 1, 1), QTime(9, 0));
    int id = 0;
    int inBatch = 0;
    // Type 0 is a folder and type 1 an entry; text, date and category stay null for folders, and
    // State stays null for entries.
    auto row = [&](int owner, int type, const QString &title, int sortNo, const QDate &date) {
        // The commit that ends a batch leaves the transaction inactive, so the next row starts it
        // again.
        if (!t.isActive())
            t.start();
        // IDs run from 1 without gaps: the folders take 1 to 2000 and the entries follow from
        // 2001. The owner numbers computed below rely on this.
        insert.setParam(QStringLiteral("ID"), ++id);
        insert.setParam(QStringLiteral("Owner_ID"), owner);
        // The second user cycles through u2 to u8: ID 7 gives u2, ID 8 gives u3.
        insert.setParam(QStringLiteral("Users"), QStringLiteral("u1;\r\nu%1;\r\n").arg(id % 7 + 2));
        insert.setParam(QStringLiteral("Created"), stamp);
        insert.setParam(QStringLiteral("Modified"), stamp);
        insert.setParam(QStringLiteral("Sort_No"), sortNo);
        insert.setParam(QStringLiteral("FImage_Index"), type == 0 ? 1 : 0);
        insert.setParam(QStringLiteral("Type"), type);
        insert.setParam(QStringLiteral("State"), type == 0 ? QVariant(QStringLiteral("u1;\r\n")) : QVariant());
        insert.setParam(QStringLiteral("Title"), title);
        insert.setParam(QStringLiteral("Diary_Text"), type == 1 ? QVariant(text) : QVariant());
        // With a valid date and a null time, QDateTime takes midnight.
        insert.setParam(QStringLiteral("Diary_Date"), type == 1 ? QVariant(QDateTime(date, QTime())) : QVariant());
        insert.setParam(QStringLiteral("Category"),
                        type == 1 ? QVariant(QStringLiteral("c%1;\r\n").arg(id % 7 + 1)) : QVariant());
        insert.execute();
        if (++inBatch == 1000) {
            t.commit();
            inBatch = 0;
        }
    };
    // The first 20 folders are at the top with owner 0; the others go in turn under folders 1 to
    // 20. f = 20 gets owner 1, f = 39 owner 20 and f = 40 owner 1 again, which makes 99 subfolders
    // each.
    for (int f = 0; f < Folders; ++f)
        row(f < 20 ? 0 : (f % 20) + 1, 0, QStringLiteral("Folder %1").arg(f + 1), f + 1, QDate());
    // Deals the entries out over all folders: e = 1999 goes to folder 2000, e = 2000 back to
    // folder 1 with sort number 2. With 100,000 entries each folder gets 50. The dates start over
    // after 9000 days.
    for (int e = 0; e < entries; ++e)
        row(e % Folders + 1, 1, QStringLiteral("Entry %1 of the synthetic diary").arg(e + 1), e / Folders + 1,
            QDate(2000, 1, 1).addDays(e % 9000));
    // Stores the last, partly filled batch; when the row count is a multiple of 1000, the lambda
    // has already committed everything.
    if (t.isActive())
        t.commit();
    {
        // The rows brought their own IDs, so the generator has to be moved to the last one, or it
        // would hand out numbers already in use.
        fb::Statement(t, QStringLiteral("SET GENERATOR G_DIARY_ID TO %1").arg(id)).execute();
        t.commit();
    }
    connection.close();
    out << "fill: " << Folders << " folders, " << entries << " entries in " << timer.elapsed() / 1000.0 << " s\n";
    out << "file size: " << QFileInfo(path).size() / (1024.0 * 1024.0) << " MiB\n";
    out.flush();
}

// Returns nanoseconds from before the connection opens until after it closes, so connecting is
// part of the figure; the number of rows goes out through `rows`.
qint64 readThroughLayer(const DiaryConnection &diaryConnection, const QString &path, int &rows)
{
    QElapsedTimer timer;
    timer.start();
    fb::Connection connection;
    connection.open(diaryConnection.LocalParams(path));
    fb::Transaction t(connection, fb::TransactionKind::ReadCommittedReadOnly);
    fb::Statement query(t, QLatin1String(TreeQuery));
    query.open();
    rows = 0;
    qint64 checksum = 0;
    while (query.next()) {
        // Asks for every column of every row, so the time covers getting the values and not just
        // stepping through the rows.
        for (int i = 0; i < query.fieldCount(); ++i)
            checksum += query.value(i).isNull() ? 0 : 1;
        ++rows;
    }
    query.close();
    t.commit();
    connection.close();
    // The masked checksum is always 0, so the result is the elapsed time alone.
    return timer.nsecsElapsed() + (checksum & 0);
}

// Both readers are timed as whole processes, so each pays for loading the engine once.
qint64 timeProcess(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    // -1 waits without a time limit; the default of 30 seconds could cut off a long read.
    process.waitForFinished(-1);
    return timer.nsecsElapsed();
}

// Peak resident memory of this process in KiB.
qint64 peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Takes the number out of a line such as "VmHWM:   1234 kB": the label is six characters, and
    // the first word after trimming is the figure. The result is 0 when the file or the line is
    // not there.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Builds the whole diary tree and the calendar store once, as opening does.
int buildTreeOnce(TDatabasesDM &dm, const QString &path)
{
    TDiaryView view;
    dm.Host = &view;
    dm.connection.diary.open(dm.connection.LocalParams(path));
    dm.LoadUserRights(QStringLiteral("SYSDBA"));
    dm.LoadUsersList();
    // Started only after the diary is open and the rights and users are loaded, so it times
    // LoadDiaryTree() alone.
    QElapsedTimer timer;
    timer.start();
    LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
    const qint64 elapsed = timer.nsecsElapsed();
    // At least 1, as it is the divisor below; the exit code uses the real count, so a tree without
    // events ends with 1.
    const int events = std::max(1, view.calendarStorage.EventCount());
    // The peak covers the whole life of the process, so the bytes per event include start-up and
    // the engine, not just the tree.
    const double peakMiB = peakMemoryKiB() / 1024.0;
    out << "tree: " << view.dxTreeDiary->AbsoluteCount() << " nodes, " << view.calendarStorage.EventCount()
        << " events in " << elapsed / 1e9 << " s inside the process (" << elapsed / 1e3 / events
        << " us per event); peak memory " << peakMiB << " MiB (" << peakMiB * 1024.0 * 1024.0 / events
        << " bytes per event)\n";
    out.flush();
    // The view is local to this function, so the module must let go of it before it is destroyed.
    dm.Host = nullptr;
    return view.calendarStorage.EventCount() > 0 ? 0 : 1;
}

// Takes nanoseconds and returns seconds. It sorts its own copy, so the caller's list keeps its
// round order, which medianRatio() needs. An even count gives the upper of the two middle values:
// the third of four. The list must not be empty.
double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2) / 1e9;
}

// Median of the per-round ratios a / b: the rounds run in turn, so a load
// that comes and goes on the machine weighs on both sides of a round alike.
double medianRatio(const QList<qint64> &a, const QList<qint64> &b)
{
    QList<qint64> ratios;
    // Scaled by 1e9 to keep the fraction in an integer; median() divides it out again. 3 s against
    // 2 s is stored as 1500000000 and comes back as 1.5.
    for (qsizetype i = 0; i < a.size(); ++i)
        ratios.append(qint64(double(a.at(i)) / double(b.at(i)) * 1e9));
    return median(ratios);
}

} // namespace

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: bench_diary <diary file> [runs] [entries]\n";
        return 2;
    }
    // The two modes in which the program starts itself as a child process, to be timed as a whole.
    const bool readOnce = QString::fromLocal8Bit(argv[1]) == QLatin1String("--read-once");
    const bool treeOnce = QString::fromLocal8Bit(argv[1]) == QLatin1String("--tree-once");
    const bool once = readOnce || treeOnce;
    // In a child mode the path is the second argument, after the option.
    const QString path = QFileInfo(QString::fromLocal8Bit(argv[once && argc > 2 ? 2 : 1])).absoluteFilePath();
    // Text that is no number reads as 0 and is raised to 1, so the lists of times are never empty
    // when their median is taken.
    const int runs = !once && argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    const int entries = !once && argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt()) : DefaultEntries;

    TOptionsFrm options;
    options.FormCreate();
    InstallDatabaseUi();
    TDatabasesDM dm;
    dm.DataModuleCreate();
    // Both child modes return before the fill below, so a child process never creates a diary.
    if (treeOnce)
        return buildTreeOnce(dm, path);
    if (readOnce) {
        int rows = 0;
        readThroughLayer(dm.connection, path, rows);
        return rows > 0 ? 0 : 1;
    }
    // An existing diary is used as it is; the entries argument then has no effect.
    if (!QFileInfo::exists(path))
        fill(dm, path, entries);

    // isql-fb must use the same private root and lock folder as this process.
    QTemporaryFile script;
    script.open();
    // BLOBDISPLAY ALL makes isql-fb print the contents of blobs of every type, so it has to read
    // them as well.
    script.write(QByteArray("SET BLOBDISPLAY ALL;\n") + TreeQuery + ";\n");
    // Closing writes the text out, while the file itself stays until `script` is destroyed, so
    // isql-fb can open it by name in every round.
    script.close();

    const QStringList layerArgs{QStringLiteral("--read-once"), path};
    const QStringList treeArgs{QStringLiteral("--tree-once"), path};
    const QStringList isqlArgs{QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                               QStringLiteral("-i"), script.fileName(),       path};
    const QString self = QCoreApplication::applicationFilePath();
    QList<qint64> layer;
    QList<qint64> isql;
    QList<qint64> tree;
    int rows = 0;
    const qint64 inProcess = readThroughLayer(dm.connection, path, rows);
    // One run of each reader with its time thrown away, so that the first measured round does not
    // bear the cost of cold caches.
    timeProcess(self, layerArgs);
    timeProcess(QStringLiteral("isql-fb"), isqlArgs);
    // The readers take turns, so the same index in the three lists belongs to the same round;
    // medianRatio() pairs them by it.
    for (int i = 0; i < runs; ++i) {
        layer.append(timeProcess(self, layerArgs));
        isql.append(timeProcess(QStringLiteral("isql-fb"), isqlArgs));
        tree.append(timeProcess(self, treeArgs));
    }
    // The entries are the rows that are not folders.
    const int diaryEntries = std::max(1, rows - Folders);
    // Seconds to microseconds per entry: 0.5 s over 100,000 entries gives 5.
    const auto perEntry = [diaryEntries](double seconds) { return seconds * 1e6 / diaryEntries; };
    out << "rows read: " << rows << " (" << inProcess / 1e9 << " s inside this process)\n";
    out << "tree read through the layer (whole process), median of " << runs << ": " << median(layer) << " s, "
        << perEntry(median(layer)) << " us per entry\n";
    out << "same query through isql-fb (whole process), median of " << runs << ": " << median(isql) << " s, "
        << perEntry(median(isql)) << " us per entry\n";
    out << "layer / isql-fb, median of the per-round ratios: " << medianRatio(layer, isql) << "\n";
    out << "whole tree and calendar built (whole process), median of " << runs << ": " << median(tree) << " s, "
        << perEntry(median(tree)) << " us per entry\n";
    out << "tree / isql-fb, median of the per-round ratios: " << medianRatio(tree, isql) << "\n";
    out.flush();
    QProcess detail;
    // One more tree run, this time with its output kept: the timed runs sent theirs to the null
    // device, and the node count and peak memory are known only inside the child.
    detail.start(self, treeArgs);
    detail.waitForFinished(-1);
    out << detail.readAllStandardOutput();
    return 0;
}
