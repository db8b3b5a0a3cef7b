/*
 * Lays out a small fixed-size window by hand, with two labels that act as links, and runs it
 * modally. The constructor places the widgets at their designed coordinates and ends with
 * FormCreate, which colours the window, raises vcl::MessageShowing and applies the language. Mouse
 * events on the links reach eventFilter, which passes them to the Label7 and Label8 handlers.
 * Closing goes through done and FormClose, which lowers the flag again, and the destructor clears
 * the global AboutFrm pointer.
 */
#include "shell/AboutForm.h"

#include "platform/vcl/Application.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/LinkLabels.h"
#include "shell/Localization_functions.h"
#include "shell/WebSite.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <memory>

// Set by the constructor and cleared by the destructor; the colour callbacks and ShowAboutDialog
// find the form through it.
TAboutFrm *AboutFrm = nullptr;

namespace {

constexpr int ClientWidth = 364;
// The height with the translation row; ApplyLanguage takes TranslationRowHeight off when the row
// is hidden.
constexpr int DesignedClientHeight = 330;

QLabel *label(QWidget *parent, const char *name, const QString &text = {})
{
    auto *l = Named(new QLabel(text, parent), name);
    // Plain text keeps characters such as "<" in a translator's name from being read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Expects a mouse event, since the cast is unchecked; eventFilter calls it for button releases
// only. Qt sends the release to the label that got the press even when the pointer has left it, so
// the rectangle test lets the user cancel a click by dragging away.
bool leftClickInside(const QLabel *link, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    return mouse->button() == Qt::LeftButton && link->rect().contains(mouse->position().toPoint());
}

} // namespace

TAboutFrm::TAboutFrm(QWidget *parent)
    : TDialogForm(parent, 0, false)
    , bannerImage(label(this, "Image1"))
    , mailCaptionLabel(label(this, "Label5", QStringLiteral("E-Mail:")))
    , mailLinkLabel(label(this, "Label7", SupportMailAddress()))
    , webCaptionLabel(label(this, "Label6", QStringLiteral("Web:")))
    , webLinkLabel(label(this, "Label8", ProgramWebSite()))
    , linksBevel(DialogBevel(this, "dxBevel2"))
    , translationLabel(label(this, "Label9", QStringLiteral("Interface translation")))
    , translationBevel(DialogBevel(this, "dxBevel3"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
{
    AboutFrm = this;
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(QStringLiteral("About Quillora"));
    setFixedSize(ClientWidth, DesignedClientHeight);

    bannerImage->setGeometry(0, 0, ClientWidth, 190);
    bannerImage->setScaledContents(true);
    bannerImage->setPixmap(QPixmap(QStringLiteral(":/quillora/splash.png")));
    DialogBevel(this, "dxBevel1")->setGeometry(8, 196, 348, 2);
    mailCaptionLabel->move(16, 206);
    mailLinkLabel->move(72, 206);
    webCaptionLabel->move(16, 226);
    webLinkLabel->move(72, 226);
    for (QLabel *link : {mailLinkLabel, webLinkLabel}) {
        MakeLinkLabel(link, true);
        // The labels are only moved, not given a size, so this fits each one to its text. That
        // also sets the clickable area, as leftClickInside tests the label's rectangle.
        link->adjustSize();
        link->installEventFilter(this);
    }
    linksBevel->setGeometry(8, 248, 348, 2);
    translationLabel->setGeometry(16, 262, 332, 16);
    translationBevel->setGeometry(8, 248 + TranslationRowHeight, 348, 2);
    okButton->setGeometry(264, 297, 92, 25);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &TAboutFrm::cxButton1Click);

    // The callbacks read AboutFrm when they run instead of capturing this, so they get null and
    // not a dangling pointer once the form is gone.
    RegisterFormColor(
        QStringLiteral("TAboutFrm"), [] { return static_cast<QWidget *>(AboutFrm); },
        [] {
            if (AboutFrm)
                AboutFrm->ApplyFormColor();
        });
    // Has to come last: it works on the button, the translation row and the window size set up
    // above.
    FormCreate();
}

TAboutFrm::~TAboutFrm()
{
    FormClose();
    // A form that has since taken over the pointer keeps both it and the colour registration.
    if (AboutFrm == this) {
        AboutFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TAboutFrm"));
    }
}

void TAboutFrm::FormCreate()
{
    ApplyFormColor();
    vcl::MessageShowing = true;
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    ApplyLanguage();
}

// Reached from done and again from the destructor. m_closed makes the second call do nothing, so
// it can't lower a MessageShowing that something else has raised in between.
void TAboutFrm::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    vcl::MessageShowing = false;
}

// QDialog's accept and reject both end here, so the flag is lowered before exec returns.
void TAboutFrm::done(int result)
{
    FormClose();
    TDialogForm::done(result);
}

void TAboutFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TAboutFrm::ApplyLanguage()
{
    QString translator;
    if (LanguageFile()) {
        QString caption
            = StoredLanguageText(QStringLiteral("Toolbars"), QStringLiteral("About"), QStringLiteral("About %s"));
        // A caption without the placeholder is used as it stands. The 2 is the length of "%s".
        const qsizetype at = caption.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            caption.replace(at, 2, QStringLiteral("Quillora"));
        setWindowTitle(caption);
        okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
        if (LanguageName().compare(QLatin1String("English"), Qt::CaseInsensitive) != 0)
            translator = GetLanguageString(QStringLiteral("Info"), QStringLiteral("Translator's name"), QString());
    }
    // The name stays empty without a language file, for English, or when the file gives none, and
    // each of these hides the row.
    const bool rowShown = !translator.trimmed().isEmpty();
    if (rowShown)
        translationLabel->setText(
            AddColon(GetLanguageCaption(QStringLiteral("Miscellaneous"), QStringLiteral("Interface translation")))
            + QLatin1Char(' ') + translator);
    translationLabel->setVisible(rowShown);
    translationBevel->setVisible(rowShown);
    // Without the row the button moves up from 297 to 258 and the height drops from 330 to 291,
    // both by 39. Starting from the designed values rather than the current ones keeps repeated
    // calls from adding up.
    const int shift = rowShown ? 0 : TranslationRowHeight;
    okButton->move(okButton->x(), 297 - shift);
    setFixedSize(ClientWidth, DesignedClientHeight - shift);
}

void TAboutFrm::cxButton1Click()
{
    accept();
}

void TAboutFrm::Label7Click()
{
    OpenWithShell(QStringLiteral("mailto:") + SupportMailAddress());
}

void TAboutFrm::Label8Click()
{
    OpenWithShell(ProgramWebSite());
}

void TAboutFrm::Label7MouseEnter()
{
    SetLinkLabelHot(mailLinkLabel, true, true);
}

void TAboutFrm::Label8MouseEnter()
{
    SetLinkLabelHot(webLinkLabel, true, true);
}

void TAboutFrm::Label7MouseLeave()
{
    SetLinkLabelHot(mailLinkLabel, false, true);
}

void TAboutFrm::Label8MouseLeave()
{
    SetLinkLabelHot(webLinkLabel, false, true);
}

void TAboutFrm::Label7MouseMove(QLabel *sender)
{
    SetHandCursor(sender);
}

void TAboutFrm::Label7MouseDown(QLabel *sender)
{
    SetHandCursor(sender);
}

bool TAboutFrm::eventFilter(QObject *watched, QEvent *event)
{
    const bool mail = watched == mailLinkLabel;
    if (mail || watched == webLinkLabel) {
        auto *link = static_cast<QLabel *>(watched);
        switch (event->type()) {
        case QEvent::Enter:
            mail ? Label7MouseEnter() : Label8MouseEnter();
            break;
        case QEvent::Leave:
            mail ? Label7MouseLeave() : Label8MouseLeave();
            break;
        case QEvent::MouseMove:
            Label7MouseMove(link);
            break;
        case QEvent::MouseButtonPress:
            Label7MouseDown(link);
            break;
        case QEvent::MouseButtonRelease:
            if (leftClickInside(link, event))
                mail ? Label7Click() : Label8Click();
            break;
        default:
            break;
        }
    }
    // Link events are passed on to the base class too, so the labels still get their own handling.
    return TDialogForm::eventFilter(watched, event);
}

void ShowAboutDialog(QWidget *over)
{
    // Owned here in spite of its parent: the form is destroyed on return, which also resets
    // AboutFrm.
    const std::unique_ptr<TAboutFrm> dialog(AboutFrm ? AboutFrm : new TAboutFrm(over));
    PlaceDialog(dialog.get(), over);
    dialog->exec();
}
