#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace richtext {

enum class ScriptPosition { Normal, Subscript, Superscript };

// Windows character-set codes, as RTF and the style tables keep them.
inline constexpr int DefaultCharset = 1;
inline constexpr int SymbolCharset = 2;

// A colour that is invalid means "none" (background) or "automatic" (text).
[[nodiscard]] bool sameColor(const QColor &a, const QColor &b);

struct TextStyle
{
    QString name;
    // Styles that the document starts with; deleting unused styles keeps them.
    bool standard = true;
    QString fontName = QStringLiteral("Arial");
    double size = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color;
    QColor backColor;
    ScriptPosition script = ScriptPosition::Normal;
    bool hyperlink = false;
    // DefaultCharset is Unicode text; any other code names the Windows
    // character set the font is used in.
    int charset = DefaultCharset;
    // Protection: the caret entering text of this style does not make it the
    // style of what is typed next (inserted symbols, say).
    bool doNotAutoSwitch = false;

    // Equal in every property but the name and the standard flag.
    [[nodiscard]] bool isEqual(const TextStyle &other) const;
};

// Equal in every property, the name and the standard flag included.
bool operator==(const TextStyle &a, const TextStyle &b);

enum class Alignment { Left, Center, Right, Justify };
enum class LineSpacingKind { Percent, AtLeast, Exactly };
enum class BorderStyle { None, Single, Double, Triple, ThickInside, ThickOutside };
enum class TabAlign { Left, Right, Center, Decimal, Bar };

struct Sides
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const Sides &, const Sides &) = default;
};

struct ParaBorder
{
    BorderStyle style = BorderStyle::None;
    int width = 1;
    QColor color;
    bool visibleLeft = true;
    bool visibleTop = true;
    bool visibleRight = true;
    bool visibleBottom = true;
    Sides offsets;

    [[nodiscard]] bool isEqual(const ParaBorder &other) const;
};

struct TabStop
{
    int position = 0;
    TabAlign align = TabAlign::Left;
    QString leader;

    friend bool operator==(const TabStop &, const TabStop &) = default;
};

// Indents, spacings and offsets are pixels; line spacing is a percentage for
// LineSpacingKind::Percent and pixels otherwise.
struct ParaStyle
{
    QString name;
    bool standard = true;
    Alignment alignment = Alignment::Left;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int lineSpacing = 100;
    LineSpacingKind lineSpacingKind = LineSpacingKind::Percent;
    QColor backColor;
    Sides backgroundOffsets;
    ParaBorder border;
    QList<TabStop> tabs;

    [[nodiscard]] bool isEqual(const ParaStyle &other) const;
};

bool operator==(const ParaStyle &a, const ParaStyle &b);

enum class ListKind { Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

struct ListLevel
{
    ListKind kind = ListKind::Bullet;
    // The bullet, or for numbers the marker with "%1" where the number goes.
    QString text = QStringLiteral("\u2022");
    QString fontName;
    int leftIndent = 24;
    int markerIndent = 0;
    int startFrom = 1;

    friend bool operator==(const ListLevel &, const ListLevel &) = default;
};

struct ListStyle
{
    QString name;
    bool standard = true;
    QList<ListLevel> levels;

    [[nodiscard]] bool isEqual(const ListStyle &other) const;
    // The level's definition; levels past the last repeat the last one.
    [[nodiscard]] ListLevel level(int index) const;
    [[nodiscard]] QString markerText(int levelIndex, int number) const;
};

bool operator==(const ListStyle &a, const ListStyle &b);

// A numbered table of styles: items address their style by its number.
template<class Style> class StyleTable
{
public:
    [[nodiscard]] int count() const { return int(m_styles.size()); }
    [[nodiscard]] bool isValid(int number) const { return number >= 0 && number < count(); }
    [[nodiscard]] const Style &at(int number) const { return m_styles.at(number); }
    [[nodiscard]] Style &operator[](int number) { return m_styles[number]; }
    [[nodiscard]] const QList<Style> &all() const { return m_styles; }

    int append(const Style &style);
    // The number of a style equal to the given one: first the style startFrom,
    // then all others from the first on; -1 when there is none.
    [[nodiscard]] int findEqual(const Style &style, int startFrom = -1) const;
    // findEqual, else append a copy marked as not standard.
    int findOrAppend(const Style &style, int startFrom = -1);
    void clear() { m_styles.clear(); }
    // Keeps the styles whose flag is set or that are standard; returns for every
    // old number its new number (-1 for a removed style).
    QList<int> removeUnused(const QList<bool> &used);

    friend bool operator==(const StyleTable &, const StyleTable &) = default;

private:
    QList<Style> m_styles;
};

extern template class StyleTable<TextStyle>;
extern template class StyleTable<ParaStyle>;
extern template class StyleTable<ListStyle>;

using TextStyles = StyleTable<TextStyle>;
using ParaStyles = StyleTable<ParaStyle>;
using ListStyles = StyleTable<ListStyle>;

struct StyleSheet
{
    TextStyles textStyles;
    ParaStyles paraStyles;
    ListStyles listStyles;

    // Text styles 0 "Normal text", 1 "Heading", 2 "Subheading", 3 "Keywords",
    // 4 "Jump 1", 5 "Jump 2"; paragraph styles 0 and 1 "Centered".
    [[nodiscard]] static StyleSheet standard();

    friend bool operator==(const StyleSheet &, const StyleSheet &) = default;
};

} // namespace richtext
