/*
 * Fills the hooks of the structure returned by DatabaseUi() with functions that work on real
 * widgets, and registers two listeners for damaged data. The assignments show nothing themselves;
 * the work happens when a hook is called. The application object should exist before the call,
 * because the exception handler is attached only if it is found then.
 */
#include "database/ui/InstallDatabaseUi.h"

#include "database/DatabaseList.h"
#include "database/DatabaseUi.h"
#include "database/Databases.h"
#include "database/ui/LoginDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/DamagedFiles.h"
#include "platform/vcl/MessageBox.h"
#include "shell/SplashScreenForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

namespace {

// An empty optional leaves that property as it is, so passing only enabled = false greys a command
// without touching its visibility. Widgets ignore customizable, and a null control matches neither
// cast.
void setControlState(QObject *control, std::optional<bool> visible, std::optional<bool> customizable,
                     std::optional<bool> enabled)
{
    if (auto *action = qobject_cast<QAction *>(control)) {
        if (visible)
            action->setVisible(*visible);
        if (customizable)
            action->setProperty("customizable", *customizable);
        if (enabled)
            action->setEnabled(*enabled);
    } else if (auto *widget = qobject_cast<QWidget *>(control)) {
        if (visible)
            widget->setVisible(*visible);
        if (enabled)
            widget->setEnabled(*enabled);
    }
}

void resetCryptProgressBar(QProgressBar *bar, int pages)
{
    if (!bar)
        return;
    bar->setMinimum(0);
    // With 0 pages minimum and maximum are equal, which QProgressBar shows as a busy indicator.
    bar->setMaximum(pages);
    bar->setValue(0);
}

void endProgram()
{
    if (auto *app = vcl::Application())
        app->terminate();
    else
        QCoreApplication::exit(1);
}

} // namespace

void InstallDatabaseUi()
{
    TDatabaseUi &ui = DatabaseUi();
    ui.ShowMessage = &vcl::MessageBox::show;
    // Reads the flag at each call, so the hook follows its current value.
    ui.MessageShowing = [] { return vcl::MessageShowing; };
    ui.HideSplashScreen = &HideSplashScreen;
    ui.ShowServerLogin = &ExecServerLogin;
    ui.AskCryptKey = &ExecPasswordPrompt;
    ui.AskAdministratorPassword = &ExecAdministratorPasswordPrompt;
    ui.SetControlState = &setControlState;
    ui.ResetCryptProgressBar = &resetCryptProgressBar;
    ui.EndProgram = &endProgram;
    // Damage of the open diary that reaches the loop is checked and offered
    // the rebuild instead of the engine's text being shown.
    if (auto *app = vcl::Application())
        app->ExceptionTaken
            = [](const std::exception &error) { return DatabasesDM && DatabasesDM->IsOpenDiaryDamage(error); };
    // A settings file found damaged later in the run is told once the store
    // has let go of it.
    vcl::SetDamagedFileListener([] {
        // The zero timer runs the report from the event loop, after the code that found the damage
        // has returned. Without an application object nothing is scheduled.
        if (auto *app = QCoreApplication::instance())
            QTimer::singleShot(0, app, &ShowDamagedSettingsFiles);
    });
}
