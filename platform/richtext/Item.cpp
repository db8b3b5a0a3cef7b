/*
 * Implements the items a document is made of and the grid of cells behind a table item. An item
 * owns its table, a table owns its cells and a cell owns a list of items, so copying or comparing
 * an item goes down through all nested tables. In the grid a cell sits in its top left slot and
 * the other slots of its span are empty. The editing methods find the cell over such a slot with
 * owner() and adjust spans and slots together, so that every slot stays either a cell or covered
 * by exactly one. normalize() restores that state for a grid filled by other means.
 */
#include "platform/richtext/Item.h"

namespace richtext {

// Defined here, where Table is a complete type, as destroying the owned table requires.
Item::Item() = default;
Item::~Item() = default;

// Written by hand because the owned table has to be cloned. A field added to Item must be added to
// this list too, or copies lose it without any warning.
Item::Item(const Item &other)
    : kind(other.kind)
    , newParagraph(other.newParagraph)
    , pageBreakBefore(other.pageBreakBefore)
    , paraStyle(other.paraStyle)
    , textStyle(other.textStyle)
    , text(other.text)
    , tag(other.tag)
    , name(other.name)
    , picture(other.picture)
    , width(other.width)
    , height(other.height)
    , vAlign(other.vAlign)
    , lineColor(other.lineColor)
    , lineWidth(other.lineWidth)
    , lineStyle(other.lineStyle)
    , checked(other.checked)
    , listStyle(other.listStyle)
    , listLevel(other.listLevel)
    , m_table(other.m_table ? std::make_unique<Table>(*other.m_table) : nullptr)
{}

// The copy is complete before anything in this item changes, so an exception leaves it as it was.
// It also makes it possible to assign an item from inside this item's own table, which the move
// then destroys.
Item &Item::operator=(const Item &other)
{
    if (this != &other) {
        Item copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Moving hands over the table without copying cells. The source keeps its kind but has no table
// afterwards.
Item::Item(Item &&other) noexcept = default;
Item &Item::operator=(Item &&other) noexcept = default;

// Does not set the kind, so it relies on ItemKind::Text being the default of a new item.
Item Item::makeText(const QString &text, int textStyle, const QString &tag)
{
    Item item;
    item.text = text;
    item.textStyle = textStyle;
    item.tag = tag;
    return item;
}

Item Item::makeTab(int textStyle)
{
    Item item;
    item.kind = ItemKind::Tab;
    item.textStyle = textStyle;
    return item;
}

Item Item::makePicture(const Picture &picture, int width, int height, VAlign vAlign)
{
    Item item;
    item.kind = ItemKind::Picture;
    item.picture = picture;
    item.width = width;
    item.height = height;
    item.vAlign = vAlign;
    return item;
}

// Built on makePicture(), so size and alignment take the defaults of that method.
Item Item::makeHotPicture(const Picture &picture, const QString &target)
{
    Item item = makePicture(picture);
    item.kind = ItemKind::HotPicture;
    item.tag = target;
    return item;
}

Item Item::makeLine(const QColor &color, int width, BreakStyle style)
{
    Item item;
    item.kind = ItemKind::Break;
    item.lineColor = color;
    item.lineWidth = width;
    item.lineStyle = style;
    return item;
}

Item Item::makeCheckBox(bool checked)
{
    Item item;
    item.kind = ItemKind::CheckBox;
    item.checked = checked;
    return item;
}

Item Item::makeListMarker(int listStyle, int level)
{
    Item item;
    item.kind = ItemKind::ListMarker;
    item.listStyle = listStyle;
    item.listLevel = level;
    return item;
}

// The item gets its own copy; later changes to the argument do not reach it.
Item Item::makeTable(const Table &table)
{
    Item item;
    item.kind = ItemKind::Table;
    item.m_table = std::make_unique<Table>(table);
    return item;
}

// Text ends one past its length, counted in UTF-16 units: "abc" gives 4 and an empty text 1. Items
// of any other kind give 1.
int Item::endOffset() const
{
    return kind == ItemKind::Text ? int(text.size()) + 1 : 1;
}

// Compares the common fields first and then only those that matter for the kind. Two check boxes
// with different text styles are equal, as are two breaks whose unused text differs. A new field
// has to be added under the kinds it belongs to.
bool operator==(const Item &a, const Item &b)
{
    if (a.kind != b.kind || a.newParagraph != b.newParagraph || a.pageBreakBefore != b.pageBreakBefore
        || a.paraStyle != b.paraStyle || a.tag != b.tag || a.name != b.name)
        return false;
    switch (a.kind) {
    case ItemKind::Text:
        return a.textStyle == b.textStyle && a.text == b.text;
    case ItemKind::Tab:
        return a.textStyle == b.textStyle;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
        return a.picture == b.picture && a.width == b.width && a.height == b.height && a.vAlign == b.vAlign;
    case ItemKind::Break:
        return a.lineColor == b.lineColor && a.lineWidth == b.lineWidth && a.lineStyle == b.lineStyle;
    case ItemKind::CheckBox:
        return a.checked == b.checked;
    case ItemKind::ListMarker:
        return a.listStyle == b.listStyle && a.listLevel == b.listLevel;
    case ItemKind::Table:
        // Both pointers are tested because a moved-from item is still of kind Table but holds
        // none.
        return a.table() && b.table() && *a.table() == *b.table();
    }
    return false;
}

// A new cell holds one empty text item, so there is always a paragraph in it to start from.
TableCell::TableCell()
    : items{Item::makeText(QString())}
{}

// A table has at least one row and one column: Table(0, 0) makes a 1 by 1 table. Every slot starts
// as a cell of its own.
Table::Table(int rows, int columns)
    : m_columns(qMax(columns, 1))
{
    rows = qMax(rows, 1);
    m_cells.resize(rows);
    for (auto &row : m_cells)
        row = QList<std::optional<TableCell>>(m_columns, TableCell());
}

// Null means either outside the table or covered by another cell; owner() tells the two apart. The
// pointer goes into the grid, so it must not be kept across calls that insert or remove rows or
// columns.
TableCell *Table::cell(int row, int column)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return nullptr;
    auto &slot = m_cells[row][column];
    return slot ? &*slot : nullptr;
}

const TableCell *Table::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return nullptr;
    const auto &slot = m_cells.at(row).at(column);
    return slot ? &*slot : nullptr;
}

// Searches up and to the left for the cell whose span reaches this slot. With a 2 by 2 cell at (0,
// 0), asking for (1, 1) passes three empty slots and ends at (0, 0), as 0 + 2 > 1 in both
// directions. A slot that holds a cell is its own owner.
std::optional<std::pair<int, int>> Table::owner(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns)
        return std::nullopt;
    for (int r = row; r >= 0; --r) {
        for (int c = column; c >= 0; --c) {
            const TableCell *candidate = cell(r, c);
            if (candidate && r + candidate->rowSpan > row && c + candidate->colSpan > column)
                return std::make_pair(r, c);
        }
    }
    return std::nullopt;
}

