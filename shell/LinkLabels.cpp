#include "shell/LinkLabels.h"

#include "shell/Drawing.h"

#include <QLabel>

namespace {
const QColor LinkColor(43, 94, 196);
const QColor LinkHotColor(255, 111, 75);
} // namespace

void MakeLinkLabel(QLabel *label, bool underlined)
{
    label->setTextFormat(Qt::PlainText);
    label->setMouseTracking(true);
    SetHandCursor(label);
    SetLinkLabelHot(label, false, underlined);
}

void SetLinkLabelHot(QLabel *label, bool hot, bool underlined)
{
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(underlined || hot);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, hot ? LinkHotColor : LinkColor);
    label->setPalette(palette);
}
