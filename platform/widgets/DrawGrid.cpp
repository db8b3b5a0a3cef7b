/*
 * Gives two owner-drawn controls their behaviour by passing Qt events on to callbacks that the
 * owner may leave empty. The grid keeps its cell counts and cell size; painting and hit testing
 * both work from these, with cell 0, 0 at the top-left corner. A new cell size repaints the grid
 * but does not resize the widget.
 */
#include "platform/widgets/DrawGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace widgets {

PaintBox::PaintBox(QWidget *parent)
    : QWidget(parent)
{}

void PaintBox::paintEvent(QPaintEvent *)
{
    if (!OnPaint)
        return;
    QPainter painter(this);
    OnPaint(this, painter);
}

void PaintBox::enterEvent(QEnterEvent *)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void PaintBox::leaveEvent(QEvent *)
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void PaintBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the mouse has left it, so a
    // release outside the box is no click.
    if (OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClick(this);
}

DrawGrid::DrawGrid(int colCount, int rowCount, QWidget *parent)
    : QWidget(parent)
    , m_colCount(colCount)
    , m_rowCount(rowCount)
{
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    setAutoFillBackground(false);
}

void DrawGrid::SetDefaultColWidth(int width)
{
    if (width == m_colWidth)
        return;
    m_colWidth = width;
    update();
}

void DrawGrid::SetDefaultRowHeight(int height)
{
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    update();
}

QRect DrawGrid::CellRect(int col, int row) const
{
    return QRect(col * m_colWidth, row * m_rowHeight, m_colWidth, m_rowHeight);
}

bool DrawGrid::MouseToCell(const QPoint &pos, int &col, int &row) const
{
    col = -1;
    row = -1;
    // Division rounds towards zero, so x = -5 would otherwise land in column 0, and a zero size
    // would divide by zero. With 24-pixel cells x = 47 gives column 1 and x = 48 gives column 2.
    if (pos.x() < 0 || pos.y() < 0 || m_colWidth <= 0 || m_rowHeight <= 0)
        return false;
    const int c = pos.x() / m_colWidth;
    const int r = pos.y() / m_rowHeight;
    if (c >= m_colCount || r >= m_rowCount)
        return false;
    col = c;
    row = r;
    return true;
}

void DrawGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (OnDrawCell) {
        for (int r = 0; r < m_rowCount; ++r)
            for (int c = 0; c < m_colCount; ++c) {
                const QRect cell = CellRect(c, r);
                // Cells outside the area to repaint are skipped.
                if (cell.intersects(event->rect()))
                    OnDrawCell(this, painter, c, r, cell);
            }
    }
    if (OnDrawOverlay)
        OnDrawOverlay(this, painter);
}

void DrawGrid::mouseMoveEvent(QMouseEvent *event)
{
    if (OnMouseMove)
        OnMouseMove(this, event->position().toPoint());
}

void DrawGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (OnMouseUp)
        OnMouseUp(this, event->button(), event->position().toPoint());
}

void DrawGrid::enterEvent(QEnterEvent *)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void DrawGrid::leaveEvent(QEvent *)
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

} // namespace widgets
