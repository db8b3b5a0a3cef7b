// The Attachments Manager of one copy of the program while this copy and
// another one, a second client connection here, change the attachments of
// the same server diary.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "records/AttachmentStore.h"
#include "records/AttachmentsManagerForm.h"
#include "tests/support/RecordRows.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using Model = TAttachmentsManagerModel;

// Two connections work on one server diary: the window's own, and m_other, which plays the second
// copy. Changes come back to the window as database events, so the slots wait with arrived()
// before they look at the manager.
class tst_ServerAttachments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void storedAttachmentIsListedOnce();
    void selectionSurvivesAnotherCopysDelete_data();
    void selectionSurvivesAnotherCopysDelete();

private:
    // Waits until the change event of that name reached this copy.
    bool arrived(const QString &name);
    void otherCopy(const QString &sql);
    [[nodiscard]] QList<int> managerIds() const;

    ServerFixture m_server;
    // Must live as long as the window, because XDG_DATA_HOME points into it.
    std::unique_ptr<QTemporaryDir> m_dataHome;
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TRichTextActionsDM> m_actions;
    std::unique_ptr<TMainFrm> m_window;
    std::unique_ptr<fb::Connection> m_other;
    // Names of the events received and not yet consumed by arrived().
    QStringList m_events;
};

// Creates the diary through the server, opens it in the window and then connects the second copy.
// The data directory is redirected before the environment and the window exist, so that they start
// with the temporary one.
void tst_ServerAttachments::init()
{
    const auto server = ServerFixture::load();
    if (!server)
        QFAIL("no test server: run the test through ctest (fixture fbserver)");
    m_server = *server;
    m_dataHome = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome->path()));
    m_env = std::make_unique<DiaryTestEnv>();
    TDatabasesDM &dm = *m_env->dm;
    dm.connection.administratorPassword = m_server.password;
    const QString path = m_env->path(QStringLiteral("shared.qlrn"));
    QVERIFY(dm.CreateDatabase(QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port),
                              path, false));
    auto *db = new TDatabaseObject;
    db->Protocol = QStringLiteral("TCPIP");
    db->Server = m_server.host;
    db->Port = QString::number(m_server.port);
    db->Database = path;
    db->User_Name = QStringLiteral("SYSDBA");
    db->Password = m_server.password;
    db->RememberPassword = true;
    dm.DatabaseList.append(db);
    m_actions = std::make_unique<TRichTextActionsDM>();
    m_window = std::make_unique<TMainFrm>();
    m_window->FormCreate(path);
    dm.OpenDatabase(db, true, false, false);
    QVERIFY(dm.connection.diary.isConnected());
    QVERIFY(dm.IsServerConnection);
    m_window->show();
    m_other = std::make_unique<fb::Connection>();
    // Uses the parameters of the same database entry, so both connections reach the same diary
    // with the same login.
    m_other->open(dm.connection.ParamsFor(*db));
    // Connected after the data module's own handler, so an event seen here
    // has been handled.
    m_events.clear();
    connect(dm.events.get(), &fb::EventAlerter::alert, this, [this](const QString &name) { m_events.append(name); });
}

// Takes things down in reverse order of use: the manager first, then the second connection and the
// window, then the environment with the data module, and the data directory last.
void tst_ServerAttachments::cleanup()
{
    CloseAttachmentsManager();
    m_other.reset();
    m_window.reset();
    m_actions.reset();
    m_env.reset();
    m_dataHome.reset();
}

// Looks every 10 ms for up to 10 seconds and returns false when the time is up. An event already
// recorded counts at once. Every occurrence of the name is removed, so the next call needs a new
// event: after two DIARY_TREE alerts one call succeeds and a second one waits.
bool tst_ServerAttachments::arrived(const QString &name)
{
    QElapsedTimer waited;
    waited.start();
    // qWait() runs the event loop, without which no alert could be delivered.
    while (!m_events.contains(name) && waited.elapsed() < 10000)
        QTest::qWait(10);
    return m_events.removeAll(name) > 0;
}

void tst_ServerAttachments::otherCopy(const QString &sql)
{
    fb::Transaction t(*m_other, fb::TransactionKind::Snapshot);
    t.start();
    fb::Statement statement(t, sql);
    statement.execute();
    // Firebird delivers posted events only on commit, so this is the step that notifies the
    // window.
    t.commit();
}

// The IDs come in the order of the model's rows, so comparisons with a list also check the order.
QList<int> tst_ServerAttachments::managerIds() const
{
    QList<int> ids;
    const Model &model = *AttachmentsManagerFrm->attachmentsModel;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.row(row).id.toInt());
    return ids;
}

