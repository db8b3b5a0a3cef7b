#include "database/ui/LoginDialogs.h"

#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TPasswordFrm *PasswordFrm = nullptr;
TConnectToServerFrm *ConnectToServerFrm = nullptr;

namespace {

constexpr int MaxPasswordLength = 20;

QString text(const char *section, const char *key, const char *english)
{
    return GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(english));
}

void warn(const char *key, const char *english)
{
    vcl::MessageBox::show(GetMessageString(QLatin1String(key), QLatin1String(english)), vcl::MsgIcon::Warning);
}

QPushButton *managerButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("cxButton3"));
    button->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    button->setToolTip(text("Toolbars", "Database Manager", "Database Manager"));
    button->setAutoDefault(false);
    button->hide();
    return button;
}

QHBoxLayout *buttonRow(QPushButton *manager, QPushButton *ok, QPushButton *cancel)
{
    auto *row = new QHBoxLayout;
    row->addWidget(manager);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QPushButton *button(QWidget *parent, const char *name, const char *key)
{
    auto *b = new QPushButton(text("Buttons", key, key), parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &caption = {})
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// While the main window is hidden (start-up, tray) a prompt is a window of
// its own with a taskbar entry; otherwise it sits over the main window.
QWidget *promptParent()
{
    QWidget *main = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    return main && main->isVisible() ? main : nullptr;
}

void bringToFront(QDialog *dialog)
{
    dialog->raise();
    dialog->activateWindow();
}

bool claimMessageShowing()
{
    if (vcl::MessageShowing)
        return false;
    vcl::MessageShowing = true;
    return true;
}

// The Users group holds exactly the logins of the list, "User0" first.
void saveRecentLogins(bool useRegistry, const QStringList &logins)
{
    settings::SettingsGroup group(useRegistry, QStringLiteral("Users"));
    group.clear();
    for (int i = 0; i < logins.size(); ++i)
        group.writeString(QStringLiteral("User%1").arg(i), logins.at(i));
}

} // namespace

void TLoginPromptDialog::setManagerButtonVisible(bool visible)
{
    if (m_managerButton)
        m_managerButton->setVisible(visible);
}

void TLoginPromptDialog::cxButton2Click()
{
    if (m_managerButton && m_managerButton->isVisible() && DatabasesDM)
        DatabasesDM->ShowDatabaseManagerRequested = true;
    reject();
}

void TLoginPromptDialog::cxButton3Click()
{
    if (DatabasesDM)
        DatabasesDM->ShowDatabaseManagerRequested = true;
    reject();
}

void TLoginPromptDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cxButton2Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLoginPromptDialog::done(int result)
{
    if (m_setMessageShowing) {
        vcl::MessageShowing = false;
        m_setMessageShowing = false;
    }
    QDialog::done(result);
}

void TLoginPromptDialog::promptShown()
{
    m_setMessageShowing = claimMessageShowing() || m_setMessageShowing;
    bringToFront(this);
}

TPasswordFrm::TPasswordFrm(QWidget *parent)
    : TLoginPromptDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , Label2(label(this, "Label2"))
    , cxLabel1(label(this, "cxLabel1"))
    , cxLabel2(label(this, "cxLabel2"))
    , Label1(label(this, "Label1"))
    , cxTextEdit1(new QLineEdit(this))
    , cxButton3(managerButton(this))
    , cxButton1(button(this, "cxButton1", "OK"))
    , cxButton2(button(this, "cxButton2", "Cancel"))
{
    setManagerButton(cxButton3);
    PasswordFrm = this;
    setObjectName(QStringLiteral("PasswordFrm"));
    setWindowTitle(QString::fromLatin1(vcl::MessageBox::Caption));
    Label2->setText(text("Passwords", "Password protected text", "Database is password protected."));
    Label1->setText(AddColon(text("Passwords", "Enter password", "Enter password")));
    cxLabel1->setText(AddColon(text("Databases", "Database File", "Database File")));
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setEchoMode(QLineEdit::Password);
    cxTextEdit1->setMaxLength(MaxPasswordLength);
    cxButton1->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    auto *grid = new QGridLayout;
    grid->addWidget(cxLabel1, 0, 0);
    grid->addWidget(cxLabel2, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(cxTextEdit1, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(cxButton3, cxButton1, cxButton2));
    cxTextEdit1->setMinimumWidth(220);

    connect(cxButton1, &QPushButton::clicked, this, &TPasswordFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TPasswordFrm::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TPasswordFrm::cxButton3Click);
}

TPasswordFrm::~TPasswordFrm()
{
    cxTextEdit1->clear();
    if (PasswordFrm == this)
        PasswordFrm = nullptr;
}

void TPasswordFrm::setDatabasePath(const QString &path)
{
    m_path = path;
    cxLabel2->setText(MinimizePath(path, cxLabel2->fontMetrics(), qMax(cxTextEdit1->width(), 220)));
    cxLabel2->setToolTip(path);
}

void TPasswordFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cxTextEdit1->clear();
    promptShown();
    cxTextEdit1->setFocus();
    if (wrongPassword)
        // After the window is up, so that the note shows over it.
        QTimer::singleShot(0, this, [] { warn("Passwords message1", "The password is incorrect. Access denied."); });
}

void TPasswordFrm::cxButton1Click()
{
    if (cxTextEdit1->text().isEmpty()) {
        warn("Passwords message2", "Password box cannot be empty.");
        cxTextEdit1->setFocus();
        return;
    }
    accept();
}

TConnectToServerFrm::TConnectToServerFrm(QWidget *parent)
    : TLoginPromptDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , Label1(label(this, "Label1"))
    , Label2(label(this, "Label2"))
    , cxLabel1(label(this, "cxLabel1"))
    , cxLabel2(label(this, "cxLabel2"))
    , cxLabel4(label(this, "cxLabel4"))
    , cxLabel5(label(this, "cxLabel5"))
    , cxComboBox3(new QComboBox(this))
    , cxLabel3(label(this, "cxLabel3"))
    , cxTextEdit1(new QLineEdit(this))
    , cxCheckBox1(new QCheckBox(this))
    , cxButton3(managerButton(this))
    , cxButton1(button(this, "cxButton1", "OK"))
    , cxButton2(button(this, "cxButton2", "Cancel"))
{
    setManagerButton(cxButton3);
    ConnectToServerFrm = this;
    setObjectName(QStringLiteral("ConnectToServerFrm"));
    setWindowTitle(text("Databases", "Connect to Server", "Connect to Server"));
    Label1->setText(text("Databases", "Connect to Server text",
                         "Server connection is protected. Enter your login and password for authorization."));
    Label1->setWordWrap(true);
    Label2->setText(AddColon(text("Databases", "Server", "Server")));
    cxLabel2->setText(AddColon(text("Databases", "Database File", "Database File")));
    cxLabel5->setText(AddColon(text("Databases", "Login", "Login")));
    cxLabel3->setText(AddColon(text("Common", "Password", "Password")));
    cxComboBox3->setObjectName(QStringLiteral("cxComboBox3"));
    cxComboBox3->setEditable(true);
    cxComboBox3->setInsertPolicy(QComboBox::NoInsert);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setEchoMode(QLineEdit::Password);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    cxCheckBox1->setText(text("Email Notifications", "Remember password", "Remember password"));
    cxButton1->setDefault(true);
    if (DatabasesDM && !DatabasesDM->RecentLogins.isEmpty())
        cxComboBox3->addItems(DatabasesDM->RecentLogins);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    auto *grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(cxLabel1, 0, 1);
    grid->addWidget(cxLabel2, 1, 0);
    grid->addWidget(cxLabel4, 1, 1);
    grid->addWidget(cxLabel5, 2, 0);
    grid->addWidget(cxComboBox3, 2, 1);
    grid->addWidget(cxLabel3, 3, 0);
    grid->addWidget(cxTextEdit1, 3, 1);
    grid->addWidget(cxCheckBox1, 4, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(cxButton3, cxButton1, cxButton2));
    cxComboBox3->setMinimumWidth(240);

    connect(cxButton1, &QPushButton::clicked, this, &TConnectToServerFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TConnectToServerFrm::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TConnectToServerFrm::cxButton3Click);
}

TConnectToServerFrm::~TConnectToServerFrm()
{
    cxTextEdit1->clear();
    if (ConnectToServerFrm == this)
        ConnectToServerFrm = nullptr;
}

void TConnectToServerFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    promptShown();
    if (DatabaseObject) {
        cxLabel1->setText(DatabaseObject->Server);
        cxLabel4->setText(
            MinimizePath(DatabaseObject->Database, cxComboBox3->fontMetrics(), qMax(cxComboBox3->width(), 240)));
        cxLabel4->setToolTip(DatabaseObject->Database);
        cxComboBox3->setEditText(DatabaseObject->User_Name);
        cxTextEdit1->setText(!DatabaseObject->Password.isEmpty() && DatabaseObject->RememberPassword
                                 ? DatabaseObject->Password
                                 : QString());
        cxCheckBox1->setChecked(!DatabaseObject->Password.isEmpty());
    }
    if (loginFailed)
        QTimer::singleShot(
            0, this, [] { warn("Passwords message4", "Authorization failed. Your login or password is incorrect."); });
}

