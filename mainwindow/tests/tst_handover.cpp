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

#include <QProcess>
#include <QTest>

class TestHandover : public QObject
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

    void secondStartWaitsWhileTheFirstIsStarting()
    {
        // The first copy holds the lock but has no receiving window yet.
        ipc::NamedMutex mutex(QString::fromLatin1(MutexName));
        QVERIFY(mutex.tryLock());
        QProcess second;
        second.start(m_diary, {QStringLiteral("/tmp/early.qlrn")});
        QVERIFY(second.waitForStarted());
        QVERIFY(!second.waitForFinished(800));

        createFirstCopy();
        // Generous: on a loaded machine the first copy's creation alone can take
        // many seconds; the point is that the second start ends at all.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(m_received, QStringList{QStringLiteral("/tmp/early.qlrn")});
    }

    void longArgumentArrivesCut()
    {
        m_received.clear();
        const QString path = QStringLiteral("/tmp/") + QString(295, QLatin1Char('d'));
        QCOMPARE(path.size(), 300);
        QProcess second;
        second.start(m_diary, {path});
        // The send blocks until this copy took the path, so let the loop run meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(m_received, QStringList{path.left(259)});
        QCOMPARE(m_requested, path.left(259));
    }

    void startWithoutArgumentBringsTheWindowUp()
    {
        m_received.clear();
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
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(shot.save(path));
    }

    void openCommandOnlyComesForwardWhileAMessageIsUp()
    {
        MainFrm->hide();
        vcl::MessageShowing = true;
        vcl::Application()->postMessage(PopupMenuControlsFrm, ShowMainWindowMessage);
        QTest::qWait(100);
        QVERIFY(!MainFrm->isVisible());
        vcl::MessageShowing = false;
        vcl::Application()->postMessage(PopupMenuControlsFrm, ShowMainWindowMessage);
        QTRY_VERIFY(MainFrm->isVisible());
    }

private:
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
    TestHandover test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_handover.moc"
