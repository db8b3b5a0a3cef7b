/*
 * Opens diaries through a TCPIP Firebird server and checks who gets in, with which rights, and
 * what stays open when an open fails. init() prepares a new environment and a path but no diary;
 * the test functions create it themselves, several through openAsAdministrator(). entry() builds
 * the login data for a user, and scalar() reads single numbers back over the open connection.
 * Refusals are read from the last message box, whose answer has to be queued before the open
 * starts.
 */
#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTest>

// One object runs all test functions, so init() has to replace the environment, the path and the
// queued answers before each of them.
class TestServerDiary : public QObject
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
        // With the administrator password already set, CreateDatabase() has what it needs to log
        // in as the server's administrator.
        m_env->dm->connection.administratorPassword = m_server.password;
        m_path = m_env->path(QStringLiteral("shared.qlrn"));
        vcl::MessageBox::clearNextAnswer();
    }

    void cleanup() { m_env.reset(); }

    void createAndOpenThroughTheServer()
    {
        // The server is passed as host and port joined by a slash, while the entry used for
        // opening keeps them in two fields.
        QVERIFY(m_env->dm->CreateDatabase(QStringLiteral("TCPIP"),
                                          QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, true));
        QVERIFY(QFile::exists(m_path));
        TDatabaseObject db = entry(QStringLiteral("SYSDBA"), m_server.password);
        m_env->dm->OpenDatabase(&db, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QVERIFY(m_env->dm->IsServerConnection);
        QVERIFY(m_env->dm->rights.IsAdministrator);
        QCOMPARE(m_env->dm->rights.CurrentUserID, QStringLiteral("1"));
        // The rights go to the diary's accounts, none to PUBLIC.
        QCOMPARE(publicGrants(), qint64(0));
        const QString accountGrants = QStringLiteral("select count(*) from rdb$user_privileges where rdb$user = "
                                                     "'SYSDBA' and rdb$user_type = 8 and rdb$grantor = 'SYSDBA'");
        const qint64 grants = scalar(accountGrants);
        // Without this check the comparison after the second open could pass as zero against zero.
        QVERIFY(grants > 0);

        // A later open grants nothing more.
        m_env->dm->OpenDatabase(&db, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QCOMPARE(publicGrants(), qint64(0));
        QCOMPARE(scalar(accountGrants), grants);
    }

    // The server keeps its hold on a cancelled registration until the
    // attachment ends: letting the events go must not wait for it, and the
    // events registered again still arrive.
    void stoppingTheEventsDoesNotWaitForTheServer()
    {
        QVERIFY(m_env->dm->CreateDatabase(
            QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, false));
        TDatabaseObject db = entry(QStringLiteral("SYSDBA"), m_server.password);
        m_env->dm->OpenDatabase(&db, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QVERIFY(m_env->dm->events);
        // Three rounds also cover stopping a registration that was itself made after an earlier
        // stop.
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer stopping;
            stopping.start();
            m_env->dm->StopServerEvents();
            // The time is read before StartServerEvents(), so only the stop counts against the 500
            // milliseconds.
            QVERIFY2(stopping.elapsed() < 500, qPrintable(QString::number(stopping.elapsed())));
            m_env->dm->StartServerEvents();
        }
        QStringList received;
        // Connecting after the last StartServerEvents() ties the lambda to the alerter that is in
        // place by then.
        connect(m_env->dm->events.get(), &fb::EventAlerter::alert, this,
                [&received](const QString &name, int) { received.append(name); });
        // The events come from a second connection, opened with the parameters of the diary's own
        // one.
        fb::Connection poster;
        poster.open(m_env->dm->connection.diary.params());
        // The first delivery only carries the counts, so post until one arrives.
        auto post = [&poster] {
            fb::Transaction write(poster, fb::TransactionKind::Snapshot);
            fb::Statement(write, QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'DIARY_CATEGORIES'; END")).execute();
            // Firebird delivers a posted event only when the posting transaction commits, so
            // without this line nothing would arrive.
            write.commit();
        };
        // The comma expression posts again on every try and then looks at the list. Between tries
        // the macro runs the event loop, which lets the alert signal come in. A name received
        // several times does no harm, because contains() asks for one.
        QTRY_VERIFY_WITH_TIMEOUT((post(), received.contains(QStringLiteral("DIARY_CATEGORIES"))), 10000);
    }

    void wrongPasswordDoesNotOpen()
    {
        QVERIFY(m_env->dm->CreateDatabase(
            QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, false));
        TDatabaseObject db = entry(QStringLiteral("SYSDBA"), QStringLiteral("not the password"));
        // The failed login ends in a message box, so its answer has to be waiting before
        // OpenDatabase() is called.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_env->dm->OpenDatabase(&db, true, false, false);
        QVERIFY(!m_env->dm->connection.diary.isConnected());
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("user name and password")));
    }

    // The login itself is valid on the server, but the diary's Users table has no row for it, so
    // the refusal must come from the program's own check after connecting.
    void userWithoutRowIsRefused()
    {
        QVERIFY(openAsAdministrator());
        QVERIFY(m_env->dm->connection.diary.isConnected());
        {
            // The block ends the transaction before the next OpenDatabase() changes the connection
            // it runs on.
            fb::Transaction t(m_env->dm->connection.diary, fb::TransactionKind::Snapshot);
            t.start();
            // Firebird keeps accounts with the server and not in the diary, so the user may still
            // exist from an earlier run; "create or alter" works in both cases.
            fb::Statement(t, QStringLiteral("create or alter user quillora_tester password 'pw123' using plugin Srp"))
                .execute();
            t.commit();
        }
        TDatabaseObject tester = entry(QStringLiteral("QUILLORA_TESTER"), QStringLiteral("pw123"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_env->dm->OpenDatabase(&tester, true, false, false);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("This user is not registered in the database."));
        // The administrator's diary is open again.
        QVERIFY(m_env->dm->connection.diary.isConnected());
        // The name shows that the rights, too, are the administrator's again and not only the
        // connection.
        QCOMPARE(m_env->dm->rights.CurrentUserName, QStringLiteral("SYSDBA"));
    }

    // Two accounts are set up: the reader has an active row with few rights, the idle one an
    // inactive row with many. The reader must get in with just the rights of the row, and the idle
    // one must be turned away in spite of them.
    void rightsOfServerLogins()
    {
        TDatabaseObject *admin = openAsAdministrator();
        QVERIFY(admin);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        {
            fb::Transaction t(m_env->dm->connection.diary, fb::TransactionKind::Snapshot);
            t.start();
            // The names are not quoted, so Firebird stores them in upper case, which is how the
            // entries below spell the logins.
            for (const char *user : {"quillora_reader", "quillora_idle"})
                fb::Statement(t,
                              QStringLiteral("create or alter user %1 password 'pw123' using plugin Srp")
                                  .arg(QLatin1String(user)))
                    .execute();
            // Stored in another letter case than the login; level 1 sees all but administers nothing.
            fb::Statement(t,
                          QStringLiteral("insert into Users (ID, Name, Access_Level, Change_Data, "
                                         "Change_Categories, \"ACTIVE\") values (20, 'Quillora_Reader', 1, FALSE, "
                                         "FALSE, TRUE)"))
                .execute();
            fb::Statement(t,
                          QStringLiteral("insert into Users (ID, Name, Access_Level, Change_Data, "
                                         "Change_Categories, \"ACTIVE\") values (21, 'quillora_idle', 0, TRUE, "
                                         "TRUE, FALSE)"))
                .execute();
            t.commit();
        }
        // Accounts added beside the Users Manager get their rights at the
        // next open by an administrator.
        m_env->dm->OpenDatabase(admin, true, false, false);
        QVERIFY(m_env->dm->IsActiveDatabase(admin));
        TDatabaseObject reader = entry(QStringLiteral("QUILLORA_READER"), QStringLiteral("pw123"));
        m_env->dm->OpenDatabase(&reader, true, false, false);
        QVERIFY(m_env->dm->IsActiveDatabase(&reader));
        // The login was QUILLORA_READER, so this spelling can only come from the row in Users: the
        // match ignores case and the stored name is kept.
        QCOMPARE(m_env->dm->rights.CurrentUserName, QStringLiteral("Quillora_Reader"));
        QCOMPARE(m_env->dm->rights.CurrentUserID, QStringLiteral("20"));
        // Access_Level 1 gives this right, while Change_Data FALSE in the same row takes away the
        // changing of data checked below.
        QVERIFY(m_env->dm->rights.CanSeeAllUsersData);
        QVERIFY(!m_env->dm->rights.IsAdministrator);
        QVERIFY(!m_env->dm->rights.CanChangeData);

        TDatabaseObject idle = entry(QStringLiteral("QUILLORA_IDLE"), QStringLiteral("pw123"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_env->dm->OpenDatabase(&idle, true, false, false);
        // An inactive row is answered with the same text as a missing one, even though row 21 has
        // both change flags set.
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("This user is not registered in the database."));
        // The reader's connection comes back, and a failed check changes no right.
        QVERIFY(m_env->dm->connection.diary.isConnected());
        QCOMPARE(m_env->dm->rights.CurrentUserName, QStringLiteral("Quillora_Reader"));
    }

    // Cancelling the login dialog keeps the diary that was open.
    void cancelledLoginKeepsThePreviousDiary()
    {
        TDatabaseObject *admin = openAsAdministrator();
        QVERIFY(m_env->dm->IsActiveDatabase(admin));
        TDatabaseObject other = entry(QStringLiteral("SOMEONE"), QString());
        QTimer cancel;
        bool prompted = false;
        // OpenDatabase() blocks while the login dialog is up, but the dialog's own event loop
        // still fires this timer, which then rejects the dialog from inside the call.
        connect(&cancel, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                prompted = true;
                dialog->reject();
            }
        });
        cancel.start(50);
        // The third argument is true here, unlike in the other tests, and the login dialog comes
        // up.
        m_env->dm->OpenDatabase(&other, true, true, false);
        cancel.stop();
        // Without this check the test would also pass if the open had failed before any dialog
        // appeared.
        QVERIFY(prompted);
        QVERIFY(m_env->dm->IsActiveDatabase(admin));
        QCOMPARE(m_env->dm->rights.CurrentUserName, QStringLiteral("SYSDBA"));
    }

private:
    // A new server diary opened by SYSDBA as a known diary, so that a
    // failed open returns to it.
    TDatabaseObject *openAsAdministrator()
    {
        if (!m_env->dm->CreateDatabase(QStringLiteral("TCPIP"),
                                       QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, false))
            return nullptr;
        auto *admin = new TDatabaseObject(entry(QStringLiteral("SYSDBA"), m_server.password));
        m_env->dm->DatabaseList.append(admin);
        m_env->dm->OpenDatabase(admin, true, false, false);
        return admin;
    }

    // Builds the entry by value for the diary at m_path, so a test can hold it on the stack; it
    // must then outlive the checks that pass its address.
    TDatabaseObject entry(const QString &user, const QString &password) const
    {
        TDatabaseObject db;
        db.Protocol = QStringLiteral("TCPIP");
        db.Server = m_server.host;
        db.Port = QString::number(m_server.port);
        db.Database = m_path;
        db.User_Name = user;
        db.Password = password;
        // A password that is not remembered leaves the entry at the first attempt.
        db.RememberPassword = true;
        return db;
    }

    // Reads the first column of the first row in a short transaction of its own, so a second call
    // sees grants committed since the first. The result is -1 when there is no row, which no count
    // can be.
    qint64 scalar(const QString &sql)
    {
        fb::Transaction t(m_env->dm->connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        t.start();
        fb::Statement query(t, sql);
        query.open();
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    // Counts only privileges recorded with SYSDBA as grantor; entries for PUBLIC under another
    // grantor stay out of the number.
    qint64 publicGrants()
    {
        return scalar(QStringLiteral("select count(*) from rdb$user_privileges where rdb$user = 'PUBLIC' and "
                                     "rdb$grantor = 'SYSDBA'"));
    }

    ServerFixture m_server;
    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
};

// Written out instead of QTEST_MAIN so that the application object is a vcl::TApplication. It is
// created before the test object and therefore outlives it.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestServerDiary test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverdiary.moc"
