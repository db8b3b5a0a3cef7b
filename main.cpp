#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "database/FolderPicture.h"
#include "database/ui/InstallDatabaseUi.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SessionEnd.h"
#include "records/AttachmentFiles.h"
#include "records/RecordQueries.h"
#include "platform/fb/Fb.h"
#include "platform/ipc/Ipc.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/TerminationSignals.h"
#include "settings/DialogSettings.h"
#include "settings/MainWindowSettings.h"
#include "settings/Registry_functions.h"
#include "settings/OptionsForm.h"
#include "shell/ColorScheme.h"
#include "shell/PopupMenuControlsForm.h"
#include "shell/SplashScreenForm.h"
#include "shell/Startup.h"
#include "shell/StartupHandOver.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <optional>

namespace {

// A running copy that has not taken this start within this time, counted
// from the start, never will (it is stopped or hangs); the user is told so.
constexpr qint64 AnswerTimeLimitMs = 5000;
// Each step of a hand-over gets at least this long, however late it begins.
constexpr qint64 LeastStepMs = 250;

int timeLeft(const QElapsedTimer &started)
{
    return int(qMax(AnswerTimeLimitMs - started.elapsed(), LeastStepMs));
}

// Hands this start over to the running copy: bring its main window up and
// give it the diary path. Each step waits until that copy has taken it; false
// when it did not within the time left.
bool handOver(const ipc::WindowHandle &window, int argc, char **argv, const QElapsedTimer &started)
{
    if (!window.postMessage(ShowMainWindowMessage, 0, 0, timeLeft(started)))
        return false;
    if (argc > 1)
        return window
            .sendCopyData(0, ipc::CopyData{0, ipc::MakeHandOverBuffer(QString::fromLocal8Bit(argv[1]))},
                          timeLeft(started))
            .has_value();
    return true;
}

void tellNotAnswering(int argc, char **argv)
{
    QString text = QStringLiteral("Quillora is already running but does not answer.");
    if (argc > 1)
        text += QStringLiteral("\n%1 was not opened.").arg(QString::fromLocal8Bit(argv[1]));
    std::fprintf(stderr, "%s\n", qPrintable(text));
    vcl::TApplication app(argc, argv);
    vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
}

// Hands over to the running copy, or tells the user that it does not answer.
void handOverOrTell(const ipc::WindowHandle &window, int argc, char **argv, const QElapsedTimer &started)
{
    if (!handOver(window, argc, argv, started))
        tellNotAnswering(argc, argv);
}

std::optional<ipc::WindowHandle> findRunningCopy()
{
    return ipc::WindowHandle::find(QString::fromLatin1(PopupMenuControlsCaption));
}

// Another copy holds the lock but does not listen yet (it starts to right
// after taking the lock, before any prompt): wait for it rather than become a
// second copy on the same settings and diary. A copy that still does not
// answer after a few seconds never will; the user is told so.
// Returns true when this start was handed over (or must end), false when the
// other copy went away and this one may start.
bool waitForStartingCopy(ipc::NamedMutex &mutex, int argc, char **argv, const QElapsedTimer &started)
{
    while (started.elapsed() < AnswerTimeLimitMs) {
        if (auto window = findRunningCopy()) {
            handOverOrTell(*window, argc, argv, started);
            return true;
        }
        if (mutex.tryLock())
            return false;
        QThread::msleep(100);
    }
    tellNotAnswering(argc, argv);
    return true;
}

template<typename T> T *createObject()
{
    // Each constructor stores its own global pointer before its creation code runs.
    return new T;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer started;
    started.start();
    if (auto window = findRunningCopy()) {
        handOverOrTell(*window, argc, argv, started);
        return 0;
    }
    ipc::NamedMutex mutex(QString::fromLatin1(MutexName));
    if (!mutex.tryLock() && waitForStartingCopy(mutex, argc, argv, started))
        return 0;

    vcl::TApplication app(argc, argv);
    vcl::TerminationSignals endingSignals;
    ConnectSessionEnd(endingSignals);
    // Before any prompt, so a second start meanwhile never waits for this one.
    TStartupHandOver handOverReceiver;
    handOverReceiver.listen();
    try {
        SplashScreenFrm = nullptr;
        SplashScreenFrm = new TSplashScreenFrm;
        if (!ReadSplashSetting())
            SplashScreenFrm->resize(0, 0);
        SplashScreenFrm->show();
        SplashScreenFrm->repaint();
        QCoreApplication::processEvents();

        app.setTitle(QStringLiteral("Quillora"));
        app.MainFormOnTaskBar = false;

        settings::SetDatabaseListSaver(&SaveDatabaseList);
        createObject<TOptionsFrm>()->FormCreate();
        OptionsFrm->WindowColorSource = [] { return SchemeColors.WindowColor; };
        RegisterFormColor(
            QStringLiteral("TOptionsFrm"), [] { return static_cast<QWidget *>(OptionsFrm); },
            [] { OptionsFrm->ApplyFormColor(); });
        InstallDatabaseUi();
        PrepareAttachmentFolder();
        createObject<TDatabasesDM>()->DataModuleCreate();
        RetakeSignalsOnOpen(endingSignals, *DatabasesDM);
        createObject<TMainFrm>()->FormCreate(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
        // Creating the first diary attaches before any diary is opened.
        endingSignals.install();
        createObject<TRichTextActionsDM>();
        createObject<TPopupMenuControlsFrm>();
        PopupMenuControlsFrm->OpenDatabaseFile = [](const QString &path) {
            if (!DatabasesDM)
                return;
            DatabasesDM->OpenDatabaseFile(path);
            // Its login or password prompt asked for the manager instead.
            if (DatabasesDM->ShowDatabaseManagerRequested && MainFrm) {
                DatabasesDM->ShowDatabaseManagerRequested = false;
                MainFrm->dxBarButtonDatabaseManagerClick();
            }
        };
        handOverReceiver.forwardTo(*PopupMenuControlsFrm);
        PopupMenuControlsFrm->RecordExists = [](const QString &id) {
            return DatabasesDM && DatabasesDM->connection.diary.isConnected() && RecordExists(id);
        };
        MainFrm->ConnectFolderPanel(*PopupMenuControlsFrm);
        PopupMenuControlsFrm->SaveFolderImageIndex = [](qint64 id, int imageIndex) {
            if (DatabasesDM)
                SaveFolderImageIndex(*DatabasesDM, id, imageIndex);
        };
        app.ShowMainForm = false;

        if (SplashScreenFrm) {
            delete SplashScreenFrm;
            SplashScreenFrm = nullptr;
        }
        if (!app.terminated()) {
            ApplySavedShortcuts(MainFrm, SettingsInRegistry());
            MainFrm->show();
            if (OptionsFrm->ShowTips)
                MainFrm->dxBarButtonTipOfTheDayClick();
        }
        app.run();
    } catch (const vcl::Exception &e) {
        app.showException(e.message());
    } catch (const std::exception &e) {
        app.showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        app.showException(QString());
    }

    // Letting the windows and the engine go is bounded as well.
    EndingWatchdog teardown(RecoveryCopy(), TMainFrm::EndingTimeLimit, &EndingWatchdog::EndProcess);
    delete PopupMenuControlsFrm;
    delete RichTextActionsDM;
    delete MainFrm;
    RemoveAttachmentFolder();
    delete DatabasesDM;
    delete OptionsFrm;
    fb::Client::shutdown();
    mutex.unlock();
    return 0;
}
