#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TMainFrm;

// The tray icon and its menu, the Minimize-to-tray command and the way back
// to the window (with the password asked again when the options say so).
class MainTray final : public QObject
{
    Q_OBJECT

public:
    explicit MainTray(TMainFrm *window);

    // Shows or hides the icon and the Minimize-to-tray command by the options.
    void ApplyTraySettings();
    [[nodiscard]] bool GoesToTrayOnClose() const;
    // The Minimize-to-tray command: closes the window into the tray.
    void dxBarButtonHideClick();
    // True while the Minimize-to-tray command closes the window.
    [[nodiscard]] bool HideCommandRunning() const;
    // On an encrypted diary with the option on, the password before the window shows again.
    [[nodiscard]] bool AskPasswordBeforeShowing();
    void TrayIcon1Click();

    QSystemTrayIcon *trayIcon;
    QMenu *dxBarPopupMenuTray;
    QAction *dxBarButtonHide;

private:
    TMainFrm *m_window;
};

// When the scheduled backup is due next: the day of the last backup plus the
// interval, at the time of day the options give.
[[nodiscard]] QDateTime NextBackupDue(const QDate &lastBackup, int intervalDays, const QTime &time);

// The window's timers: the reminder (scheduled backup, the daily update
// check), the update check itself and the repaint after a theme change.
class MainTimers final : public QObject
{
    Q_OBJECT

public:
    explicit MainTimers(TMainFrm *window);

    void ReminderTimerTimer();
    void ScheduleUpdateCheck();
    void ThemeChanged();
    void ThemeTimerTimer();

    QTimer *ReminderTimer;
    QTimer *CheckUpdateTimer;
    QTimer *ThemeTimer;
    QDate LastDailyCheckDate;
    QDateTime NextBackupTime;
    // The scheduled backup (it gives the next due time).
    std::function<QDateTime()> ScheduledBackupDue;

private:
    TMainFrm *m_window;
};
