/*
 * Turns a table's model values into the formats Qt lays out and paints, and reads them back.
 * Writing goes two ways at once: the Qt setters get the table as near as Qt can show it, while the
 * exact numbers go into a list under a user property. Reading takes that list when it has the
 * expected length and otherwise estimates from the Qt values. Colours and widths pass through
 * pairs of small helpers, one for each direction, which must stay in step.
 */
#include "platform/richtext/TableFormats.h"

#include "platform/richtext/TextDocument.h"

namespace richtext {

namespace {

// An invalid colour becomes -1, which no real colour can equal: opaque white is 4294967295 and
// stays positive because the value is 64 bits wide.
qint64 colorValue(const QColor &color)
{
    return color.isValid() ? qint64(color.rgba()) : -1;
}

// Undoes colorValue: -1, like a number beyond 32 bits, gives an invalid colour.
QColor colorFrom(const QVariant &value)
{
    const qint64 number = value.toLongLong();
    return number < 0 || number > 0xFFFFFFFFll ? QColor() : QColor::fromRgba(QRgb(number));
}

QColor shown(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

// The sign carries the unit: 200 is 200 pixels, -50 is 50 percent, 0 leaves the width to the
// layout. Percentages are capped, so -150 gives 100.
QTextLength widthLength(int bestWidth)
{
    if (bestWidth > 0)
        return QTextLength(QTextLength::FixedLength, bestWidth);
    if (bestWidth < 0)
        return QTextLength(QTextLength::PercentageLength, qMin(100, -bestWidth));
    return QTextLength(QTextLength::VariableLength, 0);
}

int bestWidthOf(const QTextLength &length)
{
    switch (length.type()) {
    case QTextLength::FixedLength:
        return qRound(length.rawValue());
    case QTextLength::PercentageLength:
        // At least 1, since 0.3 percent would round to 0 and then mean automatic width.
        return -qMax(1, qRound(length.rawValue()));
    case QTextLength::VariableLength:
        break;
    }
    return 0;
}

QColor brushColor(const QTextFormat &format, int property)
{
    if (!format.hasProperty(property))
        return {};
    const QBrush brush = format.brushProperty(property);
    return brush.style() == Qt::NoBrush ? QColor() : QColor::fromRgba(brush.color().rgba());
}

} // namespace

QTextTableFormat tableFormat(const Table &table)
{
    const TableProperties &p = table.properties();
    QTextTableFormat format;
    format.setBorder(p.borderWidth);
    format.setBorderBrush(shown(p.borderColor, QColor(Qt::gray)));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(p.cellPadding);
    // Qt keeps one spacing for both directions, so the larger is shown: 2 and 5 give 5. Borders
    // collapse only when both are 0.
    format.setCellSpacing(qMax(p.cellHSpacing, p.cellVSpacing));
    format.setBorderCollapse(p.cellHSpacing == 0 && p.cellVSpacing == 0);
    format.setPadding(qMax(p.borderHSpacing, p.borderVSpacing));
    format.setMargin(0);
    if (p.color.isValid())
        format.setBackground(p.color);
    format.setWidth(widthLength(p.bestWidth));

    QList<QTextLength> columns;
    for (int c = 0; c < table.columnCount(); ++c) {
        QTextLength length(QTextLength::VariableLength, 0);
        // The first row with a width of its own decides the column. A cell spanning several
        // columns is passed over because its width belongs to them together.
        for (int r = 0; r < table.rowCount(); ++r) {
            const TableCell *cell = table.cell(r, c);
            if (cell && cell->colSpan == 1 && cell->bestWidth != 0) {
                length = widthLength(cell->bestWidth);
                break;
            }
        }
        columns.append(length);
    }
    format.setColumnWidthConstraints(columns);

    // tablePropertiesOf reads these 13 values by position and checks their count; a value added or
    // moved here has to change there too.
    format.setProperty(TextProperty::TableProps,
                       QVariantList{p.bestWidth, colorValue(p.color), colorValue(p.borderColor), p.borderWidth,
                                    int(p.borderStyle), p.borderHSpacing, p.borderVSpacing,
                                    colorValue(p.cellBorderColor), p.cellBorderWidth, int(p.cellBorderStyle),
                                    p.cellPadding, p.cellHSpacing, p.cellVSpacing});
    return format;
}

QTextTableCellFormat cellFormat(const TableCell &cell, const TableProperties &properties)
{
    QTextTableCellFormat format;
    // Qt paints no table background under collapsed borders: a cell without
    // a colour of its own shows the table's.
    const QColor background = cell.color.isValid() ? cell.color : properties.color;
    format.setBackground(background.isValid() ? QBrush(background) : QBrush());
    switch (cell.vAlign) {
    case CellVAlign::Default:
    case CellVAlign::Top:
        format.setVerticalAlignment(QTextCharFormat::AlignTop);
        break;
    case CellVAlign::Middle:
        format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        break;
    case CellVAlign::Bottom:
        format.setVerticalAlignment(QTextCharFormat::AlignBottom);
        break;
    }
    // The table's border colour stands in when the cells have none, and gray when neither is set.
    const QBrush brush(shown(properties.cellBorderColor, shown(properties.borderColor, QColor(Qt::gray))));
    const qreal width = properties.cellBorderWidth;
    format.setLeftBorder(cell.visibleLeft ? width : 0);
    format.setTopBorder(cell.visibleTop ? width : 0);
    format.setRightBorder(cell.visibleRight ? width : 0);
    format.setBottomBorder(cell.visibleBottom ? width : 0);
    format.setBorderBrush(brush);
    format.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // One bit a side: left 1, top 2, right 4, bottom 8. A cell with only left and bottom visible
    // stores 9.
    const int sides = (cell.visibleLeft ? 1 : 0) | (cell.visibleTop ? 2 : 0) | (cell.visibleRight ? 4 : 0)
        | (cell.visibleBottom ? 8 : 0);
    format.setProperty(TextProperty::CellProps,
                       QVariantList{cell.bestWidth, cell.bestHeight, int(cell.vAlign), sides, colorValue(cell.color)});
    return format;
}

TableProperties tablePropertiesOf(const QTextTableFormat &format)
{
    TableProperties p;
    const QVariantList stored = format.property(TextProperty::TableProps).toList();
    if (stored.size() == 13) {
        p.bestWidth = stored.at(0).toInt();
        p.color = colorFrom(stored.at(1));
        p.borderColor = colorFrom(stored.at(2));
        p.borderWidth = stored.at(3).toInt();
        // Bounded before the cast, so a stored number out of range ends at the nearest limit.
        p.borderStyle = TableBorderStyle(qBound(0, stored.at(4).toInt(), int(TableBorderStyle::LoweredColor)));
        p.borderHSpacing = stored.at(5).toInt();
        p.borderVSpacing = stored.at(6).toInt();
        p.cellBorderColor = colorFrom(stored.at(7));
        p.cellBorderWidth = stored.at(8).toInt();
        p.cellBorderStyle = TableBorderStyle(qBound(0, stored.at(9).toInt(), int(TableBorderStyle::LoweredColor)));
        p.cellPadding = stored.at(10).toInt();
        p.cellHSpacing = stored.at(11).toInt();
        p.cellVSpacing = stored.at(12).toInt();
        // The colour may have been changed through the Qt format.
        p.color = brushColor(format, QTextFormat::BackgroundBrush);
        return p;
    }
    // Without the list, one border width and colour serve both frame and cells, and one spacing
    // and one padding serve both directions.
    p.bestWidth = bestWidthOf(format.width());
    p.color = brushColor(format, QTextFormat::BackgroundBrush);
    p.borderWidth = qRound(format.border());
    p.borderColor = brushColor(format, QTextFormat::FrameBorderBrush);
    p.cellBorderWidth = p.borderWidth;
    p.cellBorderColor = p.borderColor;
    p.cellPadding = qRound(format.cellPadding());
    p.cellHSpacing = p.cellVSpacing = qRound(format.cellSpacing());
    p.borderHSpacing = p.borderVSpacing = qRound(format.padding());
    return p;
}

void readCellFormat(const QTextTableCellFormat &format, const QTextLength &columnWidth, TableCell &cell)
{
    const QVariantList stored = format.property(TextProperty::CellProps).toList();
    if (stored.size() == 5) {
        // Taken from the list and not from the brush: cellFormat paints the table's colour into a
        // cell that has none, and reading the brush would make that the cell's own.
        cell.color = colorFrom(stored.at(4));
        cell.bestWidth = stored.at(0).toInt();
        cell.bestHeight = stored.at(1).toInt();
        cell.vAlign = CellVAlign(qBound(0, stored.at(2).toInt(), int(CellVAlign::Bottom)));
        const int sides = stored.at(3).toInt();
        cell.visibleLeft = sides & 1;
        cell.visibleTop = sides & 2;
        cell.visibleRight = sides & 4;
        cell.visibleBottom = sides & 8;
        return;
    }
    cell.color = brushColor(format, QTextFormat::BackgroundBrush);
    // A column's width says nothing about a cell that spans several, so such a cell becomes
    // automatic.
    cell.bestWidth = cell.colSpan == 1 ? bestWidthOf(columnWidth) : 0;
    switch (format.verticalAlignment()) {
    case QTextCharFormat::AlignTop:
        cell.vAlign = CellVAlign::Top;
        break;
    case QTextCharFormat::AlignMiddle:
        cell.vAlign = CellVAlign::Middle;
        break;
    case QTextCharFormat::AlignBottom:
        cell.vAlign = CellVAlign::Bottom;
        break;
    default:
        cell.vAlign = CellVAlign::Default;
        break;
    }
}

} // namespace richtext
