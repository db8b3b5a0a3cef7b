/*
 * Sets or removes the password of the open diary. RunPasswordProtection first asks for the current
 * password if there is one, then runs the dialog, whose OK button leads to applyProtection. That
 * starts the encryption or decryption in the data module and hands it progressTimer, with which
 * Timer1Timer follows the engine and closes the dialog at the end. The active timer also serves as
 * the mark of work in progress: until it stops, a second OK, closing and Cancel have no effect. If
 * no work was started, OK closes the dialog at once.
 */
#include "admin/PasswordProtectionForm.h"

#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/ui/LoginDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TPasswordProtectionFrm *PasswordProtectionFrm = nullptr;

namespace {

constexpr int MaxPasswordLength = 20;

QString text(const char *section, const char *key, const char *english)
{
    return GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(english));
}

// Returns the widget itself, so that it can be created and named within the initializer list.
template<class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *box = named(new QLineEdit(parent), name);
    // Matches the checked state the constructor gives hidePasswordCheckBox before its signal is
    // connected.
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(MaxPasswordLength);
    return box;
}

} // namespace

TPasswordProtectionFrm::TPasswordProtectionFrm(QWidget *parent)
    : QDialog(parent)
    , explanationLabel(named(new QLabel(this), "Label5"))
    , protectCheckBox(named(new QCheckBox(this), "cxCheckBox1"))
    , passwordLabel(named(new QLabel(this), "Label2"))
    , passwordEdit(passwordBox(this, "cxTextEdit1"))
    , confirmLabel(named(new QLabel(this), "Label1"))
    , confirmEdit(passwordBox(this, "cxTextEdit2"))
    , hidePasswordCheckBox(named(new QCheckBox(this), "cxCheckBox2"))
    , requestOnRestoreCheckBox(named(new QCheckBox(this), "cxCheckBox3"))
    , progressLabel(named(new QLabel(this), "cxLabel1"))
    , progressBar(named(new QProgressBar(this), "cxProgressBar1"))
    , okButton(named(new QPushButton(this), "cxButton1"))
    , cancelButton(named(new QPushButton(this), "cxButton2"))
    , progressTimer(named(new QTimer(this), "Timer1"))
{
    PasswordProtectionFrm = this;
    setObjectName(QStringLiteral("PasswordProtectionFrm"));
    if (OptionsFrm)
        OptionsFrm->ApplyFormColor();
    // A diary that has a key can only be decrypted here, as enableBoxes locks its password boxes,
    // so the progress caption is settled for the dialog's whole life.
    const bool protectedNow = DatabasesDM && !DatabasesDM->CryptKey.isEmpty();
    setWindowTitle(text("Toolbars", "Password protection", "Password protection"));
    explanationLabel->setText(
        text("Passwords", "Password protection text",
             "Using this dialog box you can protect the database by password. In case the password is "
             "lost, restoring data becomes impossible."));
    explanationLabel->setWordWrap(true);
    protectCheckBox->setText(
        text("Passwords", "Protect current database by password", "Protect current database by password"));
    protectCheckBox->setChecked(true);
    passwordLabel->setText(AddColon(text("Passwords", "Enter password", "Enter password")));
    confirmLabel->setText(AddColon(text("Passwords", "Confirm password", "Confirm password")));
    hidePasswordCheckBox->setText(text("Options", "Hide password when typing", "Hide password when typing"));
    hidePasswordCheckBox->setChecked(true);
    requestOnRestoreCheckBox->setText(text("Passwords", "Request password on restore from system tray",
                                           "Request password on restore from system tray"));
    progressLabel->setText(protectedNow ? AddColon(text("Passwords", "Decryption", "Decryption"))
                                        : AddColon(text("Passwords", "Encryption", "Encryption")));
    progressBar->setTextVisible(false);
    okButton->setText(text("Buttons", "OK", "OK"));
    okButton->setDefault(true);
    cancelButton->setText(text("Buttons", "Cancel", "Cancel"));
    if (!(OptionsFrm && OptionsFrm->NoButtonGlyphs)) {
        okButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    }
    progressTimer->setInterval(500);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanationLabel);
    layout->addWidget(protectCheckBox);
    auto *grid = new QGridLayout;
    grid->addWidget(passwordLabel, 0, 0);
    grid->addWidget(passwordEdit, 0, 1);
    grid->addWidget(confirmLabel, 1, 0);
    grid->addWidget(confirmEdit, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(hidePasswordCheckBox);
    layout->addWidget(requestOnRestoreCheckBox);
    layout->addWidget(progressLabel);
    layout->addWidget(progressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    // Connected last, so the setChecked calls above run no handlers; showEvent brings the boxes
    // into their first state instead.
    connect(protectCheckBox, &QCheckBox::toggled, this, &TPasswordProtectionFrm::cxCheckBox1PropertiesChange);
    connect(hidePasswordCheckBox, &QCheckBox::toggled, this, &TPasswordProtectionFrm::cxCheckBox2PropertiesChange);
    connect(okButton, &QPushButton::clicked, this, &TPasswordProtectionFrm::applyProtection);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(progressTimer, &QTimer::timeout, this, &TPasswordProtectionFrm::Timer1Timer);
}

TPasswordProtectionFrm::~TPasswordProtectionFrm()
{
    passwordEdit->clear();
    confirmEdit->clear();
    if (PasswordProtectionFrm == this)
        PasswordProtectionFrm = nullptr;
}

void TPasswordProtectionFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Stays set for as long as the dialog is open; done() takes it back.
    vcl::MessageShowing = true;
    const QString key = DatabasesDM ? DatabasesDM->CryptKey : QString();
    // With the current key in both boxes, an untouched dialog passes the checks of applyProtection
    // and starts no encryption.
    passwordEdit->setText(key);
    confirmEdit->setText(key);
    enableBoxes();
    requestOnRestoreCheckBox->setChecked(DatabasesDM && DatabasesDM->PasswordRequest);
}

