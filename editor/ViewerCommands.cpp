/*
 * Drives a read-only document viewer's popup menus, shortcuts, link jumps and save commands, and
 * runs the spelling check of an editor. A right click stores the picture under the mouse in the
 * shared actions module, then opens a menu that refreshes its items from that picture and the
 * viewer; the save command later reads the same stored picture. Saving goes through one file
 * dialog helper and one writer that replaces a file whole. The spelling check loops over parts of
 * the document, shows each problem in a modal dialog, and applies the answer as one undo step
 * before it searches on.
 */
#include "editor/ViewerCommands.h"

#include "shell/ComponentTexts.h"

#include "editor/Hyperlinks.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <tuple>

using richtext::DocumentView;
using richtext::RichEditor;

namespace {

// The main window shows the classic menus and toolbars while its Standard
// Style button is down.
bool classicMenus()
{
    // With no application object, no main window or no such action, the answer is true, so the
    // classic menu is what a viewer gets outside the main window.
    QWidget *main = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    const QAction *standard = main ? main->findChild<QAction *>(QStringLiteral("dxBarButtonStandard")) : nullptr;
    return !standard || standard->isChecked();
}

// The file a save dialog was confirmed with and its filter, counted from 1;
// an empty name when it was cancelled.
struct SaveChoice
{
    // Callers test this for empty to see that the dialog was cancelled.
    QString file;
    // Stays 0 when nothing was chosen, which no filter number equals, since the first filter is 1.
    int filter = 0;
};

// The filter list must not be empty, because its first entry is preselected. The name is only a
// proposal; the callers put the extension right afterwards from the filter number.
SaveChoice chooseSaveFile(QWidget *parent, const QStringList &filters, const QString &name)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.selectFile(name);
    bool accepted = false;
    {
        // The guard covers just the modal dialog: the block ends it before the result is looked
        // at.
        const vcl::GuardedMessageShowing showing;
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || dialog.selectedFiles().isEmpty())
        return {};
    // indexOf counts from 0, so the second filter gives 1 + 1 = 2. A filter text that is not in
    // the list gives -1 + 1 = 0.
    return {dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

// Writes the file whole or not at all: a failed write says why and leaves
// neither a part of the file nor a changed old file behind.
bool writeWhole(const QString &file, const std::function<bool(QIODevice &out)> &write)
{
    // QSaveFile writes to a temporary file and renames it over the target in commit, so the old
    // file stays as it was until all bytes are out.
    QSaveFile out(file);
    QString error;
    if (!out.open(QIODevice::WriteOnly)) {
        // An empty error string is the mark of success below. This works because Qt's errorString
        // gives a general text even when the device has set none, so a callback that just returns
        // false is still reported.
        error = out.errorString();
    } else if (!write(out)) {
        error = out.errorString();
        // The error text is read first, then the temporary file is given up, so that it can't
        // replace the target.
        out.cancelWriting();
    } else if (!out.commit()) {
        error = out.errorString();
    }
    if (error.isEmpty())
        return true;
    // The guard is taken only on the failure path, around the message; a good write has returned
    // already.
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(
        QStringLiteral("The file \"%1\" cannot be written: %2").arg(QDir::toNativeSeparators(file), error),
        vcl::MsgIcon::Error);
    return false;
}

// A picture as a bitmap of its own size, drawn at (0, 0).
bool writeBitmap(const richtext::Picture &picture, QIODevice &out)
{
    // RGB32 has no alpha channel. The white ground is what shows through wherever the picture is
    // transparent; without the fill those pixels would be undefined.
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        // The block ends the painter before the image is saved, as an image should not be read
        // while a painter is still active on it.
        QPainter painter(&bitmap);
        painter.drawImage(QPoint(0, 0), picture.image());
    }
    return bitmap.save(&out, "BMP");
}

// Gives false when the user cancels as well as when writing fails; in the second case the message
// has already been shown. GIF is on offer only when the caller allows it and the picture is stored
// as one.
bool savePicture(TRichTextActionsDM &module, const richtext::Picture &picture, bool offerGif)
{
    const bool gif = offerGif && picture.format() == "gif";
    const QStringList filters = gif ? QStringList{QStringLiteral("GIF (*.gif)"), QStringLiteral("Bitmap (*.bmp)")}
                                    : QStringList{QStringLiteral("Bitmap (*.bmp)")};
    const SaveChoice choice = chooseSaveFile(QApplication::activeWindow(), filters, module.UntitledText);
    if (choice.file.isEmpty())
        return false;
    // Filter 1 means GIF in the list of two but Bitmap in the list of one, so the number alone
    // does not decide.
    const bool asGif = gif && choice.filter == 1;
    // The chosen filter overrules an extension the user typed: "photo.png" saved as a bitmap
    // becomes "photo.bmp".
    const QString file = ChangeFileExt(choice.file, asGif ? QStringLiteral(".gif") : QStringLiteral(".bmp"));
    if (!asGif)
        return WritePictureAsBitmap(picture, file);
    // The GIF bytes go out as they are stored, without decoding, so nothing of the file is lost. A
    // short write counts as a failure.
    return writeWhole(file, [&](QIODevice &out) { return out.write(picture.data()) == picture.data().size(); });
}

// A background counts only when its style shows a bitmap and the picture has an area. The menu
// item and the save command both ask here, so they agree.
bool hasBackground(DocumentView *viewer)
{
    const richtext::DocumentLayout layout = viewer->documentLayout();
    return layout.backgroundStyle != richtext::BackgroundStyle::NoBitmap && !layout.backgroundPicture.isNull()
        && !layout.backgroundPicture.size().isEmpty();
}

// A picture object may be there and still have no size; such a picture could not be painted to a
// bitmap, so it counts as none.
bool hasPicture(const richtext::Picture &picture)
{
    return !picture.isNull() && !picture.size().isEmpty();
}

} // namespace

