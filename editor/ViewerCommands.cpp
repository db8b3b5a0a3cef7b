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
#include <QTextBlock>

#include <functional>

using richtext::DocumentView;
using richtext::RichEditor;

namespace {

// The main window shows the classic menus and toolbars while its Standard
// Style button is down.
bool classicMenus()
{
    QWidget *main = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    const QAction *standard = main ? main->findChild<QAction *>(QStringLiteral("dxBarButtonStandard")) : nullptr;
    return !standard || standard->isChecked();
}

// The file a save dialog was confirmed with and its filter, counted from 1;
// an empty name when it was cancelled.
struct SaveChoice
{
    QString file;
    int filter = 0;
};

SaveChoice chooseSaveFile(QWidget *parent, const QStringList &filters, const QString &name)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.selectFile(name);
    bool accepted = false;
    {
        const vcl::GuardedMessageShowing showing;
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted || dialog.selectedFiles().isEmpty())
        return {};
    return {dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

// Writes the file whole or not at all: a failed write says why and leaves
// neither a part of the file nor a changed old file behind.
bool writeWhole(const QString &file, const std::function<bool(QIODevice &out)> &write)
{
    QSaveFile out(file);
    QString error;
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
    } else if (!write(out)) {
        error = out.errorString();
        out.cancelWriting();
    } else if (!out.commit()) {
        error = out.errorString();
    }
    if (error.isEmpty())
        return true;
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(
        QStringLiteral("The file \"%1\" cannot be written: %2").arg(QDir::toNativeSeparators(file), error),
        vcl::MsgIcon::Error);
    return false;
}

// A picture as a bitmap of its own size, drawn at (0, 0).
bool writeBitmap(const richtext::Picture &picture, QIODevice &out)
{
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.drawImage(QPoint(0, 0), picture.image());
    }
    return bitmap.save(&out, "BMP");
}

bool savePicture(TRichTextActionsDM &module, const richtext::Picture &picture, bool offerGif)
{
    const bool gif = offerGif && picture.format() == "gif";
    const QStringList filters = gif ? QStringList{QStringLiteral("GIF (*.gif)"), QStringLiteral("Bitmap (*.bmp)")}
                                    : QStringList{QStringLiteral("Bitmap (*.bmp)")};
    const SaveChoice choice = chooseSaveFile(QApplication::activeWindow(), filters, module.UntitledText);
    if (choice.file.isEmpty())
        return false;
    const bool asGif = gif && choice.filter == 1;
    const QString file = ChangeFileExt(choice.file, asGif ? QStringLiteral(".gif") : QStringLiteral(".bmp"));
    if (!asGif)
        return WritePictureAsBitmap(picture, file);
    return writeWhole(file, [&](QIODevice &out) { return out.write(picture.data()) == picture.data().size(); });
}

bool hasBackground(DocumentView *viewer)
{
    const richtext::DocumentLayout layout = viewer->documentLayout();
    return layout.backgroundStyle != richtext::BackgroundStyle::NoBitmap && !layout.backgroundPicture.isNull()
        && !layout.backgroundPicture.size().isEmpty();
}

bool hasPicture(const richtext::Picture &picture)
{
    return !picture.isNull() && !picture.size().isEmpty();
}

} // namespace

void ShowViewerPopup(TRichTextActionsDM &module, DocumentView *viewer, Qt::MouseButton button, const QPoint &point,
                     QMenu *barMenu, QMenu *ribbonMenu)
{
    if (!viewer || button != Qt::RightButton)
        return;
    module.ViewerPicture = {};
    const richtext::ItemPosition at = viewer->itemAt(point);
    if (at.isValid()) {
        const richtext::Item item = viewer->item(at);
        if (item.isPicture())
            module.ViewerPicture = item.picture;
    }
    QMenu *menu = classicMenus() ? barMenu : ribbonMenu;
    if (menu)
        menu->popup(viewer->viewport()->mapToGlobal(point));
}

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

