/*
 * Shows the modal prompts for a diary password, a server login and the server administrator's
 * password. The Exec functions build a dialog on the stack, set its fields and run it; the fields
 * must come first because showEvent reads them. TLoginPromptDialog holds the shared behaviour: it
 * raises vcl::MessageShowing when shown, lowers it in done(), and notes a request for the database
 * manager in DatabasesDM. A login goes straight into the caller's TDatabaseObject, whereas
 * passwords are returned as strings, with an empty one meaning that the prompt was not accepted.
 */
#include "database/ui/LoginDialogs.h"

#include "database/DatabaseList.h"
#include "database/Databases.h"
#include "database/UserAccounts.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/DialogForms.h"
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

// These two name the latest prompt of their kind while it exists; the administrator prompt has no
// such pointer.
TPasswordFrm *PasswordFrm = nullptr;
TConnectToServerFrm *ConnectToServerFrm = nullptr;

namespace {

// Applied to the diary password box only; the boxes for server passwords set no limit here.
constexpr int MaxPasswordLength = 20;

QString text(const char *section, const char *key, const char *english)
{
    return GetLanguageString(QLatin1String(section), QLatin1String(key), QLatin1String(english));
}

void warn(const char *key, const char *english)
{
    vcl::MessageBox::show(GetMessageString(QLatin1String(key), QLatin1String(english)), vcl::MsgIcon::Warning);
}

// Starts hidden and appears only through setManagerButtonVisible. Auto-default is off so that
// Enter in the dialog goes to OK and does not open the manager.
QPushButton *managerButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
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

// The key serves as the English text as well, so it has to be readable as a caption.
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

// Raises the flag only if it was down and reports whether it did. A caller that gets false must
// leave the flag alone, since it belongs to whoever raised it.
bool claimMessageShowing()
{
    if (vcl::MessageShowing)
        return false;
    vcl::MessageShowing = true;
    return true;
}

} // namespace

void TLoginPromptDialog::setManagerButtonVisible(bool visible)
{
    // A prompt that never calls setManagerButton, such as the administrator's, has none to show.
    if (m_managerButton)
        m_managerButton->setVisible(visible);
}

// Where the manager is on offer, cancelling also asks for it, so the user can pick another diary.
// The visibility must be read before reject(), which hides the dialog and with it the button.
void TLoginPromptDialog::cancelPrompt()
{
    if (m_managerButton && m_managerButton->isVisible() && DatabasesDM)
        DatabasesDM->ShowDatabaseManagerRequested = true;
    reject();
}

// The dialog ends as rejected, just as on Cancel; the flag in DatabasesDM is what tells the caller
// that the manager was wanted.
void TLoginPromptDialog::requestDatabaseManager()
{
    if (DatabasesDM)
        DatabasesDM->ShowDatabaseManagerRequested = true;
    reject();
}

void TLoginPromptDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with a plain reject() and skip the request for the manager that
    // cancelPrompt may leave.
    if (event->key() == Qt::Key_Escape) {
        cancelPrompt();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both accept() and reject() end here, so the flag is released on either way out. It is lowered
// only if this prompt raised it, and the member is reset so that a further call cannot lower a
// flag raised by someone else.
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
    // A dialog can be shown more than once. The first time the claim succeeds and the member
    // becomes true; the second time the claim fails because the flag is already up, and the
    // right-hand side keeps the ownership that done() relies on.
    m_setMessageShowing = claimMessageShowing() || m_setMessageShowing;
    bringToFront(this);
}

// Shared by the two prompts that ask for a password alone. The box is emptied at each showing, so
// a rejected password has to be typed afresh. The timer is bound to the dialog and is dropped if
// the dialog is destroyed first.
void TLoginPromptDialog::showPasswordPrompt(QLineEdit *passwordEdit, bool wrongPassword)
{
    passwordEdit->clear();
    promptShown();
    passwordEdit->setFocus();
    if (wrongPassword)
        // After the window is up, so that the note shows over it.
        QTimer::singleShot(0, this, [] { warn("Passwords message1", "The password is incorrect. Access denied."); });
}

// Refusing an empty box is what lets the Exec functions use an empty string for a prompt that was
// not accepted. The text is not trimmed, so a single blank passes.
void TLoginPromptDialog::acceptNonEmptyPassword(QLineEdit *passwordEdit)
{
    if (passwordEdit->text().isEmpty()) {
        warn("Passwords message2", "Password box cannot be empty.");
        passwordEdit->setFocus();
        return;
    }
    accept();
}

