#pragma once

#include "platform/richtext/Item.h"

#include <QTextFormat>

namespace richtext {

// How a model table looks as QTextTable formats, and back. The model values
// travel in user properties; the Qt values only show them.
[[nodiscard]] QTextTableFormat tableFormat(const Table &table);
[[nodiscard]] QTextTableCellFormat cellFormat(const TableCell &cell, const TableProperties &properties);
[[nodiscard]] TableProperties tablePropertiesOf(const QTextTableFormat &format);
// Reads the cell's own values; the column's width constraint serves for a cell
// that carries none.
void readCellFormat(const QTextTableCellFormat &format, const QTextLength &columnWidth, TableCell &cell);

} // namespace richtext
