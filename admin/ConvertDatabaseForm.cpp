/*
 * Shows a small frameless progress window while an old-format diary is converted or the database
 * is encrypted, and gives success or failure as the dialog's result. RunConvertDatabase sets
 * EncryptionMode and runs the window; showEvent starts startTimer, and its first tick on the
 * visible window begins the work. A conversion runs to its end inside that tick. Encryption is
 * only begun there, and Timer2Timer then polls it until it is finished. An error caught in either
 * job goes to fail, which shows the message and rejects the dialog.
 */
#include "admin/ConvertDatabaseForm.h"

#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "exchange/EntryLinks.h"
#include "exchange/OldFormatImport.h"
#include "platform/jet/OldFormatSource.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

TConvertDatabaseFrm *ConvertDatabaseFrm = nullptr;

namespace {

// The entries whose links could not be rewritten, at most twenty, each
// named as the diary tree shows it.
QString failedTitles(const QList<EntryLinkFailure> &failures)
{
    // With 23 failures this gives twenty captions and a last line of dots; with exactly 20 there
    // are no dots.
    QStringList titles;
    for (const EntryLinkFailure &failure : failures.mid(0, 20))
        titles << EntryLinkFailureCaption(failure);
    if (failures.size() > 20)
        titles << QStringLiteral("...");
    return titles.join(QLatin1Char('\n'));
}

// The first twenty titles, one a line, each isolated (ShownTitle).
QString shownTitles(const QStringList &titles)
{
    QStringList shown;
    for (const QString &title : titles.mid(0, 20))
        shown << ShownTitle(title);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

TConvertDatabaseFrm::TConvertDatabaseFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , captionLabel(Named(new QLabel(QStringLiteral("Convert Database..."), this), "Label1"))
    , pleaseWaitLabel(Named(new QLabel(QStringLiteral("Please wait."), this), "Label2"))
    , progressBar(Named(new QProgressBar(this), "cxProgressBar1"))
    , startTimer(Named(new QTimer(this), "Timer1"))
    , cryptTimer(Named(new QTimer(this), "Timer2"))
{
    // The window lives on the stack of RunConvertDatabase, so it must not be given
    // WA_DeleteOnClose: exec would then delete an object that was not made with new.
    ConvertDatabaseFrm = this;
    setObjectName(QStringLiteral("ConvertDatabaseFrm"));
    progressBar->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(captionLabel);
    layout->addWidget(pleaseWaitLabel);
    layout->addWidget(progressBar);
    resize(360, 110);
    // Neither timer runs yet: showEvent starts the first, and the second is handed to
    // EncryptDatabase.
    startTimer->setInterval(500);
    cryptTimer->setInterval(500);
    connect(startTimer, &QTimer::timeout, this, &TConvertDatabaseFrm::Timer1Timer);
    connect(cryptTimer, &QTimer::timeout, this, &TConvertDatabaseFrm::Timer2Timer);
}

TConvertDatabaseFrm::~TConvertDatabaseFrm()
{
    if (ConvertDatabaseFrm == this)
        ConvertDatabaseFrm = nullptr;
}

QString TConvertDatabaseFrm::LinksCaption()
{
    return GetLanguageString(QStringLiteral("Import and Export"), QStringLiteral("Analysing hyperlinks"),
                             QStringLiteral("Analysing hyperlinks"))
        + QStringLiteral("...");
}

void TConvertDatabaseFrm::ApplyLanguage()
{
    const QString caption = GetLanguageString(QStringLiteral("Import and Export"), QStringLiteral("Convert Database"),
                                              QStringLiteral("Convert Database"));
    setWindowTitle(caption);
    pleaseWaitLabel->setText(GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Please wait"),
                                               QStringLiteral("Please wait"))
                             + QLatin1Char('.'));
    // EncryptionMode is set after the constructor has run, so this choice can only be made from
    // showEvent on; until then the labels hold their English texts.
    if (EncryptionMode)
        captionLabel->setText(
            GetLanguageString(QStringLiteral("Passwords"), QStringLiteral("Encryption"), QStringLiteral("Encryption"))
            + QStringLiteral("..."));
    else
        captionLabel->setText(caption + QStringLiteral("..."));
}

void TConvertDatabaseFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ApplyLanguage();
    startTimer->start();
}

