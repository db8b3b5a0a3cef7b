/*
 * Turns a document into plain text lines and bytes, and bytes back into a document. For output a
 * collector walks the items, recursing into table cells, and gathers finished lines, which are
 * joined with CR LF, wrapped on request and encoded as code page 1252 or UTF-16. For input the
 * byte-order mark picks the decoder, and the decoded text is cut into paragraphs and tabs. One
 * 32-entry table serves both directions of the 1252 conversion.
 */
#include "platform/richtext/PlainText.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace richtext {

namespace {

class TextCollector
{
public:
    explicit TextCollector(const RichDocument &document)
        : m_document(document)
    {}

    void part(const QList<Item> &items);
    QStringList lines;

private:
    void flush();

    const RichDocument &m_document;
    QString m_line;
    // True once the current line has an item, even one without characters such as a picture or
    // empty text, so that flush() can tell an empty paragraph from no paragraph.
    bool m_open = false;
    // How many markers were met so far, by list style and level; kept across paragraphs and table
    // cells for the whole walk.
    QHash<QPair<int, int>, int> m_counters;
};

void TextCollector::flush()
{
    if (m_open)
        lines.append(m_line);
    m_line.clear();
    m_open = false;
}

void TextCollector::part(const QList<Item> &items)
{
    for (const Item &item : items) {
        if (item.newParagraph || item.kind == ItemKind::Table || item.kind == ItemKind::Break)
            flush();
        switch (item.kind) {
        case ItemKind::Text: {
            QString text = item.text;
            // The CR LF put into the line here is split again by write(), so both halves are
            // wrapped on their own.
            text.replace(QChar(0x2028), QStringLiteral("\r\n"));
            m_line += text;
            m_open = true;
            break;
        }
        case ItemKind::Tab:
            m_line += u'\t';
            m_open = true;
            break;
        case ItemKind::ListMarker: {
            const ListStyles &lists = m_document.styles().listStyles;
            if (lists.isValid(item.listStyle)) {
                // A marker restarts the deeper levels of its list: after a marker of level 0, the
                // next one of level 1 counts from one again.
                for (auto it = m_counters.begin(); it != m_counters.end(); ++it) {
                    if (it.key().first == item.listStyle && it.key().second > item.listLevel)
                        it.value() = 0;
                }
                const int count = ++m_counters[{item.listStyle, item.listLevel}];
                const ListStyle &list = lists.at(item.listStyle);
                // With startFrom 3 the second marker of a level has count 2 and gets the number 3
                // + 2 - 1 = 4.
                m_line += list.markerText(item.listLevel, list.level(item.listLevel).startFrom + count - 1) + u' ';
            }
            m_open = true;
            break;
        }
        case ItemKind::Break:
            lines.append(QString());
            break;
        case ItemKind::Table: {
            const Table &table = *item.table();
            for (int r = 0; r < table.rowCount(); ++r) {
                for (int c = 0; c < table.columnCount(); ++c) {
                    if (const TableCell *cell = table.cell(r, c)) {
                        part(cell->items);
                        flush();
                    }
                }
            }
            break;
        }
        case ItemKind::Picture:
        case ItemKind::HotPicture:
        case ItemKind::CheckBox:
            m_open = true;
            break;
        }
    }
    flush();
}

constexpr char16_t Cp1252High[32]
    = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
       0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
       0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QByteArray encodeAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes += char(c);
            continue;
        }
        // Searches the slots 0x80 to 0x9F: the euro sign U+20AC sits at index 0 and becomes byte
        // 0x80.
        int found = -1;
        for (int k = 0; k < 32; ++k) {
            if (Cp1252High[k] == c)
                found = 0x80 + k;
        }
        // A surrogate pair is one character, so its second half is skipped and the pair gives a
        // single question mark.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes += found >= 0 ? char(found) : '?';
    }
    return bytes;
}

QString decodeAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes) {
        const uchar b = uchar(byte);
        *out++ = (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

} // namespace

QString PlainText::text(const RichDocument &document)
{
    TextCollector collector(document);
    collector.part(document.items());
    return collector.lines.join(QStringLiteral("\r\n"));
}

QStringList PlainText::wrap(const QString &line, int width)
{
    if (width <= 0 || line.size() <= width)
        return {line};
    QStringList result;
    QString rest = line;
    while (rest.size() > width) {
        // A blank at index width still counts, since it is dropped: "aaa bbb ccc" at width 7 gives
        // "aaa bbb" and "ccc".
        qsizetype at = rest.lastIndexOf(u' ', width);
        // Without a usable blank in reach the word stays whole and the line is cut at the first
        // blank behind it, so a piece can exceed the width. A leading blank is passed over, as it
        // would give an empty piece.
        if (at <= 0)
            at = rest.indexOf(u' ', width);
        if (at <= 0)
            break;
        result.append(rest.left(at));
        rest = rest.mid(at + 1);
    }
    result.append(rest);
    return result;
}

QByteArray PlainText::write(const RichDocument &document, TextEncoding encoding, int lineWidth)
{
    QStringList lines;
    for (const QString &line : text(document).split(QStringLiteral("\r\n")))
        lines.append(wrap(line, lineWidth));
    const QString joined = lines.join(QStringLiteral("\r\n"));
    if (encoding == TextEncoding::Ansi)
        return encodeAnsi(joined);
    QByteArray bytes("\xff\xfe", 2);
    bytes.reserve(2 + joined.size() * 2);
    for (const QChar c : joined) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

RichDocument PlainText::read(const QByteArray &bytes, const ReadProgress &progress)
{
    QString text;
    if (bytes.startsWith("\xff\xfe"))
        text = QStringDecoder(QStringConverter::Utf16LE).decode(QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith("\xfe\xff"))
        text = QStringDecoder(QStringConverter::Utf16BE).decode(QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith("\xef\xbb\xbf"))
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(3));
    else
        text = decodeAnsi(bytes);
    RichDocument document;
    const qsizetype total = text.size();
    qsizetype reported = 0;
    // The lines are views into the text: no copy of it is made beside the
    // items. A line ends at CR LF, CR or LF.
    const QStringView all(text);
    qsizetype start = 0;
    // start may equal total, so that empty input still gives one empty paragraph; the check below
    // stops a final line end from adding another.
    while (start <= total) {
        qsizetype end = start;
        while (end < total && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        const QStringView line = all.sliced(start, end - start);
        if (end == total && line.isEmpty() && start > 0)
            break;
        bool first = true;
        qsizetype partStart = 0;
        for (;;) {
            const qsizetype tab = line.indexOf(u'\t', partStart);
            const QStringView part = line.sliced(partStart, (tab < 0 ? line.size() : tab) - partStart);
            // An empty line gets one empty text item to stand for its paragraph, while empty
            // pieces beside tabs are left out: a letter followed by a tab gives just those two
            // items.
            if (!part.isEmpty() || (tab < 0 && partStart == 0)) {
                document.addText(part.toString(), 0, 0, first);
                first = false;
            }
            if (tab < 0)
                break;
            document.addItem(Item::makeTab(), first);
            first = false;
            partStart = tab + 1;
        }
        start = end + (end + 1 < total && all[end] == u'\r' && all[end + 1] == u'\n' ? 2 : 1);
        if (progress && start - reported >= ReadStep) {
            reported = start;
            progress(std::min(start, total), total);
        }
    }
    return document;
}

} // namespace richtext
