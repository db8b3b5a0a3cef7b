// Times two records operations on a copy of the benchmark diary, from the
// call to the updated tree, beside the same statements run by isql-fb:
//
//   - 10,000 entries of one folder moved into "Deleted Items" (MoveTreeNodes);
//   - a folder of 10,000 entries in "Deleted Items" deleted for good
//     (DeleteFolderPermanently).
//
//   bench_treeops [--window] <benchmark diary made by bench_diary> [runs]
//
// With --window the main window does both through its Delete and Delete
// Folder commands (the confirmation answered with OK), its focus handler
// included.
//
// Every run works on fresh copies of the diary; the diary given is only read.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/DeleteConfirmationForm.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "records/AccessLists.h"
#include "records/DiaryView.h"
#include "records/MoveRecords.h"
#include "records/PermanentDelete.h"
#include "records/RecordQueries.h"
#include "records/TreeLoading.h"
#include "settings/OptionsForm.h"
#include "settings/ProgramOptions.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextStream>

#include <algorithm>

namespace {

// The IDs are given explicitly in the INSERT of prepare, and lie far above the entry IDs used
// here, which end at 22000.
constexpr int MovedFolderId = 900001;
constexpr int DeletedFolderId = 900002;
constexpr int BatchEntries = 10000;
// The bench diary's entries start after its 2,000 folders.
constexpr int FirstMovedEntry = 2001;
// The two entry ranges adjoin without overlapping: 2001 to 12000 is moved, 12001 to 22000 is
// deleted. The diary given must therefore hold entries with IDs up to 22000, or the count checks
// of a run fail.
constexpr int FirstDeletedEntry = FirstMovedEntry + BatchEntries;

// The stream is buffered, so each run's line is flushed explicitly to appear as soon as the run
// ends.
QTextStream out(stdout);

// Gives consecutive IDs with an exclusive end: idRange(2001, 10000) runs from 2001 to 12000. The
// scripts rely on this matching the inclusive BETWEEN bounds in prepare.
QList<qint64> idRange(int first, int count)
{
    QList<qint64> ids;
    ids.reserve(count);
    for (int id = first; id < first + count; ++id)
        ids.append(id);
    return ids;
}

// One folder of 10,000 entries at the top level, one in "Deleted Items".
void prepare(const DiaryConnection &diaryConnection, const QString &path)
{
    // A connection of its own, opened with the program's parameters and closed again at the end,
    // so that the copy is not held open when the timed code attaches to it.
    fb::Connection connection;
    connection.open(diaryConnection.LocalParams(path));
    fb::Transaction t(connection, fb::TransactionKind::Snapshot);
    t.start();
    const QDateTime now = QDateTime::currentDateTime();
    // Owner 0 stands for the top level and -1 for the bin. The sign of the owner also decides the
    // deletion columns below: the folder 900001 gets NULL in Deleted and Deleted_By, the folder
    // 900002 gets the current time and user 1.
    for (const auto &[id, owner] : {std::pair{MovedFolderId, 0}, std::pair{DeletedFolderId, -1}}) {
        fb::Statement insert(t,
                             QStringLiteral("INSERT INTO Diary (ID, Owner_ID, Created, Modified, Sort_No, "
                                            "FImage_Index, \"TYPE\", State, Title, Deleted, Deleted_By) VALUES "
                                            "(:ID, :Owner_ID, :Now, :Now, 1, 1, 0, :State, :Title, :Deleted, "
                                            ":Deleted_By)"));
        insert.setParam(QStringLiteral("ID"), id);
        insert.setParam(QStringLiteral("Owner_ID"), owner);
        insert.setParam(QStringLiteral("Now"), now);
        insert.setParam(QStringLiteral("State"), QStringLiteral("u1;\r\n"));
        insert.setParam(QStringLiteral("Title"), QStringLiteral("Bench folder %1").arg(id));
        insert.setParam(QStringLiteral("Deleted"), owner < 0 ? QVariant(now) : QVariant());
        insert.setParam(QStringLiteral("Deleted_By"), owner < 0 ? QVariant(1) : QVariant());
        insert.execute();
    }
    // BETWEEN includes both ends, hence the - 1 on the last ID: 2001 + 10000 - 1 = 12000. The
    // condition Type = 1 keeps folders, which are inserted above with type 0, out of the update.
    fb::Statement moved(t,
                        QStringLiteral("UPDATE Diary SET Owner_ID = :Owner_ID where Type = 1 and ID "
                                       "BETWEEN :First and :Last"));
    moved.setParam(QStringLiteral("Owner_ID"), MovedFolderId);
    moved.setParam(QStringLiteral("First"), FirstMovedEntry);
    moved.setParam(QStringLiteral("Last"), FirstMovedEntry + BatchEntries - 1);
    moved.execute();
    // Unlike the moved entries, these also get Deleted and Deleted_By, so that they carry the same
    // marks as the bin folder that owns them.
    fb::Statement binned(t,
                         QStringLiteral("UPDATE Diary SET Owner_ID = :Owner_ID, Deleted = :Deleted, Deleted_By "
                                        "= 1 where Type = 1 and ID BETWEEN :First and :Last"));
    binned.setParam(QStringLiteral("Owner_ID"), DeletedFolderId);
    binned.setParam(QStringLiteral("Deleted"), now);
    binned.setParam(QStringLiteral("First"), FirstDeletedEntry);
    binned.setParam(QStringLiteral("Last"), FirstDeletedEntry + BatchEntries - 1);
    binned.execute();
    // Both folders and both updates become visible together; the commit has to come before the
    // close for the timed code to find them.
    t.commit();
    connection.close();
}

// Replaces the working copy and prepares it. The name is the same each time, so the previous copy
// must already be closed by whoever used it; a failed copy ends the benchmark.
QString freshCopy(const QString &source, const QTemporaryDir &dir, const DiaryConnection &connection)
{
    const QString copy = dir.filePath(QStringLiteral("treeops.qlrn"));
    // QFile::copy does not overwrite an existing file, so from the second call on the old copy has
    // to go first.
    QFile::remove(copy);
    if (!QFile::copy(source, copy)) {
        out << "cannot copy " << source << "\n";
        out.flush();
        std::exit(1);
    }
    // QFile::copy takes over the permissions of the source, so the copy of a write-protected diary
    // could not be changed by prepare without this.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    prepare(connection, copy);
    return copy;
}

// The same statements the two operations send, as one transaction each.
QString moveScript(qint64 maxSortNo)
{
    // Sets the generator to maxSortNo whatever it held before: the inner GEN_ID with step 0 reads
    // the current value, and the outer one steps by the difference. From 100 to 250, for instance,
    // the step is 150. The updates below then draw their sort numbers from there.
    QString sql
        = QStringLiteral("SELECT GEN_ID(G_SORT_NO, %1 - GEN_ID(G_SORT_NO, 0)) FROM RDB$DATABASE;\n").arg(maxSortNo);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Each batch goes as it is into an IN list, whose length Firebird limits; one statement is
    // written per batch.
    const QStringList batches = IdBatches(idRange(FirstMovedEntry, BatchEntries));
    for (const QString &batch : batches)
        sql += QStringLiteral("UPDATE Diary SET Owner_ID = -1, Deleted = '%1', Deleted_By = 1, Sort_No = NEXT VALUE "
                              "FOR G_SORT_NO where ID IN (%2) ;\n")
                   .arg(now, batch);
    // A second pass over the batches reads back the sort numbers the generator handed out, once
    // all the updates are done.
    for (const QString &batch : batches)
        sql += QStringLiteral("Select ID, Sort_No from Diary where ID IN (%1);\n").arg(batch);
    return sql + QStringLiteral("COMMIT;\n");
}

// Works from the leaves up: for each batch the attachments go before the entries that own them,
// and the folder itself goes last. The script can run on the copy that moveScript has changed,
// because the two use separate ID ranges.
QString deleteScript()
{
    QString sql = QStringLiteral("Select ID, Type from Diary where Owner_ID = %1;\n").arg(DeletedFolderId);
    const QStringList batches = IdBatches(idRange(FirstDeletedEntry, BatchEntries));
    for (const QString &batch : batches) {
        sql += QStringLiteral("DELETE from Attachments where Owner_ID IN (%1);\n").arg(batch);
        sql += QStringLiteral("DELETE from Diary where ID IN (%1);\n").arg(batch);
    }
    sql += QStringLiteral("DELETE from Diary where ID = %1;\n").arg(DeletedFolderId);
    return sql + QStringLiteral("COMMIT;\n");
}

// isql-fb as a whole process on `script`, which must use the same private
// root and lock folder as this process.
qint64 timeIsql(const QString &path, const QString &script, const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("script.sql"));
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(script.toUtf8());
    f.close();
    QProcess process;
    process.setProgram(QStringLiteral("isql-fb"));
    // With -bail isql stops at the first failing statement and ends with an error code, which the
    // exit code check below needs; otherwise a half-run script could pass for a fast one.
    process.setArguments({QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                          QStringLiteral("-bail"), QStringLiteral("-i"), file, path});
    // The rows of the SELECT statements are still fetched and printed, but discarded; only the
    // error stream is kept, for the message on failure.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // Started after the script is written, so the figure holds the process start, attach,
    // statements and detach, but not the writing of the file.
    timer.start();
    process.start();
    process.waitForFinished(-1);
    const qint64 elapsed = timer.nsecsElapsed();
    if (process.exitCode() != 0) {
        out << "isql-fb failed: " << process.readAllStandardError() << "\n";
        out.flush();
        std::exit(1);
    }
    return elapsed;
}

