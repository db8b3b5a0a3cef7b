/*
 * Builds the tables of the test diaries in code and turns them into database files through
 * JetWriter. Small helpers wrap literals as cells, the table functions line the cells up in column
 * order, and OldFixtures() groups the tables into named files. DamagedFixtures() then derives
 * broken files from the first of these. The tests use the same tables as the expected values, so a
 * changed row changes both the bytes and the expectations, and the committed files must be written
 * again.
 */
#include "OldFixtures.h"

#include "platform/richtext/NativeStream.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RichDocument.h"

#include <stdexcept>

namespace jettest {

namespace {

// A default-made variant holds its first alternative, std::monostate, which is the null cell.
const JetValue Null{};

// Literals are read as UTF-8, which the accented titles below depend on. An empty literal gives an
// empty text, a different cell from Null here although the file does not keep them apart.
JetValue text(const char *value)
{
    return QString::fromUtf8(value);
}

// Serves Integer columns as well as Long ones, since both take the same alternative of JetValue.
JetValue number(qint32 value)
{
    return value;
}

// Seconds are zero and the time is local, so a value compares equal only with a reader that also
// gives local time.
JetValue moment(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

// An empty array still holds the bytes alternative, so bytes(QByteArray()) and Null are two
// different cells.
JetValue bytes(const QByteArray &value)
{
    return value;
}

// Bytes of a given size in a pattern that shows a shifted or cut copy.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    // The term i / 251 breaks the period of 256 that i * 7 alone would have. With seed 1, byte 0
    // is 13 and byte 256 is 14, so a copy shifted by a whole page of 4096 bytes still differs.
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + seed * 13 + i / 251) & 0xff);
    return data;
}

