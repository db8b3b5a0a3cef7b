/*
 * Checks the logins a TCPIP Firebird server asks for: the administrator password when a diary is
 * created, a typed login followed by a diary password, and the change events after a failed open.
 * Prompts sits on a timer and answers the modal dialogs while the call under test is blocked in
 * them, noting their order in seen. The tests fill its queues before the call and compare seen
 * afterwards. eventsArrive() then proves that the open diary still listens, by adding a user from
 * a second connection.
 */
#include "DiaryTestEnv.h"

#include "database/CryptKey.h"
#include "database/Databases.h"
#include "database/ui/LoginDialogs.h"
#include "platform/fb/Fb.h"
#include "platform/secrets/Secrets.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "settings/SmallGroups.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

// Answers the prompts that come up modally, each kind from its own queue
// (an empty answer cancels), notes every prompt in order and confirms the
// message boxes over them.
class Prompts final : public QObject
{
public:
    // The timer also fires inside the event loop of a modal dialog, which is how poll() gets to
    // run while a prompt blocks the test. poll is connected by member pointer, so the class needs
    // no Q_OBJECT.
    Prompts()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &Prompts::poll);
        m_timer.start();
    }

    QStringList logins; // "login\npassword"
    QStringList keys;
    QStringList administratorPasswords;
    // Holds all kinds of prompt in one list, so a test sees the order between them as well as any
    // prompt too many. Message boxes are not noted.
    QStringList seen;

private:
    // A used-up queue gives the same empty string as an empty answer, so a prompt the test did not
    // plan for is cancelled and cannot hang the run.
    static QString next(QStringList &queue) { return queue.isEmpty() ? QString() : queue.takeFirst(); }

    void poll()
    {
        // Dialogs not yet visible are left for a later tick, and one already answered is skipped
        // until it closes.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("answered").toBool())
            return;
        // The mark is set before answering, because accepting may open a message box with its own
        // event loop, in which the timer fires again. A prompt shown after a wrong password is a
        // new dialog without the mark and gets the next answer.
        modal->setProperty("answered", true);
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->accept();
        } else if (auto *login = qobject_cast<TConnectToServerFrm *>(modal)) {
            seen << QStringLiteral("login");
            // An empty answer splits into one empty part, not two, and so leads to the cancel
            // branch.
            const QStringList answer = next(logins).split(u'\n');
            if (answer.size() != 2)
                return login->cancelPrompt();
            login->loginComboBox->setEditText(answer.at(0));
            login->passwordTextEdit->setText(answer.at(1));
            // Unchecked so that the typed password must not end up in the database entry, which
            // the test on the typed login verifies.
            login->rememberPasswordCheckBox->setChecked(false);
            login->acceptLogin();
        } else if (auto *prompt = qobject_cast<TPasswordFrm *>(modal)) {
            seen << (prompt->wrongPassword ? QStringLiteral("key, wrong") : QStringLiteral("key"));
            const QString answer = next(keys);
            if (answer.isEmpty())
                return prompt->cancelPrompt();
            prompt->passwordTextEdit->setText(answer);
            prompt->acceptPassword();
        } else if (auto *admin = qobject_cast<TAdministratorPasswordFrm *>(modal)) {
            // The note is recorded with the prompt, so comparing seen also checks the text the
            // user reads, as in "administrator, wrong: " followed by the note.
            seen << QStringLiteral("administrator%1: %2")
                        .arg(admin->wrongPassword ? QStringLiteral(", wrong") : QString(), admin->noteLabel->text());
            const QString answer = next(administratorPasswords);
            if (answer.isEmpty())
                return admin->cancelPrompt();
            admin->passwordTextEdit->setText(answer);
            admin->acceptPassword();
        }
    }

    QTimer m_timer;
};

} // namespace

