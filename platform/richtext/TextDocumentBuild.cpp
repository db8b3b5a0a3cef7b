/*
 * Turns model items into QTextDocument content, either filling a whole document, inserting at a
 * cursor or replacing a table. The public TextDocument methods prepare style tables and the edit
 * block, then hand the items to a DocumentBuilder, which cuts them into paragraphs and writes each
 * at its own cursor. Two flags carry the state between steps: whether the current block may be
 * taken over, and whether the first paragraph continues existing text. Table cells are filled by
 * nested builders. Style numbers in the items must already refer to this document's tables,
 * because formats are looked up there.
 */
#include "platform/richtext/TableFormats.h"
#include "platform/richtext/TextDocument.h"

#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace richtext {

// Writes items into a QTextDocument at a cursor. A fresh block is an empty
// block that the next paragraph can take over; QTextDocument leaves one before
// and after every frame.
class DocumentBuilder
{
public:
    // With fresh set, the caller promises that the cursor stands in an empty block that may be
    // taken over. m_fresh and m_continueFirst are never both true, here or later; with both false,
    // the next paragraph gets a new block.
    DocumentBuilder(TextDocument *document, const QTextCursor &cursor, bool fresh)
        : m_document(document)
        , m_cursor(cursor)
        , m_fresh(fresh)
        , m_continueFirst(!fresh)
    {
        // Inserting into an empty paragraph replaces it.
        if (m_continueFirst && !m_cursor.hasSelection() && m_cursor.block().length() == 1) {
            // The length of a block counts its separator, so 1 means an empty paragraph.
            m_continueFirst = false;
            m_fresh = true;
        }
    }

    void buildPart(const QList<Item> &items);
    [[nodiscard]] const QTextCursor &cursor() const { return m_cursor; }

private:
    void paragraph(const QList<Item> &items, qsizetype first, qsizetype last);
    void line(const Item &item);
    void table(const Item &item);
    void floatingPicture(const Item &item);
    void startBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat);
    void markPhantom();
    void joinList(const Item &marker);
    const QTextCharFormat &textFormat(int textStyle, const QString &tag);
    const QTextBlockFormat &paragraphFormat(int paraStyle);

    TextDocument *m_document;
    QTextCursor m_cursor;
    bool m_fresh;
    // Inserting into existing text: the first paragraph continues the one at
    // the cursor.
    bool m_continueFirst;
    // Set together with m_fresh after a table or a floating picture. At the end of a part it tells
    // a leftover block behind a frame, which becomes a phantom, from the block of an empty cell,
    // which stays an ordinary paragraph.
    bool m_afterFrame = false;
    // Lists by list style and level, so that later markers with the same pair join the same list
    // and its numbering goes on.
    QHash<QPair<int, int>, QTextList *> m_lists;
    // Formats already made, by style number and tag. They are not refreshed, so a style must not
    // change while a builder is at work.
    QHash<QPair<int, QString>, QTextCharFormat> m_formats;
    QHash<int, QTextBlockFormat> m_blockFormats;
};

const QTextBlockFormat &DocumentBuilder::paragraphFormat(int paraStyle)
{
    auto found = m_blockFormats.find(paraStyle);
    if (found == m_blockFormats.end())
        found = m_blockFormats.insert(paraStyle, m_document->blockFormat(paraStyle));
    return *found;
}

// The reference points into the hash and holds only until the next insertion there. buildPart()
// may keep one across paragraphFormat(), since that fills a different hash.
const QTextCharFormat &DocumentBuilder::textFormat(int textStyle, const QString &tag)
{
    const QPair<int, QString> key(textStyle, tag);
    auto found = m_formats.find(key);
    if (found == m_formats.end())
        found = m_formats.insert(key, m_document->charFormat(textStyle, tag));
    return *found;
}

// Tables and breaks form a group of their own in buildPart(), whatever their newParagraph flag
// says.
static bool standsAlone(const Item &item)
{
    return item.kind == ItemKind::Table || item.kind == ItemKind::Break;
}

static bool isFloating(const Item &item)
{
    return item.isPicture() && (item.vAlign == VAlign::Left || item.vAlign == VAlign::Right);
}

