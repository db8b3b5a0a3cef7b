/*
 * Shows the result of an update check in a single modeless window, held in the global
 * UpdateCheckerFrm. ShowUpdateCheckerWindow creates or reuses the window, places it, has it filled
 * by ShowNewVersion or ShowUpToDate, and shows it. Both fill the version labels through placeAbove
 * and build a rich text message for the viewer; addresses pass CheckedWebAddress or NoteLinkTarget
 * before they can be clicked. The controls have fixed places instead of a layout, so hidden
 * buttons and long messages are made up for by moving and resizing by hand. Closing stores the
 * check box's choice and clears the global before the window is deleted.
 */
#include "mainwindow/UpdateCheckerForm.h"

#include "editor/CommandPictures.h"
#include "editor/Hyperlinks.h"
#include "editor/RichTextActions.h"
#include "editor/ViewerCommands.h"
#include "platform/net/Smtp.h"
#include "platform/richtext/DocumentViewer.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Localization_functions.h"
#include "shell/MyUpdater.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextDocument>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>

// Null whenever no window is open. The update command also reads it and starts no check while it
// is set.
TUpdateCheckerFrm *UpdateCheckerFrm = nullptr;

namespace {

constexpr const char *ProgramName = "Quillora";
const QString UpdateSection = QStringLiteral("Update Checker");

// Layout places at 96 dpi.
constexpr int ButtonTop = 182;
constexpr int ButtonHeight = 25;
constexpr int FrameTop = 60;
// The history button moves to this place when there is no download button.
constexpr int DownloadLeft = 273;

QString updateText(const char *key, const char *english)
{
    return GetLanguageString(UpdateSection, QLatin1String(key), QLatin1String(english));
}

// The position in the colour table is the style number that addText gets: the messages use 0 for
// plain text, 1 for the version's name and 4 for the link. Reordering the table recolours the
// messages.
richtext::StyleSheet viewerStyles()
{
    richtext::StyleSheet sheet = richtext::StyleSheet::standard();
    // The second entry is an invalid colour on purpose of its place: style 1 gets no colour of its
    // own.
    const QColor colors[] = {QColor(0x3C, 0x3C, 0x3C), QColor(),         QColor(0, 0, 128), QColor(128, 0, 0),
                             QColor(0x2B, 0x5E, 0xC4), QColor(0, 128, 0)};
    // Bounded by both the sheet and the table, so a standard sheet with fewer or more styles stays
    // within range.
    for (int i = 0; i < sheet.textStyles.count() && i < 6; ++i) {
        richtext::TextStyle &style = sheet.textStyles[i];
        style.fontName = QStringLiteral("Arial");
        style.size = 10;
        style.color = colors[i];
    }
    return sheet;
}

// No layout sizes these labels, so each is fitted to its text here and must be fitted again after
// a later setText.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *control = new QLabel(text, parent);
    control->setObjectName(QLatin1String(name));
    control->move(left, top);
    control->adjustSize();
    return control;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *control = new QPushButton(text, parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place);
    return control;
}

} // namespace

QString CheckedWebAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return trimmed;
}

QString NoteLinkTarget(const QString &text)
{
    // The first four letters alone choose the way: text that begins with "http" but is no web
    // address gives an empty result and is not tried as a mail address.
    if (text.left(4) == QLatin1String("http"))
        return CheckedWebAddress(text);
    // A bare address: a query would hand the mail program more than a recipient.
    const std::optional<QString> address = net::CheckedAddress(text);
    if (address && !address->contains(QLatin1Char('?')) && !address->contains(QLatin1Char('#')))
        return QStringLiteral("mailto:") + *address;
    return {};
}

// The comparison is exact, including case. A missing language and an empty value look the same to
// the callers, which then leave out the button or the note.
QString LanguageValue(const TLanguageInfoList &list, const QString &language)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.Items(i).Language == language)
            return list.Items(i).Value;
    return {};
}

