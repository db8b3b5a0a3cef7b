#include "platform/widgets/ColorComboBox.h"

#include "platform/vcl/Color.h"
#include "platform/vcl/Font.h"

#include <QPainter>
#include <QPixmap>

namespace widgets {

ColorComboBox::ColorComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_color(vcl::clNone)
{
    addItem(tr("None"));
}

QColor ColorComboBox::toQColor(qint32 color)
{
    if (quint32(color) & 0xFF000000u)
        return {};
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void ColorComboBox::setColorValue(qint32 color)
{
    m_color = color;
    // A system colour (the window text colour of "Automatic") shows as the
    // desktop gives it.
    const QColor qcolor = vcl::IsSystemColor(color) ? vcl::ToQColor(color) : toQColor(color);
    QPixmap swatch(16, 16);
    // No colour is drawn as white wherever a swatch is painted.
    swatch.fill(qcolor.isValid() ? qcolor : QColor(Qt::white));
    setItemIcon(0, QIcon(swatch));
    setItemText(0, qcolor.isValid() ? qcolor.name() : tr("None"));
    Q_EMIT colorChanged(color);
}

} // namespace widgets