// The point is in viewport coordinates: it serves the hit test directly and is mapped to the
// screen only for the menu. Other buttons and a null viewer leave the stored picture untouched.
void ShowViewerPopup(TRichTextActionsDM &module, DocumentView *viewer, Qt::MouseButton button, const QPoint &point,
                     QMenu *barMenu, QMenu *ribbonMenu)
{
    if (!viewer || button != Qt::RightButton)
        return;
    // Cleared before the hit test, so that a click beside any picture does not leave Save Picture
    // working on the one clicked earlier.
    module.ViewerPicture = {};
    const richtext::ItemPosition at = viewer->itemAt(point);
    if (at.isValid()) {
        const richtext::Item item = viewer->item(at);
        if (item.isPicture())
            module.ViewerPicture = item.picture;
    }
    QMenu *menu = classicMenus() ? barMenu : ribbonMenu;
    // popup returns at once, so the stored picture has to outlive this call; the command reads it
    // when the user picks the item.
    if (menu)
        menu->popup(viewer->viewport()->mapToGlobal(point));
}

// Each action may be null and is then left out, so a menu that lacks some of the items can use
// this too. It must run after the stored picture was renewed by the click.
void UpdateViewerPopupItems(const TRichTextActionsDM &module, DocumentView *viewer, QAction *saveToFile,
                            QAction *saveBackground, QAction *savePicture, QAction *copy)
{
    if (!viewer)
        return;
    if (copy)
        copy->setEnabled(viewer->textCursor().hasSelection());
    if (savePicture)
        savePicture->setEnabled(hasPicture(module.ViewerPicture));
    if (saveBackground)
        saveBackground->setEnabled(hasBackground(viewer));
    if (saveToFile)
        saveToFile->setEnabled(viewer->itemCount() > 0);
}

void CopyViewerSelection(DocumentView *viewer)
{
    if (viewer && viewer->textCursor().hasSelection())
        viewer->copy();
}

void SelectAllInViewer(DocumentView *viewer)
{
    if (!viewer)
        return;
    viewer->selectAll();
    viewer->viewport()->update();
}

// An empty viewer, a cancelled dialog and a failed write all give false. The document is turned
// into bytes in memory before the file is opened, so a file is touched only once the whole content
// exists.
bool SaveViewerText(TRichTextActionsDM &module, DocumentView *viewer)
{
    if (!viewer || viewer->itemCount() == 0)
        return false;
    const QStringList filters = {QStringLiteral("RTF Files (*.rtf)"), QStringLiteral("Text Files (*.txt)"),
                                 QStringLiteral("Text Files - Unicode (*.txt)")};
    const SaveChoice choice = chooseSaveFile(viewer->window(), filters, module.UntitledText);
    if (choice.file.isEmpty())
        return false;
    // Both text filters end in .txt; the choice between them only decides the encoding below.
    const QString file
        = ChangeFileExt(choice.file, choice.filter == 1 ? QStringLiteral(".rtf") : QStringLiteral(".txt"));
    const richtext::RichDocument document = viewer->richDocument();
    QByteArray bytes;
    // The number of the filter depends on its place in the list above: 1 is RTF, 2 is ANSI text,
    // and what remains is UTF-16. A change of that order has to be made here as well.
    if (choice.filter == 1)
        bytes = richtext::Rtf::write(document, viewer->rtfWriteOptions());
    else
        bytes = richtext::PlainText::write(
            document, choice.filter == 2 ? richtext::TextEncoding::Ansi : richtext::TextEncoding::Utf16, 80);
    return writeWhole(file, [&](QIODevice &out) { return out.write(bytes) == bytes.size(); });
}

bool SaveViewerPicture(TRichTextActionsDM &module)
{
    if (!hasPicture(module.ViewerPicture))
        return false;
    return savePicture(module, module.ViewerPicture, true);
}

bool SaveViewerBackground(TRichTextActionsDM &module, DocumentView *viewer)
{
    if (!viewer || !hasBackground(viewer))
        return false;
    // The last argument keeps GIF off the list, so a background is written as a bitmap even if it
    // is stored as a GIF.
    return savePicture(module, viewer->documentLayout().backgroundPicture, false);
}

bool WritePictureAsBitmap(const richtext::Picture &picture, const QString &file)
{
    return writeWhole(file, [&](QIODevice &out) { return writeBitmap(picture, out); });
}

// Replaces the last extension or adds one: "report.old.txt" with ".rtf" gives "report.old.rtf".
// The extension is passed with its dot.
QString ChangeFileExt(const QString &fileName, const QString &extension)
{
    // A dot counts only after the last separator of either kind. In "a.b/c" the dot is at 1 and
    // the slash at 3, so the name has no extension and ".txt" gives "a.b/c.txt".
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    const QString current = dot > slash ? fileName.mid(dot) : QString();
    // The comparison minds letter case, so "A.RTF" with ".rtf" becomes "A.rtf".
    return current == extension ? fileName : stem + extension;
}