// Creates the controls first, then the connections, and calls FormCreate last, because colouring
// and translating reach into the finished controls. The English captions set here are what stays
// when no language file is loaded.
TUpdateCheckerFrm::TUpdateCheckerFrm()
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    // Without a parent the window has a taskbar button of its own and is
    // not owned by the main window.
    setObjectName(QStringLiteral("UpdateCheckerFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Quillora - Update Checker"));
    // The starting size only: growToDocument fixes a larger height when the message needs it.
    setFixedSize(408, 260);
    Image7 = new QLabel(this);
    Image7->setObjectName(QStringLiteral("Image7"));
    Image7->setGeometry(8, 8, 32, 32);
    Image7->setAlignment(Qt::AlignCenter);
    yourVersionLabel = label(this, "Label8", QStringLiteral("Your version:"), 55, 8);
    programVersionLabel = label(this, "Label2", QString(), 176, 8);
    latestVersionLabel = label(this, "Label1", QStringLiteral("Latest version:"), 55, 31);
    shownVersionLabel = label(this, "Label3", QString(), 176, 31);
    messageFrame = new QFrame(this);
    messageFrame->setObjectName(QStringLiteral("Shape5"));
    messageFrame->setGeometry(8, FrameTop, 392, 113);
    messageRichView = new richtext::DocumentViewer(this);
    messageRichView->setObjectName(QStringLiteral("cxRichView1"));
    // The viewer lies just inside the frame's border. Its height is the frame's less 2 (113 and
    // 111), a relation that stretchMessageFrame and growToDocument both keep.
    messageRichView->setGeometry(10, 61, 389, 111);
    messageRichView->setFrameShape(QFrame::NoFrame);
    // The bar is always there, so growToDocument can take its width off without knowing whether
    // the text overflows.
    messageRichView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    historyButton
        = button(this, "cxButton3", QStringLiteral("History of changes"), {140, ButtonTop, 127, ButtonHeight});
    downloadButton
        = button(this, "cxButton4", QStringLiteral("Download"), {DownloadLeft, ButtonTop, 127, ButtonHeight});
    QFont bold = downloadButton->font();
    bold.setBold(true);
    downloadButton->setFont(bold);
    auto *bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("dxBevel3"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 213, 392, 6);
    notRemindCheckBox = new QCheckBox(QStringLiteral("Do not remind about this version"), this);
    notRemindCheckBox->setObjectName(QStringLiteral("cxCheckBox1"));
    notRemindCheckBox->move(8, 227);
    notRemindCheckBox->adjustSize();
    okButton = button(this, "cxButton1", QStringLiteral("OK"), {308, 227, 92, ButtonHeight});
    okButton->setDefault(true);

    dxBarButtonRTFCopy = new QAction(QStringLiteral("&Copy"), this);
    dxBarButtonRTFCopy->setObjectName(QStringLiteral("dxBarButtonRTFCopy"));
    dxBarButtonRTFCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    // With this context the shortcut works only while the window itself has the focus. Keys
    // pressed in the viewer reach the same actions through eventFilter.
    dxBarButtonRTFCopy->setShortcutContext(Qt::WidgetShortcut);
    dxBarButtonRTFSelectAll = new QAction(QStringLiteral("Select &All"), this);
    dxBarButtonRTFSelectAll->setObjectName(QStringLiteral("dxBarButtonRTFSelectAll"));
    dxBarButtonRTFSelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    dxBarButtonRTFSelectAll->setShortcutContext(Qt::WidgetShortcut);
    addAction(dxBarButtonRTFCopy);
    addAction(dxBarButtonRTFSelectAll);
    // Both menus hold the same two actions, and both are handed to ShowViewerPopup on a right
    // click.
    for (QMenu **menu : {&dxBarPopupMenuRTF, &dxRibbonPopupMenuRTF}) {
        *menu = new QMenu(this);
        (*menu)->addAction(dxBarButtonRTFCopy);
        (*menu)->addSeparator();
        (*menu)->addAction(dxBarButtonRTFSelectAll);
    }
    dxBarPopupMenuRTF->setObjectName(QStringLiteral("dxBarPopupMenuRTF"));
    dxRibbonPopupMenuRTF->setObjectName(QStringLiteral("dxRibbonPopupMenuRTF"));

    connect(okButton, &QPushButton::clicked, this, &QWidget::close);
    connect(historyButton, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton3Click);
    connect(downloadButton, &QPushButton::clicked, this, &TUpdateCheckerFrm::cxButton4Click);
    connect(dxBarButtonRTFCopy, &QAction::triggered, this, [this] { CopyViewerSelection(messageRichView); });
    connect(dxBarButtonRTFSelectAll, &QAction::triggered, this, [this] { SelectAllInViewer(messageRichView); });
    connect(messageRichView, &richtext::DocumentView::jumped, this,
            [this](const QString &target, const richtext::ItemPosition &item) {
                FollowViewerLink(messageRichView, target, item);
            });
    BindHyperlinks(messageRichView);
    // The handler hands back the target alone; the extras that WriteHyperlinkTarget fills in are
    // dropped.
    messageRichView->setLinkTargetHandlers(&ReadViewerHyperlink, [this](const richtext::Item &item) {
        QString target;
        QString extras;
        WriteHyperlinkTarget(messageRichView, item, target, extras);
        return target;
    });
    // Two filters, because a scroll area gets its key presses itself but its mouse presses on the
    // viewport.
    messageRichView->installEventFilter(this);
    messageRichView->viewport()->installEventFilter(this);
    FormCreate();
}