void Table::insertRows(int row, int count)
{
    row = qBound(0, row, rowCount());
    if (count <= 0)
        return;
    QList<std::optional<TableCell>> fresh(m_columns);
    for (int c = 0; c < m_columns; ++c) {
        // A cell whose span runs across the insertion point grows instead.
        const auto spanning = row < rowCount() ? owner(row, c) : std::nullopt;
        // A cell starting above the new rows and reaching past them is stretched: a span of 2 from
        // row 0 becomes 5 when three rows go in at row 1. It grows only at its first column, or a
        // wide cell would grow once per column. The slots below it stay empty in the new row.
        if (spanning && spanning->first < row) {
            TableCell *covering = cell(spanning->first, spanning->second);
            if (spanning->second == c)
                covering->rowSpan += count;
        } else {
            fresh[c] = TableCell();
        }
    }
    for (int i = 0; i < count; ++i)
        m_cells.insert(row, fresh);
}

// The counterpart of insertRows(), done row by row because each row is a list of its own. A cell
// that spans the insertion point grows once, in the row where it starts; its other rows only get
// empty slots.
void Table::insertColumns(int column, int count)
{
    column = qBound(0, column, m_columns);
    if (count <= 0)
        return;
    for (int r = 0; r < rowCount(); ++r) {
        const auto spanning = column < m_columns ? owner(r, column) : std::nullopt;
        const bool inside = spanning && spanning->second < column;
        if (inside && spanning->first == r)
            cell(r, spanning->second)->colSpan += count;
        for (int i = 0; i < count; ++i) {
            if (inside)
                m_cells[r].insert(column, std::nullopt);
            else
                m_cells[r].insert(column, TableCell());
        }
    }
    // Raised after the loop: the test for appending at the right edge and the bounds checks in
    // owner() go by the old width while rows are still being widened.
    m_columns += count;
}

