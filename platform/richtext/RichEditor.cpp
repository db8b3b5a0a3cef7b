/*
 * Adds editing to the document view: inserting items, applying styles, changing pictures and
 * tables, pasting, dropping, typing and marking misspelled words. Edits run on the text document
 * through QTextCursor, with edit blocks joining several changes into one undo step. Commands over
 * a selection first reduce it to position ranges or a range of cells, then visit its text
 * fragments, paragraphs or table cells. Table commands either change the table in place or take it
 * out as a model, change that and put it back. Pasted data is converted to a document, a picture
 * or text and inserted at the caret.
 */
#include "platform/richtext/RichEditor.h"

#include "platform/richtext/Html.h"
#include "platform/richtext/LiveSpelling.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/Rtf.h"
#include "platform/richtext/TableFormats.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>

namespace richtext {

namespace {

const QString RtfMime = QStringLiteral("text/rtf");
const QString RtfMimeAlternative = QStringLiteral("application/rtf");
const QString WmfMime = QStringLiteral("image/x-wmf");
const QString EmfMime = QStringLiteral("image/x-emf");

} // namespace

RichEditor::RichEditor(QWidget *parent)
    : DocumentView(parent)
{
    setLinksNeedControl(true);
    setAcceptRichText(true);
    // Building a document also changes its contents; changed() is kept for edits made outside
    // loading.
    connect(textDocument(), &QTextDocument::contentsChanged, this, [this] {
        if (!isLoading())
            Q_EMIT changed();
    });
    connect(textDocument(), &QTextDocument::modificationChanged, this, &RichEditor::modifiedChanged);
    // Both signals are needed: the caret can move without a new format, and the typing format can
    // change under a caret that stays.
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichEditor::updateCurrentTextStyle);
    connect(this, &QTextEdit::currentCharFormatChanged, this, &RichEditor::updateCurrentTextStyle);
}

// Defined here, where LiveSpelling is a complete type, as a smart pointer to it needs for
// deleting.
RichEditor::~RichEditor() = default;

bool RichEditor::isModified() const
{
    return textDocument()->isModified();
}

void RichEditor::setModified(bool modified)
{
    textDocument()->setModified(modified);
}

void RichEditor::beginUndoGroup()
{
    // Groups nest by counting: only the outermost pair opens and closes the edit block, so a
    // command that groups its work can be called from another that does too.
    if (m_groupDepth++ == 0) {
        // The cursor is kept so that the block is closed through the one that opened it, wherever
        // the editor's own cursor has moved.
        m_groupCursor = textCursor();
        m_groupCursor.beginEditBlock();
    }
}

void RichEditor::endUndoGroup()
{
    // A surplus call finds the depth at 0 and does nothing, so the count never becomes negative.
    if (m_groupDepth > 0 && --m_groupDepth == 0)
        m_groupCursor.endEditBlock();
}

void RichEditor::changeDocumentLayout(const DocumentLayout &layout)
{
    textDocument()->changeProperties(layout);
}

// Follows the caret to keep the typing format usable and to announce style changes. It first
// repairs a typing format that the caret picked up from an object or from a style that must not
// spread, then compares the resulting style with the last one reported.
void RichEditor::updateCurrentTextStyle()
{
    // While a document is built the editor has no caret; it gets one at the
    // start when the document is done, and this runs again then.
    if (textCursor().isNull())
        return;
    // Text typed after a picture or a check box must not become another one.
    // With a selection the typing format is the selection's own, and setting
    // it would turn a selected picture into text.
    const QTextCharFormat typing = currentCharFormat();
    if ((typing.isImageFormat() || typing.objectType() != QTextFormat::NoObject) && !m_resettingTyping
        && !textCursor().hasSelection()) {
        // setCurrentCharFormat() can emit the signal that leads back here; the flag keeps that
        // nested call from resetting again.
        m_resettingTyping = true;
        setCurrentCharFormat(textDocument()->charFormat(qMax(0, m_lastTextStyle)));
        m_resettingTyping = false;
    }
    // Nor does the caret entering text of a style that keeps out of typing.
    const auto &styles = textDocument()->styles().textStyles;
    const int entered
        = typing.hasProperty(TextProperty::TextStyleNo) ? typing.intProperty(TextProperty::TextStyleNo) : -1;
    if (styles.isValid(entered) && styles.at(entered).doNotAutoSwitch && entered != m_lastTextStyle
        && !m_resettingTyping && !textCursor().hasSelection()) {
        m_resettingTyping = true;
        setCurrentCharFormat(textDocument()->charFormat(qMax(0, m_lastTextStyle)));
        m_resettingTyping = false;
    }
    const int style = currentTextStyle();
    // An object at the caret gives -1, which is not remembered: m_lastTextStyle stays the last
    // real text style, the one that typing returns to.
    if (style >= 0)
        m_lastTextStyle = style;
    if (style == m_currentTextStyle)
        return;
    m_currentTextStyle = style;
    if (style >= 0)
        Q_EMIT currentTextStyleChanged(style);
}

// Gives -1 when the caret stands at an object, the style named by the typing format when that
// number is valid, and otherwise style 0. The caret is held to characterCount() - 1, the last
// position there is: 9 in a document of 10 characters.
int RichEditor::currentTextStyle() const
{
    // Asked from signals the document sends in the middle of an edit, when the
    // editor's own cursor may still stand beyond the shortened text.
    const int position = qBound(0, textCursor().position(), qMax(0, textDocument()->characterCount() - 1));
    const QTextCharFormat format = textDocument()->formatAtCaret(position);
    // At the start of a block an object does not count, and the typing format decides.
    const bool atBlockStart = textDocument()->findBlock(position).position() == position;
    if (!atBlockStart && (format.isImageFormat() || format.objectType() != QTextFormat::NoObject))
        return -1;
    const QTextCharFormat typing = currentCharFormat();
    const int named = typing.intProperty(TextProperty::TextStyleNo);
    if (typing.hasProperty(TextProperty::TextStyleNo) && textDocument()->styles().textStyles.isValid(named))
        return named;
    return 0;
}

