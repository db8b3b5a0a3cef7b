/*
 * Builds a Jet 4 database file in memory from tables given as columns and rows. Builder puts a
 * catalog table before the user tables and fixes the first pages: 0 for the header, 1 for the page
 * maps, then one definition per table; data and long-value pages get the numbers after those as
 * records fill them. finish() writes the rows first, because the maps list the pages the rows
 * landed on and the definitions hold pointers to the maps. The pages are then joined in number
 * order, so a page's number is also its position in the file.
 */
#include "JetWriter.h"

#include <QFile>
#include <QSaveFile>

#include <array>
#include <cstring>
#include <stdexcept>

namespace jettest {

namespace {

constexpr int PageSize = JetWriter::PageSize;
constexpr int RowPageHeader = 14; // type, 1, free space, owner, 4 unused bytes, row count
// A record shares its page with the header and its own 2-byte offset slot; a page of 4096 bytes
// leaves 4096 - 14 - 2 = 4080.
constexpr int MaxRecord = PageSize - RowPageHeader - 2;
constexpr int DefinitionHeader = 63;
constexpr int ColumnEntry = 25;
constexpr int TextBytes = 510; // 255 UTF-16 code units

// The put functions overwrite bytes that must already exist, while the append functions extend the
// array. Both write the low byte first: 0x1234 becomes 34 12.
void put16(QByteArray &bytes, int at, quint32 value)
{
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

void put32(QByteArray &bytes, int at, quint32 value)
{
    put16(bytes, at, value & 0xffff);
    put16(bytes, at + 2, value >> 16);
}

void append16(QByteArray &bytes, quint32 value)
{
    bytes.append(static_cast<char>(value & 0xff));
    bytes.append(static_cast<char>((value >> 8) & 0xff));
}

void append32(QByteArray &bytes, quint32 value)
{
    append16(bytes, value & 0xffff);
    append16(bytes, value >> 16);
}

QByteArray utf16(const QString &text)
{
    // Two bytes per code unit, without a terminator.
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Days since 1899-12-30 with the time of day as the fraction, taken from the
// wall clock so the bytes do not depend on the time zone.
// The compressed form: FF FE, then runs of one-byte characters and runs of
// UTF-16 code units, each switch marked by a 00 byte. A text with a code unit
// whose low byte is 0 cannot be written so; nor is a text that would not get
// shorter.
QByteArray compressedText(const QString &text)
{
    // The text starts in one-byte mode, so no 00 precedes a first narrow run. "abcd" followed by
    // U+044F packs to FF FE 61 62 63 64 00 4F 04, 9 bytes against 10 plain.
    QByteArray packed("\xff\xfe", 2);
    bool oneByte = true;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // Such a unit, U+0100 for one, would put a 00 into the stream that reads as a switch of
        // mode. One of them sends the whole text to the plain form.
        if ((unit & 0xff) == 0)
            return utf16(text);
        const bool fits = unit < 0x100;
        if (fits != oneByte) {
            packed.append('\0');
            oneByte = fits;
        }
        if (fits) {
            packed.append(static_cast<char>(unit));
        } else {
            packed.append(static_cast<char>(unit & 0xff));
            packed.append(static_cast<char>(unit >> 8));
        }
    }
    // The two marker bytes have to pay off: "ab" takes 4 bytes either way and stays plain, "abc"
    // takes 5 against 6 and is packed. An empty text stays empty.
    return packed.size() < text.size() * 2 ? packed : utf16(text);
}

QByteArray storedText(const JetColumn &column, const QString &text)
{
    return column.compressed ? compressedText(text) : utf16(text);
}

double oleDate(const QDateTime &moment)
{
    // 1900-01-01 06:00 is two days after the base date plus a quarter of a day, so it gives 2.25.
    const qint64 days = QDate(1899, 12, 30).daysTo(moment.date());
    return static_cast<double>(days) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// The header page hides its bytes from 0x18 on under RC4 with a fixed key;
// readers undo it, so zeros there must be written as the key stream.
void rc4(unsigned char *data, int size)
{
    const std::array<unsigned char, 4> key{0xc7, 0xda, 0x39, 0x6b};
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[static_cast<std::size_t>(i)] + key[static_cast<std::size_t>(i % 4)]) & 0xff;
        std::swap(s[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(j)]);
    }
    // The stream is combined by XOR, so a second run over the same bytes restores them, and zeros
    // turn into the stream itself.
    for (int n = 0, i = 0, j = 0; n < size; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[static_cast<std::size_t>(i)]) & 0xff;
        std::swap(s[static_cast<std::size_t>(i)], s[static_cast<std::size_t>(j)]);
        data[n] ^= s[(s[static_cast<std::size_t>(i)] + s[static_cast<std::size_t>(j)]) & 0xff];
    }
}

// This split decides where a value lives in the row: fixed types have a set place, the others go
// to the variable part and are found through offsets.
bool isFixed(JetType type)
{
    return type == JetType::Integer || type == JetType::Long || type == JetType::DateTime;
}

int fixedSize(JetType type)
{
    switch (type) {
    case JetType::Integer:
        return 2;
    case JetType::Long:
        return 4;
    case JetType::DateTime:
        return 8;
    default:
        // definition() relies on this 0 as the length it writes for memo and OLE columns.
        return 0;
    }
}

// A data or long-value page while it fills: its records, first at the end.
struct RowPage
{
    int number = 0;
    quint32 owner = 0; // definition page, or the tag 'LVAL'
    std::vector<QByteArray> records;
    // Counts the header, the record bytes and a 2-byte slot per record. Whoever adds a record must
    // raise it by size + 2, or fits() would let the slots and the records run into each other.
    int used = RowPageHeader;

