#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// Sets or removes the password of the open diary: the engine encrypts or
// decrypts it in the background while the dialog shows the progress.
class TPasswordProtectionFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordProtectionFrm(QWidget *parent = nullptr);
    ~TPasswordProtectionFrm() override;

    void cxCheckBox1PropertiesChange();
    void cxCheckBox2PropertiesChange();
    void applyProtection();
    void Timer1Timer();

    QLabel *explanationLabel;
    QCheckBox *protectCheckBox;
    QLabel *passwordLabel;
    QLineEdit *passwordEdit;
    QLabel *confirmLabel;
    QLineEdit *confirmEdit;
    QCheckBox *hidePasswordCheckBox;
    QCheckBox *requestOnRestoreCheckBox;
    QLabel *progressLabel;
    QProgressBar *progressBar;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QTimer *progressTimer;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void enableBoxes();
};

extern TPasswordProtectionFrm *PasswordProtectionFrm;

// The main window's "Password protection" command: asks for the current
// password of a protected diary first, then shows the dialog.
void RunPasswordProtection(QWidget *mainWindow);
