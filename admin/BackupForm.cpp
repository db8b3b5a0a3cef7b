/*
 * Lets the user choose a folder and make a backup copy of the open diary, either on command or as
 * the question before an automatic backup. One window serves both modes, and whether its check box
 * is hidden is the state that tells them apart. ShowBackupDialog settles that state before exec,
 * showEvent reads it to choose the title and the folder, and runBackup and done read it again to
 * decide which settings to save. The copying is done by MakeBackupCopy on the same thread, with
 * setWorking before and after it to lock and release the buttons.
 */
#include "admin/BackupForm.h"

#include "admin/BackupFiles.h"
#include "database/Databases.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

TBackupFrm *BackupFrm = nullptr;

TBackupFrm::TBackupFrm(QWidget *parent)
    : TDialogForm(parent, 11, true)
    , explanationLabel(Named(new QLabel(this), "Label1"))
    , folderLabel(Named(new QLabel(this), "Label2"))
    , folderButtonEdit(Named(new QLineEdit(this), "cxButtonEdit1"))
    , folderButton(Named(new QToolButton(this), "cxButtonEdit1Button"))
    , upperBevel(DialogBevel(this, "dxBevel2"))
    , progressLabel(Named(new QLabel(this), "Label3"))
    , progressBar(Named(new QProgressBar(this), "cxProgressBar1"))
    , okButton(Named(new QPushButton(this), "cxButton1"))
    , cancelButton(Named(new QPushButton(this), "cxButton2"))
    , checkBoxBevel(DialogBevel(this, "dxBevel3"))
    , dontShowAgainCheckBox(Named(new QCheckBox(this), "cxCheckBox1"))
{
    BackupFrm = this;
    setObjectName(QStringLiteral("BackupFrm"));
    // Since closing deletes the window, the next showing gets a new check box, neither hidden nor
    // ticked. A new window is thus in confirmation mode until the box is hidden.
    setAttribute(Qt::WA_DeleteOnClose);
    explanationLabel->setWordWrap(true);
    folderButton->setText(QStringLiteral("..."));
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 1);
    progressBar->setValue(0);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanationLabel);
    layout->addWidget(folderLabel);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folderButtonEdit, 1);
    folderRow->addWidget(folderButton);
    layout->addLayout(folderRow);
    layout->addWidget(progressLabel);
    layout->addWidget(progressBar);
    layout->addWidget(upperBevel);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    layout->addWidget(checkBoxBevel);
    layout->addWidget(dontShowAgainCheckBox);
    // The window keeps to the size its contents ask for: it shrinks when the check box and its
    // bevel are hidden, and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(folderButton, &QToolButton::clicked, this, &TBackupFrm::chooseFolder);
    connect(okButton, &QPushButton::clicked, this, &TBackupFrm::runBackup);
    connect(cancelButton, &QPushButton::clicked, this, &TBackupFrm::reject);
    ApplyFormColor();
    ApplyLanguage();
}

TBackupFrm::~TBackupFrm()
{
    // Cleared only while it still points here, so that a newer window stays reachable.
    if (BackupFrm == this)
        BackupFrm = nullptr;
}

void TBackupFrm::ApplyLanguage()
{
    // Both captions are kept because the mode is not settled when the constructor calls this;
    // showEvent picks one of them.
    ManualCaption = GetLanguageString(QStringLiteral("Toolbars"), QStringLiteral("Backup"), QStringLiteral("Backup"));
    AutoCaption
        = GetLanguageString(QStringLiteral("Options"), QStringLiteral("AutoBackup"), QStringLiteral("AutoBackup"));
    progressLabel->setText(ManualCaption + QLatin1Char(':'));
    okButton->setText(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
    cancelButton->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    explanationLabel->setText(
        GetLanguageString(QStringLiteral("Backup and Restore"), QStringLiteral("Backup text"),
                          QStringLiteral("Using this dialog box you can create a backup copy of the databases.")));
    folderLabel->setText(
        AddColon(GetLanguageString(QStringLiteral("Options"), QStringLiteral("Backup file destination"),
                                   QStringLiteral("Backup file destination"))));
    dontShowAgainCheckBox->setText(GetLanguageString(QStringLiteral("Backup and Restore"),
                                                     QStringLiteral("Don't show this message again"),
                                                     QStringLiteral("Don't show this message again")));
}

bool TBackupFrm::ConfirmationMode() const
{
    // Asks isHidden rather than isVisible: in a window not yet on screen no child is visible, but
    // a child counts as hidden only once it has been hidden explicitly. The answer therefore holds
    // before the window is shown too.
    return !dontShowAgainCheckBox->isHidden();
}

int TBackupFrm::HelpTopic() const
{
    return ConfirmationMode() ? 14 : 11;
}

void TBackupFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    // ShowBackupDialog hides only the check box, so the bevel above it has to follow here.
    checkBoxBevel->setVisible(ConfirmationMode());
    // The two modes keep separate folders: one comes from the options, the other from
    // LoadBackupPath. The field is filled at each showing, which replaces any text left in it.
    if (ConfirmationMode()) {
        setWindowTitle(AutoCaption);
        folderButtonEdit->setText(settings::OptionsHeld() ? settings::Options().autoBackupPath : QString());
    } else {
        setWindowTitle(ManualCaption);
        folderButtonEdit->setText(LoadBackupPath(SettingsInRegistry()));
    }
    TDialogForm::showEvent(event);
}

