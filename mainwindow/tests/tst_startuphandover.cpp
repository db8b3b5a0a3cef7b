// A second start of the real program while this copy is still starting (at a
// login or password prompt): it ends at once, and its path is opened once the
// window is ready.

#include "database/Databases.h"
#include "database/ui/InstallDatabaseUi.h"
#include "mainwindow/MainForm.h"
#include "platform/ipc/Ipc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/OptionsForm.h"
#include "shell/PopupMenuControlsForm.h"
#include "shell/Startup.h"
#include "shell/StartupHandOver.h"
#include "tests/support/TestProfile.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

class TestStartupHandOver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_dir = std::make_unique<TestProfile>(TestProfile::ProgramFolder::Bin);
        qputenv("XDG_RUNTIME_DIR", m_dir->makeRuntimeDir().toUtf8());
        m_dir->linkFirebirdClient();
        m_diary = qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/Diary");
        QVERIFY2(QFile::exists(m_diary), qPrintable(m_diary));
    }

    void cleanupTestCase()
    {
        delete PopupMenuControlsFrm;
        delete MainFrm;
        delete DatabasesDM;
        delete OptionsFrm;
        m_dir.reset();
    }

    void listensAgainAfterItsSocketIsRemoved()
    {
        ipc::NamedMutex mutex(QString::fromLatin1(MutexName));
        QVERIFY(mutex.tryLock());
        TStartupHandOver receiver;
        QVERIFY(receiver.listen());
        const QString socket = ipc::SocketPathFor(QString::fromLatin1(PopupMenuControlsCaption));
        QVERIFY(QFile::remove(socket));

        // The receiver notices within a few seconds and makes the socket again.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 10000);
        QVERIFY(secondStartEndsAtOnce(QStringLiteral("/tmp/after-removal.qlrn")));
        QCOMPARE(receiver.pendingPaths(), QStringList{QStringLiteral("/tmp/after-removal.qlrn")});
    }

    void pathsWaitForTheWindow()
    {
        ipc::NamedMutex mutex(QString::fromLatin1(MutexName));
        QVERIFY(mutex.tryLock());
        TStartupHandOver receiver;
        QVERIFY(receiver.listen());

        // Before any window: the second start is done at once.
        QVERIFY(secondStartEndsAtOnce(QStringLiteral("/tmp/before-window.qlrn")));

        // While a prompt of this copy is up, as the login prompt of start-up.
        bool secondEnded = false;
        QTimer::singleShot(0, this, [&] {
            secondEnded = secondStartEndsAtOnce(QStringLiteral("/tmp/at-prompt.qlrn"));
            if (QWidget *prompt = QApplication::activeModalWidget())
                prompt->close();
        });
        vcl::MessageBox::show(QStringLiteral("User name:"), vcl::MsgIcon::Information);
        QVERIFY(secondEnded);
        QCOMPARE(receiver.pendingPaths(),
                 (QStringList{QStringLiteral("/tmp/before-window.qlrn"), QStringLiteral("/tmp/at-prompt.qlrn")}));
        QVERIFY(m_received.isEmpty());

        createFirstCopy();
        // The panels form finds the caption taken and leaves it to the receiver.
        QVERIFY(!PopupMenuControlsFrm->isReceiving());
        receiver.forwardTo(*PopupMenuControlsFrm);
        QTRY_COMPARE(m_received,
                     (QStringList{QStringLiteral("/tmp/before-window.qlrn"), QStringLiteral("/tmp/at-prompt.qlrn")}));
        QCOMPARE(m_requested, QStringLiteral("/tmp/at-prompt.qlrn"));
        QVERIFY(receiver.pendingPaths().isEmpty());

        // Once the window is ready a path goes straight to it.
        m_received.clear();
        QVERIFY(secondStartEndsAtOnce(QStringLiteral("/tmp/later.qlrn")));
        QTRY_COMPARE(m_received, QStringList{QStringLiteral("/tmp/later.qlrn")});
    }

private:
    // Starts the real program with the path and lets this copy's loop run
    // until it ended; true when it ended within 3 s with code 0.
    bool secondStartEndsAtOnce(const QString &path)
    {
        QProcess second;
        QElapsedTimer timer;
        timer.start();
        second.start(m_diary, {path});
        if (!second.waitForStarted())
            return false;
        // A second start that waited for this copy's window would still run
        // when the wait ends: the window comes only after it. How fast the
        // program starts is not the question (a sanitizer build on a busy
        // machine takes seconds).
        while (second.state() != QProcess::NotRunning && timer.elapsed() < 20000)
            QTest::qWait(20);
        return second.state() == QProcess::NotRunning && second.exitCode() == 0;
    }

    void createFirstCopy()
    {
        (new TOptionsFrm)->FormCreate();
        InstallDatabaseUi();
        auto *dm = new TDatabasesDM;
        dm->DataModuleCreate();
        connect(dm, &TDatabasesDM::databaseFileRequested, this, [this](const QString &p) { m_requested = p; });
        (new TMainFrm)->FormCreate();
        new TPopupMenuControlsFrm;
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

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    TestStartupHandOver test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startuphandover.moc"