// A paragraph of one text item and nothing else, of the style of the one
// before it: such paragraphs are written together.
static bool continuesRun(const Item &item, const Item &head)
{
    // The whole run shares one block format and one character format, so style and tag must match,
    // and a page break would be repeated on every paragraph of it.
    return item.kind == ItemKind::Text && item.newParagraph && !item.pageBreakBefore && item.paraStyle == head.paraStyle
        && item.textStyle == head.textStyle && item.tag == head.tag;
}

// Cuts the items into groups [first, i) and writes each as one paragraph, table or line. An empty
// list writes nothing.
void DocumentBuilder::buildPart(const QList<Item> &items)
{
    qsizetype first = 0;
    // Starts at 1 because item 0 opens the first group even without newParagraph; i reaches
    // items.size() to close the last one.
    for (qsizetype i = 1; i <= items.size(); ++i) {
        // For text, text, table, text, where only the table stands alone and no item is marked
        // newParagraph, the groups are [0, 2), [2, 3) and [3, 4).
        if (i == items.size() || items.at(i).newParagraph || standsAlone(items.at(i)) || standsAlone(items.at(i - 1))) {
            // Plain paragraphs that follow a plain one of the same style go
            // in with one insertion, as plain text does, not one each.
            const Item &head = items.at(first);
            qsizetype end = i;
            // Comparing the head with itself tests only its kind and flags. A fresh or continued
            // block needs the handling in startBlock() first, so of 1000 equal plain paragraphs in
            // an empty document the first goes through paragraph() and the other 999 go in
            // together. The look at the item after each candidate keeps out paragraphs that have
            // further items.
            if (i - first == 1 && continuesRun(head, head) && !m_fresh && !m_continueFirst)
                while (end < items.size() && continuesRun(items.at(end), head)
                       && (end + 1 == items.size() || items.at(end + 1).newParagraph || standsAlone(items.at(end + 1))))
                    ++end;
            if (end > i) {
                QString text = head.text;
                for (qsizetype j = first + 1; j < end; ++j) {
                    text += QChar::ParagraphSeparator;
                    text += items.at(j).text;
                }
                const QTextCharFormat &format = textFormat(head.textStyle, head.tag);
                startBlock(paragraphFormat(head.paraStyle), format);
                // Each separator in the text starts a new block with the block format that
                // startBlock() has just set.
                m_cursor.insertText(text, format);
                first = end;
                // The loop's increment moves i to end + 1, the earliest place where the group
                // starting at end can close.
                i = end;
                continue;
            }
            paragraph(items, first, i);
            first = i;
        }
    }
    // No paragraph took over the block behind the last frame, so it is marked as not belonging to
    // the model.
    if (m_fresh && m_afterFrame)
        markPhantom();
}

// Marks the current block as a phantom unless it holds text. A paragraph that takes the block over
// later replaces the whole block format, and the mark with it.
void DocumentBuilder::markPhantom()
{
    if (m_cursor.block().length() > 1)
        return;
    QTextBlockFormat format;
    format.setProperty(TextProperty::Phantom, true);
    m_cursor.setBlockFormat(format);
}

// Gives the next paragraph its block in one of three ways: continue the one at the cursor, take
// over a fresh block, or insert a new one. Afterwards neither flag is set, so the following
// paragraph inserts a block.
void DocumentBuilder::startBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
{
    if (m_continueFirst) {
        m_continueFirst = false;
        // The existing paragraph keeps its block format; only the character format for what is
        // typed or inserted next changes.
        m_cursor.setCharFormat(charFormat);
        return;
    }
    if (m_fresh) {
        m_cursor.setBlockFormat(format);
        // The first block of a table cell holds the cell's spans in its format.
        QTextCharFormat blockChar = charFormat;
        // Read before the format is replaced below; otherwise the spans that mergeCells() stored
        // would be lost.
        const QTextCharFormat old = m_cursor.blockCharFormat();
        for (const int property : {int(QTextFormat::TableCellRowSpan), int(QTextFormat::TableCellColumnSpan)}) {
            if (old.hasProperty(property))
                blockChar.setProperty(property, old.property(property));
        }
        m_cursor.setBlockCharFormat(blockChar);
    } else {
        m_cursor.insertBlock(format, charFormat);
    }
    m_fresh = false;
    m_afterFrame = false;
}

