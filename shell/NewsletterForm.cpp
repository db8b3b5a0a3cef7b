/*
 * Shows a modal dialog that turns a subscribe or unsubscribe choice into a mailto link and hands
 * it to the desktop. The constructor builds the widgets with English texts, registers the form for
 * colour changes and ends with FormCreate, which applies colours, glyphs and translations. OK
 * opens the link and accepts, Cancel only rejects, and both closings pass through done(). The
 * global NewsletterFrm points to the live dialog, and vcl::MessageShowing stays raised from
 * FormCreate until FormClose.
 */
#include "shell/NewsletterForm.h"

#include "platform/vcl/Application.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "shell/WebSite.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

TNewsletterFrm *NewsletterFrm = nullptr;

namespace {

const QString Miscellaneous = QStringLiteral("Miscellaneous");

// Replaces only the first placeholder; a text without one comes back unchanged.
QString spliceFirst(QString text)
{
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, QStringLiteral("Quillora"));
    return text;
}

QString spliceAll(QString text)
{
    // Each search starts again from the beginning. The loop ends because the inserted name holds
    // no "%s" itself.
    for (qsizetype at = text.indexOf(QStringLiteral("%s")); at >= 0; at = text.indexOf(QStringLiteral("%s")))
        text.replace(at, 2, QStringLiteral("Quillora"));
    return text;
}

const char *const ExplanationText
    = "If you like %s software and are interested in updates, we can send you notifications about new versions. "
      "Using this dialog box you can subscribe to or unsubscribe from the %s newsletter. We guarantee that your "
      "email address will not be shared with third parties or used inappropriately.";

} // namespace

TNewsletterFrm::TNewsletterFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicNumber, false)
    , pictureImage(Named(new QLabel(this), "Image1"))
    , explanationMemo(Named(new QPlainTextEdit(this), "cxMemo1"))
    , subscribeRadioButton(
          Named(new QRadioButton(QStringLiteral("Subscribe to Quillora newsletter"), this), "cxRadioButton1"))
    , unsubscribeRadioButton(
          Named(new QRadioButton(QStringLiteral("Unsubscribe from Quillora newsletter"), this), "cxRadioButton2"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    // Set before the colour registration, whose callbacks capture nothing and reach the form
    // through this pointer.
    NewsletterFrm = this;
    setObjectName(QStringLiteral("NewsletterFrm"));
    setWindowTitle(QStringLiteral("Information about updates"));
    setFixedSize(336, 254);

    pictureImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    pictureImage->setGeometry(8, 8, 32, 32);
    explanationMemo->setReadOnly(true);
    explanationMemo->setGeometry(55, 8, 273, 140);
    explanationMemo->setPlainText(spliceAll(QString::fromLatin1(ExplanationText)));
    subscribeRadioButton->setGeometry(55, 156, 273, 20);
    unsubscribeRadioButton->setGeometry(55, 180, 273, 20);
    subscribeRadioButton->setChecked(true);
    DialogBevel(this, "dxBevel1")->setGeometry(8, 210, 320, 2);
    okButton->setGeometry(140, 220, 92, 25);
    cancelButton->setGeometry(236, 220, 92, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &TNewsletterFrm::cxButton1Click);
    connect(cancelButton, &QPushButton::clicked, this, &TNewsletterFrm::cxButton2Click);

    RegisterFormColor(
        QStringLiteral("TNewsletterFrm"), [] { return static_cast<QWidget *>(NewsletterFrm); },
        [] {
            if (NewsletterFrm)
                NewsletterFrm->ApplyFormColor();
        });
    // Must come last, since it works on the buttons, labels and memo created above.
    FormCreate();
}

TNewsletterFrm::~TNewsletterFrm()
{
    // Covers a dialog destroyed without having been closed through done().
    FormClose();
    // Only the instance the global still points to clears it and removes the colour registration.
    if (NewsletterFrm == this) {
        NewsletterFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TNewsletterFrm"));
    }
}

void TNewsletterFrm::FormCreate()
{
    ApplyFormColor();
    vcl::MessageShowing = true;
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    ApplyLanguage();
}

void TNewsletterFrm::FormClose()
{
    // Both done() and the destructor come here. Without this guard the second call could lower a
    // MessageShowing flag that another dialog has raised in between.
    if (m_closed)
        return;
    m_closed = true;
    vcl::MessageShowing = false;
}

// QDialog routes accept() and reject() through done(), so the flag is lowered before the base
// class finishes the closing, whichever button was used.
void TNewsletterFrm::done(int result)
{
    FormClose();
    TDialogForm::done(result);
}

void TNewsletterFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TNewsletterFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Information about updates")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    // The explanation names the program twice, so every placeholder is filled; the radio button
    // captions below have one each.
    explanationMemo->setPlainText(spliceAll(GetLanguageString(
        Miscellaneous, QStringLiteral("Information about updates text"), QString::fromLatin1(ExplanationText))));
    subscribeRadioButton->setText(spliceFirst(StoredLanguageText(
        Miscellaneous, QStringLiteral("Subscribe to newsletter"), QStringLiteral("Subscribe to %s newsletter"))));
    unsubscribeRadioButton->setText(
        spliceFirst(StoredLanguageText(Miscellaneous, QStringLiteral("Unsubscribe from newsletter"),
                                       QStringLiteral("Unsubscribe from %s newsletter"))));
}

// The two radio buttons share a parent and exclude each other, so testing one is enough: if it is
// not checked, the unsubscribe link is returned.
QString TNewsletterFrm::MailLink() const
{
    // The subjects are fixed and already percent-encoded.
    if (subscribeRadioButton->isChecked())
        return QStringLiteral("mailto:") + NewsletterSubscribeAddress()
            + QStringLiteral("?subject=Subscribe%20to%20Tamberlit%20newsletter");
    return QStringLiteral("mailto:") + NewsletterUnsubscribeAddress()
        + QStringLiteral("?subject=Unsubscribe%20from%20Tamberlit%20newsletter");
}

void TNewsletterFrm::cxButton1Click()
{
    // The desktop starts the mail program on its own; nothing waits for it.
    OpenWithShell(MailLink());
    // The dialog closes whatever came of opening the link.
    accept();
}

void TNewsletterFrm::cxButton2Click()
{
    reject();
}

void ShowNewsletterDialog(QWidget *over)
{
    // The pointer deletes the dialog when this function returns, which also runs the destructor's
    // clean-up of the global.
    const std::unique_ptr<TNewsletterFrm> dialog(NewsletterFrm ? NewsletterFrm : new TNewsletterFrm(over));
    PlaceDialog(dialog.get(), over);
    dialog->exec();
}
