/*
 * Builds the Qt font; a size of zero or below becomes 8 points.
 */
#include "platform/vcl/Font.h"

namespace vcl {

QFont TFont::toQFont() const
{
    QFont font(name);
    font.setPointSize(size > 0 ? size : 8);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

} // namespace vcl