void DocumentBuilder::paragraph(const QList<Item> &items, qsizetype first, qsizetype last)
{
    const Item &head = items.at(first);
    if (head.kind == ItemKind::Table) {
        table(head);
        return;
    }
    if (head.kind == ItemKind::Break) {
        line(head);
        return;
    }
    // Floating pictures go into frames ahead of the paragraph, so this must run before
    // startBlock(); the paragraph then takes over the block behind the last frame. The loop that
    // writes the contents skips them.
    for (qsizetype i = first; i < last; ++i) {
        if (isFloating(items.at(i)))
            floatingPicture(items.at(i));
    }
    QTextBlockFormat format = paragraphFormat(head.paraStyle);
    if (head.pageBreakBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // The block's character format comes from the first text item, even an empty one, so an empty
    // paragraph keeps its text style. Without a text item it is style 0.
    int blockStyle = 0;
    QString blockTag;
    for (qsizetype i = first; i < last; ++i) {
        if (items.at(i).isText()) {
            blockStyle = items.at(i).textStyle;
            blockTag = items.at(i).tag;
            break;
        }
    }
    startBlock(format, textFormat(blockStyle, blockTag));
    for (qsizetype i = first; i < last; ++i) {
        const Item &item = items.at(i);
        switch (item.kind) {
        case ItemKind::Text:
            if (!item.text.isEmpty())
                m_cursor.insertText(item.text, textFormat(item.textStyle, item.tag));
            break;
        case ItemKind::Tab:
            m_cursor.insertText(QStringLiteral("\t"), textFormat(item.textStyle, item.tag));
            break;
        case ItemKind::Picture:
        case ItemKind::HotPicture:
            if (!isFloating(item))
                m_cursor.insertImage(m_document->pictureFormat(item));
            break;
        case ItemKind::CheckBox:
            // QTextDocument shows an inline object as one replacement character, and the format
            // says which object it is.
            m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), m_document->checkBoxFormat(item));
            break;
        case ItemKind::ListMarker:
            // A marker counts only as the first item of its paragraph; elsewhere it writes
            // nothing.
            if (i == first)
                joinList(item);
            break;
        case ItemKind::Break:
        case ItemKind::Table:
            break;
        }
    }
}

static QTextListFormat::Style qtListStyle(const ListLevel &level)
{
    switch (level.kind) {
    case ListKind::Bullet:
        if (level.text == QStringLiteral("\u25e6") || level.text == QStringLiteral("o"))
            return QTextListFormat::ListCircle;
        if (level.text == QStringLiteral("\u25aa") || level.text == QStringLiteral("\u25a0"))
            return QTextListFormat::ListSquare;
        return QTextListFormat::ListDisc;
    case ListKind::Decimal:
        return QTextListFormat::ListDecimal;
    case ListKind::LowerAlpha:
        return QTextListFormat::ListLowerAlpha;
    case ListKind::UpperAlpha:
        return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerRoman:
        return QTextListFormat::ListLowerRoman;
    case ListKind::UpperRoman:
        return QTextListFormat::ListUpperRoman;
    }
    return QTextListFormat::ListDisc;
}

// Puts the current block into the list for the marker's style and level, creating the list on
// first use. With an invalid style number the block stays outside any list.
void DocumentBuilder::joinList(const Item &marker)
{
    const StyleSheet &styles = m_document->styles();
    if (!styles.listStyles.isValid(marker.listStyle))
        return;
    const QPair<int, int> key(marker.listStyle, marker.listLevel);
    if (QTextList *list = m_lists.value(key)) {
        list->add(m_cursor.block());
        return;
    }
    const ListLevel level = styles.listStyles.at(marker.listStyle).level(marker.listLevel);
    QTextListFormat format;
    format.setStyle(qtListStyle(level));
    // Level 0 gets indent 1, level 1 indent 2.
    format.setIndent(marker.listLevel + 1);
    if (level.kind != ListKind::Bullet) {
        // The text around %1 becomes prefix and suffix: "(%1)" gives "(" and ")", "%1." gives no
        // prefix and ".". Without %1 both are set empty, since Qt would add a dot by default when
        // no suffix is set.
        const qsizetype at = level.text.indexOf(QLatin1String("%1"));
        format.setNumberPrefix(at > 0 ? level.text.left(at) : QString());
        format.setNumberSuffix(at >= 0 ? level.text.mid(at + 2) : QString());
    }
    format.setProperty(TextProperty::ListStyleNo, marker.listStyle);
    format.setProperty(TextProperty::ListLevel, marker.listLevel);
    m_lists.insert(key, m_cursor.createList(format));
}

