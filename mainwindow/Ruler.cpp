/*
 * Draws a measuring scale above an editor and marks the indents and tab stops of the paragraph at
 * the caret. SetEditor() ties repainting to caret moves, and paintEvent() reads the paragraph
 * style afresh, so no indent or tab is cached here. Markers and TabPositions() count from the same
 * origin, document margin plus frame width, which lets an OnMouseDown handler compare a press with
 * the tabs directly.
 */
#include "mainwindow/Ruler.h"

#include "platform/richtext/RichEditor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

using richtext::RichEditor;

TRuler::TRuler(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(22);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TRuler::SetEditor(RichEditor *editor)
{
    m_editor = editor;
    if (editor)
        connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { update(); });
}

// Empty when there is no editor or its paragraph style index is not valid. With a margin of 4, a
// frame of 1 and a tab at 100 the result is 105.
QList<int> TRuler::TabPositions() const
{
    QList<int> result;
    if (!m_editor)
        return result;
    const auto &paras = m_editor->styles().paraStyles;
    const int para = m_editor->currentParaStyle();
    if (!paras.isValid(para))
        return result;
    const int origin = int(m_editor->document()->documentMargin()) + m_editor->frameWidth();
    for (const richtext::TabStop &tab : paras.at(para).tabs)
        result.append(origin + tab.position);
    return result;
}

void TRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    const int origin = m_editor ? int(m_editor->document()->documentMargin()) + m_editor->frameWidth() : 0;
    // Pixels per centimetre or per inch, cut into 2 or 8 ticks. At 96 dpi the ticks stand 18.9 or
    // 12 pixels apart.
    const double unit = MetricUnits ? logicalDpiX() / 2.54 : logicalDpiX();
    const int steps = MetricUnits ? 2 : 8;
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    // Each x is worked out from i, not by adding a rounded step, so rounding does not pile up: at
    // 96 dpi in centimetres i = 4 gives int(75.6) = 75, while four steps of 18 would give 72.
    for (int i = 0; origin + i * unit / steps < width(); ++i) {
        const int x = origin + int(i * unit / steps);
        if (i % steps == 0) {
            painter.drawLine(x, height() - 8, x, height() - 1);
            if (i > 0)
                painter.drawText(QRect(x - 10, 0, 20, height() - 8), Qt::AlignCenter, QString::number(i / steps));
        } else {
            painter.drawLine(x, height() - 4, x, height() - 1);
        }
    }
    if (!m_editor)
        return;
    const auto &paras = m_editor->styles().paraStyles;
    const int para = m_editor->currentParaStyle();
    if (paras.isValid(para)) {
        const richtext::ParaStyle &style = paras.at(para);
        painter.setBrush(QColor(120, 120, 120));
        painter.setPen(Qt::NoPen);
        // The first-line indent is relative to the left indent: 40 and -15 put the upper marker at
        // origin + 25 and the lower one at origin + 40.
        const int first = origin + style.leftIndent + style.firstIndent;
        const int left = origin + style.leftIndent;
        painter.drawPolygon(QPolygon({QPoint(first - 4, 0), QPoint(first + 4, 0), QPoint(first, 5)}));
        painter.drawPolygon(
            QPolygon({QPoint(left - 4, height() - 1), QPoint(left + 4, height() - 1), QPoint(left, height() - 6)}));
        const int right = m_editor->viewport()->width() + m_editor->frameWidth()
            - int(m_editor->document()->documentMargin()) - style.rightIndent;
        painter.drawPolygon(
            QPolygon({QPoint(right - 4, height() - 1), QPoint(right + 4, height() - 1), QPoint(right, height() - 6)}));
    }
    painter.setPen(QPen(Qt::black, 2));
    for (int x : TabPositions())
        painter.drawLine(x, height() - 7, x, height() - 2), painter.drawLine(x, height() - 2, x + 5, height() - 2);
}

void TRuler::mousePressEvent(QMouseEvent *event)
{
    if (OnMouseDown)
        OnMouseDown(event->button(), event->position().toPoint());
    QWidget::mousePressEvent(event);
}