// The manager is already open and empty when the file is added. The new row can reach it through
// this copy's own insert and through the event that follows, and must still appear once.
void tst_ServerAttachments::storedAttachmentIsListedOnce()
{
    m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-2));
    m_window->entryEditor->insertText(QStringLiteral("With a file"));
    m_window->dxBarButtonSave->trigger();
    const QString entryId = m_window->CurrentEntryID;
    // The entry has to be saved first, because the attachment needs the ID of its owner.
    QVERIFY(!entryId.isEmpty());
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    m_window->dxBarButtonAttachmentsManager->trigger();
    QVERIFY(AttachmentsManagerFrm);
    QCOMPARE(managerIds(), QList<int>());

    const QString file = m_dataHome->filePath(QStringLiteral("notes.txt"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write("a few words");
    written.close();
    QVERIFY(AddAttachmentFile(file));
    // The insert and the flags posted their events; both have been handled
    // when the attachments one has.
    QVERIFY(arrived(QStringLiteral("DIARY_ATTACHMENTS")));
    QTRY_COMPARE(managerIds().size(), 1);

    const QList<int> ids = managerIds();
    QCOMPARE(AttachmentsManagerFrm->attachmentsModel->row(0).name, QStringLiteral("notes.txt"));
    QCOMPARE(AttachmentsManagerFrm->attachmentsModel->row(0).ownerId, entryId);
    QCOMPARE(m_window->attachmentsListView->count(), 1);
    // The window's list and the manager must name the same attachment, so the ID kept in the item
    // is compared with the manager's.
    QCOMPARE(m_window->attachmentsListView->item(0)->data(Qt::UserRole).toInt(), ids.first());
}

// Each row gives the attachment that the other copy deletes, the IDs that stay selected, in order
// of selection, and the one that keeps the focus. A focus of -1 means that it is not checked, as
// the focused row itself is gone.
void tst_ServerAttachments::selectionSurvivesAnotherCopysDelete_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<int>("focused");
    // Selected in the order 203, 201, 204; the first of them takes the focus.
    QTest::newRow("a later one goes") << 201 << QList<int>{203, 204} << 203;
    QTest::newRow("the focused one goes") << 203 << QList<int>{201, 204} << -1;
}

void tst_ServerAttachments::selectionSurvivesAnotherCopysDelete()
{
    QFETCH(int, deleted);
    QFETCH(QList<int>, kept);
    QFETCH(int, focused);
    InsertRecord(*m_other, {.id = 900, .owner = 0, .type = 1, .title = QStringLiteral("Shared")});
    QVERIFY(arrived(QStringLiteral("DIARY_TREE")));
    // RDB$DATABASE holds exactly one row, so each branch of the union yields one number. With n
    // from 1 to 5 this makes IDs 201 to 205 with sizes 10 to 50, all in one commit.
    otherCopy(QStringLiteral(
        "INSERT INTO Attachments (ID, Owner_ID, Type, Name, Att_Size, Att_Date) SELECT 200 + n, 900, 2, "
        "'file ' || n || '.txt', 10 * n, CURRENT_TIMESTAMP FROM (SELECT 1 AS n FROM RDB$DATABASE UNION ALL SELECT 2 "
        "FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL "
        "SELECT 5 FROM RDB$DATABASE)"));
    // Consumes the event of the insert; left in the list, it would end the wait after the delete
    // too early.
    QVERIFY(arrived(QStringLiteral("DIARY_ATTACHMENTS")));
    m_window->dxBarButtonAttachmentsManager->trigger();
    TAttachmentsManagerFrm *manager = AttachmentsManagerFrm;
    QVERIFY(manager);
    QCOMPARE(managerIds(), (QList<int>{201, 202, 203, 204, 205}));

    QItemSelectionModel *selection = manager->tvAttachments->selectionModel();
    selection->clearSelection();
    const QList<int> noted{203, 201, 204};
    // The index names one cell, and the Rows flag extends the selection to its whole row.
    for (const int id : noted)
        selection->select(manager->attachmentsModel->index(manager->attachmentsModel->findId(QString::number(id)), 1),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the focus to 203 and leaves the selection as it is.
    selection->setCurrentIndex(manager->attachmentsModel->index(manager->attachmentsModel->findId("203"), 1),
                               QItemSelectionModel::NoUpdate);
    // The IDs are reported in the order they were selected, not in row order, which would start
    // with 201.
    QCOMPARE(manager->SelectedIds(), (QStringList{"203", "201", "204"}));

    otherCopy(QStringLiteral("DELETE FROM Attachments where ID = ") + QString::number(deleted));
    QVERIFY(arrived(QStringLiteral("DIARY_ATTACHMENTS")));

    QCOMPARE(managerIds().size(), 4);
    QVERIFY(!managerIds().contains(deleted));
    QStringList keptIds;
    for (const int id : kept)
        keptIds.append(QString::number(id));
    QCOMPARE(manager->SelectedIds(), keptIds);
    if (focused > 0) {
        const QModelIndex current = manager->tvAttachments->currentIndex();
        QVERIFY(current.isValid());
        // Compared by ID because the row number shifts: with 201 gone, 203 moves from row 2 to row
        // 1.
        QCOMPARE(manager->attachmentsModel->row(current.row()).id, QString::number(focused));
    }
}

QTEST_MAIN(tst_ServerAttachments)
#include "tst_serverattachments.moc"
