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
    void cxButton1Click();
    void Timer1Timer();

    QLabel *Label5;
    QCheckBox *cxCheckBox1;
    QLabel *Label2;
    QLineEdit *cxTextEdit1;
    QLabel *Label1;
    QLineEdit *cxTextEdit2;
    QCheckBox *cxCheckBox2;
    QCheckBox *cxCheckBox3;
    QLabel *cxLabel1;
    QProgressBar *cxProgressBar1;
    QPushButton *cxButton1;
    QPushButton *cxButton2;
    QTimer *Timer1;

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
