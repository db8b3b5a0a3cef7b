/*
 * Makes a diary on the test server, opens it as SYSDBA, and then runs the password dialog twice
 * over that one open connection, first setting a password and then removing it. After each round
 * the encryption state read from the connection is compared with the wanted one, and a second
 * attachment adds a user to see whether the rights' users list is still refreshed. The setting
 * round has to come first, since the other one removes what it left behind. The helper reaches the
 * diary through m_env, which the slot points at its local environment.
 */
#include "admin/PasswordProtectionForm.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Setting and removing the password of a server diary through the dialog:
// the change events of the diary keep arriving afterwards.
class TestServerProtection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventsArriveAfterAPasswordChange()
    {
        const auto server = ServerFixture::load();
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        m_server = *server;
        DiaryTestEnv env;
        m_env = &env;
        vcl::MessageBox::clearNextAnswer();
        TDatabasesDM &dm = *env.dm;
        dm.connection.administratorPassword = m_server.password;
        TDatabaseObject db;
        db.Protocol = QStringLiteral("TCPIP");
        db.Server = m_server.host;
        db.Port = QString::number(m_server.port);
        db.Database = env.path(QStringLiteral("guarded-on-server.qlrn"));
        db.User_Name = QStringLiteral("SYSDBA");
        db.Password = m_server.password;
        db.RememberPassword = true;
        QVERIFY(dm.CreateDatabase(db.Protocol, QStringLiteral("%1/%2").arg(db.Server, db.Port), db.Database, false));
        dm.OpenDatabase(&db, true, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.rights.IsAdministrator);

        for (const bool protect : {true, false}) {
            TPasswordProtectionFrm dialog;
            dialog.show();
            if (protect) {
                dialog.passwordEdit->setText(QStringLiteral("server secret"));
                dialog.confirmEdit->setText(QStringLiteral("server secret"));
            } else {
                dialog.protectCheckBox->setChecked(false);
            }
            // Accepts whichever message box is the active modal widget, so that none waits for a
            // person. The protection dialog is no QMessageBox and is left alone by the cast.
            QTimer confirmer;
            connect(&confirmer, &QTimer::timeout, this, [] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    box->accept();
            });
            confirmer.start(5);
            dialog.applyProtection();
            // The dialog may still be open when applyProtection returns, so its closing is awaited
            // for up to 30 seconds before the state is read.
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 30000);
            QCOMPARE(ReadCryptProgress(dm.connection).encrypted(), protect);
            QVERIFY2(eventsArrive(protect ? QStringLiteral("After the password was set")
                                          : QStringLiteral("After the password was removed")),
                     protect ? "set" : "removed");
        }
        // env ends with this slot, so the pointer to it must not stay behind.
        m_env = nullptr;
    }

private:
    // A user added by another attachment reaches the open diary's users list
    // through the change event alone.
    bool eventsArrive(const QString &fullName)
    {
        TDatabasesDM &dm = *m_env->dm;
        {
            fb::Connection other;
            other.open(dm.connection.diaryParams);
            // The counter gives the rounds different logins, U1 and then U2.
            Exec(other,
                 QStringLiteral("insert into users (id, name, access_level, change_data, change_categories, "
                                "\"ACTIVE\", full_name) values (next value for g_users_id, 'U%1', 0, false, "
                                "false, true, '%2')")
                     .arg(++m_users)
                     .arg(fullName));
        }
        // qWaitFor keeps the event loop running, without which the change event could not be
        // handled; it gives up after 10 seconds.
        return QTest::qWaitFor(
            [&] {
                for (const auto &[name, id] : std::as_const(dm.rights.UsersList))
                    if (name == fullName)
                        return true;
                return false;
            },
            10000);
    }

    ServerFixture m_server;
    DiaryTestEnv *m_env = nullptr;
    int m_users = 0;
};

QTEST_MAIN(TestServerProtection)
#include "tst_serverprotection.moc"
