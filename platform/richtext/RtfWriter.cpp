/*
 * Turns a RichDocument into one RTF byte string. Items are grouped into paragraphs, page-wide
 * lines and tables; a table's cells run through the same grouping one level deeper, so nested
 * tables are mutual recursion. Nearly all output goes through one shared buffer, which is swapped
 * out whenever a piece of escaped text is needed on its own. Fonts and colours get their table
 * index when first used, so the body is produced before the header that lists them. Details with
 * no standard RTF form go into starred groups, which readers skip if they do not know the word.
 */
#include "platform/richtext/Rtf.h"

#include <QBuffer>
#include <QHash>
#include <QImage>

namespace richtext {

namespace {

// At 96 pixels per inch and 1440 twips per inch one pixel is 15 twips, so 100 pixels become 1500.
constexpr int TwipsPerPixel = 15;
// The text width of an A4 page with margins of 2 cm, for tables that give none.
constexpr int PageTextTwips = 9638;

// Windows-1252 at 0x80-0x9F; the five undefined bytes keep their own code point.
constexpr char16_t Cp1252High[32]
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
       0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Gives the Windows-1252 byte for a UTF-16 unit, or -1 if the code page has none. ASCII and
// 0xA0-0xFF map to themselves; the rest is searched in the table, so U+20AC at index 0 gives 0x80.
int ansiByte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i) {
        if (Cp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// The product is formed in 64 bits, so a large pixel count cannot overflow int.
QByteArray twips(int pixels)
{
    return number(qint64(pixels) * TwipsPerPixel);
}

// One instance serves one call of write(): the font and colour lists and the list counters only
// grow or count on, and nothing empties them for a second run.
class RtfWriter
{
public:
    RtfWriter(const RichDocument &document, const RtfWriteOptions &options)
        : m_document(document)
        , m_options(options)
    {}

    QByteArray write();

private:
    void part(const QList<Item> &items, int depth);
    void paragraph(const QList<Item> &items, qsizetype first, qsizetype last, int depth, bool lastInCell);
    void paragraphProperties(int paraStyle, int depth, bool pageBreak);
    void run(const Item &item);
    void charProperties(int textStyle);
    void text(const QString &text);
    void tagDestination(const QString &tag);
    void picture(const Item &item);
    QByteArray pict(const Picture &picture, int width, int height);
    void table(const Item &item, int depth);
    void rowDefinition(const Table &table, int row, const QList<int> &bounds);
    void line(const Item &item, int depth, bool lastInCell);
    void listTables();
    int font(const TextStyle &style);
    int color(const QColor &color);
    void end(int depth, bool lastInCell);

    // Both are references, so the document and the options must outlive the writer.
    const RichDocument &m_document;
    const RtfWriteOptions &m_options;
    // Target of all the emitting methods. Code that needs the escaped form of a string by itself
    // swaps this out, calls text(), and puts the old content back.
    QByteArray m_out;
    // Position in the list is the N of \fN. Entries must never be reordered or removed, since body
    // text already written refers to them.
    QList<QPair<QString, int>> m_fonts;
    // Entry i is colour i + 1 in the file, because index 0 is the automatic colour.
    QList<QColor> m_colors;
    // Paragraphs numbered so far, keyed by list style and level. It lasts for the whole document,
    // so numbering goes on across ordinary paragraphs and table cells.
    QHash<QPair<int, int>, int> m_listCounters;
};

// Returns the font table index for the style's font, adding it on first use. The charset is part
// of the key, so one font name used with both symbol and other text takes two entries.
int RtfWriter::font(const TextStyle &style)
{
    const QPair<QString, int> key(style.fontName, style.charset == SymbolCharset ? 2 : 0);
    const qsizetype found = m_fonts.indexOf(key);
    if (found >= 0)
        return int(found);
    m_fonts.append(key);
    return int(m_fonts.size()) - 1;
}

// Returns the colour table index, adding the colour on first use. An invalid colour gives 0, the
// automatic entry. Every call must come before write() builds the colour table, or the index would
// point past its end.
int RtfWriter::color(const QColor &color)
{
    if (!color.isValid())
        return 0;
    // RTF colours have no alpha, so colours that differ only in alpha share one entry.
    const QColor opaque = QColor(color.red(), color.green(), color.blue());
    const qsizetype found = m_colors.indexOf(opaque);
    if (found >= 0)
        return int(found) + 1;
    m_colors.append(opaque);
    return int(m_colors.size());
}

// Appends text with RTF escapes. Braces and backslashes would otherwise change the group
// structure, so any string that comes from the document has to pass through here.
void RtfWriter::text(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\\':
            m_out += "\\\\";
            continue;
        case u'{':
            m_out += "\\{";
            continue;
        case u'}':
            m_out += "\\}";
            continue;
        case u'\t':
            m_out += "\\tab ";
            continue;
        case u'\n':
        case u'\r':
        case 0x2028:
            m_out += "\\line ";
            continue;
        case 0x00A0:
            m_out += "\\~";
            continue;
        default:
            break;
        }
        if (c >= 0x20 && c < 0x80) {
            m_out += char(c);
            continue;
        }
        // Other control characters have no place in RTF text and are dropped.
        if (c < 0x20)
            continue;
        const int ansi = ansiByte(c);
        m_out += "\\u" + number(c > 32767 ? int(c) - 65536 : int(c));
        if (ansi >= 0x80) {
            static const char hex[] = "0123456789abcdef";
            m_out += "\\'";
            m_out += hex[ansi >> 4];
            m_out += hex[ansi & 15];
        } else {
            m_out += '?';
        }
    }
}

// Keeps an item's tag in a starred group that other readers skip. It must be called inside the
// group of the item it belongs to; an empty tag writes nothing.
void RtfWriter::tagDestination(const QString &tag)
{
    if (tag.isEmpty())
        return;
    m_out += "{\\*\\qltag ";
    text(tag);
    m_out += '}';
}

// Writes the character formatting of a style; an index outside the table falls back to a default
// TextStyle. Nothing is switched off here, so callers open a group first and let its closing brace
// end the formatting.
void RtfWriter::charProperties(int textStyle)
{
    const TextStyles &styles = m_document.styles().textStyles;
    const TextStyle style = styles.isValid(textStyle) ? styles.at(textStyle) : TextStyle();
    // \fs counts half points, so a size of 10.5 becomes \fs21.
    m_out += "\\f" + number(font(style)) + "\\fs" + number(qRound(style.size * 2));
    if (style.bold)
        m_out += "\\b";
    if (style.italic)
        m_out += "\\i";
    if (style.underline)
        m_out += "\\ul";
    if (style.strikeOut)
        m_out += "\\strike";
    if (style.color.isValid())
        m_out += "\\cf" + number(color(style.color));
    if (style.backColor.isValid()) {
        // The background is given in two forms, as readers differ in which one they honour; both
        // take the same colour index.
        const QByteArray index = number(color(style.backColor));
        m_out += "\\chcbpat" + index + "\\cb" + index;
    }
    if (style.script == ScriptPosition::Superscript)
        m_out += "\\super";
    else if (style.script == ScriptPosition::Subscript)
        m_out += "\\sub";
    // The space ends the last control word and is swallowed by the reader. Without it, text
    // starting with a digit or letter would be read as part of that word.
    m_out += ' ';
}

// Writes one item inside a paragraph. Markers, breaks and tables produce nothing here: paragraph()
// and part() handle them, and a marker whose list style is invalid is simply dropped.
void RtfWriter::run(const Item &item)
{
    const TextStyles &styles = m_document.styles().textStyles;
    switch (item.kind) {
    case ItemKind::Text:
    case ItemKind::Tab: {
        // A link needs a valid style with the hyperlink flag and a tag to point at; otherwise the
        // item is written as ordinary text with its tag.
        const bool link = styles.isValid(item.textStyle) && styles.at(item.textStyle).hyperlink && !item.tag.isEmpty();
        if (link) {
            const QString target = m_options.hyperlinkTarget ? m_options.hyperlinkTarget(item) : item.tag;
            m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            QString quoted = target;
            // The target stands between quotes in the field instruction, so a quote inside it
            // would end it early.
            quoted.replace(u'"', QStringLiteral("%22"));
            text(quoted);
            m_out += "\"}}{\\fldrslt{";
            charProperties(item.textStyle);
            text(item.kind == ItemKind::Tab ? QStringLiteral("\t") : item.text);
            m_out += "}}}";
            return;
        }
        m_out += '{';
        charProperties(item.textStyle);
        tagDestination(item.tag);
        text(item.kind == ItemKind::Tab ? QStringLiteral("\t") : item.text);
        m_out += '}';
        return;
    }
    case ItemKind::Picture:
    case ItemKind::HotPicture:
        picture(item);
        return;
    case ItemKind::CheckBox:
        m_out += "{";
        tagDestination(item.tag);
        // The state is written both as the field's current result and as its default.
        m_out += "{\\field{\\*\\fldinst{FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres" + number(item.checked ? 1 : 0)
            + "\\fftypetxt0\\ffhps20\\ffdefres" + number(item.checked ? 1 : 0) + "}}}}{\\fldrslt }}}";
        return;
    case ItemKind::ListMarker:
    case ItemKind::Break:
    case ItemKind::Table:
        return;
    }
}

// Builds a complete \pict group and returns it rather than appending it, because picture() may
// have to place it inside a shape property and write() inside the layout group. A width or height
// of 0 or less means the natural size.
QByteArray RtfWriter::pict(const Picture &source, int width, int height)
{
    Picture picture = source;
    QByteArray blip;
    QByteArray data = picture.data();
    const QByteArray format = picture.format();
    if (format == "png") {
        blip = "\\pngblip";
    } else if (format == "jpeg") {
        blip = "\\jpegblip";
    } else if (format == "emf") {
        blip = "\\emfblip";
    } else if (format == "wmf") {
        blip = "\\wmetafile8";
        // These four bytes mark a 22-byte header in front of the metafile proper; \wmetafile8 data
        // has to begin after it.
        if (data.startsWith("\xd7\xcd\xc6\x9a"))
            data = data.mid(22);
    } else {
        // Formats with no RTF picture type of their own are converted to PNG. If the data cannot
        // be decoded, a placeholder takes its place, so the group never lacks a picture.
        const QImage image = picture.image();
        if (image.isNull())
            picture = Picture::placeholder(picture.size());
        else
            picture = Picture::fromImage(image, "png");
        data = picture.data();
        blip = "\\pngblip";
    }
    // Measured on the source, so a converted picture keeps its original size. An empty size
    // becomes 32 by 32, which avoids a picture with no extent.
    QSize natural = source.size();
    if (natural.isEmpty())
        natural = QSize(32, 32);
    const int shownWidth = width > 0 ? width : natural.width();
    const int shownHeight = height > 0 ? height : natural.height();
    // picw and pich hold the natural size in pixels, the goal words the shown size in twips. A 200
    // pixel wide picture shown at 100 gets \picw200 and \picwgoal1500.
    QByteArray out = "{\\pict\\picw" + number(natural.width()) + "\\pich" + number(natural.height()) + "\\picwgoal"
        + twips(shownWidth) + "\\pichgoal" + twips(shownHeight) + "\\picscalex100\\picscaley100" + blip + "\n";
    const QByteArray hex = data.toHex();
    // Lines of 128 hex digits, or 64 bytes each; line breaks within picture data are ignored by
    // readers.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + '\n';
    out += '}';
    return out;
}

// Writes a picture as part of the line, or as a floating shape when it is aligned left or right.
// The opening and closing braces depend on hot and must be changed together.
void RtfWriter::picture(const Item &item)
{
    const bool hot = item.kind == ItemKind::HotPicture && !item.tag.isEmpty();
    if (hot) {
        const QString target = m_options.hyperlinkTarget ? m_options.hyperlinkTarget(item) : item.tag;
        m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
        text(target);
        m_out += "\"}}{\\fldrslt{";
    } else {
        m_out += '{';
        tagDestination(item.tag);
    }
    const QByteArray data = pict(item.picture, item.width, item.height);
    // A floating picture is a shape placed relative to column and paragraph, with text wrapping
    // around it. The same fallback to the natural size as in pict() keeps frame and picture alike.
    if (item.vAlign == VAlign::Left || item.vAlign == VAlign::Right) {
        QSize natural = item.picture.size();
        const int width = item.width > 0 ? item.width : natural.width();
        const int height = item.height > 0 ? item.height : natural.height();
        m_out += "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright" + twips(width) + "\\shpbottom" + twips(height)
            + "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr2\\shpwrk0\\shpfblwtxt0\\shpz0"
              "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posh}{\\sv "
            + number(item.vAlign == VAlign::Left ? 1 : 3) + "}}{\\sp{\\sn posrelh}{\\sv 0}}{\\sp{\\sn pib}{\\sv " + data
            + "}}}}";
    } else {
        // Baseline is what a reader assumes anyway; other vertical alignments are recorded in a
        // starred group just before the picture.
        if (item.vAlign != VAlign::Baseline)
            m_out += "{\\*\\qlpicture\\qlvalign" + number(int(item.vAlign)) + "}";
        m_out += data;
    }
    m_out += hot ? "}}}" : "}";
}

// Starts a paragraph. \pard\plain clears all that the previous one set, so every property that
// differs from the RTF default must be written here, and zero values can be left out. An invalid
// style index gives a default ParaStyle.
void RtfWriter::paragraphProperties(int paraStyle, int depth, bool pageBreak)
{
    const ParaStyles &styles = m_document.styles().paraStyles;
    const ParaStyle style = styles.isValid(paraStyle) ? styles.at(paraStyle) : ParaStyle();
    m_out += "\\pard\\plain";
    // Depth 0 is outside any table and depth 1 is a cell of an outer table, marked by \intbl
    // alone. Deeper cells also need \itap with their level.
    if (depth > 0) {
        m_out += "\\intbl";
        if (depth > 1)
            m_out += "\\itap" + number(depth);
    }
    switch (style.alignment) {
    case Alignment::Left:
        m_out += "\\ql";
        break;
    case Alignment::Center:
        m_out += "\\qc";
        break;
    case Alignment::Right:
        m_out += "\\qr";
        break;
    case Alignment::Justify:
        m_out += "\\qj";
        break;
    }
    if (style.leftIndent)
        m_out += "\\li" + twips(style.leftIndent);
    if (style.rightIndent)
        m_out += "\\ri" + twips(style.rightIndent);
    if (style.firstIndent)
        m_out += "\\fi" + twips(style.firstIndent);
    if (style.spaceBefore)
        m_out += "\\sb" + twips(style.spaceBefore);
    if (style.spaceAfter)
        m_out += "\\sa" + twips(style.spaceAfter);
    switch (style.lineSpacingKind) {
    case LineSpacingKind::Percent:
        // With \slmult1 a value of 240 is single spacing, so 150 percent gives 360. At 100 percent
        // nothing is written, since that is the default.
        if (style.lineSpacing != 100)
            m_out += "\\sl" + number(qint64(style.lineSpacing) * 240 / 100) + "\\slmult1";
        break;
    case LineSpacingKind::AtLeast:
        m_out += "\\sl" + twips(style.lineSpacing) + "\\slmult0";
        break;
    case LineSpacingKind::Exactly:
        // A negative \sl means an exact height and a positive one a minimum, so 20 pixels give
        // \sl-300 here and \sl300 in the case above.
        m_out += "\\sl-" + twips(style.lineSpacing) + "\\slmult0";
        break;
    }
    if (style.backColor.isValid())
        m_out += "\\cbpat" + number(color(style.backColor));
    if (style.border.style != BorderStyle::None) {
        // Indexed by the numeric value of BorderStyle, so the order must follow the enum and a new
        // style needs an entry here.
        static const char *const kinds[] = {"", "\\brdrs", "\\brdrdb", "\\brdrtriple", "\\brdrthtnmg", "\\brdrtnthmg"};
        const ParaBorder &b = style.border;
        // The line width is held between 1 and 10 pixels, that is 15 to 150 twips; a width of 0
        // still draws a thin line.
        const QByteArray details = QByteArray(kinds[int(b.style)]) + "\\brdrw" + twips(qBound(1, b.width, 10))
            + (b.color.isValid() ? "\\brdrcf" + number(color(b.color)) : QByteArray());
        if (b.visibleTop)
            m_out += "\\brdrt" + details + "\\brsp" + twips(b.offsets.top);
        if (b.visibleBottom)
            m_out += "\\brdrb" + details + "\\brsp" + twips(b.offsets.bottom);
        if (b.visibleLeft)
            m_out += "\\brdrl" + details + "\\brsp" + twips(b.offsets.left);
        if (b.visibleRight)
            m_out += "\\brdrr" + details + "\\brsp" + twips(b.offsets.right);
    }
    // Leader and alignment words apply to the next \tx or \tb, so they have to precede the
    // position.
    for (const TabStop &tab : style.tabs) {
        if (tab.leader == QLatin1String("."))
            m_out += "\\tldot";
        else if (tab.leader == QLatin1String("-"))
            m_out += "\\tlhyph";
        else if (tab.leader == QLatin1String("_"))
            m_out += "\\tlul";
        switch (tab.align) {
        case TabAlign::Left:
            m_out += "\\tx";
            break;
        case TabAlign::Right:
            m_out += "\\tqr\\tx";
            break;
        case TabAlign::Center:
            m_out += "\\tqc\\tx";
            break;
        case TabAlign::Decimal:
            m_out += "\\tqdec\\tx";
            break;
        case TabAlign::Bar:
            m_out += "\\tb";
            break;
        }
        m_out += twips(tab.position);
    }
    if (pageBreak)
        m_out += "\\pagebb";
    m_out += ' ';
}

// Ends a paragraph. The last one in a cell is closed by the cell mark instead of \par, as an extra
// \par would leave an empty paragraph at the bottom of the cell; nested cells use their own mark.
void RtfWriter::end(int depth, bool lastInCell)
{
    if (lastInCell)
        m_out += depth > 1 ? "\\nestcell\n" : "\\cell\n";
    else
        m_out += "\\par\n";
}

// Writes items first up to but not including last as one paragraph. Style and page break come from
// the first item only, and the range must hold at least one item.
void RtfWriter::paragraph(const QList<Item> &items, qsizetype first, qsizetype last, int depth, bool lastInCell)
{
    const Item &head = items.at(first);
    paragraphProperties(head.paraStyle, depth, head.pageBreakBefore);
    qsizetype from = first;
    if (head.kind == ItemKind::ListMarker && m_document.styles().listStyles.isValid(head.listStyle)) {
        const ListStyle &list = m_document.styles().listStyles.at(head.listStyle);
        const QPair<int, int> key(head.listStyle, head.listLevel);
        // Deeper levels start again after a paragraph of a higher level.
        for (auto it = m_listCounters.begin(); it != m_listCounters.end(); ++it) {
            if (it.key().first == head.listStyle && it.key().second > head.listLevel)
                it.value() = 0;
        }
        // The first use gives count 1, so with startFrom 5 the markers run 5, 6, 7.
        const int count = ++m_listCounters[key];
        const ListLevel level = list.level(head.listLevel);
        // \listtext holds the finished marker for readers without list support; others skip it and
        // number by \ls and \ilvl. \ls counts from 1 and must match the override table of
        // listTables().
        m_out += "{\\listtext\\pard\\plain ";
        text(list.markerText(head.listLevel, level.startFrom + count - 1));
        m_out += "\\tab}\\ls" + number(head.listStyle + 1) + "\\ilvl" + number(head.listLevel) + ' ';
        ++from;
    }
    for (qsizetype i = from; i < last; ++i)
        run(items.at(i));
    end(depth, lastInCell);
}

// Writes a horizontal line as an empty paragraph with a bottom border. The starred group keeps the
// exact width, style and colour, while the border that other readers draw is a single line limited
// to 10 pixels.
void RtfWriter::line(const Item &item, int depth, bool lastInCell)
{
    paragraphProperties(item.paraStyle, depth, item.pageBreakBefore);
    const int width = qBound(1, item.lineWidth, 10);
    m_out += "{\\*\\qlbreak\\qlbw" + number(item.lineWidth) + "\\qlbs" + number(int(item.lineStyle))
        + (item.lineColor.isValid() ? "\\qlbc" + number(color(item.lineColor)) : QByteArray()) + "}";
    m_out += "\\brdrb\\brdrs\\brdrw" + twips(width)
        + (item.lineColor.isValid() ? "\\brdrcf" + number(color(item.lineColor)) : QByteArray()) + ' ';
    end(depth, lastInCell);
}

// Tables and breaks take a paragraph of their own, whatever newParagraph says on them or on the
// item after them.
static bool standsAlone(const Item &item)
{
    return item.kind == ItemKind::Table || item.kind == ItemKind::Break;
}

// Splits items into paragraphs and writes each. Depth 0 is the document body, higher values are
// the contents of a cell at that nesting level; a cell is always closed by exactly one cell mark.
void RtfWriter::part(const QList<Item> &items, int depth)
{
    QList<std::pair<qsizetype, qsizetype>> paragraphs;
    qsizetype first = 0;
    for (qsizetype i = 1; i <= items.size(); ++i) {
        // Runs one past the end to close the last range. Text, table, text gives the ranges 0-1,
        // 1-2 and 2-3 even if no item starts a new paragraph.
        if (i == items.size() || items.at(i).newParagraph || standsAlone(items.at(i)) || standsAlone(items.at(i - 1))) {
            paragraphs.append({first, i});
            first = i;
        }
    }
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const auto [from, to] = paragraphs.at(p);
        const bool lastInCell = depth > 0 && p == paragraphs.size() - 1;
        const Item &head = items.at(from);
        if (head.kind == ItemKind::Table) {
            table(head, depth + 1);
            // A table ends with a row mark, not a cell mark. When it is the last thing in a cell,
            // an empty paragraph follows to close that outer cell.
            if (lastInCell) {
                paragraphProperties(0, depth, false);
                end(depth, true);
            }
        } else if (head.kind == ItemKind::Break) {
            line(head, depth, lastInCell);
        } else {
            paragraph(items, from, to, depth, lastInCell);
        }
    }
    // An empty cell still needs its cell mark, or the row would have fewer cells than its
    // definition declares.
    if (depth > 0 && paragraphs.isEmpty()) {
        paragraphProperties(0, depth, false);
        end(depth, true);
    }
}

