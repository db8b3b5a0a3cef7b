#pragma once

#include "shell/DialogForms.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// "Information about updates": subscribing to or unsubscribing from the
// maker's newsletter by a prepared mail that the user's mail program sends.
// Modal; MessageShowing is up while it exists.
class TNewsletterFrm final : public TDialogForm
{
    Q_OBJECT

public:
    static constexpr int HelpTopicNumber = 13;

    explicit TNewsletterFrm(QWidget *parent = nullptr);
    ~TNewsletterFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();

    void FormCreate();
    void FormClose();
    // OK: the mail link of the chosen request goes to the shell, then the
    // dialog closes. Cancel closes it without opening anything.
    void cxButton1Click();
    void cxButton2Click();
    // The mail link OK opens for the current choice.
    [[nodiscard]] QString MailLink() const;

    QLabel *pictureImage;
    QPlainTextEdit *explanationMemo;
    QRadioButton *subscribeRadioButton;
    QRadioButton *unsubscribeRadioButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void done(int result) override;

private:
    bool m_closed = false;
};

extern TNewsletterFrm *NewsletterFrm;

// The "Information about updates..." command: the dialog over `over`,
// modal, released when it closes.
void ShowNewsletterDialog(QWidget *over);
