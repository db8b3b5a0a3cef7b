/*
 * Shows a modal notice that a program or a multimedia element cannot be found, with a link for
 * downloading it. ShowProgramNotice fills the dialog's public fields, has ApplyLanguage build the
 * texts from them, then sizes, places and runs it. CodecMode selects between the plain program
 * wording and the codec wording, which depends on the element's role. The global ProgramFrm points
 * to the living dialog and is shared by the constructor, the destructor, the colour callbacks and
 * ShowProgramNotice.
 */
#include "records/ProgramForm.h"

#include "editor/Hyperlinks.h"
#include "platform/media/Media.h"
#include "platform/vcl/Application.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Null while no notice exists: the constructor sets it and the destructor clears it.
TProgramFrm *ProgramFrm = nullptr;

namespace {

const QColor LinkColor(43, 94, 196);
const QColor LinkHoverColor(255, 111, 75);

// Replaces only the first occurrence, and a text without the marker comes back unchanged. The
// value is put in as plain text, so percent signs in a name are not treated as format specifiers.
QString spliceFirst(QString text, const QString &marker, const QString &value)
{
    const qsizetype at = text.indexOf(marker);
    if (at >= 0)
        text.replace(at, marker.size(), value);
    return text;
}

// A translated text that lost its "%s" is dropped for the English one.
QString noticeText(const QString &key, const QString &english)
{
    const QString text = GetLanguageString(QStringLiteral("Miscellaneous"), key, english);
    return text.contains(QStringLiteral("%s")) ? text : english;
}

QLabel *wrappedLabel(QWidget *parent, const char *name)
{
    auto *label = Named(new QLabel(parent), name);
    label->setWordWrap(true);
    // Names and translations are shown literally, even if they contain something that looks like
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString DebianPackagePage(const QString &package)
{
    // The name is appended without any escaping, so it must be a bare package name.
    return QStringLiteral("https://packages.debian.org/bookworm/") + package;
}

TProgramFrm::TProgramFrm(QWidget *parent)
    : QDialog(parent)
    , pictureLabel(Named(new QLabel(this), "Image2"))
    , messageLabel(wrappedLabel(this, "Label1"))
    , linkLabel(Named(new QLabel(this), "Label2"))
    , hintLabel(wrappedLabel(this, "Label3"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
{
    ProgramFrm = this;
    setObjectName(QStringLiteral("ProgramFrm"));
    setMinimumSize(379, 238);
    resize(367, 200);
    pictureLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    pictureLabel->setFixedSize(32, 32);
    messageLabel->setFixedWidth(304);
    hintLabel->setFixedWidth(304);
    QFont linkFont = linkLabel->font();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    linkLabel->setFont(linkFont);
    linkLabel->setTextFormat(Qt::PlainText);
    // Without tracking, move events would arrive only while a button is held, and the hand cursor
    // set in eventFilter would not follow a plain hover.
    linkLabel->setMouseTracking(true);
    linkLabel->installEventFilter(this);
    setLinkColor(false);
    okButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *texts = new QGridLayout;
    texts->addWidget(pictureLabel, 0, 0, 3, 1, Qt::AlignTop);
    texts->addWidget(messageLabel, 0, 1);
    texts->addWidget(linkLabel, 1, 1);
    texts->addWidget(hintLabel, 2, 1);
    layout->addLayout(texts);
    layout->addStretch(1);
    layout->addWidget(DialogBevel(this, "dxBevel1"));
    layout->addLayout(DialogButtonRow({okButton}));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    // The callbacks capture nothing and go through ProgramFrm, so they hold no pointer of their
    // own to a deleted dialog.
    RegisterFormColor(
        QStringLiteral("TProgramFrm"), [] { return static_cast<QWidget *>(ProgramFrm); },
        [] {
            if (ProgramFrm)
                ProgramFrm->ApplyFormColor();
        });
    ApplyFormColor();
}

TProgramFrm::~TProgramFrm()
{
    // Only the dialog that ProgramFrm still points to clears it and removes the registration, so a
    // newer one would keep both.
    if (ProgramFrm == this) {
        ProgramFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TProgramFrm"));
    }
}

void TProgramFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
}

// Rebuilds every text from the current fields. It runs once before the dialog is measured and
// again on each show, so it must be repeatable.
void TProgramFrm::ApplyLanguage()
{
    if (CodecMode) {
        SetNoticeTexts();
        return;
    }
    setWindowTitle(ProgramName);
    messageLabel->setText(spliceFirst(
        noticeText(QStringLiteral("Run Program window text1"),
                   QStringLiteral("Cannot find %s. If this program is not installed on your computer, you can "
                                  "download it at our website.")),
        QStringLiteral("%s"), ProgramName));
    linkLabel->setText(
        spliceFirst(noticeText(QStringLiteral("Run Program window text2"), QStringLiteral("Click here to download %s")),
                    QStringLiteral("%s"), ProgramName));
    hintLabel->setText(spliceFirst(
        noticeText(QStringLiteral("Run Program window text3"),
                   QStringLiteral("If %s is already installed on your computer, please run it manually. Then next "
                                  "time you pressing this button it will be detected automatically.")),
        QStringLiteral("%s"), ProgramName));
    fitTexts();
}

namespace {

// The codec notice's first line and its title by what the missing element
// does: a notice that named a sound decoder a "video codec" would send the
// user looking for the wrong thing. A missing decoder or file reader means
// the note is not played at all (the player stops), and the line says so.
struct CodecNoticeText
{
    media::ElementRole role;
    const char *key;
    const char *english;
    // Chooses the window title in SetNoticeTexts: the video wording when true, the audio wording
    // when false. The two file elements, Muxer and Demuxer, use the video one.
    bool video;
};

const CodecNoticeText CodecNoticeTexts[] = {
    {media::ElementRole::VideoEncoder, "Codec window text1",
     "Cannot find %s. This video codec is necessary for video compression. You can download it on the Internet.", true},
    {media::ElementRole::VideoDecoder, "Codec window text3",
     "Cannot find %s. This video decoder is necessary to play video notes, so the note is not played. You can "
     "download it on the Internet.",
     true},
    {media::ElementRole::AudioEncoder, "Codec window text4",
     "Cannot find %s. This audio encoder is necessary to record sound. You can download it on the Internet.", false},
    {media::ElementRole::AudioDecoder, "Codec window text5",
     "Cannot find %s. This audio decoder is necessary to play sound, so the note is not played. You can download "
     "it on the Internet.",
     false},
    {media::ElementRole::Muxer, "Codec window text6",
     "Cannot find %s. This element is necessary to write recordings into their files. You can download it on the "
     "Internet.",
     true},
    {media::ElementRole::Demuxer, "Codec window text7",
     "Cannot find %s. This element is necessary to read recordings from their files, so the note is not played. "
     "You can download it on the Internet.",
     true},
};

const CodecNoticeText &codecNoticeText(const QString &element)
{
    const media::ElementRole role = media::RoleOfElement(element);
    for (const CodecNoticeText &text : CodecNoticeTexts)
        if (text.role == role)
            return text;
    // A role without an entry in the table gets the first one, the video encoder text, so that
    // entry must stay first.
    return CodecNoticeTexts[0];
}

} // namespace

void TProgramFrm::SetNoticeTexts()
{
    // The element is named first; what the user installs is its package.
    const QString package = PackageName.isEmpty() ? CodecName : PackageName;
    const CodecNoticeText &text = codecNoticeText(CodecName);
    QString title;
    if (text.video) {
        title = GetMessageString(QStringLiteral("Multimedia message4"), QStringLiteral("Video codec not found"));
    } else {
        title = GetMessageString(QStringLiteral("Multimedia message3"), QStringLiteral("Audio codec not found."));
        // The audio message ends with a full stop that a title should not have: "Audio codec not
        // found." becomes "Audio codec not found". A translation without the stop is left whole.
        if (title.endsWith(QLatin1Char('.')))
            title.chop(1);
    }
    setWindowTitle(title);
    messageLabel->setText(
        spliceFirst(noticeText(QLatin1String(text.key), QLatin1String(text.english)), QStringLiteral("%s"), CodecName));
    linkLabel->setText(
        spliceFirst(noticeText(QStringLiteral("Run Program window text2"), QStringLiteral("Click here to download %s")),
                    QStringLiteral("%s"), package));
    // This text has two markers, filled in two steps: %s takes the package and %d the program
    // name, as text despite its letter. With package "abc" and program "Diary" the English text
    // becomes "Please restart Diary after you download and install abc."
    const QString restart
        = spliceFirst(noticeText(QStringLiteral("Codec window text2"),
                                 QStringLiteral("Please restart %d after you download and install %s.")),
                      QStringLiteral("%s"), package);
    hintLabel->setText(spliceFirst(restart, QStringLiteral("%d"), ProgramName));
    fitTexts();
}

// The word-wrapped texts get the height their lines take.
void TProgramFrm::fitTexts()
{
    // The fallback of 304 matches the fixed width given to both labels in the constructor, so the
    // height is also right if a label has no width yet.
    for (QLabel *text : {messageLabel, hintLabel})
        text->setMinimumHeight(text->heightForWidth(text->width() > 0 ? text->width() : 304));
}

void TProgramFrm::Label2Click()
{
    // With no address the link is still shown, but clicking it does nothing.
    if (!DownloadAddress.isEmpty())
        OpenLinkTarget(DownloadAddress);
}

// Starts from the label's current palette, so only the text colour changes.
void TProgramFrm::setLinkColor(bool hovered)
{
    QPalette colors = linkLabel->palette();
    colors.setColor(QPalette::WindowText, hovered ? LinkHoverColor : LinkColor);
    linkLabel->setPalette(colors);
}

bool TProgramFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == linkLabel) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            SetHandCursor(linkLabel);
            break;
        case QEvent::Enter:
            setLinkColor(true);
            break;
        case QEvent::Leave:
            setLinkColor(false);
            break;
        case QEvent::MouseButtonRelease:
            // The click counts on release, and only inside the label, so a user can press, drag
            // away and let go without opening the link.
            if (linkLabel->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                Label2Click();
            break;
        default:
            break;
        }
    }
    // Events are passed on after handling, so the label still gets its normal enter, leave and
    // mouse processing.
    return QDialog::eventFilter(watched, event);
}

