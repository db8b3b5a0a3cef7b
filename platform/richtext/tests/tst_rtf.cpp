/*
 * Checks reading and writing of RTF with fixture files of known content, round trips of a sample
 * document, short RTF strings and damaged input. Items carry style numbers, which small helpers
 * resolve through the styles of the document that owns the item. Two documents are compared either
 * by featureDifference, which forgives what RTF cannot express, or by the stricter firstDifference
 * once a first round trip has removed such losses. Damaged files must end in a FormatError; fuzz
 * files may instead load, but then they must survive being written and read again.
 */
#include "SampleDocument.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/Rtf.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace richtext;
using namespace richtext::testing;

// Qt Test finds the tests through the private slots, so a new test must be declared here, and its
// rows come from a slot with the same name plus _data.
class TestRtf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixturesGiveTheWordProcessorsText_data();
    void fixturesGiveTheWordProcessorsText();
    void formattingFixture();
    void tablesFixture();
    void picturesFixture();
    void sampleKeepsItsFeatures();
    void secondRoundTripChangesNothing();
    void writtenText_data();
    void writtenText();
    void hyperlinkTargets();
    void picturesNamedByLocation_data();
    void picturesNamedByLocation();
    void wmfWithoutBitmapGivesPlaceholder();
    void brokenFiles_data();
    void brokenFiles();
    void fuzzFindings_data();
    void fuzzFindings();
};