// Returns the right edge of each column in twips, measured from the table's left edge. A positive
// best width is in pixels, a negative one a percentage, and 0 leaves it open; percentages above
// 100 count as 100.
static QList<int> columnBounds(const Table &table)
{
    const TableProperties &p = table.properties();
    int total = PageTextTwips;
    if (p.bestWidth > 0)
        total = p.bestWidth * TwipsPerPixel;
    else if (p.bestWidth < 0)
        total = PageTextTwips * qMin(100, -p.bestWidth) / 100;
    QList<int> widths(table.columnCount(), 0);
    int known = 0;
    int unknown = 0;
    for (int c = 0; c < table.columnCount(); ++c) {
        for (int r = 0; r < table.rowCount(); ++r) {
            const TableCell *cell = table.cell(r, c);
            // The first cell from the top that covers just this column and has a width decides it;
            // a spanning cell does not tell how its width is divided.
            if (cell && cell->colSpan == 1 && cell->bestWidth != 0) {
                widths[c]
                    = cell->bestWidth > 0 ? cell->bestWidth * TwipsPerPixel : total * qMin(100, -cell->bestWidth) / 100;
                break;
            }
        }
        if (widths[c] > 0)
            known += widths[c];
        else
            ++unknown;
    }
    if (p.bestWidth == 0 && unknown == 0)
        total = known;
    // Columns without a width share what is left, but get at least 360 twips even when the known
    // ones use up the total. With 9638 in all and one of three columns at 1500, the others get
    // 4069 each and the edges are 1500, 5569 and 9638.
    const int share = unknown > 0 ? qMax(360, (total - known) / unknown) : 0;
    QList<int> bounds;
    int x = 0;
    for (int c = 0; c < table.columnCount(); ++c) {
        x += widths[c] > 0 ? widths[c] : share;
        bounds.append(x);
    }
    return bounds;
}