void TBackupFrm::chooseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this,
                                                             GetLanguageString(QStringLiteral("Backup and Restore"),
                                                                               QStringLiteral("Browse for Folder"),
                                                                               QStringLiteral("Browse for Folder")),
                                                             folderButtonEdit->text());
    // Cancelling the choice gives an empty string, and the folder already in the field stays.
    if (!chosen.isEmpty())
        folderButtonEdit->setText(QDir::toNativeSeparators(chosen));
    folderButtonEdit->setFocus();
    // The caret goes to the end with nothing selected, so typing adds to the path instead of
    // replacing it.
    folderButtonEdit->deselect();
    folderButtonEdit->end(false);
}

void TBackupFrm::setWorking(bool working)
{
    // A range of 0 to 0 shows a busy indicator, since MakeBackupCopy gives no measure of its
    // progress.
    if (working)
        progressBar->setRange(0, 0);
    else
        progressBar->setRange(0, 1);
    // The buttons are switched before events are processed: a click on OK that is already waiting,
    // or one made while MakeBackupCopy lets events through, must not start a second backup.
    // Processing the events also paints the new state before the long work begins.
    okButton->setEnabled(!working);
    cancelButton->setEnabled(!working);
    QCoreApplication::processEvents();
}

void TBackupFrm::runBackup()
{
    const QString folder = folderButtonEdit->text();
    // With an empty field OK only opens the folder choice; the user has to press it again to start
    // the backup.
    if (folder.isEmpty()) {
        chooseFolder();
        return;
    }
    // A wrong path leaves the dialog open with the focus in the field, so that it can be
    // corrected.
    if (!QDir(folder).exists()) {
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Options message3"),
                                               QStringLiteral("Cannot find specified path for Backup.")),
                              vcl::MsgIcon::Warning);
        folderButtonEdit->setFocus();
        return;
    }
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    setWorking(true);
    const BackupOutcome outcome = MakeBackupCopy(*DatabasesDM, folder, [] { QCoreApplication::processEvents(); });
    // Released before the message boxes, so the bar does not look busy while they wait for an
    // answer.
    setWorking(false);
    if (!outcome.file.isEmpty())
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Application message7"),
                                               QStringLiteral("Operation completed successfully.")),
                              vcl::MsgIcon::Information);
    else
        vcl::MessageBox::show(BackupFailedMessage(outcome.base)
                                  + (outcome.error.isEmpty() ? QString() : QLatin1Char('\n') + outcome.error),
                              vcl::MsgIcon::Warning);
    // From here on the folder is remembered even if the copy failed; only the date of the last
    // backup depends on success. The folder goes back to the setting of the mode it was used in.
    const bool useRegistry = SettingsInRegistry();
    if (ConfirmationMode()) {
        if (settings::OptionsHeld())
            settings::Options().autoBackupPath = folder;
        // This call is given no folder, so the option has to hold the new one first.
        SaveAutoBackupPath(useRegistry);
        // Only a copy that exists counts: a failed one is due again at once.
        if (!outcome.file.isEmpty())
            SaveLastBackupDate(useRegistry);
    } else {
        SaveBackupPath(folder, useRegistry);
    }
    // Reached after a failed copy too: the warning has been shown, and the dialog closes either
    // way.
    accept();
}

void TBackupFrm::done(int result)
{
    // Both accept and reject end here, so a ticked box turns the question off even when the user
    // cancels the backup. The option is changed before saving because the save is told only where
    // to write, not what.
    if (ConfirmationMode() && dontShowAgainCheckBox->isChecked() && settings::OptionsHeld()) {
        settings::Options().backupConfirmation = false;
        SaveBackupConfirmation(SettingsInRegistry());
    }
    TDialogForm::done(result);
}

void ShowBackupDialog(QWidget *over, bool confirmation)
{
    // The parent is used only for a window created here; one that still exists keeps its own.
    auto *window = BackupFrm ? BackupFrm : new TBackupFrm(over);
    // Hidden before the window is measured, placed and shown, because its size, title and folder
    // all depend on the mode.
    if (!confirmation)
        window->dontShowAgainCheckBox->hide();
    if (confirmation) {
        window->adjustSize();
        if (const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
            // With a free area of 1920 by 1040 at the origin the centre is (959, 519), so a window
            // of 400 by 200 is moved to (759, 419).
            const QRect area = screen->availableGeometry();
            window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    } else {
        PlaceDialog(window, over);
    }
    window->exec();
}
