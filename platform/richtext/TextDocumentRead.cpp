/*
 * Turns the content of a QTextDocument back into items, and maps cursor positions to item
 * positions and back. DocumentReader walks frames, blocks and fragments in document order: part
 * reads the root frame or one cell and calls itself for plain nested frames, while each table cell
 * read in full gets a reader of its own. Items and spans are appended in step, so item i of a part
 * belongs to span i, and the position functions rely on that. They read shallowly and rebuild the
 * spans on every call, so they keep no state that an edit could make stale.
 */
#include "platform/richtext/TableFormats.h"
#include "platform/richtext/TextDocument.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace richtext {

// Reads items back from a QTextDocument. Shallow reading leaves the cells of
// tables out and serves to find where items lie.
class DocumentReader
{
public:
    DocumentReader(TextDocument *document, bool shallow)
        : m_document(document)
        , m_shallow(shallow)
    {}

    // Spans pile up in the reader across calls, so spans() matches the returned list only when one
    // reader is used for one outside call.
    QList<Item> part(QTextFrame::iterator begin, QTextFrame::iterator end);
    Item tableOf(QTextTable *table) { return this->table(table); }
    [[nodiscard]] Item pictureOf(const QTextImageFormat &format) const { return picture(format); }
    [[nodiscard]] const QList<ItemSpan> &spans() const { return m_spans; }
    // Called with the share read so far, now and then, at most every
    // PauseEveryMs; the document must stay as it is meanwhile.
    void setPause(std::function<void(double done)> pause)
    {
        m_pause = std::move(pause);
        m_sincePause.start();
    }

    static constexpr int PauseEveryMs = 30;

private:
    // One step of the frame iterator: frame is set for a table or other nested frame, otherwise it
    // is null and block holds the paragraph.
    struct Child
    {
        QTextBlock block;
        QTextFrame *frame = nullptr;
    };

    void paragraph(const QTextBlock &block, QList<Item> &out);
    void fragment(const QTextFragment &fragment, QList<Item> &out, qsizetype contentStart, int blockNumber);
    void floatingFrame(QTextFrame *frame);
    Item table(QTextTable *table);
    Item picture(const QTextImageFormat &format) const;
    Item listMarker(const QTextList *list);
    void add(QList<Item> &out, Item item, int start, int end, int blockNumber, QTextTable *table = nullptr);
    void paused(const QTextBlock &block);

    TextDocument *m_document;
    bool m_shallow;
    // Runs parallel to the items of the part being read, including those from plain nested frames;
    // fragment() takes its last entry to be the span of out.last().
    QList<ItemSpan> m_spans;
    // Floating pictures met between paragraphs wait here until the next paragraph takes them in or
    // the part ends.
    QList<std::pair<Item, ItemSpan>> m_floats;
    std::function<void(double done)> m_pause;
    QElapsedTimer m_sincePause;
    int m_untilClock = 0;
};

void DocumentReader::paused(const QTextBlock &block)
{
    // The clock is read every few hundred paragraphs only.
    constexpr int ParagraphsBetweenClocks = 256;
    // Without a callback nothing is counted. With one, 255 calls return here and the 256th goes on
    // to the clock, after which counting starts again even if no pause is due yet.
    if (!m_pause || ++m_untilClock < ParagraphsBetweenClocks)
        return;
    m_untilClock = 0;
    if (m_sincePause.elapsed() < PauseEveryMs)
        return;
    // A block starting at position 500 of 2000 characters reports 0.25. The timer restarts after
    // the callback returns, so time spent inside it does not count towards the next interval.
    m_pause(double(block.position()) / std::max(1, m_document->characterCount()));
    m_sincePause.restart();
}

void DocumentReader::add(QList<Item> &out, Item item, int start, int end, int blockNumber, QTextTable *table)
{
    out.append(std::move(item));
    // The kind is read from the stored item because the parameter has already been moved from.
    m_spans.append({out.last().kind, start, end, blockNumber, table});
}

