/*
 * Carries out table commands on a rich-text editor: showing cell borders, inserting a table with a
 * default look and joining two neighbouring tables. The functions that change borders or insert a
 * table do nothing for a null or read-only editor. Joining has two overloads: one works on a
 * document model, the other builds a two-item model from the editor's live tables, lets the first
 * one judge and join it, and then puts the result in the place of both tables. In a table's
 * bestWidth a negative number is a percentage and a positive one is pixels.
 */
#include "editor/TableCommands.h"

#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "settings/OptionsForm.h"

#include <QAction>
#include <QAbstractTextDocumentLayout>
#include <QTextTable>

#include <optional>

using richtext::RichEditor;

namespace {

constexpr Qt::Edges AllSides = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

// Ties the action name of a side button to the one edge that its tick reports.
struct SideButton
{
    const char *action;
    Qt::Edge side;
};

const SideButton sideButtons[] = {
    {"rvActionTableCellLeftBorder1", Qt::LeftEdge},
    {"rvActionTableCellTopBorder1", Qt::TopEdge},
    {"rvActionTableCellRightBorder1", Qt::RightEdge},
    {"rvActionTableCellBottomBorder1", Qt::BottomEdge},
};

// Counts the places in row 0 where a cell starts: with three columns and a first cell that spans
// two of them, the result is 2. A table without rows gives 0.
int cellsInFirstRow(const richtext::Table &table)
{
    int cells = 0;
    for (int c = 0; table.rowCount() > 0 && c < table.columnCount(); ++c)
        cells += table.cell(0, c) != nullptr;
    return cells;
}

// The best width of the first cell from the top that starts in the column.
std::optional<int> columnWidth(const richtext::Table &table, int column)
{
    for (int r = 0; r < table.rowCount(); ++r) {
        if (const richtext::TableCell *cell = table.cell(r, column))
            return cell->bestWidth;
    }
    // No cell starts in this column. Two tables that both lack one here still compare as equal.
    return std::nullopt;
}

} // namespace

int AvailableTableWidth(const RichEditor &editor)
{
    const QTextCursor caret = editor.textCursor();
    if (caret.currentTable())
        return qMax(0, int(editor.document()->documentLayout()->blockBoundingRect(caret.block()).width()));
    const richtext::DocumentLayout layout = editor.documentLayout();
    return editor.viewport()->width() - 2 * (layout.leftMargin + layout.rightMargin);
}

void ToggleCellBorder(RichEditor *editor, Qt::Edge side, QAction *button)
{
    if (!editor || editor->isReadOnly() || !editor->isInTable())
        return;
    // With a button, its tick is taken as the wanted state. Without one, the side is flipped from
    // what the selected cells show now.
    const bool show = button ? button->isChecked() : !(editor->selectedCellsBorderSides() & side);
    editor->setSelectedCellsBorderSides(side, show);
}

void SetAllCellBorders(RichEditor *editor, bool visible)
{
    if (!editor || editor->isReadOnly() || !editor->isInTable())
        return;
    editor->setSelectedCellsBorderSides(AllSides, visible);
}

void UpdateCellBorderButtons(const TRichTextActionsDM &module, RichEditor *editor)
{
    // Without an editor or outside a table no edge counts as shown, so the side buttons lose their
    // ticks.
    const Qt::Edges shown = editor && editor->isInTable() ? editor->selectedCellsBorderSides() : Qt::Edges();
    for (const SideButton &button : sideButtons) {
        if (QAction *action = module.Action(QLatin1String(button.action)))
            action->setChecked(shown & button.side);
    }
}