TPasswordFrm::TPasswordFrm(QWidget *parent)
    : TLoginPromptDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , protectedNoteLabel(label(this, "Label2"))
    , databaseFileLabel(label(this, "cxLabel1"))
    , databasePathLabel(label(this, "cxLabel2"))
    , passwordLabel(label(this, "Label1"))
    , passwordTextEdit(Named(new QLineEdit(this), "cxTextEdit1"))
    , databaseManagerButton(managerButton(this, "cxButton3"))
    , okButton(button(this, "cxButton1", "OK"))
    , cancelButton(button(this, "cxButton2", "Cancel"))
{
    // Hands the button to the base class, whose methods reach it only through this; without the
    // call it would stay hidden and cancelling would never ask for the manager.
    setManagerButton(databaseManagerButton);
    PasswordFrm = this;
    setObjectName(QStringLiteral("PasswordFrm"));
    setWindowTitle(QString::fromLatin1(vcl::MessageBox::Caption));
    protectedNoteLabel->setText(text("Passwords", "Password protected text", "Database is password protected."));
    passwordLabel->setText(AddColon(text("Passwords", "Enter password", "Enter password")));
    databaseFileLabel->setText(AddColon(text("Databases", "Database File", "Database File")));
    passwordTextEdit->setEchoMode(QLineEdit::Password);
    passwordTextEdit->setMaxLength(MaxPasswordLength);
    okButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(protectedNoteLabel);
    auto *grid = new QGridLayout;
    grid->addWidget(databaseFileLabel, 0, 0);
    grid->addWidget(databasePathLabel, 0, 1);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(passwordTextEdit, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(databaseManagerButton, okButton, cancelButton));
    passwordTextEdit->setMinimumWidth(220);

    connect(okButton, &QPushButton::clicked, this, &TPasswordFrm::acceptPassword);
    connect(cancelButton, &QPushButton::clicked, this, &TPasswordFrm::cancelPrompt);
    connect(databaseManagerButton, &QPushButton::clicked, this, &TPasswordFrm::requestDatabaseManager);
}

TPasswordFrm::~TPasswordFrm()
{
    // The child widgets are deleted later, by the base destructor, so the box can still be emptied
    // here.
    passwordTextEdit->clear();
    if (PasswordFrm == this)
        PasswordFrm = nullptr;
}

// Shortens the path to the width of the password box, which shares its grid column, and keeps the
// full path in the tooltip. The floor of 220 matches the minimum width given to that box, as this
// is called before the dialog is on screen.
void TPasswordFrm::setDatabasePath(const QString &path)
{
    m_path = path;
    databasePathLabel->setText(
        MinimizePath(path, databasePathLabel->fontMetrics(), qMax(passwordTextEdit->width(), 220)));
    databasePathLabel->setToolTip(path);
}

void TPasswordFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // wrongPassword is read now, so it has to be set before exec().
    showPasswordPrompt(passwordTextEdit, wrongPassword);
}

void TPasswordFrm::acceptPassword()
{
    acceptNonEmptyPassword(passwordTextEdit);
}

