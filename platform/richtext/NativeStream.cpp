/*
 * Saves a rich text document as a binary stream and loads it back. save() puts the magic bytes and
 * version in front, then Writer emits one CBOR map with styles, layout, pictures and items; load()
 * checks the header, parses the CBOR and lets Reader rebuild the document. Writer leaves out many
 * values that equal a default, and Reader fills in the same default, so the two halves must change
 * together. Pictures and styles are named by index, which is why both are read before the items.
 * Values that fail a check end in a FormatError.
 */
#include "platform/richtext/NativeStream.h"

#include "platform/richtext/Error.h"

#include <QCborArray>
#include <QCborMap>
#include <QBuffer>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QCoreApplication>
#include <QHash>
#include <QtEndian>

namespace richtext {

namespace {

const QByteArray Magic("\x89RVQ\r\n\x1a\n", 8);
// The magic's eight bytes plus a two-byte version; the CBOR starts right after.
constexpr int HeaderSize = 10;
// Reading nested tables recurses through item(), table() and items(), so the depth must be bounded
// to protect the stack.
constexpr int MaxTableDepth = 32;
// Checked before the grid is built, so a few bytes of input cannot ask for a huge table.
constexpr qint64 MaxTableCells = 1000000;

QString tr(const char *text)
{
    return QCoreApplication::translate("richtext::NativeStream", text);
}

// Throws, so code after a failed check can rely on the condition without a return.
[[noreturn]] void damaged(const QString &what)
{
    throw FormatError(tr("The document stream is damaged: %1.").arg(what));
}

QLatin1String key(const char *name)
{
    return QLatin1String(name);
}

// An invalid colour is left out, and Reader::color() gives an invalid colour for the absent key.
// rgba() is unsigned, so the number stays positive: opaque red, 0xFFFF0000, is stored as
// 4294901760.
void putColor(QCborMap &map, const char *name, const QColor &color)
{
    if (color.isValid())
        map.insert(key(name), qint64(color.rgba()));
}

// Writes nothing for the default. The same default has to stand in the matching Reader::integer()
// call; changing one alone would alter the meaning of streams already saved.
void putInt(QCborMap &map, const char *name, qint64 value, qint64 defaultValue)
{
    if (value != defaultValue)
        map.insert(key(name), value);
}

void putBool(QCborMap &map, const char *name, bool value, bool defaultValue)
{
    if (value != defaultValue)
        map.insert(key(name), value);
}

// Null and empty strings are both left out and both come back as a null string.
void putString(QCborMap &map, const char *name, const QString &value)
{
    if (!value.isEmpty())
        map.insert(key(name), value);
}

QCborValue sidesValue(const Sides &sides)
{
    return QCborArray{sides.left, sides.top, sides.right, sides.bottom};
}

// Serves one save: the picture numbers gather in it while the document is walked.
class Writer
{
public:
    explicit Writer(const NativeStream::SaveProgress &progress)
        : m_progress(progress)
    {}

    // Writes the document's stream to `out`. The items are written one at a
    // time as they are made, never held as one tree: a long document's tree
    // would be several times the size of its stream.
    void write(const RichDocument &document, QByteArray &out);

private:
    void collectPictures(const QList<Item> &items);
    QCborArray textStyles(const TextStyles &styles);
    QCborArray paraStyles(const ParaStyles &styles);
    QCborArray listStyles(const ListStyles &styles);
    QCborArray items(const QList<Item> &items);
    QCborMap item(const Item &item, bool first);
    QCborMap table(const Table &table);
    int picture(const Picture &picture);