// Logins to the loopback server: the administrator password asked for when
// a diary is created there, the login typed for an encrypted diary, and the
// change events of a server diary that is open again after a fallback.
class TestServerLogins : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The server's data is loaded once for all test functions. It has to be there before the data
    // function below runs, since serverName() goes into the expected texts.
    void initTestCase()
    {
        const auto server = ServerFixture::load();
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        m_server = *server;
    }

    void init()
    {
        // No administrator password is set here, unlike in createDiary(), so that the creation
        // test meets the prompt.
        m_env = std::make_unique<DiaryTestEnv>();
        m_path = m_env->path(QStringLiteral("shared.qlrn"));
        vcl::MessageBox::clearNextAnswer();
    }

    void cleanup() { m_env.reset(); }

    // The rows give the answers, whether the diary gets created and the prompts expected. "@right"
    // stands for the server's real password and is swapped in by the test.
    void administratorPasswordIsAskedForAndStored_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QStringList>("prompts");
        const QString note = QStringLiteral("The server %1 asks for the password of its administrator account SYSDBA.")
                                 .arg(serverName());
        QTest::newRow("right password") << QStringList{QStringLiteral("@right")} << true
                                        << QStringList{QStringLiteral("administrator: ") + note};
        // There is a single answer for two prompts: the first is refused, and the second finds the
        // queue empty and is cancelled.
        QTest::newRow("wrong password, then cancelled")
            << QStringList{QStringLiteral("not the password")} << false
            << QStringList{QStringLiteral("administrator: ") + note, QStringLiteral("administrator, wrong: ") + note};
        QTest::newRow("cancelled") << QStringList{} << false << QStringList{QStringLiteral("administrator: ") + note};
    }

    void administratorPasswordIsAskedForAndStored()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, created);
        QFETCH(QStringList, prompts);
        // Only the row with "@right" changes; "not the password" does not contain the marker and
        // stays as it is.
        answers.replaceInStrings(QStringLiteral("@right"), m_server.password);
        Prompts answering;
        answering.administratorPasswords = answers;
        bool done = false;
        QString error;
        // Giving up at the prompt arrives as an exception and not as a false result. done then
        // keeps its false, and the text is compared below.
        try {
            done = m_env->dm->CreateDatabase(QStringLiteral("TCPIP"), serverName(), m_path, false);
        } catch (const vcl::Exception &e) {
            error = e.message();
        }
        QCOMPARE(answering.seen, prompts);
        QCOMPARE(done, created);
        QCOMPARE(QFile::exists(m_path), created);
        const settings::SettingsGroup group(SettingsInRegistry(), QStringLiteral("AdministratorPasswords"));
        const QString key = QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port);
        if (!created) {
            QCOMPARE(error,
                     QStringLiteral("The diary was not created: the server %1 needs the password of its "
                                    "administrator account SYSDBA.")
                         .arg(serverName()));
            // Neither a cancelled prompt nor a refused password may leave anything in the
            // settings.
            QVERIFY(!group.exists(key));
            return;
        }
        const QString stored = group.readString(key);
        QVERIFY(!stored.isEmpty());
        // The password must not appear in the settings as plain text, yet the next check has to
        // get it back by unprotecting the stored value.
        QVERIFY(!stored.contains(m_server.password));
        QCOMPARE(secrets::UnprotectFromBase64(stored).value_or(QString()), m_server.password);

        // The next creation, after a restart too, uses the stored password.
        delete m_env->dm;
        m_env->dm = new TDatabasesDM;
        m_env->dm->DataModuleCreate();
        answering.seen.clear();
        // A second file name is used because the first diary already exists at m_path.
        QVERIFY(m_env->dm->CreateDatabase(QStringLiteral("TCPIP"), serverName(),
                                          m_env->path(QStringLiteral("second.qlrn")), false));
        // The answers are used up, so a prompt would have been cancelled and would also show here.
        QCOMPARE(answering.seen, QStringList());
    }

    // The login is typed once; the retry after the diary password carries it.
    void encryptedDiaryOpensWithATypedLogin()
    {
        createDiary();
        TDatabaseObject db = entry();
        TDatabasesDM &dm = *m_env->dm;
        dm.OpenDatabase(&db, true, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        dm.EncryptDatabase(QStringLiteral("wire key"), nullptr, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        // Lets go of the encrypted diary so that the open below has to go through login and key
        // again.
        dm.ConnectWithParams(nullptr, {}, {});

        // Without a stored password, and with the third argument of OpenDatabase() true, the login
        // has to come from the dialog.
        db.Password.clear();
        db.RememberPassword = false;
        Prompts answering;
        answering.logins = {QStringLiteral("SYSDBA\n") + m_server.password};
        answering.keys = {QStringLiteral("wire key")};
        dm.OpenDatabase(&db, true, true, false);
        QVERIFY2(dm.connection.diary.isConnected(), qPrintable(answering.seen.join(u'|')));
        // One login and one key are expected. If the retry lost the typed login, a second "login"
        // would follow the key.
        QCOMPARE(answering.seen, (QStringList{QStringLiteral("login"), QStringLiteral("key")}));
        QCOMPARE(dm.CryptKey, QStringLiteral("wire key"));
        QVERIFY(dm.IsServerConnection);
        // The typed password served for this open only and was not written back to the entry.
        QVERIFY(db.Password.isEmpty());
        QVERIFY(!db.RememberPassword);
        QVERIFY(eventsArrive(QStringLiteral("After the typed login")));
    }

    // An open that fails brings the server diary back, listening again.
    void eventsArriveAfterAFallback()
    {
        createDiary();
        TDatabasesDM &dm = *m_env->dm;
        // Only a known diary can come back.
        dm.DatabaseList.append(new TDatabaseObject(entry()));
        // The list holds pointers, so this reference stays on the same object that
        // IsActiveDatabase() is asked about later.
        TDatabaseObject &db = *dm.DatabaseList.last();
        dm.OpenDatabase(&db, true, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(eventsArrive(QStringLiteral("Before the fallback")));

        // The local entry names a file that was never created, so the open fails after the server
        // diary has had to make way.
        TDatabaseObject missing;
        missing.Protocol = QStringLiteral("Local");
        missing.Database = m_env->path(QStringLiteral("missing.qlrn"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabase(&missing, true, false, false);
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Database not found."));
        QVERIFY(dm.IsActiveDatabase(&db));
        QVERIFY(dm.IsServerConnection);
        // The full name differs from the one used before the fallback, so the user already in the
        // list cannot satisfy this check.
        QVERIFY(eventsArrive(QStringLiteral("After the fallback")));
    }

private:
    QString serverName() const { return QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port); }

    // A failed check leaves only this helper, not the test that called it; both callers go on to
    // check the connection themselves.
    void createDiary()
    {
        m_env->dm->connection.administratorPassword = m_server.password;
        QVERIFY(m_env->dm->CreateDatabase(QStringLiteral("TCPIP"), serverName(), m_path, false));
    }

    TDatabaseObject entry() const
    {
        TDatabaseObject db;
        db.Protocol = QStringLiteral("TCPIP");
        db.Server = m_server.host;
        db.Port = QString::number(m_server.port);
        db.Database = m_path;
        db.User_Name = QStringLiteral("SYSDBA");
        db.Password = m_server.password;
        db.RememberPassword = true;
        return db;
    }

    // A user added by another attachment reaches the open diary's users list
    // through the change event alone.
    bool eventsArrive(const QString &fullName)
    {
        TDatabasesDM &dm = *m_env->dm;
        // Takes the place and settings from the open diary but sets the login anew, so the helper
        // works the same whether the password was stored or typed.
        fb::ConnectionParams params = dm.connection.diaryParams;
        params.userName = QStringLiteral("SYSDBA");
        params.password = m_server.password;
        {
            fb::Connection other;
            other.open(params);
            // The counter goes on through all tests of the run and gives the names U1, U2 and so
            // on, so two calls on one diary never insert the same name.
            Exec(other,
                 QStringLiteral("insert into users (id, name, access_level, change_data, change_categories, "
                                "\"ACTIVE\", full_name) values (next value for g_users_id, 'U%1', 0, false, "
                                "false, true, '%2')")
                     .arg(++m_users)
                     .arg(fullName));
        }
        // Looks only at the list held in memory and runs no query, so a missing event cannot be
        // hidden by a fresh read.
        auto listed = [&] {
            for (const auto &[name, id] : std::as_const(dm.rights.UsersList))
                if (name == fullName)
                    return true;
            return false;
        };
        // The wait runs the event loop, in which the event is handled and the list reloaded; after
        // 10 seconds without the name the result is false.
        return QTest::qWaitFor(listed, 10000);
    }

    ServerFixture m_server;
    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
    int m_users = 0;
};

QTEST_MAIN(TestServerLogins)
#include "tst_serverlogins.moc"