void TConnectToServerFrm::cxButton1Click()
{
    const QString login = cxComboBox3->currentText();
    if (login.isEmpty()) {
        warn("Passwords message5", "Login cannot be empty.");
        cxComboBox3->setFocus();
        return;
    }
    if (cxTextEdit1->text().isEmpty()) {
        warn("Passwords message2", "Password box cannot be empty.");
        cxTextEdit1->setFocus();
        return;
    }
    if (DatabasesDM && DatabasesDM->AddRecentLogin(login)) {
        try {
            saveRecentLogins(SettingsInRegistry(), DatabasesDM->RecentLogins);
        } catch (const vcl::Exception &e) {
            // The login itself goes on; only the list of logins was not stored.
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        }
    }
    if (DatabaseObject) {
        DatabaseObject->User_Name = login;
        DatabaseObject->Password = cxTextEdit1->text();
        DatabaseObject->RememberPassword = cxCheckBox1->isChecked();
    }
    accept();
}

bool ExecServerLogin(TDatabaseObject *db, bool loginFailed, bool showManagerButton)
{
    TConnectToServerFrm dialog(promptParent());
    dialog.loginFailed = loginFailed;
    dialog.DatabaseObject = db;
    dialog.setManagerButtonVisible(showManagerButton);
    return dialog.exec() == QDialog::Accepted;
}

QString ExecPasswordPrompt(const QString &path, bool wrongPassword, bool showManagerButton)
{
    TPasswordFrm dialog(promptParent());
    dialog.wrongPassword = wrongPassword;
    dialog.setManagerButtonVisible(showManagerButton);
    dialog.setDatabasePath(path);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QString key = dialog.cxTextEdit1->text();
    dialog.cxTextEdit1->clear();
    return key;
}
