#include "admin/PasswordProtectionForm.h"

#include "database/CryptKey.h"
#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/LoginDialogs.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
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

template<class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *box = named(new QLineEdit(parent), name);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(MaxPasswordLength);
    return box;
}

void savePasswordRequest(bool useRegistry, bool on)
{
    settings::SettingsGroup group(useRegistry, QStringLiteral("Options"));
    group.writeBool(QStringLiteral("PasswordRequest"), on);
}

} // namespace

TPasswordProtectionFrm::TPasswordProtectionFrm(QWidget *parent)
    : QDialog(parent)
    , Label5(named(new QLabel(this), "Label5"))
    , cxCheckBox1(named(new QCheckBox(this), "cxCheckBox1"))
    , Label2(named(new QLabel(this), "Label2"))
    , cxTextEdit1(passwordBox(this, "cxTextEdit1"))
    , Label1(named(new QLabel(this), "Label1"))
    , cxTextEdit2(passwordBox(this, "cxTextEdit2"))
    , cxCheckBox2(named(new QCheckBox(this), "cxCheckBox2"))
    , cxCheckBox3(named(new QCheckBox(this), "cxCheckBox3"))
    , cxLabel1(named(new QLabel(this), "cxLabel1"))
    , cxProgressBar1(named(new QProgressBar(this), "cxProgressBar1"))
    , cxButton1(named(new QPushButton(this), "cxButton1"))
    , cxButton2(named(new QPushButton(this), "cxButton2"))
    , Timer1(named(new QTimer(this), "Timer1"))
{
    PasswordProtectionFrm = this;
    setObjectName(QStringLiteral("PasswordProtectionFrm"));
    if (OptionsFrm)
        OptionsFrm->ApplyFormColor();
    const bool protectedNow = DatabasesDM && !DatabasesDM->CryptKey.isEmpty();
    setWindowTitle(text("Toolbars", "Password protection", "Password protection"));
    Label5->setText(text("Passwords", "Password protection text",
                         "Using this dialog box you can protect the database by password. In case the password is "
                         "lost, restoring data becomes impossible."));
    Label5->setWordWrap(true);
    cxCheckBox1->setText(
        text("Passwords", "Protect current database by password", "Protect current database by password"));
    cxCheckBox1->setChecked(true);
    Label2->setText(AddColon(text("Passwords", "Enter password", "Enter password")));
    Label1->setText(AddColon(text("Passwords", "Confirm password", "Confirm password")));
    cxCheckBox2->setText(text("Options", "Hide password when typing", "Hide password when typing"));
    cxCheckBox2->setChecked(true);
    cxCheckBox3->setText(text("Passwords", "Request password on restore from system tray",
                              "Request password on restore from system tray"));
    cxLabel1->setText(protectedNow ? AddColon(text("Passwords", "Decryption", "Decryption"))
                                   : AddColon(text("Passwords", "Encryption", "Encryption")));
    cxProgressBar1->setTextVisible(false);
    cxButton1->setText(text("Buttons", "OK", "OK"));
    cxButton1->setDefault(true);
    cxButton2->setText(text("Buttons", "Cancel", "Cancel"));
    if (!(OptionsFrm && OptionsFrm->NoButtonGlyphs)) {
        cxButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        cxButton2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    }
    Timer1->setInterval(500);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label5);
    layout->addWidget(cxCheckBox1);
    auto *grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(cxTextEdit1, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(cxTextEdit2, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(cxCheckBox2);
    layout->addWidget(cxCheckBox3);
    layout->addWidget(cxLabel1);
    layout->addWidget(cxProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(cxCheckBox1, &QCheckBox::toggled, this, &TPasswordProtectionFrm::cxCheckBox1PropertiesChange);
    connect(cxCheckBox2, &QCheckBox::toggled, this, &TPasswordProtectionFrm::cxCheckBox2PropertiesChange);
    connect(cxButton1, &QPushButton::clicked, this, &TPasswordProtectionFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TPasswordProtectionFrm::Timer1Timer);
}

TPasswordProtectionFrm::~TPasswordProtectionFrm()
{
    cxTextEdit1->clear();
    cxTextEdit2->clear();
    if (PasswordProtectionFrm == this)
        PasswordProtectionFrm = nullptr;
}

void TPasswordProtectionFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    vcl::MessageShowing = true;
    const QString key = DatabasesDM ? DatabasesDM->CryptKey : QString();
    cxTextEdit1->setText(key);
    cxTextEdit2->setText(key);
    enableBoxes();
    cxCheckBox3->setChecked(DatabasesDM && DatabasesDM->PasswordRequest);
}

void TPasswordProtectionFrm::enableBoxes()
{
    const bool editable = cxCheckBox1->isChecked() && DatabasesDM && DatabasesDM->CryptKey.isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(cxTextEdit1),
                       static_cast<QWidget *>(Label1), static_cast<QWidget *>(cxTextEdit2)})
        w->setEnabled(editable);
}

