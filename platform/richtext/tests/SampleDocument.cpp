/*
 * Builds a fixed document for the conversion tests, and the helpers that say how two item lists
 * differ. sampleDocument() fills the style sheet first and then adds items that refer to styles by
 * number, taking its pictures from samplePicture() and its table from sampleTable(). Tests rely on
 * the exact texts, the order of the pictures and the merged cells, so a change here can fail
 * checks elsewhere. firstDifference() walks two lists side by side, goes down into table cells and
 * prints mismatched items with describe().
 */
#include "SampleDocument.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace richtext::testing {

// Lays out 46 bytes by hand: 22 for the outer header, 18 for the metafile header at h and 6 for a
// single record. The buffer starts zeroed, so each field not set here is zero.
QByteArray vectorMetafile()
{
    QByteArray bytes(22 + 18 + 6, '\0');
    char *d = bytes.data();
    qToLittleEndian<quint32>(0x9AC6CDD7, d);
    qToLittleEndian<qint16>(40, d + 10);
    qToLittleEndian<qint16>(20, d + 12);
    qToLittleEndian<quint16>(96, d + 14);
    char *h = d + 22;
    qToLittleEndian<quint16>(1, h);
    qToLittleEndian<quint16>(9, h + 2);
    qToLittleEndian<quint16>(0x0300, h + 4);
    // This size counts 16-bit words and leaves the outer header out: (46 - 22) / 2 = 12, which is
    // the 9 words of the inner header and the 3 of the record.
    qToLittleEndian<quint32>(quint32(bytes.size() - 22) / 2, h + 6);
    qToLittleEndian<quint32>(3, h + 12);
    qToLittleEndian<quint32>(3, h + 18);
    return bytes;
}

// Encodes a filled image with a black diagonal. The same format name goes to the image writer and
// to the Picture, so the two agree.
Picture samplePicture(const char *format, QSize size, QColor color)
{
    // Qt cannot write GIF: a one-pixel GIF stands in for any size.
    if (QByteArray(format) == "gif")
        return Picture(QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"), "gif");
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, size.width() - 1, size.height() - 1);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Picture(bytes, format);
}

// The 3 x 3 outer table merges cells in two directions and holds a second table inside one cell.
// Text styles are given as plain numbers, so the table only makes sense in a document whose style
// sheet has BoldRed, as sampleDocument() sets it up.
static Table sampleTable()
{
    Table inner(2, 2);
    inner.cell(0, 0)->items = {Item::makeText(QStringLiteral("inner a"))};
    inner.cell(0, 1)->items = {Item::makeText(QStringLiteral("inner b"), BoldRed)};
    inner.cell(1, 0)->items = {Item::makeText(QStringLiteral("inner c"))};
    inner.cell(1, 1)->items = {Item::makeText(QStringLiteral("inner d"))};
    inner.properties().borderWidth = 2;
    inner.properties().borderColor = QColor(0, 128, 0);

    Table table(3, 3);
    TableProperties &p = table.properties();
    p.bestWidth = -80;
    p.color = QColor(255, 255, 255);
    p.borderColor = QColor(192, 192, 192);
    p.borderWidth = 1;
    p.cellBorderColor = QColor(128, 128, 128);
    p.cellBorderWidth = 1;
    p.cellPadding = 4;
    p.cellHSpacing = 2;
    p.cellVSpacing = 2;
    p.borderHSpacing = 1;
    p.borderVSpacing = 1;
    table.cell(0, 0)->items = {Item::makeText(QStringLiteral("Day"), 1)};
    table.cell(0, 0)->bestWidth = 90;
    table.cell(0, 1)->items = {Item::makeText(QStringLiteral("Mood"), 1)};
    table.cell(0, 1)->color = QColor(204, 255, 204);
    table.cell(0, 1)->vAlign = CellVAlign::Middle;
    table.cell(0, 2)->items = {Item::makeText(QStringLiteral("Notes"), 1)};
    table.cell(0, 2)->visibleRight = false;
    table.cell(1, 0)->items = {Item::makeText(QStringLiteral("Tue"))};
    table.cell(1, 1)->items = {Item::makeText(QStringLiteral("merged across"))};
    table.cell(1, 1)->color = QColor(255, 204, 204);
    // The arguments are row, column, row span and column span. This call makes cell (1, 1) take in
    // (1, 2), and the next makes (1, 0) take in (2, 0). Row 2 is therefore filled from column 1
    // on.
    table.mergeCells(1, 1, 1, 2);
    table.mergeCells(1, 0, 2, 1);
    Item nested = Item::makeTable(inner);
    table.cell(2, 1)->items = {Item::makeText(QStringLiteral("before nested")), nested};
    table.cell(2, 2)->items = {Item::makeText(QStringLiteral("last")), Item::makeCheckBox(true)};
    // Keeps the check box in the paragraph of "last" instead of starting its own.
    table.cell(2, 2)->items[1].newParagraph = false;
    table.cell(2, 2)->vAlign = CellVAlign::Bottom;
    return table;
}

