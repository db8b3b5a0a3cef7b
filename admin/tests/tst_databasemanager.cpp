// The database manager on the embedded engine: the buttons each selection
// allows, the statistics of the open diary, the file cells, what closing
// writes back, and the commands that would destroy or hide the open diary.

#include "admin/DatabaseManagerForm.h"
#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "database/tests/PasswordPrompts.h"
#include "database/ui/DatabaseConnectionForm.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "records/DiaryTreeNode.h"
#include "records/TreeLoading.h"
#include "settings/Registry_functions.h"
#include "tests/support/RecordRows.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

using Column = TDatabaseManagerFrm::Column;

// The connection type the dialog comes up with is kept.
constexpr int KeepType = -2;

// Fills the next connection dialog that comes up and presses OK.
void answerConnectionDialog(int type, const QString &server, const QString &path)
{
    // The timer is made with new because this function returns before the dialog exists. It must
    // be called before the click that opens the dialog, as that click comes back only after the
    // dialog has closed. The timer deletes itself once it has answered.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, type, server, path] {
        // Other modal widgets and a dialog not yet visible are passed over, and the next tick
        // tries again. If no connection dialog comes, the timer stays alive and would answer a
        // later one.
        auto *dialog = qobject_cast<TDatabaseConnectionFrm *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the button is pressed, because the click may run further event loops in
        // which another tick would answer again.
        poll->stop();
        poll->deleteLater();
        dialog->databasePathButtonEdit->setText(path);
        // Index 0 is the local type and 1 the server type in these tests; -1 clears the selection,
        // as for an old-format file. KeepType is -2 so that it cannot be mixed up with that -1.
        if (type != KeepType)
            dialog->connectionTypeComboBox->setCurrentIndex(type);
        dialog->serverButtonEdit->setText(server);
        // The button is looked up by its object name, so renaming it in the dialog would make
        // findChild return null here.
        dialog->findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
    });
    poll->start(10);
}

// Reads by record number, which follows the order in which records were added and not the sorted
// order on screen; shownFiles gives the latter.
QStringList column(const TDatabaseManagerFrm &window, Column column)
{
    QStringList cells;
    for (int r = 0; r < window.recordCount(); ++r)
        cells.append(window.cell(r, column));
    return cells;
}

// Joins the two columns of a row with a space, so a whole row compares as one text such as
// "Attachments: 3".
QStringList statistics(const TDatabaseManagerFrm &window)
{
    QStringList rows;
    for (int i = 0; i < window.statisticsListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = window.statisticsListView->topLevelItem(i);
        rows.append(item->text(0) + QLatin1Char(' ') + item->text(1));
    }
    return rows;
}

// The two server setups open a local file and then set the server flag on the data module, so no
// server has to run for them.
enum class Setup { Nothing, OpenMissingAndServer, ListedNoneOpen, ServerUser, ServerAdministrator };

// How the diary open before a failed Open came to be open.
enum class Previous { Listed, MadeWithNew, Added };
// Why the Open of another record fails.
enum class Trouble { NotADiary, PasswordCancelled, ConversionCancelled, OtherJetFile };

QString oldFixture(const QString &name)
{
    return QStringLiteral(OLD_FIXTURES_DIR "/") + name;
}

} // namespace

// These stand outside the unnamed namespace because the macro specializes a Qt template and has to
// be used at global scope. The declarations let the enums be data columns.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Previous)
Q_DECLARE_METATYPE(Trouble)

class TestDatabaseManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Answers left over from an earlier test are dropped before the new environment is built.
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        m_env = std::make_unique<DiaryTestEnv>();
    }
    // The order matters. The manager window goes first, while the data module it works on still
    // exists. Host is cleared before the main window it may point to is destroyed, and the
    // environment that owns the data module goes last.
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        m_window.reset();
        m_env->dm->IsServerConnection = false;
        m_env->dm->Host = nullptr;
        m_main.reset();
        m_env.reset();
    }

    // Which record is focused and which buttons work, per list and open diary.
    void buttonStates_data()
    {
        // The states are listed in record order. A focus of -1 means that no record is focused,
        // and rowButtons covers both Remove and Open, which are enabled together in these rows.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("focused");
        QTest::addColumn<bool>("rowButtons");
        QTest::addColumn<bool>("pack");
        QTest::newRow("empty list") << Setup::Nothing << QStringList() << -1 << false << false;
        // A server diary is never tested for its file, even unreachable.
        QTest::newRow("open, missing, server")
            << Setup::OpenMissingAndServer << QStringList{"Not found", "Active", ""} << 1 << true << true;
        // b.qlrn is added before a.qlrn, so the first row in path order is a.qlrn, which is record
        // 1. With no diary open, Pack has nothing to work on and stays disabled.
        QTest::newRow("nothing open: first in path order")
            << Setup::ListedNoneOpen << QStringList{"", ""} << 1 << true << false;
        // Open and Remove work for a plain user; the only difference from the administrator row is
        // that Pack is disabled.
        QTest::newRow("server diary, plain user") << Setup::ServerUser << QStringList{"Active"} << 0 << true << false;
        QTest::newRow("server diary, administrator")
            << Setup::ServerAdministrator << QStringList{"Active"} << 0 << true << true;
    }
    void buttonStates()
    {
        QFETCH(Setup, setup);
        QFETCH(QStringList, states);
        QFETCH(int, focused);
        QFETCH(bool, rowButtons);
        QFETCH(bool, pack);
        TDatabasesDM &dm = *m_env->dm;
        switch (setup) {
        case Setup::Nothing:
            break;
        case Setup::OpenMissingAndServer: {
            // Listed without creating the file, which gives the state "Not found".
            listLocal(QStringLiteral("gone.qlrn"), false);
            dm.OpenDatabase(listLocal(QStringLiteral("open.qlrn"), true), true, true, false);
            auto *server = new TDatabaseObject;
            server->Protocol = QStringLiteral("TCPIP");
            // The address lies in a range reserved for documentation, so no server is expected to
            // answer there. The state cell must stay empty all the same.
            server->Server = QStringLiteral("192.0.2.1");
            server->Port = QStringLiteral("3050");
            server->Database = QStringLiteral("/srv/nowhere.qlrn");
            dm.DatabaseList.append(server);
            break;
        }
        case Setup::ListedNoneOpen:
            listLocal(QStringLiteral("b.qlrn"), true);
            listLocal(QStringLiteral("a.qlrn"), true);
            break;
        case Setup::ServerUser:
        case Setup::ServerAdministrator:
            dm.OpenDatabase(listLocal(QStringLiteral("shared.qlrn"), true), true, true, false);
            // Set after the open, so the local file is treated as a server diary when the manager
            // looks at it. Only then do the rights on the next line decide about Pack; cleanup
            // takes the flag back.
            dm.IsServerConnection = true;
            dm.rights.IsAdministrator = setup == Setup::ServerAdministrator;
            break;
        }
        // The window is built after the setup because it takes the records and the open diary from
        // the data module.
        showManager();
        QCOMPARE(column(*m_window, Column::StateColumn), states);
        QCOMPARE(m_window->focusedRecord(), focused);
        QCOMPARE(m_window->removeButton->isEnabled(), rowButtons);
        QCOMPARE(m_window->openButton->isEnabled(), rowButtons);
        QCOMPARE(m_window->packButton->isEnabled(), pack);
        // The five rows are records, deleted items, attachments, audio diaries and video diaries;
        // without a connection the list stays empty.
        QCOMPARE(m_window->statisticsListView->topLevelItemCount(), dm.connection.diary.isConnected() ? 5 : 0);
    }

    // Records in "Deleted Items" count there at every depth and never among
    // the others; attachments count over the whole diary.
    void recycleBinStatisticsAtDepth()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.OpenDatabase(listLocal(QStringLiteral("counted.qlrn"), true), true, true, false);
        fb::Connection &db = dm.connection.diary;
        // The first numbers are the id, the parent and the kind, where 0 is a folder and 1 a
        // record. Outside the bin this makes one folder (10) and two records (11 and 12).
        InsertRecord(db, {10, 0, 0, QStringLiteral("Work")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("kept")});
        InsertRecord(db, {12, 0, 1, QStringLiteral("top")});
        // Parent -1 is "Deleted Items". Entry 22 lies under 21, which lies under 20, which lies in
        // the bin, so a count of direct children alone would miss it. In all the bin holds the
        // records 22, 23 and 24 and the folders 20 and 21.
        InsertRecord(db, {20, -1, 0, QStringLiteral("binned folder"), {}, true});
        InsertRecord(db, {21, 20, 0, QStringLiteral("inner folder"), {}, true});
        InsertRecord(db, {22, 21, 1, QStringLiteral("deep one"), {}, true});
        InsertRecord(db, {23, 21, 1, QStringLiteral("deep two"), {}, true});
        InsertRecord(db, {24, -1, 1, QStringLiteral("binned entry"), {}, true});
        int id = 100;
        // Each pair is an owner and an attachment type. Type 2 occurs three times and gives
        // "Attachments: 3"; types 1 and 0 occur once each and give one audio and one video diary.
        // Owners 22 and 24 are in the bin and their attachments still count.
        for (const auto &[owner, type] : {std::pair{11, 2}, {11, 2}, {12, 1}, {22, 0}, {24, 2}})
            Exec(db,
                 QStringLiteral("insert into Attachments (ID, Owner_ID, \"TYPE\", Name, Att_Size) values "
                                "(%1, %2, %3, 'a', 1)")
                     .arg(id++)
                     .arg(owner)
                     .arg(type));
        showManager();
        QCOMPARE(statistics(*m_window),
                 (QStringList{"Records count: 2 records, 1 folders", "Deleted Items: 3 records, 2 folders",
                              "Attachments: 3", "Audio diaries: 1", "Video diaries: 1"}));
        QCOMPARE(m_window->fileTextEdit->text(), m_env->path(QStringLiteral("counted.qlrn")));
        // Only the unit is checked, since the size of a new diary file depends on the engine.
        QVERIFY2(m_window->sizeLabel->text().endsWith(QLatin1String(" KB"))
                     || m_window->sizeLabel->text().endsWith(QLatin1String(" MB")),
                 qPrintable(m_window->sizeLabel->text()));
    }

    // The file cell keeps the root and the file name and drops leading
    // folders first; a server record starts with its server.
    void fileCellShortening_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("path");
        // The room is given as a text, and the width of that text is the space the cell gets. The
        // rows therefore hold for whatever font the test runs with.
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("shown");
        const QString path = QStringLiteral("/home/anna/diaries/private/2026/notes.qlrn");
        QTest::newRow("fits") << "0"
                              << "" << path << path << path;
        // The room is exactly as wide as the expected text. The full path does not fit, dropping
        // "home" is enough, and the folders behind it must stay.
        QTest::newRow("one folder dropped") << "0"
                                            << "" << path << "/.../anna/diaries/private/2026/notes.qlrn"
                                            << "/.../anna/diaries/private/2026/notes.qlrn";
        QTest::newRow("all folders dropped") << "0"
                                             << "" << path << "/.../notes.qlrn"
                                             << "/.../notes.qlrn";
        // The server name and its colon take part of the width. With room for one folder, "home",
        // "anna", "diaries" and "private" are dropped and "2026" stays. Code "1" marks a server
        // record and "0" a local one.
        QTest::newRow("server prefix") << "1"
                                       << "diaryhost" << path << "diaryhost:/.../2026/notes.qlrn"
                                       << "diaryhost:/.../2026/notes.qlrn";
        // A local record ignores a server cell left over.
        QTest::newRow("local with server cell") << "0"
                                                << "diaryhost" << path << path << path;
    }
    void fileCellShortening()
    {
        QFETCH(QString, code);
        QFETCH(QString, server);
        QFETCH(QString, path);
        QFETCH(QString, room);
        QFETCH(QString, shown);
        // One metrics object measures the room and is also passed to the function, so both sides
        // work with the same widths.
        const QFontMetrics metrics(QApplication::font());
        QCOMPARE(DatabaseFileCellText(code, server, path, metrics, metrics.horizontalAdvance(room)), shown);
    }

    // The grid shows paths in order, closing writes the records in the order
    // they were appended, with remembered passwords protected in the store.
    void closingWritesBackInListOrder()
    {
        TDatabasesDM &dm = *m_env->dm;
        // Added first although its name sorts last among the local files, so that list order and
        // path order differ.
        TDatabaseObject *open = listLocal(QStringLiteral("z.qlrn"), true);
        auto *server = new TDatabaseObject;
        server->Protocol = QStringLiteral("TCPIP");
        server->Server = QStringLiteral("192.0.2.1");
        server->Port = QStringLiteral("3050");
        server->Database = QStringLiteral("/srv/b.qlrn");
        server->User_Name = QStringLiteral("anna");
        server->Password = QStringLiteral("remembered secret");
        // The password is expected back after reloading, so the record has to be marked as one
        // whose password is remembered.
        server->RememberPassword = true;
        dm.DatabaseList.append(server);
        dm.OpenDatabase(open, true, true, false);
        showManager();
        // The answer is prepared before the click, because the click does not return while the
        // dialog is open. The file m.qlrn is not created; adding a record does not need it.
        answerConnectionDialog(0, {}, m_env->path(QStringLiteral("m.qlrn")));
        m_window->addButton->click();
        // The new record has number 2, after the two that were listed, wherever the sorted grid
        // shows it.
        QCOMPARE(m_window->focusedRecord(), 2);
        QStringList sorted{"/srv/b.qlrn", m_env->path("m.qlrn"), m_env->path("z.qlrn")};
        // The expected order is computed, because the folder of the environment is not known
        // beforehand and decides whether the server path comes before or after the local ones.
        // Letter case is ignored.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(shownFiles(), sorted);
        // The hidden cells never show: only the three first columns are visible.
        for (int c = Column::ServerColumn; c < Column::ColumnCount; ++c)
            QVERIFY(m_window->databasesTableView->isColumnHidden(c));

        // OK copies the grid back to DatabaseList and to the settings store; the checks below look
        // at both.
        m_window->okButton->click();
        QVERIFY(!m_window->isVisible());
        QStringList written;
        for (const TDatabaseObject *db : std::as_const(dm.DatabaseList))
            written.append(db->Database);
        QCOMPARE(written, (QStringList{m_env->path("z.qlrn"), "/srv/b.qlrn", m_env->path("m.qlrn")}));

        // The password must not be readable in the stored settings, and the key ProtectedPassword
        // shows that it was stored in another form and not simply left out.
        const QByteArray stored = storedSettings();
        QVERIFY(!stored.contains("remembered secret"));
        QVERIFY(stored.contains("ProtectedPassword="));
        // Loading again from the store checks the whole way there and back. Record 1 is the server
        // record, and its password must come out in plain form.
        LoadDatabaseList(SettingsInRegistry());
        QCOMPARE(dm.DatabaseList.size(), 3);
        QCOMPARE(dm.DatabaseList.at(1)->Password, QStringLiteral("remembered secret"));
        QCOMPARE(dm.DatabaseList.at(2)->Protocol, QStringLiteral("Local"));
    }

    // Closing with no diary open asks first; Cancel keeps the window, OK
    // closes it without writing the grid back.
    void closingWithoutDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        // The file is created and listed but not opened, so no diary is connected when the window
        // closes.
        listLocal(QStringLiteral("kept.qlrn"), true);
        showManager();
        answerConnectionDialog(0, {}, m_env->path(QStringLiteral("added.qlrn")));
        m_window->addButton->click();
        QCOMPARE(m_window->recordCount(), 2);
        // Cancel must keep the window open, and the click can then be repeated with Ok.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        m_window->okButton->click();
        QVERIFY(m_window->isVisible());
        QVERIFY(vcl::MessageBox::lastText().startsWith(QLatin1String("Quillora is not connected to any database.")));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_window->okButton->click();
        QVERIFY(!m_window->isVisible());
        // The grid held two records at this point. The list still has one, so the record added in
        // the window was not written back.
        QCOMPARE(dm.DatabaseList.size(), 1);
    }

    // The open diary can be neither removed, nor overwritten by New, nor
    // edited; each refusal leaves the grid and the file as they were.
    void openDiaryRefusals_data()
    {
        // Each row names a button and the exact warning expected from it while the diary is open.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("warning");
        QTest::newRow("remove") << "remove"
                                << "You cannot remove the database while it is active.";
        QTest::newRow("new over it") << "new"
                                     << "Cannot overwrite active database.";
        QTest::newRow("edit") << "edit"
                              << "You cannot edit the database connection while it is active.";
    }
    void openDiaryRefusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, warning);
        TDatabasesDM &dm = *m_env->dm;
        TDatabaseObject *open = listLocal(QStringLiteral("open.qlrn"), true);
        dm.OpenDatabase(open, true, true, false);
        // This entry is the proof that the file was not replaced: a new diary over the same path
        // would not hold it.
        InsertRecord(dm.connection.diary, {10, 0, 1, QStringLiteral("must stay")});
        const QString file = open->Database;
        showManager();
        QCOMPARE(m_window->cell(0, Column::StateColumn), QStringLiteral("Active"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        if (command == QLatin1String("remove")) {
            m_window->removeButton->click();
        } else if (command == QLatin1String("new")) {
            // New is pointed at the path of the open diary itself. Remove and Edit need no dialog
            // answer, because here they are refused before one is wanted.
            answerConnectionDialog(0, {}, file);
            m_window->newButton->click();
        } else {
            m_window->editButton->click();
        }
        QCOMPARE(vcl::MessageBox::lastText(), warning);
        QCOMPARE(m_window->recordCount(), 1);
        QCOMPARE(m_window->cell(0, Column::StateColumn), QStringLiteral("Active"));
        // The grid may look unchanged while the connection is lost, so the data module and the
        // entry in the file are checked as well.
        QVERIFY(dm.IsActiveDatabase(open));
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select Title from Diary where ID = 10")).toString(),
                 QStringLiteral("must stay"));
        // A refused New must not leave a temporary diary behind in TmpFiles either.
        QVERIFY(!QFile::exists(vcl::ProgramPath(QStringLiteral("TmpFiles/tmp.qlrn"))));
    }

    // New over a listed missing diary creates it, reuses its record and
    // opens it; with the server type the server must make it, so a server
    // that does not answer leaves no file behind.
    void newDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.OpenDatabase(listLocal(QStringLiteral("first.qlrn"), true), true, true, false);
        // Listed but not created, so that New can later be pointed at a record whose file is
        // missing.
        listLocal(QStringLiteral("Missing.qlrn"), false);
        showManager();
        QCOMPARE(m_window->cell(1, Column::StateColumn), QStringLiteral("Not found"));

        // The path lies in the test's own folder, so a diary wrongly made as a local file would be
        // found by the check below.
        const QString unreachable = m_env->path(QStringLiteral("on-server.qlrn"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The server text holds a host and, after the slash, a port: this machine and port 1,
        // where no database server is expected.
        answerConnectionDialog(1, QStringLiteral("127.0.0.1/1"), unreachable);
        m_window->newButton->click();
        QVERIFY2(vcl::MessageBox::lastText().startsWith(QLatin1String("Cannot create a new database.")),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(!QFile::exists(unreachable));
        // The failed New must not add a record for a diary that does not exist.
        QCOMPARE(m_window->recordCount(), 2);

        const QString listed = m_env->path(QStringLiteral("Missing.qlrn"));
        // The same path as the listed record, now with the local type. The count stays at 2,
        // because that record is reused, and the open diary moves from record 0 to record 1.
        answerConnectionDialog(0, {}, listed);
        m_window->newButton->click();
        QVERIFY(QFileInfo::exists(listed));
        QCOMPARE(m_window->recordCount(), 2);
        QCOMPARE(column(*m_window, Column::StateColumn), (QStringList{"", "Active"}));
        QCOMPARE(dm.connection.diaryParams.database, listed);
        QCOMPARE(m_window->focusedRecord(), 1);
        QCOMPARE(m_window->fileTextEdit->text(), listed);

        // Without a type chosen the new diary is a local one.
        const QString untouched = m_env->path(QStringLiteral("untouched.qlrn"));
        // The type box is left as the dialog shows it; the protocol cell must then be "0", the
        // local type.
        answerConnectionDialog(KeepType, {}, untouched);
        m_window->newButton->click();
        QCOMPARE(m_window->recordCount(), 3);
        QCOMPARE(m_window->cell(2, Column::ProtocolColumn), QStringLiteral("0"));
        QCOMPARE(m_window->cell(2, Column::StateColumn), QStringLiteral("Active"));
        QCOMPARE(dm.connection.diaryParams.database, untouched);
    }

    // Open from the grid switches the real main window to the chosen diary
    // and moves "Active"; the window stays open.
    void openFromGridInMainWindow()
    {
        TDatabasesDM &dm = *m_env->dm;
        m_main = std::make_unique<TMainFrm>();
        // Host ties the data module to the main window, so that opening a diary from the grid
        // reaches its tree; cleanup clears it before the window is destroyed.
        dm.Host = m_main.get();
        TDatabaseObject *first = listLocal(QStringLiteral("first.qlrn"), true);
        TDatabaseObject *second = listLocal(QStringLiteral("second.qlrn"), true);
        // Both diaries get an entry with id 10 but different titles, so the caption of node 10
        // tells which diary the tree shows. The first one is opened last and is the active one
        // when the manager appears.
        dm.OpenDatabase(second, true, true, false);
        InsertRecord(dm.connection.diary, {10, 0, 1, QStringLiteral("only in the second")});
        dm.OpenDatabase(first, true, true, false);
        InsertRecord(dm.connection.diary, {10, 0, 1, QStringLiteral("only in the first")});
        // The entry was inserted straight into the database, so the tree has to be loaded before
        // the node can be found.
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        QCOMPARE(FindTreeNodeById(QStringLiteral("10"))->Caption, QStringLiteral("only in the first"));

        showManager();
        QCOMPARE(column(*m_window, Column::StateColumn), (QStringList{"Active", ""}));
        // Open acts on the focused record, which would otherwise be that of the open diary.
        m_window->focusRecord(1);
        m_window->openButton->click();
        QVERIFY(m_window->isVisible());
        QCOMPARE(column(*m_window, Column::StateColumn), (QStringList{"", "Active"}));
        QVERIFY(dm.IsActiveDatabase(second));
        // The switch has to reach several places: the active record, the current path, the file
        // box of the manager and the tree in the main window.
        QCOMPARE(dm.CurrentDatabasePath, second->Database);
        QCOMPARE(m_window->fileTextEdit->text(), second->Database);
        QCOMPARE(FindTreeNodeById(QStringLiteral("10"))->Caption, QStringLiteral("only in the second"));

        // A missing file is refused before the open diary is closed.
        QFile::remove(first->Database);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The file was removed after the grid was filled, so its absence can only be noticed when
        // Open is clicked.
        m_window->focusRecord(0);
        m_window->openButton->click();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Database not found."));
        QVERIFY(dm.IsActiveDatabase(second));
    }

    // Add and Edit keep one record per diary: Add takes a listed path that
    // differs only in letter case, gives an old-format file no type and does
    // not test the file; Edit refuses a duplicate and empties what belonged
    // to the old connection.
    void addAndEdit()
    {
        TDatabasesDM &dm = *m_env->dm;
        listLocal(QStringLiteral("a.qlrn"), true);
        // This record carries a login and a Dropbox path so that the edit at the end has something
        // to empty.
        auto *server = new TDatabaseObject;
        server->Protocol = QStringLiteral("TCPIP");
        server->Server = QStringLiteral("192.0.2.1");
        server->Port = QStringLiteral("3050");
        server->Database = QStringLiteral("/srv/shared.qlrn");
        server->User_Name = QStringLiteral("anna");
        server->Password = QStringLiteral("secret");
        server->DropboxPath = QStringLiteral("shared.qlrn");
        dm.DatabaseList.append(server);
        showManager();

        // Add finds a.qlrn despite the different letter case. The count stays at 2 and the focus
        // moves to the record that was found.
        answerConnectionDialog(0, {}, m_env->path(QStringLiteral("A.QLRN")));
        m_window->addButton->click();
        QCOMPARE(m_window->recordCount(), 2);
        QCOMPARE(m_window->focusedRecord(), 0);

        // Type -1 leaves the dialog without a type, and the protocol cell then holds "-1", the
        // mark of an old-format file.
        answerConnectionDialog(-1, {}, m_env->path(QStringLiteral("old.qlrv")));
        m_window->addButton->click();
        answerConnectionDialog(0, {}, m_env->path(QStringLiteral("later.qlrn")));
        m_window->addButton->click();
        QCOMPARE(column(*m_window, Column::ProtocolColumn), (QStringList{"0", "1", "-1", "0"}));
        // Neither old.qlrv nor later.qlrn exists, yet their states are empty and not "Not found",
        // because Add does not look for the file.
        QCOMPARE(column(*m_window, Column::StateColumn), (QStringList{"", "", "", ""}));

        // Unchanged: refused, the record keeps its values.
        m_window->focusRecord(1);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The dialog is answered with the same server and path that the record already has.
        answerConnectionDialog(1, QStringLiteral("192.0.2.1"), QStringLiteral("/srv/shared.qlrn"));
        m_window->editButton->click();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("This database is already exists in the list."));
        QCOMPARE(m_window->cell(1, Column::UserNameColumn), QStringLiteral("anna"));

        // Only the letter case changed: taken.
        const int shownBefore = vcl::MessageBox::shownCount();
        // For Edit a changed letter case is a change and is stored. The count of boxes shows that
        // no warning came up, which lastText alone could not tell, as it would still hold the
        // previous one.
        answerConnectionDialog(1, QStringLiteral("192.0.2.1"), QStringLiteral("/srv/Shared.qlrn"));
        m_window->editButton->click();
        QCOMPARE(vcl::MessageBox::shownCount(), shownBefore);
        QCOMPARE(m_window->cell(1, Column::FileColumn), QStringLiteral("/srv/Shared.qlrn"));

        // To a local diary: no server or port, nothing of the old login or copies.
        const QString local = m_env->path(QStringLiteral("moved.qlrn"));
        // The type changes from server to local. The loop below reads each of the ten columns, and
        // only the protocol "0" and the path may have a value; what is left of the server, port,
        // login or copies would show as a non-empty cell.
        answerConnectionDialog(0, {}, local);
        m_window->editButton->click();
        QStringList cells;
        for (int c = 0; c < Column::ColumnCount; ++c)
            cells.append(m_window->cell(1, Column(c)));
        QCOMPARE(cells, (QStringList{"0", local, "", "", "", "", "", "", "", ""}));
    }

    // Pack keeps the content and reports success, also for a diary opened
    // from a record added in this window, which the list does not hold yet.
    void packDiaryOpenedFromNewRecord()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.OpenDatabase(listLocal(QStringLiteral("listed.qlrn"), true), true, true, false);
        const QString added = m_env->path(QStringLiteral("added.qlrn"));
        // Creates the file without listing it, so the only record of it is the one added through
        // the window.
        dm.CreateDatabase(QStringLiteral("Local"), QString(), added, false);
        showManager();
        answerConnectionDialog(0, {}, added);
        m_window->addButton->click();
        // Add leaves the focus on the new record, so Open acts on that one without a call to
        // focusRecord.
        m_window->openButton->click();
        QCOMPARE(dm.connection.diaryParams.database, added);
        // An entry written before packing, to be read back from the packed file afterwards.
        InsertRecord(dm.connection.diary, {10, 0, 1, QStringLiteral("packed along")});
        QVERIFY(m_window->packButton->isEnabled());
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_window->packButton->click();
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Operation completed successfully."));
        // Packing must end with the same diary connected again and not just with a packed file.
        QVERIFY(dm.connection.diary.isConnected());
        QCOMPARE(dm.connection.diaryParams.database, added);
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select Title from Diary where ID = 10")).toString(),
                 QStringLiteral("packed along"));
        // The list still holds one diary, so Pack has worked without the grid being written back.
        // OK does that, and the list then has two.
        QCOMPARE(dm.DatabaseList.size(), 1);
        QVERIFY(!m_window->sizeLabel->text().isEmpty());
        m_window->okButton->click();
        QCOMPARE(dm.DatabaseList.size(), 2);
    }

    // An open diary missing from the list is named in an error, not hidden.
    void openDiaryNotListed()
    {
        TDatabasesDM &dm = *m_env->dm;
        TDatabaseObject *open = listLocal(QStringLiteral("unlisted.qlrn"), true);
        dm.OpenDatabase(open, true, true, false);
        // Takes the pointer out of the list without deleting the object, which is why the test
        // deletes it itself. The path is copied before that, since it is needed for the checks.
        dm.DatabaseList.removeOne(open);
        const QString file = open->Database;
        delete open;
        // The error comes up while the window is being shown, so the answer must be ready before
        // showManager.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        showManager();
        QVERIFY2(vcl::MessageBox::lastText().contains(file), qPrintable(vcl::MessageBox::lastText()));
        // The grid stays empty, but the file box still names the open diary.
        QCOMPARE(m_window->recordCount(), 0);
        QCOMPARE(m_window->fileTextEdit->text(), file);
    }

    // A failed Open brings back the diary open before, also one made or
    // added in this window that the list does not hold yet; the grid, the
    // statistics, Pack and OK then go by that diary.
    void failedOpenKeepsThePreviousDiary_data()
    {
        // The message is a part of the text in the last box. It is empty for the cancelled
        // password prompt, where the recorded prompt path is checked instead.
        QTest::addColumn<Previous>("previous");
        QTest::addColumn<Trouble>("trouble");
        QTest::addColumn<QString>("message");
        QTest::newRow("listed, not a diary") << Previous::Listed << Trouble::NotADiary << "broken.qlrn";
        QTest::newRow("made with New, not a diary") << Previous::MadeWithNew << Trouble::NotADiary << "broken.qlrn";
        QTest::newRow("added, password prompt cancelled") << Previous::Added << Trouble::PasswordCancelled << QString();
        QTest::newRow("made with New, conversion cancelled")
            << Previous::MadeWithNew << Trouble::ConversionCancelled << "Old database format detected.";
        QTest::newRow("added, Jet file of another program")
            << Previous::Added << Trouble::OtherJetFile << "This file is not a Quillora diary.";
    }
    void failedOpenKeepsThePreviousDiary()
    {
        QFETCH(Previous, previous);
        QFETCH(Trouble, trouble);
        QFETCH(QString, message);
        TDatabasesDM &dm = *m_env->dm;
        m_main = std::make_unique<TMainFrm>();
        m_main->ConnectDataModule();
        TDatabaseObject *listed = listLocal(QStringLiteral("listed.qlrn"), true);
        // Prepared before the listed diary is opened, because making the locked file uses the same
        // connection and closes it at the end.
        const QString target = troubledFile(trouble);
        QVERIFY(!target.isEmpty());
        dm.OpenDatabase(listed, true, true, false);
        showManager();

        // Follows whichever diary is open before the failing Open; the checks after it all compare
        // with this path.
        QString previousFile = listed->Database;
        if (previous == Previous::MadeWithNew) {
            previousFile = m_env->path(QStringLiteral("made.qlrn"));
            answerConnectionDialog(0, {}, previousFile);
            m_window->newButton->click();
        } else if (previous == Previous::Added) {
            previousFile = m_env->path(QStringLiteral("added.qlrn"));
            // The file is made outside the window, so that Add and Open meet a diary which is in
            // the grid but not in the list.
            dm.CreateDatabase(QStringLiteral("Local"), QString(), previousFile, false);
            answerConnectionDialog(0, {}, previousFile);
            m_window->addButton->click();
            m_window->openButton->click();
        }
        QCOMPARE(dm.connection.diaryParams.database, previousFile);
        // An old-format file is added without a type, so that Open takes it for conversion; the
        // other troubled files are added as local diaries.
        const bool oldFormat = target.endsWith(QLatin1String(".qlrv"));
        answerConnectionDialog(oldFormat ? -1 : 0, {}, target);
        m_window->addButton->click();

        // Set up with no passwords and before the click, so that a prompt is noted with the path
        // it was shown for.
        PasswordPrompts prompts({});
        // Cancel must answer the question that starts the conversion. In the other cases two
        // answers are prepared, and those not used are dropped after the click so that they cannot
        // answer a later box.
        if (trouble == Trouble::ConversionCancelled) {
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        } else {
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        }
        m_window->openButton->click();
        vcl::MessageBox::clearNextAnswer();
        if (!message.isEmpty())
            QVERIFY2(vcl::MessageBox::lastText().contains(message), qPrintable(vcl::MessageBox::lastText()));
        if (trouble == Trouble::PasswordCancelled)
            QCOMPARE(prompts.promptPaths, QStringList{target});
        // The file is refused before a new diary is made, so there must be no contacts.qlrn beside
        // it.
        if (trouble == Trouble::OtherJetFile) {
            QVERIFY2(vcl::MessageBox::lastText().contains(target), qPrintable(vcl::MessageBox::lastText()));
            QVERIFY(!QFileInfo::exists(m_env->path(QStringLiteral("contacts.qlrn"))));
        }

        QVERIFY(dm.connection.diary.isConnected());
        QCOMPARE(dm.connection.diaryParams.database, previousFile);
        // The number of records depends on how the previous diary was opened, so the expected
        // states are built from the grid: "Active" where the file matches and empty elsewhere,
        // including the record that failed to open.
        QStringList states;
        for (int r = 0; r < m_window->recordCount(); ++r)
            states << (m_window->cell(r, Column::FileColumn) == previousFile ? QStringLiteral("Active") : QString());
        QCOMPARE(column(*m_window, Column::StateColumn), states);
        QCOMPARE(m_window->fileTextEdit->text(), previousFile);
        QVERIFY(m_window->packButton->isEnabled());

        // OK closes without the warning that the program would end.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        // If the warning about ending the program did appear, the prepared Cancel would keep the
        // window open and the check below would fail.
        m_window->okButton->click();
        vcl::MessageBox::clearNextAnswer();
        QVERIFY2(!m_window->isVisible(), qPrintable(vcl::MessageBox::lastText()));
        QStringList written;
        for (const TDatabaseObject *db : std::as_const(dm.DatabaseList))
            written << db->Database;
        QVERIFY2(written.contains(previousFile), qPrintable(written.join(u' ')));
        // Reads the list and the default diary back from the store: the next start must open the
        // previous diary and not the one that failed.
        LoadDatabaseList(SettingsInRegistry());
        const TDatabaseObject *stored = ResolveDefaultDatabase(SettingsInRegistry());
        QVERIFY(stored);
        QCOMPARE(stored->Database, previousFile);
    }

    // Open of an old-format record converts the file: exactly that record
    // then names the new diary as a local one and shows it open, whether it
    // was added here or listed; OK keeps it in the list as the default, and
    // the next pack finds it there.
    void conversionTakesItsRecord_data()
    {
        // The old-format record is either put into the list beforehand or added through the
        // window; the later checks are the same for both.
        QTest::addColumn<bool>("listed");
        QTest::newRow("added in the window") << false;
        QTest::newRow("in the list") << true;
    }
    void conversionTakesItsRecord()
    {
        QFETCH(bool, listed);
        TDatabasesDM &dm = *m_env->dm;
        m_main = std::make_unique<TMainFrm>();
        m_main->ConnectDataModule();
        TDatabaseObject *first = listLocal(QStringLiteral("first.qlrn"), true);
        dm.OpenDatabase(first, true, true, false);
        const QString old = m_env->path(QStringLiteral("Family.qlrv"));
        QVERIFY(QFile::copy(oldFixture(QStringLiteral("older.qlrv")), old));
        // A copy takes over the permissions of its source, so write access is given explicitly in
        // case the fixture is read-only.
        QVERIFY(QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner));
        const QString converted = m_env->path(QStringLiteral("Family.qlrn"));
        if (listed) {
            // Only the path is set. The empty protocol marks the record as old-format, and the
            // grid shows it as "-1", the same as one added without a type.
            auto *entry = new TDatabaseObject;
            entry->Database = old;
            dm.DatabaseList.append(entry);
        }
        showManager();
        if (!listed) {
            answerConnectionDialog(-1, {}, old);
            m_window->addButton->click();
        }
        // A local record of the same file is not the old-format one.
        answerConnectionDialog(0, {}, old);
        // Records 1 and 2 now name the same file and differ only in type, so a conversion that
        // looked for its record by path alone could change the wrong one.
        m_window->addButton->click();
        QCOMPARE(column(*m_window, Column::ProtocolColumn), (QStringList{"0", "-1", "0"}));

        // The focus is on the record added last, so it has to be moved to the old-format one.
        m_window->focusRecord(1);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_window->openButton->click();
        vcl::MessageBox::clearNextAnswer();
        QCOMPARE(dm.connection.diaryParams.database, converted);
        // The type of record 1 went from "-1" to "0" and its path to the new diary, while record 2
        // keeps the old path.
        QCOMPARE(column(*m_window, Column::ProtocolColumn), (QStringList{"0", "0", "0"}));
        QCOMPARE(column(*m_window, Column::FileColumn), (QStringList{first->Database, converted, old}));
        QCOMPARE(column(*m_window, Column::StateColumn), (QStringList{"", "Active", ""}));
        QCOMPARE(m_window->fileTextEdit->text(), converted);
        QVERIFY(m_window->packButton->isEnabled());

        m_window->okButton->click();
        QVERIFY(!m_window->isVisible());
        QStringList written;
        for (const TDatabaseObject *db : std::as_const(dm.DatabaseList))
            written << db->Protocol + QLatin1Char(' ') + db->Database;
        // The protocol is written together with the path, which shows that the converted record is
        // stored as a local diary and no longer without a type.
        QCOMPARE(written, (QStringList{"Local " + m_env->path("first.qlrn"), "Local " + converted, "Local " + old}));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // Runs on the data module after the window has closed, so the converted diary has to be
        // found in the list that OK wrote.
        QVERIFY2(dm.PackDatabase(), qPrintable(vcl::MessageBox::lastText()));
        vcl::MessageBox::clearNextAnswer();
        LoadDatabaseList(SettingsInRegistry());
        const TDatabaseObject *stored = ResolveDefaultDatabase(SettingsInRegistry());
        QVERIFY(stored);
        QCOMPARE(stored->Database, converted);
    }

