#include "platform/richtext/RichDocument.h"

namespace richtext {

namespace {

void visit(QList<Item> &items, const std::function<void(Item &)> &function)
{
    for (Item &item : items) {
        function(item);
        if (Table *table = item.table()) {
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (TableCell *cell = table->cell(r, c))
                        visit(cell->items, function);
                }
            }
        }
    }
}

void visit(const QList<Item> &items, const std::function<void(const Item &)> &function)
{
    for (const Item &item : items) {
        function(item);
        if (const Table *table = item.table()) {
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (const TableCell *cell = table->cell(r, c))
                        visit(cell->items, function);
                }
            }
        }
    }
}

int cellsInFirstRow(const Table &table)
{
    int cells = 0;
    for (int c = 0; table.rowCount() > 0 && c < table.columnCount(); ++c)
        cells += table.cell(0, c) != nullptr;
    return cells;
}

// The best width of the first cell from the top that starts in the column.
std::optional<int> columnWidth(const Table &table, int column)
{
    for (int r = 0; r < table.rowCount(); ++r) {
        if (const TableCell *cell = table.cell(r, column))
            return cell->bestWidth;
    }
    return std::nullopt;
}

} // namespace

RichDocument::RichDocument()
    : m_styles(StyleSheet::standard())
{}

RichDocument::RichDocument(StyleSheet styles)
    : m_styles(std::move(styles))
{}

void RichDocument::addText(const QString &text, int textStyle, int paraStyle, bool newParagraph, const QString &tag)
{
    addItem(Item::makeText(text, textStyle, tag), newParagraph, paraStyle);
}

void RichDocument::addItem(Item item, bool newParagraph, int paraStyle)
{
    item.newParagraph = newParagraph || m_items.isEmpty();
    item.paraStyle = item.newParagraph || m_items.isEmpty() ? paraStyle : m_items.last().paraStyle;
    m_items.append(std::move(item));
}

bool RichDocument::mergeWithPreviousTable(int n)
{
    if (n < 1 || n >= m_items.size())
        return false;
    const Table *previous = m_items.at(n - 1).table();
    const Table *next = m_items.at(n).table();
    if (!previous || !next || previous->columnCount() != next->columnCount()
        || cellsInFirstRow(*previous) != cellsInFirstRow(*next))
        return false;
    for (int c = 0; c < previous->columnCount(); ++c) {
        if (columnWidth(*previous, c) != columnWidth(*next, c))
            return false;
    }
    Table appended = *next;
    const QColor background = appended.properties().color;
    if (background != previous->properties().color) {
        for (int r = 0; r < appended.rowCount(); ++r) {
            for (int c = 0; c < appended.columnCount(); ++c) {
                TableCell *cell = appended.cell(r, c);
                if (cell && !cell->color.isValid())
                    cell->color = background;
            }
        }
    }
    if (!m_items[n - 1].table()->appendRows(appended))
        return false;
    m_items.removeAt(n);
    return true;
}

void RichDocument::deleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles)
{
    QList<bool> usedText(m_styles.textStyles.count(), false);
    QList<bool> usedPara(m_styles.paraStyles.count(), false);
    QList<bool> usedList(m_styles.listStyles.count(), false);
    auto mark = [](QList<bool> &used, int number) {
        if (number >= 0 && number < used.size())
            used[number] = true;
    };
    visitItems([&](const Item &item) {
        if (item.isText())
            mark(usedText, item.textStyle);
        mark(usedPara, item.paraStyle);
        if (item.kind == ItemKind::ListMarker)
            mark(usedList, item.listStyle);
    });
    const QList<int> textMap = textStyles ? m_styles.textStyles.removeUnused(usedText) : QList<int>();
    const QList<int> paraMap = paraStyles ? m_styles.paraStyles.removeUnused(usedPara) : QList<int>();
    const QList<int> listMap = listStyles ? m_styles.listStyles.removeUnused(usedList) : QList<int>();
    auto renumber = [](const QList<int> &map, int &number) {
        if (!map.isEmpty() && number >= 0 && number < map.size())
            number = map.at(number);
    };
    forEachItem([&](Item &item) {
        if (item.isText())
            renumber(textMap, item.textStyle);
        renumber(paraMap, item.paraStyle);
        if (item.kind == ItemKind::ListMarker)
            renumber(listMap, item.listStyle);
    });
}

void RichDocument::forEachItem(const std::function<void(Item &)> &function)
{
    visit(m_items, function);
}

void RichDocument::visitItems(const std::function<void(const Item &)> &function) const
{
    visit(m_items, function);
}

} // namespace richtext