TConnectToServerFrm::TConnectToServerFrm(QWidget *parent)
    : TLoginPromptDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , introLabel(label(this, "Label1"))
    , serverLabel(label(this, "Label2"))
    , serverNameLabel(label(this, "cxLabel1"))
    , databaseFileLabel(label(this, "cxLabel2"))
    , databasePathLabel(label(this, "cxLabel4"))
    , loginLabel(label(this, "cxLabel5"))
    , loginComboBox(Named(new QComboBox(this), "cxComboBox3"))
    , passwordLabel(label(this, "cxLabel3"))
    , passwordTextEdit(Named(new QLineEdit(this), "cxTextEdit1"))
    , rememberPasswordCheckBox(Named(new QCheckBox(this), "cxCheckBox1"))
    , databaseManagerButton(managerButton(this, "cxButton3"))
    , okButton(button(this, "cxButton1", "OK"))
    , cancelButton(button(this, "cxButton2", "Cancel"))
{
    setManagerButton(databaseManagerButton);
    ConnectToServerFrm = this;
    setObjectName(QStringLiteral("ConnectToServerFrm"));
    setWindowTitle(text("Databases", "Connect to Server", "Connect to Server"));
    introLabel->setText(text("Databases", "Connect to Server text",
                             "Server connection is protected. Enter your login and password for authorization."));
    introLabel->setWordWrap(true);
    serverLabel->setText(AddColon(text("Databases", "Server", "Server")));
    databaseFileLabel->setText(AddColon(text("Databases", "Database File", "Database File")));
    loginLabel->setText(AddColon(text("Databases", "Login", "Login")));
    passwordLabel->setText(AddColon(text("Common", "Password", "Password")));
    loginComboBox->setEditable(true);
    // A typed login is not added to the drop-down by the combo box itself; acceptLogin records it
    // in RecentLogins once it has passed the checks.
    loginComboBox->setInsertPolicy(QComboBox::NoInsert);
    passwordTextEdit->setEchoMode(QLineEdit::Password);
    rememberPasswordCheckBox->setText(text("Email Notifications", "Remember password", "Remember password"));
    okButton->setDefault(true);
    // The drop-down is simply empty when there is no data module or no earlier login.
    if (DatabasesDM && !DatabasesDM->RecentLogins.isEmpty())
        loginComboBox->addItems(DatabasesDM->RecentLogins);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(introLabel);
    auto *grid = new QGridLayout;
    grid->addWidget(serverLabel, 0, 0);
    grid->addWidget(serverNameLabel, 0, 1);
    grid->addWidget(databaseFileLabel, 1, 0);
    grid->addWidget(databasePathLabel, 1, 1);
    grid->addWidget(loginLabel, 2, 0);
    grid->addWidget(loginComboBox, 2, 1);
    grid->addWidget(passwordLabel, 3, 0);
    grid->addWidget(passwordTextEdit, 3, 1);
    grid->addWidget(rememberPasswordCheckBox, 4, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(databaseManagerButton, okButton, cancelButton));
    loginComboBox->setMinimumWidth(240);

    connect(okButton, &QPushButton::clicked, this, &TConnectToServerFrm::acceptLogin);
    connect(cancelButton, &QPushButton::clicked, this, &TConnectToServerFrm::cancelPrompt);
    connect(databaseManagerButton, &QPushButton::clicked, this, &TConnectToServerFrm::requestDatabaseManager);
}

TConnectToServerFrm::~TConnectToServerFrm()
{
    passwordTextEdit->clear();
    if (ConnectToServerFrm == this)
        ConnectToServerFrm = nullptr;
}

// Fills the prompt from DatabaseObject each time it is shown; without an object the server and
// path labels stay as they were.
void TConnectToServerFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    promptShown();
    if (DatabaseObject) {
        serverNameLabel->setText(DatabaseObject->Server);
        // The path label lies in the same grid column as the login box, so the width of that box,
        // at least 240, is the room it has.
        databasePathLabel->setText(
            MinimizePath(DatabaseObject->Database, loginComboBox->fontMetrics(), qMax(loginComboBox->width(), 240)));
        databasePathLabel->setToolTip(DatabaseObject->Database);
        // Takes the place of the first recent login, which the combo box selected when its items
        // were added.
        loginComboBox->setEditText(DatabaseObject->User_Name);
        // A stored password is filled in only if it was to be remembered; otherwise the box is
        // emptied.
        passwordTextEdit->setText(!DatabaseObject->Password.isEmpty() && DatabaseObject->RememberPassword
                                      ? DatabaseObject->Password
                                      : QString());
        rememberPasswordCheckBox->setChecked(!DatabaseObject->Password.isEmpty());
    }
    // Delayed by a zero timer so that the warning opens over the finished window and not in the
    // middle of the show event.
    if (loginFailed)
        QTimer::singleShot(
            0, this, [] { warn("Passwords message4", "Authorization failed. Your login or password is incorrect."); });
}

