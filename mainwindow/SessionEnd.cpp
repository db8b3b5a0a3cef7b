// Ending without the user: the desktop's session end and the termination
// signals take this road, which asks nothing and cannot be refused.

#include "mainwindow/SessionEnd.h"

#include "mainwindow/MainForm.h"

#include "database/Databases.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/TerminationSignals.h"
#include "records/OpenEntry.h"
#include "settings/MainWindowSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSessionManager>
#include <QTimer>

namespace {

constexpr int EndRetryMs = 50;

void endSession()
{
    if (MainFrm) {
        MainFrm->EndSession();
        return;
    }
    // Before the window: a message of the start may be up (a damaged
    // settings file told). It and every later loop end now, so the start
    // runs through without waiting for anyone and the program ends.
    if (auto *app = vcl::Application())
        app->terminate();
    QCoreApplication::exit(0);
}

} // namespace

void ConnectSessionEnd(vcl::TerminationSignals &signals)
{
    QObject::connect(&signals, &vcl::TerminationSignals::received, &signals, [] { endSession(); });
    if (auto *app = vcl::Application())
        QObject::connect(app, &QGuiApplication::commitDataRequest, &signals, [](QSessionManager &) { endSession(); });
    signals.install();
}

void RetakeSignalsOnOpen(vcl::TerminationSignals &signals, TDatabasesDM &dm)
{
    QObject::connect(&dm, &TDatabasesDM::databaseOpened, &signals, [&signals] { signals.install(); });
    signals.install();
}

void TMainFrm::armEndingWatchdog()
{
    // The copy is taken before the save starts: a save stuck in the engine
    // holds the main thread, and the watchdog needs nothing of it.
    m_endingWatchdog.reset();
    m_endingWatchdog = std::make_unique<EndingWatchdog>(PrepareRecoveryCopy(), EndingTimeLimit, EndWhenStuck);
}

void TMainFrm::EndSession()
{
    // A long save lets the loop run, and a signal may be taken up meanwhile:
    // the session ends once that save is done. The watchdog armed now holds
    // the limit if the save gets stuck.
    if (EntrySaveRunning()) {
        if (!m_endingWatchdog)
            armEndingWatchdog();
        QTimer::singleShot(EndRetryMs, this, [this] { EndSession(); });
        return;
    }
    armEndingWatchdog();
    vcl::TApplication *app = vcl::Application();
    if (app)
        app->setEnding(true);
    const auto ended = qScopeGuard([app] {
        if (app)
            app->setEnding(false);
    });
    // Nobody is there to answer: the entry is kept as it stands, and a
    // failed save must not hold the program back.
    if (EntryHasUnsavedChanges() && !SaveCurrentEntry(QString(), false, false))
        m_endingWatchdog->WriteCopyNow();
    else
        m_endingWatchdog->ForgetCopy();
    if (IsPlaying || IsPaused || IsRecording)
        StopMultimedia();
    // Everything the run leaves, the voice page's choices among it, each
    // store file written once; the end of the window stores nothing again.
    if (SettingsLoaded) {
        const settings::SettingsWriteBatch batch;
        SaveToolbarsLayout(this, SettingsInRegistry());
        SaveRunSettings();
        EndSettingsSaved = true;
    }
    if (DatabasesDM) {
        DatabasesDM->StopServerEvents();
        DatabasesDM->connection.closeDiary();
    }
    hide();
    if (app)
        app->terminate();
    // A prompt of start-up may be up: every loop ends now, and a later one
    // returns at once (the main loop is not started after terminate()).
    QCoreApplication::exit(0);
}
