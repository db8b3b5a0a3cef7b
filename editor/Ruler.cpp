/*
 * Draws a measuring scale with the indents and tab stops of an editor's current paragraph, and
 * tells which mark lies under the mouse. The marks are worked out afresh from the paragraph style
 * for each paint, hint or tab lookup, so drawing and hit tests share one set of coordinates. Mouse
 * presses are handed to a callback, and a tab lookup leaves the index it found in Tag.
 */
#include "editor/Ruler.h"

#include "platform/richtext/RichEditor.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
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

// Null is accepted and leaves a bare scale. The old editor's connections go first, so its caret no
// longer repaints this ruler.
void TRuler::SetEditor(RichEditor *editor)
{
    if (m_editor == editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor)
        connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { update(); });
    update();
}

RichEditor *TRuler::Editor() const
{
    return m_editor;
}

// The x where unindented text starts, counted from the editor's outer left edge: a frame of 1 and
// a document margin of 4 give 5.
int TRuler::origin() const
{
    return m_editor ? int(m_editor->document()->documentMargin()) + m_editor->frameWidth() : 0;
}

// The viewport lies inside the frame, so one frame width is added to get back to the editor's
// outer edge: viewport 500, frame 1, margin 4 give 497.
int TRuler::textRight() const
{
    return m_editor
        ? m_editor->viewport()->width() + m_editor->frameWidth() - int(m_editor->document()->documentMargin())
        : width();
}

// Empty without an editor or a valid paragraph style. The first-line indent is relative to the
// left one: origin 5, left 40, first -20 put the marks at 45 and 25.
std::optional<TRuler::Marks> TRuler::marks() const
{
    if (!m_editor)
        return std::nullopt;
    const auto &paras = m_editor->styles().paraStyles;
    const int para = m_editor->currentParaStyle();
    if (!paras.isValid(para))
        return std::nullopt;
    const richtext::ParaStyle &style = paras.at(para);
    Marks m;
    m.first = origin() + style.leftIndent + style.firstIndent;
    m.left = origin() + style.leftIndent;
    m.right = textRight() - style.rightIndent;
    // The style's order is kept, so an index into these marks is also an index into style.tabs.
    for (const richtext::TabStop &tab : style.tabs)
        m.tabs.append({origin() + tab.position, int(tab.align)});
    return m;
}

QList<int> TRuler::TabPositions() const
{
    QList<int> result;
    if (const std::optional<Marks> m = marks())
        for (const auto &[position, align] : m->tabs)
            result.append(position);
    return result;
}

// A tab at 100 is hit from 100 to 105, the length of its drawn foot. The first match wins; a miss
// leaves Tag unchanged.
bool TRuler::PickTab(int x)
{
    const QList<int> tabs = TabPositions();
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs.at(i) <= x && x <= tabs.at(i) + 5) {
            Tag = i;
            return true;
        }
    return false;
}

// Tabs are tested before indents, and indents before margins, so an indent mark slightly outside
// the text still gets its own hint.
QString TRuler::HintAt(const QPoint &pos) const
{
    const int x = pos.x();
    const bool bottom = pos.y() >= height() - 8;
    if (const std::optional<Marks> m = marks()) {
        for (const auto &[position, align] : m->tabs) {
            if (bottom && position - 1 <= x && x <= position + 5) {
                switch (richtext::TabAlign(align)) {
                case richtext::TabAlign::Left:
                    return Hints.LeftTab;
                case richtext::TabAlign::Right:
                    return Hints.RightTab;
                case richtext::TabAlign::Center:
                    return Hints.CenterTab;
                case richtext::TabAlign::Decimal:
                    return Hints.DecimalTab;
                case richtext::TabAlign::Bar:
                    return Hints.WordBarTab;
                }
            }
        }
        if (pos.y() <= 6 && qAbs(x - m->first) <= 4)
            return Hints.FirstIndent;
        if (bottom && qAbs(x - m->left) <= 4)
            return Hints.LeftIndent;
        if (bottom && qAbs(x - m->right) <= 4)
            return Hints.RightIndent;
    }
    if (m_editor && x < origin())
        return Hints.LeftMargin;
    if (m_editor && x > textRight())
        return Hints.RightMargin;
    return {};
}

bool TRuler::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString hint = HintAt(help->pos());
    // An ignored tooltip event goes on to the parent widget, although true is returned.
    if (hint.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), hint, this);
    }
    return true;
}

void TRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(160, 160, 160));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    const int origin = this->origin();
    // Pixels per centimetre or inch, split into halves or eighths: at 96 dpi an inch step is 12
    // pixels.
    const double unit = MetricUnits ? logicalDpiX() / 2.54 : logicalDpiX();
    const int steps = MetricUnits ? 2 : 8;
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    for (int i = 0; origin + i * unit / steps < width(); ++i) {
        // Computed from i rather than summed up, so rounding errors do not accumulate.
        const int x = origin + int(i * unit / steps);
        if (i % steps == 0) {
            painter.drawLine(x, height() - 8, x, height() - 1);
            if (i > 0)
                painter.drawText(QRect(x - 10, 0, 20, height() - 8), Qt::AlignCenter, QString::number(i / steps));
        } else {
            painter.drawLine(x, height() - 4, x, height() - 1);
        }
    }
    const std::optional<Marks> m = marks();
    if (!m)
        return;
    painter.setBrush(QColor(120, 120, 120));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(QPolygon({QPoint(m->first - 4, 0), QPoint(m->first + 4, 0), QPoint(m->first, 5)}));
    for (const int x : {m->left, m->right})
        painter.drawPolygon(
            QPolygon({QPoint(x - 4, height() - 1), QPoint(x + 4, height() - 1), QPoint(x, height() - 6)}));
    painter.setPen(QPen(Qt::black, 2));
    // Every alignment gets the same L shape; only the hint tells them apart.
    for (const auto &[x, align] : m->tabs)
        painter.drawLine(x, height() - 7, x, height() - 2), painter.drawLine(x, height() - 2, x + 5, height() - 2);
}

void TRuler::mousePressEvent(QMouseEvent *event)
{
    if (OnMouseDown)
        OnMouseDown(event->button(), event->position().toPoint());
    QWidget::mousePressEvent(event);
}
