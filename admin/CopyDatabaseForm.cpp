/*
 * Runs one file copy behind a modal window and turns its end into a CopyOutcome. RunCopyDatabase
 * fills in the paths and the picture, arms the start timer and enters exec; the timer's tick
 * creates the copy thread, whose callbacks move the bar and finally close the window. CopyThread
 * is the shared sign that a copy is running: while it is set, closing only requests cancellation
 * and the window waits for the thread's finish callback. CopySucceeded and CopyCancelled outlive
 * the thread and are read after exec returns.
 */
#include "admin/CopyDatabaseForm.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/ColorScheme.h"
#include "shell/FileCopyThread.h"
#include "shell/Localization_functions.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TCopyDatabaseFrm *CopyDatabaseFrm = nullptr;

namespace {

QLabel *picture(QWidget *parent, const char *name, QStyle::StandardPixmap icon, bool visible)
{
    auto *label = Named(new QLabel(parent), name);
    label->setPixmap(parent->style()->standardIcon(icon).pixmap(32, 32));
    label->setVisible(visible);
    return label;
}

} // namespace

TCopyDatabaseFrm::TCopyDatabaseFrm(QWidget *parent)
    : TDialogForm(parent, 32, true)
    , pictureImage(picture(this, "Image1", QStyle::SP_ArrowUp, true))
    , dropboxFromCloudImage(picture(this, "Image2", QStyle::SP_ArrowDown, false))
    , googleDriveToCloudImage(picture(this, "Image3", QStyle::SP_DriveNetIcon, false))
    , oneDriveToCloudImage(picture(this, "Image4", QStyle::SP_ComputerIcon, false))
    , googleDriveFromCloudImage(picture(this, "Image5", QStyle::SP_DriveHDIcon, false))
    , oneDriveFromCloudImage(picture(this, "Image6", QStyle::SP_DesktopIcon, false))
    , pleaseWaitLabel(Named(new QLabel(QStringLiteral("Copying database file. Please wait..."), this), "Label8"))
    , progressBar(Named(new QProgressBar(this), "cxProgressBar1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , startTimer(Named(new QTimer(this), "Timer1"))
{
    CopyDatabaseFrm = this;
    setObjectName(QStringLiteral("CopyDatabaseFrm"));
    setWindowTitle(QStringLiteral("Copying file"));
    // ShowPicture overwrites the pixmap of pictureImage, so the initial one is kept here to be put
    // back for a copy to Dropbox.
    m_toDropboxPicture = pictureImage->pixmap();
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    auto *top = new QHBoxLayout;
    top->addWidget(pictureImage);
    top->addWidget(pleaseWaitLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(progressBar);
    layout->addLayout(DialogButtonRow({cancelButton}));
    // These labels stay hidden and serve only as stores of pixmaps for ShowPicture; the layout
    // merely gives them a place.
    for (QLabel *hidden : {dropboxFromCloudImage, googleDriveToCloudImage, oneDriveToCloudImage,
                           googleDriveFromCloudImage, oneDriveFromCloudImage})
        layout->addWidget(hidden);
    resize(380, 120);
    // The half-second delay lets exec show and paint the window before the copy begins, and the
    // single shot keeps a second copy from starting.
    startTimer->setInterval(500);
    startTimer->setSingleShot(true);
    connect(startTimer, &QTimer::timeout, this, &TCopyDatabaseFrm::Timer1Timer);
    connect(cancelButton, &QPushButton::clicked, this, &TCopyDatabaseFrm::cancelCopy);
    ApplyFormColor();
    ApplyLanguage();
}

TCopyDatabaseFrm::~TCopyDatabaseFrm()
{
    // The global is cleared only if it still points to this window, so destroying an older window
    // does not lose a newer one.
    if (CopyDatabaseFrm == this)
        CopyDatabaseFrm = nullptr;
}

void TCopyDatabaseFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    const QString caption
        = GetLanguageString(QStringLiteral("Dropbox"), QStringLiteral("Copying file"), QStringLiteral("Copying file"));
    setWindowTitle(caption);
    pleaseWaitLabel->setText(
        caption + QStringLiteral(". ")
        + AddEllipsis(GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Please wait"),
                                        QStringLiteral("Please wait"))));
    cancelButton->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
}

void TCopyDatabaseFrm::ShowPicture(TCloudService service, bool toCloud)
{
    const QLabel *source = nullptr;
    switch (service) {
    case Dropbox:
        source = toCloud ? nullptr : dropboxFromCloudImage;
        break;
    case GoogleDrive:
        source = toCloud ? googleDriveToCloudImage : googleDriveFromCloudImage;
        break;
    case OneDrive:
        source = toCloud ? oneDriveToCloudImage : oneDriveFromCloudImage;
        break;
    }
    // A null source stands for the upload to Dropbox, whose picture has no hidden label of its
    // own.
    pictureImage->setPixmap(source ? source->pixmap() : m_toDropboxPicture);
}

int TCopyDatabaseFrm::HelpTopic() const
{
    switch (CloudService) {
    case GoogleDrive:
        return 39;
    case OneDrive:
        return 40;
    case Dropbox:
        break;
    }
    // Dropbox shares topic 32 with the value given to the base class in the constructor.
    return 32;
}

void TCopyDatabaseFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    TDialogForm::showEvent(event);
}

