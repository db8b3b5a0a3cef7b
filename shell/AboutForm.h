#pragma once

#include "shell/DialogForms.h"

class QLabel;
class QPushButton;

// The About dialog: the product banner, the maker's support mail and web
// site as links, and the translator of the current language. Modal;
// MessageShowing is up while it exists.
class TAboutFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TAboutFrm(QWidget *parent = nullptr);
    ~TAboutFrm() override;

    void ApplyFormColor();
    // The captions; the translation row shows only for a language other than
    // English whose file names its translator, else the window is shorter
    // by the row.
    void ApplyLanguage();

    void FormCreate();
    void FormClose();
    void cxButton1Click();
    // The mail link and the web link.
    void Label7Click();
    void Label8Click();
    void Label7MouseEnter();
    void Label8MouseEnter();
    void Label7MouseLeave();
    void Label8MouseLeave();
    // Both links: moving or pressing shows the hand.
    void Label7MouseMove(QLabel *sender);
    void Label7MouseDown(QLabel *sender);

    // The distance between the separator above the translation row and the
    // one below it: what the window loses without the row.
    static constexpr int TranslationRowHeight = 39;

    QLabel *bannerImage;
    QLabel *mailCaptionLabel;
    QLabel *mailLinkLabel;
    QLabel *webCaptionLabel;
    QLabel *webLinkLabel;
    QWidget *linksBevel;
    QLabel *translationLabel;
    QWidget *translationBevel;
    QPushButton *okButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    bool m_closed = false;
};

extern TAboutFrm *AboutFrm;

// The About command: the dialog over `over`, modal, released when it closes.
void ShowAboutDialog(QWidget *over);