    // Maps Picture::key() to the position in m_pictures, which is the number that items store.
    QHash<QString, int> m_pictureIndex;
    QCborArray m_pictures;
    // A reference, so the callback has to live as long as the writer.
    const NativeStream::SaveProgress &m_progress;
};

void Writer::write(const RichDocument &document, QByteArray &out)
{
    QCborMap styles;
    styles.insert(key("text"), textStyles(document.styles().textStyles));
    styles.insert(key("para"), paraStyles(document.styles().paraStyles));
    styles.insert(key("list"), listStyles(document.styles().listStyles));

    const DocumentLayout &layout = document.layout();
    QCborMap layoutMap;
    putColor(layoutMap, "color", layout.color);
    layoutMap.insert(key("margins"),
                     sidesValue({layout.leftMargin, layout.topMargin, layout.rightMargin, layout.bottomMargin}));
    putInt(layoutMap, "bgStyle", int(layout.backgroundStyle), 0);
    // Calling picture() numbers the background first, so it gets index 0 when there is one.
    if (!layout.backgroundPicture.isNull())
        layoutMap.insert(key("bgPicture"), picture(layout.backgroundPicture));
    // The pictures come before the items in the stream: they are numbered
    // first, in the order the items name them.
    collectPictures(document.items());

    // Appended to what `out` holds already (the header).
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly | QIODevice::Append);
    QCborStreamWriter stream(&buffer);
    // The map's length is declared up front, so it has to equal the number of key and value pairs
    // appended below.
    stream.startMap(4);
    stream.append(key("styles"));
    QCborValue(styles).toCbor(stream);
    stream.append(key("layout"));
    QCborValue(layoutMap).toCbor(stream);
    stream.append(key("pictures"));
    // From here on the table is fixed in the stream: a picture first met while the items are
    // written would get an index that the stream does not hold. collectPictures() has to reach
    // every picture that item() will name.
    QCborValue(m_pictures).toCbor(stream);
    stream.append(key("items"));
    const QList<Item> &items = document.items();
    stream.startArray(quint64(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCborValue(item(items.at(i), i == 0)).toCbor(stream);
        // Counts top-level items, not those in cells. A shorter rest is not reported: with a step
        // of 100, 250 items give calls at 100 and 200.
        if (m_progress && (i + 1) % NativeStream::SaveStep == 0)
            m_progress(i + 1, items.size());
    }
    stream.endArray();
    stream.endMap();
}

// Visits the same pictures in the same order as item() and table() do later, going into nested
// tables. The index that picture() returns is dropped; the call is made for the entry it adds.
void Writer::collectPictures(const QList<Item> &items)
{
    for (const Item &item : items) {
        if (item.isPicture() && !item.picture.isNull())
            picture(item.picture);
        if (const Table *table = item.table()) {
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c) {
                    if (const TableCell *cell = table->cell(r, c))
                        collectPictures(cell->items);
                }
            }
        }
    }
}

// The position in the array is the style number that items store, so the styles keep their order.
QCborArray Writer::textStyles(const TextStyles &styles)
{
    QCborArray array;
    for (const TextStyle &style : styles.all()) {
        QCborMap map;
        putString(map, "name", style.name);
        putBool(map, "std", style.standard, true);
        map.insert(key("font"), style.fontName);
        map.insert(key("size"), style.size);
        putBool(map, "b", style.bold, false);
        putBool(map, "i", style.italic, false);
        putBool(map, "u", style.underline, false);
        putBool(map, "s", style.strikeOut, false);
        putColor(map, "color", style.color);
        putColor(map, "back", style.backColor);
        putInt(map, "script", int(style.script), 0);
        putBool(map, "link", style.hyperlink, false);
        putInt(map, "charset", style.charset, DefaultCharset);
        putBool(map, "keep", style.doNotAutoSwitch, false);
        array.append(map);
    }
    return array;
}

QCborArray Writer::paraStyles(const ParaStyles &styles)
{
    QCborArray array;
    for (const ParaStyle &style : styles.all()) {
        QCborMap map;
        putString(map, "name", style.name);
        putBool(map, "std", style.standard, true);
        putInt(map, "align", int(style.alignment), 0);
        putInt(map, "before", style.spaceBefore, 0);
        putInt(map, "after", style.spaceAfter, 0);
        putInt(map, "left", style.leftIndent, 0);
        putInt(map, "right", style.rightIndent, 0);
        putInt(map, "first", style.firstIndent, 0);
        putInt(map, "spacing", style.lineSpacing, 100);
        putInt(map, "spacingKind", int(style.lineSpacingKind), 0);
        putColor(map, "back", style.backColor);
        if (style.backgroundOffsets != Sides())
            map.insert(key("backOffsets"), sidesValue(style.backgroundOffsets));
        const ParaBorder &border = style.border;
        // A border equal to a default-constructed one is left out whole, and the reader then keeps
        // its default.
        if (!border.isEqual(ParaBorder())) {
            QCborMap borderMap;
            putInt(borderMap, "style", int(border.style), 0);
            putInt(borderMap, "width", border.width, 1);
            putColor(borderMap, "color", border.color);
            // One bit a side: left 1, top 2, right 4, bottom 8. Top and bottom alone give 10; all
            // four give 15, the default, which is not written.
            const int sides = (border.visibleLeft ? 1 : 0) | (border.visibleTop ? 2 : 0) | (border.visibleRight ? 4 : 0)
                | (border.visibleBottom ? 8 : 0);
            putInt(borderMap, "sides", sides, 15);
            if (border.offsets != Sides())
                borderMap.insert(key("offsets"), sidesValue(border.offsets));
            map.insert(key("border"), borderMap);
        }
        if (!style.tabs.isEmpty()) {
            QCborArray tabs;
            for (const TabStop &tab : style.tabs)
                tabs.append(QCborArray{tab.position, int(tab.align), tab.leader});
            map.insert(key("tabs"), tabs);
        }
        array.append(map);
    }
    return array;
}

