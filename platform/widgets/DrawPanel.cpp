/*
 * Paints a coloured, optionally framed rectangle and hands the same painter on to the owner; the
 * setters repaint only on a real change.
 */
#include "platform/widgets/DrawPanel.h"

#include <QPainter>

TMyDrawPanel::TMyDrawPanel(QWidget *parent)
    : QWidget(parent)
{
    resize(100, 100);
    setFocusPolicy(Qt::NoFocus);
}

TMyDrawPanel::~TMyDrawPanel() = default;

void TMyDrawPanel::SetColor(vcl::TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    update();
}

void TMyDrawPanel::SetBorderColor(vcl::TColor value)
{
    if (value == m_borderColor)
        return;
    m_borderColor = value;
    update();
}

void TMyDrawPanel::SetBorders(bool value)
{
    if (value == m_borders)
        return;
    m_borders = value;
    update();
}

void TMyDrawPanel::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    QPainter painter(this);
    const QColor fill = vcl::ToQColor(m_color == vcl::clNone ? vcl::clWhite : m_color);
    painter.setBrush(fill);
    // With the frame off the pen takes the fill colour, so the edge pixels are still covered.
    painter.setPen(QPen(m_borders ? vcl::ToQColor(m_borderColor) : fill, 1));
    // A one-pixel pen adds a pixel at the right and bottom: a panel 100 wide needs a rectangle 99
    // wide.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (OnDraw)
        OnDraw(this, painter);
}
