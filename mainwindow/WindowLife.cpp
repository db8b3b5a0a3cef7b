// The window's life besides the entry: the tray icon and its menu, going to
// the tray and coming back (with the password asked again when the options
// say so), the reminder, theme and update-check timers.

#include "mainwindow/WindowLife.h"

#include "mainwindow/MainForm.h"

#include "database/Databases.h"
#include "editor/EntryTemplates.h"
#include "mainwindow/WindowStyle.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/OptionsForm.h"
#include "shell/Drawing.h"
#include "shell/PopupMenuControlsForm.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/MessageBox.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"
#include "settings/ProgramOptions.h"
#include "shell/Helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

// Adds whole days to the day of the last backup and puts the time of day on the result: 1 March
// with an interval of 7 and a time of 18:30 gives 8 March 18:30. An invalid time falls back to
// midnight at the start of that day. A null date gives an invalid result, which
// ReminderTimerTimer() takes as nothing scheduled.
QDateTime NextBackupDue(const QDate &lastBackup, int intervalDays, const QTime &time)
{
    return QDateTime(lastBackup.addDays(intervalDays), time.isValid() ? time : QTime(0, 0));
}

namespace {

// There is one set of panels, shared by its borrowers: lending it replaces the owner menu, the
// current colour and the click handlers of the loan before. Gives null when the panels' form does
// not exist, so the caller must check.
QWidget *lendColorPanel(QMenu *menu, vcl::TColor current, std::function<void(vcl::TColor)> picked)
{
    TPopupMenuControlsFrm *panels = PopupMenuControlsFrm;
    if (!panels)
        return nullptr;
    panels->ArrangePopupPanels(true, false, false, false);
    panels->OwnerMenu = menu;
    panels->CurrentColor = current;
    // The handler outlives this call, so it holds its own copy of the callback. A click where
    // ColorAt() finds no colour is ignored.
    auto click = [panels, picked](widgets::DrawGrid *grid, Qt::MouseButton, const QPoint &pos) {
        if (const std::optional<vcl::TColor> color = panels->ColorAt(grid, pos))
            picked(*color);
    };
    panels->ColorsDrawGrid->OnMouseUp = click;
    panels->StandardColorsDrawGrid->OnMouseUp = click;
    return panels->ColorsPopupPanel;
}

// Starts the timer, stops it or leaves it as it is. Without the right to change data, or with the
// option off, it stops. With both present it starts just when the entry has unsaved changes and
// the timer is idle, so a countdown already running is not begun anew.
void applyAutoSaveOptions(TMainFrm *window)
{
    const bool mayChange = DatabasesDM && DatabasesDM->rights.CanChangeData;
    const bool autoSave = settings::Options().autoSave;
    QTimer &timer = window->AutoSaveTimer;
    if (mayChange && autoSave && EntryHasUnsavedChanges() && !timer.isActive()) {
        // Minutes to milliseconds: 5 minutes become 300000.
        timer.setInterval(settings::Options().autoSaveMinutes * 60 * 1000);
        timer.start();
    } else if (!mayChange || !autoSave) {
        timer.stop();
    }
}

} // namespace

// What the options dialog's OK changes in the running program, and the
// shared pieces its pages borrow.
void TMainFrm::ConnectOptionsDialog()
{
    // The options form must exist before this runs; without it no hook is set.
    if (!OptionsFrm)
        return;
    TOptionsFrm::Neighbours &hooks = OptionsFrm->Hooks;
    // The hooks look the main window up at the time of the call instead of capturing this, so
    // those that use it do nothing, or answer false, when there is no window.
    const auto window = [] { return MainFrm; };
    hooks.showHelp = [](int topic) { ShowHelp(topic); };
    hooks.templateNames = [] { return TemplateNames(); };
    hooks.applyTray = [window] {
        if (TMainFrm *main = window())
            main->Tray->ApplyTraySettings();
    };
    hooks.adjustCalendar = [] { AdjustDateNavigator(true); };
    hooks.applyAutoSave = [window] {
        if (TMainFrm *main = window())
            applyAutoSaveOptions(main);
    };
    hooks.scheduleUpdateCheck = [window] {
        if (TMainFrm *main = window())
            main->Timers->ScheduleUpdateCheck();
    };
    hooks.setNextBackupTime = [window](const QDateTime &due) {
        if (TMainFrm *main = window())
            main->Timers->NextBackupTime = due;
    };
    hooks.classicBars = [window] { return window() && window()->WindowBars->IsClassic(); };
    hooks.borrowColorPanel = &lendColorPanel;
    hooks.paintPageHeader = [](widgets::PaintBox *header, QPainter &painter) {
        PaintOptionsPageHeader(header, painter, header->Tag, {});
    };
    // The custom sticker colour is read at the time of painting, so a colour changed while the
    // dialog is open shows at the next repaint.
    hooks.drawStickerColorItem
        = [](QPainter &painter, int index, const QRect &rect, bool selected, const QString &text) {
              DrawStickerColorItem(painter, index, rect, selected, text,
                                   OptionsFrm ? OptionsFrm->CustomStickerColor : vcl::clNone,
                                   QApplication::palette().color(QPalette::Text));
          };
}

