/*
 * Shows a rich text document in a QTextEdit and translates between Qt's character positions and
 * the item positions that callers use. The mouse and tooltip handlers turn a viewport point into a
 * position with hitPosition, read the format there with formatAt, and then follow a link, recolour
 * it or show a hint. Search marks are plain position ranges in document order: markSubstring adds
 * them, followEdit moves them at each edit, and paintEvent draws them over the text. Loading
 * clears the marks first, since their positions mean nothing in another text.
 */
#include "platform/richtext/DocumentView.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QTextFrame>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStringMatcher>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextTable>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace richtext {

const char *const DocumentView::NativeMimeType = "application/x-quillora-richtext";

DocumentView::DocumentView(QWidget *parent)
    : QTextEdit(parent)
    , m_document(new TextDocument(this))
{
    // The view must show m_document before anything uses textCursor(), because positions from that
    // cursor are applied to m_document throughout.
    setDocument(m_document);
    connect(m_document, &QTextDocument::contentsChange, this, &DocumentView::followEdit);
    connect(m_document, &TextDocument::propertiesChanged, viewport(), qOverload<>(&QWidget::update));
    // Without tracking, move events arrive only while a button is held, and updateLinkHover would
    // not see a plain hover.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

DocumentView::~DocumentView() = default;

// Const methods such as createMimeDataFromSelection use this too, while signals are not const,
// hence the casts. Whatever the function did before it threw stays done.
void DocumentView::guarded(const std::function<void()> &function) const
{
    try {
        function();
    } catch (const vcl::Exception &error) {
        Q_EMIT const_cast<DocumentView *>(this)->errorOccurred(error.message());
    } catch (const std::exception &error) {
        Q_EMIT const_cast<DocumentView *>(this)->errorOccurred(QString::fromLocal8Bit(error.what()));
    }
}

void DocumentView::setRichDocument(const RichDocument &document)
{
    // With no marks left, followEdit also returns at once for every insertion of the load.
    m_marks.clear();
    m_loading = true;
    // The guard resets the flag even when the load throws; otherwise isLoading() would stay true
    // for good.
    const auto done = qScopeGuard([this] { m_loading = false; });
    // The caret leaves the document while it is built. A caret that the
    // insertions push along makes the view lay out everything up to it at
    // once; without one the view lays out the first screen and leaves the
    // rest to its layout timer.
    setTextCursor(QTextCursor());
    m_document->setRichDocument(document);
    // The wrap mode is chosen after the load, since fitsWrapped measures the text now in
    // m_document.
    setLineWrapMode(fitsWrapped() ? WidgetWidth : NoWrap);
    setTextCursor(QTextCursor(m_document));
    viewport()->update();
}

bool DocumentView::fitsWrapped() const
{
    // The toolkit's layout counts in 26.6 fixed point: a document laid out
    // taller than about 33 million pixels overflows it, and its layout never
    // ends. A text that would wrap that tall (tens of megabytes in a narrow
    // window) is shown unwrapped instead, a line a paragraph, and its layout
    // ends. The estimate takes the first paragraph's font for all of them.
    // The estimate errs on the tall side: lines break at words, and spacing
    // and fonts vary.
    constexpr qreal HeightLimit = 25'000'000;
    const QFontMetricsF metrics(m_document->begin().charFormat().font());
    const qreal lineHeight = metrics.lineSpacing() * 1.3;
    // Characters that fit on a line: a viewport 800 wide and an average width of 8 give 0.85 * 800
    // / 8 = 85. The lower bounds keep a tiny viewport or a zero character width from giving a zero
    // divisor here or below.
    const qreal perLine
        = std::max(1.0, 0.85 * std::max(100, viewport()->width()) / std::max(1.0, metrics.averageCharWidth()));
    // At most one line more per paragraph than its characters fill.
    if ((m_document->characterCount() / perLine + m_document->blockCount()) * lineHeight < HeightLimit)
        return true;
    // Only a text that fails the quick bound is walked block by block. block.length() includes the
    // paragraph separator, so 171 characters have length 172 and, at 85 per line, take ceil(171 /
    // 85) = 3 lines. An empty paragraph still counts as one.
    qreal height = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        height += std::ceil(std::max(1, block.length() - 1) / perLine) * lineHeight;
    return height < HeightLimit;
}

RichDocument DocumentView::richDocument() const
{
    return m_document->toRichDocument();
}

RichDocument DocumentView::deleteUnusedStyles(const std::function<void(double done)> &pause)
{
    // The flag and the caret are read before anything else, because setRichDocument resets both.
    const bool modified = m_document->isModified();
    const int position = textCursor().position();
    RichDocument document = m_document->toRichDocument(pause);
    const auto counts = [](const RichDocument &d) {
        return std::tuple(d.styles().textStyles.count(), d.styles().paraStyles.count(), d.styles().listStyles.count());
    };
    const auto before = counts(document);
    document.deleteUnusedStyles();
    // Deleting styles can only lower the counts, so equal counts mean that nothing was dropped.
    // The undo history is cleared on this path as well, so callers find the same state whichever
    // way the method returns.
    if (counts(document) == before) {
        // Nothing to drop: the document stays as it is, without a rebuild
        // that a long entry would pay for at every save.
        m_document->clearUndoRedoStacks();
        return document;
    }
    setRichDocument(document);
    QTextCursor cursor = textCursor();
    // The rebuilt text may be shorter than the old position. characterCount() includes the final
    // paragraph separator, so the last place for a caret is one less: an empty document counts 1
    // and allows only 0.
    cursor.setPosition(qBound(0, position, m_document->characterCount() - 1));
    setTextCursor(cursor);
    // This comes last, as the rebuild leaves the document unmodified even if it held unsaved
    // changes before.
    m_document->setModified(modified);
    return document;
}

RichDocument DocumentView::selectionDocument() const
{
    return m_document->selectionToRichDocument(textCursor());
}

void DocumentView::setDocumentLayout(const DocumentLayout &layout)
{
    m_document->setProperties(layout);
}

ItemPosition DocumentView::caret() const
{
    return m_document->itemPosition(textCursor().position());
}

QList<CellStep> DocumentView::caretCells() const
{
    return m_document->cellSteps(textCursor().position());
}

void DocumentView::setCaret(const ItemPosition &position)
{
    const int at = m_document->documentPosition(position);
    // A position that does not resolve leaves the caret and any selection untouched.
    if (at < 0)
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(at);
    setTextCursor(cursor);
}

std::pair<ItemPosition, ItemPosition> DocumentView::selectionBounds() const
{
    const QTextCursor cursor = textCursor();
    return {m_document->itemPosition(cursor.selectionStart()), m_document->itemPosition(cursor.selectionEnd())};
}

// Both ends are resolved before the cursor moves, so one bad end changes nothing. The anchor goes
// to `from` and the caret to `to`; an end that lies earlier gives a backward selection, which
// selectionBounds still reports in document order.
void DocumentView::setSelection(const ItemPosition &from, const ItemPosition &to)
{
    const int start = m_document->documentPosition(from);
    const int end = m_document->documentPosition(to);
    if (start < 0 || end < 0)
        return;
    QTextCursor cursor = textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

// Adds the scroll offsets to get from viewport to document coordinates: (10, 20) with the vertical
// bar at 300 becomes (10, 320). The exact hit test gives -1 for a point that is not on content,
// and callers must check for it before using the position.
int DocumentView::hitPosition(const QPoint &viewportPoint) const
{
    const QPointF point = viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return m_document->documentLayout()->hitTest(point, Qt::ExactHit);
}

QTextCharFormat DocumentView::formatAt(int position) const
{
    if (position < 0)
        return {};
    QTextCursor cursor(m_document);
    cursor.setPosition(position);
    // charFormat() describes the character before the cursor, so the cursor first steps over the
    // one at `position`. For a link that starts at 5 inside a paragraph, a cursor left at 5 would
    // report the format of character 4.
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    return cursor.charFormat();
}

ItemPosition DocumentView::itemAt(const QPoint &point) const
{
    const int position = hitPosition(point);
    if (position < 0)
        return {};
    ItemPosition found = m_document->itemPosition(position);
    // A hit on the character itself names the item that holds it.
    const QList<ItemSpan> spans = m_document->partSpans(position);
    for (qsizetype i = 0; i < spans.size(); ++i) {
        // Spans are half-open, and the index of a span is the item's index in its part. Offsets in
        // text count from 1 at the first character: a hit at 12 in a span from 10 to 15 gives 1 +
        // 12 - 10 = 3. List markers are passed over, and if no span matches, the answer of
        // itemPosition stands.
        if (spans.at(i).start <= position && position < spans.at(i).end && spans.at(i).kind != ItemKind::ListMarker) {
            found.item = int(i);
            found.offset = spans.at(i).kind == ItemKind::Text ? 1 + position - spans.at(i).start : 0;
            break;
        }
    }
    return found;
}

// Follows the cell steps down from the body, each naming a table item in the current list and a
// cell in that table; no steps at all give the body itself. A step that does not fit the document
// gives null. The result points into `document`, so callers must keep that document alive while
// they use it.
static const QList<Item> *partItems(const RichDocument &document, const QList<CellStep> &cells)
{
    const QList<Item> *items = &document.items();
    for (const CellStep &step : cells) {
        if (step.tableItem < 0 || step.tableItem >= items->size() || !items->at(step.tableItem).table())
            return nullptr;
        const TableCell *cell = items->at(step.tableItem).table()->cell(step.row, step.column);
        if (!cell)
            return nullptr;
        items = &cell->items;
    }
    return items;
}

// Builds a whole RichDocument for each call, so a loop over many items should fetch richDocument()
// once instead. A position that does not resolve gives a default Item.
Item DocumentView::item(const ItemPosition &position) const
{
    const RichDocument document = richDocument();
    const QList<Item> *items = partItems(document, position.cells);
    if (!items || position.item < 0 || position.item >= items->size())
        return {};
    return items->at(position.item);
}

int DocumentView::itemCount(const QList<CellStep> &cells) const
{
    const RichDocument document = richDocument();
    const QList<Item> *items = partItems(document, cells);
    return items ? int(items->size()) : 0;
}

void DocumentView::setItemHintProvider(std::function<QString(const ItemPosition &, const QString &)> provider)
{
    m_hintProvider = std::move(provider);
}

void DocumentView::setLinkHoverColor(const QColor &color)
{
    m_linkHoverColor = color;
    // updateLinkHover returns early once the colour is invalid, so a link still highlighted at
    // this moment would keep its colour if it were not cleared here.
    if (!color.isValid())
        setExtraSelections({});
}

void DocumentView::setLinkTargetHandlers(std::function<QString(const QString &)> read,
                                         std::function<QString(const Item &)> write)
{
    m_readLinkTarget = std::move(read);
    m_writeLinkTarget = std::move(write);
}

RtfReadOptions DocumentView::rtfReadOptions() const
{
    RtfReadOptions options;
    options.hyperlinkTag = m_readLinkTarget;
    return options;
}

RtfWriteOptions DocumentView::rtfWriteOptions() const
{
    RtfWriteOptions options;
    options.hyperlinkTarget = m_writeLinkTarget;
    return options;
}

void DocumentView::readLinkTargets(RichDocument &document) const
{
    const TextStyles &styles = document.styles().textStyles;
    document.forEachItem([&](Item &item) {
        // A link is a hot picture or a text whose style is a hyperlink. The style index is checked
        // before it is used, as at() needs a valid one.
        const bool link = item.kind == ItemKind::HotPicture
            || (item.isText() && styles.isValid(item.textStyle) && styles.at(item.textStyle).hyperlink);
        if (!link || item.tag.isEmpty())
            return;
        if (m_readLinkTarget) {
            item.tag = m_readLinkTarget(item.tag);
        } else {
            item.tag.remove(u'\r');
            item.tag.remove(u'\n');
        }
    });
}

// Works out the highlight wanted at this point, which is empty away from links, and compares it
// with the one shown. Mouse moves come in quick succession, so the selections are set only when
// they differ.
void DocumentView::updateLinkHover(const QPoint &viewportPoint)
{
    if (!m_linkHoverColor.isValid())
        return;
    QList<ExtraSelection> hover;
    const int position = hitPosition(viewportPoint);
    const QTextCharFormat format = formatAt(position);
    if (position >= 0 && format.isAnchor() && !format.isImageFormat()) {
        const QTextBlock block = m_document->findBlock(position);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // A fragment is a run of one format; the one that contains the position is the part
            // that gets coloured.
            if (fragment.position() > position || position >= fragment.position() + fragment.length())
                continue;
            ExtraSelection link;
            link.cursor = QTextCursor(m_document);
            link.cursor.setPosition(fragment.position());
            link.cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            link.format.setForeground(m_linkHoverColor);
            hover.append(link);
            break;
        }
    }
    const QList<ExtraSelection> shown = extraSelections();
    // `hover` holds at most one entry, so the size and the first start are enough to tell two
    // states apart. The emptiness test must come before first().
    const bool same = shown.size() == hover.size()
        && (hover.isEmpty() || shown.first().cursor.selectionStart() == hover.first().cursor.selectionStart());
    if (!same)
        setExtraSelections(hover);
}

bool DocumentView::searchText(const QString &text, const SearchOptions &options)
{
    if (text.isEmpty())
        return false;
    QTextDocument::FindFlags flags;
    if (options.matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (options.wholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!options.down)
        flags |= QTextDocument::FindBackward;
    // When the cursor has a selection, the search starts beyond it, so repeating the call steps
    // from hit to hit. It does not wrap around: at the end it returns false and leaves the caret
    // where it was.
    const QTextCursor found = m_document->find(text, textCursor(), flags);
    if (found.isNull())
        return false;
    setTextCursor(found);
    ensureCursorVisible();
    return true;
}

// Decides the word edges for markSubstring; searchText uses Qt's own rule instead. Here an
// underscore or a code from 128 to 255 ends a word, while any code above 255 belongs to one.
static bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u > 255;
}

// Adds to the marks already there, so several texts can be marked in different colours. The result
// counts only the new marks.
int DocumentView::markSubstring(const QString &text, const QColor &color, bool matchCase, bool wholeWord)
{
    if (text.isEmpty())
        return 0;
    // One matcher for the whole document: its tables are built once.
    const QStringMatcher matcher(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    int count = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        const QString blockText = block.text();
        qsizetype at = matcher.indexIn(blockText);
        if (at < 0)
            continue;
        // The hits of the paragraph, each in the fragment (one formatting)
        // that holds it; a hit across two fragments is not marked.
        const int blockStart = block.position();
        // The fragment iterator only moves forward along with the hits, so each paragraph is
        // walked once. Offsets are relative to the block: with fragments of 4 and 6 characters, a
        // hit at 5 moves the range from 0–4 to 4–10.
        QTextBlock::iterator it = block.begin();
        qsizetype fragmentStart = 0;
        qsizetype fragmentEnd = it.atEnd() ? 0 : it.fragment().length();
        while (at >= 0) {
            while (!it.atEnd() && fragmentEnd <= at) {
                ++it;
                fragmentStart = fragmentEnd;
                fragmentEnd += it.atEnd() ? 0 : it.fragment().length();
            }
            if (it.atEnd())
                break;
            const qsizetype end = at + text.size();
            const QTextCharFormat format = it.fragment().charFormat();
            // A whole word is judged by its neighbours inside the same fragment only, so a change
            // of formatting also counts as a word edge.
            const bool marked = end <= fragmentEnd && !format.isImageFormat()
                && format.objectType() == QTextFormat::NoObject
                && !(wholeWord
                     && ((at > fragmentStart && isWordCharacter(blockText.at(at - 1)))
                         || (end < fragmentEnd && isWordCharacter(blockText.at(end)))));
            if (marked) {
                m_marks.append({blockStart + int(at), blockStart + int(end), color});
                ++count;
            }
            // After a mark the search goes on behind it, so the marks of one call do not overlap:
            // "aa" in "aaa" is marked once. After a rejected hit it goes on one character later,
            // as the next hit may overlap the rejected one.
            at = matcher.indexIn(blockText, marked ? end : at + 1);
        }
    }
    // In document order also after earlier marks of another text.
    const auto byStart = [](const Mark &a, const Mark &b) { return a.start < b.start; };
    // paintSearchMarks finds its first mark by binary search and stops at the first one past the
    // painted part, so this order must hold.
    if (!std::is_sorted(m_marks.cbegin(), m_marks.cend(), byStart))
        std::stable_sort(m_marks.begin(), m_marks.end(), byStart);
    viewport()->update();
    return count;
}

void DocumentView::clearSearchMarks()
{
    if (m_marks.isEmpty())
        return;
    m_marks.clear();
    viewport()->update();
}

void DocumentView::followEdit(int from, int removed, int added)
{
    // A change of formats only (as many characters removed as added) moves nothing.
    if (m_marks.isEmpty() || removed == added)
        return;
    // Positions before the edit stay, those behind the removed text shift, and those inside it
    // fall to its start. With from 10, removed 4 and added 1, position 8 stays 8, 12 becomes 10
    // and 20 becomes 17. The mapping never swaps two positions, so the marks need no new sort.
    const int changedEnd = from + removed;
    auto moved = [&](int position) {
        return position < from ? position : position >= changedEnd ? position + added - removed : from;
    };
    QList<Mark> kept;
    kept.reserve(m_marks.size());
    for (const Mark &mark : std::as_const(m_marks)) {
        const Mark next{moved(mark.start), moved(mark.end), mark.color};
        // A mark whose text was deleted has shrunk to nothing and is dropped.
        if (next.end > next.start)
            kept.append(next);
    }
    m_marks = kept;
}

void DocumentView::paintEvent(QPaintEvent *event)
{
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    {
        // This painter must be gone before QTextEdit paints, since a widget takes one active
        // painter at a time; the inner scope ends it. The background goes first so that the text
        // lands on top.
        QPainter painter(viewport());
        m_document->paintBackground(&painter, viewport()->rect(), scroll);
    }
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    // From here on drawing is in document coordinates, and the clip is shifted to match.
    painter.translate(-scroll);
    const QRectF clip = QRectF(event->rect()).translated(scroll);
    m_document->paintExtras(&painter, clip);
    paintPageBreaks(painter, clip);
    paintSearchMarks(painter, clip);
}

void DocumentView::paintPageBreaks(QPainter &painter, const QRectF &clip) const
{
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    painter.save();
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    // The line of a break stands just above its paragraph or table.
    const auto [from, to] = m_document->paintedRange(clip.adjusted(0, -2, 0, 2));
    for (QTextBlock block = m_document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            const QRectF rect = layout->blockBoundingRect(block);
            if (rect.bottom() >= clip.top() && rect.top() <= clip.bottom())
                painter.drawLine(QPointF(rect.left(), rect.top() + 1), QPointF(rect.right(), rect.top() + 1));
        }
        // A table of the body starts at the first position of its first cell.
        auto *table = qobject_cast<QTextTable *>(m_document->frameAt(block.position()));
        // Every cell's blocks can lead to the same table, so comparing the first position draws
        // its line once. Nested tables fail the parent test.
        if (table && table->parentFrame() == m_document->rootFrame() && table->firstPosition() == block.position()
            && (table->format().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
            const QRectF rect = layout->frameBoundingRect(table);
            painter.drawLine(QPointF(rect.left(), rect.top() - 1), QPointF(rect.right(), rect.top() - 1));
        }
    }
    painter.restore();
}

void DocumentView::paintSearchMarks(QPainter &painter, const QRectF &clip) const
{
    if (m_marks.isEmpty())
        return;
    QAbstractTextDocumentLayout *layout = m_document->documentLayout();
    // Only the marks of the painted part: a mark never leaves its paragraph,
    // and the marks are in document order.
    const auto [from, to] = m_document->paintedRange(clip);
    const auto first = std::lower_bound(m_marks.cbegin(), m_marks.cend(), from,
                                        [](const Mark &mark, int position) { return mark.start < position; });
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (auto it = first; it != m_marks.cend() && it->start <= to; ++it) {
        const Mark &mark = *it;
        const int start = mark.start;
        const int end = mark.end;
        if (end <= start)
            continue;
        const QTextBlock block = m_document->findBlock(start);
        const QTextLayout *textLayout = block.layout();
        if (!textLayout)
            continue;
        const QPointF origin = layout->blockBoundingRect(block).topLeft();
        painter.setPen(QPen(mark.color, 1));
        // A mark that wraps gets one rectangle per line it touches. In a block at 100 with lines
        // of 10 characters, a mark from 108 to 115 gives 108–110 and 110–115.
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            if (lineEnd <= start || lineStart >= end)
                continue;
            // cursorToX takes positions relative to the block, so the block's start is subtracted
            // again.
            const qreal x1 = line.cursorToX(qMax(start, lineStart) - block.position());
            const qreal x2 = line.cursorToX(qMin(end, lineEnd) - block.position());
            painter.drawRect(
                QRectF(origin.x() + x1, origin.y() + line.y(), x2 - x1, line.height()).adjusted(0, 0, -1, -1));
        }
    }
    painter.restore();
}