int RichEditor::currentParaStyle() const
{
    const QTextBlockFormat format = textCursor().blockFormat();
    const int named = format.intProperty(TextProperty::ParaStyleNo);
    return textDocument()->styles().paraStyles.isValid(named) ? named : 0;
}

// The shared way in for pictures, check boxes, lines and tables: it removes the selection, inserts
// the item and takes over the cursor as the insertion left it, with the edits in one undo step.
void RichEditor::insertItem(Item item)
{
    guarded([&] {
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        if (cursor.hasSelection())
            cursor.removeSelectedText();
        // Tables and horizontal lines are paragraphs of their own; other items join the paragraph
        // at the caret. Either way the item gets the caret's paragraph style.
        item.newParagraph = item.kind == ItemKind::Table || item.kind == ItemKind::Break;
        item.paraStyle = currentParaStyle();
        textDocument()->insertItems(cursor, {item});
        cursor.endEditBlock();
        setTextCursor(cursor);
    });
}

// A key that a command of the window holds goes to that command: the text
// box would otherwise keep some for itself (Ctrl+Y as its own redo,
// Ctrl+Alt with a letter as typed text).
bool RichEditor::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        if (QWidget *owner = window()) {
            const QList<QAction *> commands = owner->actions();
            for (const QAction *command : commands)
                if (command->isEnabled() && command->shortcutContext() == Qt::WindowShortcut
                    && command->shortcuts().contains(pressed)) {
                    // An ignored ShortcutOverride lets Qt go on to match the key as a shortcut,
                    // while returning true ends the handling before the base class can claim the
                    // key.
                    event->ignore();
                    return true;
                }
        }
    }
    return DocumentView::event(event);
}

void RichEditor::insertText(const QString &text)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(text, currentCharFormat());
    setTextCursor(cursor);
}

void RichEditor::insertTextWithTag(const QString &text, int textStyle, const QString &tag)
{
    QTextCursor cursor = textCursor();
    cursor.insertText(text, textDocument()->charFormat(textStyle, tag));
    setTextCursor(cursor);
}

void RichEditor::insertPicture(const Picture &picture, int width, int height, VAlign vAlign)
{
    insertItem(Item::makePicture(picture, width, height, vAlign));
}

void RichEditor::insertHotPicture(const Picture &picture, const QString &target)
{
    insertItem(Item::makeHotPicture(picture, target));
}

void RichEditor::insertCheckBox(bool checked)
{
    insertItem(Item::makeCheckBox(checked));
}

void RichEditor::insertLine(const QColor &color, int width, BreakStyle style)
{
    insertItem(Item::makeLine(color, width, style));
}

void RichEditor::insertTable(const Table &table)
{
    insertItem(Item::makeTable(table));
}

void RichEditor::insertDocument(const RichDocument &document)
{
    guarded([&] {
        QTextCursor cursor = textCursor();
        textDocument()->insertRichDocument(cursor, document);
        setTextCursor(cursor);
    });
}

void RichEditor::insertPageBreak()
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // A caret inside a paragraph splits it, so that the break falls at the caret; at the start of
    // a paragraph that paragraph itself gets the break.
    if (!cursor.atBlockStart())
        cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(format);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void RichEditor::removePageBreak()
{
    QTextCursor cursor = textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    // Nothing is written for a paragraph without a break, so the call adds no undo step there.
    if (!(format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        return;
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    cursor.setBlockFormat(format);
}

void RichEditor::deleteSelection()
{
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    setTextCursor(cursor);
}

// Reduces the selection to position ranges: one per cell for a selection of several table cells,
// otherwise a single range. Without a selection that range is empty and stands at the caret, which
// gives forSelectedBlocks() the caret's paragraph and forSelectedText() nothing.
QList<std::pair<int, int>> RichEditor::selectionRanges() const
{
    const QTextCursor selection = textCursor();
    QList<std::pair<int, int>> ranges;
    if (selection.hasComplexSelection()) {
        int row = 0;
        int rows = 0;
        int column = 0;
        int columns = 0;
        selection.selectedTableCells(&row, &rows, &column, &columns);
        QTextTable *table = selection.currentTable();
        for (int r = row; r < row + rows; ++r) {
            for (int c = column; c < column + columns; ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // cellAt() returns the same merged cell for every slot it covers; only its
                // top-left slot counts, so the cell is not listed twice.
                if (cell.row() == r && cell.column() == c)
                    ranges.append({cell.firstPosition(), cell.lastPosition()});
            }
        }
    } else {
        ranges.append({selection.selectionStart(), selection.selectionEnd()});
    }
    return ranges;
}

// Passes on the selected text fragment by fragment, cut to the selection, with the format each had
// before the first change. Objects such as pictures and check boxes are left out.
void RichEditor::forSelectedText(const std::function<void(QTextCursor &, const QTextCharFormat &)> &function)
{
    const QList<std::pair<int, int>> ranges = selectionRanges();
    // The parts are collected before any is changed, since a new format splits and joins the
    // fragments being walked. The positions stay good as long as the callback changes formats and
    // no text.
    QList<std::tuple<int, int, QTextCharFormat>> parts;
    for (const auto &[start, end] : ranges) {
        for (QTextBlock block = textDocument()->findBlock(start); block.isValid() && block.position() <= end;
             block = block.next()) {
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject)
                    continue;
                // A fragment from 8 to 18 under a selection from 5 to 12 gives the part from 8 to
                // 12.
                const int from = qMax(start, fragment.position());
                const int to = qMin(end, fragment.position() + fragment.length());
                if (from < to)
                    parts.append({from, to, format});
            }
        }
    }
    QTextCursor cursor(textDocument());
    for (const auto &[from, to, format] : parts) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        function(cursor, format);
    }
}

void RichEditor::applyTextStyle(int textStyle)
{
    if (!textDocument()->styles().textStyles.isValid(textStyle))
        return;
    QTextCursor selection = textCursor();
    if (!selection.hasSelection()) {
        // With no selection the style goes to the typing format, so it shows in what is typed
        // next; the tag of the old format is carried over.
        setCurrentCharFormat(textDocument()->charFormat(textStyle, textDocument()->tagOf(currentCharFormat())));
        updateCurrentTextStyle();
        return;
    }
    // Edit blocks count for the whole document, so the changes that the other cursor makes inside
    // forSelectedText() fall into this one undo step.
    selection.beginEditBlock();
    forSelectedText([&](QTextCursor &range, const QTextCharFormat &format) {
        range.setCharFormat(textDocument()->charFormat(textStyle, textDocument()->tagOf(format)));
    });
    selection.endEditBlock();
    updateCurrentTextStyle();
}