// The hooks set first reach Tray and Timers when they are called, not when they are set, so none
// may be called before this function has created both. No timer is started here and the tray icon
// stays hidden until ApplyTraySettings().
void TMainFrm::CreateWindowLife()
{
    ConnectOptionsDialog();
    setMinimumSize(800, 600);
    Tray = new MainTray(this);
    Timers = new MainTimers(this);
    // Going to a record brings the window back from the tray and to the front.
    SetRecordWindowHooks({[this] { return isVisible(); }, [this] { dxBarButtonOpenDiaryClick(); },
                          [this] {
                              raise();
                              activateWindow();
                          }});
}

// The menu takes the window's own actions, so their text, enabled state and handlers are shared
// with the bars; they must exist before the tray is created.
MainTray::MainTray(TMainFrm *window)
    : QObject(window)
    , m_window(window)
{
    trayIcon = new QSystemTrayIcon(window->windowIcon(), window);
    trayIcon->setObjectName(QStringLiteral("TrayIcon1"));
    trayIcon->setToolTip(QStringLiteral("Quillora"));
    dxBarPopupMenuTray = new QMenu(window);
    dxBarPopupMenuTray->addAction(window->dxBarButtonOpenDiary);
    dxBarPopupMenuTray->addSeparator();
    dxBarPopupMenuTray->addAction(window->Command(QStringLiteral("dxBarButtonHideShowStickers")));
    dxBarPopupMenuTray->addAction(window->Command(QStringLiteral("dxBarButtonCloseStickers")));
    dxBarPopupMenuTray->addSeparator();
    dxBarPopupMenuTray->addAction(window->dxBarButtonOptions);
    dxBarPopupMenuTray->addSeparator();
    dxBarPopupMenuTray->addAction(window->dxBarButtonClose);
    trayIcon->setContextMenu(dxBarPopupMenuTray);
    // Trigger, the plain click, is the one reason handled; a context request is left to the menu
    // set above.
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayIcon1Click();
    });

    dxBarButtonHide = new QAction(QStringLiteral("&Minimize to system tray"), window);
    dxBarButtonHide->setObjectName(QStringLiteral("dxBarButtonHide"));
    connect(dxBarButtonHide, &QAction::triggered, this, &MainTray::dxBarButtonHideClick);
    window->dxBarSubItemFile->insertAction(window->dxBarButtonClose, dxBarButtonHide);
}

// The daily check date starts as today, so the daily branch of ReminderTimerTimer() first runs
// when the date changes, not at start.
MainTimers::MainTimers(TMainFrm *window)
    : QObject(window)
    , LastDailyCheckDate(QDate::currentDate())
    , m_window(window)
{
    ReminderTimer = new QTimer(window);
    ReminderTimer->setObjectName(QStringLiteral("ReminderTimer"));
    ReminderTimer->setInterval(1000);
    connect(ReminderTimer, &QTimer::timeout, this, &MainTimers::ReminderTimerTimer);
    CheckUpdateTimer = new QTimer(window);
    CheckUpdateTimer->setObjectName(QStringLiteral("CheckUpdateTimer"));
    CheckUpdateTimer->setInterval(60000);
    connect(CheckUpdateTimer, &QTimer::timeout, window, &TMainFrm::CheckUpdateTimerTimer);
    ThemeTimer = new QTimer(window);
    ThemeTimer->setObjectName(QStringLiteral("ThemeTimer"));
    ThemeTimer->setInterval(1000);
    connect(ThemeTimer, &QTimer::timeout, this, &MainTimers::ThemeTimerTimer);
}

void MainTray::ApplyTraySettings()
{
    // OptionsHeld() comes first because Options() may be read only when it is true.
    const bool tray
        = settings::OptionsHeld() && settings::Options().addToTray && QSystemTrayIcon::isSystemTrayAvailable();
    dxBarButtonHide->setVisible(tray);
    trayIcon->setVisible(tray);
}

bool MainTray::GoesToTrayOnClose() const
{
    // The tag is 1 while dxBarButtonHideClick() closes the window, so the command leads to the
    // tray even with closeToTray off.
    if (dxBarButtonHide->isVisible() && dxBarButtonHide->property("Tag").toInt() == 1)
        return true;
    return settings::OptionsHeld() && settings::Options().addToTray && settings::Options().closeToTray;
}

void TMainFrm::GoToTray()
{
    // FormShow() gives the window this height again when it comes back.
    RestoreHeight = height();
    hide();
    // The balloon shows while the stored count is 0, 1 or 2.
    if (settings::OptionsHeld() && settings::Options().programTrayNotifications < 3)
        ShowTrayBalloon();
}