    [[nodiscard]] bool fits(const QByteArray &record) const { return used + 2 + record.size() <= PageSize; }

    [[nodiscard]] QByteArray bytes() const
    {
        QByteArray page(PageSize, '\0');
        page[0] = 0x01;
        page[1] = 0x01;
        put16(page, 2, static_cast<quint32>(PageSize - used));
        put32(page, 4, owner);
        put16(page, 12, static_cast<quint32>(records.size()));
        // Slots grow from the front and records from the back. On a page of 4096 bytes, records of
        // 100 and 50 bytes start at 3996 and 3946, with their offsets at 14 and 16.
        int end = PageSize;
        for (std::size_t i = 0; i < records.size(); ++i) {
            end -= static_cast<int>(records[i].size());
            put16(page, RowPageHeader + static_cast<int>(i) * 2, static_cast<quint32>(end));
            std::memcpy(page.data() + end, records[i].constData(), static_cast<std::size_t>(records[i].size()));
        }
        return page;
    }
};

constexpr quint32 LvalTag = 0x4c41564c; // "LVAL" read little-endian

// Where a table's columns sit in its rows.
struct Layout
{
    // Offsets count from the end of the 2-byte column count that opens a row. Columns Long, Text,
    // Integer, Memo give fixed offsets 0, -1, 4, -1 and variable indexes -1, 0, -1, 1, with 6
    // fixed bytes in all.
    std::vector<int> fixedOffset; // per column, -1 for variable columns
    std::vector<int> varIndex;    // per column, -1 for fixed columns
    int fixedBytes = 0;
    int varCount = 0;

    explicit Layout(const std::vector<JetColumn> &columns)
    {
        for (const JetColumn &column : columns) {
            if (isFixed(column.type)) {
                fixedOffset.push_back(fixedBytes);
                varIndex.push_back(-1);
                fixedBytes += fixedSize(column.type);
            } else {
                fixedOffset.push_back(-1);
                varIndex.push_back(varCount++);
            }
        }
    }
};

class Builder
{
public:
    explicit Builder(const std::vector<JetTable> &userTables);
    [[nodiscard]] QByteArray finish();

private:
    int newPage(quint32 owner, bool longValues);
    quint32 placeRecord(RowPage *&current, quint32 owner, bool longValues, const QByteArray &record);
    QByteArray longValue(const QByteArray &data);
    QByteArray encodeRow(const JetTable &table, const Layout &layout, const JetRow &row);
    void writeRows(std::size_t tableIndex);
    QByteArray usageMap(const std::vector<int> &pages) const;
    QByteArray definition(std::size_t tableIndex, quint32 usedMap, quint32 freeMap) const;
    static QByteArray headerPage();