void RichEditor::setStyleConversionHandler(std::function<int(int, int)> handler)
{
    m_styleConversion = std::move(handler);
}

void RichEditor::setParaStyleConversionHandler(std::function<int(int, int)> handler)
{
    m_paraConversion = std::move(handler);
}

void RichEditor::applyStyleConversion(int code)
{
    if (!m_styleConversion)
        return;
    guarded([&] {
        // The handler is asked once for each style, however many fragments share it, so all of
        // them get the same result.
        QHash<int, int> converted;
        auto convert = [&](int style) {
            const auto found = converted.constFind(style);
            if (found != converted.constEnd())
                return *found;
            const int result = m_styleConversion(style, code);
            converted.insert(style, result);
            return result;
        };
        TextDocument *document = textDocument();
        QTextCursor selection = textCursor();
        if (!selection.hasSelection()) {
            const int style = convert(qMax(0, currentTextStyle()));
            // A result that is no valid style number leaves the typing format, or below the
            // selected text, as it was.
            if (document->styles().textStyles.isValid(style))
                setCurrentCharFormat(document->charFormat(style, document->tagOf(currentCharFormat())));
            updateCurrentTextStyle();
            return;
        }
        selection.beginEditBlock();
        forSelectedText([&](QTextCursor &range, const QTextCharFormat &format) {
            const int style = convert(document->resolveTextStyle(format));
            if (document->styles().textStyles.isValid(style))
                range.setCharFormat(document->charFormat(style, document->tagOf(format)));
        });
        selection.endEditBlock();
        updateCurrentTextStyle();
    });
}

// Calls the function for each paragraph the selection touches, with a cursor at its start and
// nothing selected. A paragraph counts as touched even when the selection ends exactly at its
// start. The callback may change block formats but must not add or remove blocks, since the walk
// goes on from the same block.
void RichEditor::forSelectedBlocks(const std::function<void(QTextCursor &, const QTextBlock &)> &function)
{
    const QList<std::pair<int, int>> ranges = selectionRanges();
    QTextCursor cursor(textDocument());
    for (const auto &[start, end] : ranges) {
        for (QTextBlock block = textDocument()->findBlock(start); block.isValid() && block.position() <= end;
             block = block.next()) {
            // The empty blocks QTextDocument keeps around tables are no paragraphs.
            if (block.length() == 1 && block.blockFormat().boolProperty(TextProperty::Phantom))
                continue;
            cursor.setPosition(block.position());
            function(cursor, block);
        }
    }
}

void RichEditor::setBlockStyle(QTextCursor &cursor, const QTextBlock &block, int paraStyle)
{
    const QTextBlockFormat old = block.blockFormat();
    // Starting from a fresh format drops what the old style had set and the new one does not
    // mention.
    QTextBlockFormat format = textDocument()->blockFormat(paraStyle);
    // What belongs to the paragraph rather than to its style stays.
    for (const int property : {int(QTextFormat::ObjectIndex), int(QTextFormat::PageBreakPolicy),
                               int(TextProperty::LineMarker), int(TextProperty::LineColor),
                               int(TextProperty::LineWidth), int(TextProperty::LineStyle), int(TextProperty::Tag)}) {
        if (old.hasProperty(property))
            format.setProperty(property, old.property(property));
    }
    // The height of a horizontal line belongs to the line, so the new style must not replace it.
    if (old.boolProperty(TextProperty::LineMarker))
        format.setLineHeight(old.lineHeight(), old.lineHeightType());
    cursor.setBlockFormat(format);
}

void RichEditor::applyParaStyle(int paraStyle)
{
    if (!textDocument()->styles().paraStyles.isValid(paraStyle))
        return;
    QTextCursor group = textCursor();
    group.beginEditBlock();
    forSelectedBlocks([&](QTextCursor &cursor, const QTextBlock &block) { setBlockStyle(cursor, block, paraStyle); });
    group.endEditBlock();
}

void RichEditor::applyParaStyleConversion(int code)
{
    if (!m_paraConversion)
        return;
    guarded([&] {
        QHash<int, int> converted;
        QTextCursor group = textCursor();
        group.beginEditBlock();
        forSelectedBlocks([&](QTextCursor &cursor, const QTextBlock &block) {
            const int style = textDocument()->resolveParaStyle(block.blockFormat());
            auto found = converted.constFind(style);
            // insert() returns an iterator to the new entry, so found is valid on both paths.
            if (found == converted.constEnd())
                found = converted.insert(style, m_paraConversion(style, code));
            if (textDocument()->styles().paraStyles.isValid(*found))
                setBlockStyle(cursor, block, *found);
        });
        group.endEditBlock();
    });
}

// Gives one entry per selected paragraph, in document order, so a style can occur several times.
QList<int> RichEditor::selectedParaStyles()
{
    QList<int> styles;
    forSelectedBlocks([&](QTextCursor &, const QTextBlock &block) {
        styles.append(textDocument()->resolveParaStyle(block.blockFormat()));
    });
    return styles;
}

// Selects one item of a part of the document, the part being the main text or a cell. The part is
// located first, and its spans are then indexed by item number. The result is a null cursor when
// the position or the number does not exist, and callers must test for that.
QTextCursor RichEditor::itemCursor(const ItemPosition &position) const
{
    TextDocument *document = textDocument();
    ItemPosition start = position;
    start.offset = 0;
    const int from = document->documentPosition(start);
    if (from < 0)
        return {};
    const QList<ItemSpan> spans = document->partSpans(from);
    if (position.item < 0 || position.item >= spans.size())
        return {};
    QTextCursor cursor(document);
    cursor.setPosition(spans.at(position.item).start);
    cursor.setPosition(spans.at(position.item).end, QTextCursor::KeepAnchor);
    return cursor;
}