// Writes a preferred width for a row or cell, depending on the prefix. Unit 3 is twips, unit 2 is
// fiftieths of a percent, so -50 becomes 2500, and unit 1 means automatic.
static QByteArray widthWords(const char *prefix, int bestWidth)
{
    const QByteArray name(prefix);
    if (bestWidth > 0)
        return "\\" + name + "wWidth" + twips(bestWidth) + "\\" + name + "ftsWidth3";
    if (bestWidth < 0)
        return "\\" + name + "wWidth" + number(qint64(qMin(100, -bestWidth)) * 50) + "\\" + name + "ftsWidth2";
    return "\\" + name + "ftsWidth1";
}

// Declares one row: table properties first, then one \cellx per cell. It must walk the columns
// exactly as table() does, since readers match cell marks to these declarations by position.
void RtfWriter::rowDefinition(const Table &table, int row, const QList<int> &bounds)
{
    const TableProperties &p = table.properties();
    const QByteArray padding = twips(p.cellPadding);
    m_out += "\\trowd\\trgaph" + padding + "\\trleft0\\trpaddl" + padding + "\\trpaddr" + padding + "\\trpaddt"
        + padding + "\\trpaddb" + padding + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
    if (p.borderWidth > 0) {
        const QByteArray border = "\\brdrs\\brdrw" + twips(qBound(1, p.borderWidth, 10))
            + (p.borderColor.isValid() ? "\\brdrcf" + number(color(p.borderColor)) : QByteArray());
        for (const char *side : {"\\trbrdrt", "\\trbrdrl", "\\trbrdrb", "\\trbrdrr"})
            m_out += side + border;
    }
    if (p.cellHSpacing > 0 || p.cellVSpacing > 0)
        m_out += "\\trspdl" + twips(p.cellHSpacing) + "\\trspdt" + twips(p.cellVSpacing) + "\\trspdfl3\\trspdft3";
    m_out += widthWords("tr", p.bestWidth);
    if (p.color.isValid())
        m_out += "\\trcbpat" + number(color(p.color));
    const QByteArray cellBorder = "\\brdrs\\brdrw" + twips(qBound(1, p.cellBorderWidth, 10))
        + (p.cellBorderColor.isValid() ? "\\brdrcf" + number(color(p.cellBorderColor)) : QByteArray());
    for (int c = 0; c < table.columnCount();) {
        // The owner is the row and column of the cell that covers this slot, which may lie in an
        // earlier row. Slots without a cell are passed over here and in table() alike.
        const auto owner = table.owner(row, c);
        const TableCell *cell = owner ? table.cell(owner->first, owner->second) : nullptr;
        if (!cell) {
            ++c;
            continue;
        }
        const int endColumn = owner->second + cell->colSpan;
        // A cell over several rows is declared in each of them: the first row starts the vertical
        // merge and later rows continue it. Column spans need no merge words, as the cell is just
        // declared wider.
        if (owner->first == row && cell->rowSpan > 1)
            m_out += "\\clvmgf";
        else if (owner->first < row)
            m_out += "\\clvmrg";
        switch (cell->vAlign) {
        case CellVAlign::Default:
            break;
        case CellVAlign::Top:
            m_out += "\\clvertalt";
            break;
        case CellVAlign::Middle:
            m_out += "\\clvertalc";
            break;
        case CellVAlign::Bottom:
            m_out += "\\clvertalb";
            break;
        }
        if (cell->color.isValid())
            m_out += "\\clcbpat" + number(color(cell->color));
        if (p.cellBorderWidth > 0) {
            if (cell->visibleTop)
                m_out += "\\clbrdrt" + cellBorder;
            if (cell->visibleLeft)
                m_out += "\\clbrdrl" + cellBorder;
            if (cell->visibleBottom)
                m_out += "\\clbrdrb" + cellBorder;
            if (cell->visibleRight)
                m_out += "\\clbrdrr" + cellBorder;
        }
        m_out += widthWords("cl", cell->bestWidth);
        // \cellx is the right edge and closes the cell's declaration, so all its properties come
        // before it. A cell over columns 1 and 2 has endColumn 3 and ends at bounds entry 2.
        m_out += "\\cellx" + number(bounds.value(endColumn - 1, (endColumn)*1440)) + '\n';
        c = endColumn;
    }
}