QList<Item> DocumentReader::part(QTextFrame::iterator begin, QTextFrame::iterator end)
{
    // The children are gathered before any is read, because the test for Phantom blocks needs the
    // neighbours on both sides.
    QList<Child> children;
    for (QTextFrame::iterator it = begin; it != end; ++it) {
        if (QTextFrame *frame = it.currentFrame())
            children.append({QTextBlock(), frame});
        else
            children.append({it.currentBlock(), nullptr});
    }
    QList<Item> out;
    for (qsizetype i = 0; i < children.size(); ++i) {
        const Child &child = children.at(i);
        if (child.frame) {
            if (auto *table = qobject_cast<QTextTable *>(child.frame)) {
                const int blockNumber = m_document->findBlock(table->firstPosition()).blockNumber();
                // The span reaches one position beyond the first and last cell positions, so it
                // covers the frame's own boundary characters. The table pointer lets cellSteps and
                // documentPosition find the table again.
                add(out, this->table(table), table->firstPosition() - 1, table->lastPosition() + 1, blockNumber, table);
            } else if (child.frame->frameFormat().boolProperty(TextProperty::FloatPicture)) {
                floatingFrame(child.frame);
            } else {
                // The recursive call appends its spans to the same m_spans, so splicing its items
                // in here keeps both lists in step.
                out.append(part(child.frame->begin(), child.frame->end()));
            }
            continue;
        }
        const QTextBlock &block = child.block;
        const bool beforeFrame = i + 1 < children.size() && children.at(i + 1).frame;
        const bool lastAfterFrame = i + 1 == children.size() && i > 0 && children.at(i - 1).frame;
        // A Phantom block is dropped while it is empty (length 1 is just the block separator) and
        // stands before a frame, or last after one. Once it holds text it is read as a normal
        // paragraph.
        if (block.length() == 1 && block.blockFormat().boolProperty(TextProperty::Phantom)
            && (beforeFrame || lastAfterFrame))
            continue;
        paragraph(block, out);
    }
    // Floats with no paragraph after them would be lost, so they form a closing paragraph of their
    // own. The check for an empty list also guarantees that out[first] exists.
    if (!m_floats.isEmpty()) {
        const qsizetype first = out.size();
        for (auto &[item, span] : m_floats) {
            out.append(item);
            m_spans.append(span);
        }
        m_floats.clear();
        out[first].newParagraph = true;
    }
    return out;
}

// Collects the pictures of a floating frame without adding them to the output yet. Anything else
// in the frame is passed over.
void DocumentReader::floatingFrame(QTextFrame *frame)
{
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        const QTextBlock block = it.currentBlock();
        for (QTextBlock::iterator fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment f = fragment.fragment();
            if (!f.isValid() || !f.charFormat().isImageFormat())
                continue;
            // Neighbouring image characters with equal formats share one fragment, so a fragment
            // of length 3 stands for three pictures, each with a span of one character.
            for (int i = 0; i < f.length(); ++i) {
                Item item = picture(f.charFormat().toImageFormat());
                // The side comes from the frame, overriding the alignment that picture() derived
                // from the character format.
                item.vAlign
                    = frame->frameFormat().position() == QTextFrameFormat::FloatRight ? VAlign::Right : VAlign::Left;
                m_floats.append(
                    {item, ItemSpan{item.kind, f.position() + i, f.position() + i + 1, block.blockNumber(), nullptr}});
            }
        }
    }
}

// A picture given only one side of its size (an HTML <img> with a width
// alone) is shown with the other side that keeps its proportions.
static void keepProportions(Item &item)
{
    // Both sides given, or neither, leaves the size alone; past this point exactly one side is
    // above zero.
    if ((item.width > 0) == (item.height > 0))
        return;
    const QSize natural = item.picture.size();
    if (natural.width() <= 0 || natural.height() <= 0)
        return;
    // For a 320 by 200 picture with a width of 160, the height becomes 160 * 200 / 320 = 100. The
    // product is formed in 64 bits so large sizes do not overflow, and the result is at least 1.
    if (item.width > 0)
        item.height = qMax(1, int(qint64(item.width) * natural.height() / natural.width()));
    else
        item.width = qMax(1, int(qint64(item.height) * natural.width() / natural.height()));
}