void MainTray::dxBarButtonHideClick()
{
    // Both marks must stand before close(), which handles the close event before it returns, and
    // must be cleared after it. A tag left at 1 would turn later closes into trips to the tray;
    // TrayTransition left true would make TrayIcon1Click() ignore the icon.
    m_window->TrayTransition = true;
    dxBarButtonHide->setProperty("Tag", 1);
    m_window->close();
    dxBarButtonHide->setProperty("Tag", 0);
    m_window->TrayTransition = false;
}

bool MainTray::HideCommandRunning() const
{
    return dxBarButtonHide->property("Tag").toInt() == 1;
}

bool MainTray::AskPasswordBeforeShowing()
{
    // True without asking when no database module or key is there, the option is off, or the
    // window is already on screen.
    if (!DatabasesDM || DatabasesDM->CryptKey.isEmpty() || !DatabasesDM->PasswordRequest || m_window->isVisible())
        return true;
    bool wrong = false;
    for (;;) {
        // An empty answer counts as giving up and keeps the window hidden. Any other wrong answer
        // asks again, with the flag telling the prompt that the last try failed.
        const QString answer = DatabasesDM->AskCryptKey(DatabasesDM->CurrentDatabasePath, wrong, false);
        if (answer.isEmpty())
            return false;
        if (answer == DatabasesDM->CryptKey)
            return true;
        wrong = true;
    }
}

void MainTray::TrayIcon1Click()
{
    if (m_window->TrayTransition)
        return;
    // With a message open the window must neither hide nor show, so the click brings the modal
    // window forward instead.
    if (vcl::MessageShowing) {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->activateWindow();
        return;
    }
    // A minimised window still counts as visible in Qt, hence the second test: a click then opens
    // it rather than hiding it.
    if (m_window->isVisible() && !m_window->isMinimized())
        dxBarButtonHideClick();
    else
        m_window->dxBarButtonOpenDiaryClick();
}

void MainTimers::ReminderTimerTimer()
{
    if (!settings::OptionsHeld())
        return;
    // An open message delays the backup rather than dropping it: the due time stays in the past
    // and the next tick tries again.
    if (!vcl::MessageShowing && ScheduledBackupDue && NextBackupTime.isValid()
        && NextBackupTime <= QDateTime::currentDateTime() && DatabasesDM && !DatabasesDM->IsServerConnection
        && DatabasesDM->connection.diary.isConnected()) {
        // The next due time is set whether or not a backup was made.
        NextBackupTime = ScheduledBackupDue();
    }
    // The new date is stored before the check is scheduled, so this runs once for a date and not
    // on every tick.
    if (LastDailyCheckDate != QDate::currentDate()) {
        LastDailyCheckDate = QDate::currentDate();
        ScheduleUpdateCheck();
    }
}

void MainTimers::ScheduleUpdateCheck()
{
    // Does nothing when today's check is already recorded. Otherwise the timer's first timeout
    // comes a minute later, and a call while it runs begins that minute again.
    if (settings::OptionsHeld() && settings::Options().autoCheckUpdates
        && settings::Options().updateChecked != QDate::currentDate())
        CheckUpdateTimer->start();
}

void MainTimers::ThemeChanged()
{
    // Starting a running timer restarts it, so a burst of theme events ends in one repaint, a
    // second after the last of them.
    ThemeTimer->start();
}

void MainTimers::ThemeTimerTimer()
{
    // The timer repeats by default; stopping it here makes it fire once for a burst.
    ThemeTimer->stop();
    m_window->PaintWindowParts();
}

void TMainFrm::TrayIcon1Click()
{
    Tray->TrayIcon1Click();
}

void TMainFrm::dxBarButtonHideClick()
{
    Tray->dxBarButtonHideClick();
}

void TMainFrm::ReminderTimerTimer()
{
    Timers->ReminderTimerTimer();
}

void TMainFrm::ScheduleUpdateCheck()
{
    Timers->ScheduleUpdateCheck();
}

void TMainFrm::ThemeChanged()
{
    // changeEvent() calls this, and a palette event can arrive before CreateWindowLife() has made
    // the timers.
    if (Timers)
        Timers->ThemeChanged();
}

void TMainFrm::ThemeTimerTimer()
{
    Timers->ThemeTimerTimer();
}

void TMainFrm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        ThemeChanged();
    // TrayTransition keeps a state change caused by the hide command itself from starting a second
    // trip to the tray.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && settings::OptionsHeld()
        && settings::Options().addToTray && settings::Options().minimizeToTray && !TrayTransition) {
        // Minimising in tray mode goes to the tray instead.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, after the present state change has been handled; the
            // window leaves the minimised state before the command closes it.
            showNormal();
            dxBarButtonHideClick();
        });
    }
    QMainWindow::changeEvent(event);
}