// Items name their styles by position in the style sheet, so the append order below has to match
// SampleTextStyle and SampleParaStyle. A style put in the middle would shift the ones after it:
// BoldRed is 6 because it is the first to follow the standard six, numbers 0 to 5.
RichDocument sampleDocument()
{
    RichDocument document;
    StyleSheet &styles = document.styles();
    TextStyle style;
    style.fontName = QStringLiteral("Times New Roman");
    style.size = 14;
    style.bold = true;
    style.color = QColor(255, 0, 0);
    styles.textStyles.append(style);
    TextStyle super;
    super.script = ScriptPosition::Superscript;
    styles.textStyles.append(super);
    TextStyle sub;
    sub.script = ScriptPosition::Subscript;
    sub.italic = true;
    styles.textStyles.append(sub);
    TextStyle struck;
    struck.strikeOut = true;
    struck.underline = true;
    struck.size = 10.5;
    styles.textStyles.append(struck);
    TextStyle highlighted;
    highlighted.backColor = QColor(255, 255, 0);
    highlighted.fontName = QStringLiteral("Courier New");
    styles.textStyles.append(highlighted);
    TextStyle symbol;
    symbol.fontName = QStringLiteral("Symbol");
    symbol.charset = SymbolCharset;
    styles.textStyles.append(symbol);
    TextStyle link;
    link.underline = true;
    link.color = QColor(43, 94, 196);
    link.hyperlink = true;
    link.standard = false;
    styles.textStyles.append(link);

    ParaStyle bordered;
    bordered.alignment = Alignment::Center;
    bordered.backColor = QColor(255, 255, 153);
    bordered.border.style = BorderStyle::Double;
    bordered.border.width = 2;
    bordered.border.color = QColor(0, 0, 128);
    bordered.border.visibleLeft = false;
    bordered.border.offsets = {3, 4, 5, 6};
    bordered.backgroundOffsets = {0, 4, 0, 6};
    bordered.spaceBefore = 4;
    bordered.spaceAfter = 6;
    styles.paraStyles.append(bordered);
    ParaStyle indented;
    indented.alignment = Alignment::Justify;
    indented.leftIndent = 40;
    indented.rightIndent = 10;
    // Counts against the left indent of 40, so the first line starts at 20 and the others at 40.
    indented.firstIndent = -20;
    indented.lineSpacing = 150;
    styles.paraStyles.append(indented);
    ParaStyle spaced;
    spaced.alignment = Alignment::Right;
    spaced.lineSpacing = 24;
    spaced.lineSpacingKind = LineSpacingKind::Exactly;
    spaced.spaceBefore = 12;
    styles.paraStyles.append(spaced);
    ParaStyle tabbed;
    tabbed.tabs = {{100, TabAlign::Left, {}},
                   {200, TabAlign::Right, QStringLiteral(".")},
                   {300, TabAlign::Center, {}},
                   {400, TabAlign::Decimal, {}}};
    styles.paraStyles.append(tabbed);

    ListStyle bullets;
    bullets.levels = {ListLevel{}, ListLevel{ListKind::Bullet, QStringLiteral("\u25e6"), {}, 48, 0, 1}};
    styles.listStyles.append(bullets);
    ListStyle numbers;
    numbers.levels = {ListLevel{ListKind::Decimal, QStringLiteral("%1."), {}, 24, 0, 1}};
    styles.listStyles.append(numbers);

    document.addText(QStringLiteral("Monday, 14 December"), 1, 1);
    document.addText(QStringLiteral("Plain, "), 0, 0);
    document.addText(QStringLiteral("bold red"), BoldRed, 0, false);
    document.addText(QStringLiteral(" x"), 0, 0, false);
    document.addText(QStringLiteral("2"), Superscript, 0, false);
    document.addText(QStringLiteral(" H"), 0, 0, false);
    document.addText(QStringLiteral("2"), Subscript, 0, false);
    document.addText(QStringLiteral("O, "), 0, 0, false);
    document.addText(QStringLiteral("struck"), Struck, 0, false);
    document.addText(QStringLiteral(" and "), 0, 0, false);
    document.addText(QStringLiteral("marked"), Highlighted, 0, false);
    document.addText(QStringLiteral(" \u00e4\u00df\u043f\u65e5\U0001F600 "), 0, 0, false);
    document.addText(QStringLiteral("abc"), Symbol, 0, false);
    document.addText(QStringLiteral("A link to "), 0, Bordered);
    // The last argument is the item's tag, which holds the link target; the Link style is what
    // marks the text as a hyperlink.
    document.addText(QStringLiteral("the page"), Link, Bordered, false, QStringLiteral("https://example.org/?a=1&b=2"));
    document.addText(QStringLiteral(" and to "), 0, Bordered, false);
    document.addText(QStringLiteral("an entry"), Link, Bordered, false, QStringLiteral("ZedovAR-123"));
    document.addText(QStringLiteral("Field Name"), 2, Indented, true, QStringLiteral("Field Name"));
    document.addText(QStringLiteral(" is a placeholder in a justified paragraph with a hanging first line."), 0,
                     Indented, false);
    document.addText(QStringLiteral("Tabs:"), 0, Tabbed);
    document.addItem(Item::makeTab(), false);
    document.addText(QStringLiteral("one"), 0, Tabbed, false);
    document.addItem(Item::makeTab(), false);
    document.addText(QStringLiteral("two"), 0, Tabbed, false);

    document.addItem(Item::makeListMarker(0, 0), true, 0);
    document.addText(QStringLiteral("first bullet"), 0, 0, false);
    document.addItem(Item::makeListMarker(0, 1), true, 0);
    document.addText(QStringLiteral("second level"), 0, 0, false);
    document.addItem(Item::makeListMarker(1, 0), true, 0);
    document.addText(QStringLiteral("numbered one"), 0, 0, false);
    document.addItem(Item::makeListMarker(1, 0), true, 0);
    document.addText(QStringLiteral("numbered two"), 0, 0, false);

    document.addText(QStringLiteral("Pictures: "), 0, Spaced);
    // Pictures are added as PNG, GIF, BMP, PNG and JPEG, and the HTML test expects file names in
    // this order. The first one is 40 x 20 but shown at 80 x 40, so its stored size and its shown
    // size can be told apart.
    document.addItem(Item::makePicture(samplePicture("png", {40, 20}, Qt::red), 80, 40, VAlign::AbsMiddle), false);
    document.addItem(Item::makePicture(samplePicture("gif", {16, 16}, Qt::blue)), false);
    document.addItem(Item::makePicture(samplePicture("bmp", {8, 8}, Qt::green), 0, 0, VAlign::AbsTop), false);
    Item hot = Item::makeHotPicture(samplePicture("png", {16, 16}, Qt::yellow), QStringLiteral("ZedovAR-7"));
    document.addItem(hot, false);
    document.addItem(Item::makePicture(samplePicture("jpeg", {64, 32}, Qt::darkGreen), 0, 0, VAlign::Left), true);
    document.addText(QStringLiteral("A JPEG floating left with text beside it."), 0, 0, false);

    document.addItem(Item::makeCheckBox(true), true);
    document.addText(QStringLiteral(" done and "), 0, 0, false);
    document.addItem(Item::makeCheckBox(false), false);
    document.addText(QStringLiteral(" open"), 0, 0, false);
    document.addItem(Item::makeLine(QColor(255, 0, 0), 3, BreakStyle::Dashed));
    document.addText(QStringLiteral("Before the table."));
    document.addItem(Item::makeTable(sampleTable()));
    Item afterPageBreak = Item::makeText(QStringLiteral("This paragraph starts a new page."));
    afterPageBreak.pageBreakBefore = true;
    document.addItem(afterPageBreak);

    DocumentLayout &layout = document.layout();
    layout.color = QColor(250, 250, 240);
    // The background belongs to the layout and not to the items; HTML export still writes it to a
    // file, the sixth after the five item pictures.
    layout.backgroundPicture = samplePicture("png", {24, 24}, QColor(230, 230, 255));
    layout.backgroundStyle = BackgroundStyle::TopRight;
    layout.leftMargin = 12;
    layout.topMargin = 8;
    layout.rightMargin = 14;
    layout.bottomMargin = 6;
    return document;
}

