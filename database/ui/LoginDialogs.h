#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TDatabaseObject;

// What both prompts share: Cancel and "Database Manager" (which ask for the
// database manager when its button is shown), Esc, and the message flag that
// a prompt sets only when it was clear.
class TLoginPromptDialog : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    void setManagerButtonVisible(bool visible);
    void cancelPrompt();
    void requestDatabaseManager();

protected:
    void setManagerButton(QPushButton *button) { m_managerButton = button; }
    // Sets MessageShowing when it is clear and brings the prompt to the front.
    void promptShown();
    // The showing of a password prompt: the box emptied and focused, and the
    // note that the last password was wrong over it when it was.
    void showPasswordPrompt(QLineEdit *passwordEdit, bool wrongPassword);
    // OK of a password prompt: an empty password is refused with a note.
    void acceptNonEmptyPassword(QLineEdit *passwordEdit);
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_managerButton = nullptr;
    bool m_setMessageShowing = false;
};

// The prompt for an encrypted diary's password.
class TPasswordFrm final : public TLoginPromptDialog
{
    Q_OBJECT

public:
    explicit TPasswordFrm(QWidget *parent = nullptr);
    ~TPasswordFrm() override;

    // The diary's path, shown shortened with the full path as hint.
    void setDatabasePath(const QString &path);
    void acceptPassword();

    bool wrongPassword = false;

    QLabel *protectedNoteLabel;
    QLabel *databaseFileLabel;
    QLabel *databasePathLabel;
    QLabel *passwordLabel;
    QLineEdit *passwordTextEdit;
    QPushButton *databaseManagerButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_path;
};

// The login of a server diary.
class TConnectToServerFrm final : public TLoginPromptDialog
{
    Q_OBJECT

public:
    explicit TConnectToServerFrm(QWidget *parent = nullptr);
    ~TConnectToServerFrm() override;

    void acceptLogin();

    TDatabaseObject *DatabaseObject = nullptr;
    bool loginFailed = false;

    QLabel *introLabel;
    QLabel *serverLabel;
    QLabel *serverNameLabel;
    QLabel *databaseFileLabel;
    QLabel *databasePathLabel;
    QLabel *loginLabel;
    QComboBox *loginComboBox;
    QLabel *passwordLabel;
    QLineEdit *passwordTextEdit;
    QCheckBox *rememberPasswordCheckBox;
    QPushButton *databaseManagerButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
};

// The password of a server's administrator account SYSDBA, asked for when
// a diary is created on that server.
class TAdministratorPasswordFrm final : public TLoginPromptDialog
{
    Q_OBJECT

public:
    explicit TAdministratorPasswordFrm(const QString &server, QWidget *parent = nullptr);
    ~TAdministratorPasswordFrm() override;

    void acceptPassword();

    bool wrongPassword = false;

    QLabel *noteLabel;
    QLabel *passwordLabel;
    QLineEdit *passwordTextEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TPasswordFrm *PasswordFrm;
extern TConnectToServerFrm *ConnectToServerFrm;

// The two prompts shown modally, over the main window while it is visible.
// The server login fills the diary's login, password and remember flag and
// returns false when cancelled; the password prompt returns the password
// typed, empty when cancelled.
[[nodiscard]] bool ExecServerLogin(TDatabaseObject *db, bool loginFailed, bool showManagerButton);
[[nodiscard]] QString ExecPasswordPrompt(const QString &path, bool wrongPassword, bool showManagerButton);
// The administrator password typed for a server, empty when cancelled.
[[nodiscard]] QString ExecAdministratorPasswordPrompt(const QString &server, bool wrongPassword);