QCborArray Writer::listStyles(const ListStyles &styles)
{
    QCborArray array;
    for (const ListStyle &style : styles.all()) {
        QCborMap map;
        putString(map, "name", style.name);
        putBool(map, "std", style.standard, true);
        QCborArray levels;
        for (const ListLevel &level : style.levels) {
            QCborMap levelMap;
            putInt(levelMap, "kind", int(level.kind), 0);
            levelMap.insert(key("text"), level.text);
            putString(levelMap, "font", level.fontName);
            levelMap.insert(key("left"), level.leftIndent);
            putInt(levelMap, "marker", level.markerIndent, 0);
            putInt(levelMap, "start", level.startFrom, 1);
            levels.append(levelMap);
        }
        map.insert(key("levels"), levels);
        array.append(map);
    }
    return array;
}

// Returns the index of the picture, adding it on first sight. Pictures with equal keys share one
// entry, so a logo used in five places is stored once and named five times.
int Writer::picture(const Picture &picture)
{
    const QString pictureKey = picture.key();
    const auto found = m_pictureIndex.constFind(pictureKey);
    if (found != m_pictureIndex.constEnd())
        return *found;
    const int index = int(m_pictures.size());
    m_pictures.append(QCborArray{QString::fromLatin1(picture.format()), picture.data()});
    m_pictureIndex.insert(pictureKey, index);
    return index;
}

// Serves the cells of tables; write() handles the top-level list itself to stream it item by item.
QCborArray Writer::items(const QList<Item> &items)
{
    QCborArray array;
    for (int i = 0; i < items.size(); ++i)
        array.append(item(items.at(i), i == 0));
    return array;
}

// Stores the common fields and then just those of the item's kind; Reader::item() leaves the rest
// at the defaults of Item.
QCborMap Writer::item(const Item &item, bool first)
{
    QCborMap map;
    map.insert(key("k"), int(item.kind));
    const bool newParagraph = first || item.newParagraph;
    // Bit 1 starts a paragraph, bit 2 asks for a page break. A plain paragraph start is 1 and is
    // not written, an item that continues a paragraph is 0, and a start with a page break is 3.
    putInt(map, "f", (newParagraph ? 1 : 0) | (item.pageBreakBefore ? 2 : 0), 1);
    putInt(map, "p", item.paraStyle, 0);
    putString(map, "tag", item.tag);
    putString(map, "name", item.name);
    switch (item.kind) {
    case ItemKind::Text:
        putInt(map, "s", item.textStyle, 0);
        putString(map, "t", item.text);
        break;
    case ItemKind::Tab:
        putInt(map, "s", item.textStyle, 0);
        break;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
        // collectPictures() has numbered the picture already, so this is a lookup. -1 stands for a
        // null picture.
        map.insert(key("pic"), item.picture.isNull() ? -1 : picture(item.picture));
        putInt(map, "w", item.width, 0);
        putInt(map, "h", item.height, 0);
        putInt(map, "va", int(item.vAlign), 0);
        break;
    case ItemKind::Break:
        putColor(map, "color", item.lineColor);
        putInt(map, "w", item.lineWidth, 1);
        putInt(map, "ls", int(item.lineStyle), 0);
        break;
    case ItemKind::CheckBox:
        putBool(map, "on", item.checked, false);
        break;
    case ItemKind::ListMarker:
        // Written for every marker: a marker without this key counts as damage on loading.
        map.insert(key("list"), item.listStyle);
        putInt(map, "level", item.listLevel, 0);
        break;
    case ItemKind::Table:
        // A table item must own its Table; the pointer is followed without a test.
        map.insert(key("table"), table(*item.table()));
        break;
    }
    return map;
}