// Each arg() call fills the lowest-numbered marker left, so the calls must stay in the order of
// the numbers; the one with two arguments fills %6 and %7. Picture bytes and table cells are not
// shown, so items that differ only there give the same line.
QString describe(const Item &item)
{
    return QStringLiteral("kind %1 new %2 break %3 para %4 style %5 text \"%6\" tag \"%7\" size %8x%9 valign %10 "
                          "line %11/%12/%13 checked %14 list %15/%16")
        .arg(int(item.kind))
        .arg(item.newParagraph)
        .arg(item.pageBreakBefore)
        .arg(item.paraStyle)
        .arg(item.textStyle)
        .arg(item.text, item.tag)
        .arg(item.width)
        .arg(item.height)
        .arg(int(item.vAlign))
        .arg(item.lineColor.name())
        .arg(item.lineWidth)
        .arg(int(item.lineStyle))
        .arg(item.checked)
        .arg(item.listStyle)
        .arg(item.listLevel);
}

// Walks the common length of both lists and stops at the first unequal pair. For two tables it
// narrows the difference down by calling itself for each cell, so messages nest: "item 1 cell 0,1:
// item 0: ..." inside a cell's message points into a nested table. The table sizes are compared
// first, because cells can only be paired when both tables have the same shape.
QString firstDifference(const QList<Item> &actual, const QList<Item> &expected)
{
    for (qsizetype i = 0; i < qMin(actual.size(), expected.size()); ++i) {
        if (actual.at(i) == expected.at(i))
            continue;
        if (actual.at(i).table() && expected.at(i).table()) {
            const Table &a = *actual.at(i).table();
            const Table &e = *expected.at(i).table();
            if (a.rowCount() != e.rowCount() || a.columnCount() != e.columnCount())
                return QStringLiteral("item %1: table size differs").arg(i);
            if (!(a.properties() == e.properties()))
                return QStringLiteral("item %1: table properties differ").arg(i);
            for (int r = 0; r < a.rowCount(); ++r) {
                for (int c = 0; c < a.columnCount(); ++c) {
                    const TableCell *ac = a.cell(r, c);
                    const TableCell *ec = e.cell(r, c);
                    // A cell covered by a merge is null. Null on both sides counts as equal and
                    // null on one side as a difference; past this block both pointers can be used.
                    if (!ac || !ec) {
                        if (bool(ac) != bool(ec))
                            return QStringLiteral("item %1 cell %2,%3: covered differs").arg(i).arg(r).arg(c);
                        continue;
                    }
                    const QString inner = firstDifference(ac->items, ec->items);
                    if (!inner.isEmpty())
                        return QStringLiteral("item %1 cell %2,%3: %4").arg(i).arg(r).arg(c).arg(inner);
                    // The contents are equal at this point, so what differs is a property of the
                    // cell. Visible sides such as visibleRight are not among the printed values.
                    if (!(*ac == *ec))
                        return QStringLiteral("item %1 cell %2,%3: cell properties differ: colour %4/%5 width %6/%7 "
                                              "valign %8/%9 spans %10x%11/%12x%13")
                            .arg(i)
                            .arg(r)
                            .arg(c)
                            .arg(ac->color.name(QColor::HexArgb), ec->color.name(QColor::HexArgb))
                            .arg(ac->bestWidth)
                            .arg(ec->bestWidth)
                            .arg(int(ac->vAlign))
                            .arg(int(ec->vAlign))
                            .arg(ac->rowSpan)
                            .arg(ac->colSpan)
                            .arg(ec->rowSpan)
                            .arg(ec->colSpan);
                }
            }
        }
        return QStringLiteral("item %1:\n  actual   %2\n  expected %3")
            .arg(i)
            .arg(describe(actual.at(i)), describe(expected.at(i)));
    }
    // Each shared position matched, so a difference can only be in the length, for example "3
    // items instead of 5".
    if (actual.size() != expected.size())
        return QStringLiteral("%1 items instead of %2").arg(actual.size()).arg(expected.size());
    return {};
}

// Keeps only items of kind Text that are not empty, so tests can compare the words of two
// documents without their structure.
QStringList texts(const RichDocument &document)
{
    QStringList result;
    document.visitItems([&](const Item &item) {
        if (item.kind == ItemKind::Text && !item.text.isEmpty())
            result.append(item.text);
    });
    return result;
}

} // namespace richtext::testing