// Writes a table whose cells lie at the given depth, 1 for one in the document body. Outer rows
// are defined before their cells, nested rows after them, as RTF requires.
void RtfWriter::table(const Item &item, int depth)
{
    const Table &table = *item.table();
    const QList<int> bounds = columnBounds(table);
    for (int r = 0; r < table.rowCount(); ++r) {
        if (depth == 1)
            rowDefinition(table, r, bounds);
        bool firstCell = true;
        for (int c = 0; c < table.columnCount();) {
            const auto owner = table.owner(r, c);
            const TableCell *cell = owner ? table.cell(owner->first, owner->second) : nullptr;
            if (!cell) {
                ++c;
                continue;
            }
            if (owner->first == r) {
                // Works on a copy because the document is const. RTF has no page break for a table
                // as such, so it moves to the first paragraph of the first cell.
                QList<Item> items = cell->items;
                if (firstCell && r == 0 && item.pageBreakBefore && !items.isEmpty())
                    items.first().pageBreakBefore = true;
                part(items, depth);
            } else {
                // This slot continues a cell from a row above. Its content is already written, but
                // the row definition declares a cell here, so an empty one must follow.
                paragraphProperties(0, depth, false);
                end(depth, true);
            }
            firstCell = false;
            c = owner->second + cell->colSpan;
        }
        if (depth == 1) {
            m_out += "\\row\n";
        } else {
            m_out += "{\\*\\nesttableprops";
            rowDefinition(table, r, bounds);
            // The \nonesttables group is for readers without nested tables: they get a paragraph
            // end in place of the row, and others ignore it.
            m_out += "\\nestrow}{\\nonesttables\\par}\n";
        }
    }
}

