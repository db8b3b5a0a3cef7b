/*
 * Compares, stores and looks up text, paragraph and list styles, and builds list markers. Items
 * refer to styles by index, so the tables are searched for a style of equal look before a new one
 * is added, and removing styles yields a map from old to new indexes. Equality comes in two
 * strengths: isEqual compares the look alone, while the == operators for whole styles also compare
 * name and standard flag.
 */
#include "platform/richtext/Styles.h"

namespace richtext {

// Two invalid colours are equal and an invalid one never equals a valid one. Valid colours are
// compared by their 8-bit channels with alpha, so the colour model they were made in does not
// matter.
bool sameColor(const QColor &a, const QColor &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.rgba() == b.rgba();
}

// Leaves out name and standard, so findEqual() can reuse a style whatever it is called. A new
// field that affects the look must be added here, or differing styles would be merged.
bool TextStyle::isEqual(const TextStyle &other) const
{
    return fontName == other.fontName && size == other.size && bold == other.bold && italic == other.italic
        && underline == other.underline && strikeOut == other.strikeOut && sameColor(color, other.color)
        && sameColor(backColor, other.backColor) && script == other.script && hyperlink == other.hyperlink
        && charset == other.charset && doNotAutoSwitch == other.doNotAutoSwitch;
}

bool operator==(const TextStyle &a, const TextStyle &b)
{
    return a.isEqual(b) && a.name == b.name && a.standard == b.standard;
}

bool ParaBorder::isEqual(const ParaBorder &other) const
{
    return style == other.style && width == other.width && sameColor(color, other.color)
        && visibleLeft == other.visibleLeft && visibleTop == other.visibleTop && visibleRight == other.visibleRight
        && visibleBottom == other.visibleBottom && offsets == other.offsets;
}

bool ParaStyle::isEqual(const ParaStyle &other) const
{
    return alignment == other.alignment && spaceBefore == other.spaceBefore && spaceAfter == other.spaceAfter
        && leftIndent == other.leftIndent && rightIndent == other.rightIndent && firstIndent == other.firstIndent
        && lineSpacing == other.lineSpacing && lineSpacingKind == other.lineSpacingKind
        && sameColor(backColor, other.backColor) && backgroundOffsets == other.backgroundOffsets
        && border.isEqual(other.border) && tabs == other.tabs;
}

bool operator==(const ParaStyle &a, const ParaStyle &b)
{
    return a.isEqual(b) && a.name == b.name && a.standard == b.standard;
}

bool ListStyle::isEqual(const ListStyle &other) const
{
    return levels == other.levels;
}

bool operator==(const ListStyle &a, const ListStyle &b)
{
    return a.isEqual(b) && a.name == b.name && a.standard == b.standard;
}

// Clamps the index, so with three levels index 7 gives the last one and -1 the first. A style
// without levels gives a default level.
ListLevel ListStyle::level(int index) const
{
    if (levels.isEmpty())
        return {};
    return levels.at(qBound(0, index, int(levels.size()) - 1));
}

// Takes the largest value that still fits until nothing is left: 1994 becomes m, cm, xc, iv. The
// subtractive pairs sit in the table, so its descending order matters. Zero or less gives an empty
// string.
static QString roman(int number, bool upper)
{
    static const struct
    {
        int value;
        const char *digits;
    } table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    QString result;
    for (const auto &entry : table) {
        while (number >= entry.value) {
            result += QLatin1String(entry.digits);
            number -= entry.value;
        }
    }
    return upper ? result.toUpper() : result;
}

static QString alpha(int number, bool upper)
{
    QString result;
    while (number > 0) {
        // There is no digit for zero in this count, hence the step down before each division: 26
        // gives z, 27 gives aa and 28 gives ab.
        --number;
        result.prepend(QChar(char16_t((upper ? u'A' : u'a') + number % 26)));
        number /= 26;
    }
    return result;
}

// Returns the visible marker for a number, which already includes the level's start value. Bullets
// ignore the number and return their text.
QString ListStyle::markerText(int levelIndex, int number) const
{
    const ListLevel def = level(levelIndex);
    QString value;
    switch (def.kind) {
    case ListKind::Bullet:
        return def.text;
    case ListKind::Decimal:
        value = QString::number(number);
        break;
    case ListKind::LowerAlpha:
    case ListKind::UpperAlpha:
        // Letters start at 1 and Roman numerals cover 1 to 3999, so numbers outside are pulled to
        // the nearest end; decimal takes any value.
        value = alpha(qMax(1, number), def.kind == ListKind::UpperAlpha);
        break;
    case ListKind::LowerRoman:
    case ListKind::UpperRoman:
        value = roman(qBound(1, number, 3999), def.kind == ListKind::UpperRoman);
        break;
    }
    QString text = def.text;
    // Text without %1 is put after the number, so "." with 3 gives "3.".
    return text.contains(QLatin1String("%1")) ? text.replace(QLatin1String("%1"), value) : value + text;
}

template<class Style> int StyleTable<Style>::append(const Style &style)
{
    m_styles.append(style);
    return count() - 1;
}

// Returns the index of a style with the same look, or -1. The one at startFrom wins over earlier
// matches, which keeps an item on its present style when several look alike; an invalid startFrom
// is simply ignored.
template<class Style> int StyleTable<Style>::findEqual(const Style &style, int startFrom) const
{
    if (isValid(startFrom) && m_styles.at(startFrom).isEqual(style))
        return startFrom;
    for (int i = 0; i < count(); ++i) {
        if (i != startFrom && m_styles.at(i).isEqual(style))
            return i;
    }
    return -1;
}

template<class Style> int StyleTable<Style>::findOrAppend(const Style &style, int startFrom)
{
    const int found = findEqual(style, startFrom);
    if (found >= 0)
        return found;
    Style copy = style;
    // An added style is never standard, so removeUnused() may drop it once nothing uses it.
    copy.standard = false;
    return append(copy);
}

// Drops styles that are neither standard nor marked as used and returns the new index for each old
// one, -1 if dropped. With only style 0 standard and used holding false, false, true, four styles
// map to 0, -1, 1, -1: entries beyond the end of used count as unused. Indexes stored elsewhere
// are stale until translated.
template<class Style> QList<int> StyleTable<Style>::removeUnused(const QList<bool> &used)
{
    QList<int> map(count(), -1);
    QList<Style> kept;
    for (int i = 0; i < count(); ++i) {
        if (m_styles.at(i).standard || (i < used.size() && used.at(i))) {
            map[i] = int(kept.size());
            kept.append(m_styles.at(i));
        }
    }
    m_styles = std::move(kept);
    return map;
}

// The template bodies are in this source file, so each style type has to be instantiated here for
// other files to link against it.
template class StyleTable<TextStyle>;
template class StyleTable<ParaStyle>;
template class StyleTable<ListStyle>;

// The order of the calls fixes the indexes. Paragraph style 0 matters most, as RtfWriter uses it
// for the empty paragraphs that close cells. No list styles are added.
StyleSheet StyleSheet::standard()
{
    StyleSheet sheet;
    auto text = [&](const char *name, bool bold, bool italic, bool underline, QColor color, bool link) {
        TextStyle style;
        style.name = QString::fromLatin1(name);
        style.bold = bold;
        style.italic = italic;
        style.underline = underline;
        style.color = color;
        style.hyperlink = link;
        sheet.textStyles.append(style);
    };
    text("Normal text", false, false, false, QColor(), false);
    text("Heading", true, false, false, QColor(0, 0, 255), false);
    text("Subheading", true, false, false, QColor(0, 0, 128), false);
    text("Keywords", false, true, false, QColor(128, 0, 0), false);
    text("Jump 1", false, false, true, QColor(0, 128, 0), true);
    // Looks the same as the style before it, so only the name tells them apart and findEqual()
    // returns this one only when startFrom points at it.
    text("Jump 2", false, false, true, QColor(0, 128, 0), true);

    ParaStyle plain;
    plain.name = QStringLiteral("Paragraph Style");
    sheet.paraStyles.append(plain);
    ParaStyle centered;
    centered.name = QStringLiteral("Centered");
    centered.alignment = Alignment::Center;
    sheet.paraStyles.append(centered);
    return sheet;
}

} // namespace richtext
