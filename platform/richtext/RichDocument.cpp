/*
 * Builds a document item by item, walks its items including those nested in table cells, and
 * removes styles that are no longer used. Both walks are pre-order: an item is passed to the
 * callback before the items of its cells. Removing styles relies on them twice, first to mark the
 * numbers in use and then to rewrite those numbers with the maps that the style tables return, so
 * the two steps must treat the same fields.
 */
#include "platform/richtext/RichDocument.h"

namespace richtext {

namespace {

void visit(QList<Item> &items, const std::function<void(Item &)> &function)
{
    for (Item &item : items) {
        function(item);
        // The table is looked up after the callback, so a callback that changes the item decides
        // what is walked next.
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
    // The first item opens a paragraph whatever the caller asked. A continuing item takes the
    // style of the item before it and ignores paraStyle, which keeps one style per paragraph.
    item.newParagraph = newParagraph || m_items.isEmpty();
    item.paraStyle = item.newParagraph || m_items.isEmpty() ? paraStyle : m_items.last().paraStyle;
    m_items.append(std::move(item));
}

void RichDocument::deleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles)
{
    QList<bool> usedText(m_styles.textStyles.count(), false);
    QList<bool> usedPara(m_styles.paraStyles.count(), false);
    QList<bool> usedList(m_styles.listStyles.count(), false);
    // Numbers outside the table are ignored here and left unchanged by renumber below.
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
    // An empty map means that this kind of style was not to be cleaned; its numbers then stay.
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