// An uncompressed 24-bit BMP, as folder pictures of the time were, written by
// hand so the bytes never depend on an image library.
QByteArray bitmap(int width, int height, quint32 color)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets a
    // stride of 16, a width of 8 needs 24 and gets no padding.
    const int stride = (width * 3 + 3) & ~3;
    const int pixels = stride * height;
    QByteArray data;
    // Appends the low `size` bytes of the value, lowest first, as BMP stores its numbers. With a
    // value of 0 it doubles as padding, and a size of 0 adds nothing.
    auto put = [&data](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            data.append(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    data.append("BM");
    // The pixels start at 54, after a file header of 14 bytes and an info header of 40. An 8 by 8
    // picture has 192 bytes of pixels and a file size of 246.
    put(static_cast<quint32>(54 + pixels), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<quint32>(width), 4);
    put(static_cast<quint32>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<quint32>(pixels), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // Every eighth diagonal is white, so a shifted row shows. Writing the low byte first puts a
    // color such as 0x336699 down as blue 99, green 66, red 33, the order BMP expects.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            put((x + y) % 8 == 0 ? 0xffffffu : color, 3);
        put(0, stride - width * 3);
    }
    return data;
}

// An entry document in the native stream; paragraphs of text, optionally a
// picture and an entry link.
QByteArray document(const QStringList &paragraphs, const QByteArray &picture = {}, const QString &linkTarget = {})
{
    richtext::RichDocument doc;
    for (const QString &paragraph : paragraphs)
        doc.addText(paragraph);
    // Items follow in a fixed order: the paragraphs, then the picture, then the link. An empty
    // picture or target leaves its item out.
    if (!picture.isEmpty())
        doc.addItem(richtext::Item::makePicture(richtext::Picture::fromData(picture)));
    if (!linkTarget.isEmpty())
        doc.addText(QStringLiteral("see there"), 0, 0, true, linkTarget);
    // The bytes come from the application's own serializer, so a change in what it writes also
    // changes the fixtures and makes the committed files stale.
    return richtext::NativeStream::save(doc);
}

// Keeps the line breaks in the literal as they are and stops at the first zero byte. The diary
// rows use it for category numbers, one to a line.
QByteArray lines(const char *value)
{
    return QByteArray(value);
}

// The running number makes each paragraph unique, so a lost, repeated or swapped one shows.
QStringList manyParagraphs(int count)
{
    QStringList paragraphs;
    for (int i = 0; i < count; ++i)
        paragraphs << QStringLiteral("Paragraph %1 of a long day, with umlauts äöü and a dash – to be kept.").arg(i);
    return paragraphs;
}

// [Name] allows compressed texts and [ID] does not, so both stored forms occur in one row.
JetTable categoriesTable()
{
    return {QStringLiteral("Categories"),
            {{QStringLiteral("ID"), JetType::Text},
             {QStringLiteral("Name"), JetType::Text, true},
             {QStringLiteral("Color"), JetType::Long}},
            {
                {text("1"), text("Personal"), number(0x0000ff)},
                {text("2"), text("Work"), number(0x00ff00)},
                {text("3"), text("Holiday"), number(0x0080ff)},
                {text("4"), text("work"), number(0x00ff00)},     // differs from "Work" in case only
                {text("5"), text("Personal"), number(0x0000ff)}, // the same as "1"
            }};
}

JetTable favoritesTable()
{
    // This is 20 + 3000 = 3020 characters, or 3022 bytes compressed with the two-byte mark. That
    // is above InlineLimit and below a page, so it goes to a single long-value record.
    const QString huge = QStringLiteral("https://example.org/") + QString(3000, QLatin1Char('x'));
    // Longer than libmdb's text buffer in UTF-8, and stored compressed with a
    // switch of runs every fourth character.
    const QString mixed = QStringLiteral("https://example.org/") + QStringLiteral("éaa€").repeated(2500);
    // The link targets cover an existing entry (3), the top level (0), the recycle bin (-1) and a
    // number that no diary row has (999). Rows 1 and 6 differ in holding a null and an empty link.
    return {QStringLiteral("Favorites"),
            {{QStringLiteral("ID"), JetType::Text},
             {QStringLiteral("OwnerID"), JetType::Long},
             {QStringLiteral("Type"), JetType::Text},
             {QStringLiteral("SortNo"), JetType::Long},
             {QStringLiteral("Title"), JetType::Text, true},
             {QStringLiteral("Link"), JetType::Memo, true}},
            {
                {text("1"), number(0), text("0"), number(1), text("Places"), Null},
                {text("2"), number(1), text("1"), number(1), text("Arrival"), text("ZedovAR-3")},
                {text("3"), number(0), text("1"), number(2), text("Root"), text("ZedovAR-0")},
                {text("4"), number(0), text("1"), number(3), text("Gone"), text("ZedovAR-999")},
                {text("5"), number(1), text("1"), number(2), text("Web"), text("https://example.org/a?b=c&d=é")},
                {text("6"), number(0), text("1"), number(4), text("Empty"), text("")},
                {text("7"), number(0), text("1"), number(5), text("Bin"), text("ZedovAR--1")},
                {text("8"), number(1), text("1"), number(6), text("Huge"), huge},
                {text("9"), number(1), text("1"), number(7), text("Mixed – “quoted”"), mixed},
            }};
}

// The sizes fall on each side of the writer's limits: 50 bytes stay in the row, 70, 100 and 3000
// take one record, 5000 and 9000 need a chain. The owners and types are counted one by one in
// filtersSortsAndCounts, so a row added or changed here may need new numbers there.
JetTable attachmentsTable(const QString &name)
{
    return {name,
            {{QStringLiteral("OwnerID"), JetType::Long},
             {QStringLiteral("Type"), JetType::Text},
             {QStringLiteral("Name"), JetType::Text, true},
             {QStringLiteral("Info"), JetType::Ole},
             {QStringLiteral("Info2"), JetType::Ole}},
            {
                {number(3), text("2"), text("ticket.pdf"), bytes(pattern(9000, 1)), bytes(bitmap(8, 8, 0x336699))},
                {number(3), text("1"), text("voice.wav"), bytes(pattern(50, 2)), Null},
                {number(4), text("x"), text("odd.bin"), bytes(pattern(5000, 3)), bytes(QByteArray())},
                {number(6), text("0"), text("clip.avi"), bytes(pattern(100, 4)), Null},
                {number(7), text("1"), text("memo.wav"), bytes(pattern(3000, 5)), Null},
                {number(7), text("1"), text("memo2.wav"), bytes(pattern(70, 6)), Null},
            }};
}

// The newer generation: top level 0, the recycle bin -1, folder pictures and
// icons, categories per entry.
JetTable newerDiary(bool withSortNo)
{
    // Cells are matched to columns by position alone, so each row below must keep this order.
    std::vector<JetColumn> columns{
        {QStringLiteral("ID"), JetType::Text, true},    {QStringLiteral("OwnerID"), JetType::Long},
        {QStringLiteral("Type"), JetType::Text, true},  {QStringLiteral("Title"), JetType::Text, true},
        {QStringLiteral("D_Date"), JetType::DateTime},  {QStringLiteral("Modified"), JetType::DateTime},
        {QStringLiteral("DiaryData"), JetType::Ole},    {QStringLiteral("FImage"), JetType::Ole},
        {QStringLiteral("FImageIndex"), JetType::Long}, {QStringLiteral("Category"), JetType::Ole}};
    // The optional columns go at the end, so the rows without them need no rearranging.
    if (withSortNo) {
        columns.push_back({QStringLiteral("SortNo"), JetType::Long});
        columns.push_back({QStringLiteral("HasAttachment"), JetType::Integer});
    }
    // The sort number is kept beside the row and appended later, which lets one list serve both
    // variants of the table.
    struct Record
    {
        JetRow row;
        qint32 sortNo;
    };
    // 120 bytes a row times 30 rows, plus 54, make 3654 bytes: one long-value record.
    const QByteArray picture = bitmap(40, 30, 0x2080c0);
    // The tests rely on these details: eleven rows, the number 11 left out, and entries 1 and 12
    // sharing the sort number 2 to show a stable sort. Entry 4 has the odd type "2" and a category
    // 99 that the categories table lacks. Entry 10 lies in folder 9, which itself lies in the
    // recycle bin.
    const std::vector<Record> records{
        {{text("1"), number(0), text("0"), text("Travel"), Null, Null, Null, bytes(picture), number(3), Null}, 2},
        {{text("2"), number(0), text("0"), text("Work"), Null, Null, Null, Null, number(5), Null}, 1},
        {{text("3"), number(1), text("1"), text("Arrival"), moment(2004, 5, 1, 9, 30), moment(2004, 5, 2, 10, 0),
          bytes(document({QStringLiteral("We arrived late.")})), Null, Null, bytes(lines("1\r\n3"))},
         1},
        {{text("4"), number(1), text("2"), text("Big day"), moment(2004, 5, 3, 0, 0), Null,
          bytes(document(manyParagraphs(120), bitmap(16, 16, 0xc02020))), Null, Null, bytes(lines("2\r\n99\r\n"))},
         0},
        {{text("5"), number(1), text("0"), text("Trips abroad"), Null, Null, Null, Null, number(1), Null}, 5},
        {{text("6"), number(5), text("1"), text("Museum – € café"), moment(2005, 1, 2, 14, 15),
          moment(2005, 1, 2, 18, 0), bytes(document(manyParagraphs(20))), Null, Null, Null},
         0},
        {{text("7"), number(2), text("1"), text("Meeting"), moment(2006, 7, 8, 8, 0), moment(2006, 7, 8, 9, 0),
          bytes(QByteArray()), Null, Null, bytes(QByteArray())},
         3},
        {{text("8"), number(-1), text("1"), text("Thrown away"), moment(2003, 3, 3, 3, 3), Null,
          bytes(document({QStringLiteral("Nobody wants this.")})), Null, Null, bytes(lines("4"))},
         0},
        {{text("9"), number(-1), text("0"), text("Old stuff"), Null, Null, Null, Null, number(2), Null}, 1},
        {{text("10"), number(9), text("1"), text("Ānother inside old"), moment(2002, 2, 2, 2, 2),
          moment(2002, 2, 3, 2, 2), Null, Null, Null, Null},
         0},
        {{text("12"), number(0), text("1"), text("Links"), moment(2007, 12, 24, 18, 0), moment(2007, 12, 24, 19, 0),
          bytes(document({QStringLiteral("A link:")}, {}, QStringLiteral("ZedovAR-3"))), Null, Null,
          bytes(lines("3\r\n1"))},
         2},
    };
    JetTable table{QStringLiteral("Diary"), columns, {}};
    for (const Record &record : records) {
        JetRow row = record.row;
        if (withSortNo) {
            row.push_back(number(record.sortNo));
            // Variants are equal when both the alternative and the value match, so this works
            // because [ID] is a text; a numeric 3 would not match.
            row.push_back(number(record.row[0] == text("3") || record.row[0] == text("4") ? 1 : 0));
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

// The older generation: top level 1, no recycle bin, no pictures or
// categories, [Modified] kept as text.
JetTable olderDiary(bool withSortNo)
{
    // No column here is marked compressed, so these texts are all stored in the plain form.
    std::vector<JetColumn> columns{
        {QStringLiteral("ID"), JetType::Text},         {QStringLiteral("OwnerID"), JetType::Long},
        {QStringLiteral("Type"), JetType::Text},       {QStringLiteral("Title"), JetType::Text},
        {QStringLiteral("D_Date"), JetType::DateTime}, {QStringLiteral("Modified"), JetType::Text},
        {QStringLiteral("DiaryData"), JetType::Ole}};
    if (withSortNo)
        columns.push_back({QStringLiteral("SortNo"), JetType::Long});
    JetTable table{QStringLiteral("Diary"), columns, {}};
    // Entries 2, 4 and 7 hang on the top level 1, while 8 has the owner 0 and so belongs to no
    // folder. [Modified] occurs as a readable moment, as an empty text and as null.
    const std::vector<std::pair<JetRow, qint32>> records{
        {{text("2"), number(1), text("0"), text("Letters"), Null, Null, Null}, 1},
        {{text("3"), number(2), text("1"), text("First letter"), moment(1999, 9, 9, 9, 9), text("1999-09-10 10:11:12"),
          bytes(document({QStringLiteral("Dear diary,")}))},
         1},
        {{text("4"), number(1), text("1"), text("Loose note"), moment(2000, 1, 1, 0, 1), text(""),
          bytes(document(manyParagraphs(60)))},
         0},
        {{text("6"), number(2), text("7"), text("Second letter"), moment(1999, 10, 1, 12, 0),
          text("1999-10-02 08:00:00"), bytes(QByteArray())},
         0},
        {{text("7"), number(1), text("0"), text("Empty folder"), Null, Null, Null}, 0},
        {{text("8"), number(0), text("1"), text("Outside the tree"), moment(2001, 1, 1, 0, 0), Null, Null}, 0},
    };
    // The bound row is const, so a copy takes the extra cell.
    for (const auto &[row, sortNo] : records) {
        JetRow stored = row;
        if (withSortNo)
            stored.push_back(number(sortNo));
        table.rows.push_back(std::move(stored));
    }
    return table;
}

// Enough rows for several data pages per table, documents on many long-value
// pages between them, and a table without rows.
std::vector<JetTable> manyRows()
{
    // Borrows the twelve columns, sort number and attachment flag included, so each row added
    // below needs twelve cells.
    JetTable diary = newerDiary(true);
    diary.rows.clear();
    const QByteArray picture = bitmap(4, 4, 0x808080);
    // Sort numbers run against the stored order, from 5 for folder 1 down to 1 for folder 5, so a
    // sort that does nothing shows.
    for (qint32 folder = 1; folder <= 5; ++folder) {
        diary.rows.push_back({JetValue(QString::number(folder)), number(0), text("0"),
                              JetValue(QStringLiteral("Folder %1").arg(folder)), Null, Null, Null, bytes(picture),
                              number(folder), Null, number(6 - folder), number(0)});
    }
    // Entries 100 to 499 are dealt out to the five folders in turn, 80 to each. The last, n = 399,
    // falls on 3 February 2009 at 08:39 in folder 5 with the sort number 1.
    for (qint32 n = 0; n < 400; ++n) {
        const qint32 id = 100 + n;
        const QDateTime day(QDate(2008, 1, 1).addDays(n), QTime(8, n % 60), Qt::LocalTime);
        diary.rows.push_back({JetValue(QString::number(id)), number(1 + n % 5), text("1"),
                              JetValue(QStringLiteral("Day %1").arg(n)), day, day.addSecs(3600),
                              bytes(document({QStringLiteral("Entry number %1.").arg(n)})), Null, Null,
                              bytes(QByteArray::number(1 + n % 3)), number(400 - n), number(0)});
    }
    // Keeps the columns and drops the rows, which gives the table without data.
    JetTable attachments = attachmentsTable(QStringLiteral("Attachments"));
    attachments.rows.clear();
    return {diary, categoriesTable(), attachments};
}

// The address book of another program in the same file format: no diary.
JetTable contactsTable()
{
    JetTable table;
    table.name = QStringLiteral("Contacts");
    table.columns = {{QStringLiteral("ID"), JetType::Long},
                     {QStringLiteral("Name"), JetType::Text},
                     {QStringLiteral("Phone"), JetType::Text}};
    table.rows = {{number(1), text("Anna Berg"), text("555-0101")}, {number(2), text("Jonas Lind"), Null}};
    return table;
}

} // namespace

// Builds the whole file anew on each call. The writer receives copies, so the fixture's own tables
// stay as they are.
QByteArray OldFixture::bytes() const
{
    JetWriter writer;
    for (const JetTable &t : tables)
        writer.addTable(t);
    return writer.build();
}

// The name must match in case too. The reference points into this fixture and ends with it; an
// unknown name throws, so there is no null to check for.
const JetTable &OldFixture::table(const QString &name) const
{
    for (const JetTable &t : tables) {
        if (t.name == name)
            return t;
    }
    throw std::out_of_range("no such table in the fixture");
}

// The order matters: the damaged files and several tests take the first fixture, and they expect
// [Diary] to be its first table, with the definition on page 3. The test data also picks fixtures
// by index.
std::vector<OldFixture> OldFixtures()
{
    return {
        {QStringLiteral("newer.qlrv"),
         {newerDiary(true), categoriesTable(), favoritesTable(), attachmentsTable(QStringLiteral("Attachments"))}},
        {QStringLiteral("newer-nosortno.qlrv"),
         {newerDiary(false), categoriesTable(), attachmentsTable(QStringLiteral("Attachments"))}},
        {QStringLiteral("newer-many.qlrv"), manyRows()},
        {QStringLiteral("older.qlrv"), {olderDiary(false), attachmentsTable(QStringLiteral("Attached"))}},
        {QStringLiteral("older-sortno.qlrv"),
         {olderDiary(true), attachmentsTable(QStringLiteral("Attached")), favoritesTable()}},
        {QStringLiteral("contacts.qlrv"), {contactsTable()}},
    };
}

std::vector<DamagedFixture> DamagedFixtures()
{
    // Half of a whole number of pages is a multiple of 2048, so the extra 100 bytes of the cut
    // cannot end on a page boundary. For 40 pages the cut comes 100 bytes into page 20.
    const QByteArray whole = OldFixtures().front().bytes();
    // Cut in the middle of a page, as an interrupted copy leaves it.
    QByteArray cut = whole.left(whole.size() / 2 + 100);
    // The definition page of [Diary] (page 3) overwritten.
    QByteArray overwritten = whole;
    // Replaces exactly one page by another of the same size, so the later pages keep their
    // numbers.
    overwritten.replace(3 * JetWriter::PageSize, JetWriter::PageSize, QByteArray(JetWriter::PageSize, '\xff'));
    return {{QStringLiteral("damaged-cut.qlrv"), cut}, {QStringLiteral("damaged-definition.qlrv"), overwritten}};
}

} // namespace jettest
