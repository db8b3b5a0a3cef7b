/*
 * Encrypts and decrypts a real diary with the embedded engine and checks the outcome from two
 * sides: through the data module's connection, and by searching the raw bytes of the file for a
 * known text. init() builds a fresh environment with one diary holding that text. Encryption and
 * decryption go on after the call that starts them, so the tests wait for CryptTimer to stop
 * before they rely on the result. Password prompts are answered from a scripted list.
 */
#include "DiaryTestEnv.h"
#include "PasswordPrompts.h"

#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray Marker = QByteArrayLiteral("QuilloraPlainMarker-4711");
const QString Password = QStringLiteral("Tr0ub4dor&3 diary");

// Also false when the file cannot be opened; the positive searches in init() and after decryption
// show that the path is readable.
bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

} // namespace

class TestEncryption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<DiaryTestEnv>();
        m_path = m_env->path(QStringLiteral("secret.qlrn"));
        vcl::MessageBox::clearNextAnswer();
        QVERIFY(m_env->dm->CreateDatabase(QString(), QString(), m_path, true));
        fb::Connection c;
        c.open(m_env->dm->connection.LocalParams(m_path));
        Exec(c,
             QStringLiteral("insert into diary (id, owner_id, \"TYPE\", title, diary_text, users) values "
                            "(next value for g_diary_id, 0, 1, 'Entry', '%1', 'u1;')")
                 .arg(QString::fromLatin1(Marker)));
        // Closed before the raw search, which sees only what has reached the file.
        c.close();
        QVERIFY(fileContains(m_path, Marker));
        m_db.Protocol = QStringLiteral("Local");
        m_db.Database = m_path;
    }

    void cleanup() { m_env.reset(); }

    void passwordProtectsTheDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.OpenDatabase(&m_db, true, true, false);
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.CryptKey.isEmpty());

        QProgressBar bar;
        dm.EncryptDatabase(Password, &bar, dm.CryptTimer);
        QCOMPARE(dm.CryptKey, Password);
        QVERIFY(bar.maximum() > 0);
        // The wait runs the event loop; without it the timer could neither fire nor stop.
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        QVERIFY(ReadCryptProgress(dm.connection).encrypted());
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(!fileContains(m_path, Marker));

        // Without the key the engine refuses; a wrong one shows the note and asks again.
        PasswordPrompts prompts({QStringLiteral("not it"), Password});
        dm.OpenDatabase(&m_db, true, true, false);
        QVERIFY2(dm.connection.diary.isConnected(), qPrintable(prompts.boxTexts.join(u'|')));
        // One entry for each prompt: the first comes without the wrong-password note, the second
        // with it, after "not it" has failed.
        QCOMPARE(prompts.wrongPasswordShown, (QList<bool>{false, true}));
        QCOMPARE(prompts.boxTexts, QStringList{QStringLiteral("The password is incorrect. Access denied.")});
        QCOMPARE(dm.CryptKey, Password);

        // Another attachment without the key, or with a wrong one, is refused
        // while the keyed one has the diary open.
        for (const QString &key : {QString(), QStringLiteral("guess")}) {
            // The key is handed to the client as a whole, not to one connection, so this comes
            // before open(), and the right key is put back after the loop.
            HandCryptKeyToClient(key);
            fb::Connection other;
            try {
                other.open(dm.connection.LocalParams(m_path));
                QFAIL(qPrintable(QStringLiteral("attached with the key \"%1\"").arg(key)));
            } catch (const fb::Error &e) {
                // Any other error, such as a locked file, would not prove that the key was the
                // reason.
                QVERIFY2(IsCryptKeyError(e), qPrintable(e.message()));
            }
        }
        HandCryptKeyToClient(dm.CryptKey);

        dm.DecryptDatabase(dm.CryptKey, &bar, dm.CryptTimer);
        QVERIFY(dm.CryptKey.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        QVERIFY(!ReadCryptProgress(dm.connection).encrypted());
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(fileContains(m_path, Marker));

        // With no scripted answers, an empty list afterwards shows that the decrypted diary opened
        // without asking.
        PasswordPrompts none({});
        dm.OpenDatabase(&m_db, true, true, false);
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(none.wrongPasswordShown.isEmpty());
    }

    void cancelledPromptReturnsToThePreviousDiary()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.OpenDatabase(&m_db, true, true, false);
        dm.EncryptDatabase(Password, nullptr, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        dm.ConnectWithParams(nullptr, {}, {});

        const QString plainPath = m_env->path(QStringLiteral("plain.qlrn"));
        QVERIFY(dm.CreateDatabase(QString(), QString(), plainPath, false));
        // On the heap because the list keeps the pointer after this function has returned.
        auto *plain = new TDatabaseObject;
        plain->Protocol = QStringLiteral("Local");
        plain->Database = plainPath;
        dm.DatabaseList.append(plain);
        dm.OpenDatabase(plain, true, true, false);
        QVERIFY(dm.IsActiveDatabase(plain));

        // The empty answer stands for a cancelled prompt. The plain diary must then be open again,
        // with CryptKey empty as that diary has none.
        PasswordPrompts prompts({QString()});
        dm.OpenDatabase(&m_db, true, true, false);
        QCOMPARE(prompts.wrongPasswordShown, QList<bool>{false});
        QVERIFY(dm.connection.diary.isConnected());
        QVERIFY(dm.IsActiveDatabase(plain));
        QVERIFY(dm.CryptKey.isEmpty());
    }

private:
    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_path;
    TDatabaseObject m_db;
};

QTEST_MAIN(TestEncryption)
#include "tst_encryption.moc"