// Hands the target back unchanged; it fills the reading half of the pair of link handlers the
// constructor sets on the viewer.
QString ReadViewerHyperlink(const QString &target)
{
    return target;
}

void FollowViewerLink(DocumentView *viewer, const QString &target, const richtext::ItemPosition &item)
{
    HandleEditorJump(viewer, target, item);
}

// Gives the first matching action below the widget, in the order findChildren lists them, or null.
// The caller triggers it; nothing is run here.
QAction *FindBarItemByShortcut(QWidget *barManager, int key, Qt::KeyboardModifiers shift)
{
    if (!barManager)
        return nullptr;
    // Other modifier bits, such as the keypad one, are masked out on both sides so that they can't
    // spoil the comparison.
    constexpr Qt::KeyboardModifiers states = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    shift &= states;
    // These three clipboard keys are left to the viewer itself, with or without Shift or Alt, even
    // though the Copy button carries Ctrl+C.
    if ((shift & Qt::ControlModifier) && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V))
        return nullptr;
    const QList<QAction *> items = barManager->findChildren<QAction *>();
    for (QAction *item : items) {
        // Bar buttons only: not large buttons, sub-menus or edit items.
        if (!item->objectName().startsWith(QLatin1String("dxBarButton")) || item->isSeparator() || item->menu())
            continue;
        const QKeySequence shortcut = item->shortcut();
        // Must come before the access to the first key below, which needs a sequence that is not
        // empty. Buttons made with no keys drop out here.
        if (shortcut.isEmpty())
            continue;
        // Only the first key of a sequence is compared, so a shortcut of two strokes would answer
        // to its first.
        const QKeyCombination combination = shortcut[0];
        if (combination.key() == Qt::Key(key) && (combination.keyboardModifiers() & states) == shift)
            return item;
    }
    return nullptr;
}

// The viewer must not be null, as its viewport is read at once. The window owns this object, the
// actions and the menus, and it is also the widget searched for shortcuts.
TViewerCommands::TViewerCommands(TRichTextActionsDM &module, richtext::DocumentViewer *viewer, QWidget *window)
    : QObject(window)
    , m_module(module)
    , m_viewer(viewer)
    , m_viewerObject(viewer)
    , m_viewportObject(viewer->viewport())
    , m_window(window)
{
    // The object name matters beyond lookup: the shortcut search accepts only names that start
    // with "dxBarButton", so a button named otherwise would lose its key.
    auto button = [window](const char *name, const QString &caption, const QString &hint, const QString &keys) {
        auto *action = new QAction(caption, window);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        action->setStatusTip(hint);
        action->setShortcut(QKeySequence(keys));
        // The shortcuts act through the viewer's keys, not on their own.
        action->setShortcutContext(Qt::WidgetShortcut);
        return action;
    };
    copyButton = button("dxBarButtonCopy", QStringLiteral("&Copy"), QStringLiteral("Copy"), QStringLiteral("Ctrl+C"));
    saveToFileButton = button("dxBarButtonRTFSaveToFile", QStringLiteral("Save To &File..."),
                              QStringLiteral("Save To File"), QString());
    savePictureButton = button("dxBarButtonRTFSavePicture", QStringLiteral("Save &Picture As..."),
                               QStringLiteral("Save Picture As"), QString());
    saveBackgroundButton = button("dxBarButtonSaveBackground", QStringLiteral("Save &Background As..."),
                                  QStringLiteral("Save Background As"), QString());
    selectAllButton = button("dxBarButtonSelectAll", QStringLiteral("Select &All"), QStringLiteral("Select All"),
                             QStringLiteral("Ctrl+A"));
    // The menus take in the buttons as they stand, so all five have to be created before this.
    barMenu = makeMenu("dxBarPopupMenuRTF");
    ribbonMenu = makeMenu("dxRibbonPopupMenuRTF");

    connect(copyButton, &QAction::triggered, this, [this] { CopyViewerSelection(m_viewer); });
    connect(selectAllButton, &QAction::triggered, this, [this] { SelectAllInViewer(m_viewer); });
    connect(saveToFileButton, &QAction::triggered, this, [this] { SaveViewerText(m_module, m_viewer); });
    connect(savePictureButton, &QAction::triggered, this, [this] { SaveViewerPicture(m_module); });
    connect(saveBackgroundButton, &QAction::triggered, this, [this] { SaveViewerBackground(m_module, m_viewer); });
    connect(viewer, &DocumentView::jumped, this, [this](const QString &target, const richtext::ItemPosition &item) {
        FollowViewerLink(m_viewer, target, item);
    });
    BindHyperlinks(viewer);
    // The second handler turns an item into the text of its target. WriteHyperlinkTarget also
    // fills extras, which are not used here.
    viewer->setLinkTargetHandlers(&ReadViewerHyperlink, [viewer](const richtext::Item &item) {
        QString target;
        QString extras;
        WriteHyperlinkTarget(viewer, item, target, extras);
        return target;
    });
    // Two filters are needed: in a Qt scroll area mouse presses arrive at the viewport, key
    // presses at the viewer itself. They go in last, when buttons and menus exist for the filter
    // to use.
    viewer->installEventFilter(this);
    viewer->viewport()->installEventFilter(this);
}