void TPasswordProtectionFrm::enableBoxes()
{
    // A password can be typed only for a diary without a key. Replacing one therefore takes two
    // runs: remove the old password, then set the new one.
    const bool editable = protectCheckBox->isChecked() && DatabasesDM && DatabasesDM->CryptKey.isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(passwordLabel), static_cast<QWidget *>(passwordEdit),
                       static_cast<QWidget *>(confirmLabel), static_cast<QWidget *>(confirmEdit)})
        w->setEnabled(editable);
}

void TPasswordProtectionFrm::cxCheckBox1PropertiesChange()
{
    enableBoxes();
    hidePasswordCheckBox->setEnabled(protectCheckBox->isChecked());
    requestOnRestoreCheckBox->setEnabled(protectCheckBox->isChecked());
    // Clearing the check mark empties both boxes. Setting it again restores the diary's key, which
    // for an unprotected diary is empty, so a password typed before is gone.
    const QString key = protectCheckBox->isChecked() && DatabasesDM ? DatabasesDM->CryptKey : QString();
    passwordEdit->setText(key);
    confirmEdit->setText(key);
}

void TPasswordProtectionFrm::cxCheckBox2PropertiesChange()
{
    const QLineEdit::EchoMode mode = hidePasswordCheckBox->isChecked() ? QLineEdit::Password : QLineEdit::Normal;
    passwordEdit->setEchoMode(mode);
    confirmEdit->setEchoMode(mode);
}

void TPasswordProtectionFrm::applyProtection()
{
    if (progressTimer->isActive() || !DatabasesDM)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    // The comparison comes first: "abc" against an empty box is reported as a mismatch, while two
    // empty boxes are equal and reach the second check. Without the check mark the boxes do not
    // matter.
    if (protectCheckBox->isChecked()) {
        if (passwordEdit->text() != confirmEdit->text()) {
            vcl::MessageBox::show(GetMessageString(QStringLiteral("Passwords message3"),
                                                   QStringLiteral("The passwords you typed do not match. Please "
                                                                  "retype the new password in both boxes.")),
                                  vcl::MsgIcon::Warning);
            passwordEdit->setFocus();
            return;
        }
        if (passwordEdit->text().isEmpty()) {
            vcl::MessageBox::show(
                GetMessageString(QStringLiteral("Passwords message2"), QStringLiteral("Password box cannot be empty.")),
                vcl::MsgIcon::Warning);
            passwordEdit->setFocus();
            return;
        }
    }
    // Setting a password reconnects, which ends the listening for the change
    // events of a server diary, whether the statement then runs or not.
    auto listenAgain = [&dm] {
        if (!dm.IsServerConnection || !dm.connection.diary.isConnected())
            return;
        // Caught here because the lambda also runs inside the catch block below, where a second
        // exception would escape from the slot.
        try {
            dm.StartServerEvents();
        } catch (const vcl::Exception &e) {
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        }
    };
    try {
        // Without exclusive access nothing is changed or saved, and the dialog stays open.
        if (!dm.CheckExclusiveAccess(true, false))
            return;
        // Three cases: a key and no check mark decrypts; a check mark and a text other than the
        // key encrypts; anything else leaves the diary as it is. With the key "abc" still in the
        // boxes and the mark set, only the option below is saved.
        if (!dm.CryptKey.isEmpty() && !protectCheckBox->isChecked())
            dm.DecryptDatabase(dm.CryptKey, progressBar, progressTimer);
        else if (protectCheckBox->isChecked() && passwordEdit->text() != dm.CryptKey)
            dm.EncryptDatabase(passwordEdit->text(), progressBar, progressTimer);
        listenAgain();
        // Saved as soon as the work has been started, not when it is finished; an exception above
        // skips it.
        dm.PasswordRequest = requestOnRestoreCheckBox->isChecked();
        SavePasswordRequest(dm.PasswordRequest, SettingsInRegistry());
    } catch (const vcl::Exception &e) {
        listenAgain();
        if (auto *app = vcl::Application())
            app->handleException(this, e.message());
        else
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return;
    }
    // An active timer means the engine is still working, and Timer1Timer will close the dialog.
    if (!progressTimer->isActive())
        accept();
}