void RichEditor::setItemText(const ItemPosition &position, const QString &text)
{
    QTextCursor cursor = itemCursor(position);
    // The cursor stands at the end of the item, and charFormat() describes the character before
    // it, so this reads the item's own format. Anything that is an object is refused.
    if (cursor.isNull() || cursor.charFormat().objectType() != QTextFormat::NoObject)
        return;
    const QTextCharFormat format = cursor.charFormat();
    cursor.insertText(text, format);
}

void RichEditor::setItemTag(const ItemPosition &position, const QString &tag)
{
    QTextCursor cursor = itemCursor(position);
    if (cursor.isNull() || !cursor.hasSelection())
        return;
    QTextCharFormat format = cursor.charFormat();
    // An empty tag is no tag: the item then joins its plain neighbours.
    if (tag.isEmpty())
        format.clearProperty(TextProperty::Tag);
    else
        format.setProperty(TextProperty::Tag, tag);
    // For a link the tag is also its target, so both change together.
    if (format.isAnchor())
        format.setAnchorHref(tag);
    cursor.setCharFormat(format);
}

// A change from or to a floating side removes the picture and inserts it again; any other change
// only replaces its character format.
void RichEditor::setItemVAlign(const ItemPosition &position, VAlign vAlign)
{
    guarded([&] {
        Item current = item(position);
        if (!current.isPicture())
            return;
        const auto floats = [](VAlign align) { return align == VAlign::Left || align == VAlign::Right; };
        if (current.vAlign != vAlign && (floats(current.vAlign) || floats(vAlign))) {
            // Floating and inline pictures are built differently, and the
            // side a picture floats to is its frame's: insert anew.
            QTextCursor cursor = itemCursor(position);
            if (cursor.isNull())
                return;
            cursor.beginEditBlock();
            // A floating picture goes with the frame that holds it.
            if (QTextFrame *frame = cursor.currentFrame();
                frame && frame->frameFormat().boolProperty(TextProperty::FloatPicture)) {
                // One position beyond the frame's first and last takes in the frame's own boundary
                // characters, so that the frame goes and not just its content.
                cursor.setPosition(frame->firstPosition() - 1);
                cursor.setPosition(frame->lastPosition() + 1, QTextCursor::KeepAnchor);
            }
            cursor.removeSelectedText();
            // A floating picture stands before the text of its paragraph,
            // which it leaves whole; the empty block the frame needs before
            // it is no paragraph of the document.
            const bool floating = vAlign == VAlign::Left || vAlign == VAlign::Right;
            if (floating)
                cursor.movePosition(QTextCursor::StartOfBlock);
            const int start = cursor.position();
            current.vAlign = vAlign;
            // The picture goes back into the paragraph at the cursor instead of opening a new one.
            current.newParagraph = false;
            textDocument()->insertItems(cursor, {current});
            if (QTextCursor before(textDocument()); floating) {
                // length() counts the paragraph separator, so 1 means an empty block. Marked as
                // phantom, it is skipped by forSelectedBlocks().
                before.setPosition(start);
                if (before.block().length() == 1) {
                    QTextBlockFormat format = before.blockFormat();
                    format.setProperty(TextProperty::Phantom, true);
                    before.setBlockFormat(format);
                }
            }
            cursor.endEditBlock();
            return;
        }
        QTextCursor cursor = itemCursor(position);
        if (cursor.isNull())
            return;
        current.vAlign = vAlign;
        cursor.setCharFormat(textDocument()->pictureFormat(current));
    });
    // Text that flowed around the picture before is laid out and drawn anew.
    document()->markContentsDirty(0, document()->characterCount());
    viewport()->update();
}

namespace {

// A picture of the document and the range that holds it.
struct PlacedPicture
{
    Item item;
    int start = 0;
    // Exclusive: a picture at position 7 has start 7 and end 8.
    int end = 0;
};

// Gives each picture the displayed size that `size` returns for it (none
// leaves it as it is), as one undo step; whether any changed.
bool applyPictureSizes(TextDocument *document, QList<PlacedPicture> &pictures,
                       const std::function<std::optional<QSize>(const Item &)> &size)
{
    bool changed = false;
    QTextCursor cursor(document);
    for (PlacedPicture &placed : pictures) {
        Item &picture = placed.item;
        if (!picture.isPicture())
            continue;
        const std::optional<QSize> shown = size(picture);
        if (!shown)
            continue;
        // The block opens at the first picture that gets a size, so a pass in which size returns
        // nothing adds no undo step.
        if (!changed)
            cursor.beginEditBlock();
        changed = true;
        picture.width = shown->width();
        picture.height = shown->height();
        cursor.setPosition(placed.start);
        cursor.setPosition(placed.end, QTextCursor::KeepAnchor);
        // Only the format changes, so the positions of the pictures still to come stay valid.
        cursor.setCharFormat(document->pictureFormat(picture));
    }
    if (changed)
        cursor.endEditBlock();
    return changed;
}

} // namespace

// Resizes the pictures among the items first to last, last included, of the part that the cell
// path leads to; item numbers beyond the part are cut off.
bool RichEditor::resizePictures(const QList<CellStep> &cells, int first, int last,
                                const std::function<std::optional<QSize>(const Item &)> &size)
{
    bool changed = false;
    guarded([&] {
        TextDocument *document = textDocument();
        const int at = document->documentPosition({cells, 0, 0});
        if (at < 0)
            return;
        auto [items, spans] = document->partItems(at);
        QList<PlacedPicture> pictures;
        // items and spans run in parallel: the same index gives an item and the range it takes in
        // the document.
        for (qsizetype i = qMax(0, first); i <= last && i < items.size(); ++i)
            if (items.at(i).isPicture())
                pictures.append({items.at(i), spans.at(i).start, spans.at(i).end});
        changed = applyPictureSizes(document, pictures, size);
    });
    return changed;
}