struct RunFigures
{
    // Both figures are in nanoseconds; median and the output lines turn them into seconds.
    qint64 move = 0;
    qint64 remove = 0;
};

// Reports a failure and hands the condition back instead of exiting, so that a run can print all
// its failed checks before it stops.
bool check(bool condition, const char *what)
{
    if (!condition)
        out << "check failed: " << what << "\n";
    return condition;
}

// The user selected every entry of the folder and pressed Delete; then
// focused the folder in the bin and deleted it for good.
RunFigures runInProcess(TDatabasesDM &dm, const QString &path)
{
    RunFigures figures;
    TDiaryView view;
    // The host is a local of this function, so the pointer is reset before returning; left as it
    // is, it would dangle into the next run.
    dm.Host = &view;
    dm.connection.diary.open(dm.connection.LocalParams(path));
    dm.LoadUserRights(QStringLiteral("SYSDBA"));
    dm.LoadUsersList();
    TDiaryTree &tree = *view.dxTreeDiary;
    tree.resize(400, 900);
    tree.show();
    LoadDiaryTree(QStringLiteral("0"), QString::number(MovedFolderId));
    // Handles the events pending from showing and loading the tree now, so that they do not count
    // towards the move.
    QCoreApplication::processEvents();

    TDiaryTreeNode *folder = FindTreeNodeById(QString::number(MovedFolderId));
    TDiaryTreeNode *bin = FindTreeNodeById(QStringLiteral("-1"));
    QList<TDiaryTreeNode *> nodes;
    for (int i = 0; i < folder->Count(); ++i)
        nodes.append(folder->Item(i));
    tree.SelectOnly(nodes.first());
    // One range from the first to the last child selects all entries at once; both ends have to
    // lie under the same parent.
    tree.selectionModel()->select(
        QItemSelection(tree.Model()->indexOf(nodes.first()), tree.Model()->indexOf(nodes.last())),
        QItemSelectionModel::Select);
    QCoreApplication::processEvents();
    // The bin already holds the prepared folder and whatever the diary had there, so the check
    // afterwards compares the growth and not the total.
    const int binBefore = bin->Count();

    QElapsedTimer timer;
    timer.start();
    MoveTreeNodes(tree.SelectedNodes(), bin);
    // The events that the move leaves behind belong to the measured time, as the figure runs to
    // the updated tree.
    QCoreApplication::processEvents();
    figures.move = timer.nsecsElapsed();
    bool ok = check(nodes.size() == BatchEntries, "10,000 entries selected");
    // The check stands before && ok so that it is still carried out, and its message printed, when
    // an earlier one has failed.
    ok = check(bin->Count() == binBefore + BatchEntries, "the entries are in the bin") && ok;

    TDiaryTreeNode *doomed = FindTreeNodeById(QString::number(DeletedFolderId));
    tree.SelectOnly(doomed);
    // Set by hand, since this road has no main window whose focus handler is called as in
    // runInWindow.
    view.CurrentDiaryID = DeletedFolderId;
    QCoreApplication::processEvents();
    ok = check(doomed->Count() == BatchEntries, "the folder in the bin holds 10,000 entries") && ok;
    // Restarted only here, which leaves the selection of the folder and the checks out of the
    // delete figure.
    timer.restart();
    DeleteFolderPermanently(&tree, false);
    QCoreApplication::processEvents();
    figures.remove = timer.nsecsElapsed();
    ok = check(!FindTreeNodeById(QString::number(DeletedFolderId)), "the folder left the tree") && ok;
    // The first entry stands in for the whole range. The query needs the open diary, so it comes
    // before the close.
    ok = check(!RecordExists(QString::number(FirstDeletedEntry)), "its entries left the diary") && ok;
    dm.connection.readTransaction.commit();
    dm.connection.diary.close();
    dm.Host = nullptr;
    if (!ok)
        std::exit(1);
    return figures;
}