// Writes a horizontal line as an empty block whose format carries the line's properties.
void DocumentBuilder::line(const Item &item)
{
    QTextBlockFormat format = m_document->blockFormat(item.paraStyle);
    if (item.pageBreakBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    format.setProperty(TextProperty::LineMarker, true);
    if (item.lineColor.isValid())
        format.setProperty(TextProperty::LineColor, item.lineColor);
    format.setProperty(TextProperty::LineWidth, item.lineWidth);
    format.setProperty(TextProperty::LineStyle, int(item.lineStyle));
    if (!item.tag.isEmpty())
        format.setProperty(TextProperty::Tag, item.tag);
    // The block is 8 higher than the line but at least 12: width 2 gives 12, width 10 gives 18.
    format.setLineHeight(qMax(item.lineWidth + 8, 12), QTextBlockFormat::FixedHeight);
    // A line never continues existing text; with the flag cleared, startBlock() inserts a block of
    // its own.
    m_continueFirst = false;
    startBlock(format, m_document->charFormat(0));
}

// Puts the picture into a floating frame of its own and leaves the cursor in the block behind it,
// ready to be taken over.
void DocumentBuilder::floatingPicture(const Item &item)
{
    if (m_continueFirst) {
        m_continueFirst = false;
        m_fresh = false;
    }
    // The block before the frame was not used by a paragraph, so it exists only for the frame's
    // sake.
    if (m_fresh)
        markPhantom();
    const QTextImageFormat image = m_document->pictureFormat(item);
    QTextFrameFormat format;
    format.setPosition(item.vAlign == VAlign::Left ? QTextFrameFormat::FloatLeft : QTextFrameFormat::FloatRight);
    // Room for the 6 units of margin on the side facing the text: a picture 100 wide gets a frame
    // of 106.
    format.setWidth(image.width() + 6);
    format.setBorder(0);
    format.setPadding(0);
    format.setMargin(0);
    format.setLeftMargin(item.vAlign == VAlign::Right ? 6 : 0);
    format.setRightMargin(item.vAlign == VAlign::Left ? 6 : 0);
    format.setProperty(TextProperty::FloatPicture, true);
    QTextFrame *frame = m_cursor.insertFrame(format);
    m_cursor.insertImage(image);
    m_cursor = frame->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_fresh = true;
    m_afterFrame = true;
}

// Inserts the table, merges its cells, then fills them, and ends in the block behind the table.
// The item must carry a table, as the pointer is not checked.
void DocumentBuilder::table(const Item &item)
{
    if (m_continueFirst) {
        m_continueFirst = false;
        m_fresh = false;
    }
    if (m_fresh)
        markPhantom();
    const Table &model = *item.table();
    QTextTableFormat format = tableFormat(model);
    format.setProperty(TextProperty::TableParaStyle, item.paraStyle);
    if (!item.tag.isEmpty())
        format.setProperty(TextProperty::Tag, item.tag);
    if (item.pageBreakBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    QTextTable *table = m_cursor.insertTable(model.rowCount(), model.columnCount(), format);
    // All merging comes before any filling, because mergeCells() joins the contents of the cells
    // it merges.
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c) {
            const TableCell *cell = model.cell(r, c);
            if (cell && (cell->rowSpan > 1 || cell->colSpan > 1))
                table->mergeCells(r, c, cell->rowSpan, cell->colSpan);
        }
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c) {
            const TableCell *cell = model.cell(r, c);
            // Places where the model has no cell get no content or format.
            if (!cell)
                continue;
            QTextTableCell target = table->cellAt(r, c);
            DocumentBuilder inner(m_document, target.firstCursorPosition(), true);
            // The cell gets a copy: lists begun before the table go on inside it, while lists
            // begun in a cell are unknown to other cells and to the text after the table.
            inner.m_lists = m_lists;
            inner.buildPart(cell->items);
            // The cell's format is the character format of its first block:
            // set it last and keep that block's text style in it.
            QTextCharFormat merged = target.firstCursorPosition().blockCharFormat();
            merged.merge(cellFormat(*cell, model.properties()));
            target.setFormat(merged);
        }
    }
    m_cursor = table->lastCursorPosition();
    m_cursor.movePosition(QTextCursor::NextBlock);
    m_fresh = true;
    m_afterFrame = true;
}