Item DocumentReader::picture(const QTextImageFormat &format) const
{
    Item item;
    item.kind = format.boolProperty(TextProperty::HotPicture) ? ItemKind::HotPicture : ItemKind::Picture;
    item.picture = m_document->picture(format.name());
    // PictureVAlign marks a format that carries the item's own size and alignment, which are taken
    // as stored. Other image formats have their Qt size rounded and their Qt alignment mapped.
    if (format.hasProperty(TextProperty::PictureVAlign)) {
        item.width = format.intProperty(TextProperty::PictureWidth);
        item.height = format.intProperty(TextProperty::PictureHeight);
        // The stored number is clamped before the cast, so it cannot become a value beyond
        // VAlign::Right.
        item.vAlign = VAlign(qBound(0, format.intProperty(TextProperty::PictureVAlign), int(VAlign::Right)));
    } else {
        item.width = qMax(0, qRound(format.width()));
        item.height = qMax(0, qRound(format.height()));
        switch (format.verticalAlignment()) {
        case QTextCharFormat::AlignMiddle:
            item.vAlign = VAlign::AbsMiddle;
            break;
        case QTextCharFormat::AlignTop:
            item.vAlign = VAlign::AbsTop;
            break;
        case QTextCharFormat::AlignBottom:
            item.vAlign = VAlign::AbsBottom;
            break;
        default:
            item.vAlign = VAlign::Baseline;
            break;
        }
    }
    // A missing picture gets a placeholder of the format's size, and the item's own width and
    // height stay as read, because there is no natural size to complete them from.
    if (item.picture.isNull())
        item.picture = Picture::placeholder(QSize(qRound(format.width()), qRound(format.height())));
    else if (!format.hasProperty(TextProperty::PictureVAlign))
        keepProportions(item);
    item.tag = m_document->tagOf(format);
    item.name = format.stringProperty(TextProperty::ItemName);
    return item;
}

static ListLevel levelOf(const QTextListFormat &format)
{
    ListLevel level;
    switch (format.style()) {
    case QTextListFormat::ListCircle:
        level.text = QStringLiteral("\u25e6");
        break;
    case QTextListFormat::ListSquare:
        level.text = QStringLiteral("\u25aa");
        break;
    case QTextListFormat::ListDecimal:
        level.kind = ListKind::Decimal;
        break;
    case QTextListFormat::ListLowerAlpha:
        level.kind = ListKind::LowerAlpha;
        break;
    case QTextListFormat::ListUpperAlpha:
        level.kind = ListKind::UpperAlpha;
        break;
    case QTextListFormat::ListLowerRoman:
        level.kind = ListKind::LowerRoman;
        break;
    case QTextListFormat::ListUpperRoman:
        level.kind = ListKind::UpperRoman;
        break;
    default:
        break;
    }
    // Numbered levels keep a pattern in which %1 stands for the number: prefix "(" and suffix ")"
    // give "(%1)". A suffix set to empty is respected; the full stop is used when the property is
    // absent.
    if (level.kind != ListKind::Bullet) {
        const QString suffix
            = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix() : QStringLiteral(".");
        level.text = format.numberPrefix() + QStringLiteral("%1") + suffix;
    }
    return level;
}

// Finds the list style and level for a list. It may add a style to the document's style sheet, so
// reading is not free of side effects.
Item DocumentReader::listMarker(const QTextList *list)
{
    const QTextListFormat format = list->format();
    StyleSheet &styles = m_document->styles();
    // Qt indents count from 1 and levels from 0, so indent 1 becomes level 0. The clamp keeps the
    // level within 0 to 8.
    const int level = qBound(0,
                             format.hasProperty(TextProperty::ListLevel) ? format.intProperty(TextProperty::ListLevel)
                                                                         : format.indent() - 1,
                             8);
    const int named = format.intProperty(TextProperty::ListStyleNo);
    // intProperty gives 0 for a missing property, which could pass as a style number, so presence
    // is tested as well as validity.
    if (format.hasProperty(TextProperty::ListStyleNo) && styles.listStyles.isValid(named))
        return Item::makeListMarker(named, level);
    ListStyle style;
    // The style needs an entry for each level up to the one used, so level 2 gets three entries,
    // all built from this list's format.
    for (int i = 0; i <= level; ++i)
        style.levels.append(levelOf(format));
    return Item::makeListMarker(styles.listStyles.findOrAppend(style), level);
}

