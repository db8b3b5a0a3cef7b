/*
 * Creates a diary on a TCPIP Firebird server, fills it with thirty entries and packs it, once
 * undisturbed and once while a second connection holds it open. init() builds the environment, the
 * database entry and the rows before a test function runs, and cleanup() drops the environment
 * afterwards. The tests then compare the diary's content, the active database and the message
 * boxes with what they should be after a finished or a refused pack.
 */
#include "DiaryTestEnv.h"

#include "database/CryptKey.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/ServerFixture.h"

#include <QDir>
#include <QTest>

// Pack of a diary that the loopback server opens: the services run on the
// server, and another attachment stops the pack before anything changes.
class TestServerBackup : public QObject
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
        m_env->dm->connection.administratorPassword = m_server.password;
        // The queued answers are static state shared by the test functions, so one left over from
        // an earlier test could answer a box here.
        vcl::MessageBox::clearNextAnswer();
        const QString path = m_env->path(QStringLiteral("shared.qlrn"));
        QVERIFY(m_env->dm->CreateDatabase(QStringLiteral("TCPIP"),
                                          QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), path, false));
        // The entry lives on the heap because DatabaseList takes the pointer; m_db keeps the same
        // pointer for the IsActiveDatabase() checks.
        auto *db = new TDatabaseObject;
        db->Protocol = QStringLiteral("TCPIP");
        db->Server = m_server.host;
        db->Port = QString::number(m_server.port);
        db->Database = path;
        db->User_Name = QStringLiteral("SYSDBA");
        db->Password = m_server.password;
        db->RememberPassword = true;
        m_env->dm->DatabaseList.append(db);
        m_db = db;
        m_env->dm->OpenDatabase(db, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        // The titles run from Entry 0 to Entry 29, all with TYPE 1, which is the count of 30 that
        // the refused pack must leave.
        for (int i = 0; i < 30; ++i)
            Exec(m_env->dm->connection.diary,
                 QStringLiteral("insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) values "
                                "(next value for g_diary_id, 0, 1, 'Entry %1', 'text %1', 'u1;')")
                     .arg(i));
    }

    void cleanup() { m_env.reset(); }

    void packOnTheServer()
    {
        TDatabasesDM &dm = *m_env->dm;
        // The prefix matches Entry 1 and Entry 10 to Entry 19, so 11 rows go and 19 stay for the
        // pack to carry over.
        Exec(dm.connection.diary, QStringLiteral("delete from diary where title starting with 'Entry 1'"));
        // The inner select sorts by id, so the joined string shows a lost, changed or reordered
        // title alike.
        const QString titles = QStringLiteral("select list(title, '|') from (select title from diary order by id)");
        const QString before = Scalar(dm.connection.diary, titles).toString();
        const int shown = vcl::MessageBox::shownCount();
        QVERIFY(dm.PackDatabase());
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(dm.IsActiveDatabase(m_db));
        QVERIFY(dm.IsServerConnection);
        QCOMPARE(Scalar(dm.connection.diary, titles).toString(), before);
        // The pattern looks beside the diary for restore folders left behind; their names start
        // with a dot, hence the Hidden filter.
        const QFileInfo diary(m_db->Database);
        QVERIFY(QDir(diary.absolutePath())
                    .entryList({QStringLiteral(".shared.qlrn.restore-*")}, QDir::Dirs | QDir::Hidden)
                    .isEmpty());
    }

    void anotherAttachmentStopsThePack()
    {
        TDatabasesDM &dm = *m_env->dm;
        fb::Connection other;
        other.open(dm.connection.ParamsFor(*m_db));
        // Answers are queued before the call, since PackDatabase() shows its boxes while it runs
        // and lastText() keeps only the last one.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!dm.PackDatabase());
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Error. Cannot pack database."));
        QVERIFY(dm.IsActiveDatabase(m_db));
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from diary where \"TYPE\" = 1")).toInt(),
                 30);
        // Both restores refuse in the same way.
        const QString copy = m_env->path(QStringLiteral("any.qlrn.backup"));
        // The temporary QFile creates an empty file and closes it at the end of the statement, so
        // the copy exists when the restore is asked for.
        QFile(copy).open(QIODevice::WriteOnly);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!dm.RestoreDatabaseCopy(copy));
        QVERIFY(vcl::MessageBox::lastText().startsWith(
            QStringLiteral("Error. Cannot work with the database, because it is opened by other users:")));
        QVERIFY(dm.IsActiveDatabase(m_db));
        other.close();
    }

private:
    ServerFixture m_server;
    std::unique_ptr<DiaryTestEnv> m_env;
    TDatabaseObject *m_db = nullptr;
};

QTEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
