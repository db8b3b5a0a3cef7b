// The optimisation window over a rebuild: the copy into the new file, its
// encryption with the original's password followed to the end, and the end
// with an error when that encryption cannot start.

#include "admin/OptimizeDatabaseForm.h"
#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "shell/FileReplace.h"

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

namespace {

const QByteArray Marker = QByteArrayLiteral("QuilloraOptimizeMarker-4711");
const QString Password = QStringLiteral("rebuild secret");

bool fileContains(const QString &path, const QByteArray &needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

} // namespace

class TestOptimizeDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        m_env = std::make_unique<DiaryTestEnv>();
        m_source = m_env->path(QStringLiteral("damaged.qlrn"));
        m_target = m_env->path(QStringLiteral("damaged.tmp"));
        TDatabasesDM &dm = *m_env->dm;
        QVERIFY(dm.CreateDatabase(QString(), QString(), m_source, true));
        fb::Connection source;
        source.open(dm.connection.LocalParams(m_source));
        Exec(source,
             QStringLiteral("execute block as declare i int = 0; begin while (i < 600) do begin "
                            "insert into diary (id, owner_id, \"TYPE\", title, diary_text) values "
                            "(next value for g_diary_id, 0, 1, 'Entry ' || :i, rpad('', 300, '%1 ')); "
                            "i = i + 1; end end")
                 .arg(QString::fromLatin1(Marker)));
        QVERIFY(dm.CreateDatabase(QString(), QString(), m_target, false));
    }
    void cleanup()
    {
        TDatabasesDM &dm = *m_env->dm;
        dm.ConnectWithParams(nullptr, {}, {});
        if (dm.connection.otherDiaryReadTransaction.isActive())
            dm.connection.otherDiaryReadTransaction.commit();
        dm.connection.otherDiary.close();
        m_env.reset();
    }

    // With a password the window first encrypts the empty file, following
    // the engine to the last page, and only then copies: no row reaches the
    // new file in plain text, not even for a moment.
    void copiesAndEncryptsAgain()
    {
        TDatabasesDM &dm = *m_env->dm;
        connectRebuild();
        TOptimizeDatabaseFrm window;
        window.EncryptionKey = Password;
        bool copiedIntoEncrypted = false;
        SetFileStepHook([&](const QString &step) {
            // Committed rows are on the disk.
            if (step == QLatin1String("rebuild.copied.Diary"))
                copiedIntoEncrypted = ReadCryptProgress(dm.connection).encrypted() && !fileContains(m_target, Marker);
        });
        const int result = runGuarded(window);
        SetFileStepHook({});
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(copiedIntoEncrypted);
        QVERIFY(!window.cryptPollTimer->isActive());
        const CryptProgress progress = ReadCryptProgress(dm.connection);
        QVERIFY(progress.encrypted());
        QVERIFY(!progress.running());
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from diary")).toLongLong(), qint64(600));
        QCOMPARE(dm.CryptKey, Password);
        dm.ConnectWithParams(nullptr, {}, {});
        QVERIFY(fileContains(m_source, Marker));
        QVERIFY(!fileContains(m_target, Marker));
    }

    // A diary without a password ends as soon as the copy is done; its rows
    // are in the file from the step the encrypted copy is checked at.
    void plainCopyEndsAfterTheCopy()
    {
        TDatabasesDM &dm = *m_env->dm;
        connectRebuild();
        TOptimizeDatabaseFrm window;
        bool rowsInFile = false;
        SetFileStepHook([&](const QString &step) {
            if (step == QLatin1String("rebuild.copied.Diary"))
                rowsInFile = fileContains(m_target, Marker);
        });
        const int result = runGuarded(window);
        SetFileStepHook({});
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(rowsInFile);
        QVERIFY(!ReadCryptProgress(dm.connection).encrypted());
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from diary")).toLongLong(), qint64(600));
    }

    // An encryption the engine refuses to start ends the window with Cancel
    // and says why, instead of leaving it up for ever.
    void encryptionThatCannotStartEndsWithAnError()
    {
        TDatabasesDM &dm = *m_env->dm;
        // A file that is encrypted already: the engine refuses to encrypt it again.
        dm.ConnectWithParams(nullptr, {}, {});
        {
            TDatabaseObject target;
            target.Protocol = QStringLiteral("Local");
            target.Database = m_target;
            dm.ConnectWithParams(&target, dm.connection.LocalParams(m_target), QString());
            EncryptRebuiltDatabase(dm, Password, {});
            dm.ConnectWithParams(nullptr, {}, {});
        }
        connectRebuild();
        TOptimizeDatabaseFrm window;
        window.EncryptionKey = Password;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QCOMPARE(runGuarded(window), int(QDialog::Rejected));
        QVERIFY2(vcl::MessageBox::lastText().startsWith(
                     QLatin1String("The rebuilt database cannot be encrypted with the password of the original one.")),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(!window.cryptPollTimer->isActive());
    }

private:
    // The two connections as the data module sets them up for a rebuild.
    void connectRebuild()
    {
        TDatabasesDM &dm = *m_env->dm;
        HandCryptKeyToClient(Password);
        dm.connection.otherDiary.open(dm.connection.LocalParams(m_source));
        dm.connection.diaryParams = dm.connection.LocalParams(m_target);
        dm.connection.diary.open(dm.connection.diaryParams);
        dm.connection.readTransaction.start();
        dm.connection.otherDiaryReadTransaction.start();
    }

    // Runs the window modally; one still up after two minutes has hung.
    int runGuarded(TOptimizeDatabaseFrm &window)
    {
        bool hung = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &window, [&] {
            hung = true;
            window.done(-1);
        });
        guard.start(120000);
        const int result = window.exec();
        if (hung)
            qWarning("the optimisation window did not end by itself");
        return hung ? -1 : result;
    }

    std::unique_ptr<DiaryTestEnv> m_env;
    QString m_source;
    QString m_target;
};

QTEST_MAIN(TestOptimizeDatabase)
#include "tst_optimizedatabase.moc"
