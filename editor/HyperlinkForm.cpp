/*
 * Carries the link dialog from opening to the document edit it makes. The first show loads the
 * link or selection at the target editor's caret into the Text and Link boxes. From then on each
 * change of a box goes through textChanged or linkChanged, which compare RememberedText with
 * RememberedLink to decide whether the text still follows the target. The web, mail, file and
 * folder choices write to the Link box and so take the same path. OK and Remove Link both end in
 * ApplyHyperlink, which reads the boxes and edits the document in one undo group. The target
 * checks, the pickers and ShowLinkBoxState need no dialog object.
 */
#include "editor/HyperlinkForm.h"

#include "editor/CommandPictures.h"
#include "editor/DatabaseEntryLinkForm.h"
#include "editor/EditorDialogs.h"
#include "editor/Hyperlinks.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using richtext::RichEditor;

// Set by the constructor and cleared by the destructor; the colour callbacks and the dialog opener
// read it.
THyperlinkFrm *HyperlinkFrm = nullptr;

namespace {

constexpr int HelpTopicHyperlink = 5;

// Also the mark for "no link yet": LoadHyperlinkControls puts it in the Link box when the caret
// has no link, showEvent then disables Remove Link, and OK refuses it until something is added.
const QString WebPrefix = QStringLiteral("http://");
const QString MailPrefix = QStringLiteral("mailto:");
// Two blanks between "box" and "you", as the window always showed it.
const QString ExplanationText = QStringLiteral("Using this dialog box  you can create a hyperlink to a file, folder, "
                                               "URL, E-mail address or any entry in the program database.");

QString caption(const char *section, const char *key)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(key));
}

// The plain twin of a link style: the same font in the window-text colour,
// not underlined, no link; found among the styles or added.
int plainStyleOf(richtext::TextStyles &styles, int linkStyle)
{
    // Works on a copy, so text elsewhere that uses the link style keeps its look.
    richtext::TextStyle plain = styles.at(linkStyle);
    plain.color = QColor();
    plain.underline = false;
    plain.hyperlink = false;
    // Reusing an equal style keeps the style table from growing with each link that is removed or
    // replaced.
    return styles.findOrAppend(plain, linkStyle);
}

// The selected text as one line: a line box holds no paragraph breaks.
QString selectedLine(const RichEditor *editor)
{
    // Qt marks paragraph and line breaks in selected text with U+2029 and U+2028, not with newline
    // characters, so these two are what must become blanks.
    QString text = editor->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u' ');
    text.replace(QChar::LineSeparator, u' ');
    return text;
}

} // namespace

bool IsEntryLinkTarget(const QString &link)
{
    // A target shorter than the prefix cannot match, since left() then returns the whole short
    // string.
    const QLatin1String prefix(TRichTextActionsDM::EntryLinkPrefix);
    return link.left(prefix.size()) == prefix;
}

bool IsUsableLinkTarget(const QString &link)
{
    // Trimming serves just the blank test; the three prefixes are compared with the target as it
    // stands. So "mailto:" is refused, while "mailto:" followed by a name passes.
    return !link.trimmed().isEmpty() && link != WebPrefix && link != MailPrefix
        && link != QLatin1String(TRichTextActionsDM::EntryLinkPrefix);
}