void Table::removeRows(int row, int count)
{
    if (row < 0 || row >= rowCount() || count <= 0)
        return;
    count = qMin(count, rowCount() - row);
    // At least one row is kept. Removing all three rows of a table takes rows 0 and 1 and leaves
    // row 2.
    if (count == rowCount())
        count = rowCount() - 1;
    if (count <= 0)
        return;
    const int end = row + count;
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 0; r < rowCount(); ++r) {
            TableCell *current = cell(r, c);
            if (!current)
                continue;
            const int spanEnd = r + current->rowSpan;
            if (r < row && spanEnd > row) {
                // Only the overlap is taken off: a span of 5 from row 0, with rows 2 and 3
                // removed, loses min(5, 4) - 2 = 2 and becomes 3.
                current->rowSpan -= qMin(spanEnd, end) - row;
            } else if (r >= row && r < end && spanEnd > end) {
                // A cell that starts in the removed rows but reaches past them moves to the first
                // row that stays, with what is left of its span. With rows 2 and 3 removed, a span
                // of 4 from row 2 goes to row 4 with a span of 2.
                TableCell moved = *current;
                moved.rowSpan = spanEnd - end;
                m_cells[end][c] = std::move(moved);
            }
        }
    }
    m_cells.remove(row, count);
}

// Works like removeRows() turned by 90 degrees and also keeps at least one column. Each row is
// shortened only after its spans are corrected, since the indexes refer to the old columns.
void Table::removeColumns(int column, int count)
{
    if (column < 0 || column >= m_columns || count <= 0)
        return;
    count = qMin(count, m_columns - column);
    if (count == m_columns)
        count = m_columns - 1;
    if (count <= 0)
        return;
    const int end = column + count;
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            TableCell *current = cell(r, c);
            if (!current)
                continue;
            const int spanEnd = c + current->colSpan;
            if (c < column && spanEnd > column) {
                current->colSpan -= qMin(spanEnd, end) - column;
            } else if (c >= column && c < end && spanEnd > end) {
                TableCell moved = *current;
                moved.colSpan = spanEnd - end;
                m_cells[r][end] = std::move(moved);
            }
        }
        m_cells[r].remove(column, count);
    }
    m_columns -= count;
}

// Pictures, breaks, tables and all other non-text items count as content. A cell without items
// counts as empty.
static bool holdsOnlyEmptyText(const TableCell &cell)
{
    for (const Item &item : cell.items) {
        if (item.kind != ItemKind::Text || !item.text.isEmpty())
            return false;
    }
    return true;
}

// Merges a rectangle into its top left cell, which keeps its own color and borders. It refuses a
// single slot, a rectangle outside the table and one that would cut through a spanning cell. All
// checks come before the first change, so false means the table is untouched.
bool Table::mergeCells(int row, int column, int rows, int columns)
{
    if (row < 0 || column < 0 || rows <= 0 || columns <= 0 || row + rows > rowCount() || column + columns > m_columns
        || (rows == 1 && columns == 1))
        return false;
    for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + columns; ++c) {
            const auto covering = owner(r, c);
            if (!covering)
                return false;
            const TableCell *source = cell(covering->first, covering->second);
            if (covering->first < row || covering->second < column || covering->first + source->rowSpan > row + rows
                || covering->second + source->colSpan > column + columns)
                return false;
        }
    }
    // This slot is known to hold a cell: its owner cannot lie below or to the right of it, and the
    // checks above ruled out one above or to the left.
    TableCell &target = *m_cells[row][column];
    for (int r = row; r < row + rows; ++r) {
        for (int c = column; c < column + columns; ++c) {
            if (r == row && c == column)
                continue;
            auto &slot = m_cells[r][c];
            if (slot && !holdsOnlyEmptyText(*slot)) {
                // The blank item of an empty target is dropped first, so the merged cell does not
                // open with an empty paragraph. Merging "", "A" and "B" gives two paragraphs, A
                // and B.
                if (holdsOnlyEmptyText(target))
                    target.items.clear();
                for (int i = 0; i < slot->items.size(); ++i) {
                    Item item = slot->items.at(i);
                    // Keeps the contents of each source cell from running on in the paragraph
                    // before it.
                    if (i == 0)
                        item.newParagraph = true;
                    target.items.append(std::move(item));
                }
            }
            slot.reset();
        }
    }
    target.rowSpan = rows;
    target.colSpan = columns;
    return true;
}