bool SaveViewerText(TRichTextActionsDM &module, DocumentView *viewer)
{
    if (!viewer || viewer->itemCount() == 0)
        return false;
    const QStringList filters = {QStringLiteral("RTF Files (*.rtf)"), QStringLiteral("Text Files (*.txt)"),
                                 QStringLiteral("Text Files - Unicode (*.txt)")};
    const SaveChoice choice = chooseSaveFile(viewer->window(), filters, module.UntitledText);
    if (choice.file.isEmpty())
        return false;
    const QString file
        = ChangeFileExt(choice.file, choice.filter == 1 ? QStringLiteral(".rtf") : QStringLiteral(".txt"));
    const richtext::RichDocument document = viewer->richDocument();
    QByteArray bytes;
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
    return savePicture(module, viewer->documentLayout().backgroundPicture, false);
}

bool WritePictureAsBitmap(const richtext::Picture &picture, const QString &file)
{
    return writeWhole(file, [&](QIODevice &out) { return writeBitmap(picture, out); });
}

QString ChangeFileExt(const QString &fileName, const QString &extension)
{
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? fileName.left(dot) : fileName;
    const QString current = dot > slash ? fileName.mid(dot) : QString();
    return current == extension ? fileName : stem + extension;
}

QString ReadViewerHyperlink(const QString &target)
{
    return target;
}

void FollowViewerLink(DocumentView *viewer, const QString &target, const richtext::ItemPosition &item)
{
    HandleEditorJump(viewer, target, item);
}

QAction *FindBarItemByShortcut(QWidget *barManager, int key, Qt::KeyboardModifiers shift)
{
    if (!barManager)
        return nullptr;
    constexpr Qt::KeyboardModifiers states = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    shift &= states;
    if ((shift & Qt::ControlModifier) && (key == Qt::Key_C || key == Qt::Key_X || key == Qt::Key_V))
        return nullptr;
    const QList<QAction *> items = barManager->findChildren<QAction *>();
    for (QAction *item : items) {
        // Bar buttons only: not large buttons, sub-menus or edit items.
        if (!item->objectName().startsWith(QLatin1String("dxBarButton")) || item->isSeparator() || item->menu())
            continue;
        const QKeySequence shortcut = item->shortcut();
        if (shortcut.isEmpty())
            continue;
        const QKeyCombination combination = shortcut[0];
        if (combination.key() == Qt::Key(key) && (combination.keyboardModifiers() & states) == shift)
            return item;
    }
    return nullptr;
}

TViewerCommands::TViewerCommands(TRichTextActionsDM &module, richtext::DocumentViewer *viewer, QWidget *window)
    : QObject(window)
    , m_module(module)
    , m_viewer(viewer)
    , m_viewerObject(viewer)
    , m_viewportObject(viewer->viewport())
    , m_window(window)
{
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
    viewer->setLinkTargetHandlers(&ReadViewerHyperlink, [viewer](const richtext::Item &item) {
        QString target;
        QString extras;
        WriteHyperlinkTarget(viewer, item, target, extras);
        return target;
    });
    viewer->installEventFilter(this);
    viewer->viewport()->installEventFilter(this);
}