bool RichEditor::resizePicturesBetween(int from, int to, const std::function<std::optional<QSize>(const Item &)> &size)
{
    bool changed = false;
    guarded([&] {
        TextDocument *document = textDocument();
        const int end = document->characterCount() - 1;
        // The range is clamped to the document, and the upper bound is held at the lower one or
        // above, so reversed bounds give an empty range.
        from = qBound(0, from, end);
        to = qBound(from, to, end);
        QTextFrame *part = document->frameAt(from);
        auto *table = qobject_cast<QTextTable *>(part);
        const QTextTableCell cell = table ? table->cellAt(from) : QTextTableCell();
        // The pictures first, the changes after: a new format splits and
        // joins the fragments being walked.
        QList<PlacedPicture> pictures;
        for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
             block = block.next()) {
            // Only blocks in the same frame and cell as the start take part; pictures in a nested
            // table or in neighbouring cells are passed over.
            if (document->frameAt(block.position()) != part || (table && table->cellAt(block.position()) != cell))
                continue;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isImageFormat())
                    continue;
                const Item picture = document->pictureItem(fragment.charFormat().toImageFormat());
                const int first = std::max(from, fragment.position());
                const int last = std::min(to, fragment.position() + fragment.length());
                // Neighbouring pictures of the same format share a fragment with one character
                // each, so each position gets an entry: a fragment at 10 of length 3 in a range
                // from 11 to 20 gives 11 and 12.
                for (int at = first; at < last; ++at)
                    pictures.append({picture, at, at + 1});
            }
        }
        changed = applyPictureSizes(document, pictures, size);
    });
    return changed;
}

void RichEditor::setCheckBox(const ItemPosition &position, bool checked)
{
    QTextCursor cursor = itemCursor(position);
    // Other items are left alone, since a checked state means nothing to them.
    if (cursor.isNull() || cursor.charFormat().objectType() != TextObject::CheckBox)
        return;
    QTextCharFormat format = cursor.charFormat();
    format.setProperty(TextProperty::Checked, checked);
    cursor.setCharFormat(format);
}

bool RichEditor::clickObject(int position, const QTextCharFormat &format, Qt::KeyboardModifiers modifiers)
{
    // In a read-only editor the click is passed on to the base class like one on other objects.
    // The box is toggled before the signal, so listeners see the new state.
    if (format.objectType() == TextObject::CheckBox && !isReadOnly()) {
        QTextCursor cursor(textDocument());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat toggled = format;
        toggled.setProperty(TextProperty::Checked, !format.boolProperty(TextProperty::Checked));
        cursor.setCharFormat(toggled);
        Q_EMIT checkBoxClicked(position);
        return true;
    }
    return DocumentView::clickObject(position, format, modifiers);
}

bool RichEditor::isInTable() const
{
    return textCursor().currentTable() != nullptr;
}

CellRange RichEditor::selectedCells() const
{
    const QTextCursor cursor = textCursor();
    QTextTable *table = cursor.currentTable();
    if (!table)
        return {};
    // A complex selection spans several cells; a caret or a selection within one cell gives that
    // cell alone, with rows and columns of 1 even when the cell is merged.
    if (cursor.hasComplexSelection()) {
        CellRange range;
        cursor.selectedTableCells(&range.row, &range.rows, &range.column, &range.columns);
        return range;
    }
    const QTextTableCell cell = table->cellAt(cursor);
    return {cell.row(), cell.column(), 1, 1};
}

void RichEditor::selectCells(const CellRange &range)
{
    QTextCursor cursor = textCursor();
    QTextTable *table = cursor.currentTable();
    if (!table || range.rows <= 0 || range.columns <= 0)
        return;
    const QTextTableCell first = table->cellAt(range.row, range.column);
    // Row 1 with 2 rows ends in row 1 + 2 - 1 = 2. A range that reaches outside the table gives an
    // invalid cell and leaves the selection as it was.
    const QTextTableCell last = table->cellAt(range.row + range.rows - 1, range.column + range.columns - 1);
    if (!first.isValid() || !last.isValid())
        return;
    cursor.setPosition(first.firstPosition());
    cursor.setPosition(last.lastPosition(), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

Table RichEditor::currentTable() const
{
    QTextTable *table = textCursor().currentTable();
    // Outside a table a one-cell table is returned rather than an error; isInTable() tells the
    // cases apart.
    if (!table)
        return Table(1, 1);
    const Item item = textDocument()->tableItem(table);
    return *item.table();
}

void RichEditor::setCurrentTable(const Table &replacement)
{
    QTextTable *table = textCursor().currentTable();
    if (!table)
        return;
    guarded([&] {
        Item item = textDocument()->tableItem(table);
        Item changed = Item::makeTable(replacement);
        // Style, tag and page break are kept on the item around the table, so a replacement model
        // does not carry them and they are copied from the old item.
        changed.paraStyle = item.paraStyle;
        changed.tag = item.tag;
        changed.pageBreakBefore = item.pageBreakBefore;
        setTextCursor(textDocument()->replaceTable(table, changed));
    });
}

// Computes the cell formats again from the table's properties. Each format is read into a model,
// built anew and merged into the old one, so properties that cellFormat() does not set survive.
void RichEditor::refreshCellFormats(QTextTable *table)
{
    const TableProperties properties = tablePropertiesOf(table->format());
    const QList<QTextLength> columns = table->format().columnWidthConstraints();
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            TableCell model;
            model.colSpan = cell.columnSpan();
            // A column without a width constraint is read as one of variable width.
            readCellFormat(cell.format().toTableCellFormat(),
                           c < columns.size() ? columns.at(c) : QTextLength(QTextLength::VariableLength, 0), model);
            QTextCharFormat merged = cell.format();
            merged.merge(cellFormat(model, properties));
            cell.setFormat(merged);
        }
    }
}

QList<QList<int>> RichEditor::currentTableCellWidths() const
{
    QTextTable *table = textCursor().currentTable();
    if (!table)
        return {};
    const TableProperties properties = tablePropertiesOf(table->format());
    // A cell's text is as wide as the cell less its padding, and with
    // collapsed borders less its border too.
    const int frame = 2 * properties.cellPadding + (table->format().borderCollapse() ? properties.cellBorderWidth : 0);
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    QList<QList<int>> widths;
    for (int r = 0; r < table->rows(); ++r) {
        QList<int> row;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                row.append(0);
                continue;
            }
            const QRectF text = layout->blockBoundingRect(cell.firstCursorPosition().block());
            // 0 stands for a slot covered by a merged cell and for text without a width. With
            // padding 3 and a collapsed border of 1 the frame is 2 * 3 + 1 = 7, so text 93 wide
            // gives 100.
            row.append(text.width() > 0 ? qRound(text.width()) + frame : 0);
        }
        widths.append(row);
    }
    return widths;
}