TUpdateCheckerFrm::~TUpdateCheckerFrm()
{
    // The deletion after a close is deferred, so a new window may already stand in the global. The
    // comparison keeps the old window's end from clearing it.
    if (UpdateCheckerFrm == this)
        UpdateCheckerFrm = nullptr;
}

void TUpdateCheckerFrm::FormCreate()
{
    const QIcon picture = QIcon::fromTheme(QStringLiteral("system-software-update"));
    Image7->setPixmap(picture.pixmap(32, 32));
    setWindowIcon(QGuiApplication::windowIcon());
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    ApplyFormColor();
    ApplyLanguage();
}

void TUpdateCheckerFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
    // The selector uses the object name given in the constructor; renaming the frame there would
    // lose the border.
    messageFrame->setStyleSheet(
        QStringLiteral("QFrame#Shape5 { border: 1px solid %1; }").arg(vcl::ToQColor(SchemeColors.ShapeColor).name()));
}

// Covers the fixed captions only. The message and the version labels are written by ShowNewVersion
// and ShowUpToDate and stay as they are until one of these runs again.
void TUpdateCheckerFrm::ApplyLanguage()
{
    setWindowTitle(QStringLiteral("Quillora - Update Checker"));
    if (!LanguageFile())
        return;
    setWindowTitle(QStringLiteral("Quillora - ") + updateText("Update Checker", "Update Checker"));
    yourVersionLabel->setText(AddColon(GetLanguageCaption(UpdateSection, QStringLiteral("Your version"))));
    latestVersionLabel->setText(AddColon(GetLanguageCaption(UpdateSection, QStringLiteral("Latest version"))));
    notRemindCheckBox->setText(GetLanguageCaption(UpdateSection, QStringLiteral("Do not remind about this version")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    historyButton->setText(GetLanguageCaption(UpdateSection, QStringLiteral("History of changes")));
    downloadButton->setText(GetLanguageCaption(UpdateSection, QStringLiteral("Download")));
    // Translated captions differ in length, and without a layout a longer one would be cut off at
    // the old width.
    for (QLabel *control : {yourVersionLabel, latestVersionLabel})
        control->adjustSize();
    notRemindCheckBox->adjustSize();
}

// Fills the two version lines. The latest version is bold only when its number is above the
// program's own. ShownVersion remembers the number for closeEvent, which may store it as the
// version to skip.
void TUpdateCheckerFrm::placeAbove(const TMyVersionInfo &info)
{
    programVersionLabel->setText(QLatin1String(ProgramName) + QLatin1Char(' ') + QLatin1String(ProgramVersionText));
    programVersionLabel->adjustSize();
    shownVersionLabel->setText(info.Title + QLatin1Char(' ') + info.VersionText);
    QFont font = shownVersionLabel->font();
    font.setBold(info.VersionNumber > ProgramVersionNumber);
    shownVersionLabel->setFont(font);
    shownVersionLabel->adjustSize();
    ShownVersion = info.VersionNumber;
}

void TUpdateCheckerFrm::stretchMessageFrame()
{
    // From 60 down to the bottom of the button row at 182 + 25 gives a height of 147, and the
    // viewer gets 145. The buttons must be hidden by then, since the frame covers their place.
    messageFrame->setGeometry(messageFrame->x(), FrameTop, messageFrame->width(), ButtonTop + ButtonHeight - FrameTop);
    messageRichView->resize(messageRichView->width(), messageFrame->height() - 2);
}

// Makes the window taller by as much as the message overflows the viewer, as far as the screen
// allows. It needs the final document and the window's final position, so it runs last in
// ShowNewVersion and after the window was moved.
void TUpdateCheckerFrm::growToDocument()
{
    QTextDocument *document = messageRichView->document();
    // The viewport takes its size only when the window is laid out: the text
    // is measured at the width it will have beside the scroll bar.
    document->setTextWidth(
        messageRichView->width()
        - messageRichView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, messageRichView));
    // A text of 150 in a viewer of 111 without margins overflows by 39, and a window of 260
    // becomes 299.
    const int overflow = int(document->size().height()) + messageRichView->contentsMargins().top()
        + messageRichView->contentsMargins().bottom() - messageRichView->height();
    if (overflow <= 0)
        return;
    const int before = height();
    int grown = before + overflow;
    if (const QScreen *screen = this->screen()) {
        // The height available from the window's top to the end of the usable screen; bottom() is
        // the last row inside, hence the 1. With 340 available, a wish for 400 is cut to 340. When
        // the window already reaches past the edge, the limit is not applied.
        const int room = screen->availableGeometry().bottom() + 1 - y();
        if (room < grown && room > before)
            grown = room;
    }
    // The controls below the text keep their distance to the bottom edge.
    const int delta = grown - before;
    setFixedSize(width(), grown);
    messageFrame->resize(messageFrame->width(), messageFrame->height() + delta);
    messageRichView->resize(messageRichView->width(), messageRichView->height() + delta);
    // Direct children only, as the viewer's inner widgets move with it. The test on ButtonTop
    // picks the button row and what lies below it, and leaves the labels at the top in place.
    for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (control != messageFrame && control != messageRichView && control->y() >= ButtonTop)
            control->move(control->x(), control->y() + delta);
}

void TUpdateCheckerFrm::ShowNewVersion(const TMyVersionInfo &info, bool automatic)
{
    placeAbove(info);
    const bool autoCheck = settings::OptionsHeld() && settings::Options().autoCheckUpdates;
    notRemindCheckBox->setVisible(autoCheck);
    // Ticked only when a manual check finds the very version the user chose to skip, so that
    // closing the window keeps the choice. Options are read only after autoCheck has shown that
    // they are held.
    notRemindCheckBox->setChecked(autoCheck && !automatic
                                  && settings::Options().notRemindVersion == info.VersionNumber);
    // The texts and addresses are taken from the English entries whatever language the window has.
    const QString english = QStringLiteral("English");
    const QString note = LanguageValue(info.Note, english);
    const QString noteUrl = LanguageValue(info.NoteURL, english);
    // The document comes from the network: only web addresses are opened.
    DownloadUrl = CheckedWebAddress(LanguageValue(info.Download, english));
    ChangesUrl = CheckedWebAddress(LanguageValue(info.Changes, english));
    historyButton->setVisible(!ChangesUrl.isEmpty());
    downloadButton->setVisible(!DownloadUrl.isEmpty());
    if (!ChangesUrl.isEmpty() && DownloadUrl.isEmpty())
        historyButton->move(DownloadLeft, historyButton->y());
    if (ChangesUrl.isEmpty() && DownloadUrl.isEmpty())
        stretchMessageFrame();

    richtext::RichDocument message(viewerStyles());
    message.addText(AddColon(updateText("Update Checker text2", "New version is available")), 0, 0, true);
    message.addText(info.Title + QLatin1Char(' ') + info.VersionText, 1, 0, true);
    // A version text with "beta" in it, in capitals or not, is announced without the
    // recommendation to install.
    if (!info.VersionText.toLower().contains(QLatin1String("beta")))
        message.addText(
            updateText("Update Checker text3", "It is recommended that you download and install this update."), 0, 0,
            true);
    if (info.ShowNote && (!note.isEmpty() || !noteUrl.isEmpty())) {
        message.addText(QString(), 0, 0, true);
        message.addText(note, 0, 0, true);
        // A note address that gives no valid target is left out altogether, not shown as plain
        // text.
        const QString target = NoteLinkTarget(noteUrl);
        if (!target.isEmpty())
            message.addText(noteUrl, 4, 0, true, target);
    }
    messageRichView->setRichDocument(message);
    messageRichView->deleteUnusedStyles();
    // Measures the document just set, so it has to follow setRichDocument.
    growToDocument();
}

void TUpdateCheckerFrm::ShowUpToDate(const TMyVersionInfo &info)
{
    placeAbove(info);
    historyButton->hide();
    downloadButton->hide();
    notRemindCheckBox->hide();
    stretchMessageFrame();
    QString text = updateText("Update Checker text1", "Your version of %s is up to date.");
    // Only the first "%s" is replaced, by position. A translation without it is shown as it
    // stands.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, QLatin1String(ProgramName));
    richtext::RichDocument message(viewerStyles());
    message.addText(text, 0, 0, true);
    messageRichView->setRichDocument(message);
    messageRichView->deleteUnusedStyles();
}

void TUpdateCheckerFrm::cxButton3Click()
{
    if (!ChangesUrl.isEmpty())
        OpenLinkTarget(ChangesUrl);
}

void TUpdateCheckerFrm::cxButton4Click()
{
    if (!DownloadUrl.isEmpty())
        OpenLinkTarget(DownloadUrl);
}

void TUpdateCheckerFrm::closeEvent(QCloseEvent *event)
{
    // The box is hidden when automatic checks are off or the version is up to date; the stored
    // version to skip is then left alone. With the box shown, an unticked one stores 0 and so ends
    // an earlier skip.
    if (!notRemindCheckBox->isHidden()) {
        settings::Options().notRemindVersion = notRemindCheckBox->isChecked() ? ShownVersion : 0;
        SaveNotRemindVersion(SettingsInRegistry());
    }
    // Cleared already here, since the object lives on until its deferred deletion. From now on a
    // check may start, and the next result gets a new window.
    if (UpdateCheckerFrm == this)
        UpdateCheckerFrm = nullptr;
    QWidget::closeEvent(event);
}

void TUpdateCheckerFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    raise();
    activateWindow();
    // With the focus on OK, neither the viewer nor a link button takes the first key press.
    okButton->setFocus();
}