// Appends the items of one block. A LineMarker block that also has content yields two paragraphs,
// first the line and then the content.
void DocumentReader::paragraph(const QTextBlock &block, QList<Item> &out)
{
    paused(block);
    const QTextBlockFormat format = block.blockFormat();
    const int blockNumber = block.blockNumber();
    const int paraStyle = format.boolProperty(TextProperty::LineMarker)
        ? qBound(0, format.intProperty(TextProperty::ParaStyleNo), m_document->styles().paraStyles.count() - 1)
        : m_document->resolveParaStyle(format);
    const bool pageBreak = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;

    bool pageBreakPending = pageBreak;
    // Marks the items from first on as one paragraph. The page break goes to the first paragraph
    // finished and is then cleared, so content after a LineMarker line does not break the page
    // again.
    auto finishParagraph = [&](qsizetype first) {
        if (first >= out.size())
            return;
        out[first].newParagraph = true;
        out[first].pageBreakBefore = pageBreakPending;
        pageBreakPending = false;
        for (qsizetype i = first; i < out.size(); ++i) {
            out[i].paraStyle = paraStyle;
            if (i > first)
                out[i].newParagraph = false;
        }
    };

    qsizetype first = out.size();
    // An empty block with a ruler width, as Qt makes for an HTML <hr>, becomes a plain line with a
    // span of zero length.
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) && block.length() == 1) {
        add(out, Item::makeLine(), block.position(), block.position(), blockNumber);
        finishParagraph(first);
        return;
    }
    if (format.boolProperty(TextProperty::LineMarker)) {
        const QColor color = format.colorProperty(TextProperty::LineColor);
        Item line = Item::makeLine(
            color, format.intProperty(TextProperty::LineWidth),
            BreakStyle(qBound(0, format.intProperty(TextProperty::LineStyle), int(BreakStyle::Dashed))));
        line.tag = format.stringProperty(TextProperty::Tag);
        // This span covers the whole block up to its separator, so it overlaps the spans of any
        // content read after it.
        add(out, line, block.position(), block.position() + block.length() - 1, blockNumber);
        finishParagraph(first);
        if (block.length() == 1)
            return;
        first = out.size();
    }

    if (const QTextList *list = block.textList())
        add(out, listMarker(list), block.position(), block.position(), blockNumber);
    // Waiting floats go between the list marker and the text. Their spans keep the position and
    // block number of the frame they came from, not of this block.
    for (auto &[item, span] : m_floats) {
        out.append(item);
        m_spans.append(span);
    }
    m_floats.clear();

    // Marks where the block's own content begins, so that text is not joined to anything before it
    // and an empty block can be recognised.
    const qsizetype contentStart = out.size();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().isValid())
            fragment(it.fragment(), out, contentStart, blockNumber);
    }
    // An empty paragraph still needs an item to carry its style, so it gets an empty text with a
    // span of zero length.
    if (out.size() == contentStart) {
        const QTextCharFormat blockChar = block.charFormat();
        add(out, Item::makeText(QString(), m_document->resolveTextStyle(blockChar), m_document->tagOf(blockChar)),
            block.position(), block.position(), blockNumber);
    }
    finishParagraph(first);
}

// The items of one fragment: its pictures or check boxes, or its text in runs
// (joined to the run before when that has the same style and tag) and tabs.
void DocumentReader::fragment(const QTextFragment &fragment, QList<Item> &out, qsizetype contentStart, int blockNumber)
{
    const QTextCharFormat charFormat = fragment.charFormat();
    const QString text = fragment.text();
    const int position = fragment.position();
    if (charFormat.isImageFormat()) {
        for (int i = 0; i < text.size(); ++i)
            add(out, picture(charFormat.toImageFormat()), position + i, position + i + 1, blockNumber);
        return;
    }
    if (charFormat.objectType() == TextObject::CheckBox) {
        for (int i = 0; i < text.size(); ++i) {
            Item box = Item::makeCheckBox(charFormat.boolProperty(TextProperty::Checked));
            box.tag = charFormat.stringProperty(TextProperty::Tag);
            box.name = charFormat.stringProperty(TextProperty::ItemName);
            add(out, box, position + i, position + i + 1, blockNumber);
        }
        return;
    }
    const int style = m_document->resolveTextStyle(charFormat);
    const QString tag = m_document->tagOf(charFormat);
    int runStart = 0;
    // Emits the text from runStart up to endIndex and does nothing for an empty run, as between
    // two tabs in a row. It leaves runStart alone; the loop moves it past the separator.
    auto flush = [&](int endIndex) {
        if (endIndex <= runStart)
            return;
        const QString run = text.mid(runStart, endIndex - runStart);
        // Fragments may differ in properties that affect neither style nor tag, and such
        // neighbours become one item. The position test keeps runs apart when a character between
        // them was left out.
        if (out.size() > contentStart && out.last().kind == ItemKind::Text && out.last().textStyle == style
            && out.last().tag == tag && m_spans.last().end == position + runStart) {
            out.last().text += run;
            m_spans.last().end = position + endIndex;
        } else {
            add(out, Item::makeText(run, style, tag), position + runStart, position + endIndex, blockNumber);
        }
    };
    // The text "ab", a tab and "cd" at position 10 give a text with span 10 to 12, a tab 12 to 13
    // and a text 13 to 15. Object replacement characters split the run and yield no item.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\t') {
            flush(i);
            Item tab = Item::makeTab(style);
            tab.tag = tag;
            add(out, tab, position + i, position + i + 1, blockNumber);
            runStart = i + 1;
        } else if (c == QChar::ObjectReplacementCharacter) {
            flush(i);
            runStart = i + 1;
        }
    }
    flush(int(text.size()));
}