// Being virtual, it lets a subclass handle clicks on other objects. It returns true only when a
// link or hot picture was followed.
bool DocumentView::clickObject(int position, const QTextCharFormat &format, Qt::KeyboardModifiers modifiers)
{
    const bool follow = !m_linksNeedControl || (modifiers & Qt::ControlModifier);
    if (!follow || !format.isAnchor())
        return false;
    Q_EMIT jumped(m_document->tagOf(format), m_document->itemPosition(position));
    return true;
}

void DocumentView::mousePressEvent(QMouseEvent *event)
{
    // Any other button stores -1, which no valid release position can equal.
    m_pressPosition = event->button() == Qt::LeftButton ? hitPosition(event->position().toPoint()) : -1;
    QTextEdit::mousePressEvent(event);
}

void DocumentView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so the caret and selection are settled before slots of jumped()
    // run.
    QTextEdit::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const int position = hitPosition(event->position().toPoint());
    // Differing positions mean the mouse was dragged to select text, which must not follow a link.
    if (position < 0 || position != m_pressPosition)
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    guarded([&] { clickObject(position, formatAt(position), modifiers); });
}

void DocumentView::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    guarded([&] { updateLinkHover(event->position().toPoint()); });
}

bool DocumentView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The event's position is relative to this widget, while hitPosition expects viewport
        // coordinates.
        const QPoint point = viewport()->mapFrom(this, help->pos());
        QString hint;
        guarded([&] {
            const int position = hitPosition(point);
            if (position < 0)
                return;
            const QTextCharFormat format = formatAt(position);
            if (format.isAnchor())
                hint = m_document->tagOf(format);
            // The provider receives the tag as the default hint. If it throws, the assignment does
            // not happen and the tag is still shown.
            if (m_hintProvider)
                hint = m_hintProvider(m_document->itemPosition(position), hint);
        });
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    return QTextEdit::event(event);
}

// Plain text and HTML are set before the guarded part, so a failed conversion still leaves
// something to paste. Within that part each format is added as soon as it is ready, and those
// added before an exception stay. The caller takes ownership of the result.
QMimeData *DocumentView::createMimeDataFromSelection() const
{
    // QTextEdit's own mime data lists a fixed set of formats, so it cannot carry ours.
    auto *data = new QMimeData;
    const QTextDocumentFragment fragment = textCursor().selection();
    data->setText(fragment.toPlainText());
    data->setHtml(fragment.toHtml());
    guarded([&] {
        const RichDocument selection = selectionDocument();
        data->setData(QString::fromLatin1(NativeMimeType), NativeStream::save(selection));
        // The RTF is written once and offered under both of its MIME names, since programs differ
        // in which they ask for.
        const QByteArray rtf = Rtf::write(selection, rtfWriteOptions());
        data->setData(QStringLiteral("text/rtf"), rtf);
        data->setData(QStringLiteral("application/rtf"), rtf);
        if (selection.itemCount() == 1 && selection.items().first().isPicture())
            data->setImageData(selection.items().first().picture.image());
    });
    return data;
}

} // namespace richtext