// The same through the main window's commands.
RunFigures runInWindow(TDatabasesDM &dm, const QString &path)
{
    RunFigures figures;
    auto *window = new TMainFrm;
    window->FormCreate(path);
    window->show();
    QCoreApplication::processEvents();
    TDiaryTree &tree = *window->dxTreeDiary;
    TDiaryTreeNode *folder = FindTreeNodeById(QString::number(MovedFolderId));
    TDiaryTreeNode *bin = FindTreeNodeById(QStringLiteral("-1"));
    const int binBefore = bin->Count();
    tree.SelectOnly(folder->GetFirstChild());
    // The handler is called directly and before the timer starts, so that the work of focusing the
    // first entry is not part of the move.
    window->dxTreeDiaryFocusedNodeChanged();
    tree.selectionModel()->select(
        QItemSelection(tree.Model()->indexOf(folder->GetFirstChild()), tree.Model()->indexOf(folder->GetLastChild())),
        QItemSelectionModel::Select);
    QCoreApplication::processEvents();
    bool ok = check(tree.SelectedNodes().size() == BatchEntries, "10,000 entries selected");

    // Nothing is set up to answer a question during the Delete click below, so the option is
    // turned off first.
    settings::Options().deleteConfirmation = false;
    QElapsedTimer timer;
    timer.start();
    window->dxBarButtonDeleteClick();
    QCoreApplication::processEvents();
    figures.move = timer.nsecsElapsed();
    ok = check(bin->Count() == binBefore + BatchEntries, "the entries are in the bin") && ok;

    tree.SelectOnly(FindTreeNodeById(QString::number(DeletedFolderId)));
    window->dxTreeDiaryFocusedNodeChanged();
    QCoreApplication::processEvents();
    // Timed from the OK of the confirmation.
    QTimer::singleShot(0, qApp, [&timer] {
        // Queued before the Delete Folder click, this runs in the event loop of the confirmation.
        // The restart drops the time spent building the dialog, and the click lets the command go
        // on.
        timer.restart();
        DeleteConfirmationFrm->okButton->click();
    });
    window->dxBarButtonDeleteFolderClick();
    QCoreApplication::processEvents();
    figures.remove = timer.nsecsElapsed();
    ok = check(!FindTreeNodeById(QString::number(DeletedFolderId)), "the folder left the tree") && ok;
    ok = check(!RecordExists(QString::number(FirstDeletedEntry)), "its entries left the diary") && ok;
    window->close();
    delete window;
    QCoreApplication::processEvents();
    // The diary may or may not still be open once the window is gone. If it is, it is closed here,
    // because the next freshCopy replaces the file.
    if (dm.connection.diary.isConnected()) {
        dm.connection.readTransaction.commit();
        dm.connection.diary.close();
    }
    if (!ok)
        std::exit(1);
    return figures;
}