void TPasswordProtectionFrm::cxCheckBox1PropertiesChange()
{
    enableBoxes();
    cxCheckBox2->setEnabled(cxCheckBox1->isChecked());
    cxCheckBox3->setEnabled(cxCheckBox1->isChecked());
    const QString key = cxCheckBox1->isChecked() && DatabasesDM ? DatabasesDM->CryptKey : QString();
    cxTextEdit1->setText(key);
    cxTextEdit2->setText(key);
}

void TPasswordProtectionFrm::cxCheckBox2PropertiesChange()
{
    const QLineEdit::EchoMode mode = cxCheckBox2->isChecked() ? QLineEdit::Password : QLineEdit::Normal;
    cxTextEdit1->setEchoMode(mode);
    cxTextEdit2->setEchoMode(mode);
}

void TPasswordProtectionFrm::cxButton1Click()
{
    if (Timer1->isActive() || !DatabasesDM)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    if (cxCheckBox1->isChecked()) {
        if (cxTextEdit1->text() != cxTextEdit2->text()) {
            vcl::MessageBox::show(GetMessageString(QStringLiteral("Passwords message3"),
                                                   QStringLiteral("The passwords you typed do not match. Please "
                                                                  "retype the new password in both boxes.")),
                                  vcl::MsgIcon::Warning);
            cxTextEdit1->setFocus();
            return;
        }
        if (cxTextEdit1->text().isEmpty()) {
            vcl::MessageBox::show(
                GetMessageString(QStringLiteral("Passwords message2"), QStringLiteral("Password box cannot be empty.")),
                vcl::MsgIcon::Warning);
            cxTextEdit1->setFocus();
            return;
        }
    }
    try {
        if (!dm.CheckExclusiveAccess(true, false))
            return;
        if (!dm.CryptKey.isEmpty() && !cxCheckBox1->isChecked())
            dm.DecryptDatabase(dm.CryptKey, cxProgressBar1, Timer1);
        else if (cxCheckBox1->isChecked() && cxTextEdit1->text() != dm.CryptKey)
            dm.EncryptDatabase(cxTextEdit1->text(), cxProgressBar1, Timer1);
        dm.PasswordRequest = cxCheckBox3->isChecked();
        savePasswordRequest(SettingsInRegistry(), dm.PasswordRequest);
    } catch (const vcl::Exception &e) {
        if (auto *app = vcl::Application())
            app->handleException(this, e.message());
        else
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return;
    }
    if (!Timer1->isActive())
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
        Timer1->stop();
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return;
    }
    if (progress.page > 0)
        cxProgressBar1->setValue(int(qMin<qint64>(progress.page, cxProgressBar1->maximum())));
    // A counter of 0 also means the engine has not begun: only the state it
    // reports tells that the work is over.
    if (!CryptWorkFinished(progress, !DatabasesDM->CryptKey.isEmpty()))
        return;
    cxProgressBar1->setValue(cxProgressBar1->maximum());
    Timer1->stop();
    vcl::MessageBox::show(
        GetMessageString(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully.")),
        vcl::MsgIcon::Information);
    accept();
}

void TPasswordProtectionFrm::closeEvent(QCloseEvent *event)
{
    if (Timer1->isActive()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TPasswordProtectionFrm::done(int result)
{
    if (Timer1->isActive())
        return;
    vcl::MessageShowing = false;
    QDialog::done(result);
}

void RunPasswordProtection(QWidget *mainWindow)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return;
    TDatabasesDM &dm = *DatabasesDM;
    if (!dm.CryptKey.isEmpty()) {
        bool wrongPassword = false;
        for (;;) {
            QString answer = dm.AskCryptKey(dm.CurrentDatabasePath, wrongPassword, false);
            if (answer.isEmpty())
                return;
            const bool right = answer == dm.CryptKey;
            WipeText(answer);
            if (right)
                break;
            wrongPassword = true;
        }
    }
    const bool overMain = mainWindow && mainWindow->isVisible();
    TPasswordProtectionFrm dialog(overMain ? mainWindow : nullptr);
    dialog.adjustSize();
    const QRect area
        = overMain ? mainWindow->frameGeometry() : (dialog.screen() ? dialog.screen()->availableGeometry() : QRect());
    if (area.isValid())
        dialog.move(area.center() - dialog.rect().center());
    dialog.exec();
}