void TConvertDatabaseFrm::Timer1Timer()
{
    // The timer is left running here, so the next tick, 500 ms later, tries again.
    if (!isVisible())
        return;
    // Stopped before events are processed and the long work starts, so that no further tick can
    // begin the job twice.
    startTimer->stop();
    QCoreApplication::processEvents();
    if (!EncryptionMode) {
        try {
            RunConversion();
            accept();
        } catch (const vcl::Exception &e) {
            DiaryConnection &c = DatabasesDM->connection;
            // Rolled back before the message appears, so that no unfinished transaction stays open
            // while the user reads it. Each one has its own try, so trouble with the first does
            // not keep the second from being rolled back.
            for (fb::Transaction *t : {&c.diaryTransaction, &c.attachmentsTransaction}) {
                try {
                    if (t->isActive())
                        t->rollback();
                } catch (const vcl::Exception &) {
                    // Gone with the connection.
                }
            }
            fail(e.message());
        }
        return;
    }
    try {
        // A copy: the module replaces its own key while it takes this one.
        const QString key = DatabasesDM->CryptKey;
        // No accept follows: the window stays open until Timer2Timer finds the work finished.
        DatabasesDM->EncryptDatabase(key, progressBar, cryptTimer);
    } catch (const vcl::Exception &e) {
        // The engine never started: nothing is left to wait for.
        fail(e.message());
    }
}

void TConvertDatabaseFrm::Timer2Timer()
{
    try {
        const CryptProgress progress = ReadCryptProgress(DatabasesDM->connection);
        // Page 0 leaves the bar as it is. The 64-bit page number is limited to the bar's maximum
        // before it is narrowed to int: with a maximum of 5000, page 6000 gives 5000.
        if (progress.page > 0)
            progressBar->setValue(int(qMin(progress.page, qint64(progressBar->maximum()))));
        // A page counter of 0 alone also means "not begun yet".
        if (CryptWorkFinished(progress, true)) {
            cryptTimer->stop();
            progressBar->setValue(progressBar->maximum());
            accept();
        }
    } catch (const vcl::Exception &e) {
        // Stopped before the message box, whose event loop would otherwise let further ticks fail
        // and open more boxes.
        cryptTimer->stop();
        fail(e.message());
    }
}

void TConvertDatabaseFrm::RunConversion()
{
    // Only borrowed: DatabasesDM goes on owning the source. Without one, the exception below
    // reaches Timer1Timer and ends as an error message and a rejected dialog.
    jet::OldFormatSource *source = DatabasesDM->OldDatabase.get();
    if (!source)
        throw vcl::Exception(QStringLiteral("No old-format diary is open."));
    const OldFormatInfo info = ProbeOldDatabase(*source);
    // With 1500 rows the bar runs to 3000. With no rows the range is 0 to 0, which shows as a busy
    // indicator.
    progressBar->setRange(0, 2 * info.RowCount);
    progressBar->setValue(0);
    OldDatabaseCopy copy;
    copy.progress = StepProgressBar(progressBar);
    copy.linksStarted = [this] {
        captionLabel->setText(LinksCaption());
        // Setting the text only schedules a repaint, and the conversion is keeping this thread
        // busy, so the label is painted at once.
        captionLabel->repaint();
    };
    const OldCopyResult result = CopyOldDatabase(*source, info, copy);
    // Links that failed and favorites left out are warnings, not errors: the function still
    // returns normally, and Timer1Timer then accepts the dialog.
    if (!result.linkFailures.isEmpty())
        vcl::MessageBox::show(QStringLiteral("The links of these entries could not be rewritten:\n")
                                  + failedTitles(result.linkFailures),
                              vcl::MsgIcon::Warning);
    if (!result.skippedFavorites.isEmpty())
        vcl::MessageBox::show(QStringLiteral("These favorites are too long for the new diary and were left out:\n")
                                  + shownTitles(result.skippedFavorites),
                              vcl::MsgIcon::Warning);
}

void TConvertDatabaseFrm::fail(const QString &message)
{
    // The box is answered first, so the progress window stays up behind the message and closes
    // afterwards.
    vcl::MessageBox::show(message, vcl::MsgIcon::Error);
    reject();
}

bool RunConvertDatabase(bool encryptionMode)
{
    TConvertDatabaseFrm window;
    // Must be set before exec, because showEvent and the first tick read it. A false result means
    // the window was rejected, and after a failure the user has already seen the reason.
    window.EncryptionMode = encryptionMode;
    return window.exec() == QDialog::Accepted;
}