QCborMap Writer::table(const Table &table)
{
    const TableProperties &p = table.properties();
    QCborMap props;
    putInt(props, "width", p.bestWidth, 0);
    putColor(props, "color", p.color);
    putColor(props, "borderColor", p.borderColor);
    putInt(props, "border", p.borderWidth, 1);
    // The default here is Color and not the first enumerator, so the reader cannot use
    // enumeration(), which falls back to 0.
    putInt(props, "borderStyle", int(p.borderStyle), int(TableBorderStyle::Color));
    putInt(props, "borderH", p.borderHSpacing, 0);
    putInt(props, "borderV", p.borderVSpacing, 0);
    putColor(props, "cellBorderColor", p.cellBorderColor);
    putInt(props, "cellBorder", p.cellBorderWidth, 1);
    putInt(props, "cellBorderStyle", int(p.cellBorderStyle), int(TableBorderStyle::Color));
    putInt(props, "padding", p.cellPadding, 2);
    putInt(props, "cellH", p.cellHSpacing, 0);
    putInt(props, "cellV", p.cellVSpacing, 0);

    QCborArray cells;
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            const TableCell *cell = table.cell(r, c);
            if (!cell) {
                // A slot covered by a span is kept as null, so cell (r, c) is at r * columns + c:
                // in a table of 4 columns, (2, 1) is entry 9.
                cells.append(QCborValue(QCborValue::Null));
                continue;
            }
            QCborMap cellMap;
            cellMap.insert(key("items"), items(cell->items));
            putColor(cellMap, "color", cell->color);
            putInt(cellMap, "width", cell->bestWidth, 0);
            putInt(cellMap, "height", cell->bestHeight, 0);
            putInt(cellMap, "va", int(cell->vAlign), 0);
            putInt(cellMap, "rows", cell->rowSpan, 1);
            putInt(cellMap, "cols", cell->colSpan, 1);
            const int sides = (cell->visibleLeft ? 1 : 0) | (cell->visibleTop ? 2 : 0) | (cell->visibleRight ? 4 : 0)
                | (cell->visibleBottom ? 8 : 0);
            putInt(cellMap, "sides", sides, 15);
            cells.append(cellMap);
        }
    }
    QCborMap map;
    map.insert(key("rows"), table.rowCount());
    map.insert(key("cols"), table.columnCount());
    map.insert(key("props"), props);
    map.insert(key("cells"), cells);
    return map;
}

// Rebuilds one document from the parsed CBOR. The value helpers treat an absent key as its default
// and a wrong type or range as damage; the members hold what later steps need to resolve and check
// indices.
class Reader
{
public:
    RichDocument document(const QCborValue &root);

private:
    static QCborMap map(const QCborValue &value, const char *what);
    static QCborArray array(const QCborValue &value, const char *what);
    static qint64 integer(const QCborMap &map, const char *name, qint64 defaultValue, qint64 min, qint64 max);
    static bool boolean(const QCborMap &map, const char *name, bool defaultValue);
    static QString string(const QCborMap &map, const char *name);
    static QColor color(const QCborMap &map, const char *name);
    static Sides sides(const QCborMap &map, const char *name);
    template<class Enum> static Enum enumeration(const QCborMap &map, const char *name, Enum last)
    {
        // Takes values from 0 to last, so the enumerators must run without gaps and last must name
        // the highest. A new enumerator at the end needs last moved in the calls too.
        return Enum(integer(map, name, 0, 0, qint64(last)));
    }

    void readStyles(const QCborMap &styles, StyleSheet &sheet);
    QList<Item> items(const QCborValue &value);
    Item item(const QCborMap &map);
    Table table(const QCborMap &map);
    Picture picture(qint64 index) const;

    QList<Picture> m_pictures;
    StyleSheet m_sheet;
    // Tables open around the item being read.
    int m_depth = 0;
};

QCborMap Reader::map(const QCborValue &value, const char *what)
{
    // An absent key gives an undefined value, which is no map either, so a section read through
    // here cannot be left out.
    if (!value.isMap())
        damaged(tr("%1 is not a map").arg(QLatin1String(what)));
    return value.toMap();
}

QCborArray Reader::array(const QCborValue &value, const char *what)
{
    if (!value.isArray())
        damaged(tr("%1 is not a list").arg(QLatin1String(what)));
    return value.toArray();
}

qint64 Reader::integer(const QCborMap &map, const char *name, qint64 defaultValue, qint64 min, qint64 max)
{
    const QCborValue value = map.value(key(name));
    // The default is returned without a range check, so a caller can pass one outside the range to
    // recognise an absent key, as item() does with -1 for a list marker.
    if (value.isUndefined())
        return defaultValue;
    if (!value.isInteger())
        damaged(tr("the value \"%1\" is not a number").arg(QLatin1String(name)));
    const qint64 number = value.toInteger();
    if (number < min || number > max)
        damaged(tr("the value \"%1\" is out of range").arg(QLatin1String(name)));
    return number;
}

bool Reader::boolean(const QCborMap &map, const char *name, bool defaultValue)
{
    const QCborValue value = map.value(key(name));
    if (value.isUndefined())
        return defaultValue;
    if (!value.isBool())
        damaged(tr("the value \"%1\" is not true or false").arg(QLatin1String(name)));
    return value.toBool();
}

