// A second start of the real program hands over to a first copy that runs
// in this test process.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "mainwindow/MainForm.h"
#include "platform/ipc/Ipc.h"
#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "shell/PopupMenuControlsForm.h"
#include "shell/Startup.h"
#include "tests/support/TestProfile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The tests depend on their order, which Qt Test takes from the declarations. The first one needs
// the socket path to be free, the second one creates the first copy, and the later ones go on
// using that copy through the global form pointers.
class TestHandover : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        // Started programs inherit the environment of this process, so both sides work with the
        // same runtime folder, and it is one made for the test.
        qputenv("XDG_RUNTIME_DIR", m_dir->makeRuntimeDir().toUtf8());
        m_dir->linkFirebirdClient();

        // If the variable is not set, the path becomes "/Diary" and the check below stops the run
        // with that path in its message.
        m_diary = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Diary");
        QVERIFY2(QFile::exists(m_diary), qPrintable(m_diary));
    }

    void cleanupTestCase()
    {
        // The reverse of the order in createFirstCopy, with the profile folder released last.
        // Deleting a null pointer does nothing, so this also works if the first copy was never
        // created.
        delete PopupMenuControlsFrm;
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
        m_dir.reset();
    }

    void secondStartGivesUpOnACopyThatDoesNotAnswer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("told");
        QTest::newRow("no path") << QStringList() << QStringLiteral("Quillora is already running but does not answer.");
        QTest::newRow("path") << QStringList{QStringLiteral("/tmp/unheard.qlrn")}
                              << QStringLiteral("/tmp/unheard.qlrn was not opened.");
    }

    void secondStartGivesUpOnACopyThatDoesNotAnswer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, told);
        // A socket that listens but is never read, as that of a stopped first copy.
        const QByteArray path = QFile::encodeName(ipc::SocketPathFor(QString::fromLatin1(PopupMenuControlsCaption)));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly smaller, so at least one zero byte of the cleared structure remains after the
        // copied path and ends it.
        QVERIFY(path.size() < qsizetype(sizeof(address.sun_path)));
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // SOCK_CLOEXEC keeps the started program from inheriting the listening socket.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        // Besides closing the socket this removes its file, because a path that still exists
        // cannot be bound again and the next test starts a real receiver.
        const auto closeSocket = qScopeGuard([&] {
            ::close(fd);
            ::unlink(path.constData());
        });
        QVERIFY(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0);
        // The system completes connections to a listening socket by itself, up to the backlog, so
        // the second start can connect although nobody here accepts or reads.
        QVERIFY(::listen(fd, 16) == 0);

        QProcess second;
        QElapsedTimer timer;
        timer.start();
        second.start(m_diary, arguments);
        QVERIFY(second.waitForStarted());
        QByteArray said;
        // Output can arrive in pieces, so it is collected until the expected words are complete.
        // The 20 seconds only end the wait if they never come.
        while (timer.elapsed() < 20000 && !said.contains(told.toUtf8())) {
            QTest::qWait(50);
            said += second.readAllStandardError();
        }
        // Taken before the process is killed, so that ending it does not count towards the limit.
        const qint64 took = timer.elapsed();
        // It now shows the same words in a message box.
        second.kill();
        second.waitForFinished();
        // This sentence is expected with and without a path. With a path, the line naming the file
        // has to come as well.
        QVERIFY2(said.contains("Quillora is already running but does not answer."), said.constData());
        QVERIFY2(said.contains(told.toUtf8()), said.constData());
        // Gives up after 5 s; generous for a loaded machine.
        QVERIFY2(took < 8000, qPrintable(QString::number(took)));
    }

    void secondStartWaitsWhileTheFirstIsStarting()
    {
        // The first copy holds the lock but has no receiving window yet.
        ipc::NamedMutex mutex(QString::fromLatin1(MutexName));
        // This process now holds the lock and keeps it until the test returns, so the second start
        // must take it that another copy exists.
        QVERIFY(mutex.tryLock());
        QProcess second;
        second.start(m_diary, {QStringLiteral("/tmp/early.qlrn")});
        QVERIFY(second.waitForStarted());
        // Still running after 800 ms means that it is waiting: it has neither given up nor started
        // as a first copy.
        QVERIFY(!second.waitForFinished(800));

        createFirstCopy();
        // Generous: on a loaded machine the first copy's creation alone can take
        // many seconds; the point is that the second start ends at all.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        // The path given before the receiver existed must still arrive, and exactly once.
        QTRY_COMPARE(m_received, QStringList{QStringLiteral("/tmp/early.qlrn")});
    }

    void longArgumentArrivesCut()
    {
        m_received.clear();
        const QString path = QStringLiteral("/tmp/") + QString(295, QLatin1Char('d'));
        // "/tmp/" has 5 characters and 295 follow, so the path is longer than the 259 that are
        // expected to arrive.
        QCOMPARE(path.size(), 300);
        QProcess second;
        second.start(m_diary, {path});
        // The send blocks until this copy took the path, so let the loop run meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(m_received, QStringList{path.left(259)});
        // The data module has to be asked for the same cut path, which shows that the receiver's
        // callback passed it on.
        QCOMPARE(m_requested, path.left(259));
    }

    void startWithoutArgumentBringsTheWindowUp()
    {
        m_received.clear();
        // Hidden first, so that a visible window afterwards can only come from the second start.
        MainFrm->hide();
        QVERIFY(!MainFrm->isVisible());
        QProcess second;
        second.start(m_diary, QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QTRY_VERIFY(MainFrm->isVisible());
        QVERIFY(m_received.isEmpty());

        // A picture of the first copy's window, for a look by eye.
        const QImage shot = MainFrm->grab().toImage();
        QVERIFY(!shot.isNull());
        const QString path
            = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/../screenshots/main-window.png");
        // Saving an image does not create folders, so the target folder is made first.
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(shot.save(path));
    }

    void openCommandOnlyComesForwardWhileAMessageIsUp()
    {
        MainFrm->hide();
        // Set by hand to stand for an open message box. The flag has to be cleared again, since it
        // is shared by the whole process.
        vcl::MessageShowing = true;
        vcl::Application()->postMessage(PopupMenuControlsFrm, ShowMainWindowMessage);
        // That nothing happens cannot be polled for, so the posted message gets a fixed 100 ms to
        // be handled.
        QTest::qWait(100);
        QVERIFY(!MainFrm->isVisible());
        vcl::MessageShowing = false;
        // The same message now has to work, which shows that the flag was what held it back
        // before.
        vcl::Application()->postMessage(PopupMenuControlsFrm, ShowMainWindowMessage);
        QTRY_VERIFY(MainFrm->isVisible());
    }

private:
    // Builds the first copy inside this process. The objects stay reachable through their global
    // pointers and live until cleanupTestCase deletes them. The receiver is made after the data
    // module and the main window, because a waiting second start may deliver its path as soon as
    // it exists.
    void createFirstCopy()
    {
        (new TOptionsFrm)->FormCreate();
        InstallDatabaseUi();
        auto *dm = new TDatabasesDM;
        dm->DataModuleCreate();
        connect(dm, &TDatabasesDM::databaseFileRequested, this, [this](const QString &p) { m_requested = p; });
        (new TMainFrm)->FormCreate();
        new TPopupMenuControlsFrm;
        QVERIFY(PopupMenuControlsFrm->isReceiving());
        // Notes the path and then still hands it to the data module, so the tests can check both
        // what arrived and what was requested.
        PopupMenuControlsFrm->OpenDatabaseFile = [this](const QString &path) {
            m_received.append(path);
            DatabasesDM->OpenDatabaseFile(path);
        };
        MainFrm->show();
    }

    std::unique_ptr<TestProfile> m_dir;
    QString m_diary;
    QStringList m_received;
    QString m_requested;
};

// Written out because the test needs a vcl::TApplication, whereas QTEST_MAIN would create a plain
// Qt application object.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestHandover test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handover.moc"
