/*
 * Declares the two dialogs that ask for a password or a login when a diary is opened, and the
 * global pointers through which they are reached. Both follow one pattern: public widgets and
 * flags, click handlers as plain methods, and overrides of the show, close and key handling of
 * QDialog.
 */
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
// Only a pointer to it is used here, so code that reads its fields has to include the definition.
struct TDatabaseObject;

// The prompt for an encrypted diary's password.
class TPasswordFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordFrm(QWidget *parent = nullptr);
    ~TPasswordFrm() override;

    // The diary's path, shown shortened with the full path as hint.
    void setDatabasePath(const QString &path);
    void setManagerButtonVisible(bool visible);

    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();

    bool wrongPassword = false;

    // These pointers have no initial value, unlike the flags, so the constructor must set them
    // before anything reads them.
    QLabel *Label2;
    QLabel *cxLabel1;
    QLabel *cxLabel2;
    QLabel *Label1;
    QLineEdit *cxTextEdit1;
    QPushButton *cxButton3;
    QPushButton *cxButton1;
    QPushButton *cxButton2;

protected:
    void showEvent(QShowEvent *event) override;
    // QDialog's accept() and reject() both end in done(), so this one override sees either way of
    // closing.
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_setMessageShowing = false;
    QString m_path;
};

// The login of a server diary.
class TConnectToServerFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TConnectToServerFrm(QWidget *parent = nullptr);
    ~TConnectToServerFrm() override;

    void setManagerButtonVisible(bool visible);

    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();

    TDatabaseObject *DatabaseObject = nullptr;
    bool loginFailed = false;

    QLabel *Label1;
    QLabel *Label2;
    QLabel *cxLabel1;
    QLabel *cxLabel2;
    QLabel *cxLabel4;
    QLabel *cxLabel5;
    QComboBox *cxComboBox3;
    QLabel *cxLabel3;
    QLineEdit *cxTextEdit1;
    QCheckBox *cxCheckBox1;
    QPushButton *cxButton3;
    QPushButton *cxButton1;
    QPushButton *cxButton2;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    // Keys not handled here have to go on to QDialog, or Enter and Escape lose their usual effect.
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_setMessageShowing = false;
};

extern TPasswordFrm *PasswordFrm;
extern TConnectToServerFrm *ConnectToServerFrm;