// RICHTEXT_TEST_DATA must be defined by the build as a string literal, since it is joined to the
// neighbouring literal at compile time. A file that cannot be opened ends the whole run, so it is
// not taken for an empty document.
static QByteArray readData(const QString &name)
{
    QFile file(QStringLiteral(RICHTEXT_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

// Lines with their list markers and surrounding blanks removed; empty lines
// dropped, since the word processor writes one for an empty merged cell.
static QStringList normalizedLines(const QString &text)
{
    // A blank must follow the marker: "2. milk" becomes "milk", but "2.5 litres" stays whole. Both
    // sides of a comparison pass through here, so a paragraph that really begins with a number
    // loses it on both.
    static const QRegularExpression marker(QStringLiteral("^(\u2022|\\d+\\.)\\s+"));
    QStringList lines;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        line = line.trimmed();
        // A byte order mark does not count as white space, so blanks behind it survive the first
        // trim and need a second one.
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        line.remove(marker);
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

void TestRtf::fixturesGiveTheWordProcessorsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("formatting") << "formatting";
    QTest::newRow("tables") << "tables";
    QTest::newRow("pictures") << "pictures";
}

// Compares text alone; list markers and blank lines are left out on both sides, so the fixture
// tests below have to check formatting and structure.
void TestRtf::fixturesGiveTheWordProcessorsText()
{
    QFETCH(QString, name);
    const RichDocument document = Rtf::read(readData(QStringLiteral("rtf/") + name + QStringLiteral(".rtf")));
    const QString expected
        = QString::fromUtf8(readData(QStringLiteral("rtf/") + name + QStringLiteral(".expected.txt")));
    QCOMPARE(normalizedLines(PlainText::text(document)), normalizedLines(expected));
}

// Style numbers are positions in the list of one document. Passing an item of another document
// would look up an unrelated style. The result refers into the document and must not outlive it.
static const TextStyle &styleOf(const RichDocument &document, const Item &item)
{
    return document.styles().textStyles.at(item.textStyle);
}

static const ParaStyle &paraOf(const RichDocument &document, const Item &item)
{
    return document.styles().paraStyles.at(item.paraStyle);
}

// Matches the entire text of an item, not a part of it, and returns the first match or null. The
// pointer refers into the document, so it holds just as long as the document and its items stay
// unchanged.
static const Item *findText(const RichDocument &document, const QString &text)
{
    const Item *found = nullptr;
    // The callback has no way to end the visit, so the check on found keeps later matches from
    // replacing the first.
    document.visitItems([&](const Item &item) {
        if (!found && item.kind == ItemKind::Text && item.text == text)
            found = &item;
    });
    return found;
}

void TestRtf::formattingFixture()
{
    const RichDocument document = Rtf::read(readData(QStringLiteral("rtf/formatting.rtf")));
    // One run of the fixture and the attributes it must have. The text has to equal a whole item,
    // so the reader must start a new item wherever the formatting changes.
    struct Expect
    {
        const char *text;
        bool bold, italic, underline, strike;
        ScriptPosition script;
    };
    const Expect runs[] = {{"bold", true, false, false, false, ScriptPosition::Normal},
                           {"italic", false, true, false, false, ScriptPosition::Normal},
                           {"underlined", false, false, true, false, ScriptPosition::Normal},
                           {"struck", false, false, false, true, ScriptPosition::Normal},
                           {"bold italic", true, true, false, false, ScriptPosition::Normal}};
    for (const Expect &run : runs) {
        const Item *item = findText(document, QString::fromUtf8(run.text));
        // A failed check leaves the test function here, before the pointer is used.
        QVERIFY2(item, run.text);
        const TextStyle &style = styleOf(document, *item);
        QCOMPARE(style.bold, run.bold);
        QCOMPARE(style.italic, run.italic);
        QCOMPARE(style.underline, run.underline);
        QCOMPARE(style.strikeOut, run.strike);
        // Font and size are the same for these runs: switching one attribute on or off must not
        // disturb them.
        QCOMPARE(style.fontName, QStringLiteral("DejaVu Serif"));
        QCOMPARE(style.size, 12.0);
    }
    int superscripts = 0;
    int subscripts = 0;
    // findText would stop at the first "2", so the items are counted instead. Each comparison adds
    // 0 or 1, and a "2" in normal script adds to neither sum.
    for (const Item &item : document.items()) {
        if (item.kind == ItemKind::Text && item.text == QStringLiteral("2")) {
            superscripts += styleOf(document, item).script == ScriptPosition::Superscript;
            subscripts += styleOf(document, item).script == ScriptPosition::Subscript;
        }
    }
    QCOMPARE(superscripts, 1);
    QCOMPARE(subscripts, 1);

    const Item *heading = findText(document, QStringLiteral("Monday, 14 December"));
    QVERIFY(heading);
    QCOMPARE(styleOf(document, *heading).size, 24.0);
    QVERIFY(styleOf(document, *heading).bold);

    const Item *red = findText(document, QStringLiteral("Red monospace text at 9 points."));
    QVERIFY(red);
    QCOMPARE(styleOf(document, *red).fontName, QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(styleOf(document, *red).size, 9.0);
    QCOMPARE(styleOf(document, *red).color, QColor(0xc0, 0, 0));

    const Item *centred = findText(document, QStringLiteral("Centred on a yellow background."));
    QVERIFY(centred);
    QCOMPARE(paraOf(document, *centred).alignment, Alignment::Center);
    QCOMPARE(paraOf(document, *centred).backColor, QColor(0xff, 0xff, 0x99));
    QCOMPARE(paraOf(document, *findText(document, QStringLiteral("Right aligned."))).alignment, Alignment::Right);
    const ParaStyle &hanging
        = paraOf(document,
                 *findText(document,
                           QStringLiteral("A justified paragraph with a left indent of two centimetres and a hanging "
                                          "first line, long enough to wrap "
                                          "over more than one line when it is laid out on a page of ordinary width.")));
    QCOMPARE(hanging.alignment, Alignment::Justify);
    // Indents are in pixels at 96 per inch. Two centimetres are 75.6 and become 76. The first line
    // is relative to that: -38 places it 38 pixels from the margin.
    QCOMPARE(hanging.leftIndent, 76);
    QCOMPARE(hanging.firstIndent, -38);

    // The five pieces of text are looked for in a single item, so the reader must not split the
    // run where the script or character set changes. The emoji takes two UTF-16 units, which must
    // arrive in order.
    const Item *unicode = nullptr;
    for (const Item &item : document.items()) {
        if (item.text.startsWith(QStringLiteral("Unicode:")))
            unicode = &item;
    }
    QVERIFY(unicode);
    QVERIFY(unicode->text.contains(QStringLiteral("Gr\u00fc\u00dfe")));
    QVERIFY(unicode->text.contains(QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")));
    QVERIFY(unicode->text.contains(QStringLiteral("\u65e5\u672c\u8a9e")));
    QVERIFY(unicode->text.contains(QStringLiteral("\U0001F600")));
    QVERIFY(unicode->text.contains(QStringLiteral("\u201cquotes\u201d")));

    const Item *link = findText(document, QStringLiteral("an address"));
    QVERIFY(link);
    // The target is stored in the tag of the item, while being a link is a property of its text
    // style, so both are checked.
    QVERIFY(styleOf(document, *link).hyperlink);
    QCOMPARE(link->tag, QStringLiteral("https://example.org/page?a=1&b=2"));
    QCOMPARE(findText(document, QStringLiteral("someone@example.org"))->tag,
             QStringLiteral("mailto:someone@example.org"));
    // The text between two links must not inherit the target of the field before it.
    QVERIFY(findText(document, QStringLiteral(" and a mail link "))->tag.isEmpty());

    QList<const Item *> markers;
    for (const Item &item : document.items()) {
        if (item.kind == ItemKind::ListMarker)
            markers.append(&item);
    }
    // The first two markers must share one list style, not have equal copies. The third belongs to
    // a numbered list. Levels count from 0, so markerText(0, 2) is the second number on the
    // outermost level.
    QCOMPARE(markers.size(), 4);
    const ListStyles &lists = document.styles().listStyles;
    QCOMPARE(lists.at(markers.at(0)->listStyle).level(0).kind, ListKind::Bullet);
    QCOMPARE(lists.at(markers.at(0)->listStyle).level(0).text, QStringLiteral("\u2022"));
    QCOMPARE(markers.at(1)->listStyle, markers.at(0)->listStyle);
    QCOMPARE(lists.at(markers.at(2)->listStyle).level(0).kind, ListKind::Decimal);
    QCOMPARE(lists.at(markers.at(2)->listStyle).markerText(0, 2), QStringLiteral("2."));
}

void TestRtf::tablesFixture()
{
    const RichDocument document = Rtf::read(readData(QStringLiteral("rtf/tables.rtf")));
    QList<const Item *> tables;
    for (const Item &item : document.items()) {
        if (item.kind == ItemKind::Table)
            tables.append(&item);
    }
    QCOMPARE(tables.size(), 2);
    const Table &first = *tables.at(0)->table();
    QCOMPARE(first.rowCount(), 4);
    QCOMPARE(first.columnCount(), 3);
    QCOMPARE(first.cell(0, 0)->items.first().text, QStringLiteral("Day"));
    QVERIFY(document.styles().textStyles.at(first.cell(0, 0)->items.first().textStyle).bold);
    QCOMPARE(first.cell(1, 1)->color, QColor(0xcc, 0xff, 0xcc));
    QCOMPARE(first.cell(1, 2)->items.size(), 2);
    // A merged cell is stored once, at its top left corner. This one covers rows 2 and 3 of column
    // 0, so the position (3, 0) is null. In the same way the cell at (2, 1) covers column 2. Code
    // that walks a table must check for null at each position.
    QCOMPARE(first.cell(2, 0)->rowSpan, 2);
    QCOMPARE(first.cell(2, 0)->items.first().text, QStringLiteral("Tue"));
    QVERIFY(!first.cell(3, 0));
    QCOMPARE(first.cell(2, 1)->colSpan, 2);
    QCOMPARE(first.cell(2, 1)->color, QColor(0xff, 0xcc, 0xcc));
    QVERIFY(!first.cell(2, 2));
    // Cells keep their grid column although the first position of this row is covered.
    QCOMPARE(first.cell(3, 2)->items.first().text, QStringLiteral("rain"));
    QVERIFY(first.properties().cellBorderWidth >= 1);

    const Table &second = *tables.at(1)->table();
    QCOMPARE(second.rowCount(), 1);
    QCOMPARE(second.columnCount(), 2);
    const QList<Item> &outer = second.cell(0, 0)->items;
    // A nested table is an ordinary item of the outer cell, placed after the text that precedes
    // it.
    QCOMPARE(outer.size(), 2);
    QCOMPARE(outer.at(0).text, QStringLiteral("outer cell"));
    QCOMPARE(outer.at(1).kind, ItemKind::Table);
    const Table &inner = *outer.at(1).table();
    QCOMPARE(inner.columnCount(), 2);
    QCOMPARE(inner.cell(0, 1)->items.first().text, QStringLiteral("inner b"));
    QCOMPARE(second.cell(0, 1)->items.first().text, QStringLiteral("second"));
    // Text after the tables must return to the top level and not end up in the last cell.
    QCOMPARE(document.items().last().text, QStringLiteral("After the tables."));
}

void TestRtf::picturesFixture()
{
    const RichDocument document = Rtf::read(readData(QStringLiteral("rtf/pictures.rtf")));
    QList<const Item *> pictures;
    for (const Item &item : document.items()) {
        if (item.isPicture())
            pictures.append(&item);
    }
    QCOMPARE(pictures.size(), 3);
    QCOMPARE(pictures.at(0)->picture.format(), QByteArray("png"));
    QCOMPARE(pictures.at(0)->picture.size(), QSize(40, 20));
    // No display size is set here, so the width is 0 although the picture itself is 40 by 20. The
    // third picture is 16 by 16 and has a display size of 32 by 32.
    QCOMPARE(pictures.at(0)->width, 0);
    // The picture stands within a line of text, so it must not open a paragraph of its own.
    QVERIFY(!pictures.at(0)->newParagraph);
    QCOMPARE(pictures.at(1)->picture.format(), QByteArray("jpeg"));
    QCOMPARE(pictures.at(1)->picture.size(), QSize(64, 32));
    QCOMPARE(pictures.at(1)->vAlign, VAlign::Left);
    QCOMPARE(pictures.at(2)->picture.size(), QSize(16, 16));
    QCOMPARE(pictures.at(2)->width, 32);
    QCOMPARE(pictures.at(2)->height, 32);
    QVERIFY(!pictures.at(2)->picture.image().isNull());
    QVERIFY(document.items().last().pageBreakBefore);
    QCOMPARE(document.items().last().text, QStringLiteral("This paragraph starts a new page."));
}

// Compares what RTF can carry: the items and what their styles show, not the
// style numbers or names.
static QString featureDifference(const RichDocument &a, const QList<Item> &ai, const RichDocument &b,
                                 const QList<Item> &bi)
{
    // An empty result means no difference. The first pair is the document under test, the second
    // the expected one, and the two are not interchangeable: some checks below take their leeway
    // from the second. Equal sizes are settled first so that one index serves both lists.
    if (ai.size() != bi.size())
        return QStringLiteral("%1 items instead of %2").arg(ai.size()).arg(bi.size());
    for (qsizetype i = 0; i < ai.size(); ++i) {
        const Item &x = ai.at(i);
        const Item &y = bi.at(i);
        // Built up while descending, so a difference inside a table reads like "item 4 (...): cell
        // 1,2: item 0 (...): picture".
        const QString where = QStringLiteral("item %1 (%2): ").arg(i).arg(describe(y));
        if (x.kind != y.kind || x.newParagraph != y.newParagraph || x.pageBreakBefore != y.pageBreakBefore
            || x.tag != y.tag)
            return where + QStringLiteral("kind, paragraph start, page break or tag: ") + describe(x);
        if (x.kind != ItemKind::Table && x.kind != ItemKind::Break) {
            // A copy, because the values RTF cannot carry are overwritten with the expected ones
            // before comparing. The document itself stays untouched.
            ParaStyle px = a.styles().paraStyles.at(x.paraStyle);
            const ParaStyle py = b.styles().paraStyles.at(y.paraStyle);
            // RTF has no offsets for a paragraph's background, nor for border
            // sides that are not drawn.
            px.backgroundOffsets = py.backgroundOffsets;
            // Done side by side: with just the left side drawn, the left offset is still compared
            // and the other three are forgiven.
            if (!px.border.visibleLeft)
                px.border.offsets.left = py.border.offsets.left;
            if (!px.border.visibleTop)
                px.border.offsets.top = py.border.offsets.top;
            if (!px.border.visibleRight)
                px.border.offsets.right = py.border.offsets.right;
            if (!px.border.visibleBottom)
                px.border.offsets.bottom = py.border.offsets.bottom;
            if (!px.isEqual(py))
                return where
                    + QStringLiteral("paragraph style: border %1/%2 width %3/%4 offsets %5,%6,%7,%8")
                          .arg(int(px.border.style))
                          .arg(int(py.border.style))
                          .arg(px.border.width)
                          .arg(py.border.width)
                          .arg(px.border.offsets.left)
                          .arg(px.border.offsets.top)
                          .arg(px.border.offsets.right)
                          .arg(px.border.offsets.bottom);
        }
        switch (x.kind) {
        case ItemKind::Text:
        case ItemKind::Tab:
            // Styles are compared by content, each through its own document, since writing and
            // reading may renumber them: style 3 here may equal style 5 there.
            if (x.text != y.text
                || !a.styles().textStyles.at(x.textStyle).isEqual(b.styles().textStyles.at(y.textStyle)))
                return where + QStringLiteral("text or text style: ") + describe(x);
            break;
        case ItemKind::Picture:
        case ItemKind::HotPicture:
            if (x.width != y.width || x.height != y.height || x.vAlign != y.vAlign
                || x.picture.size() != y.picture.size())
                return where + QStringLiteral("picture: ") + describe(x);
            // The expected format decides. A PNG or JPEG must come back byte for byte; for other
            // formats it is enough that the size matches.
            if ((y.picture.format() == "png" || y.picture.format() == "jpeg") && !(x.picture == y.picture))
                return where + QStringLiteral("picture bytes");
            break;
        case ItemKind::Break:
            if (x.lineWidth != y.lineWidth || x.lineStyle != y.lineStyle || !sameColor(x.lineColor, y.lineColor))
                return where + QStringLiteral("line");
            break;
        case ItemKind::CheckBox:
            if (x.checked != y.checked)
                return where + QStringLiteral("check box");
            break;
        case ItemKind::ListMarker:
            if (x.listLevel != y.listLevel
                || !a.styles().listStyles.at(x.listStyle).isEqual(b.styles().listStyles.at(y.listStyle)))
                return where + QStringLiteral("list marker");
            break;
        case ItemKind::Table: {
            const Table &s = *x.table();
            const Table &t = *y.table();
            if (s.rowCount() != t.rowCount() || s.columnCount() != t.columnCount())
                return where + QStringLiteral("table size");
            // Copies again, so that the spacings can be set to zero on both sides without changing
            // the tables.
            TableProperties ps = s.properties();
            TableProperties pt = t.properties();
            // RTF has no spacing between the table's border and its cells.
            ps.borderHSpacing = pt.borderHSpacing = 0;
            ps.borderVSpacing = pt.borderVSpacing = 0;
            if (!(ps == pt))
                return where + QStringLiteral("table properties");
            for (int r = 0; r < s.rowCount(); ++r) {
                for (int c = 0; c < s.columnCount(); ++c) {
                    const TableCell *sc = s.cell(r, c);
                    const TableCell *tc = t.cell(r, c);
                    // A position covered by a merged cell is null. Null on one side alone means
                    // that the merging differs.
                    if (bool(sc) != bool(tc))
                        return where + QStringLiteral("cell %1,%2 covered").arg(r).arg(c);
                    // Both are null here, so there is no cell to compare.
                    if (!sc)
                        continue;
                    if (sc->rowSpan != tc->rowSpan || sc->colSpan != tc->colSpan || !sameColor(sc->color, tc->color)
                        || sc->bestWidth != tc->bestWidth || sc->vAlign != tc->vAlign
                        || sc->visibleRight != tc->visibleRight)
                        return where + QStringLiteral("cell %1,%2 properties").arg(r).arg(c);
                    // Cells hold items of their own, possibly further tables, so the function
                    // calls itself. The documents are passed on unchanged because items in cells
                    // use the same styles.
                    const QString inner = featureDifference(a, sc->items, b, tc->items);
                    if (!inner.isEmpty())
                        return where + QStringLiteral("cell %1,%2: ").arg(r).arg(c) + inner;
                }
            }
            break;
        }
        }
    }
    return {};
}

void TestRtf::sampleKeepsItsFeatures()
{
    const RichDocument sample = sampleDocument();
    const RichDocument back = Rtf::read(Rtf::write(sample));
    // The document read back goes first and the sample second, since the second supplies the
    // forgiven values and decides which picture bytes must match.
    const QString difference = featureDifference(back, back.items(), sample, sample.items());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(back.layout(), sample.layout());
}

void TestRtf::secondRoundTripChangesNothing()
{
    // The first trip may drop what RTF cannot hold and renumber styles. From then on nothing may
    // change, so items, styles and the written bytes are compared without leeway.
    const RichDocument once = Rtf::read(Rtf::write(sampleDocument()));
    const RichDocument twice = Rtf::read(Rtf::write(once));
    const QString difference = firstDifference(twice.items(), once.items());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(twice.styles(), once.styles());
    QCOMPARE(Rtf::write(twice), Rtf::write(once));
}

void TestRtf::writtenText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("ASCII stays") << "plain" << QByteArray("plain");
    QTest::newRow("RTF characters escaped") << "a{b}c\\d" << QByteArray("a\\{b\\}c\\\\d");
    QTest::newRow("Latin-1 with ANSI fallback") << "Gr\u00fc\u00dfe" << QByteArray("Gr\\u252\\'fc\\u223\\'dfe");
    // The fallback is the Windows-1252 byte, not the Unicode number: the euro sign is 8364 in
    // Unicode but 80 in hex there.
    QTest::newRow("Windows-1252 only character") << "\u20ac" << QByteArray("\\u8364\\'80");
    QTest::newRow("no ANSI form") << "\u65e5" << QByteArray("\\u26085?");
    // The number is a signed 16-bit value, so 65281 is written as 65281 - 65536 = -255.
    QTest::newRow("beyond 32767 is negative") << "\uff01" << QByteArray("\\u-255?");
    // Each half of the surrogate pair is written by itself with its own fallback: 55357 - 65536 =
    // -10179 and 56832 - 65536 = -8704.
    QTest::newRow("outside the BMP as surrogates") << "\U0001F600" << QByteArray("\\u-10179?\\u-8704?");
    // The blank after \tab and \line ends the control word and does not belong to the text.
    QTest::newRow("tab and line break") << "a\tb\u2028c" << QByteArray("a\\tab b\\line c");
}

void TestRtf::writtenText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);
    RichDocument document;
    document.addText(text);
    const QByteArray rtf = Rtf::write(document);
    QVERIFY2(rtf.contains(written), rtf.constData());
    const RichDocument back = Rtf::read(rtf);
    // Plain text shows a line break within a paragraph as CR LF, so the expected text is adapted
    // before comparing.
    QCOMPARE(PlainText::text(back), QString(text).replace(QChar(0x2028), QStringLiteral("\r\n")));
}

void TestRtf::hyperlinkTargets()
{
    RichDocument document;
    // The tag must survive for both items, but just the first uses a text style that is a
    // hyperlink. The reader must therefore not turn each field with a target into a link.
    document.addText(QStringLiteral("entry"), 4, 0, true, QStringLiteral("ZedovAR-123"));
    document.addText(QStringLiteral(" placeholder"), 2, 0, false, QStringLiteral("Field Value"));
    const QByteArray rtf = Rtf::write(document);
    QVERIFY(rtf.contains("HYPERLINK \"ZedovAR-123\""));
    const RichDocument back = Rtf::read(rtf);
    QCOMPARE(back.items().at(0).tag, QStringLiteral("ZedovAR-123"));
    QVERIFY(back.styles().textStyles.at(back.items().at(0).textStyle).hyperlink);
    QCOMPARE(back.items().at(1).tag, QStringLiteral("Field Value"));
    QVERIFY(!back.styles().textStyles.at(back.items().at(1).textStyle).hyperlink);

    // Raw line ends in RTF source carry no meaning, even in the middle of a field instruction, so
    // the two halves of the address must be joined.
    const QByteArray broken("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"https://exa\r\nmple.org\"}{\\fldrslt link}}}");
    QCOMPARE(Rtf::read(broken).items().at(0).tag, QStringLiteral("https://example.org"));
    RtfReadOptions options;
    // The option turns the target found in the file into the tag that is stored.
    options.hyperlinkTag = [](const QString &target) { return target.toUpper(); };
    QCOMPARE(Rtf::read("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"abc\"}{\\fldrslt x}}}", options).items().at(0).tag,
             QStringLiteral("ABC"));
}

// The last column lists the items read, joined by blanks. When the field's result is used, its
// text runs together with its neighbours into one item, "aoldb"; a picture splits the text into
// two. The field template is copied for each row because replace changes the array in place.
void TestRtf::picturesNamedByLocation_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("withImport");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("items");
    // The result of the field holds a stale copy of the picture, or text.
    const QByteArray field = "{\\rtf1 a{\\field{\\*\\fldinst INCLUDEPICTURE %1}{\\fldrslt old}}b}";
    // Backslashes are halved twice: four in this source are two in the RTF and one in the field
    // code, which gives the switch \d. Switches must not become part of the location.
    QTest::newRow("quoted, with a switch") << QByteArray(field).replace("%1", "\"/pics/one.png\" \\\\d") << true
                                           << QStringList{"/pics/one.png"} << "text:a picture:8x6 text:b";
    QTest::newRow("bare, with a format switch")
        << QByteArray(field).replace("%1", "/pics/one.png \\\\* MERGEFORMATINET") << true
        << QStringList{"/pics/one.png"} << "text:a picture:8x6 text:b";
    // Field codes escape backslashes once more, so eight in this source are four in the RTF, two
    // in the field code and one in the location asked for.
    QTest::newRow("field code backslashes") << QByteArray(field).replace("%1", "\"C:\\\\\\\\pics\\\\\\\\one.png\"")
                                            << true << QStringList{"C:\\pics\\one.png"} << "text:a picture:8x6 text:b";
    // The import is asked but gives an empty picture, so the result of the field stays.
    QTest::newRow("the import has none") << QByteArray(field).replace("%1", "\"/pics/other.png\"") << true
                                         << QStringList{"/pics/other.png"} << "text:aoldb";
    QTest::newRow("no import given") << QByteArray(field).replace("%1", "\"/pics/one.png\"") << false << QStringList()
                                     << "text:aoldb";
    // Without a location there is nothing to ask for, so the import must not be called.
    QTest::newRow("no location") << QByteArray(field).replace("%1", "") << true << QStringList() << "text:aoldb";
}

// An INCLUDEPICTURE field names its picture: the import is asked for it,
// and what it gives stands in place of the field's result.
void TestRtf::picturesNamedByLocation()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, withImport);
    QFETCH(QStringList, asked);
    QFETCH(QString, items);
    // The callback below writes to this list by reference, so it has to live until reading is
    // done.
    QStringList locations;
    RtfReadOptions options;
    // Otherwise the callback stays unset, and the reader has to manage without it.
    if (withImport)
        options.importPicture = [&locations](const QString &location) {
            locations.append(location);
            return location.endsWith(QLatin1String("one.png")) ? samplePicture("png", {8, 6}, Qt::green) : Picture();
        };
    const RichDocument document = Rtf::read(rtf, options);
    QStringList read;
    for (const Item &item : document.items()) {
        if (item.isPicture())
            read.append(
                QStringLiteral("picture:%1x%2").arg(item.picture.size().width()).arg(item.picture.size().height()));
        else if (item.isText())
            read.append(QStringLiteral("text:") + item.text);
    }
    QCOMPARE(read.join(QLatin1Char(' ')), items);
    // Comparing the whole list also proves that the import is asked once for each field and not
    // repeatedly.
    QCOMPARE(locations, asked);
}

void TestRtf::wmfWithoutBitmapGivesPlaceholder()
{
    // The metafile holds no bitmap to extract. The goal size is in twips, 15 to a pixel at 96 per
    // inch, so 1500 by 750 gives the same 100 by 50 as \picw and \pich.
    const QByteArray rtf("{\\rtf1{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 "
                         "010009000003220000000000}}");
    const RichDocument document = Rtf::read(rtf);
    QCOMPARE(document.itemCount(), 1);
    const Item &item = document.items().first();
    QVERIFY(item.isPicture());
    QCOMPARE(item.picture.size(), QSize(100, 50));
    QVERIFY(!item.picture.image().isNull());
}

// The second column is a part of the error message, so rewording a message in the reader means
// changing its row here.
void TestRtf::brokenFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("not RTF") << "not-rtf.txt"
                             << "This is not an RTF file.";
    QTest::newRow("truncated") << "truncated.rtf"
                               << "broken off";
    QTest::newRow("groups nested too deeply") << "deep.rtf"
                                              << "nests its groups too deeply";
    QTest::newRow("binary data past the end") << "bin-overrun.rtf"
                                              << "broken off in binary data";
    QTest::newRow("backslash at the end") << "backslash-at-end.rtf"
                                          << "broken off after a backslash";
    QTest::newRow("character code cut") << "hex-cut.rtf"
                                        << "broken off in a character code";
    QTest::newRow("tables nested too deeply") << "tables-too-deep.rtf"
                                              << "nests its tables too deeply";
    QTest::newRow("too many cells") << "too-many-cells.rtf"
                                    << "too many cells";
    // A closing brace before any group is open is refused in the same way as a file that is not
    // RTF.
    QTest::newRow("closes before it opens") << "extra-close.rtf"
                                            << "This is not an RTF file.";
}