// Changes the table in place instead of inserting it again. Given widths go into a model of the
// table, from which the cells are then formatted; an empty list leaves the cells to
// refreshCellFormats(), which works from the formats they have.
void RichEditor::setTableProperties(const TableProperties &properties, const QList<QList<int>> &cellBestWidths)
{
    QTextTable *table = textCursor().currentTable();
    if (!table)
        return;
    guarded([&] {
        Item item = textDocument()->tableItem(table);
        Table model = *item.table();
        model.properties() = properties;
        const bool cellWidths = !cellBestWidths.isEmpty();
        // Rows and columns missing from the list keep the width they had.
        for (int r = 0; cellWidths && r < model.rowCount() && r < cellBestWidths.size(); ++r)
            for (int c = 0; c < model.columnCount() && c < cellBestWidths.at(r).size(); ++c)
                if (TableCell *cell = model.cell(r, c))
                    cell->bestWidth = cellBestWidths.at(r).at(c);
        QTextCursor group = textCursor();
        group.beginEditBlock();
        QTextTableFormat format = tableFormat(model);
        const QTextTableFormat old = table->format();
        // tableFormat() builds a new format from the model; these properties are kept on the shown
        // table and are carried over from its old format.
        for (const int property :
             {int(TextProperty::TableParaStyle), int(TextProperty::Tag), int(QTextFormat::PageBreakPolicy)}) {
            if (old.hasProperty(property))
                format.setProperty(property, old.property(property));
        }
        table->setFormat(format);
        if (cellWidths) {
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    if (const TableCell *cell = model.cell(r, c)) {
                        QTextTableCell shown = table->cellAt(r, c);
                        QTextCharFormat merged = shown.format();
                        merged.merge(cellFormat(*cell, properties));
                        shown.setFormat(merged);
                    }
        } else {
            // This reads the properties from the table's format, so it has to come after
            // setFormat().
            refreshCellFormats(table);
        }
        group.endEditBlock();
    });
}

void RichEditor::insertRowsBelow(int count)
{
    QTextTable *table = textCursor().currentTable();
    if (!table || count <= 0)
        return;
    const CellRange range = selectedCells();
    QTextCursor group = textCursor();
    group.beginEditBlock();
    // A selection of 2 rows from row 1 inserts at 1 + 2 = 3, directly below its last row.
    table->insertRows(range.row + range.rows, count);
    // The new cells get formats that follow the table's properties.
    refreshCellFormats(table);
    group.endEditBlock();
}

void RichEditor::insertColumnsRight(int count)
{
    QTextTable *table = textCursor().currentTable();
    if (!table || count <= 0)
        return;
    const CellRange range = selectedCells();
    // The group keeps the new columns, the table format and the cell formats in one undo step.
    QTextCursor group = textCursor();
    group.beginEditBlock();
    table->insertColumns(range.column + range.columns, count);
    QTextTableFormat format = table->format();
    QList<QTextLength> columns = format.columnWidthConstraints();
    if (!columns.isEmpty()) {
        for (int i = 0; i < count; ++i)
            columns.insert(qMin<qsizetype>(range.column + range.columns, columns.size()),
                           QTextLength(QTextLength::VariableLength, 0));
        format.setColumnWidthConstraints(columns);
        table->setFormat(format);
    }
    refreshCellFormats(table);
    group.endEditBlock();
}