// Writes the list table and the override table that \ls in the body refers to. List i gets id and
// override number i + 1; without list styles both tables are left out.
void RtfWriter::listTables()
{
    const ListStyles &lists = m_document.styles().listStyles;
    if (lists.count() == 0)
        return;
    QByteArray table = "{\\*\\listtable";
    for (int i = 0; i < lists.count(); ++i) {
        const ListStyle &list = lists.at(i);
        table += "{\\list\\listtemplateid" + number(i + 1) + "\\listhybrid";
        // A style without levels still gets one, since level() then returns a default.
        for (int levelIndex = 0; levelIndex < qMax(1, int(list.levels.size())); ++levelIndex) {
            const ListLevel level = list.level(levelIndex);
            int nfc = 23;
            switch (level.kind) {
            case ListKind::Bullet:
                nfc = 23;
                break;
            case ListKind::Decimal:
                nfc = 0;
                break;
            case ListKind::UpperRoman:
                nfc = 1;
                break;
            case ListKind::LowerRoman:
                nfc = 2;
                break;
            case ListKind::UpperAlpha:
                nfc = 3;
                break;
            case ListKind::LowerAlpha:
                nfc = 4;
                break;
            }
            table += "{\\listlevel\\levelnfc" + number(nfc) + "\\levelnfcn" + number(nfc)
                + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" + number(level.startFrom) + "{\\leveltext";
            QByteArray body;
            int length = 0;
            // text() can only write to m_out, so it serves as scratch space here and both branches
            // below must restore it.
            QByteArray saved = std::exchange(m_out, QByteArray());
            if (level.kind == ListKind::Bullet) {
                text(level.text.left(2));
                body = m_out;
                length = int(level.text.left(2).size());
                m_out = saved;
                // \leveltext starts with its length in characters, not in escaped bytes. A bullet
                // contains no number, so \levelnumbers stays empty.
                table += "\\'" + QByteArray::number(length, 16).rightJustified(2, '0') + body + ";}{\\levelnumbers;}";
            } else {
                // Text without %1 follows the number, as in markerText(). For "%1." on level 0 the
                // prefix is empty and the length is 2: the placeholder \'00 plus the dot, with the
                // number at position 1.
                const qsizetype at = level.text.indexOf(QLatin1String("%1"));
                const QString prefix = at >= 0 ? level.text.left(at) : QString();
                const QString suffix = at >= 0 ? level.text.mid(at + 2) : level.text;
                text(prefix);
                body = m_out;
                m_out.clear();
                text(suffix);
                const QByteArray after = m_out;
                m_out = saved;
                length = int(prefix.size() + 1 + suffix.size());
                table += "\\'" + QByteArray::number(length, 16).rightJustified(2, '0') + body + "\\'0"
                    + number(levelIndex) + after + ";}{\\levelnumbers\\'"
                    + QByteArray::number(prefix.size() + 1, 16).rightJustified(2, '0') + ";}";
            }
            table += "\\fi" + twips(level.markerIndent) + "\\li" + twips(level.leftIndent) + "}";
        }
        table += "\\listid" + number(i + 1) + "}";
    }
    table += "}{\\*\\listoverridetable";
    for (int i = 0; i < lists.count(); ++i)
        table += "{\\listoverride\\listid" + number(i + 1) + "\\listoverridecount0\\ls" + number(i + 1) + "}";
    table += "}\n";
    m_out += table;
}

// Assembles the file. Body and layout group come first because they fill the font and colour
// lists; anything that may add a colour has to run before the colour table is written.
QByteArray RtfWriter::write()
{
    const DocumentLayout &layout = m_document.layout();
    part(m_document.items(), 0);
    const QByteArray body = std::exchange(m_out, QByteArray());

    QByteArray layoutGroup = "{\\*\\qllayout\\qlmargl" + number(layout.leftMargin) + "\\qlmargt"
        + number(layout.topMargin) + "\\qlmargr" + number(layout.rightMargin) + "\\qlmargb"
        + number(layout.bottomMargin) + "\\qlbgstyle" + number(int(layout.backgroundStyle));
    if (layout.color.isValid())
        layoutGroup += "\\qlbgcolor" + number(color(layout.color));
    if (!layout.backgroundPicture.isNull())
        layoutGroup += pict(layout.backgroundPicture, 0, 0);
    layoutGroup += "}\n";

    // \deff0 refers to font 0, so a document without text still needs one entry.
    if (m_fonts.isEmpty())
        font(TextStyle());
    QByteArray header = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        header += "{\\f" + number(i) + "\\fnil\\fcharset" + number(m_fonts.at(i).second) + ' ';
        // Font names come from the document and need the same escaping as text.
        QByteArray saved = std::exchange(m_out, QByteArray());
        text(m_fonts.at(i).first);
        header += m_out + ";}";
        m_out = saved;
    }
    // The lone semicolon is entry 0, the automatic colour, which is why color() counts from 1.
    header += "}\n{\\colortbl;";
    for (const QColor &c : std::as_const(m_colors))
        header += "\\red" + number(c.red()) + "\\green" + number(c.green()) + "\\blue" + number(c.blue()) + ';';
    header += "}\n";
    listTables();
    header += std::exchange(m_out, QByteArray());
    // A4 with margins of 1134 twips, or 2 cm. 11906 less twice 1134 leaves the 9638 of
    // PageTextTwips, so the two must change together.
    header += "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n";
    if (layout.color.isValid()) {
        const QColor c = layout.color;
        header
            += "{\\*\\background{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright0\\shpbottom0\\shpfhdr0\\shpbxmargin"
               "\\shpbymargin\\shpwr0\\shpwrk0\\shpfblwtxt1\\shpz0{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fillColor}"
               "{\\sv "
            + number(c.red() | (c.green() << 8) | (c.blue() << 16)) + "}}}}}\\viewbksp1\n";
    }
    // The last brace closes the group opened by \rtf1 in the header.
    return header + layoutGroup + body + "}\n";
}

} // namespace

QByteArray Rtf::write(const RichDocument &document, const RtfWriteOptions &options)
{
    return RtfWriter(document, options).write();
}

} // namespace richtext