QString Reader::string(const QCborMap &map, const char *name)
{
    const QCborValue value = map.value(key(name));
    if (value.isUndefined())
        return {};
    if (!value.isString())
        damaged(tr("the value \"%1\" is not a text").arg(QLatin1String(name)));
    return value.toString();
}

QColor Reader::color(const QCborMap &map, const char *name)
{
    const QCborValue value = map.value(key(name));
    if (value.isUndefined())
        return {};
    if (!value.isInteger() || value.toInteger() < 0 || value.toInteger() > 0xFFFFFFFFll)
        damaged(tr("the colour \"%1\" is not valid").arg(QLatin1String(name)));
    return QColor::fromRgba(QRgb(value.toInteger()));
}

Sides Reader::sides(const QCborMap &map, const char *name)
{
    const QCborValue value = map.value(key(name));
    if (value.isUndefined())
        return {};
    const QCborArray list = array(value, name);
    if (list.size() != 4)
        damaged(tr("\"%1\" does not hold four values").arg(QLatin1String(name)));
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        const QCborValue side = list.at(i);
        // The range check comes before the cast, so no value is cut down to int.
        if (!side.isInteger() || side.toInteger() < -100000 || side.toInteger() > 100000)
            damaged(tr("\"%1\" holds a value that is out of range").arg(QLatin1String(name)));
        numbers[i] = int(side.toInteger());
    }
    return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

constexpr qint64 MaxPixels = 100000;

// Appends the styles in stream order, so their positions match the numbers stored with the items.
// Each of the three lists must be present, but the one of list styles can be empty.
void Reader::readStyles(const QCborMap &styles, StyleSheet &sheet)
{
    for (const QCborValue &value : array(styles.value(key("text")), "text styles")) {
        const QCborMap m = map(value, "a text style");
        TextStyle style;
        style.name = string(m, "name");
        style.standard = boolean(m, "std", true);
        style.fontName = string(m, "font");
        const QCborValue size = m.value(key("size"));
        if (!size.isDouble() && !size.isInteger())
            damaged(tr("a text style has no size"));
        style.size = size.toDouble();
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(style.size >= 1 && style.size <= 1638))
            damaged(tr("a text style has a size out of range"));
        style.bold = boolean(m, "b", false);
        style.italic = boolean(m, "i", false);
        style.underline = boolean(m, "u", false);
        style.strikeOut = boolean(m, "s", false);
        style.color = color(m, "color");
        style.backColor = color(m, "back");
        style.script = enumeration(m, "script", ScriptPosition::Superscript);
        style.hyperlink = boolean(m, "link", false);
        style.charset = int(integer(m, "charset", DefaultCharset, 0, 255));
        style.doNotAutoSwitch = boolean(m, "keep", false);
        sheet.textStyles.append(style);
    }
    for (const QCborValue &value : array(styles.value(key("para")), "paragraph styles")) {
        const QCborMap m = map(value, "a paragraph style");
        ParaStyle style;
        style.name = string(m, "name");
        style.standard = boolean(m, "std", true);
        style.alignment = enumeration(m, "align", Alignment::Justify);
        style.spaceBefore = int(integer(m, "before", 0, -MaxPixels, MaxPixels));
        style.spaceAfter = int(integer(m, "after", 0, -MaxPixels, MaxPixels));
        style.leftIndent = int(integer(m, "left", 0, -MaxPixels, MaxPixels));
        style.rightIndent = int(integer(m, "right", 0, -MaxPixels, MaxPixels));
        style.firstIndent = int(integer(m, "first", 0, -MaxPixels, MaxPixels));
        style.lineSpacing = int(integer(m, "spacing", 100, -MaxPixels, MaxPixels));
        style.lineSpacingKind = enumeration(m, "spacingKind", LineSpacingKind::Exactly);
        style.backColor = color(m, "back");
        style.backgroundOffsets = sides(m, "backOffsets");
        const QCborValue borderValue = m.value(key("border"));
        if (!borderValue.isUndefined()) {
            const QCborMap b = map(borderValue, "a paragraph border");
            style.border.style = enumeration(b, "style", BorderStyle::ThickOutside);
            style.border.width = int(integer(b, "width", 1, 0, MaxPixels));
            style.border.color = color(b, "color");
            // The bits are those of the writer: 10 shows top and bottom, 15 or no key shows all
            // four.
            const qint64 visible = integer(b, "sides", 15, 0, 15);
            style.border.visibleLeft = visible & 1;
            style.border.visibleTop = visible & 2;
            style.border.visibleRight = visible & 4;
            style.border.visibleBottom = visible & 8;
            style.border.offsets = sides(b, "offsets");
        }
        const QCborValue tabs = m.value(key("tabs"));
        if (!tabs.isUndefined()) {
            for (const QCborValue &tabValue : array(tabs, "tab stops")) {
                const QCborArray t = array(tabValue, "a tab stop");
                // The size and types are tested first, so the entries exist and are numbers when
                // their values are compared.
                if (t.size() != 3 || !t.at(0).isInteger() || !t.at(1).isInteger() || !t.at(2).isString()
                    || t.at(1).toInteger() < 0 || t.at(1).toInteger() > int(TabAlign::Bar) || t.at(0).toInteger() < 0
                    || t.at(0).toInteger() > MaxPixels)
                    damaged(tr("a tab stop is not valid"));
                style.tabs.append({int(t.at(0).toInteger()), TabAlign(t.at(1).toInteger()), t.at(2).toString()});
            }
        }
        sheet.paraStyles.append(style);
    }
    for (const QCborValue &value : array(styles.value(key("list")), "list styles")) {
        const QCborMap m = map(value, "a list style");
        ListStyle style;
        style.name = string(m, "name");
        style.standard = boolean(m, "std", true);
        for (const QCborValue &levelValue : array(m.value(key("levels")), "list levels")) {
            const QCborMap l = map(levelValue, "a list level");
            ListLevel level;
            level.kind = enumeration(l, "kind", ListKind::UpperRoman);
            level.text = string(l, "text");
            level.fontName = string(l, "font");
            level.leftIndent = int(integer(l, "left", 0, -MaxPixels, MaxPixels));
            level.markerIndent = int(integer(l, "marker", 0, -MaxPixels, MaxPixels));
            level.startFrom = int(integer(l, "start", 1, 0, 1000000));
            style.levels.append(level);
        }
        sheet.listStyles.append(style);
    }
    // Items without a style number fall back to 0, so number 0 must exist in both tables. Without
    // this check the upper bound count() - 1 could be -1.
    if (sheet.textStyles.count() == 0 || sheet.paraStyles.count() == 0)
        damaged(tr("the style tables are empty"));
}

