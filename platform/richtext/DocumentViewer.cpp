/*
 * Turns the shared view into a read-only one whose links follow a plain click, and finds the
 * picture under a point.
 */
#include "platform/richtext/DocumentViewer.h"

namespace richtext {

DocumentViewer::DocumentViewer(QWidget *parent)
    : DocumentView(parent)
{
    setReadOnly(true);
    setLinksNeedControl(false);
    // Comes after setReadOnly, which sets interaction flags of its own.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
}

Picture DocumentViewer::pictureAt(const QPoint &point) const
{
    const int position = hitPosition(point);
    if (position < 0)
        return {};
    const QTextCharFormat format = formatAt(position);
    if (!format.isImageFormat())
        return {};
    return textDocument()->picture(format.toImageFormat().name());
}

} // namespace richtext
