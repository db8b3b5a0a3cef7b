#include "DiaryTestEnv.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/ProgramOptions.h"
#include "tests/support/ServerFixture.h"

#include <QTest>

// A diary of the list that says "local" is opened by the embedded engine
// only, whatever its path looks like: with a server running and a diary on
// it, the name of that diary never reaches the server with the stored
// administrator password.
class TestLocalDiary : public QObject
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
        m_path = m_env->path(QStringLiteral("remote.qlrn"));
        vcl::MessageBox::clearNextAnswer();
        QVERIFY(m_env->dm->CreateDatabase(QStringLiteral("TCPIP"),
                                          QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, true));
    }

    void cleanup() { m_env.reset(); }

    void serverNamesNeverLeaveTheEngine_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("check");
        QTest::newRow("host/port:path") << QStringLiteral("%1/%2:%3") << true;
        QTest::newRow("host/port:path, no check") << QStringLiteral("%1/%2:%3") << false;
        QTest::newRow("inet url, no check") << QStringLiteral("inet://%1:%2/%3") << false;
    }

    void serverNamesNeverLeaveTheEngine()
    {
        QFETCH(QString, format);
        QFETCH(bool, check);
        settings::Options().databaseCheck = check;
        // The same name as a server entry reaches the diary, so it is a real one.
        TDatabaseObject server;
        server.Protocol = QStringLiteral("TCPIP");
        server.Server = m_server.host;
        server.Port = QString::number(m_server.port);
        server.Database = m_path;
        server.User_Name = QStringLiteral("SYSDBA");
        server.Password = m_server.password;
        m_env->dm->OpenDatabase(&server, true, false, false);
        QVERIFY(m_env->dm->connection.diary.isConnected());
        m_env->dm->ConnectWithParams(nullptr, {}, {});

        TDatabaseObject local;
        local.Protocol = QStringLiteral("Local");
        local.Database = format.arg(m_server.host).arg(m_server.port).arg(m_path);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        m_env->dm->OpenDatabase(&local, true, true, false);
        QVERIFY(!m_env->dm->connection.diary.isConnected());
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Database not found."));
    }

private:
    ServerFixture m_server;
    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestLocalDiary test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localdiary.moc"