// Runs every check before anything is stored, so a refused entry leaves both the list of logins
// and DatabaseObject as they were. Each refusal returns the focus to the box at fault and keeps
// the prompt open.
void TConnectToServerFrm::acceptLogin()
{
    const QString login = loginComboBox->currentText();
    if (login.isEmpty()) {
        warn("Passwords message5", "Login cannot be empty.");
        loginComboBox->setFocus();
        return;
    }
    if (RefuseListSeparator(login)) {
        loginComboBox->setFocus();
        return;
    }
    // A login the server cannot hold would end the connection unexplained.
    if (const QString problem = accounts::LoginProblem(login); !problem.isEmpty()) {
        vcl::MessageBox::show(problem, vcl::MsgIcon::Warning);
        loginComboBox->setFocus();
        return;
    }
    if (passwordTextEdit->text().isEmpty()) {
        warn("Passwords message2", "Password box cannot be empty.");
        passwordTextEdit->setFocus();
        return;
    }
    // The list is written to the settings only when AddRecentLogin returns true.
    if (DatabasesDM && DatabasesDM->AddRecentLogin(login)) {
        try {
            SaveUserName(SettingsInRegistry(), DatabasesDM->RecentLogins);
        } catch (const vcl::Exception &e) {
            // The login itself goes on; only the list of logins was not stored.
            vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        }
    }
    // The password is handed over whether or not the box is ticked; the tick travels beside it as
    // RememberPassword, which showEvent consults before filling in a stored password. If the
    // server then refuses the login, a new prompt for the same object starts with the name entered
    // here.
    if (DatabaseObject) {
        DatabaseObject->User_Name = login;
        DatabaseObject->Password = passwordTextEdit->text();
        DatabaseObject->RememberPassword = rememberPasswordCheckBox->isChecked();
    }
    accept();
}

// Has no manager button, so cancelPrompt here amounts to a plain reject(). The server name is used
// for the note only.
TAdministratorPasswordFrm::TAdministratorPasswordFrm(const QString &server, QWidget *parent)
    : TLoginPromptDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , noteLabel(label(this, "noteLabel"))
    , passwordLabel(label(this, "passwordLabel"))
    , passwordTextEdit(Named(new QLineEdit(this), "passwordTextEdit"))
    , okButton(button(this, "okButton", "OK"))
    , cancelButton(button(this, "cancelButton", "Cancel"))
{
    setObjectName(QStringLiteral("AdministratorPasswordFrm"));
    setWindowTitle(QString::fromLatin1(vcl::MessageBox::Caption));
    // %1 stands for the server name, so a translation must keep it.
    noteLabel->setText(text("Databases", "Server administrator text",
                            "The server %1 asks for the password of its administrator account SYSDBA.")
                           .arg(server));
    noteLabel->setWordWrap(true);
    passwordLabel->setText(AddColon(text("Passwords", "Enter password", "Enter password")));
    passwordTextEdit->setEchoMode(QLineEdit::Password);
    passwordTextEdit->setMinimumWidth(220);
    okButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(noteLabel);
    auto *row = new QHBoxLayout;
    row->addWidget(passwordLabel);
    row->addWidget(passwordTextEdit, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &TAdministratorPasswordFrm::acceptPassword);
    connect(cancelButton, &QPushButton::clicked, this, &TAdministratorPasswordFrm::cancelPrompt);
}

TAdministratorPasswordFrm::~TAdministratorPasswordFrm()
{
    passwordTextEdit->clear();
}

void TAdministratorPasswordFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    showPasswordPrompt(passwordTextEdit, wrongPassword);
}

void TAdministratorPasswordFrm::acceptPassword()
{
    acceptNonEmptyPassword(passwordTextEdit);
}

// False covers Cancel, Escape and a request for the manager alike, and db is then unchanged. On
// true the login, password and remember flag have been written to it. A null db is tolerated, but
// the entries are then lost with the dialog.
bool ExecServerLogin(TDatabaseObject *db, bool loginFailed, bool showManagerButton)
{
    TConnectToServerFrm dialog(promptParent());
    dialog.loginFailed = loginFailed;
    dialog.DatabaseObject = db;
    dialog.setManagerButtonVisible(showManagerButton);
    return dialog.exec() == QDialog::Accepted;
}

// An empty result means that the prompt was cancelled or the manager was asked for, as an empty
// password cannot be accepted.
QString ExecPasswordPrompt(const QString &path, bool wrongPassword, bool showManagerButton)
{
    TPasswordFrm dialog(promptParent());
    dialog.wrongPassword = wrongPassword;
    dialog.setManagerButtonVisible(showManagerButton);
    dialog.setDatabasePath(path);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The text has to be copied out before the box is cleared.
    QString key = dialog.passwordTextEdit->text();
    dialog.passwordTextEdit->clear();
    return key;
}

// Follows the same convention as ExecPasswordPrompt: an empty string means the administrator's
// password was not given.
QString ExecAdministratorPasswordPrompt(const QString &server, bool wrongPassword)
{
    TAdministratorPasswordFrm dialog(server, promptParent());
    dialog.wrongPassword = wrongPassword;
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QString password = dialog.passwordTextEdit->text();
    dialog.passwordTextEdit->clear();
    return password;
}