void TProgramFrm::showEvent(QShowEvent *event)
{
    ApplyLanguage();
    // The flag is shared by the whole program. The dialog remembers whether it was the one to
    // raise it, so a flag already set by another message is not cleared when this notice closes. A
    // second show event finds the flag set and changes nothing.
    if (!vcl::MessageShowing) {
        vcl::MessageShowing = true;
        m_setMessageShowing = true;
    }
    QDialog::showEvent(event);
}

void TProgramFrm::done(int result)
{
    // Lowered before the base class ends the modal loop, so code running after exec() no longer
    // sees this notice's flag.
    if (m_setMessageShowing) {
        vcl::MessageShowing = false;
        m_setMessageShowing = false;
    }
    QDialog::done(result);
}

void ShowProgramNotice(QWidget *over, const QString &programName, const QString &downloadAddress,
                       const QString &codecName, const QString &packageName)
{
    // The notice is released when it closes; one already up is reused.
    const bool made = !ProgramFrm;
    TProgramFrm *notice = made ? new TProgramFrm(over) : ProgramFrm;
    notice->ProgramName = programName;
    notice->DownloadAddress = downloadAddress;
    notice->CodecName = codecName;
    notice->PackageName = packageName;
    // A codec name alone switches the wording. This has to be set before ApplyLanguage, which
    // branches on it.
    notice->CodecMode = !codecName.isEmpty();
    notice->ApplyLanguage();
    // The size follows the texts just set, and placing comes afterwards because it should work
    // with the final size.
    notice->adjustSize();
    PlaceDialog(notice, over);
    notice->exec();
    if (made)
        delete notice;
}
