#pragma once

#include <QWidget>

#include <functional>

class QPainter;

namespace widgets {

// A paint box: a control with no look of its own that its owner paints. It
// keeps a text in its hint (not shown as a tool tip).
class PaintBox final : public QWidget
{
    Q_OBJECT

public:
    explicit PaintBox(QWidget *parent = nullptr);

    QString Hint;
    int Tag = 0;
    std::function<void(PaintBox *sender, QPainter &painter)> OnPaint;
    std::function<void(PaintBox *sender)> OnMouseEnter;
    std::function<void(PaintBox *sender)> OnMouseLeave;
    // The left button released over the box.
    std::function<void(PaintBox *sender)> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A grid of equal cells drawn entirely by its owner: no lines, no fixed
// rows or columns, no scroll bars.
class DrawGrid final : public QWidget
{
    Q_OBJECT

public:
    explicit DrawGrid(int colCount, int rowCount, QWidget *parent = nullptr);

    [[nodiscard]] int ColCount() const { return m_colCount; }
    [[nodiscard]] int RowCount() const { return m_rowCount; }
    [[nodiscard]] int DefaultColWidth() const { return m_colWidth; }
    [[nodiscard]] int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);

    [[nodiscard]] QRect CellRect(int col, int row) const;
    // The cell under a point; false (and -1, -1) outside every cell.
    bool MouseToCell(const QPoint &pos, int &col, int &row) const;

    std::function<void(DrawGrid *sender, QPainter &painter, int col, int row, const QRect &rect)> OnDrawCell;
    // Drawn after the cells, for frames that follow the mouse.
    std::function<void(DrawGrid *sender, QPainter &painter)> OnDrawOverlay;
    std::function<void(DrawGrid *sender, const QPoint &pos)> OnMouseMove;
    std::function<void(DrawGrid *sender, Qt::MouseButton button, const QPoint &pos)> OnMouseUp;
    std::function<void(DrawGrid *sender)> OnMouseEnter;
    std::function<void(DrawGrid *sender)> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_colCount;
    int m_rowCount;
    int m_colWidth = 24;
    int m_rowHeight = 24;
};

} // namespace widgets