Picture Reader::picture(qint64 index) const
{
    // -1 is how the writer marks a picture item without a picture, and also the default for an
    // absent background.
    if (index == -1)
        return {};
    if (index < 0 || index >= m_pictures.size())
        damaged(tr("a picture is missing"));
    return m_pictures.at(index);
}

// The order of steps matters: items are checked against the counts of styles and pictures, so both
// are complete before items() runs. The order of keys in the stream does not matter, as sections
// are found by name.
RichDocument Reader::document(const QCborValue &rootValue)
{
    const QCborMap root = map(rootValue, "the document");
    readStyles(map(root.value(key("styles")), "the styles"), m_sheet);

    for (const QCborValue &value : array(root.value(key("pictures")), "the pictures")) {
        const QCborArray entry = array(value, "a picture");
        if (entry.size() != 2 || !entry.at(0).isString() || !entry.at(1).isByteArray())
            damaged(tr("a picture is not valid"));
        m_pictures.append(Picture(entry.at(1).toByteArray(), entry.at(0).toString().toLatin1()));
    }

    RichDocument document(m_sheet);
    const QCborMap layoutMap = map(root.value(key("layout")), "the layout");
    DocumentLayout &layout = document.layout();
    layout.color = color(layoutMap, "color");
    const Sides margins = sides(layoutMap, "margins");
    layout.leftMargin = margins.left;
    layout.topMargin = margins.top;
    layout.rightMargin = margins.right;
    layout.bottomMargin = margins.bottom;
    layout.backgroundStyle = enumeration(layoutMap, "bgStyle", BackgroundStyle::BottomRight);
    layout.backgroundPicture = picture(integer(layoutMap, "bgPicture", -1, -1, m_pictures.size() - 1));

    document.items() = items(root.value(key("items")));
    return document;
}

// Reads the document's list as well as each cell's; a table among the items leads back here
// through item() and table().
QList<Item> Reader::items(const QCborValue &value)
{
    QList<Item> list;
    const QCborArray array = Reader::array(value, "the items");
    list.reserve(array.size());
    for (const QCborValue &entry : array)
        list.append(item(map(entry, "an item")));
    // The writer stores the first item as a paragraph start; setting it again keeps the rule for a
    // stream that says otherwise.
    if (!list.isEmpty())
        list.first().newParagraph = true;
    return list;
}