void RichEditor::deleteSelectedRows()
{
    QTextTable *table = textCursor().currentTable();
    if (!table)
        return;
    const CellRange range = selectedCells();
    // When every row is selected the table itself goes: the cursor takes in the positions just
    // outside its first and last, so that nothing of the frame remains.
    if (range.rows >= table->rows()) {
        QTextCursor cursor(textDocument());
        cursor.setPosition(table->firstPosition() - 1);
        cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
    table->removeRows(range.row, range.rows);
}

void RichEditor::deleteSelectedColumns()
{
    QTextTable *table = textCursor().currentTable();
    if (!table)
        return;
    const CellRange range = selectedCells();
    // A selection over all columns removes nothing, unlike one over all rows in
    // deleteSelectedRows().
    if (range.columns >= table->columns())
        return;
    QTextCursor group = textCursor();
    group.beginEditBlock();
    table->removeColumns(range.column, range.columns);
    QTextTableFormat format = table->format();
    QList<QTextLength> columns = format.columnWidthConstraints();
    if (columns.size() > range.column) {
        columns.remove(range.column, qMin<qsizetype>(range.columns, columns.size() - range.column));
        format.setColumnWidthConstraints(columns);
        table->setFormat(format);
    }
    group.endEditBlock();
}

void RichEditor::mergeSelectedCells()
{
    QTextTable *table = textCursor().currentTable();
    const CellRange range = selectedCells();
    if (!table || (range.rows <= 1 && range.columns <= 1))
        return;
    Table model = currentTable();
    // The merge is tried on the model first, so cells that cannot be merged leave the document
    // untouched.
    if (!model.mergeCells(range.row, range.column, range.rows, range.columns))
        return;
    setCurrentTable(model);
}

void RichEditor::splitSelectedCells(Qt::Orientation orientation)
{
    if (!isInTable())
        return;
    const CellRange range = selectedCells();
    Table model = currentTable();
    // The cells are listed before any is split, since splitting changes the grid; slots covered by
    // a merged cell have no cell and are left out.
    QList<std::pair<int, int>> owners;
    for (int r = range.row; r < range.row + range.rows; ++r) {
        for (int c = range.column; c < range.column + range.columns; ++c) {
            if (model.cell(r, c))
                owners.append({r, c});
        }
    }
    // Splitting from the last cell backwards keeps the earlier positions valid.
    for (auto it = owners.crbegin(); it != owners.crend(); ++it) {
        if (orientation == Qt::Vertical)
            model.splitVertically(it->first, it->second);
        else
            model.splitHorizontally(it->first, it->second);
    }
    setCurrentTable(model);
}

void RichEditor::setSelectedCellsColor(const QColor &color)
{
    editSelectedCells([&color](TableCell &model) { model.color = color; });
}

// The shared path for changes to cells: each selected cell's format is read into a model, handed
// to the change and merged back, all in one undo step. A merged cell is visited only at its
// top-left slot.
void RichEditor::editSelectedCells(const std::function<void(TableCell &)> &change)
{
    QTextTable *table = textCursor().currentTable();
    if (!table || isReadOnly())
        return;
    const CellRange range = selectedCells();
    const TableProperties properties = tablePropertiesOf(table->format());
    const QList<QTextLength> columns = table->format().columnWidthConstraints();
    QTextCursor group = textCursor();
    group.beginEditBlock();
    for (int r = range.row; r < range.row + range.rows; ++r) {
        for (int c = range.column; c < range.column + range.columns; ++c) {
            QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            TableCell model;
            model.colSpan = cell.columnSpan();
            readCellFormat(cell.format().toTableCellFormat(),
                           c < columns.size() ? columns.at(c) : QTextLength(QTextLength::VariableLength, 0), model);
            change(model);
            QTextCharFormat merged = cell.format();
            merged.merge(cellFormat(model, properties));
            cell.setFormat(merged);
        }
    }
    group.endEditBlock();
}

void RichEditor::setSelectedCellsVAlign(CellVAlign vAlign)
{
    editSelectedCells([vAlign](TableCell &model) { model.vAlign = vAlign; });
}

void RichEditor::setSelectedCellsBorders(bool left, bool top, bool right, bool bottom)
{
    editSelectedCells([=](TableCell &model) {
        model.visibleLeft = left;
        model.visibleTop = top;
        model.visibleRight = right;
        model.visibleBottom = bottom;
    });
}

// Unlike setSelectedCellsBorders(), this touches only the named sides; the others keep the state
// each cell had.
void RichEditor::setSelectedCellsBorderSides(Qt::Edges sides, bool visible)
{
    editSelectedCells([sides, visible](TableCell &model) {
        if (sides & Qt::LeftEdge)
            model.visibleLeft = visible;
        if (sides & Qt::TopEdge)
            model.visibleTop = visible;
        if (sides & Qt::RightEdge)
            model.visibleRight = visible;
        if (sides & Qt::BottomEdge)
            model.visibleBottom = visible;
    });
}

Qt::Edges RichEditor::selectedCellsBorderSides() const
{
    QTextTable *table = textCursor().currentTable();
    if (!table)
        return {};
    const CellRange range = selectedCells();
    const QList<QTextLength> columns = table->format().columnWidthConstraints();
    // Starts with all four sides and takes away each side that some selected cell hides: if one of
    // three cells has no top border, the top edge is missing from the result.
    Qt::Edges shown = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
    for (int r = range.row; r < range.row + range.rows; ++r) {
        for (int c = range.column; c < range.column + range.columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            TableCell model;
            readCellFormat(cell.format().toTableCellFormat(),
                           c < columns.size() ? columns.at(c) : QTextLength(QTextLength::VariableLength, 0), model);
            if (!model.visibleLeft)
                shown &= ~Qt::Edges(Qt::LeftEdge);
            if (!model.visibleTop)
                shown &= ~Qt::Edges(Qt::TopEdge);
            if (!model.visibleRight)
                shown &= ~Qt::Edges(Qt::RightEdge);
            if (!model.visibleBottom)
                shown &= ~Qt::Edges(Qt::BottomEdge);
        }
    }
    return shown;
}

QList<PasteFormat> RichEditor::availablePasteFormats() const
{
    QList<PasteFormat> formats;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return formats;
    if (data->hasFormat(QString::fromLatin1(NativeMimeType)))
        formats.append(PasteFormat::Native);
    if (data->hasFormat(RtfMime) || data->hasFormat(RtfMimeAlternative))
        formats.append(PasteFormat::Rtf);
    if (data->hasText()) {
        // Any text is offered under both names; insertMime() treats the two alike.
        formats.append(PasteFormat::Text);
        formats.append(PasteFormat::UnicodeText);
    }
    if (data->hasImage())
        formats.append(PasteFormat::Bitmap);
    if (data->hasFormat(WmfMime) || data->hasFormat(EmfMime))
        formats.append(PasteFormat::Metafile);
    if (data->hasHtml())
        formats.append(PasteFormat::Html);
    return formats;
}

bool RichEditor::pasteAs(PasteFormat format)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || isReadOnly() || !availablePasteFormats().contains(format))
        return false;
    bool done = false;
    guarded([&] {
        insertMime(data, format);
        // done is set after insertMime() has returned, so a paste cut short by an exception does
        // not count.
        done = true;
    });
    return done;
}

void RichEditor::setPasteHandler(std::function<bool()> handler)
{
    m_pasteHandler = std::move(handler);
}

void RichEditor::setPictureImport(PictureImport import)
{
    m_pictureImport = std::move(import);
}

bool RichEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(QString::fromLatin1(NativeMimeType)) || source->hasFormat(RtfMime)
        || source->hasFormat(RtfMimeAlternative) || source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

void RichEditor::insertFromMimeData(const QMimeData *source)
{
    guarded([&] {
        // The handler may replace an ordinary paste, and true from it means that the paste is
        // done. Drops bypass it, and m_pasting lets a paste that the handler itself starts go
        // straight to insertMime().
        if (!m_dropping && !m_pasting && m_pasteHandler) {
            m_pasting = true;
            // The guard clears the flag on the early return and on an exception too.
            const auto reset = qScopeGuard([this] { m_pasting = false; });
            if (m_pasteHandler())
                return;
        }
        insertMime(source, std::nullopt);
    });
}

// A pasted picture that cannot be decoded would stand as an empty frame:
// the paste goes on (nothing of the text is lost) and the user is told why.
void RichEditor::reportPictureProblems(const RichDocument &document)
{
    QString problem;
    document.visitItems([&problem](const Item &item) {
        // Only the first problem is kept, so a text with many unreadable pictures gives one
        // message.
        if (problem.isEmpty() && item.isPicture())
            problem = item.picture.problem();
    });
    if (!problem.isEmpty())
        Q_EMIT errorOccurred(tr("A picture of the pasted text cannot be shown. %1").arg(problem));
}