QString ChooseLinkFile(QWidget *parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Any file: a link to a document opens it, and nothing here suggests
    // linking to programs, which a click would start.
    dialog.setNameFilter(QStringLiteral("All files (*)"));
    bool accepted = false;
    {
        // The guard covers the modal loop alone and is released at the end of this block, before
        // the result is read.
        const vcl::GuardedMessageShowing showing;
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Qt returns paths with forward slashes; the link is to show and store the platform's own
    // separators.
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

QString ChooseLinkFolder(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("Browse for Folder"));
    dialog.setObjectName(QStringLiteral("FolderBrowser"));
    dialog.setFileMode(QFileDialog::Directory);
    // Files are hidden, so just folders are on offer.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    bool accepted = false;
    {
        const vcl::GuardedMessageShowing showing;
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().first());
}

// Called for each change of the Link box, so it must work in both directions: lock the box when an
// entry link arrives and unlock it when another kind replaces it.
void ShowLinkBoxState(QLineEdit *linkBox)
{
    const bool entryLink = IsEntryLinkTarget(linkBox->text());
    linkBox->setReadOnly(entryLink);
    QPalette colors = linkBox->palette();
    // The normal colour comes from the parent, because the box's own palette may still hold the
    // grey set by an earlier call. Without a parent the default palette serves.
    const QPalette normal = linkBox->parentWidget() ? linkBox->parentWidget()->palette() : QPalette();
    colors.setColor(QPalette::Text, entryLink ? QColor(Qt::gray) : normal.color(QPalette::Text));
    linkBox->setPalette(colors);
}

// Builds the widgets with their English texts, then the link-type actions, the layout and the
// connections. Colours and translation come last because they work on widgets and actions that
// must exist by then. The boxes stay empty here; showEvent fills them, which leaves the opener
// time to set TargetEditor.
THyperlinkFrm::THyperlinkFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicHyperlink, false)
    , pictureLabel(Named(new QLabel(this), "Image1"))
    , explanationLabel(Named(new QLabel(ExplanationText, this), "Label1"))
    , textLabel(Named(new QLabel(QStringLiteral("Text:"), this), "Label2"))
    , titleTextEdit(Named(new QLineEdit(this), "cxTextEdit1"))
    , linkLabel(Named(new QLabel(QStringLiteral("Link:"), this), "Label5"))
    , linkButtonEdit(Named(new QLineEdit(this), "cxButtonEdit1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , hyperlinkPopupMenu(Named(new QMenu(this), "dxBarPopupMenuHyperlink"))
    , hyperlinkRibbonPopupMenu(Named(new QMenu(this), "dxRibbonPopupMenuHyperlink"))
{
    HyperlinkFrm = this;
    setObjectName(QStringLiteral("HyperlinkFrm"));
    setWindowTitle(QStringLiteral("Hyperlink"));
    pictureLabel->setPixmap(pictures::CommandPicture(QStringLiteral("rvActionInsertHyperlink1"))
                                .pixmap(pictures::LargePictureSize, pictures::LargePictureSize));
    pictureLabel->setFixedSize(pictures::LargePictureSize, pictures::LargePictureSize);
    explanationLabel->setWordWrap(true);
    textLabel->setBuddy(titleTextEdit);
    linkLabel->setBuddy(linkButtonEdit);
    linkKindButton = linkButtonEdit->addAction(pictures::CommandPicture(QStringLiteral("rvActionInsertHyperlink1")),
                                               QLineEdit::LeadingPosition);
    linkKindButton->setObjectName(QStringLiteral("cxButtonEdit1Button"));
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    // One row per link type: the field that receives the action, its object name (also the
    // picture's name), its texts and its click handler. A new type needs a row here, a place in
    // the menu list below and a line in ApplyLanguage.
    const struct
    {
        QAction **member;
        const char *name;
        const char *caption;
        const char *hint;
        void (THyperlinkFrm::*click)();
    } kinds[] = {
        {&webAddressLinkButton, "dxBarButtonWebAddressLink", "Web Address", "Web Address",
         &THyperlinkFrm::webAddressLinkClick},
        {&emailAddressLinkButton, "dxBarButtonEmailAddressLink", "E-mail Address", "E-mail Address",
         &THyperlinkFrm::emailAddressLinkClick},
        {&fileLinkButton, "dxBarButtonFileLink", "File...", "File", &THyperlinkFrm::fileLinkClick},
        {&folderLinkButton, "dxBarButtonFolderLink", "Folder...", "Folder", &THyperlinkFrm::folderLinkClick},
        {&databaseEntryLinkButton, "dxBarButtonDatabaseEntryLink", "Database Entry...", "Database Entry",
         &THyperlinkFrm::databaseEntryLinkClick},
        {&removeLinkButton, "dxBarButtonRemoveLink", "Remove Link", "Remove Link", &THyperlinkFrm::removeLinkClick},
    };
    for (const auto &kind : kinds) {
        auto *item = new QAction(pictures::CommandPicture(QLatin1String(kind.name)), QLatin1String(kind.caption), this);
        item->setObjectName(QLatin1String(kind.name));
        item->setToolTip(QLatin1String(kind.hint));
        item->setStatusTip(QLatin1String(kind.hint));
        connect(item, &QAction::triggered, this, kind.click);
        *kind.member = item;
    }
    // Both menus share the same action objects, so disabling Remove Link or translating a caption
    // shows in either one. The loop above must have run first, as it fills the fields read here.
    for (QMenu *menu : {hyperlinkPopupMenu, hyperlinkRibbonPopupMenu}) {
        menu->addActions(
            {webAddressLinkButton, emailAddressLinkButton, fileLinkButton, folderLinkButton, databaseEntryLinkButton});
        menu->addSeparator();
        menu->addAction(removeLinkButton);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(pictureLabel, 0, Qt::AlignTop);
    top->addWidget(explanationLabel, 1);
    auto *boxes = new QGridLayout;
    boxes->addWidget(textLabel, 0, 0);
    boxes->addWidget(titleTextEdit, 0, 1);
    boxes->addWidget(linkLabel, 1, 0);
    boxes->addWidget(linkButtonEdit, 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(boxes);
    layout->addWidget(DialogBevel(this, "Bevel1"));
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    // The window keeps to the layout's size hint and cannot be resized; the minimum width of the
    // explanation thus sets how wide it becomes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    explanationLabel->setMinimumWidth(360);

    connect(titleTextEdit, &QLineEdit::textChanged, this, &THyperlinkFrm::textChanged);
    connect(linkButtonEdit, &QLineEdit::textChanged, this, &THyperlinkFrm::linkChanged);
    connect(linkKindButton, &QAction::triggered, this, &THyperlinkFrm::linkButtonClick);
    connect(okButton, &QPushButton::clicked, this, &THyperlinkFrm::okClick);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The callbacks look at the global instead of capturing this, so they reach the dialog that is
    // open when they run and not one already destroyed.
    RegisterFormColor(
        QStringLiteral("THyperlinkFrm"), [] { return static_cast<QWidget *>(HyperlinkFrm); },
        [] { HyperlinkFrm->ApplyFormColor(); });

    ApplyFormColor();
    ApplyLanguage();
}

THyperlinkFrm::~THyperlinkFrm()
{
    // A newer dialog may have taken over the global already; its pointer must survive the end of
    // this one.
    if (HyperlinkFrm == this)
        HyperlinkFrm = nullptr;
}

void THyperlinkFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Text Editor Toolbars", "Hyperlink"));
    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
    explanationLabel->setText(
        GetLanguageString(QStringLiteral("Hyperlinks"), QStringLiteral("Hyperlink text"), ExplanationText));
    textLabel->setText(AddColon(caption("Page Setup", "Text")));
    linkLabel->setText(AddColon(caption("Hyperlinks", "Link")));
    webAddressLinkButton->setText(caption("Hyperlinks", "Web Address"));
    emailAddressLinkButton->setText(caption("Hyperlinks", "E-mail Address"));
    fileLinkButton->setText(AddEllipsis(caption("Toolbars", "File")));
    folderLinkButton->setText(AddEllipsis(caption("Hyperlinks", "Folder")));
    databaseEntryLinkButton->setText(AddEllipsis(caption("Hyperlinks", "Database Entry")));
    removeLinkButton->setText(caption("Hyperlinks", "Remove Link"));
}

void THyperlinkFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    // Loading happens once. Spontaneous show events come from the window system, for instance on
    // restoring a minimised window, and loading again would overwrite what the user has typed.
    if (m_shown || event->spontaneous())
        return;
    m_shown = true;
    LoadHyperlinkControls();
    RememberedText = titleTextEdit->text();
    RememberedLink = linkButtonEdit->text();
    // Decided here only: picking a link kind later changes nothing.
    removeLinkButton->setEnabled(linkButtonEdit->text() != WebPrefix);
    (linkButtonEdit->isReadOnly() ? titleTextEdit : linkButtonEdit)->setFocus();
}

void THyperlinkFrm::setVisible(bool visible)
{
    // Must be read before the base call, which changes the visibility.
    const bool opening = visible && !isVisible();
    TDialogForm::setVisible(visible);
    // The window's first focus has selected the box's whole text: the caret
    // goes to its end instead.
    if (opening && m_shown)
        if (auto *box = qobject_cast<QLineEdit *>(focusWidget())) {
            box->deselect();
            box->end(false);
        }
}

void THyperlinkFrm::LoadHyperlinkControls()
{
    // TargetEditor is a QPointer and turns null when the editor is destroyed; the boxes then stay
    // as they are.
    RichEditor *editor = TargetEditor;
    if (!editor)
        return;
    const richtext::ItemPosition at = editor->caret();
    const richtext::Item current = editor->item(at);
    QString link = current.tag;
    QString text;
    if (!link.isEmpty()) {
        text = current.text;
        // The whole item: a new link replaces the old one as a whole.
        richtext::ItemPosition from = at;
        richtext::ItemPosition to = at;
        // Caret offsets inside a text item start at 1, those of other items at 0.
        from.offset = current.kind == richtext::ItemKind::Text ? 1 : 0;
        to.offset = current.endOffset();
        // ApplyHyperlink works on this selection later; removeLinkAtCaret does nothing without
        // one.
        editor->setSelection(from, to);
    } else {
        link = WebPrefix;
        text = selectedLine(editor);
        if (text.isEmpty())
            text = WebPrefix;
    }
    // The text goes in before the link: if it is empty, linkChanged finds an empty Text box and
    // fills it with the target.
    titleTextEdit->setText(text);
    linkButtonEdit->setText(link);
}

void THyperlinkFrm::textChanged()
{
    // Also runs when linkChanged sets the text; the values are then equal again and following goes
    // on.
    RememberedText = titleTextEdit->text();
}

void THyperlinkFrm::linkChanged()
{
    if (RememberedText == RememberedLink || titleTextEdit->text().isEmpty()) {
        RememberedLink = linkButtonEdit->text();
        titleTextEdit->setText(RememberedLink);
        RememberedText = titleTextEdit->text();
    }
    ShowLinkBoxState(linkButtonEdit);
}

void THyperlinkFrm::linkButtonClick()
{
    // Chosen at each click, so a change of the main window's style takes effect without reopening
    // the dialog.
    QMenu *menu = MainWindowClassicStyle() ? hyperlinkPopupMenu : hyperlinkRibbonPopupMenu;
    menu->popup(linkButtonEdit->mapToGlobal(QPoint(0, linkButtonEdit->height())));
}

void THyperlinkFrm::webAddressLinkClick()
{
    // Setting the text runs linkChanged, which also unlocks a box that held an entry link, so it
    // can be typed in by the time it gets the focus.
    linkButtonEdit->setText(WebPrefix);
    linkButtonEdit->setFocus();
    linkButtonEdit->end(false);
}

void THyperlinkFrm::emailAddressLinkClick()
{
    linkButtonEdit->setText(MailPrefix);
    linkButtonEdit->setFocus();
    linkButtonEdit->end(false);
}

void THyperlinkFrm::focusLinkOrText()
{
    // A read-only Link box takes no typing, so an entry link sends the focus to the Text box.
    QLineEdit *box = linkButtonEdit->isReadOnly() ? titleTextEdit : linkButtonEdit;
    box->setFocus();
    box->end(false);
}

void THyperlinkFrm::fileLinkClick()
{
    const QString file = ChooseLinkFile(this);
    // A cancelled picker returns an empty string, and the old target stays.
    if (!file.isEmpty())
        linkButtonEdit->setText(file);
    focusLinkOrText();
}

void THyperlinkFrm::folderLinkClick()
{
    const QString folder = ChooseLinkFolder(this);
    if (!folder.isEmpty())
        linkButtonEdit->setText(folder);
    focusLinkOrText();
}

void THyperlinkFrm::databaseEntryLinkClick()
{
    ShowDatabaseEntryLinkDialog(this);
}

void THyperlinkFrm::removeLinkClick()
{
    // The empty Link box is what tells ApplyHyperlink to remove. Clearing it may empty the Text
    // box too, which does no harm, since removal restyles the text in the document and never reads
    // that box.
    linkButtonEdit->clear();
    ApplyHyperlink();
    done(mrOk);
}

void THyperlinkFrm::okClick()
{
    const QString link = linkButtonEdit->text();
    if (!IsUsableLinkTarget(link)) {
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Hyperlink message1"), QStringLiteral("The 'Link' value is not valid.")),
            vcl::MsgIcon::Warning);
        // The dialog stays open with its contents, so the target can be corrected.
        return;
    }
    // A blank text would leave a link with nothing to see or click, so the target serves as its
    // text.
    if (titleTextEdit->text().trimmed().isEmpty())
        titleTextEdit->setText(link);
    ApplyHyperlink();
    done(mrOk);
}

void THyperlinkFrm::ApplyHyperlink()
{
    RichEditor *editor = TargetEditor;
    if (!editor)
        return;
    // Either branch makes several edits; the group lets one undo take them all back.
    editor->beginUndoGroup();
    if (linkButtonEdit->text().isEmpty())
        removeLinkAtCaret(editor);
    else
        insertLink(editor);
    editor->endUndoGroup();
}

void THyperlinkFrm::removeLinkAtCaret(RichEditor *editor)
{
    auto &styles = editor->styles().textStyles;
    const int style = editor->currentTextStyle();
    const richtext::Item current = editor->item(editor->caret());
    // Removal needs a selection, and at the caret a text item in the current style, which must be
    // a link style. In any other case the document is left untouched.
    if (current.kind != richtext::ItemKind::Text || current.textStyle != style || !styles.isValid(style)
        || !styles.at(style).hyperlink || !editor->textCursor().hasSelection())
        return;
    // The style change takes away the look and the link flag, the empty tag below the stored
    // target; both are needed for plain text.
    editor->applyTextStyle(plainStyleOf(styles, style));
    editor->setItemTag(editor->caret(), QString());
}

void THyperlinkFrm::insertLink(RichEditor *editor)
{
    auto &styles = editor->styles().textStyles;
    // Noted before the link style is applied, because that changes the current style. A negative
    // number, meaning no style, becomes 0.
    const int remembered = qMax(0, editor->currentTextStyle());
    // Must come before the next line, which builds the link style from the action's colour.
    SetHyperlinkColors();
    const int linkStyle = HyperlinkAction().GetHyperlinkStyleNo(editor, remembered);
    editor->applyTextStyle(linkStyle);
    editor->insertTextWithTag(titleTextEdit->text(), linkStyle, linkButtonEdit->text());
    // What is typed next is no part of the link: the style the caret had,
    // or, when that was the style of the link replaced, its plain twin.
    const int typing
        = styles.isValid(remembered) && styles.at(remembered).hyperlink ? plainStyleOf(styles, remembered) : remembered;
    editor->setCurrentCharFormat(editor->textDocument()->charFormat(typing));
}

void InstallHyperlinkDialog(TRichTextActionsDM &module)
{
    // The opener keeps a reference to the module, so the module must outlive it. The inner
    // function creates a dialog whose parent is the form the action belongs to.
    module.SetDialogOpener(QStringLiteral("rvActionInsertHyperlink1"), [&module](RichEditor *target, QAction *action) {
        RunEditorDialog(module, HyperlinkFrm, target, action,
                        [&module, action] { return new THyperlinkFrm(module.GetActionForm(action)); });
    });
}
