// Ending by a termination signal: the real main window saves what was typed
// without asking and lets the diary go, and the real program exits at once.

#include "database/tests/DiaryTestEnv.h"
#include "admin/DatabaseManagerForm.h"
#include "database/Databases.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SessionEnd.h"
#include "mainwindow/VoicePage.h"
#include "platform/fb/Fb.h"
#include "platform/media/Media.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/vcl/TerminationSignals.h"
#include "platform/vcl/MessageBox.h"
#include "platform/jet/TemplateStore.h"
#include "printing/DiaryPrintForm.h"
#include "printing/PrintPreviewForm.h"
#include "printing/PrintTemplates.h"
#include "printing/PrintTemplatesForm.h"
#include "printing/ReportFill.h"
#include "records/OpenEntry.h"
#include "records/RecoveryCopy.h"
#include "settings/OptionsForm.h"
#include "settings/ProgramOptions.h"
#include "tests/support/TestProfile.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

class tst_SessionEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TMainFrm> window;
    vcl::TerminationSignals signals;

    void start()
    {
        if (!env->dm) {
            env->options = new TOptionsFrm;
            env->options->FormCreate();
            env->dm = new TDatabasesDM;
            env->dm->DataModuleCreate();
        }
        RetakeSignalsOnOpen(signals, *env->dm);
        window = std::make_unique<TMainFrm>();
        window->FormCreate();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void stop()
    {
        window.reset();
        delete env->dm;
        env->dm = nullptr;
        delete env->options;
        env->options = nullptr;
    }
    void pickDay(const QDate &day) { window->navigatorCalendar->setSelectedDate(day); }
    QString editorText() const { return window->entryEditor->toPlainText().trimmed(); }

private Q_SLOTS:
    void initTestCase() { ConnectSessionEnd(signals); }

    void init()
    {
        env = std::make_unique<DiaryTestEnv>();
        delete env->dm;
        env->dm = nullptr;
        delete env->options;
        env->options = nullptr;
        QVERIFY(QFile::copy(qEnvironmentVariable("QUILLORA_BIN_DIR") + QStringLiteral("/welcome.rvf"),
                            vcl::ProgramPath(QStringLiteral("welcome.rvf"))));
    }
    void cleanup()
    {
        stop();
        env.reset();
    }

    void signalSavesTheTypedEntry_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalSavesTheTypedEntry()
    {
        QFETCH(int, signalNumber);
        start();
        QVERIFY(env->dm->connection.diary.isConnected());
        // The engine took SIGINT and SIGTERM at its attachment; they are ours again.
        QVERIFY(vcl::TerminationSignals::installed());

        // The save prompt is on, yet nobody is asked.
        settings::Options().saveConfirmation = true;
        const QDate day = QDate::currentDate().addDays(-4);
        const QString text = QStringLiteral("Written just before the end.");
        pickDay(day);
        window->entryEditor->setFocus();
        QTest::keyClicks(window->entryEditor, text);
        QVERIFY(EntryHasUnsavedChanges());

        ::raise(signalNumber);
        QTRY_VERIFY_WITH_TIMEOUT(!env->dm->connection.diary.isConnected(), 3000);
        QVERIFY(vcl::Application()->terminated());
        QVERIFY(!window->isVisible());

        stop();
        start();
        pickDay(day);
        QCOMPARE(editorText(), text);
    }

    // A signal taken up while a long save lets the loop run ends the program
    // once that save is done: it is neither cut short nor started twice.
    void signalDuringALongSaveEndsAfterIt()
    {
        start();
        const QDate day = QDate::currentDate().addDays(-3);
        pickDay(day);
        QString text;
        for (int line = 0; text.size() < 4'000'000; ++line)
            text += QStringLiteral("Line %1 of a long entry that is being saved.\n").arg(line);
        text.chop(1);
        window->entryEditor->textCursor().insertText(text);
        QVERIFY(EntryHasUnsavedChanges());
        bool duringSave = false;
        QTimer::singleShot(0, window.get(), [&duringSave] {
            duringSave = EntrySaveRunning();
            ::raise(SIGTERM);
        });
        QVERIFY(SaveCurrentEntry(QString(), false, true));
        QVERIFY(duringSave);
        QTRY_VERIFY_WITH_TIMEOUT(!env->dm->connection.diary.isConnected(), 5000);
        QVERIFY(vcl::Application()->terminated());

        stop();
        start();
        pickDay(day);
        QCOMPARE(window->entryEditor->toPlainText(), text);
    }

    // A signal while the Database Manager is open ends the program: the end
    // closes every window, and the manager asks nothing about the diary the
    // end let go (its question waited for an answer that never came).
    void signalWithTheDatabaseManagerOpenAsksNothing()
    {
        start();
        QVERIFY(env->dm->connection.diary.isConnected());
        const int shownBefore = vcl::MessageBox::shownCount();
        // A question is answered at once, so that it cannot hold the test.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        const auto answered = qScopeGuard([] { vcl::MessageBox::clearNextAnswer(); });
        bool managerShown = false;
        QTimer::singleShot(0, window.get(), [this, &managerShown] {
            QTimer::singleShot(300, window.get(), [&managerShown] {
                managerShown = qobject_cast<TDatabaseManagerFrm *>(QApplication::activeModalWidget()) != nullptr;
                ::raise(SIGTERM);
            });
            window->dxBarButtonDatabaseManagerClick();
        });
        // Should anything still wait, every loop ends after a while.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
        // The program's own loop, as the program runs it.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(managerShown);
        QCOMPARE(vcl::MessageBox::shownCount(), shownBefore);
        QVERIFY(vcl::Application()->terminated());
        QVERIFY(!env->dm->connection.diary.isConnected());
    }

    // A signal while recording, when the recording cannot be stored any
    // more: the end asks nothing, and the recording is kept in the recovery
    // folder.
    void signalWhileRecordingKeepsWhatCannotBeStored()
    {
        media::Initialize();
        media::HideSystemDevicesForTesting(true);
        media::SetTestDevices(true);
        const auto devices = qScopeGuard([] { media::SetTestDevices(false); });
        qputenv("XDG_DATA_HOME", QFile::encodeName(env->path(QStringLiteral("data"))));
        const auto restoreDataHome = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        start();
        pickDay(QDate(2024, 3, 5));
        window->entryEditor->insertText(QStringLiteral("Recorded"));
        window->dxBarButtonSave->trigger();
        QVERIFY(!window->CurrentEntryID.isEmpty());
        window->PBTextButtonClick(window->PBVoiceButton);
        TVoicePage &page = *window->VoicePage;
        page.recordModeComboBox->setCurrentIndex(0);
        page.recordModeChosen();
        page.BtnRec->click();
        QVERIFY(window->IsRecording);
        const int shownBefore = vcl::MessageBox::shownCount();
        QTimer::singleShot(1500, window.get(), [this] {
            // The account may no longer change the diary (its rights were
            // taken meanwhile): the store refuses the recording.
            env->dm->rights.CanChangeData = false;
            ::raise(SIGTERM);
        });
        // Should anything still wait, every loop ends after a while.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(vcl::MessageBox::shownCount(), shownBefore);
        QVERIFY(vcl::Application()->terminated());
        const QStringList kept = QDir(RecoveryFolder()).entryList({QStringLiteral("recording-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = RecoveryFolder() + QLatin1Char('/') + kept.first();
        QVERIFY(QFileInfo(keptPath).size() > 0);
        QCOMPARE(QFile::permissions(keptPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // A signal while a window with unsaved changes is open ends the program
    // without a question (the end closes every window, and a question there
    // waits for an answer nobody gives) and keeps what was changed where Yes
    // would have put it: a valid template in the templates file, a report in
    // its file. A template not valid yet, or a report never saved, is kept in
    // the recovery folder.
    void signalWithAModifiedWindowOpenAsksNothing_data()
    {
        QTest::addColumn<bool>("templateEditor");
        QTest::addColumn<bool>("saveable"); // the template has a name, the report a file
        QTest::newRow("print template editor") << true << true;
        QTest::newRow("print template editor, no name yet") << true << false;
        QTest::newRow("report window with its file") << false << true;
        QTest::newRow("report window never saved") << false << false;
    }
    void signalWithAModifiedWindowOpenAsksNothing()
    {
        QFETCH(bool, templateEditor);
        QFETCH(bool, saveable);
        qputenv("XDG_DATA_HOME", QFile::encodeName(env->path(QStringLiteral("data"))));
        const auto restoreDataHome = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        QVERIFY(QDir().mkpath(QFileInfo(PrintTemplatesPath()).path()));
        jet::TemplateStore::create(PrintTemplatesPath());
        // A window that outlived the end must not reach the next test.
        const auto windowsGone = qScopeGuard([] {
            delete PrintPreviewFrm1;
            delete PrintTemplatesFrm;
            PrintTemplatesStore().close();
        });
        start();
        const int shownBefore = vcl::MessageBox::shownCount();
        // Questions are answered at once, so that none can hold the test.
        for (int n = 0; n < 4; ++n)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        const auto answered = qScopeGuard([] { vcl::MessageBox::clearNextAnswer(); });
        const QString name = QStringLiteral("Kept at the end");
        const QString typed = QStringLiteral("TypedBeforeTheEnd");
        const QString reportFile = env->path(QStringLiteral("report.rtf"));
        bool modifiedShown = false;
        QTimer::singleShot(0, window.get(), [&] {
            QTimer::singleShot(600, window.get(), [&] {
                if (templateEditor && PrintTemplatesFrm) {
                    if (saveable)
                        PrintTemplatesFrm->nameTextEdit->setText(name);
                    QTest::keyClicks(PrintTemplatesFrm->detailsRichEditor, typed);
                    modifiedShown = PrintTemplatesFrm->isVisible() && PrintTemplatesFrm->Modified;
                } else if (!templateEditor && PrintPreviewFrm1) {
                    if (saveable) {
                        PrintPreviewFrm1->ReportFileName = reportFile;
                        PrintPreviewFrm1->ReportFileFormat = 1;
                    }
                    QTest::keyClicks(PrintPreviewFrm1->GetInnerEditor(), typed);
                    modifiedShown = PrintPreviewFrm1->isVisible() && PrintPreviewFrm1->GetInnerEditor()->isModified();
                }
                ::raise(SIGTERM);
            });
            if (templateEditor) {
                // Add of the print dialog opens the editor over it.
                QTimer::singleShot(100, window.get(), [] {
                    if (auto *dialog = qobject_cast<TDiaryPrintFrm *>(QApplication::activeModalWidget())) {
                        dialog->selectedFolderRadioButton->setChecked(true);
                        dialog->addButton->click();
                    }
                });
                window->dxBarButtonPrintClick();
            } else {
                richtext::RichEditor source;
                source.setPlainText(QStringLiteral("A report."));
                QVERIFY(FillReportWindow(source.richDocument()));
            }
        });
        // Should anything still wait, its window goes and every loop ends after a while.
        QTimer::singleShot(20000, [] {
            for (QWidget *top : QApplication::topLevelWidgets())
                top->hide();
            QCoreApplication::exit(1);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(modifiedShown);
        QCOMPARE(vcl::MessageBox::shownCount(), shownBefore);
        QVERIFY(vcl::Application()->terminated());
        QVERIFY(!env->dm->connection.diary.isConnected());
        QVERIFY(!PrintTemplatesFrm);
        QVERIFY(!PrintPreviewFrm1);

        // The print command closes the templates file once its dialog is gone.
        PrintTemplatesStore().open(PrintTemplatesPath());
        const QList<jet::TemplateListEntry> rows = PrintTemplatesStore().list(0);
        QCOMPARE(rows.size(), qsizetype(templateEditor && saveable ? 1 : 0));
        const QFileInfoList kept = QDir(RecoveryFolder())
                                       .entryInfoList({templateEditor ? QStringLiteral("print-template-*.rtf")
                                                                      : QStringLiteral("report-*.rtf")},
                                                      QDir::Files);
        QCOMPARE(kept.size(), qsizetype(saveable ? 0 : 1));
        // Kept aside, never offered as an entry of the diary.
        QVERIFY(QDir(RecoveryFolder()).entryList({QStringLiteral("*.diary")}, QDir::Files).isEmpty());
        if (templateEditor && saveable) {
            QCOMPARE(rows.first().TemplateName, name);
            const std::optional<jet::TemplateRow> row = PrintTemplatesStore().find(rows.first().ID);
            QVERIFY(row);
            richtext::RichEditor details;
            details.setRichDocument(richtext::NativeStream::load(row->Details));
            QVERIFY2(details.toPlainText().contains(typed), qPrintable(details.toPlainText()));
            return;
        }
        QFile file(saveable ? reportFile : kept.first().filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(typed.toLatin1()));
        if (!saveable)
            QCOMPARE(file.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                     QFile::Permissions());
    }

    // A save that does not finish holds the end for five seconds at most: the
    // entry is then in the recovery folder and the process is ended. The
    // commit of the first save maps the diary's event table under the
    // engine's init lock, so holding that lock holds the save.
    void stuckSaveEndsWithTheRecoveryCopy_data()
    {
        QTest::addColumn<bool>("byExitCommand");
        QTest::newRow("session end") << false;
        QTest::newRow("Exit") << true;
    }
    void stuckSaveEndsWithTheRecoveryCopy()
    {
        QFETCH(bool, byExitCommand);
        // The recovery folder lies in the test's own data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(env->path(QStringLiteral("data"))));
        const auto restoreDataHome = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        // The diary made by the first start is opened afresh, as at a later start.
        start();
        stop();
        start();
        const QString text = QStringLiteral("Kept while the engine hangs.");
        pickDay(QDate::currentDate().addDays(-6));
        window->entryEditor->setFocus();
        QTest::keyClicks(window->entryEditor, text);
        QVERIFY(EntryHasUnsavedChanges());
        const QString recovery
            = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Recovery");
        QDir(recovery).removeRecursively();

        const QByteArray init = qgetenv("FIREBIRD_LOCK") + "/fb_init";
        const int lock = ::open(init.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY2(lock >= 0, init.constData());
        QCOMPARE(::flock(lock, LOCK_EX), 0);
        QElapsedTimer timer;
        timer.start();
        auto endedAfter = std::make_shared<std::atomic<qint64>>(-1);
        // The process would end here; the test lets the engine go on instead.
        window->EndWhenStuck = [timer, endedAfter, lock] {
            if (*endedAfter < 0)
                *endedAfter = timer.elapsed();
            ::flock(lock, LOCK_UN);
        };
        if (byExitCommand) {
            settings::Options().saveConfirmation = false;
            window->dxBarButtonCloseClick();
        } else {
            window->EndSession();
        }
        ::close(lock);
        QVERIFY2(*endedAfter >= 0, "the save was never declared stuck");
        QVERIFY2(*endedAfter < 15000, qPrintable(QString::number(*endedAfter)));

        // The copy as the native stream and as RTF; beside them the note of its diary.
        const QFileInfoList files
            = QDir(recovery).entryInfoList({QStringLiteral("*.rvf"), QStringLiteral("*.rtf")}, QDir::Files);
        QCOMPARE(QDir(recovery).entryInfoList({QStringLiteral("*.rvf.diary")}, QDir::Files).size(), 1);
        QCOMPARE(files.size(), 2);
        for (const QFileInfo &file : files) {
            struct stat info
            {};
            QCOMPARE(::stat(QFile::encodeName(file.filePath()).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0600u);
            QVERIFY2(!file.fileName().endsWith(QStringLiteral(".part")), qPrintable(file.fileName()));
        }
        QFile rtf(recovery + QLatin1Char('/')
                  + files.at(files.at(0).suffix() == QStringLiteral("rtf") ? 0 : 1).fileName());
        QVERIFY(rtf.open(QIODevice::ReadOnly));
        QVERIFY(rtf.readAll().contains(text.toLatin1()));
    }

    // The unsaved text of an encrypted diary is kept sealed for that diary
    // alone: no plain copy, nothing of the text readable in the file. When
    // the diary is opened again with its password the copy is offered and
    // stored as a new entry; another password is never offered it.
    void encryptedDiaryKeepsItsRecoveryCopySealed()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(env->path(QStringLiteral("data"))));
        const auto restoreDataHome = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
        start();
        TDatabasesDM &dm = *env->dm;
        const QString key = QStringLiteral("sealed recovery");
        dm.EncryptDatabase(key, nullptr, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        QCOMPARE(dm.CryptKey, key);

        const QString text = QStringLiteral("SealedRecoveryWords");
        pickDay(QDate::currentDate().addDays(-3));
        window->entryEditor->setFocus();
        QTest::keyClicks(window->entryEditor, text);
        QVERIFY(EntryHasUnsavedChanges());
        const QString recovery = RecoveryFolder();
        QDir(recovery).removeRecursively();
        const QString notice = window->WriteRecoveryFile();
        QVERIFY2(notice.contains(QStringLiteral("kept encrypted")), qPrintable(notice));

        const QFileInfoList files = QDir(recovery).entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString sealed = files.first().filePath();
        QVERIFY(sealed.endsWith(QStringLiteral(".qlrc")));
        QCOMPARE(files.first().permissions()
                     & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        {
            QFile file(sealed);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(!bytes.contains(text.toLatin1()));
            QVERIFY(!bytes.contains(QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)));
        }

        // The text typed is dropped, as after a lost connection.
        window->entryEditor->setModified(false);
        window->SetSaveEnabled(false);

        // Another password (another diary's) is not offered the copy.
        const int shown = vcl::MessageBox::shownCount();
        dm.CryptKey = QStringLiteral("another password");
        OfferRecoveryCopies();
        dm.CryptKey = key;
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(QFileInfo::exists(sealed));

        // Opened again with its password: the copy is offered and stored.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        dm.OpenDatabase(dm.DatabaseList.constFirst(), false, false, false);
        QVERIFY(dm.connection.diary.isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(sealed), 20000);
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("kept encrypted")));
        QVERIFY2(editorText().contains(text), qPrintable(editorText()));
        QVERIFY(!EntryHasUnsavedChanges());
    }

    // The program itself, started on a fresh profile, ends on SIGTERM within
    // five seconds with code 0 and saves its settings on the way out.
    void programExitsOnSigterm()
    {
        TestProfile profile(TestProfile::ProgramFolder::Bin);
        QProcess program;
        startProgram(profile, program);
        QVERIFY(program.waitForStarted());

        // Start-up has made the diary and written the list of diaries; what
        // is left of it takes well under a second.
        const QString store = profile.configDir() + QStringLiteral("/Quillora/registry.json");
        auto storeHolds = [&store](const char *group) {
            QFile file(store);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(group);
        };
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(profile.programDir() + QStringLiteral("/diary.qlrn"))
                                     && storeHolds("\"Databases\""),
                                 20000);
        QTest::qWait(1500);
        // What the program saves on the way out comes back into an emptied store.
        QVERIFY(QFile::remove(store));

        endsWithinFiveSeconds(program);
        for (const char *group : {"\"MainForm\"", "\"Databases\""})
            QVERIFY2(storeHolds(group), group);
    }

    // At the "Database not found." prompt of start-up the signal ends it too.
    void programAtAStartupPromptExitsOnSigterm()
    {
        TestProfile profile(TestProfile::ProgramFolder::Bin);
        {
            QProcess first;
            startProgram(profile, first);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(profile.programDir() + QStringLiteral("/diary.qlrn")), 20000);
            QTest::qWait(1500);
            endsWithinFiveSeconds(first);
        }
        QVERIFY(QFile::remove(profile.programDir() + QStringLiteral("/diary.qlrn")));
        QProcess program;
        startProgram(profile, program);
        QVERIFY(program.waitForStarted());
        QTest::qWait(2000);
        QCOMPARE(program.state(), QProcess::Running);
        endsWithinFiveSeconds(program);
    }

    // While the message of a damaged settings file is up at start (before
    // the window exists), the signal ends the program too.
    void programAtTheDamagedSettingsMessageExitsOnSigterm()
    {
        TestProfile profile(TestProfile::ProgramFolder::Bin);
        const QString folder = profile.configDir() + QStringLiteral("/Quillora");
        QVERIFY(QDir().mkpath(folder));
        QFile store(folder + QStringLiteral("/registry.json"));
        QVERIFY(store.open(QIODevice::WriteOnly));
        store.write("{\"format\":1,\"keys\":[{\"name\":\"Soft");
        store.close();
        QProcess program;
        startProgram(profile, program);
        QVERIFY(program.waitForStarted());
        // The damaged file is kept aside as the message is shown.
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDir(folder).entryList({QStringLiteral("registry (damaged *")}, QDir::Files).isEmpty(), 20000);
        QTest::qWait(1000);
        QCOMPARE(program.state(), QProcess::Running);
        endsWithinFiveSeconds(program);
    }

private:
    // The program copied into the profile's program folder, so that folder is its own.
    static void startProgram(const TestProfile &profile, QProcess &program)
    {
        const QString bin = profile.programDir();
        const QString built = qEnvironmentVariable("QUILLORA_BIN_DIR");
        for (const char *name : {"Diary", "welcome.rvf"}) {
            const QString target = bin + QLatin1Char('/') + QLatin1String(name);
            if (!QFileInfo::exists(target))
                QFile::copy(built + QLatin1Char('/') + QLatin1String(name), target);
        }
        if (!QFileInfo::exists(bin + QStringLiteral("/fbclient")))
            profile.linkFirebirdClient();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.makeRuntimeDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.configDir());
        environment.insert(QStringLiteral("HOME"), profile.path());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(bin + QStringLiteral("/Diary"), QStringList());
    }

    static void endsWithinFiveSeconds(QProcess &program)
    {
        QElapsedTimer timer;
        timer.start();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        const bool ended = program.waitForFinished(5000);
        if (!ended)
            program.kill();
        QVERIFY2(ended, "still running 5 s after SIGTERM");
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_SessionEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionend.moc"
