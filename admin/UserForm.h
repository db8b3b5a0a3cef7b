#pragma once

#include "shell/DialogForms.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One account of a server diary as the administrator enters it: state,
// login, password twice, display name, access level and the two rights. The
// Users Manager fills it, shows it and, after OK, reads the controls itself;
// the dialog only checks the input before it closes with OK.
class TUserFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TUserFrm(QWidget *parent = nullptr);
    ~TUserFrm() override;

    void ApplyLanguage();
    // "Read-Only" clears and disables "Can change Categories".
    void cxCheckBox1Click();
    // OK: the checks in order; the first that fails warns, focuses its box
    // and keeps the dialog open.
    void cxButton1Click();

    // The login the account had when the dialog was filled; empty for a new one.
    QString PreviousLogin;

    QLabel *explanationLabel;
    QLabel *stateLabel;
    QComboBox *stateComboBox; // "Active", "Blocked"
    QLabel *loginLabel;
    QLineEdit *loginEdit;
    QLabel *passwordLabel;
    QLineEdit *passwordEdit;
    QLabel *confirmLabel;
    QLineEdit *confirmEdit;
    QLabel *nameLabel;
    QLineEdit *nameEdit;
    QLabel *levelLabel;
    QComboBox *levelComboBox; // "Standard access", "Access to all users data"
    QCheckBox *readOnlyCheckBox;
    QCheckBox *changeCategoriesCheckBox;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TUserFrm *UserFrm;
