/*
 * Holds an image, draws it unscaled and reports left clicks and resizes to optional callbacks.
 */
#include "platform/widgets/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace widgets {

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{}

void PictureBox::SetPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The rectangle is the whole control, so a click beside a smaller picture counts too.
    if (OnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClick(this);
}

void PictureBox::resizeEvent(QResizeEvent *)
{
    if (OnResize)
        OnResize(this);
}

} // namespace widgets