// Tries the forms that the source offers in a fixed order: native, RTF, HTML, bitmap, metafile,
// then text. With a format given only that form is tried; without one the first usable form wins,
// and each branch returns so that the same content is not inserted twice.
void RichEditor::insertMime(const QMimeData *source, std::optional<PasteFormat> format)
{
    // The clipboard's pictures are decoded with the documents' limit.
    AllowDocumentPictures();
    const QString native = QString::fromLatin1(NativeMimeType);
    auto wants = [&](PasteFormat candidate, bool present) { return present && (!format || *format == candidate); };
    if (wants(PasteFormat::Native, source->hasFormat(native))) {
        const RichDocument document = NativeStream::load(source->data(native));
        insertDocument(document);
        reportPictureProblems(document);
        return;
    }
    const bool hasRtf = source->hasFormat(RtfMime) || source->hasFormat(RtfMimeAlternative);
    if (wants(PasteFormat::Rtf, hasRtf)) {
        RtfReadOptions options = rtfReadOptions();
        options.importPicture = m_pictureImport;
        const RichDocument document
            = Rtf::read(source->data(source->hasFormat(RtfMime) ? RtfMime : RtfMimeAlternative), options);
        insertDocument(document);
        reportPictureProblems(document);
        return;
    }
    if (wants(PasteFormat::Html, source->hasHtml())) {
        RichDocument html = Html::read(source->html(), {}, m_pictureImport);
        readLinkTargets(html);
        insertDocument(html);
        reportPictureProblems(html);
        return;
    }
    if (wants(PasteFormat::Bitmap, source->hasImage())) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        // A null image is an error only when a bitmap was asked for; otherwise the forms further
        // down are tried.
        if (!image.isNull()) {
            insertPicture(Picture::fromImage(image));
            return;
        }
        if (format) {
            Q_EMIT errorOccurred(tr("The pasted picture cannot be read."));
            return;
        }
    }
    if (wants(PasteFormat::Metafile, source->hasFormat(WmfMime) || source->hasFormat(EmfMime))) {
        // When both kinds are present EMF is taken.
        insertPicture(Picture::fromData(source->data(source->hasFormat(EmfMime) ? EmfMime : WmfMime)));
        return;
    }
    const bool text = !format || *format == PasteFormat::Text || *format == PasteFormat::UnicodeText;
    if (text && source->hasText())
        insertText(source->text());
}

void RichEditor::dropEvent(QDropEvent *event)
{
    guarded([&] {
        // The place of the drop is worked out and announced before the base class changes the
        // document, while the position still fits its present content.
        const QTextCursor at = cursorForPosition(event->position().toPoint());
        Q_EMIT aboutToDrop(textDocument()->itemPosition(at.position()));
    });
    // While the flag is set, insertFromMimeData() leaves the paste handler out.
    m_dropping = true;
    DocumentView::dropEvent(event);
    m_dropping = false;
    guarded([&] { Q_EMIT dropped(); });
}

void RichEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Text counts as typed when it starts with a printable character and no Ctrl, Alt or Meta is
    // held, so shortcuts do not open a paragraph.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Enter with Ctrl or Shift is left to the base class.
    if ((enter || typed) && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier) && enter) && !isReadOnly()
        && !textCursor().hasSelection() && textCursor().blockFormat().boolProperty(TextProperty::LineMarker)) {
        // A line is a paragraph of its own: Enter on it, or text typed on
        // it, opens an ordinary paragraph of the line's style after it and
        // leaves the line as it is; the text goes into that paragraph.
        guarded([&] {
            QTextCursor cursor = textCursor();
            const int paraStyle = cursor.blockFormat().intProperty(TextProperty::ParaStyleNo);
            cursor.beginEditBlock();
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.insertBlock(textDocument()->blockFormat(paraStyle), cursor.charFormat());
            cursor.endEditBlock();
            setTextCursor(cursor);
        });
        // For Enter the new paragraph is the whole effect; a typed character goes on to the base
        // class, with the caret already in the new paragraph.
        if (enter) {
            event->accept();
            return;
        }
    }
    guarded([&] { DocumentView::keyPressEvent(event); });
}

void RichEditor::setLiveSpellCheck(std::function<bool(const QString &)> isMisspelled)
{
    setLiveSpellCheck(SpellingCheck{std::move(isMisspelled), {}});
}

void RichEditor::setLiveSpellCheck(SpellingCheck check)
{
    // An empty function turns the checking off. The LiveSpelling object is made at the first start
    // and kept for later ones.
    if (!check.isMisspelled) {
        if (m_spelling)
            m_spelling->stop();
        return;
    }
    if (!m_spelling)
        m_spelling = std::make_unique<LiveSpelling>(this, textDocument());
    m_spelling->start(std::move(check));
}

void RichEditor::clearLiveSpelling()
{
    if (m_spelling)
        m_spelling->stop();
}

QString RichEditor::misspelledWordAt(int position) const
{
    if (!m_spelling || !m_spelling->isShown())
        return {};
    const QTextBlock block = textDocument()->findBlock(position);
    const qsizetype offset = position - block.position();
    // Both ends count, so the position right behind a word still finds it: in a block at 100, a
    // word at 4 of length 5 answers to 104 through 109.
    for (const MarkedWord &word : m_spelling->marks(block))
        if (offset >= word.start && offset <= word.start + word.length)
            return block.text().mid(word.start, word.length);
    return {};
}

void RichEditor::paintEvent(QPaintEvent *event)
{
    // The text is painted first, so the marks lie on top of it.
    DocumentView::paintEvent(event);
    if (!m_spelling || !m_spelling->isShown())
        return;
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    QPainter painter(viewport());
    // The marks are placed in document coordinates: scrolled down by 200, viewport row 10 is
    // document row 210, so the painter moves back by the scroll and the exposed rectangle forward.
    painter.translate(-scroll);
    m_spelling->paint(painter, QRectF(event->rect()).translated(scroll));
}

} // namespace richtext