// Takes a copy to sort, so the caller's run order stays. With an even count it gives the upper of
// the two middle values: of four, the third smallest. The list must not be empty, which the
// minimum of one run ensures.
double median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2) / 1e9;
}

} // namespace

// Each run measures the program and isql-fb on separate copies prepared alike, then the medians
// over the runs are compared. Returns 2 for a missing argument or diary; a failed run ends the
// process with 1.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Removing the option wherever it stands leaves the diary at index 0 and the number of runs at
    // index 1.
    const bool inWindow = arguments.removeAll(QStringLiteral("--window")) > 0;
    if (arguments.isEmpty()) {
        out << "usage: bench_treeops [--window] <benchmark diary> [runs]\n";
        return 2;
    }
    const QString source = QFileInfo(arguments.at(0)).absoluteFilePath();
    // Text that is not a number converts to 0 and is raised to 1 run; without the argument there
    // are 5.
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 5;
    if (!QFileInfo::exists(source)) {
        out << source << " does not exist: make it with bench_diary first\n";
        return 2;
    }
    TOptionsFrm options;
    options.FormCreate();
    InstallDatabaseUi();
    TDatabasesDM dm;
    dm.DataModuleCreate();
    if (inWindow)
        new TRichTextActionsDM;
    QTemporaryDir dir;

    QList<qint64> move;
    QList<qint64> remove;
    QList<qint64> sqlMove;
    QList<qint64> sqlRemove;
    QList<qint64> attach;
    for (int i = 0; i < runs; ++i) {
        const QString work = freshCopy(source, dir, dm.connection);
        const RunFigures figures = inWindow ? runInWindow(dm, work) : runInProcess(dm, work);
        move.append(figures.move);
        remove.append(figures.remove);

        // The program's run has used up the first copy, so isql gets a new one and starts from the
        // same rows.
        const QString copy = freshCopy(source, dir, dm.connection);
        // The bare COMMIT changes no rows, so this copy can still serve both scripts. It measures
        // what starting isql, attaching and detaching cost on their own.
        attach.append(timeIsql(copy, QStringLiteral("COMMIT;\n"), dir));
        // The bin's entries at the start of the run; GetMaxSortNo adds 1.
        dm.connection.diary.open(dm.connection.LocalParams(copy));
        // Asked through the program's own function, before moveScript changes the bin. The diary
        // is closed again before isql attaches.
        const qint64 maxSortNo = GetMaxSortNo(QStringLiteral("-1"), 1);
        dm.connection.readTransaction.commit();
        dm.connection.diary.close();
        sqlMove.append(timeIsql(copy, moveScript(maxSortNo), dir));
        sqlRemove.append(timeIsql(copy, deleteScript(), dir));
        out << "run " << i + 1 << ": move " << figures.move / 1e9 << " s, delete " << figures.remove / 1e9
            << " s; isql-fb move " << sqlMove.last() / 1e9 << " s, delete " << sqlRemove.last() / 1e9
            << " s, attach only " << attach.last() / 1e9 << " s\n";
        out.flush();
    }
    // Taking off the attach-only median leaves the time of the statements: 1.5 s less 0.3 s gives
    // 1.2 s. A program median of 2.4 s would then print a ratio of 2, meaning twice the time of
    // the plain SQL.
    const double sqlMoveNet = median(sqlMove) - median(attach);
    const double sqlRemoveNet = median(sqlRemove) - median(attach);
    out << "medians of " << runs << " runs\n";
    out << "move 10,000 entries into the bin, call to updated tree: " << median(move) << " s\n";
    out << "  isql-fb, whole process: " << median(sqlMove) << " s; less attach and detach: " << sqlMoveNet
        << " s; ratio " << median(move) / sqlMoveNet << "\n";
    out << "delete a folder of 10,000 entries for good, call to updated tree: " << median(remove) << " s\n";
    out << "  isql-fb, whole process: " << median(sqlRemove) << " s; less attach and detach: " << sqlRemoveNet
        << " s; ratio " << median(remove) / sqlRemoveNet << "\n";
    out << "isql-fb attach, commit, detach alone: " << median(attach) << " s\n";
    out.flush();
    return 0;
}