    // Table i has its definition on page i + 2.
    std::vector<JetTable> m_tables; // the catalog first
    // Growing this vector can move its elements, so a pointer into it holds only until the next
    // newPage().
    std::vector<RowPage> m_rowPages;
    std::vector<int> m_rowPageIndex;           // page number to index into m_rowPages, or -1
    std::vector<std::vector<int>> m_dataPages; // per table
    // An index into m_rowPages, not a page number, and -1 before the first long value. All tables
    // share the page it names.
    int m_lvalPage = -1;
};

Builder::Builder(const std::vector<JetTable> &userTables)
{
    JetTable catalog{QStringLiteral("MSysObjects"),
                     {{QStringLiteral("Id"), JetType::Long},
                      {QStringLiteral("ParentId"), JetType::Long},
                      {QStringLiteral("Name"), JetType::Text},
                      {QStringLiteral("Type"), JetType::Integer},
                      {QStringLiteral("Flags"), JetType::Long},
                      {QStringLiteral("LvProp"), JetType::Ole}},
                     {}};
    constexpr qint32 TablesContainer = 0x0f000001;
    // The catalog lists itself too, under its own definition page 2.
    catalog.rows.push_back({qint32(2), TablesContainer, catalog.name, qint32(1), qint32(0x80000002u), {}});
    for (std::size_t i = 0; i < userTables.size(); ++i) {
        // The Id of a table in the catalog is its definition page. The catalog takes page 2, so
        // user tables count from 3.
        const auto page = static_cast<qint32>(3 + i);
        catalog.rows.push_back({page, TablesContainer, userTables[i].name, qint32(1), qint32(0), {}});
    }
    m_tables.push_back(std::move(catalog));
    m_tables.insert(m_tables.end(), userTables.begin(), userTables.end());
    // Page 0 the header, 1 the page maps, then one definition page per table.
    m_rowPageIndex.assign(2 + m_tables.size(), -1);
    // The map page has to stay the first element, since finish() takes it as m_rowPages[0].
    m_rowPages.push_back({1, 0, {}, RowPageHeader});
    m_rowPageIndex[1] = 0;
    m_dataPages.resize(m_tables.size());
}

int Builder::newPage(quint32 owner, bool longValues)
{
    // The next number is the count of pages so far, which keeps the numbering free of gaps.
    const int number = static_cast<int>(m_rowPageIndex.size());
    m_rowPageIndex.push_back(static_cast<int>(m_rowPages.size()));
    m_rowPages.push_back({number, longValues ? LvalTag : owner, {}, RowPageHeader});
    return number;
}

// Puts a record on the current page of its kind, opening a new page when it
// is full; gives the record's pointer (page << 8 | record number).
quint32 Builder::placeRecord(RowPage *&current, quint32 owner, bool longValues, const QByteArray &record)
{
    // A record that passes here fits an empty page, so a newly opened page needs no second test.
    if (record.size() > MaxRecord)
        throw std::length_error("record larger than a page");
    if (!current || !current->fits(record)) {
        const int number = newPage(owner, longValues);
        // Looked up only after newPage(), which may have moved the pages; the old value of current
        // could dangle.
        current = &m_rowPages[static_cast<std::size_t>(m_rowPageIndex[static_cast<std::size_t>(number)])];
    }
    current->records.push_back(record);
    current->used += 2 + static_cast<int>(record.size());
    // The third record on page 5 has number 2, so its pointer is 5 << 8 | 2 = 0x502.
    return static_cast<quint32>(current->number) << 8 | static_cast<quint32>(current->records.size() - 1);
}

// The 12 bytes a row holds for a memo or OLE value, plus the value itself
// when it is short.
QByteArray Builder::longValue(const QByteArray &data)
{
    QByteArray field;
    const auto size = static_cast<quint32>(data.size());
    // Resolves the index anew at each call, because placing a record may move the pages.
    auto lvalPage = [this]() -> RowPage * {
        return m_lvalPage < 0 ? nullptr : &m_rowPages[static_cast<std::size_t>(m_lvalPage)];
    };
    auto place = [&](const QByteArray &record) {
        RowPage *current = lvalPage();
        const quint32 pointer = placeRecord(current, 0, true, record);
        // The record may have opened a new page, so the current one is read back from the pointer.
        m_lvalPage = m_rowPageIndex[static_cast<std::size_t>(pointer >> 8)];
        return pointer;
    };
    // The top bits of the length word tell where the value is: 0x80000000 right behind these 12
    // bytes, 0x40000000 in a single record elsewhere, neither in a chain of records. An inline
    // value of 10 bytes has the word 0x8000000A.
    if (data.size() <= JetWriter::InlineLimit) {
        append32(field, size | 0x80000000u);
        append32(field, 0);
        append32(field, 0);
        field.append(data);
    } else if (data.size() <= MaxRecord) {
        append32(field, size | 0x40000000u);
        append32(field, place(data));
        append32(field, 0);
    } else {
        // Each chunk gives up 4 bytes to the pointer to the next one.
        constexpr int Chunk = MaxRecord - 4;
        quint32 next = 0;
        // Runs from the last chunk to the first, as each record opens with the pointer to its
        // successor and the last holds 0. With pages of 4096 bytes a chunk is 4076, so 10000 bytes
        // are cut at 8152, 4076 and 0, in pieces of 1848, 4076 and 4076. Taking size - 1 avoids an
        // empty chunk when the size is an exact multiple.
        for (qsizetype start = (data.size() - 1) / Chunk * Chunk; start >= 0; start -= Chunk) {
            QByteArray record;
            append32(record, next);
            record.append(data.mid(start, Chunk));
            next = place(record);
        }
        append32(field, size);
        // After the loop next points to the first chunk.
        append32(field, next);
        append32(field, 0);
    }
    return field;
}

QByteArray Builder::encodeRow(const JetTable &table, const Layout &layout, const JetRow &row)
{
    const auto columnCount = static_cast<int>(table.columns.size());
    if (row.size() != table.columns.size())
        throw std::invalid_argument("row and columns differ in number");
    QByteArray record;
    append16(record, static_cast<quint32>(columnCount));
    // The fixed part is zeroed at full width, so a null there still takes up its place.
    record.append(QByteArray(layout.fixedBytes, '\0'));
    // One bit per column, rounded up to bytes: 9 columns need 2. A set bit means the value is
    // present.
    QByteArray nullMask((columnCount + 7) / 8, '\0');
    std::vector<int> varOffsets(static_cast<std::size_t>(layout.varCount), 0);
    for (int i = 0; i < columnCount; ++i) {
        const JetValue &value = row[static_cast<std::size_t>(i)];
        const JetType type = table.columns[static_cast<std::size_t>(i)].type;
        const bool present = !std::holds_alternative<std::monostate>(value);
        if (present)
            nullMask[i / 8] = static_cast<char>(nullMask[i / 8] | (1 << (i % 8)));
        QByteArray bytes;
        if (present) {
            // std::get throws when the value held does not match the column's type.
            switch (type) {
            case JetType::Integer:
            case JetType::Long: {
                const auto number = static_cast<quint32>(std::get<qint32>(value));
                append32(bytes, number);
                // The low byte comes first, so cutting to 2 bytes keeps the low half: 1 becomes 01
                // 00.
                bytes.truncate(fixedSize(type));
                break;
            }
            case JetType::DateTime: {
                const double days = oleDate(std::get<QDateTime>(value));
                bytes.resize(8);
                std::memcpy(bytes.data(), &days, 8);
                break;
            }
            case JetType::Text:
                bytes = storedText(table.columns[static_cast<std::size_t>(i)], std::get<QString>(value));
                break;
            case JetType::Memo:
                // The text is encoded before longValue() sees it, so the choice between inline and
                // separate storage goes by stored bytes, not characters.
                bytes = longValue(storedText(table.columns[static_cast<std::size_t>(i)], std::get<QString>(value)));
                break;
            case JetType::Ole:
                bytes = longValue(std::get<QByteArray>(value));
                break;
            }
        }
        const int fixedAt = layout.fixedOffset[static_cast<std::size_t>(i)];
        if (fixedAt >= 0) {
            // A null has no bytes to copy and leaves the zeros.
            std::memcpy(record.data() + 2 + fixedAt, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        } else {
            // Offsets count from the start of the record, column count included. A null and an
            // empty text both get zero length here; only the null mask tells them apart.
            varOffsets[static_cast<std::size_t>(layout.varIndex[static_cast<std::size_t>(i)])]
                = static_cast<int>(record.size());
            record.append(bytes);
        }
    }
    // Variable columns are stored in column order, so their offsets rise with
    // their index; the table of offsets runs backwards from the end of data.
    const auto endOfData = static_cast<quint32>(record.size());
    // For a Long and a Text of 6 bytes, both present, the text starts at 2 + 4 = 6 and data ends
    // at 12. The tail is then 12, 6, 1 as 16-bit numbers and the mask 03, 19 bytes in all.
    if (layout.varCount > 0) {
        append16(record, endOfData);
        for (int v = layout.varCount - 1; v >= 0; --v)
            append16(record, static_cast<quint32>(varOffsets[static_cast<std::size_t>(v)]));
        append16(record, static_cast<quint32>(layout.varCount));
    }
    record.append(nullMask);
    return record;
}

void Builder::writeRows(std::size_t tableIndex)
{
    const JetTable &table = m_tables[tableIndex];
    const Layout layout(table.columns);
    // The owner written into each data page is the table's definition page.
    const auto owner = static_cast<quint32>(2 + tableIndex);
    int dataPage = -1;
    for (const JetRow &row : table.rows) {
        // Encoding must come before current is looked up: a long value may open a page and move
        // the others.
        const QByteArray record = encodeRow(table, layout, row);
        RowPage *current = dataPage < 0 ? nullptr : &m_rowPages[static_cast<std::size_t>(dataPage)];
        const quint32 pointer = placeRecord(current, owner, false, record);
        const int number = static_cast<int>(pointer >> 8);
        dataPage = m_rowPageIndex[static_cast<std::size_t>(number)];
        // Rows fill pages in order, so comparing with the last number is enough to list each page
        // once.
        if (m_dataPages[tableIndex].empty() || m_dataPages[tableIndex].back() != number)
            m_dataPages[tableIndex].push_back(number);
    }
}

// A page map of kind 0: the kind byte, the first page it covers, one bit per
// page from there on.
QByteArray Builder::usageMap(const std::vector<int> &pages) const
{
    QByteArray map;
    map.append('\0');
    append32(map, 0);
    // Sized by the pages that exist now, so rows have to be written before any map. Page 10 is bit
    // 2 of byte 1.
    QByteArray bits(static_cast<int>((m_rowPageIndex.size() + 7) / 8), '\0');
    for (int page : pages)
        bits[page / 8] = static_cast<char>(bits[page / 8] | (1 << (page % 8)));
    map.append(bits);
    return map;
}

QByteArray Builder::definition(std::size_t tableIndex, quint32 usedMap, quint32 freeMap) const
{
    const JetTable &table = m_tables[tableIndex];
    const Layout layout(table.columns);
    QByteArray page(DefinitionHeader, '\0');
    page[0] = 0x02;
    page[1] = 0x01;
    put32(page, 16, static_cast<quint32>(table.rows.size()));
    page[40] = tableIndex == 0 ? 0x53 : 0x4e; // system or user table
    put16(page, 41, static_cast<quint32>(table.columns.size()));
    put16(page, 43, static_cast<quint32>(layout.varCount));
    put16(page, 45, static_cast<quint32>(table.columns.size()));
    put32(page, 55, usedMap);
    put32(page, 59, freeMap);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const JetType type = table.columns[i].type;
        QByteArray entry(ColumnEntry, '\0');
        entry[0] = static_cast<char>(type);
        put16(entry, 5, static_cast<quint32>(i));
        // A fixed column has index -1, which would be stored as 0xffff; it is written as 0. The
        // fixed offset of a variable column is treated the same way below.
        put16(entry, 7, static_cast<quint32>(std::max(layout.varIndex[i], 0)));
        put16(entry, 9, static_cast<quint32>(i));
        if (type == JetType::Text || type == JetType::Memo)
            put16(entry, 11, 0x0409);                               // general sort order
        entry[15] = static_cast<char>(isFixed(type) ? 0x03 : 0x02); // fixed, may be null
        entry[16] = static_cast<char>(table.columns[i].compressed ? 0x01 : 0x00);
        put16(entry, 21, static_cast<quint32>(std::max(layout.fixedOffset[i], 0)));
        put16(entry, 23, static_cast<quint32>(type == JetType::Text ? TextBytes : fixedSize(type)));
        page.append(entry);
    }
    // Names follow after all the entries and in the same order, each with its length in bytes:
    // "Id" has 4.
    for (const JetColumn &column : table.columns) {
        const QByteArray name = utf16(column.name);
        append16(page, static_cast<quint32>(name.size()));
        page.append(name);
    }
    // A definition is written as one page and never continued on another.
    if (page.size() > PageSize)
        throw std::length_error("table definition larger than a page");
    // Both sizes are taken before the padding, which would hide the real length. A definition of
    // 500 bytes on a 4096-byte page stores 492 here and 3588 as free space.
    put32(page, 8, static_cast<quint32>(page.size() - 8));
    put16(page, 2, static_cast<quint32>(std::max(0, static_cast<int>(PageSize - page.size()) - 8)));
    page.append(QByteArray(PageSize - page.size(), '\0'));
    return page;
}

QByteArray Builder::headerPage()
{
    QByteArray page(PageSize, '\0');
    page[1] = 0x01;
    // Copies 15 characters; the zeroed page supplies the terminator.
    std::memcpy(page.data() + 4, "Standard Jet DB", 15);
    put32(page, 0x14, 1); // Jet 4
    // Comes last so that it covers the finished bytes. The version number at 0x14 lies before the
    // hidden range and stays readable.
    rc4(reinterpret_cast<unsigned char *>(page.data()) + 0x18, 128);
    return page;
}

QByteArray Builder::finish()
{
    // No page is added after this loop, so the map sizes are final and mapPage stays valid.
    for (std::size_t i = 0; i < m_tables.size(); ++i)
        writeRows(i);
    std::vector<quint32> maps;
    RowPage *mapPage = &m_rowPages[0];
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        // Two maps per table, the used pages and an empty one for free pages, so table t finds its
        // pointers at maps[2 * t] and maps[2 * t + 1].
        for (const std::vector<int> &pages : {m_dataPages[i], std::vector<int>()}) {
            const QByteArray map = usageMap(pages);
            if (!mapPage->fits(map))
                throw std::length_error("too many page maps");
            mapPage->records.push_back(map);
            mapPage->used += 2 + static_cast<int>(map.size());
            // The maps are records of page 1: the catalog gets 0x100 and 0x101, the first user
            // table 0x102 and 0x103.
            maps.push_back(static_cast<quint32>(1 << 8) | static_cast<quint32>(mapPage->records.size() - 1));
        }
    }
    QByteArray file = headerPage();
    for (std::size_t number = 1; number < m_rowPageIndex.size(); ++number) {
        const int index = m_rowPageIndex[number];
        if (index >= 0) {
            file.append(m_rowPages[static_cast<std::size_t>(index)].bytes());
        } else {
            // Page 0 is skipped by the loop and page 1 has a RowPage, so an index of -1 can only
            // be a definition.
            const std::size_t table = number - 2;
            file.append(definition(table, maps[2 * table], maps[2 * table + 1]));
        }
    }
    return file;
}

} // namespace

QByteArray JetWriter::build() const
{
    // Each call starts a new Builder, so no pages carry over from an earlier build.
    return Builder(m_tables).finish();
}

bool JetWriter::writeTo(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an early
    // return or an exception from build() leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = build();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

} // namespace jettest