Item Reader::item(const QCborMap &m)
{
    Item item;
    item.kind = enumeration(m, "k", ItemKind::Table);
    const qint64 flags = integer(m, "f", 1, 0, 3);
    item.newParagraph = flags & 1;
    item.pageBreakBefore = flags & 2;
    // count() is at least 1 after readStyles(), so the range is never empty.
    item.paraStyle = int(integer(m, "p", 0, 0, m_sheet.paraStyles.count() - 1));
    item.tag = string(m, "tag");
    item.name = string(m, "name");
    switch (item.kind) {
    case ItemKind::Text:
        item.textStyle = int(integer(m, "s", 0, 0, m_sheet.textStyles.count() - 1));
        item.text = string(m, "t");
        break;
    case ItemKind::Tab:
        item.textStyle = int(integer(m, "s", 0, 0, m_sheet.textStyles.count() - 1));
        break;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
        item.picture = picture(integer(m, "pic", -1, -1, m_pictures.size() - 1));
        item.width = int(integer(m, "w", 0, 0, MaxPixels));
        item.height = int(integer(m, "h", 0, 0, MaxPixels));
        item.vAlign = enumeration(m, "va", VAlign::Right);
        break;
    case ItemKind::Break:
        item.lineColor = color(m, "color");
        item.lineWidth = int(integer(m, "w", 1, 0, 1000));
        item.lineStyle = enumeration(m, "ls", BreakStyle::Dashed);
        break;
    case ItemKind::CheckBox:
        item.checked = boolean(m, "on", false);
        break;
    case ItemKind::ListMarker:
        // The -1 can come from an absent key alone, since a stored number must be 0 or more; the
        // next test catches it.
        item.listStyle = int(integer(m, "list", -1, 0, m_sheet.listStyles.count() - 1));
        if (item.listStyle < 0)
            damaged(tr("a list marker has no list style"));
        item.listLevel = int(integer(m, "level", 0, 0, 8));
        break;
    case ItemKind::Table: {
        // Goes up for the time the nested table is read, so it counts depth and not the number of
        // tables: 32 levels pass, the 33rd is refused. After a throw the count stays raised, which
        // is of no consequence, as the Reader ends with the load.
        if (++m_depth > MaxTableDepth)
            damaged(tr("the tables are nested too deeply"));
        item = Item::makeTable(table(map(m.value(key("table")), "a table")));
        --m_depth;
        // The assignment from makeTable() replaced the whole item, so the fields read before the
        // switch are set once more.
        item.newParagraph = flags & 1;
        item.pageBreakBefore = flags & 2;
        item.paraStyle = int(integer(m, "p", 0, 0, m_sheet.paraStyles.count() - 1));
        item.tag = string(m, "tag");
        item.name = string(m, "name");
        break;
    }
    }
    return item;
}