private:
    // The file whose Open fails for that reason, in the test's folder.
    QString troubledFile(Trouble trouble)
    {
        TDatabasesDM &dm = *m_env->dm;
        switch (trouble) {
        case Trouble::NotADiary: {
            const QString file = m_env->path(QStringLiteral("broken.qlrn"));
            QFile broken(file);
            // Writes 65536 equal bytes under a diary's file name. The number of bytes written is
            // checked so that a short write counts as a failure of the preparation.
            if (!broken.open(QIODevice::WriteOnly) || broken.write(QByteArray(64 * 1024, '\x5a')) != 64 * 1024)
                return {};
            return file;
        }
        case Trouble::PasswordCancelled: {
            // A local object is enough, because the diary is opened directly and is not meant to
            // be in the list.
            TDatabaseObject locked;
            locked.Protocol = QStringLiteral("Local");
            locked.Database = m_env->path(QStringLiteral("locked.qlrn"));
            dm.CreateDatabase(locked.Protocol, QString(), locked.Database, false);
            dm.OpenDatabase(&locked, true, true, false);
            dm.EncryptDatabase(QStringLiteral("locked away"), nullptr, dm.CryptTimer);
            // Encryption goes on after EncryptDatabase returns, and CryptTimer is active while it
            // does. The wait lasts at most 30 seconds; going on earlier would close the diary
            // half-way through.
            if (!QTest::qWaitFor([&dm] { return !dm.CryptTimer->isActive(); }, 30000))
                return {};
            // The connection, its parameters and the key are all cleared. If the key stayed in
            // CryptKey, the later Open might not need to ask for a password, and the prompt to be
            // cancelled would not come.
            dm.connection.closeDiary();
            dm.connection.diaryParams = {};
            dm.CryptKey.clear();
            return locked.Database;
        }
        case Trouble::ConversionCancelled:
        case Trouble::OtherJetFile: {
            // Both cases copy an old-format fixture. They differ in the file: one is a diary whose
            // conversion gets cancelled, the other belongs to another program.
            const bool other = trouble == Trouble::OtherJetFile;
            const QString file = m_env->path(other ? QStringLiteral("contacts.qlrv") : QStringLiteral("Family.qlrv"));
            if (!QFile::copy(oldFixture(other ? QStringLiteral("contacts.qlrv") : QStringLiteral("older.qlrv")), file))
                return {};
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
            return file;
        }
        }
        return {};
    }

    // Adds a local record to the list in either case; with create false there is no file behind
    // it. The returned pointer is the one the list holds, so it must not be deleted while it is
    // listed.
    TDatabaseObject *listLocal(const QString &name, bool create)
    {
        const QString file = m_env->path(name);
        if (create)
            m_env->dm->CreateDatabase(QStringLiteral("Local"), QString(), file, false);
        auto *db = new TDatabaseObject;
        db->Protocol = QStringLiteral("Local");
        db->Database = file;
        m_env->dm->DatabaseList.append(db);
        return db;
    }

    // Builds a new window from the present list and open diary, so the setup has to be done
    // before. It waits until the window is on screen, because the tests then click its buttons.
    void showManager()
    {
        m_window = std::make_unique<TDatabaseManagerFrm>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Goes through the model of the view, so the paths come in the order the grid displays them,
    // unlike column, which goes by record number.
    QStringList shownFiles() const
    {
        QStringList files;
        const QAbstractItemModel *shown = m_window->databasesTableView->model();
        for (int row = 0; row < shown->rowCount(); ++row)
            files.append(shown->index(row, Column::FileColumn).data().toString());
        return files;
    }

    // Joins the contents of the files below the test folder, so the caller need not know where the
    // settings are kept. Diaries and files of 1 MiB (1 << 20 = 1048576 bytes) or more are left
    // out, as are files that cannot be opened.
    [[nodiscard]] QByteArray storedSettings() const
    {
        QByteArray all;
        {
            QDirIterator it(m_env->path(QString()), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.size() < 1 << 20 && !file.fileName().endsWith(QLatin1String(".qlrn"))
                    && file.open(QIODevice::ReadOnly))
                    all += file.readAll();
            }
        }
        return all;
    }

    // Members are destroyed in reverse order, so the manager goes before the main window and the
    // environment goes last, the same order that cleanup follows.
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_main;
    std::unique_ptr<TDatabaseManagerFrm> m_window;
};

QTEST_MAIN(TestDatabaseManager)
#include "tst_databasemanager.moc"