// A plain QWidget lacks the dialog's handling of Escape and the default button, so both are done
// here. The keys arrive only when the focused control has not used them.
void TUpdateCheckerFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        okButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TUpdateCheckerFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == messageRichView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Without the shared actions object the press goes on to the viewer's own handling.
        if (mouse->button() == Qt::RightButton && RichTextActionsDM) {
            ShowViewerPopup(*RichTextActionsDM, messageRichView, mouse->button(), mouse->position().toPoint(),
                            dxBarPopupMenuRTF, dxRibbonPopupMenuRTF);
            return true;
        }
    }
    if (watched == messageRichView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool functionKey = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12;
        // Plain typing is let through; only function keys and combinations with Ctrl or Shift are
        // looked up among the window's actions. A match is consumed, so the viewer does not act on
        // it a second time.
        if (functionKey || (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            if (QAction *item = FindBarItemByShortcut(this, key->key(), key->modifiers())) {
                item->trigger();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The window is placed before it is filled, because growToDocument reads its position to find how
// far it may grow. The centring therefore uses the height before any growth.
TUpdateCheckerFrm *ShowUpdateCheckerWindow(QWidget *mainWindow, const TMyVersionInfo &info, bool updateAvailable,
                                           bool automatic)
{
    if (!UpdateCheckerFrm)
        UpdateCheckerFrm = new TUpdateCheckerFrm;
    TUpdateCheckerFrm *window = UpdateCheckerFrm;
    if (mainWindow && mainWindow->isVisible()) {
        // A main window at 100 with a width of 1000 puts this one, 408 wide, at 100 + 296 = 396.
        window->move(mainWindow->x() + (mainWindow->width() - window->width()) / 2,
                     mainWindow->y() + (mainWindow->height() - window->height()) / 2);
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    if (updateAvailable)
        window->ShowNewVersion(info, automatic);
    else
        window->ShowUpToDate(info);
    window->show();
    return window;
}
