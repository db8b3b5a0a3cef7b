// Two copies of the program on one server diary: this process is one copy,
// a second client connection stands for the other copy.

#include "database/ui/NetworkRecordForm.h"
#include "database/tests/DiaryTestEnv.h"
#include "database/Databases.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

// Puts a real main window on a newly created server diary and lets a second connection change the
// same rows with SQL. init() builds both sides afresh and cleanup() takes them down, so the tests
// share no rows. The tests act through the calendar, editor and save button, change the diary
// behind the window's back with otherCopy(), and then check the tree, the editor or the stored
// row. Change events arrive through the event loop, so a test has to keep it running before it
// looks at the result.
class tst_ServerCopies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        const auto server = ServerFixture::load();
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        m_server = *server;
        m_env = std::make_unique<DiaryTestEnv>();
        TDatabasesDM &dm = *m_env->dm;
        dm.connection.administratorPassword = m_server.password;
        const QString path = m_env->path(QStringLiteral("shared.qlrn"));
        QVERIFY(dm.CreateDatabase(QStringLiteral("TCPIP"),
                                  QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), path, false));
        auto *db = new TDatabaseObject;
        db->Protocol = QStringLiteral("TCPIP");
        db->Server = m_server.host;
        db->Port = QString::number(m_server.port);
        db->Database = path;
        db->User_Name = QStringLiteral("SYSDBA");
        db->Password = m_server.password;
        db->RememberPassword = true;
        dm.DatabaseList.append(db);
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate(path);
        dm.OpenDatabase(db, true, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.IsServerConnection);
        m_window->show();
        m_other = std::make_unique<fb::Connection>();
        // Built from the same list entry as the window's connection, so both work on one database
        // file under the same login.
        m_other->open(dm.connection.ParamsFor(*db));
    }

    void cleanup()
    {
        // The reverse of the order in init(): the window goes while the data module in m_env still
        // exists.
        m_other.reset();
        m_window.reset();
        m_env.reset();
    }

    void anotherCopysEntryReachesTheTree()
    {
        const int id
            = otherCopy(QStringLiteral(
                            "INSERT INTO Diary (ID, Owner_ID, \"TYPE\", Title, Created, Modified, Diary_Date, Sort_No) "
                            "VALUES (NEXT VALUE FOR G_DIARY_ID, 0, 1, 'From the other copy', CURRENT_TIMESTAMP, "
                            "CURRENT_TIMESTAMP, CURRENT_DATE, 5) RETURNING ID"))
                  .toInt();
        // The new node appears only once the change event has been handled, so this polls, and
        // goes on as soon as the node is there.
        QTRY_VERIFY_WITH_TIMEOUT(FindTreeNodeById(QString::number(id)), 10000);
        QCOMPARE(FindTreeNodeById(QString::number(id))->Caption, QStringLiteral("From the other copy"));
    }

    void concurrentEditBringsTheConflictDialog()
    {
        // This copy writes an entry of today and saves it.
        m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-1));
        m_window->entryEditor->insertText(QStringLiteral("Mine"));
        m_window->dxBarButtonSave->trigger();
        const QString id = m_window->CurrentEntryID;
        QVERIFY(!id.isEmpty());
        // It goes on typing while the other copy saves the same entry.
        m_window->entryEditor->insertText(QStringLiteral(" and more"));
        QVERIFY(EntryHasUnsavedChanges());
        // Modified moves a full second on from its stored value, so it differs from what this
        // copy's save left there, however soon the update follows.
        otherCopy(QStringLiteral("UPDATE Diary SET Diary_Text = 'Theirs', Modified = DATEADD(1 SECOND TO Modified) "
                                 "where ID = ")
                  + id);
        QTest::qWait(500);
        // The change event left the unsaved text alone.
        QVERIFY(m_window->entryEditor->toPlainText().contains(QStringLiteral("Mine and more")));

        bool asked = false;
        // Armed before the save, because the dialog runs inside trigger() and the click that
        // closes it must come from that inner event loop. If no dialog shows up, asked stays
        // false.
        QTimer::singleShot(0, qApp, [&asked] {
            asked = NetworkRecordFrm && NetworkRecordFrm->isVisible();
            if (NetworkRecordFrm)
                NetworkRecordFrm->okButton->click(); // a new record
        });
        m_window->dxBarButtonSave->trigger();
        QVERIFY(asked);
        // Choosing a new record stores the typed text under another ID and leaves the row of the
        // other copy as it was.
        QVERIFY(m_window->CurrentEntryID != id);
        QCOMPARE(otherCopy(QStringLiteral("Select Diary_Text from Diary where ID = ") + id).toString(),
                 QStringLiteral("Theirs"));
    }

private:
    QVariant otherCopy(const QString &sql)
    {
        fb::Transaction t(*m_other, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement statement(t, sql);
        QVariant value;
        // Only an UPDATE is run without a result. Everything else is opened as a cursor, INSERT
        // ... RETURNING included, and yields the first column of its first row, or an invalid
        // QVariant if there is no row.
        if (sql.startsWith(QLatin1String("UPDATE"))) {
            statement.execute();
        } else {
            statement.open();
            value = statement.next() ? statement.value(0) : QVariant();
        }
        t.commit();
        return value;
    }

    ServerFixture m_server;
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_window;
    std::unique_ptr<fb::Connection> m_other;
};

QTEST_MAIN(tst_ServerCopies)
#include "tst_servercopies.moc"
