/*
 * Drives a diary rebuild from two timers inside one modal run. The first timer fires shortly after
 * the window is shown and stops itself; without a key it goes straight to the copy, otherwise it
 * starts the encryption and leaves the waiting to the second timer. That one polls the engine and
 * starts the copy once the new file is reported encrypted. Failures caught on the way go through
 * fail(), which ends the window with Cancel, and only a completed copy ends it with OK.
 * DamagedTables and EncryptionKey must be set before the window is executed.
 */
#include "admin/OptimizeDatabaseForm.h"

#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "shell/DialogForms.h"
#include "shell/FileReplace.h"
#include "shell/Localization_functions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

TOptimizeDatabaseFrm *OptimizeDatabaseFrm = nullptr;

namespace {

// How long the engine may report the same state of the encryption before
// the window gives up on it.
constexpr qint64 CryptStallMs = 60000;

} // namespace

TOptimizeDatabaseFrm::TOptimizeDatabaseFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , captionLabel(Named(new QLabel(this), "Label1"))
    , pleaseWaitLabel(Named(new QLabel(this), "Label2"))
    , progressBar(Named(new QProgressBar(this), "cxProgressBar1"))
    , progressTimer(Named(new QTimer(this), "Timer1"))
    , cryptPollTimer(Named(new QTimer(this), "Timer2"))
{
    OptimizeDatabaseFrm = this;
    setObjectName(QStringLiteral("OptimizeDatabaseFrm"));
    const QString caption
        = GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Optimizing Database"),
                            QStringLiteral("Optimizing Database"));
    setWindowTitle(caption);
    captionLabel->setText(caption + QStringLiteral("..."));
    pleaseWaitLabel->setText(GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Please wait"),
                                               QStringLiteral("Please wait"))
                             + QLatin1Char('.'));
    progressBar->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(captionLabel);
    layout->addWidget(pleaseWaitLabel);
    layout->addWidget(progressBar);
    resize(360, 110);
    // The half second lets the window appear before the copy, which blocks the event loop, begins.
    progressTimer->setInterval(500);
    connect(progressTimer, &QTimer::timeout, this, &TOptimizeDatabaseFrm::Timer1Timer);
    // Not started here: the timer is handed to EncryptDatabase together with the progress bar.
    cryptPollTimer->setInterval(500);
    connect(cryptPollTimer, &QTimer::timeout, this, &TOptimizeDatabaseFrm::Timer2Timer);
}

TOptimizeDatabaseFrm::~TOptimizeDatabaseFrm()
{
    // Cleared only while it still names this window, so that destroying an older instance does not
    // drop the pointer to a newer one.
    if (OptimizeDatabaseFrm == this)
        OptimizeDatabaseFrm = nullptr;
}

void TOptimizeDatabaseFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    progressTimer->start();
}

void TOptimizeDatabaseFrm::Timer1Timer()
{
    // While the window is hidden the timer keeps running and tries again half a second later.
    if (!isVisible())
        return;
    // Stopped before the pending events are processed, as another timeout delivered there would
    // begin the work a second time.
    progressTimer->stop();
    QCoreApplication::processEvents();
    if (EncryptionKey.isEmpty()) {
        copyContent();
        return;
    }
    // The new file is encrypted while it is still empty, so that no row of
    // the original ever reaches the disk in plain text; the copy follows once
    // the engine has finished.
    try {
        FileStep(QStringLiteral("rebuild.encrypt"));
        progressBar->setValue(0);
        // Its return does not mean that the file is encrypted; Timer2Timer finds that out.
        DatabasesDM->EncryptDatabase(EncryptionKey, progressBar, cryptPollTimer);
    } catch (const vcl::Exception &e) {
        cryptPollTimer->stop();
        fail(GetMessageString(QStringLiteral("Optimize message1"),
                              QStringLiteral("The rebuilt database cannot be encrypted with the password of the "
                                             "original one. The original database is left as it was."))
             + QStringLiteral("\n\n") + e.message());
        return;
    }
    // Start values for the stall check in Timer2Timer, whose clock begins now.
    m_lastPage = -1;
    m_lastState = -1;
    m_sinceChange.start();
}

void TOptimizeDatabaseFrm::copyContent()
{
    // The callback holds this window, so both ways out of the copy clear it before the window
    // ends. The repaint is immediate because the copy does not return to the event loop between
    // its steps.
    DatabasesDM->CopyProgress = [this](int position, int maximum) {
        progressBar->setMaximum(maximum);
        progressBar->setValue(position);
        progressBar->repaint();
    };
    try {
        DatabasesDM->CopyDatabaseContent(DamagedTables);
    } catch (const vcl::Exception &e) {
        // The copy failed: the window ends without OK, so the damaged diary stays in place.
        DatabasesDM->CopyProgress = nullptr;
        fail(e.message());
        return;
    }
    DatabasesDM->CopyProgress = nullptr;
    accept();
}

void TOptimizeDatabaseFrm::Timer2Timer()
{
    CryptProgress progress;
    try {
        progress = ReadCryptProgress(DatabasesDM->connection);
    } catch (const vcl::Exception &e) {
        cryptPollTimer->stop();
        fail(e.message());
        return;
    }
    // Page counts are 64-bit and the bar takes an int: 5,000,000,000 pages give a maximum of
    // 2,147,483,647. A count of 0 is skipped, since a maximum of 0 would turn the bar into a busy
    // indicator.
    if (progress.pages > 0 && progressBar->maximum() != progress.pages)
        progressBar->setMaximum(int(qBound(qint64(1), progress.pages, qint64(INT_MAX))));
    // A page counter of 0 alone also means "not begun yet": the work is
    // over only once the engine reports the diary encrypted.
    if (CryptWorkFinished(progress, true)) {
        // Stopped first, so that no later poll can start a second copy.
        cryptPollTimer->stop();
        progressBar->setValue(progressBar->maximum());
        copyContent();
        return;
    }
    if (progress.page > 0)
        progressBar->setValue(int(qMin(progress.page, qint64(progressBar->maximum()))));
    // A change of either the page or the state restarts the clock. With a poll every 500 ms,
    // roughly 120 polls in a row without a change lead to giving up.
    if (progress.page != m_lastPage || progress.state != m_lastState) {
        m_lastPage = progress.page;
        m_lastState = progress.state;
        m_sinceChange.restart();
    } else if (m_sinceChange.elapsed() > CryptStallMs) {
        cryptPollTimer->stop();
        fail(GetMessageString(QStringLiteral("Optimize message2"),
                              QStringLiteral("The encryption of the rebuilt database does not finish. The original "
                                             "database is left as it was.")));
    }
}

// Callers stop the running timer first: the message box has its own event loop, in which a further
// timeout could raise the same failure again.
void TOptimizeDatabaseFrm::fail(const QString &message)
{
    vcl::MessageBox::show(message, vcl::MsgIcon::Error);
    reject();
}

bool RunOptimizeDatabase(const QStringList &damagedTables, const QString &key)
{
    TOptimizeDatabaseFrm window;
    window.DamagedTables = damagedTables;
    window.EncryptionKey = key;
    return window.exec() == QDialog::Accepted;
}
