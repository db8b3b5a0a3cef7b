// The window's life besides the entry: the tray icon and its menu, going to
// the tray and coming back (with the password asked again when the options
// say so), the reminder, theme and update-check timers.

#include "mainwindow/MainForm.h"

#include "database/Databases.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/MessageBox.h"
#include "records/OpenEntry.h"
#include "settings/ProgramOptions.h"
#include "shell/Helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

void TMainFrm::CreateWindowLife()
{
    setMinimumSize(800, 600);
    LastDailyCheckDate = QDate::currentDate();

    TrayIcon1 = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(QStringLiteral("Quillora"));
    dxBarPopupMenuTray = new QMenu(this);
    dxBarPopupMenuTray->addAction(dxBarButtonOpenDiary);
    dxBarPopupMenuTray->addSeparator();
    dxBarPopupMenuTray->addAction(Command(QStringLiteral("dxBarButtonHideShowStickers")));
    dxBarPopupMenuTray->addAction(Command(QStringLiteral("dxBarButtonCloseStickers")));
    dxBarPopupMenuTray->addSeparator();
    dxBarPopupMenuTray->addAction(dxBarButtonOptions);
    dxBarPopupMenuTray->addSeparator();
    dxBarPopupMenuTray->addAction(dxBarButtonClose);
    TrayIcon1->setContextMenu(dxBarPopupMenuTray);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            TrayIcon1Click();
    });

    dxBarButtonHide = new QAction(QStringLiteral("&Minimize to system tray"), this);
    dxBarButtonHide->setObjectName(QStringLiteral("dxBarButtonHide"));
    connect(dxBarButtonHide, &QAction::triggered, this, &TMainFrm::dxBarButtonHideClick);
    dxBarSubItemFile->insertAction(dxBarButtonClose, dxBarButtonHide);

    ReminderTimer = new QTimer(this);
    ReminderTimer->setObjectName(QStringLiteral("ReminderTimer"));
    ReminderTimer->setInterval(1000);
    connect(ReminderTimer, &QTimer::timeout, this, &TMainFrm::ReminderTimerTimer);
    CheckUpdateTimer = new QTimer(this);
    CheckUpdateTimer->setObjectName(QStringLiteral("CheckUpdateTimer"));
    CheckUpdateTimer->setInterval(60000);
    CheckUpdateTimer->setSingleShot(true);
    connect(CheckUpdateTimer, &QTimer::timeout, this, [this] {
        if (RunUpdateCheck)
            RunUpdateCheck();
    });
    ThemeTimer = new QTimer(this);
    ThemeTimer->setObjectName(QStringLiteral("ThemeTimer"));
    ThemeTimer->setInterval(1000);
    connect(ThemeTimer, &QTimer::timeout, this, &TMainFrm::ThemeTimerTimer);
}

void TMainFrm::ApplyTraySettings()
{
    const bool tray
        = settings::OptionsHeld() && settings::Options().addToTray && QSystemTrayIcon::isSystemTrayAvailable();
    dxBarButtonHide->setVisible(tray);
    TrayIcon1->setVisible(tray);
}

bool TMainFrm::GoesToTrayOnClose() const
{
    if (dxBarButtonHide->isVisible() && dxBarButtonHide->property("Tag").toInt() == 1)
        return true;
    return settings::OptionsHeld() && settings::Options().addToTray && settings::Options().closeToTray;
}

void TMainFrm::GoToTray()
{
    hide();
    if (settings::OptionsHeld() && settings::Options().programTrayNotifications < 3)
        ShowTrayBalloon();
}

void TMainFrm::dxBarButtonHideClick()
{
    TrayTransition = true;
    dxBarButtonHide->setProperty("Tag", 1);
    close();
    dxBarButtonHide->setProperty("Tag", 0);
    TrayTransition = false;
}

bool TMainFrm::AskPasswordBeforeShowing()
{
    if (!DatabasesDM || DatabasesDM->CryptKey.isEmpty() || !DatabasesDM->PasswordRequest || isVisible())
        return true;
    bool wrong = false;
    for (;;) {
        const QString answer = DatabasesDM->AskCryptKey(DatabasesDM->CurrentDatabasePath, wrong, false);
        if (answer.isEmpty())
            return false;
        if (answer == DatabasesDM->CryptKey)
            return true;
        wrong = true;
    }
}

void TMainFrm::TrayIcon1Click()
{
    if (TrayTransition)
        return;
    if (vcl::MessageShowing) {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->activateWindow();
        return;
    }
    if (isVisible() && !isMinimized())
        dxBarButtonHideClick();
    else
        dxBarButtonOpenDiaryClick();
}

void TMainFrm::ReminderTimerTimer()
{
    if (!settings::OptionsHeld())
        return;
    if (!vcl::MessageShowing && ScheduledBackupDue && NextBackupTime.isValid()
        && NextBackupTime <= QDateTime::currentDateTime() && DatabasesDM && !DatabasesDM->IsServerConnection
        && DatabasesDM->connection.diary.isConnected()) {
        // The next due time is set whether or not a backup was made.
        NextBackupTime = ScheduledBackupDue();
    }
    if (LastDailyCheckDate != QDate::currentDate()) {
        LastDailyCheckDate = QDate::currentDate();
        ScheduleUpdateCheck();
    }
}

void TMainFrm::ScheduleUpdateCheck()
{
    if (settings::OptionsHeld() && settings::Options().autoCheckUpdates
        && settings::Options().updateChecked != QDate::currentDate())
        CheckUpdateTimer->start();
}

void TMainFrm::ThemeChanged()
{
    ThemeTimer->start();
}

void TMainFrm::ThemeTimerTimer()
{
    ThemeTimer->stop();
    PaintWindowParts();
}

void TMainFrm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        ThemeChanged();
    if (event->type() == QEvent::WindowStateChange && isMinimized() && settings::OptionsHeld()
        && settings::Options().addToTray && settings::Options().minimizeToTray && !TrayTransition) {
        // Minimising in tray mode goes to the tray instead.
        QTimer::singleShot(0, this, [this] {
            showNormal();
            dxBarButtonHideClick();
        });
    }
    QMainWindow::changeEvent(event);
}
