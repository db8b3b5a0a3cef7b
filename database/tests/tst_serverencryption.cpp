/*
 * Follows one diary on a TCPIP Firebird server through encryption, reopening with a password, a
 * refused second attachment and decryption. A marker text stored in an entry is searched for in
 * the raw database file to tell whether the content is readable on disk. The steps build on each
 * other and must keep their order, since the reopening needs the finished encryption and the
 * decryption needs the key from the reopening.
 */
#include "DiaryTestEnv.h"
#include "PasswordPrompts.h"

#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "tests/support/ServerFixture.h"

#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

// Searches the raw bytes of the whole file; a file that cannot be opened counts as not containing
// the text.
bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

} // namespace

// The same protection on a diary that the loopback server opens: the key
// travels from the program's callback to the server's key holder.
class TestServerEncryption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void passwordProtectsAServerDiary()
    {
        const auto server = ServerFixture::load();
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        DiaryTestEnv env;
        env.dm->connection.administratorPassword = server->password;
        vcl::MessageBox::clearNextAnswer();
        const QString path = env.path(QStringLiteral("server-secret.qlrn"));
        QVERIFY(env.dm->CreateDatabase(QStringLiteral("TCPIP"),
                                       QStringLiteral("%1/%2").arg(server->host).arg(server->port), path, false));
        TDatabaseObject db;
        db.Protocol = QStringLiteral("TCPIP");
        db.Server = server->host;
        db.Port = QString::number(server->port);
        db.Database = path;
        db.User_Name = QStringLiteral("SYSDBA");
        db.Password = server->password;
        db.RememberPassword = true;

        TDatabasesDM &dm = *env.dm;
        dm.OpenDatabase(&db, true, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        Exec(dm.connection.diary,
             QStringLiteral("insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) "
                            "values (next value for g_diary_id, 0, 1, 'E', 'ServerMarker-0815', 'u1;')"));

        dm.EncryptDatabase(QStringLiteral("wire key"), nullptr, dm.CryptTimer);
        // The encryption goes on after the call returns, and the timer stays active until it is
        // done. The macro runs the event loop meanwhile, for at most 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        QVERIFY(ReadCryptProgress(dm.connection).encrypted());
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(!fileContains(path, QByteArrayLiteral("ServerMarker-0815")));

        // The first answer is wrong on purpose, so two prompts are expected: one without the
        // wrong-password remark and one with it.
        PasswordPrompts prompts({QStringLiteral("wrong"), QStringLiteral("wire key")});
        dm.OpenDatabase(&db, true, false, false);
        QVERIFY2(dm.connection.diary.isConnected(), qPrintable(prompts.boxTexts.join(u'|')));
        QCOMPARE(prompts.wrongPasswordShown, (QList<bool>{false, true}));

        // The key is handed over without naming a connection and counts for the attachment opened
        // next, so it is replaced first to keep that one from presenting the right key.
        HandCryptKeyToClient(QString());
        fb::Connection other;
        try {
            other.open(dm.connection.ParamsFor(db));
            QFAIL("a second attachment without the key was let in");
        } catch (const fb::Error &e) {
            // The login in the parameters is valid, so the error must be about the key and not
            // about the user or password.
            QVERIFY2(IsCryptKeyError(e), qPrintable(e.message()));
        }
        // Puts the diary's key back before the decryption goes on working with the server.
        HandCryptKeyToClient(dm.CryptKey);

        dm.DecryptDatabase(dm.CryptKey, nullptr, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        QVERIFY(!ReadCryptProgress(dm.connection).encrypted());
        dm.ConnectWithParams(nullptr, {}, {});
        // Finding the marker now also shows that the earlier search looked for the right text in
        // the right file.
        QVERIFY(fileContains(path, QByteArrayLiteral("ServerMarker-0815")));
    }
};

QTEST_MAIN(TestServerEncryption)
#include "tst_serverencryption.moc"