Table Reader::table(const QCborMap &m)
{
    const qint64 rows = integer(m, "rows", 0, 1, MaxTableCells);
    const qint64 columns = integer(m, "cols", 0, 1, 10000);
    // The product is taken in 64 bits: 1000000 rows by 10000 columns would not fit an int. 2000 by
    // 600 is 1200000 and is refused.
    if (rows * columns > MaxTableCells)
        damaged(tr("a table is too large"));
    const QCborArray cells = array(m.value(key("cells")), "the cells");
    // Makes every index r * columns + c below valid.
    if (cells.size() != rows * columns)
        damaged(tr("a table does not hold all its cells"));
    Table table(static_cast<int>(rows), static_cast<int>(columns));
    const QCborMap props = map(m.value(key("props")), "the table properties");
    TableProperties &p = table.properties();
    // Negative widths are percentages, so -100 is the full width.
    p.bestWidth = int(integer(props, "width", 0, -100, MaxPixels));
    p.color = color(props, "color");
    p.borderColor = color(props, "borderColor");
    p.borderWidth = int(integer(props, "border", 1, 0, 1000));
    p.borderStyle = TableBorderStyle(
        integer(props, "borderStyle", int(TableBorderStyle::Color), 0, int(TableBorderStyle::LoweredColor)));
    p.borderHSpacing = int(integer(props, "borderH", 0, 0, 1000));
    p.borderVSpacing = int(integer(props, "borderV", 0, 0, 1000));
    p.cellBorderColor = color(props, "cellBorderColor");
    p.cellBorderWidth = int(integer(props, "cellBorder", 1, 0, 1000));
    p.cellBorderStyle = TableBorderStyle(
        integer(props, "cellBorderStyle", int(TableBorderStyle::Color), 0, int(TableBorderStyle::LoweredColor)));
    p.cellPadding = int(integer(props, "padding", 2, 0, 1000));
    p.cellHSpacing = int(integer(props, "cellH", 0, 0, 1000));
    p.cellVSpacing = int(integer(props, "cellV", 0, 0, 1000));

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QCborValue value = cells.at(r * columns + c);
            // The pointer is used without a null test: the loop counts on a newly made Table
            // having a cell in every slot.
            TableCell *cell = table.cell(r, c);
            if (value.isNull()) {
                *cell = TableCell();
                // A row span of 0 marks the slot as covered for the check below; a stored cell
                // cannot have it, as its span is at least 1.
                cell->rowSpan = 0;
                continue;
            }
            const QCborMap cellMap = map(value, "a cell");
            cell->items = items(cellMap.value(key("items")));
            // Keeps the rule that a cell holds at least one item.
            if (cell->items.isEmpty())
                damaged(tr("a cell holds no item"));
            cell->color = color(cellMap, "color");
            cell->bestWidth = int(integer(cellMap, "width", 0, -100, MaxPixels));
            cell->bestHeight = int(integer(cellMap, "height", 0, 0, MaxPixels));
            cell->vAlign = enumeration(cellMap, "va", CellVAlign::Bottom);
            // Bounds the span by the grid: in a table of 3 rows, a cell in row 1 can span 2 at
            // most.
            cell->rowSpan = int(integer(cellMap, "rows", 1, 1, rows - r));
            cell->colSpan = int(integer(cellMap, "cols", 1, 1, columns - c));
            const qint64 visible = integer(cellMap, "sides", 15, 0, 15);
            cell->visibleLeft = visible & 1;
            cell->visibleTop = visible & 2;
            cell->visibleRight = visible & 4;
            cell->visibleBottom = visible & 8;
        }
    }
    // A null slot must be covered by a span and a span must cover only null slots.
    QList<QList<bool>> covered(rows, QList<bool>(columns, false));
    // One pass in row order is enough, because a span's owner is its top-left cell and comes
    // before each slot it covers. In a row of two, a cell spanning 2 followed by null passes; two
    // nulls fail at the first as a hole.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const TableCell *cell = table.cell(r, c);
            if (cell->rowSpan == 0) {
                if (!covered[r][c])
                    damaged(tr("a table has a hole"));
                continue;
            }
            if (covered[r][c])
                damaged(tr("table cells overlap"));
            for (int rr = r; rr < r + cell->rowSpan; ++rr) {
                for (int cc = c; cc < c + cell->colSpan; ++cc) {
                    // The owner's own slot is exempt. Any other must be a null slot not yet taken;
                    // since a slot taken twice throws, the marking costs no more than one step a
                    // slot, however large the spans are.
                    if ((rr != r || cc != c) && (covered[rr][cc] || table.cell(rr, cc)->rowSpan != 0))
                        damaged(tr("table cells overlap"));
                    covered[rr][cc] = true;
                }
            }
        }
    }
    table.normalize();
    return table;
}

} // namespace

QByteArray NativeStream::save(const RichDocument &document, const SaveProgress &progress)
{
    Writer writer(progress);
    QByteArray bytes = Magic;
    // High byte first, as load() reads it: version 258 would be the bytes 1 and 2.
    bytes.append(char(Version >> 8)).append(char(Version & 0xFF));
    writer.write(document, bytes);
    return bytes;
}

// Looks at the magic alone; a true result says nothing about the version or the content.
bool NativeStream::looksLikeNative(const QByteArray &bytes)
{
    return bytes.startsWith(Magic);
}

// Tests the magic, the length, the version and the CBOR syntax before Reader looks at the content.
// A failed test throws FormatError, so a caller gets a whole document or none.
RichDocument NativeStream::load(const QByteArray &bytes)
{
    if (!looksLikeNative(bytes))
        throw FormatError(tr("This is not a document stream."));
    // A stream of 8 or 9 bytes can pass the magic test; the version bytes must be there before
    // they are read.
    if (bytes.size() < HeaderSize)
        damaged(tr("the stream ends after its header"));
    const quint16 version = qFromBigEndian<quint16>(bytes.constData() + Magic.size());
    // Lower versions are read on; higher ones and 0 are refused with a message of their own.
    if (version == 0 || version > Version)
        throw FormatError(tr("The document stream has version %1, which this program cannot read.").arg(version));
    QCborParserError error;
    // The stream is parsed where it lies: a copy of a long entry's stream
    // would be one more of its size at the peak of the open.
    const QCborValue root = QCborValue::fromCbor(
        QByteArray::fromRawData(bytes.constData() + HeaderSize, bytes.size() - HeaderSize), &error);
    if (error.error != QCborError::NoError)
        damaged(error.errorString());
    // A new Reader for each load starts with no styles, no pictures and depth 0.
    return Reader().document(root);
}

} // namespace richtext
