#pragma once

#include "platform/richtext/RichDocument.h"

namespace richtext::testing {

// Text style numbers that sampleDocument() adds after the standard six.
enum SampleTextStyle { BoldRed = 6, Superscript, Subscript, Struck, Highlighted, Symbol, Link };
// Paragraph style numbers after the standard two.
enum SampleParaStyle { Bordered = 2, Indented, Spaced, Tabbed };

[[nodiscard]] Picture samplePicture(const char *format, QSize size, QColor color);
// A placeable WMF of 40 x 20 pixels that only draws lines: it carries no
// bitmap of its own.
[[nodiscard]] QByteArray vectorMetafile();
// A document that holds every kind of item and every style property.
[[nodiscard]] RichDocument sampleDocument();
// One line that names what an item holds, for failure messages.
[[nodiscard]] QString describe(const Item &item);
// The first item that differs, or an empty text.
[[nodiscard]] QString firstDifference(const QList<Item> &actual, const QList<Item> &expected);
// Texts of every text item, in document order, cells included.
[[nodiscard]] QStringList texts(const RichDocument &document);

} // namespace richtext::testing
