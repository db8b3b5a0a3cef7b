// The server of the open diary stops while an entry is being typed: the real
// main window warns, keeps the unsaved text in the recovery folder and ends;
// nothing it does afterwards (a termination signal, letting the windows and
// the data module go) asks a question or lets an engine error escape; and
// the next start that opens the same diary offers the kept text. The test
// runs a server of its own, since it stops it.

#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SessionEnd.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/TerminationSignals.h"
#include "records/OpenEntry.h"
#include "settings/OptionsForm.h"
#include "tests/support/ServerFixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

class tst_ServerLoss : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_serverDir;
    std::unique_ptr<QTemporaryDir> m_dataHome;
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_window;
    vcl::TerminationSignals m_signals;
    ServerFixture m_server;
    QString m_path;

    // Starts (again) the test's own server; the password stays the same.
    bool runServer(const char *action)
    {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLORA_TEST_SYSDBA_PASSWORD"), QStringLiteral("LossOfTheServer1"));
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(QUILLORA_FBSERVER_SCRIPT), QLatin1String(action), m_serverDir->path()});
        if (!script.waitForFinished(60000) || script.exitCode() != 0)
            return false;
        if (qstrcmp(action, "start") != 0)
            return true;
        qputenv("QUILLORA_FB_SERVER_ENV", QFile::encodeName(m_serverDir->filePath(QStringLiteral("server.env"))));
        const auto server = ServerFixture::load();
        if (!server)
            return false;
        m_server = *server;
        return true;
    }

    TDatabaseObject *diaryEntry()
    {
        auto *db = new TDatabaseObject;
        db->Protocol = QStringLiteral("TCPIP");
        db->Server = m_server.host;
        db->Port = QString::number(m_server.port);
        db->Database = m_path;
        db->User_Name = QStringLiteral("SYSDBA");
        db->Password = m_server.password;
        db->RememberPassword = true;
        return db;
    }

    // A start of the program: data module, window, the diary opened.
    void start()
    {
        if (!m_env->dm) {
            m_env->options = new TOptionsFrm;
            m_env->options->FormCreate();
            m_env->dm = new TDatabasesDM;
            m_env->dm->DataModuleCreate();
        }
        TDatabasesDM &dm = *m_env->dm;
        dm.connection.administratorPassword = m_server.password;
        RetakeSignalsOnOpen(m_signals, dm);
        qDeleteAll(dm.DatabaseList);
        dm.DatabaseList.clear();
        dm.DatabaseList.append(diaryEntry());
        m_window = std::make_unique<TMainFrm>();
        m_window->FormCreate(m_path);
        dm.OpenDatabase(dm.DatabaseList.constFirst(), true, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        m_window->show();
    }

    // The end of that start; nothing may throw.
    void stop()
    {
        try {
            m_window.reset();
            delete m_env->dm;
            m_env->dm = nullptr;
            delete m_env->options;
            m_env->options = nullptr;
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

private Q_SLOTS:
    void initTestCase() { ConnectSessionEnd(m_signals); }
    // The client lets go of everything as at the program's end, the
    // attachment the stopped server left behind included.
    void cleanupTestCase() { fb::Client::shutdown(); }

    void init()
    {
        m_serverDir = std::make_unique<QTemporaryDir>();
        m_dataHome = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome->path()));
        QVERIFY(runServer("start"));
        m_env = std::make_unique<DiaryTestEnv>();
        m_env->dm->connection.administratorPassword = m_server.password;
        m_path = m_env->path(QStringLiteral("lost.qlrn"));
        QVERIFY(m_env->dm->CreateDatabase(
            QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(m_server.host).arg(m_server.port), m_path, false));
    }

    void cleanup()
    {
        stop();
        m_env.reset();
        QVERIFY(runServer("stop"));
        m_serverDir.reset();
        m_dataHome.reset();
        vcl::MessageBox::clearNextAnswer();
    }

    void serverStoppedWhileTyping()
    {
        start();
        m_window->navigatorCalendar->setSelectedDate(QDate::currentDate().addDays(-3));
        m_window->entryEditor->insertText(QStringLiteral("Stored text"));
        m_window->dxBarButtonSave->trigger();
        QVERIFY(!m_window->CurrentEntryID.isEmpty());
        m_window->entryEditor->insertText(QStringLiteral(" and the unsaved words"));
        QVERIFY(EntryHasUnsavedChanges());
        bool ended = false;
        DatabaseUi().EndProgram = [&ended] { ended = true; };
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        const int shown = vcl::MessageBox::shownCount();

        QVERIFY(runServer("stop"));
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        const QString warning = vcl::MessageBox::lastText();
        QVERIFY2(warning.contains(QLatin1String("Please restart Quillora.")), qPrintable(warning));
        const QRegularExpressionMatch native = QRegularExpression(QStringLiteral("(/\\S+\\.rvf)")).match(warning);
        QVERIFY2(native.hasMatch(), qPrintable(warning));
        QFile copy(native.captured(1));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(richtext::PlainText::text(richtext::NativeStream::load(copy.readAll()))
                    .contains(QLatin1String("Stored text and the unsaved words")));
        // Nothing is left to save, nor anything to save it in.
        QVERIFY(!EntryHasUnsavedChanges());
        QVERIFY(!m_window->dxBarButtonSave->isEnabled());
        QVERIFY(!m_env->dm->connection.diary.isConnected());

        // A termination signal in that state ends the program without a question.
        ::raise(SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(vcl::Application()->terminated(), 5000);
        QVERIFY(!m_window->isVisible());
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        stop();

        // The next start on the same diary offers the kept text, once.
        QVERIFY(runServer("start"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        start();
        QTRY_VERIFY_WITH_TIMEOUT(vcl::MessageBox::shownCount() == shown + 2, 5000);
        vcl::MessageBox::clearNextAnswer();
        QVERIFY2(vcl::MessageBox::lastText().contains(native.captured(1)), qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(m_window->entryEditor->toPlainText().contains(QLatin1String("Stored text and the unsaved words")));
        QVERIFY(EntryHasUnsavedChanges());
        QVERIFY(m_window->CurrentEntryID.isEmpty());
        m_window->dxBarButtonSave->trigger();
        QVERIFY(!EntryHasUnsavedChanges());
        QVERIFY(QFile::exists(native.captured(1)));
        stop();
        start();
        QTest::qWait(200);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 2);
    }
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_ServerLoss test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverloss.moc"