QMenu *TViewerCommands::makeMenu(const char *name)
{
    auto *menu = new QMenu(m_window);
    menu->setObjectName(QLatin1String(name));
    menu->addAction(copyButton);
    menu->addSeparator();
    menu->addActions({saveToFileButton, savePictureButton, saveBackgroundButton});
    menu->addSeparator();
    menu->addAction(selectAllButton);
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
            return true;
        }
    } else if (watched == m_viewerObject && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool function = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F12;
        if (function || (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            if (QAction *item = FindBarItemByShortcut(m_window, key->key(), key->modifiers())) {
                item->trigger();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// The spelling dialog: the unknown word, the checker's suggestions, and
// what to do with the word.
class SpellingDialog final : public QDialog
{
public:
    enum Answer { Close, Ignore, IgnoreAll, Add, Change };

    explicit SpellingDialog(QWidget *parent)
        : QDialog(parent)
        , wordEdit(new QLineEdit(this))
        , suggestionList(new QListWidget(this))
    {
        setObjectName(QStringLiteral("SpellingDialog"));
        setWindowTitle(ComponentText(QStringLiteral("Spelling")));
        auto *layout = new QGridLayout(this);
        layout->addWidget(new QLabel(ComponentText(QStringLiteral("Not in Dictionary:")), this), 0, 0);
        layout->addWidget(wordEdit, 1, 0);
        layout->addWidget(new QLabel(ComponentText(QStringLiteral("Suggestions:")), this), 2, 0);
        layout->addWidget(suggestionList, 3, 0, 5, 1);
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
            {"closeButton", "Close|autocorrect", Close},
        };
        int row = 1;
        for (const auto &each : buttons) {
            auto *button = new QPushButton(ComponentText(QString::fromLatin1(each.caption)), this);
            button->setObjectName(QLatin1String(each.name));
            button->setAutoDefault(false);
            layout->addWidget(button, row++, 1);
            const Answer answer = each.answer;
            connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
        }
        connect(suggestionList, &QListWidget::currentTextChanged, wordEdit, &QLineEdit::setText);
        connect(suggestionList, &QListWidget::itemDoubleClicked, this, [this] { done(Change); });
    }

    void showWord(const QString &word, const QStringList &suggestions)
    {
        suggestionList->clear();
        suggestionList->addItems(suggestions);
        // The checker knows nothing better: the list says so, and the entry cannot be picked.
        if (suggestions.isEmpty())
            suggestionList->addItem(ComponentText(QStringLiteral("(No suggestions)")));
        if (suggestions.isEmpty())
            suggestionList->item(0)->setFlags(Qt::NoItemFlags);
        wordEdit->setText(suggestions.isEmpty() ? word : suggestions.first());
        if (!suggestions.isEmpty())
            suggestionList->setCurrentRow(0);
    }

    QLineEdit *wordEdit;
    QListWidget *suggestionList;
};

// The next misspelled word that starts at from or later and ends by to.
QTextCursor nextMisspelled(const spell::SpellChecker &checker, QTextDocument *document, int from, int to)
{
    static const QRegularExpression word(QStringLiteral("[\\w'\u2019-]+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const QString text = block.text();
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const int start = block.position() + int(match.capturedStart());
            const int end = block.position() + int(match.capturedEnd());
            if (start < from)
                continue;
            if (end > to)
                return {};
            QString found = match.captured();
            while (found.endsWith(QLatin1Char('-')) || found.endsWith(QLatin1Char('\'')))
                found.chop(1);
            if (found.isEmpty() || !TRichTextActionsDM::IsMisspelled(checker, found))
                continue;
            QTextCursor range(document);
            range.setPosition(start);
            range.setPosition(start + int(found.size()), QTextCursor::KeepAnchor);
            return range;
        }
    }
    return {};
}

} // namespace

void CheckSpellingFromCaret(spell::SpellChecker *checker, RichEditor *editor)
{
    if (!checker || !editor)
        return;
    const vcl::GuardedMessageShowing showing;
    QTextDocument *document = editor->document();
    // From the start of the word at the caret to the end, then from the
    // document's start up to there.
    QTextCursor caret = editor->textCursor();
    caret.setPosition(caret.selectionStart());
    caret.movePosition(QTextCursor::StartOfWord);
    int begin = caret.position();
    int position = begin;
    bool wrapped = false;
    SpellingDialog dialog(editor->window());
    while (true) {
        const int limit = wrapped ? begin : document->characterCount();
        QTextCursor found = nextMisspelled(*checker, document, position, limit);
        if (found.isNull()) {
            if (wrapped || begin == 0)
                break;
            wrapped = true;
            position = 0;
            continue;
        }
        editor->setTextCursor(found);
        editor->ensureCursorVisible();
        const QString word = found.selectedText();
        dialog.showWord(word, checker->suggestions(word));
        const int answer = dialog.exec();
        if (answer == SpellingDialog::Close)
            return;
        if (answer == SpellingDialog::IgnoreAll)
            checker->ignoreWord(word);
        if (answer == SpellingDialog::Add && !checker->addToUserDictionary(word))
            vcl::MessageBox::show(QStringLiteral("The word cannot be added: no user dictionary is loaded."),
                                  vcl::MsgIcon::Warning);
        if (answer == SpellingDialog::Change && !editor->isReadOnly()) {
            const QString replacement = dialog.wordEdit->text();
            editor->beginUndoGroup();
            found.insertText(replacement, found.charFormat());
            editor->endUndoGroup();
            if (!wrapped)
                position = found.position();
            else {
                position = found.position();
                begin += int(replacement.size()) - int(word.size());
            }
            continue;
        }
        position = found.selectionEnd();
    }
    vcl::MessageBox::show(ComponentText(QStringLiteral("Spelling message1")), vcl::MsgIcon::Information);
}