// Both menus hold the same action objects, so enabling an item in one sets it in the other, and
// each action is connected only once.
QMenu *TViewerCommands::makeMenu(const char *name)
{
    auto *menu = new QMenu(m_window);
    menu->setObjectName(QLatin1String(name));
    menu->addAction(copyButton);
    menu->addSeparator();
    menu->addActions({saveToFileButton, savePictureButton, saveBackgroundButton});
    menu->addSeparator();
    menu->addAction(selectAllButton);
    // Refreshing when the menu is about to show means the items match the selection and the
    // picture of this very click.
    connect(menu, &QMenu::aboutToShow, this, [this] {
        UpdateViewerPopupItems(m_module, m_viewer, saveToFileButton, saveBackgroundButton, savePictureButton,
                               copyButton);
    });
    return menu;
}

bool TViewerCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewportObject && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            ShowViewerPopup(m_module, m_viewer, mouse->button(), mouse->position().toPoint(), barMenu, ribbonMenu);
            // The press is consumed, so the viewer does not act on it, and the selection that Copy
            // needs stays as it was.
            return true;
        }
    } else if (watched == m_viewerObject && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // F1 to F12 are looked up even without modifiers. Other keys need Ctrl or Shift, so plain
        // typing and Alt alone go straight to the viewer.
        const bool function = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12;
        if (function || (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            if (QAction *item = FindBarItemByShortcut(m_window, key->key(), key->modifiers())) {
                item->trigger();
                // A key that triggered a button is consumed; without this the viewer would handle
                // Ctrl+A a second time.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// One command for the whole program, empty until it is set. Being a local static it is built on
// first use, so the order of start-up does not matter.
std::function<void()> &spellingOptionsCommand()
{
    static std::function<void()> command;
    return command;
}

// The spelling dialog: the unknown or repeated word, the checker's
// suggestions, the word to put in, and what to do with it.
class SpellingDialog final : public QDialog
{
public:
    // The values are the results of exec(). Close has to stay first: it is 0, the same as
    // QDialog::Rejected, so Escape and the window's close box end the check like the Cancel
    // button. UndoEdit is dealt with inside the dialog and is not returned.
    enum Answer { Close, Ignore, IgnoreAll, Add, Change, ChangeAll, Options, UndoLast, UndoEdit };

    explicit SpellingDialog(QWidget *parent)
        : QDialog(parent)
        , problemLabel(new QLabel(this))
        , wordLabel(new QLabel(this))
        , sentenceEdit(new QTextEdit(this))
        , changeEdit(new QLineEdit(this))
        , suggestionList(new QListWidget(this))
    {
        setObjectName(QStringLiteral("SpellingDialog"));
        setWindowTitle(ComponentText(QStringLiteral("Spelling")));
        auto *layout = new QGridLayout(this);
        wordLabel->setObjectName(QStringLiteral("wordLabel"));
        wordLabel->setTextFormat(Qt::PlainText);
        QFont bold = wordLabel->font();
        bold.setBold(true);
        wordLabel->setFont(bold);
        sentenceEdit->setObjectName(QStringLiteral("notInDictionaryEdit"));
        // Pasted text arrives without its formatting, so the red mark stays the only format in the
        // field.
        sentenceEdit->setAcceptRichText(false);
        // Tab moves on to the next control instead of putting a tab into the sentence.
        sentenceEdit->setTabChangesFocus(true);
        sentenceEdit->setFixedHeight(sentenceEdit->fontMetrics().lineSpacing() * 4);
        changeEdit->setObjectName(QStringLiteral("changeToEdit"));
        suggestionList->setObjectName(QStringLiteral("suggestionList"));
        auto *changeLabel = new QLabel(ComponentText(QStringLiteral("Change &to:")), this);
        changeLabel->setBuddy(changeEdit);
        layout->addWidget(problemLabel, 0, 0);
        layout->addWidget(wordLabel, 1, 0);
        layout->addWidget(sentenceEdit, 2, 0, 2, 1);
        layout->addWidget(changeLabel, 4, 0);
        layout->addWidget(changeEdit, 5, 0);
        layout->addWidget(new QLabel(ComponentText(QStringLiteral("Suggestions:")), this), 6, 0);
        layout->addWidget(suggestionList, 7, 0, 3, 1);
        const struct
        {
            const char *name;
            const char *caption;
            Answer answer;
        } buttons[] = {
            {"ignoreButton", "&Ignore", Ignore},
            {"ignoreAllButton", "I&gnore All", IgnoreAll},
            {"addButton", "&Add", Add},
            {"changeButton", "&Change", Change},
            {"changeAllButton", "Change A&ll", ChangeAll},
            {"optionsButton", "&Options...", Options},
            {"undoLastButton", "Undo Last", UndoLast},
            {"undoEditButton", "Undo Edit", UndoEdit},
            {"closeButton", "Cancel|spelling", Close},
        };
        // The nine buttons take rows 1 to 9 of the second column, beside the fields on the left,
        // whose list ends in row 9 too.
        int row = 1;
        for (const auto &each : buttons) {
            auto *button = new QPushButton(ComponentText(QString::fromLatin1(each.caption)), this);
            button->setObjectName(QLatin1String(each.name));
            // In a dialog push buttons are auto-default, so Enter in the change field would press
            // one of them; this prevents that.
            button->setAutoDefault(false);
            layout->addWidget(button, row++, 1);
            const Answer answer = each.answer;
            connect(button, &QPushButton::clicked, this, [this, answer] { answered(answer); });
            m_buttons.insert(answer, button);
        }
        // Hidden while no options command is set. The check calls the command without testing it,
        // and relies on this button being out of reach then.
        m_buttons.value(Options)->setVisible(bool(spellingOptionsCommand()));
        // Nothing to change to: the word is deleted.
        connect(changeEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
            // While the field is disabled the caption has been set for another reason, a repeated
            // word or an edited sentence, and must not follow the text.
            if (changeEdit->isEnabled())
                m_buttons.value(Change)->setText(
                    ComponentText(text.isEmpty() ? QStringLiteral("&Delete|autocorrect") : QStringLiteral("&Change")));
        });
        connect(suggestionList, &QListWidget::currentTextChanged, changeEdit, &QLineEdit::setText);
        // Fires for changes made by code as well, which is why restoreSentence blocks the signals.
        connect(sentenceEdit, &QTextEdit::textChanged, this, [this] { sentenceChanged(); });
        // The first click of the pair has already copied the suggestion to the change field, so
        // the dialog can close with Change directly.
        connect(suggestionList, &QListWidget::itemDoubleClicked, this, [this] { done(Change); });
    }

    // A repeated word can only be deleted (Change turns into Delete) or
    // ignored where it stands.
    // The sentence is the word's, with the word at wordStart; only a
    // misspelled word's sentence can be edited.
    void showWord(const QString &word, const QStringList &suggestions, bool repeated, bool canUndo,
                  const QString &sentence, int wordStart)
    {
        problemLabel->setText(
            ComponentText(repeated ? QStringLiteral("Repeated Word:") : QStringLiteral("Not in Dictionary:")));
        wordLabel->setText(word);
        m_sentence = sentence;
        // Counted from the start of the sentence, not of the document.
        m_wordStart = wordStart;
        m_wordLength = int(word.size());
        // Cleared before restoreSentence, which would otherwise take this for an undone edit and
        // enable the change fields, even for a repeated word.
        m_sentenceEdited = false;
        restoreSentence();
        sentenceEdit->setReadOnly(repeated);
        // Set outright, since textChanged stays silent when the new text equals the old one.
        m_buttons.value(Change)->setText(
            ComponentText(repeated ? QStringLiteral("&Delete|autocorrect") : QStringLiteral("&Change")));
        for (const Answer each : {IgnoreAll, Add, ChangeAll})
            m_buttons.value(each)->setEnabled(!repeated);
        m_buttons.value(UndoLast)->setEnabled(canUndo);
        // Comes before the text is set: the handler of the field relabels the Change button only
        // while the field is enabled. For a repeated word it is disabled first, so clearing it
        // keeps the Delete caption.
        changeEdit->setEnabled(!repeated);
        suggestionList->setEnabled(!repeated);
        suggestionList->clear();
        if (repeated) {
            changeEdit->clear();
            return;
        }
        suggestionList->addItems(suggestions);
        // The checker knows nothing better: the list says so, and the entry cannot be picked.
        if (suggestions.isEmpty()) {
            suggestionList->addItem(ComponentText(QStringLiteral("(No suggestions)")));
            suggestionList->item(0)->setFlags(Qt::NoItemFlags);
        }
        // Without suggestions the word itself is offered as a start for the user's correction;
        // Change then puts the same word back and goes on.
        changeEdit->setText(suggestions.isEmpty() ? word : suggestions.first());
        if (!suggestions.isEmpty())
            suggestionList->setCurrentRow(0);
    }

    // True once the user changed more of the sentence than the word: Change
    // then puts the edited sentence in, and Change All is not offered.
    [[nodiscard]] bool SentenceEdited() const { return m_sentenceEdited; }
    [[nodiscard]] QString EditedSentence() const { return sentenceEdit->toPlainText(); }

    QLabel *problemLabel;
    QLabel *wordLabel;
    QTextEdit *sentenceEdit;
    QLineEdit *changeEdit;
    QListWidget *suggestionList;

private:
    void answered(Answer answer)
    {
        if (answer == UndoEdit) {
            restoreSentence();
            return;
        }
        // Change All replaces one word by another throughout the document, and an edited sentence
        // gives no such pair. The dialog stays open after the message.
        if (answer == ChangeAll && m_sentenceEdited) {
            vcl::MessageBox::show(ComponentText(QStringLiteral("Spelling message3")), vcl::MsgIcon::Warning);
            return;
        }
        done(answer);
    }

    // The sentence as the check found it, the word marked.
    void restoreSentence()
    {
        // Filling and colouring the field both emit textChanged. Unblocked, that would run
        // sentenceChanged and overwrite the suggestion in the change field with the misspelled
        // word.
        const QSignalBlocker quiet(sentenceEdit);
        sentenceEdit->setPlainText(m_sentence);
        QTextCursor word(sentenceEdit->document());
        word.setPosition(m_wordStart);
        word.setPosition(m_wordStart + m_wordLength, QTextCursor::KeepAnchor);
        QTextCharFormat marked;
        marked.setForeground(QColor(Qt::red));
        marked.setFontWeight(QFont::Bold);
        word.mergeCharFormat(marked);
        // What is typed after the word is not marked.
        QTextCursor caret(sentenceEdit->document());
        caret.setPosition(m_wordStart + m_wordLength);
        caret.setCharFormat(QTextCharFormat());
        sentenceEdit->setTextCursor(caret);
        // Only an edit beyond the word had disabled the fields. The change field kept its text
        // meanwhile, so the caption is worked out from it again.
        if (m_sentenceEdited) {
            m_sentenceEdited = false;
            changeEdit->setEnabled(true);
            suggestionList->setEnabled(true);
            m_buttons.value(Change)->setText(ComponentText(
                changeEdit->text().isEmpty() ? QStringLiteral("&Delete|autocorrect") : QStringLiteral("&Change")));
        }
        m_buttons.value(UndoEdit)->setEnabled(false);
    }

    // An edit of the word alone (still one word, or none) is a word to change
    // to; any other makes the sentence the change.
    void sentenceChanged()
    {
        const QString edited = sentenceEdit->toPlainText();
        const QString before = m_sentence.left(m_wordStart);
        const QString after = m_sentence.mid(m_wordStart + m_wordLength);
        const QString middle = edited.mid(before.size(), edited.size() - before.size() - after.size());
        // The size test keeps the two fixed parts from overlapping: with "a " and " b" around the
        // word, "a b" both starts and ends right but shares one blank. A blank in the middle means
        // more than one word.
        const bool wordOnly = edited.size() >= before.size() + after.size() && edited.startsWith(before)
            && edited.endsWith(after) && !middle.contains(QRegularExpression(QStringLiteral("\\s")));
        m_sentenceEdited = !wordOnly;
        m_buttons.value(UndoEdit)->setEnabled(edited != m_sentence);
        // Enabled before the text is set below, so that an empty middle, the word deleted from the
        // sentence, turns the button into Delete.
        changeEdit->setEnabled(wordOnly);
        suggestionList->setEnabled(wordOnly);
        if (wordOnly)
            changeEdit->setText(middle);
        else
            m_buttons.value(Change)->setText(ComponentText(QStringLiteral("&Change")));
    }

    // Keyed by Answer, so a button can be found by what it does.
    QHash<int, QPushButton *> m_buttons;
    QString m_sentence;
    // Start and length refer to m_sentence as the check found it, not to the text being edited.
    int m_wordStart = 0;
    int m_wordLength = 0;
    bool m_sentenceEdited = false;
};

const QRegularExpression &wordPattern()
{
    // The Unicode option lets \w take letters beyond ASCII. Digits and underscores belong to a
    // word too, as do both forms of apostrophe and, last in the set and so literal, the hyphen.
    static const QRegularExpression word(QStringLiteral("[\\w'\u2019-]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    return word;
}

// A word as the check takes it: without the hyphens and apostrophes it ends with.
QString bareWord(QString word)
{
    // "dogs'" becomes "dogs", and a match of hyphens alone becomes empty, which callers have to
    // skip. Only the end is cut, so the start of the match is still the start of the word.
    while (word.endsWith(QLatin1Char('-')) || word.endsWith(QLatin1Char('\'')))
        word.chop(1);
    return word;
}

// What the check stops at: a misspelled word, or a word that repeats the
// one before it (blanks between them only, letter case aside).
struct SpellingProblem
{
    // A null cursor means that no problem was found.
    QTextCursor range;
    bool repeated = false;
};

// The next problem that starts at from or later and ends by to.
SpellingProblem nextProblem(const spell::SpellChecker &checker, QTextDocument *document, int from, int to)
{
    // The checker's own option switches off the search for repeats; misspelled words are still
    // found then.
    const bool repeats = !checker.Options.IgnoreRepeatedWords;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const QString text = block.text();
        QString previous;
        // -1 stands for no word yet. It is reset for each paragraph, so a word that ends one and
        // begins the next is not a repeat.
        int previousEnd = -1;
        // The paragraph is read from its start even when from lies inside it, so that the word
        // before from is known when the next one is judged.
        for (auto it = wordPattern().globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const int start = block.position() + int(match.capturedStart());
            const QString found = bareWord(match.captured());
            const int end = start + int(found.size());
            // In "the The cat" the first word ends at 3 and the second starts at 4 with only a
            // blank between, so it is a repeat. In "the, the" the comma stands between, so it is
            // not.
            const bool repeated = repeats && previousEnd >= 0 && !found.isEmpty()
                && found.compare(previous, Qt::CaseInsensitive) == 0
                && text.mid(previousEnd - block.position(), start - previousEnd).trimmed().isEmpty();
            // Kept up before the tests that follow, so words that are skipped still count as the
            // one before.
            previous = found;
            previousEnd = end;
            if (start < from)
                continue;
            // Words come in rising order, so nothing after this one can end by to either, and the
            // search is over.
            if (end > to)
                return {};
            if (found.isEmpty() || (!repeated && !TRichTextActionsDM::IsMisspelled(checker, found)))
                continue;
            QTextCursor range(document);
            range.setPosition(start);
            range.setPosition(end, QTextCursor::KeepAnchor);
            return {range, repeated};
        }
    }
    return {};
}

// True when a word of the text is one the check would stop at.
bool hasMisspelling(const spell::SpellChecker &checker, const QString &text)
{
    // The text may hold several words; one bad word is enough. Empty text has none, so a deletion
    // raises no question.
    for (auto it = wordPattern().globalMatch(text); it.hasNext();)
        if (const QString word = bareWord(it.next().captured());
            !word.isEmpty() && TRichTextActionsDM::IsMisspelled(checker, word))
            return true;
    return false;
}

// One spelling dictionary that is both enabled and loaded is enough; dictionaries of other kinds
// do not count. Without this test the check could judge no word properly.
bool hasDictionary(const spell::SpellChecker &checker)
{
    const auto &list = checker.dictionaries();
    return std::any_of(list.begin(), list.end(), [](const spell::Dictionary &item) {
        return item.Kind == spell::DictionaryKind::Hunspell && item.Enabled && item.Loaded;
    });
}

// The sentence of a word within its paragraph, without the blanks after it.
QTextCursor sentenceOf(const QTextCursor &word)
{
    const QTextBlock block = word.block();
    const QString text = block.text();
    const int at = word.selectionStart() - block.position();
    const int wordEnd = word.selectionEnd() - block.position();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text);
    finder.setPosition(at);
    // When the word itself opens the sentence the finder is already on a boundary, and stepping
    // back would take in the sentence before.
    qsizetype start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(wordEnd);
    qsizetype end = finder.isAtBoundary() ? wordEnd : finder.toNextBoundary();
    // The finder gives -1 when it has no boundary to go to; the start then falls back to that of
    // the paragraph, and the end below to its end.
    if (start < 0)
        start = 0;
    if (end < wordEnd)
        end = text.size();
    // In "Go on. He lik tea. Yes" the word is at 10 to 13. The boundaries are 7 and 19, and the
    // blank at 18 is dropped, leaving "He lik tea." The trimming stops at the word's end.
    while (end > wordEnd && text.at(end - 1).isSpace())
        --end;
    QTextCursor sentence(word.document());
    sentence.setPosition(block.position() + int(start));
    sentence.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
    return sentence;
}

// Puts the edited sentence in place of the sentence, changing only the part
// between what the two have alike at their ends, so that the formatting of
// the rest stays. Gives where the change starts.
int replaceSentence(QTextCursor sentence, const QString &edited)
{
    const QString original = sentence.selectedText();
    const int start = sentence.selectionStart();
    qsizetype same = 0;
    while (same < original.size() && same < edited.size() && original.at(same) == edited.at(same))
        ++same;
    qsizetype sameEnd = 0;
    // The characters counted at the front are taken off here so that none counts twice. For "aa"
    // to "aaa" the front takes 2, the end 0, and one "a" is added.
    while (sameEnd < original.size() - same && sameEnd < edited.size() - same
           && original.at(original.size() - 1 - sameEnd) == edited.at(edited.size() - 1 - sameEnd))
        ++sameEnd;
    QTextCursor changed(sentence.document());
    changed.setPosition(start + int(same));
    changed.setPosition(start + int(original.size() - sameEnd), QTextCursor::KeepAnchor);
    changed.insertText(edited.mid(same, edited.size() - same - sameEnd), changed.charFormat());
    return start + int(same);
}

// Puts the replacement in for every occurrence of the word in the document,
// from the last one back so the earlier ones stay where they are.
void replaceEverywhere(QTextDocument *document, const QString &word, const QString &replacement)
{
    // The places are gathered before any change is made, because editing would disturb the walk
    // over the paragraphs.
    QList<QPair<int, int>> places;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = wordPattern().globalMatch(block.text()); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // Letter case has to match, so "Teh" stays when "teh" is replaced. The length is that
            // of the bare word, so an apostrophe or hyphen after it remains in the text.
            if (bareWord(match.captured()) == word)
                places.append({block.position() + int(match.capturedStart()), int(word.size())});
        }
    for (auto place = places.crbegin(); place != places.crend(); ++place) {
        QTextCursor range(document);
        range.setPosition(place->first);
        range.setPosition(place->first + place->second, QTextCursor::KeepAnchor);
        range.insertText(replacement, range.charFormat());
    }
}

} // namespace

// Has to be set before a check starts for the Options button to appear in its dialog. An empty
// function hides the button again for later checks.
void SetSpellingOptionsCommand(std::function<void()> command)
{
    spellingOptionsCommand() = std::move(command);
}

void CheckSpellingFromCaret(spell::SpellChecker *checker, RichEditor *editor)
{
    if (!checker || !editor)
        return;
    const vcl::GuardedMessageShowing showing;
    if (!hasDictionary(*checker)) {
        vcl::MessageBox::show(ComponentText(QStringLiteral("Spelling message2")), vcl::MsgIcon::Warning);
        return;
    }
    QTextDocument *document = editor->document();
    // A selection is checked first; the rest of the document then on the
    // user's word. Without one: from the start of the word at the caret to
    // the end, then from the document's start up to there. The bounds are
    // cursors, so they follow the changes made on the way; a word changed
    // right at the first bound stays out of the last part.
    const QTextCursor caret = editor->textCursor();
    const bool selection = caret.hasSelection();
    QTextCursor first(document);
    first.setPosition(caret.selectionStart());
    if (!selection)
        first.movePosition(QTextCursor::StartOfWord);
    // Set before the cursor is copied into the parts, since the copies take the setting with them
    // and a later change would reach only this one.
    first.setKeepPositionOnInsert(true);
    QTextCursor last(document);
    last.setPosition(caret.selectionEnd());
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    QTextCursor start(document);
    // With a selection the order is the selection, what follows it, then what comes before;
    // without one, from the caret's word to the end, then the beginning.
    QList<QPair<QTextCursor, QTextCursor>> parts;
    if (selection)
        parts = {{first, last}, {last, end}, {start, first}};
    else
        parts = {{first, end}, {start, first}};
    qsizetype part = 0;
    // Where the next search starts. Each way round the loop sets it anew or moves to another part,
    // which is what keeps the check going forward.
    int position = first.position();
    // Where the check was before each change it made, for Undo Last.
    QList<QPair<qsizetype, int>> changes;
    SpellingDialog dialog(editor->window());
    while (part < parts.size()) {
        const SpellingProblem found = nextProblem(*checker, document, position, parts.at(part).second.position());
        if (found.range.isNull()) {
            // The question comes only after the selection, the first of its three parts, is done.
            // Any answer but yes ends the check without the closing message.
            if (++part == 1 && selection
                && vcl::MessageBox::show(ComponentText(QStringLiteral("Spelling message5")), vcl::MsgIcon::Question,
                                         vcl::MsgButtons::YesNo)
                    != vcl::MsgResult::Yes)
                return;
            if (part < parts.size())
                position = parts.at(part).first.position();
            continue;
        }
        QTextCursor range = found.range;
        editor->setTextCursor(range);
        editor->ensureCursorVisible();
        const QString word = range.selectedText();
        const QTextCursor sentence = sentenceOf(range);
        // The word's place is turned from a document position into one within the sentence, as the
        // dialog expects. A repeat gets no suggestions, since it can only be deleted or ignored.
        dialog.showWord(word, found.repeated ? QStringList() : checker->suggestions(word), found.repeated,
                        !changes.isEmpty(), sentence.selectedText(),
                        range.selectionStart() - sentence.selectionStart());
        const int answer = dialog.exec();
        switch (answer) {
        case SpellingDialog::Close:
            return;
        case SpellingDialog::IgnoreAll:
            checker->ignoreWord(word);
            break;
        case SpellingDialog::Add:
            if (!checker->addToUserDictionary(word))
                vcl::MessageBox::show(QStringLiteral("The word cannot be added: no user dictionary is loaded."),
                                      vcl::MsgIcon::Warning);
            break;
        case SpellingDialog::Options:
            spellingOptionsCommand()();
            // The word again, as the options now judge it.
            position = range.selectionStart();
            continue;
        case SpellingDialog::UndoLast:
            if (!changes.isEmpty()) {
                // Restoring the part as well as the position matters when the check has moved to a
                // later part since the change was made.
                editor->undo();
                std::tie(part, position) = changes.takeLast();
                continue;
            }
            break;
        case SpellingDialog::Change:
        case SpellingDialog::ChangeAll: {
            // In a read-only editor Change and Change All alter nothing, and the check moves past
            // the word as with Ignore.
            if (editor->isReadOnly())
                break;
            if (dialog.SentenceEdited()) {
                // Noted before the edit, while the range still stands at the word's old place.
                changes.append({part, range.selectionStart()});
                editor->beginUndoGroup();
                // The check goes on from the first change, the word included when it is still there.
                position = replaceSentence(sentence, dialog.EditedSentence());
                editor->endUndoGroup();
                continue;
            }
            const QString replacement = dialog.changeEdit->text();
            // A word of the user's own that no dictionary knows, only when
            // the user wants it.
            if (!found.repeated && replacement != word && hasMisspelling(*checker, replacement)
                && vcl::MessageBox::show(ComponentText(QStringLiteral("Spelling message4")), vcl::MsgIcon::Question,
                                         vcl::MsgButtons::YesNo)
                    != vcl::MsgResult::Yes) {
                position = range.selectionStart();
                continue;
            }
            changes.append({part, range.selectionStart()});
            editor->beginUndoGroup();
            // For a repeated word both the field and the suggestions are disabled, so the deletion
            // does not depend on the text in the field.
            if (found.repeated || (replacement.isEmpty() && answer == SpellingDialog::Change)) {
                // A repeat, or a word changed to nothing, goes with the
                // blanks before it; first in its paragraph, with those after it.
                const QTextBlock block = range.block();
                const QString text = block.text();
                int from = range.selectionStart() - block.position();
                int to = range.selectionEnd() - block.position();
                // In "the the cat" the repeat is at 4 to 7; the start moves back to 3 and removing
                // 3 to 7 leaves "the cat". For "teh" at the start of "teh cat" the end moves from
                // 3 to 4, leaving "cat".
                while (from > 0 && text.at(from - 1).isSpace())
                    --from;
                if (from == 0)
                    while (to < text.size() && text.at(to).isSpace())
                        ++to;
                range.setPosition(block.position() + from);
                range.setPosition(block.position() + to, QTextCursor::KeepAnchor);
                range.removeSelectedText();
            } else if (answer == SpellingDialog::ChangeAll) {
                replaceEverywhere(document, word, replacement);
            } else {
                range.insertText(replacement, range.charFormat());
            }
            editor->endUndoGroup();
            // The cursor has followed the edit: after an insertion it stands behind the new word,
            // which is not checked again. After a deletion it stands at the gap, so in "the the
            // the" the next repeat is found in turn.
            position = range.position();
            continue;
        }
        default:
            break;
        }
        // Reached by the answers that leave the text alone, such as Ignore and Add; searching from
        // the word's end keeps it from being found at once again.
        position = range.selectionEnd();
    }
    // Shown only when all parts have been gone through; closing the dialog or declining the rest
    // returns earlier.
    vcl::MessageBox::show(ComponentText(QStringLiteral("Spelling message1")), vcl::MsgIcon::Information);
}