void TCopyDatabaseFrm::Timer1Timer()
{
    startTimer->stop();
    progressBar->setRange(0, 100);
    CopySucceeded = false;
    CopyCancelled = false;
    // The thread is set up completely before Resume lets it run, and CopyThread is assigned before
    // that too. Otherwise a very short copy could finish first and the assignment would leave a
    // pointer to an ended thread.
    auto *thread = new TFileCopyThread(true);
    thread->SourceFileName = SourcePath;
    thread->DestFileName = TargetPath;
    thread->OnProgress = [this](int percent) {
        progressBar->setValue(percent);
        progressBar->repaint();
    };
    thread->OnFinished = [this](bool succeeded, bool) {
        CopySucceeded = succeeded;
        // Cleared before CopyFinished, because a non-null pointer would make closeEvent and reject
        // hold the window open for a copy that has already ended.
        CopyThread = nullptr;
        CopyFinished();
    };
    CopyThread = thread;
    thread->Resume();
}

void TCopyDatabaseFrm::CopyFinished()
{
    // A cancelled copy ends without success as well, but the user asked for that, so only an
    // unrequested failure is reported.
    if (!CopyCancelled && !CopySucceeded)
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Dropbox message7"), QStringLiteral("Error. Cannot copy file.")),
            vcl::MsgIcon::Warning);
    done(CopySucceeded ? mrOk : mrCancel);
}

void TCopyDatabaseFrm::cancelCopy()
{
    // The pointer is read once into a local, so the test and the use concern the same thread.
    // Cancel is only a request; the finish callback still decides when the window closes.
    if (TFileCopyThread *thread = CopyThread) {
        thread->Cancel = 1;
        CopyCancelled = true;
    }
}

void TCopyDatabaseFrm::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window, and with it the object captured by the thread's
    // callbacks, alive until the copy has stopped.
    if (CopyThread) {
        cancelCopy();
        event->ignore();
        return;
    }
    TDialogForm::closeEvent(event);
}

void TCopyDatabaseFrm::reject()
{
    // Esc and the close box stop a running copy; the window closes when it has.
    if (CopyThread) {
        cancelCopy();
        return;
    }
    // Before the copy has started the window may simply go.
    startTimer->stop();
    // With no copy made, this marks the outcome as Cancelled; without it RunCopyDatabase would
    // report Failed.
    CopyCancelled = !CopySucceeded;
    TDialogForm::reject();
}

CopyOutcome RunCopyDatabase(TCloudService service, bool toCloud, const QString &source, const QString &target,
                            QWidget *over)
{
    if (!over && vcl::Application())
        over = vcl::Application()->mainWindow();
    auto *window = new TCopyDatabaseFrm(over);
    window->CloudService = service;
    window->ShowPicture(service, toCloud);
    window->SourcePath = source;
    window->TargetPath = target;
    PlaceDialog(window, over);
    window->startTimer->start();
    window->exec();
    // Success is tested first: a copy that completed before it noticed the cancel request has both
    // flags set and counts as Succeeded. The flags are members of the window, so they are read
    // before it is deleted.
    const CopyOutcome outcome = window->CopySucceeded ? CopyOutcome::Succeeded
        : window->CopyCancelled                       ? CopyOutcome::Cancelled
                                                      : CopyOutcome::Failed;
    delete window;
    return outcome;
}