// A cell that spans several columns is divided within them and the table keeps its width: a span
// of 5 becomes 3 and 2. A cell one column wide needs a new column. The contents stay in the left
// part; the right one takes over only the color.
void Table::splitVertically(int row, int column)
{
    const auto covering = owner(row, column);
    if (!covering)
        return;
    const auto [r0, c0] = *covering;
    TableCell &source = *m_cells[r0][c0];
    // Copied because source refers into the row, and the insertion below may move the cells of
    // that row.
    const int rowSpan = source.rowSpan;
    if (source.colSpan > 1) {
        const int left = (source.colSpan + 1) / 2;
        TableCell fresh;
        fresh.rowSpan = rowSpan;
        fresh.colSpan = source.colSpan - left;
        fresh.color = source.color;
        source.colSpan = left;
        m_cells[r0][c0 + left] = std::move(fresh);
        return;
    }
    const int inserted = c0 + 1;
    for (int r = 0; r < rowCount(); ++r) {
        if (r >= r0 && r < r0 + rowSpan) {
            if (r == r0) {
                TableCell fresh;
                fresh.rowSpan = rowSpan;
                fresh.color = source.color;
                m_cells[r].insert(inserted, std::move(fresh));
            } else {
                m_cells[r].insert(inserted, std::nullopt);
            }
            continue;
        }
        // In the other rows the cell at the split column is widened over the new one, so their
        // layout looks unchanged. Splitting (0, 0) of a 2 by 2 table gives row 1 a first cell with
        // a column span of 2.
        const auto neighbour = owner(r, c0);
        if (neighbour && neighbour->first == r)
            cell(r, neighbour->second)->colSpan += 1;
        m_cells[r].insert(inserted, std::nullopt);
    }
    ++m_columns;
}

// The same for rows: a taller cell is divided inside its span, 3 rows into 2 and 1, otherwise a
// new row goes in below and the neighbours in this row grow by one to cover it.
void Table::splitHorizontally(int row, int column)
{
    const auto covering = owner(row, column);
    if (!covering)
        return;
    const auto [r0, c0] = *covering;
    TableCell &source = *m_cells[r0][c0];
    const int colSpan = source.colSpan;
    if (source.rowSpan > 1) {
        const int top = (source.rowSpan + 1) / 2;
        TableCell fresh;
        fresh.colSpan = colSpan;
        fresh.rowSpan = source.rowSpan - top;
        fresh.color = source.color;
        source.rowSpan = top;
        m_cells[r0 + top][c0] = std::move(fresh);
        return;
    }
    const int inserted = r0 + 1;
    QList<std::optional<TableCell>> fresh(m_columns);
    for (int c = 0; c < m_columns; ++c) {
        if (c >= c0 && c < c0 + colSpan) {
            if (c == c0) {
                TableCell cellBelow;
                cellBelow.colSpan = colSpan;
                cellBelow.color = source.color;
                fresh[c] = std::move(cellBelow);
            }
            continue;
        }
        const auto neighbour = owner(r0, c);
        // Each neighbour grows only at its first column, so a wide one is not stretched several
        // times.
        if (neighbour && neighbour->second == c)
            cell(neighbour->first, c)->rowSpan += 1;
    }
    m_cells.insert(inserted, fresh);
}

// The rows are taken over with their spans as they are, which fits only when both tables have the
// same number of columns.
bool Table::appendRows(const Table &other)
{
    if (other.m_columns != m_columns)
        return false;
    m_cells.append(other.m_cells);
    return true;
}

// Goes through the slots from the top left, so in a conflict the earlier cell wins. A cell in a
// slot already covered is dropped with its contents, and a slot that is neither filled nor covered
// gets an empty cell. Every row must already have m_columns slots.
void Table::normalize()
{
    QList<QList<bool>> covered(rowCount(), QList<bool>(m_columns, false));
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < m_columns; ++c) {
            auto &slot = m_cells[r][c];
            if (covered[r][c]) {
                slot.reset();
                continue;
            }
            if (!slot)
                slot = TableCell();
            slot->rowSpan = qBound(1, slot->rowSpan, rowCount() - r);
            int span = 1;
            // The span stops at the right edge or at the first covered slot, and is at least 1.
            // Testing row r is enough: earlier cells start no lower than r, so one that covers a
            // slot further down in these columns also covers the slot in row r.
            while (span < slot->colSpan && c + span < m_columns && !covered[r][c + span])
                ++span;
            slot->colSpan = span;
            if (slot->items.isEmpty())
                slot->items.append(Item::makeText(QString()));
            slot->items.first().newParagraph = true;
            for (int rr = r; rr < r + slot->rowSpan; ++rr) {
                for (int cc = c; cc < c + slot->colSpan; ++cc)
                    covered[rr][cc] = true;
            }
        }
    }
}

} // namespace richtext
