/*
 * Runs the automatic backup of the open diary, either in a small borderless window that asks
 * nothing or through the Backup dialog. RunAutoBackupAt checks the options and the diary, hands
 * ShowAutoBackup to the database module and then asks that module whether a backup is due.
 * ShowAutoBackup opens one of the two windows modally. The borderless one starts its timer when
 * shown, does the whole job in the first tick and closes itself. vcl::MessageShowing is raised in
 * showEvent and lowered in done.
 */
#include "admin/AutoBackupForm.h"

#include "admin/BackupFiles.h"
#include "admin/BackupForm.h"
#include "database/Databases.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/MessageBox.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Localization_functions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TAutoBackupFrm *AutoBackupFrm = nullptr;

TAutoBackupFrm::TAutoBackupFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , outerShape(Named(new QFrame(this), "Shape1"))
    , innerShape(Named(new QFrame(outerShape), "Shape2"))
    , pictureLabel(Named(new QLabel(innerShape), "Image1"))
    , captionLabel(Named(new QLabel(innerShape), "Label1"))
    , pleaseWaitLabel(Named(new QLabel(innerShape), "Label2"))
    , progressBar(Named(new QProgressBar(innerShape), "cxProgressBar1"))
    , backupTimer(Named(new QTimer(this), "Timer1"))
{
    AutoBackupFrm = this;
    setObjectName(QStringLiteral("AutoBackupFrm"));
    // The window is created with new and without a parent by ShowAutoBackup, so closing it has to
    // delete it; the destructor then clears the global pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    for (QFrame *shape : {outerShape, innerShape})
        shape->setFrameShape(QFrame::Box);
    pictureLabel->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 1);
    progressBar->setValue(0);

    auto *texts = new QVBoxLayout;
    texts->addWidget(captionLabel);
    texts->addWidget(pleaseWaitLabel);
    texts->addWidget(progressBar);
    auto *inner = new QHBoxLayout(innerShape);
    inner->addWidget(pictureLabel, 0, Qt::AlignTop);
    inner->addLayout(texts, 1);
    auto *outer = new QVBoxLayout(outerShape);
    // The margin of 2 keeps the inner box off the outer one, so the two lines show as a double
    // border.
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(innerShape);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(outerShape);
    resize(380, 110);

    // The half second lets the window appear before the backup holds up the event loop.
    backupTimer->setInterval(500);
    connect(backupTimer, &QTimer::timeout, this, &TAutoBackupFrm::Timer1Timer);
    ApplyFormColor();
    ApplyLanguage();
}

TAutoBackupFrm::~TAutoBackupFrm()
{
    // If another instance has taken over the pointer, it must stay.
    if (AutoBackupFrm == this)
        AutoBackupFrm = nullptr;
}

void TAutoBackupFrm::ApplyLanguage()
{
    setWindowTitle(
        GetLanguageString(QStringLiteral("Options"), QStringLiteral("AutoBackup"), QStringLiteral("AutoBackup")));
    pleaseWaitLabel->setText(GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Please wait"),
                                               QStringLiteral("Please wait"))
                             + QLatin1Char('.'));
    captionLabel->setText(
        AddEllipsis(GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("AutoBackup text"),
                                      QStringLiteral("Creating a backup copy of the databases"))));
}

void TAutoBackupFrm::ApplyFormColor()
{
    // The window's colour comes first because the frames copy it from this window's palette below.
    // A plain box frame draws its line in WindowText, so that role gets the shape colour.
    ApplyWindowColor(this);
    const QColor pen = vcl::ToQColor(SchemeColors.ShapeColor);
    for (QFrame *shape : {outerShape, innerShape}) {
        QPalette palette = shape->palette();
        palette.setColor(QPalette::WindowText, pen);
        palette.setColor(QPalette::Window, this->palette().color(QPalette::Window));
        shape->setPalette(palette);
    }
}

void TAutoBackupFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    QDialog::showEvent(event);
    backupTimer->start();
}

void TAutoBackupFrm::Timer1Timer()
{
    // Stopped before anything else: the event processing below could otherwise let a later tick
    // start a second backup inside this one.
    backupTimer->stop();
    // Painted at once, because the pack and the copy run on this thread and hold up painting.
    repaint();
    QCoreApplication::processEvents();
    const QString folder = settings::OptionsHeld() ? settings::Options().autoBackupPath : QString();
    // With no folder set or no diary open the window closes without a message.
    if (folder.isEmpty() || !DatabasesDM || !DatabasesDM->connection.diary.isConnected()) {
        close();
        return;
    }
    if (!QDir(folder).exists()) {
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Options message3"),
                                               QStringLiteral("Cannot find specified path for Backup.")),
                              vcl::MsgIcon::Warning);
        close();
        return;
    }
    // A range of 0 to 0 turns the bar into a busy indicator, as the backup reports no progress; 0
    // to 1 ends that state.
    progressBar->setRange(0, 0);
    QCoreApplication::processEvents();
    const BackupOutcome outcome = MakeBackupCopy(*DatabasesDM, folder, [] { QCoreApplication::processEvents(); });
    progressBar->setRange(0, 1);
    // An empty file name is the sign of failure. The reason, if there is one, goes on its own line
    // under the general message.
    if (outcome.file.isEmpty()) {
        vcl::MessageBox::show(BackupFailedMessage(outcome.base)
                                  + (outcome.error.isEmpty() ? QString() : QLatin1Char('\n') + outcome.error),
                              vcl::MsgIcon::Warning);
    } else {
        // Only a copy that exists counts: after a failure the backup is due
        // again at its next moment.
        SaveLastBackupDate(SettingsInRegistry());
    }
    close();
}

// Closing the visible dialog goes through reject to here, so the calls to close in Timer1Timer
// lower the flag too.
void TAutoBackupFrm::done(int result)
{
    vcl::MessageShowing = false;
    QDialog::done(result);
}

void ShowAutoBackup(bool confirm)
{
    if (confirm) {
        ShowBackupDialog(nullptr, true);
        return;
    }
    auto *window = AutoBackupFrm ? AutoBackupFrm : new TAutoBackupFrm;
    // The position is worked out from the size, so the size has to be settled first.
    window->adjustSize();
    if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    // Because of WA_DeleteOnClose the window is gone when exec returns; the pointer must not be
    // used after this.
    window->exec();
}

void RunAutoBackupAt(AutoBackupMoment moment)
{
    // The order of the tests matters: OptionsHeld is asked before Options is read, and DatabasesDM
    // is tested before it is followed. With mode 1, calls for Start and TimeOfDay return here and
    // only Exit goes on.
    if (!settings::OptionsHeld() || !settings::Options().autoBackup || settings::Options().autoBackupMode != int(moment)
        || !DatabasesDM || DatabasesDM->IsServerConnection || !DatabasesDM->connection.diary.isConnected())
        return;
    // Set before the due check, so that the module has a way to open the window; a function
    // already set is kept.
    if (!DatabasesDM->ShowAutoBackupWindow)
        DatabasesDM->ShowAutoBackupWindow = ShowAutoBackup;
    DatabasesDM->CheckAutoBackupDue();
}

// Does not ask OptionsHeld, so the options must be held before the call. With an interval of 7
// days and no valid time, a call on 3 March gives 10 March at 00:00.
QDateTime NextScheduledBackup()
{
    const settings::ProgramOptions &options = settings::Options();
    return QDateTime(QDate::currentDate().addDays(options.backupIntervalDays),
                     options.autoBackupTime.isValid() ? options.autoBackupTime : QTime(0, 0));
}