Item DocumentReader::table(QTextTable *table)
{
    const QTextTableFormat format = table->format();
    Table model(table->rows(), table->columns());
    model.properties() = tablePropertiesOf(format);
    const QList<QTextLength> columns = format.columnWidthConstraints();
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            TableCell *target = model.cell(r, c);
            // For a place covered by a merged cell, cellAt returns that merged cell, whose row or
            // column then differs. Such places keep a span of 1 and are not read, so the content
            // appears once.
            if (!cell.isValid() || cell.row() != r || cell.column() != c) {
                target->rowSpan = 1;
                target->colSpan = 1;
                continue;
            }
            target->rowSpan = cell.rowSpan();
            target->colSpan = cell.columnSpan();
            readCellFormat(cell.format().toTableCellFormat(),
                           c < columns.size() ? columns.at(c) : QTextLength(QTextLength::VariableLength, 0), *target);
            if (!m_shallow) {
                // A separate reader keeps the cell's spans out of this part's list. It has no
                // pause callback, so paragraphs in tables do not count towards pauses.
                DocumentReader inner(m_document, false);
                target->items = inner.part(cell.begin(), cell.end());
                // Keeps at least one item in each cell that is read in full.
                if (target->items.isEmpty())
                    target->items.append(Item::makeText(QString()));
            }
        }
    }
    model.normalize();
    Item item = Item::makeTable(model);
    const int paraStyle = format.intProperty(TextProperty::TableParaStyle);
    // A missing or unknown style number falls back to 0.
    item.paraStyle = m_document->styles().paraStyles.isValid(paraStyle) ? paraStyle : 0;
    item.tag = format.stringProperty(TextProperty::Tag);
    item.pageBreakBefore = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    return item;
}

RichDocument TextDocument::toRichDocument(const std::function<void(double done)> &pause)
{
    DocumentReader reader(this, false);
    if (pause)
        reader.setPause(pause);
    QList<Item> items = reader.part(rootFrame()->begin(), rootFrame()->end());
    // The styles are handed over after reading, because listMarker may have appended list styles
    // that the items refer to by number.
    RichDocument document(m_styles);
    document.layout() = m_layout;
    document.items() = std::move(items);
    return document;
}

Item TextDocument::tableItem(QTextTable *table)
{
    DocumentReader reader(this, false);
    return reader.tableOf(table);
}

Item TextDocument::pictureItem(const QTextImageFormat &format)
{
    return DocumentReader(this, true).pictureOf(format);
}

// Inserts the selection into a temporary document and reads that as a whole. Styles and pictures
// are set there first, so the style numbers and picture names in the formats can be resolved.
RichDocument TextDocument::selectionToRichDocument(const QTextCursor &cursor)
{
    TextDocument copy;
    copy.m_styles = m_styles;
    copy.m_pictures = m_pictures;
    copy.m_layout = m_layout;
    QTextCursor target(&copy);
    target.insertFragment(cursor.selection());
    // A fragment keeps the format of its first block only when that block
    // is selected from its start, and even then it is not applied to the
    // block it is inserted into.
    const QTextBlock first = findBlock(cursor.selectionStart());
    // The block format is carried over when the selection begins exactly at the block's start. A
    // complex selection, which covers table cells, is left out.
    if (first.position() == cursor.selectionStart() && !cursor.hasComplexSelection()) {
        QTextCursor head(&copy);
        head.setBlockFormat(first.blockFormat());
        head.setBlockCharFormat(first.charFormat());
    }
    return copy.toRichDocument();
}

// Gives the innermost table around a position, or null outside tables. The position is clamped
// because the last one a cursor can take is characterCount() - 1.
static QTextTable *tableAround(QTextDocument *document, int position)
{
    QTextCursor cursor(document);
    cursor.setPosition(qBound(0, position, document->characterCount() - 1));
    return cursor.currentTable();
}