void TRichTextActionsDM::InsertDefaultTable(RichEditor *editor, int columns, int rows, int tableType, int width)
{
    if (!editor || editor->isReadOnly() || columns <= 0 || rows <= 0)
        return;
    richtext::Table table(rows, columns);
    richtext::TableProperties &properties = table.properties();
    // Percentages are stored negative and held between 1 and 100: 50 and -50 both give -50, 0
    // gives -100 and 250 is cut to -100.
    if (tableType == 1)
        properties.bestWidth = -qBound(1, width == 0 ? 100 : qAbs(width), 100);
    else if (tableType != 0)
        properties.bestWidth = width > 0 ? width : qMax(1, AvailableTableWidth(*editor));
    properties.color = Qt::white;
    properties.borderColor = QColor(192, 192, 192);
    properties.cellBorderColor = QColor(192, 192, 192);
    properties.borderStyle = richtext::TableBorderStyle::Color;
    properties.cellBorderStyle = richtext::TableBorderStyle::Color;
    properties.borderWidth = 1;
    properties.borderHSpacing = properties.borderVSpacing = 0;
    properties.cellBorderWidth = 1;
    properties.cellPadding = 2;
    properties.cellHSpacing = properties.cellVSpacing = 0;
    // The cells' text in the options' editor font.
    richtext::TextStyle style = editor->styles().textStyles.at(0);
    // Without the options form, a default TFont supplies the name and size.
    const vcl::TFont font = OptionsFrm ? OptionsFrm->TextEditorFont : vcl::TFont{};
    style.fontName = font.name;
    style.size = font.size;
    // Cells refer to a style by its index, so the changed copy of style 0 must be in the editor's
    // list first.
    const int textStyle = editor->styles().textStyles.findOrAppend(style, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (richtext::TableCell *cell = table.cell(r, c)) {
                // The empty text item gives the cell its style while it has no characters.
                cell->items = {richtext::Item::makeText(QString(), textStyle)};
                // Empty cells of a table sized by its content stay wide
                // enough to click into.
                if (tableType == 0)
                    cell->bestWidth = 80;
            }
    // Read before insertTable() changes the document, because the search below starts from here.
    const int before = editor->textCursor().selectionStart();
    editor->insertTable(table);
    // Typing goes on in the new table's first cell.
    QTextCursor probe(editor->document());
    // The table may begin a few positions further on, so several are tried. The last position a
    // cursor can take is characterCount() - 1, which keeps the search inside a short document.
    for (int position = before; position <= before + 3 && position <= probe.document()->characterCount() - 1;
         ++position) {
        probe.setPosition(position);
        if (QTextTable *inserted = probe.currentTable()) {
            editor->setTextCursor(inserted->cellAt(0, 0).firstCursorPosition());
            break;
        }
    }
    editor->setFocus();
}

bool TRichTextActionsDM::MergeWithPreviousTable(richtext::RichDocument &report, int n)
{
    using richtext::Table;
    QList<richtext::Item> &items = report.items();
    if (n < 1 || n >= items.size())
        return false;
    const Table *previous = items.at(n - 1).table();
    const Table *next = items.at(n).table();
    // Equal column counts are not enough: the first rows must also hold equally many cells, so
    // tables merged differently there are not joined.
    if (!previous || !next || previous->columnCount() != next->columnCount()
        || cellsInFirstRow(*previous) != cellsInFirstRow(*next))
        return false;
    for (int c = 0; c < previous->columnCount(); ++c) {
        if (columnWidth(*previous, c) != columnWidth(*next, c))
            return false;
    }
    // The joined rows keep the look their own table gave them.
    Table appended = *next;
    // The previous table's properties stay in force for the joined table, so a differing table
    // colour is moved onto the appended cells. Cells with a colour of their own keep it.
    const QColor background = appended.properties().color;
    if (background != previous->properties().color) {
        for (int r = 0; r < appended.rowCount(); ++r) {
            for (int c = 0; c < appended.columnCount(); ++c) {
                richtext::TableCell *cell = appended.cell(r, c);
                if (cell && !cell->color.isValid())
                    cell->color = background;
            }
        }
    }
    // Non-const access may detach the shared list, so the pointers previous and next must not be
    // used from here on.
    if (!items[n - 1].table()->appendRows(appended))
        return false;
    // Dropped only after its rows were taken over. Later items move down one index.
    items.removeAt(n);
    return true;
}

bool TRichTextActionsDM::MergeWithPreviousTable(RichEditor *editor, int n)
{
    if (!editor || n < 1)
        return false;
    richtext::TextDocument *document = editor->textDocument();
    const QList<richtext::ItemSpan> spans = document->partSpans(0);
    if (n >= spans.size() || !spans.at(n - 1).table || !spans.at(n).table)
        return false;
    QTextTable *previous = spans.at(n - 1).table;
    QTextTable *next = spans.at(n).table;
    // The join is made on the model first: when the columns do not match,
    // the document is not touched at all.
    richtext::RichDocument pair;
    // The previous table becomes item 0 and the next one item 1, hence the 1 in the call below.
    pair.items() = {document->tableItem(previous), document->tableItem(next)};
    if (!MergeWithPreviousTable(pair, 1))
        return false;
    QTextCursor cursor(document);
    // Removal and insertion form a single undo step.
    cursor.beginEditBlock();
    // firstPosition() and lastPosition() lie inside a table, so the selection goes one position
    // further out at both ends to take in the tables' frames. Whatever stands between the two
    // tables is removed with them.
    const int start = previous->firstPosition() - 1;
    cursor.setPosition(start);
    cursor.setPosition(next->lastPosition() + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // Text before start is untouched by the removal, so the number still marks where the old
    // tables stood.
    cursor.setPosition(start);
    document->insertItems(cursor, {pair.items().constFirst()});
    cursor.endEditBlock();
    return true;
}
