// New in the database manager with the server type: the test server makes
// the diary and the manager opens it through the server.

#include "admin/DatabaseManagerForm.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "database/ui/DatabaseConnectionForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/ServerFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestServerManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs the New command twice over one path. The first run makes the diary and follows it from
    // the grid into dm.DatabaseList; the second has to fail and leave the data of the first diary
    // as it was.
    void newDiaryMadeByTheServer()
    {
        const auto server = ServerFixture::load();
        // QFAIL returns from the slot, so server is dereferenced below only when the fixture was
        // loaded.
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        DiaryTestEnv env;
        vcl::MessageBox::clearNextAnswer();
        TDatabasesDM &dm = *env.dm;
        dm.connection.administratorPassword = server->password;
        const QString password = server->password;
        // The login hook is reached through a global accessor, so the old one is kept and put back
        // after the click. The replacement fills in SYSDBA and its password and returns true,
        // which spares the test a login dialog.
        const auto login = DatabaseUi().ShowServerLogin;
        DatabaseUi().ShowServerLogin = [password](TDatabaseObject *db, bool, bool) {
            db->User_Name = QStringLiteral("SYSDBA");
            db->Password = password;
            return true;
        };
        const QString path = env.path(QStringLiteral("made-by-server.qlrn"));
        // Host and port go into one text joined by a slash: host srv and port 3050 give srv/3050.
        const QString serverText = QStringLiteral("%1/%2").arg(server->host).arg(server->port);

        TDatabaseManagerFrm window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The timer has to be started before the click: the connection dialog is modal, and its
        // event loop is what runs this filler. The click returns once the dialog has closed.
        QTimer::singleShot(50, this, [path, serverText] {
            auto *dialog = qobject_cast<TDatabaseConnectionFrm *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QVERIFY(dialog->NewDatabaseMode);
            dialog->connectionTypeComboBox->setCurrentIndex(1);
            dialog->serverButtonEdit->setText(serverText);
            dialog->databasePathButtonEdit->setText(path);
            dialog->okButton->click();
        });
        window.newButton->click();
        DatabaseUi().ShowServerLogin = login;

        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(window.recordCount(), 1);
        using Column = TDatabaseManagerFrm::Column;
        // The grid holds the protocol as the text 1, while the entry saved by OK further down
        // spells it TCPIP.
        QCOMPARE(window.cell(0, Column::ProtocolColumn), QStringLiteral("1"));
        QCOMPARE(window.cell(0, Column::ServerColumn), server->host);
        QCOMPARE(window.cell(0, Column::PortColumn), QString::number(server->port));
        QCOMPARE(window.cell(0, Column::StateColumn), QStringLiteral("Active"));
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.IsServerConnection);
        QCOMPARE(dm.connection.diaryParams.protocol, fb::Protocol::TCPIP);
        QCOMPARE(window.fileTextEdit->text(), server->host + QLatin1Char(':') + path);
        // The server's own copy of the schema: the administrator row and the default categories.
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from Categories")).toInt(), 7);

        window.okButton->click();
        QCOMPARE(dm.DatabaseList.size(), 1);
        QCOMPARE(dm.DatabaseList.first()->Protocol, QStringLiteral("TCPIP"));

        // Over an existing diary the server refuses, and that diary stays as
        // it was; the open diary itself is refused before, so it is closed.
        Exec(dm.connection.diary, QStringLiteral("insert into Categories (ID, Name, R_No) values (99, 'mine', 99)"));
        // Row 99 is written before the diary is closed and marks it: a newly made diary holds the
        // 7 default categories and no row 99.
        dm.ConnectWithParams(nullptr, {}, {});
        TDatabaseManagerFrm second;
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QTimer::singleShot(50, this, [path, serverText] {
            auto *dialog = qobject_cast<TDatabaseConnectionFrm *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->connectionTypeComboBox->setCurrentIndex(1);
            dialog->serverButtonEdit->setText(serverText);
            dialog->databasePathButtonEdit->setText(path);
            dialog->okButton->click();
        });
        // The answer is queued before the click because the refusal box comes up within it.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        second.newButton->click();
        QVERIFY2(vcl::MessageBox::lastText().startsWith(QLatin1String("Cannot create a new database.")),
                 qPrintable(vcl::MessageBox::lastText()));
        // A connection apart from the data module reads the marker row, so the check does not
        // depend on what dm has open.
        fb::ConnectionParams params;
        params.protocol = fb::Protocol::TCPIP;
        params.server = server->host;
        params.port = server->port;
        params.database = path;
        params.userName = QStringLiteral("SYSDBA");
        params.password = server->password;
        fb::Connection kept;
        kept.open(params);
        QCOMPARE(Scalar(kept, QStringLiteral("select Name from Categories where ID = 99")).toString(),
                 QStringLiteral("mine"));
        kept.close();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        second.okButton->click();
        QVERIFY(!second.isVisible());
    }
};

QTEST_MAIN(TestServerManager)
#include "tst_servermanager.moc"