// Reads the innermost part around the position: the content of its cell, or the root frame outside
// tables. Tables within that part appear as one item each, without cell contents.
std::pair<QList<Item>, QList<ItemSpan>> TextDocument::partItems(int position)
{
    DocumentReader reader(this, true);
    QList<Item> items;
    if (QTextTable *table = tableAround(this, position)) {
        const QTextTableCell cell = table->cellAt(position);
        items = reader.part(cell.begin(), cell.end());
    } else {
        items = reader.part(rootFrame()->begin(), rootFrame()->end());
    }
    return {std::move(items), reader.spans()};
}

QList<ItemSpan> TextDocument::partSpans(int position)
{
    return partItems(position).second;
}

// Lists the cells to enter to reach a position, outermost first, and nothing outside tables. A
// position in cell (2, 1) of a table inside cell (0, 3) of another gives the step for (0, 3) and
// then the one for (2, 1).
QList<CellStep> TextDocument::cellSteps(int position)
{
    position = qBound(0, position, characterCount() - 1);
    QList<CellStep> steps;
    for (QTextTable *table = tableAround(this, position); table;) {
        const QTextTableCell cell = table->cellAt(position);
        // The place just before a table's first cell lies in the part around the table, so reading
        // there finds the table among its siblings and leads on to the parent table.
        const int before = table->firstPosition() - 1;
        const QList<ItemSpan> outer = partSpans(before);
        int index = -1;
        for (qsizetype i = 0; i < outer.size(); ++i) {
            if (outer.at(i).table == table) {
                index = int(i);
                break;
            }
        }
        steps.prepend({index, cell.row(), cell.column()});
        QTextCursor probe(this);
        probe.setPosition(before);
        QTextTable *parent = probe.currentTable();
        table = parent;
    }
    return steps;
}

// Maps a cursor position to cell path, item and offset. Text offsets count from 1, so position 12
// in a text spanning 10 to 15 has offset 3; other items have 0 before and 1 after.
ItemPosition TextDocument::itemPosition(int position)
{
    position = qBound(0, position, characterCount() - 1);
    ItemPosition result;
    result.cells = cellSteps(position);
    const QList<ItemSpan> spans = partSpans(position);
    const int blockNumber = findBlock(position).blockNumber();
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const ItemSpan &span = spans.at(i);
        if (span.kind == ItemKind::ListMarker || span.blockNumber != blockNumber)
            continue;
        // Both ends count as inside, so a position between two items goes to the earlier one. List
        // markers were skipped above because they would claim the start of the paragraph.
        if (span.start <= position && position <= span.end) {
            result.item = int(i);
            if (span.kind == ItemKind::Text)
                result.offset = 1 + position - span.start;
            else
                result.offset = position > span.start ? 1 : 0;
            return result;
        }
    }
    // If no span holds the position, the first item of the same block is used, which may be a list
    // marker. Without one, the result carries just the cell path.
    for (qsizetype i = 0; i < spans.size(); ++i) {
        if (spans.at(i).blockNumber == blockNumber) {
            result.item = int(i);
            result.offset = 0;
            return result;
        }
    }
    return result;
}

// Reverses itemPosition by following the cell path from position 0 inwards. Returns -1 when a step
// does not name a table, a cell does not exist or the item index is out of range.
int TextDocument::documentPosition(const ItemPosition &position)
{
    int at = 0;
    for (const CellStep &step : position.cells) {
        const QList<ItemSpan> spans = partSpans(at);
        if (step.tableItem < 0 || step.tableItem >= spans.size() || !spans.at(step.tableItem).table)
            return -1;
        const QTextTableCell cell = spans.at(step.tableItem).table->cellAt(step.row, step.column);
        if (!cell.isValid())
            return -1;
        // The next round reads the part around this position, which takes it into the cell just
        // entered.
        at = cell.firstPosition();
    }
    const QList<ItemSpan> spans = partSpans(at);
    if (position.item < 0 || position.item >= spans.size())
        return -1;
    const ItemSpan &span = spans.at(position.item);
    // Offset 3 in a text spanning 10 to 15 gives 10 + 3 - 1 = 12. Offsets outside the text are
    // pulled to its nearest end.
    if (span.kind == ItemKind::Text)
        return qBound(span.start, span.start + position.offset - 1, span.end);
    return position.offset <= 0 ? span.start : span.end;
}

} // namespace richtext