void TPasswordProtectionFrm::Timer1Timer()
{
    if (!DatabasesDM)
        return;
    CryptProgress progress;
    try {
        progress = ReadCryptProgress(DatabasesDM->connection);
    } catch (const vcl::Exception &e) {
        // Stopping the timer keeps the message from being repeated at each poll and lets the
        // dialog be closed again.
        progressTimer->stop();
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return;
    }
    // The position is cut to the bar's maximum: page 120 with a maximum of 100 shows 100. A page
    // of 0 leaves the bar where it was.
    if (progress.page > 0)
        progressBar->setValue(int(qMin<qint64>(progress.page, progressBar->maximum())));
    // A counter of 0 also means the engine has not begun: only the state it
    // reports tells that the work is over.
    if (!CryptWorkFinished(progress, !DatabasesDM->CryptKey.isEmpty()))
        return;
    progressBar->setValue(progressBar->maximum());
    // Must come before accept(), which ends in done() and would be refused while the timer is
    // active. It also keeps the event loop of the message box from delivering another poll.
    progressTimer->stop();
    vcl::MessageBox::show(
        GetMessageString(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully.")),
        vcl::MsgIcon::Information);
    accept();
}

// Refuses the window's close button during the work; OK, Cancel and Escape are handled by done().
void TPasswordProtectionFrm::closeEvent(QCloseEvent *event)
{
    if (progressTimer->isActive()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// accept() and reject() both end here, so this one check keeps the dialog, and with it the
// progress bar and timer lent to the data module, alive until the work is over.
void TPasswordProtectionFrm::done(int result)
{
    if (progressTimer->isActive())
        return;
    vcl::MessageShowing = false;
    QDialog::done(result);
}

// Does nothing unless a diary is connected. The call returns only after the dialog has closed.
void RunPasswordProtection(QWidget *mainWindow)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    TDatabasesDM &dm = *DatabasesDM;
    if (!dm.CryptKey.isEmpty()) {
        bool wrongPassword = false;
        // Asks until the answer equals the key; an empty answer gives up without showing the
        // dialog. After a wrong one, the next question is told so through wrongPassword.
        for (;;) {
            QString answer = dm.AskCryptKey(dm.CurrentDatabasePath, wrongPassword, false);
            if (answer.isEmpty())
                return;
            // Compared before the wipe, which then clears the typed text for right and wrong
            // answers alike.
            const bool right = answer == dm.CryptKey;
            WipeText(answer);
            if (right)
                break;
            wrongPassword = true;
        }
    }
    // A hidden main window is neither parent nor reference for the position; the dialog is then
    // centred on its screen.
    const bool overMain = mainWindow && mainWindow->isVisible();
    TPasswordProtectionFrm dialog(overMain ? mainWindow : nullptr);
    // Sized before it is moved, because centring needs the final size. For an area centred at
    // (960, 540) and a dialog of 420 by 300, whose own centre is (209, 149), the corner goes to
    // (751, 391).
    dialog.adjustSize();
    const QRect area
        = overMain ? mainWindow->frameGeometry() : (dialog.screen() ? dialog.screen()->availableGeometry() : QRect());
    if (area.isValid())
        dialog.move(area.center() - dialog.rect().center());
    dialog.exec();
}