void TextDocument::setRichDocument(const RichDocument &document)
{
    // Switching undo off drops the history, and the build itself is not recorded.
    setUndoRedoEnabled(false);
    // One edit block from the clearing on: the layout sees the whole document
    // as new and lays it out lazily, a screen first and the rest from its
    // timer, not all of it here.
    QTextCursor cursor(this);
    cursor.beginEditBlock();
    clear();
    m_styles = document.styles();
    // Style 0 must exist in both tables, since lines and paragraphs without text fall back to it.
    if (m_styles.textStyles.count() == 0)
        m_styles.textStyles.append(TextStyle());
    if (m_styles.paraStyles.count() == 0)
        m_styles.paraStyles.append(ParaStyle());
    m_pictures.clear();
    setProperties(document.layout());
    // Styles, pictures and layout are in place by now: the builder takes its formats from the
    // styles and registers pictures as it goes.
    DocumentBuilder builder(this, cursor, true);
    builder.buildPart(document.items());
    cursor.endEditBlock();
    setUndoRedoEnabled(true);
    // Building marks the document as modified, so this comes last.
    setModified(false);
}

// Replaces each style number by the map's entry at that index, down into table cells: with the map
// {4, 9}, style 1 becomes 9. Numbers outside the map stay as they are. Run it once per list, as a
// second pass would map the new numbers again.
static void renumber(QList<Item> &items, const QList<int> &text, const QList<int> &para, const QList<int> &list)
{
    for (Item &item : items) {
        if (item.isText() && item.textStyle >= 0 && item.textStyle < text.size())
            item.textStyle = text.at(item.textStyle);
        if (item.paraStyle >= 0 && item.paraStyle < para.size())
            item.paraStyle = para.at(item.paraStyle);
        if (item.kind == ItemKind::ListMarker && item.listStyle >= 0 && item.listStyle < list.size())
            item.listStyle = list.at(item.listStyle);
        if (Table *table = item.table()) {
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (TableCell *cell = table->cell(r, c))
                        renumber(cell->items, text, para, list);
                }
            }
        }
    }
}

void TextDocument::insertRichDocument(QTextCursor &cursor, const RichDocument &document)
{
    // Entry n holds this document's number for the inserted document's style n, so each style must
    // add exactly one entry, in order.
    QList<int> textMap;
    for (const TextStyle &style : document.styles().textStyles.all())
        textMap.append(m_styles.textStyles.findOrAppend(style));
    QList<int> paraMap;
    for (const ParaStyle &style : document.styles().paraStyles.all())
        paraMap.append(m_styles.paraStyles.findOrAppend(style));
    QList<int> listMap;
    for (const ListStyle &style : document.styles().listStyles.all())
        listMap.append(m_styles.listStyles.findOrAppend(style));
    QList<Item> items = document.items();
    renumber(items, textMap, paraMap, listMap);
    insertItems(cursor, items);
}

void TextDocument::insertItems(QTextCursor &cursor, const QList<Item> &items)
{
    cursor.beginEditBlock();
    // Inside the edit block, so that one undo also restores the replaced selection, and before the
    // builder is made, which checks whether the paragraph at the cursor is empty.
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    DocumentBuilder builder(this, cursor, false);
    builder.buildPart(items);
    cursor.endEditBlock();
    // The builder worked on a copy of the cursor; this moves the caller's behind the inserted
    // items.
    cursor.setPosition(builder.cursor().position());
}

} // namespace richtext

namespace richtext {

QTextCursor TextDocument::replaceTable(QTextTable *table, const Item &replacement)
{
    QTextCursor cursor(this);
    cursor.beginEditBlock();
    // The position just before the first cell, at the end of the preceding block. It is taken
    // before the removal and is used again for the insertion and the returned cursor.
    const int start = table->firstPosition() - 1;
    cursor.setPosition(start);
    // Reaches one past the last cell, so the selection covers the table itself and not just its
    // contents.
    cursor.setPosition(table->lastPosition() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setPosition(start);
    DocumentBuilder builder(this, cursor, false);
    builder.buildPart({replacement});
    cursor.endEditBlock();
    QTextCursor inside(this);
    // The mark that opens the new table takes one position, so its first cell begins at start + 1.
    // The limit is the last position a cursor can have.
    inside.setPosition(qMin(start + 1, characterCount() - 1));
    return inside;
}

} // namespace richtext