void TestRtf::brokenFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    // Loading without an error fails the test. An exception of another type is not caught here, so
    // it does not pass for a proper refusal.
    try {
        (void)Rtf::read(readData(QStringLiteral("rtf-broken/") + file));
        QFAIL("the broken file loaded");
    } catch (const FormatError &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
}

// Makes one row for each file in the folder, named after it. A new finding becomes a test by being
// placed there, with no change to the code.
void TestRtf::fuzzFindings_data()
{
    QTest::addColumn<QString>("file");
    const QDir folder(QStringLiteral(RICHTEXT_TEST_DATA "/rtf-fuzz"));
    const QStringList files = folder.entryList(QDir::Files);
    for (const QString &name : files)
        QTest::newRow(qPrintable(name)) << name;
}

void TestRtf::fuzzFindings()
{
    QFETCH(QString, file);
    // Declared outside the try block because it is needed after it. A FormatError ends the test as
    // passed, since refusing such a file is a valid outcome.
    RichDocument document;
    try {
        document = Rtf::read(readData(QStringLiteral("rtf-fuzz/") + file));
    } catch (const FormatError &) {
        return;
    }
    // What was read must write to RTF that reads again.
    const RichDocument again = Rtf::read(Rtf::write(document));
    // Item counts may change on the way, so the check is just that content does not vanish or
    // appear from nothing.
    QCOMPARE(again.itemCount() > 0, document.itemCount() > 0);
}

// The class is declared in a source file, so the generated moc code has to be included after it
// for its signals and slots to link.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
