#pragma once

#include "platform/richtext/Picture.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace richtext {

enum class ItemKind { Text, Tab, Picture, HotPicture, Break, CheckBox, ListMarker, Table };

// The numbers are the ones the Text Wrapping dialog stores.
enum class VAlign { Baseline = 0, Middle = 1, AbsTop = 2, AbsBottom = 3, AbsMiddle = 4, Left = 5, Right = 6 };
enum class BreakStyle { Line, Rectangle, ThreeD, Dotted, Dashed };

class Table;

// One item of a document: a run of text in one text style, a tab, a picture, a
// horizontal line, a check box, a list marker or a table. An item that starts a
// paragraph carries newParagraph; every item of a paragraph has its paragraph
// style number. Offsets in text items count from 1 before the first character;
// other items have offset 0 before and 1 after them.
struct Item
{
    Item();
    ~Item();
    Item(const Item &other);
    Item &operator=(const Item &other);
    Item(Item &&other) noexcept;
    Item &operator=(Item &&other) noexcept;

    [[nodiscard]] static Item makeText(const QString &text, int textStyle = 0, const QString &tag = {});
    [[nodiscard]] static Item makeTab(int textStyle = 0);
    [[nodiscard]] static Item makePicture(const Picture &picture, int width = 0, int height = 0,
                                          VAlign vAlign = VAlign::Baseline);
    [[nodiscard]] static Item makeHotPicture(const Picture &picture, const QString &target);
    [[nodiscard]] static Item makeLine(const QColor &color = {}, int width = 1, BreakStyle style = BreakStyle::Line);
    [[nodiscard]] static Item makeCheckBox(bool checked);
    [[nodiscard]] static Item makeListMarker(int listStyle, int level = 0);
    [[nodiscard]] static Item makeTable(const Table &table);

    [[nodiscard]] bool isText() const { return kind == ItemKind::Text || kind == ItemKind::Tab; }
    [[nodiscard]] bool isPicture() const { return kind == ItemKind::Picture || kind == ItemKind::HotPicture; }
    [[nodiscard]] int endOffset() const;
    [[nodiscard]] const Table *table() const { return m_table.get(); }
    [[nodiscard]] Table *table() { return m_table.get(); }

    ItemKind kind = ItemKind::Text;
    bool newParagraph = true;
    bool pageBreakBefore = false;
    int paraStyle = 0;
    int textStyle = 0;
    QString text;
    QString tag;
    QString name;

    Picture picture;
    int width = 0;
    int height = 0;
    VAlign vAlign = VAlign::Baseline;

    QColor lineColor;
    int lineWidth = 1;
    BreakStyle lineStyle = BreakStyle::Line;

    bool checked = false;

    int listStyle = -1;
    int listLevel = 0;

private:
    std::unique_ptr<Table> m_table;
};

bool operator==(const Item &a, const Item &b);

enum class CellVAlign { Default, Top, Middle, Bottom };
enum class TableBorderStyle { Raised, Lowered, Color, RaisedColor, LoweredColor };

struct TableCell
{
    TableCell();

    // Never empty: an empty cell holds one empty text item.
    QList<Item> items;
    QColor color;
    // 0 lets the table decide; positive is pixels, negative a percentage.
    int bestWidth = 0;
    int bestHeight = 0;
    CellVAlign vAlign = CellVAlign::Default;
    int rowSpan = 1;
    int colSpan = 1;
    bool visibleLeft = true;
    bool visibleTop = true;
    bool visibleRight = true;
    bool visibleBottom = true;

    friend bool operator==(const TableCell &, const TableCell &) = default;
};

struct TableProperties
{
    // 0: as wide as the content; positive is pixels, negative a percentage.
    int bestWidth = 0;
    QColor color;
    QColor borderColor;
    int borderWidth = 1;
    TableBorderStyle borderStyle = TableBorderStyle::Color;
    int borderHSpacing = 0;
    int borderVSpacing = 0;
    QColor cellBorderColor;
    int cellBorderWidth = 1;
    TableBorderStyle cellBorderStyle = TableBorderStyle::Color;
    int cellPadding = 2;
    int cellHSpacing = 0;
    int cellVSpacing = 0;

    friend bool operator==(const TableProperties &, const TableProperties &) = default;
};

// A grid of cells; a cell spanning several rows or columns covers the cells in
// its span, which then do not exist (cell() gives null for them).
class Table
{
public:
    Table(int rows, int columns);

    [[nodiscard]] int rowCount() const { return int(m_cells.size()); }
    [[nodiscard]] int columnCount() const { return m_columns; }
    [[nodiscard]] TableCell *cell(int row, int column);
    [[nodiscard]] const TableCell *cell(int row, int column) const;
    // The cell whose span covers (row, column), as its row and column.
    [[nodiscard]] std::optional<std::pair<int, int>> owner(int row, int column) const;

    [[nodiscard]] TableProperties &properties() { return m_properties; }
    [[nodiscard]] const TableProperties &properties() const { return m_properties; }

    void insertRows(int row, int count);
    void insertColumns(int column, int count);
    void removeRows(int row, int count);
    void removeColumns(int column, int count);
    // Joins the rectangle into its top-left cell, which takes the text of all;
    // false when the rectangle cuts through a merged cell.
    bool mergeCells(int row, int column, int rows, int columns);
    // Into two cells side by side, or one above the other. A merged cell gives
    // back a part of its span; a single cell makes room by widening its
    // neighbours' spans.
    void splitVertically(int row, int column);
    void splitHorizontally(int row, int column);
    // Appends the rows of a table of as many columns below the last row;
    // false, and nothing changes, when the column counts differ.
    bool appendRows(const Table &other);
    // Sets spans so that no cell runs out of the grid and covered cells are
    // exactly those in a span.
    void normalize();

    friend bool operator==(const Table &, const Table &) = default;

private:
    QList<QList<std::optional<TableCell>>> m_cells;
    int m_columns = 0;
    TableProperties m_properties;
};

} // namespace richtext
