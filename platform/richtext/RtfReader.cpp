/*
 * Reads RTF in one pass over the bytes and builds a RichDocument from it. parse() splits the input
 * into groups, control words and plain bytes; a group works on a copy of the state around it, so
 * closing it brings back the formatting and destination outside. Text bytes wait in m_pendingBytes
 * until flushBytes() decodes them into items of the current paragraph, so a handler that changes
 * the text style or ends a paragraph must flush first. Fields, lists and pictures are completed
 * when their group closes. Finished paragraphs go to the body or to the open table of their depth,
 * which becomes an item itself once shallower content follows.
 */
#include "platform/richtext/Rtf.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/Metafile.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

namespace richtext {

namespace {

// pushGroup() throws when this many groups are open already. Every open group costs a State on the
// stack, so the limit also bounds the memory that a run of opening braces can take.
constexpr int MaxGroupDepth = 1000;
// \itap beyond this throws. The open tables are a list with one entry for each depth, and the
// limit keeps a large number in the file from filling it.
constexpr int MaxTableDepth = 16;
constexpr int MaxCellsPerRow = 1000;
// An inch has 1440 twips and 96 layout pixels, and 1440 / 96 = 15.
constexpr int TwipsPerPixel = 15;
// Table geometry beyond this (more than 17 metres) is taken as this.
constexpr int MaxTwips = 1000000;

QString tr(const char *text)
{
    return QCoreApplication::translate("richtext::Rtf", text);
}

// The division cuts towards zero, so about half a pixel is added on the number's own side first:
// 22 gives 1, 23 gives 2 and -23 gives -2. The parameter is 64 bits wide so that callers can pass
// products, such as a scaled picture size, that do not fit an int.
int twipsToPixels(qint64 twips)
{
    return int(qBound<qint64>(-100000ll, (twips >= 0 ? twips + 7 : twips - 7) / TwipsPerPixel, 100000ll));
}

// What the text and words of the current group are meant for. Normal is text of the document. Skip
// drops its content together with the groups inside it, since they inherit the destination.
enum class Destination {
    Normal,
    Skip,
    FontTable,
    ColorTable,
    ListTable,
    ListLevel,
    LevelText,
    ListOverride,
    Field,
    FieldInstruction,
    Picture,
    Shape,
    ShapeProperty,
    ShapePropertyName,
    ShapePropertyValue,
    Background,
    NestTableProps,
    Tag,
    LineMarker,
    PictureOptions,
    Layout,
};

// The character formatting as the file gives it; textStyle() turns it into a style of the
// document. Font -1 stands for the default font, 24 half points are 12 points, and the colours are
// indexes into the colour table, where 0 means no colour of its own. The comparison serves the
// style cache.
struct CharProps
{
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int color = 0;
    int back = 0;
    ScriptPosition script = ScriptPosition::Normal;

    friend bool operator==(const CharProps &, const CharProps &) = default;
};

// What the border words that follow belong to. \pard and \cellx set it back to None, and a border
// word that comes then changes nothing.
enum class BorderTarget { None, Para, Cell, Row };

// Width and space are in twips, the colour is an index. A side is shown only when it is present; a
// style or width alone does not make it visible.
struct BorderSide
{
    bool present = false;
    BorderStyle style = BorderStyle::Single;
    int width = 15;
    int color = 0;
    int space = 0;
};

// The paragraph formatting in the units of the file, mostly twips; paraStyle() converts it. It
// stays in force from one paragraph to the next until \pard resets it or the group ends.
struct ParaProps
{
    Alignment alignment = Alignment::Left;
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    int back = 0;
    BorderSide borders[4]; // left, top, right, bottom
    QList<TabStop> tabs;
    // Alignment and leader words come before the \tx they belong to, so they are kept here until
    // addTabStop() uses them up.
    TabAlign nextTabAlign = TabAlign::Left;
    QString nextTabLeader;
    bool inTable = false;
    // Counts only together with inTable. With the default of 1, a plain \intbl without \itap means
    // the outermost table.
    int nesting = 1;
    bool pageBreakBefore = false;
    // An override number from \ls, -1 for a paragraph outside lists.
    int listOverride = -1;
    int listLevel = 0;
};

// What a group inherits from the group around it and gives up at its end. Put here what must be
// undone by a closing brace; what must outlive the group belongs in a member of the reader.
struct State
{
    Destination destination = Destination::Normal;
    // Set in the group that opened the destination and cleared in the copies for groups inside it,
    // so that endDestination() runs once, at the right brace, and not for an inner formatting
    // group.
    bool startsDestination = false;
    CharProps chars;
    ParaProps para;
    int unicodeSkip = 1;
    // The index of the enclosing field in m_fields, -1 outside. Groups inside the field inherit
    // it, so formatted text deep in a result still finds its link.
    int field = -1;
    bool fieldResult = false;
    // The group of one list or list override, which ends the entry.
    bool entryGroup = false;
};

struct CellDef
{
    // The right edge in twips from the same origin as the row's left edge, not a width. While a
    // definition is still open it is -1, see newCellDef().
    int right = 0;
    bool mergeFirst = false;
    bool merged = false;
    bool vMergeFirst = false;
    bool vMerged = false;
    int color = 0;
    CellVAlign vAlign = CellVAlign::Default;
    BorderSide borders[4];
    int width = 0;
    // Type 2 counts the width in fiftieths of a percent, type 3 in twips. With type 0 setCell()
    // uses the distance between the cell's edges instead.
    int widthType = 0;
    int padding = -1;
};

// \cellx comes after the other words of its cell. An edge of -1 therefore marks a definition that
// is still collecting words; once the edge is set, the next cell word opens a new definition.
CellDef newCellDef()
{
    CellDef def;
    def.right = -1;
    return def;
}

// The definition of a row in twips and colour indexes. It stays in force for the rows after it
// until \trowd clears it, which lets a file define several equal rows once. A padding of -1 means
// that none was given, and the gap is used in its place.
struct RowDef
{
    int spacingH = 0;
    int spacingV = 0;
    int left = 0;
    int gap = 0;
    int padding = -1;
    int width = 0;
    int widthType = 0;
    int color = 0;
    BorderSide borders[4];
    QList<CellDef> cells;
};

struct RowData
{
    QList<QList<Item>> cells;
    RowDef def;
};

// One open table. Content moves up in three steps: paragraphs gather in cellItems, \cell moves
// them to rowCells, and \row moves those with a copy of the definition to rows.
struct TableLevel
{
    QList<RowData> rows;
    QList<QList<Item>> rowCells;
    QList<Item> cellItems;
    RowDef def;
};

struct FieldData
{
    QString instruction;
    QString target;
    bool hyperlink = false;
    bool checkBox = false;
    // An INCLUDEPICTURE field whose picture was imported: its result is passed over.
    bool pictureImported = false;
    bool checked = false;
    // The value 25 means that no result was stored, and finishField() then takes the default.
    int checkResult = 25;
    int checkDefault = 0;
    // The value of m_itemsAdded when the result began. The difference at the end tells how many
    // items the result added, -1 that there was no result.
    qint64 resultStart = -1;
};

// What the words and data of a \pict group give. Hex digits and \bin data are kept apart, and the
// binary data wins when there is some. The goal sizes are in twips and the scales in percent; the
// pixel sizes serve only for a placeholder.
struct PictureData
{
    QByteArray format;
    QByteArray hex;
    QByteArray binary;
    int pixelWidth = 0;
    int pixelHeight = 0;
    int goalWidth = 0;
    int goalHeight = 0;
    int scaleX = 100;
    int scaleY = 100;
};

struct FontEntry
{
    QString name;
    int charset = 0;
};

// Gives the Windows code page that decodes the bytes of a font, 10000 for the Macintosh one. The
// result 0 for symbol fonts means no decoding: flushBytes() then keeps each byte value as the
// character. Charsets that are not listed use the code page of the document.
int codePageOfCharset(int charset, int ansiCodePage)
{
    switch (charset) {
    case 0:
        return ansiCodePage;
    case 2:
        return 0;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return ansiCodePage;
    }
}

// The target of a HYPERLINK field from what follows the word: the quoted or
// bare target, and the \l anchor after a '#'. Other switches are passed over.
QString hyperlinkTarget(QString rest)
{
    // Takes one argument or switch per turn. An example: "a.htm" \l "top" sets the target to
    // a.htm, then the anchor to top, and returns a.htm#top; the anchor alone gives #top. A quote
    // that is not closed takes the rest of the text, so each turn shortens the rest and the loop
    // ends.
    QString target;
    QString anchor;
    while (!rest.isEmpty()) {
        if (rest.startsWith(u'\\')) {
            const QChar option = rest.size() > 1 ? rest.at(1) : QChar();
            rest = rest.mid(2).trimmed();
            QString value;
            if (rest.startsWith(u'"')) {
                const qsizetype end = rest.indexOf(u'"', 1);
                value = rest.mid(1, end < 0 ? -1 : end - 1);
                rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
            }
            if (option == u'l')
                anchor = value;
        } else if (rest.startsWith(u'"')) {
            const qsizetype end = rest.indexOf(u'"', 1);
            target = rest.mid(1, end < 0 ? -1 : end - 1);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        } else {
            // Without a space the index is -1, and left() then returns the whole rest.
            const qsizetype end = rest.indexOf(u' ');
            target = rest.left(end);
            rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
        }
    }
    if (!anchor.isEmpty())
        target += u'#' + anchor;
    return target;
}

// The location of an INCLUDEPICTURE field from what follows the word: its
// first argument, quoted or bare, with the doubled backslashes of field
// codes made single. The switches after it are passed over.
QString includedPictureLocation(const QString &rest)
{
    QString location;
    if (rest.startsWith(u'"')) {
        const qsizetype end = rest.indexOf(u'"', 1);
        location = rest.mid(1, end < 0 ? -1 : end - 1);
    } else if (!rest.startsWith(u'\\')) {
        // Text that starts with a switch has no location; the result stays empty and
        // importPicture() does nothing.
        location = rest.left(rest.indexOf(u' '));
    }
    // The RTF escape of the backslash is already undone here. What is left is the doubling that
    // field codes use themselves, so a\\b becomes a\b.
    location.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return location;
}

// The columns are the distinct cell boundaries of all rows. Cells beyond the
// row's definition are dropped: other readers do not show them either.
QList<int> columnBounds(QList<RowData> &rows)
{
    // With a left edge of 0, one row with edges 1440 and 2880 and another with the single edge
    // 2880 give the bounds 0, 1440 and 2880. That makes two columns, and the cell of the second
    // row spans both.
    QList<int> bounds;
    for (RowData &row : rows) {
        // The rows themselves are shortened, so placeRow() later sees the same cells. A row
        // without any definition keeps its cells and gets default widths below.
        if (!row.def.cells.isEmpty() && row.cells.size() > row.def.cells.size())
            row.cells.resize(row.def.cells.size());
    }
    for (const RowData &row : rows) {
        int left = row.def.left;
        bounds.append(left);
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            int right = i < row.def.cells.size() ? row.def.cells.at(i).right : -1;
            // A missing edge, or one that does not lie to the right of the cell's start, is
            // replaced by a width of one inch. placeRow() applies the same rule and must go on
            // doing so, because it looks its edges up in this list.
            if (right <= left)
                right = left + 1440;
            bounds.append(right);
            left = right;
        }
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    return bounds;
}

// Spans end where the next owner starts; cells no row filled stay empty and
// show no borders.
void endSpans(Table &table, const QList<QList<int>> &owner)
{
    const int columns = table.columnCount();
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (owner[r][c] != r)
                continue;
            TableCell *cell = table.cell(r, c);
            if (!cell)
                continue;
            for (int span = 1; span < cell->colSpan; ++span) {
                if (c + span < columns && owner[r][c + span] != r) {
                    cell->colSpan = span;
                    break;
                }
            }
        }
    }
    table.normalize();
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.columnCount(); ++c) {
            if (TableCell *cell = table.cell(r, c); cell && owner[r][c] == -1)
                cell->visibleLeft = cell->visibleTop = cell->visibleRight = cell->visibleBottom = false;
        }
    }
}

class RtfReader;

// A control word as its handler sees it.
struct Word
{
    // Refers to the name that controlWord() holds, so a Word is good only while its handler runs
    // and must not be stored.
    const QByteArray &name;
    bool hasParam;
    int param;
    // A switch word is on without a parameter or with one other than 0.
    bool on;
};

// What a word of the text, its paragraphs and its tables changes. A character
// word or a symbol ends the run of text before it.
struct CharacterWord
{
    // A plain function pointer: the handlers capture nothing and get what they change as an
    // argument, so the tables can be built once and shared by all readers.
    void (*apply)(CharProps &chars, const Word &word);
};
struct SymbolWord
{
    char16_t character;
};
struct ParagraphWord
{
    void (*apply)(ParaProps &para, const Word &word);
};
// Of the row being defined.
struct RowWord
{
    void (*apply)(RowDef &row, const Word &word);
};
// Of the cell being defined: the one after the last \cellx.
struct CellWord
{
    void (*apply)(CellDef &cell, const Word &word);
};
struct CommandWord
{
    // A command gets the whole reader, and propertyWord() flushes nothing for it. A command that
    // depends on the text before it must call flushBytes() itself, as \par and \plain do.
    void (*run)(RtfReader &reader, const Word &word);
};

// Joins several lambdas into one object with an overloaded call operator, for std::visit in
// propertyWord(). A kind of keyword without a lambda there does not compile, so a new one cannot
// be forgotten.
template<class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
template<class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Reads one document: read() moves the result out at the end, so a reader is made for a single
// call.
class RtfReader
{
public:
    RtfReader(const QByteArray &bytes, const RtfReadOptions &options)
        : m_data(bytes)
        , m_options(options)
    {}

    RichDocument read();

private:
    void parse();
    void controlWord();
    void handleWord(const QByteArray &name, bool hasParam, int param);
    bool startDestination(const QByteArray &word);

    // A word that opens a destination, where the current one allows it.
    struct DestinationWord
    {
        // The destination that the current group must have for the word to count; without a value
        // the word counts anywhere. It keeps short words such as \sp or \list from acting outside
        // their place.
        std::optional<Destination> within;
        void (*open)(RtfReader &reader);
    };
    static const QHash<QByteArray, DestinationWord> &destinationWords();
    bool openDestination(const Word &word);
    void startPrivateText(Destination destination);
    void startField();
    void startFieldResult();
    void startShape();

    // The words a special destination takes. True when the word ends there,
    // false when it is read as a word of the text.
    bool destinationWord(const Word &word);
    void fontTableWord(const Word &word);
    void colorTableWord(const Word &word);
    void listLevelWord(const Word &word);
    void fieldInstructionWord(const Word &word);
    void pictureWord(const Word &word);
    void lineMarkerWord(const Word &word);
    void layoutWord(const Word &word);

    using Keyword = std::variant<CharacterWord, SymbolWord, ParagraphWord, RowWord, CellWord, CommandWord>;
    static const QHash<QByteArray, Keyword> &keywords();
    static QHash<QByteArray, Keyword> textWords();
    static QHash<QByteArray, Keyword> paragraphWords();
    static QHash<QByteArray, Keyword> tableWords();
    void propertyWord(const Word &word);
    void unicodeCharacter(int code);
    static void addTabStop(ParaProps &para, int position, TabAlign align);
    void borderSideWord(const Word &word);
    void borderWord(const Word &word);
    CellDef &cellDef();
    void pushGroup();
    void popGroup();
    void endDestination(const State &state);
    void setDestination(Destination destination);
    void addByte(char byte);
    void flushBytes();
    void addText(const QString &text);
    void addItem(Item item);

    void finishParagraph(bool fromCell);
    void placeParagraph(QList<Item> items, int depth);
    void closeTablesAbove(int depth);
    void endCell(int depth);
    void endRow(int depth);
    Item buildTable(TableLevel &level);
    void setTableProperties(TableProperties &props, const RowDef &firstDef) const;
    void placeRow(Table &table, int r, const RowData &row, const QList<int> &bounds, QList<QList<int>> &owner) const;
    void setCell(TableCell &cell, const CellDef &def, int width, TableProperties &props) const;
    QList<Item> &part(int depth);
    RowDef &rowDef();

    void finishPicture();
    void finishLevelText();
    void finishFieldInstruction(int field);
    // Adds the picture the import gives for the location in place of the
    // field's result.
    void importPicture(FieldData &field, const QString &location);
    void finishField(const FieldData &field);
    void finishShapeProperty();
    void finishShape();
    void finishList();

    int textStyle();
    int paraStyle(const ParaProps &para);
    int listStyle(int override);
    QColor color(int index) const;
    int codePage() const;
    BorderSide *borderSide();

    State &state() { return m_states.last(); }

    // Both are references to the caller's objects, which must live as long as the reader.
    const QByteArray &m_data;
    const RtfReadOptions &m_options;
    qsizetype m_pos = 0;
    // One state for each open group, the innermost last. state() needs at least one, which is why
    // text and control words outside the groups throw before they use it.
    QList<State> m_states;
    RichDocument m_document;
    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    // Set by \* and used up by the next control word: a destination that is not known is then
    // skipped as a whole.
    bool m_ignorableNext = false;
    int m_skipLeft = 0;

    QHash<int, FontEntry> m_fonts;
    int m_fontNumber = -1;
    QByteArray m_fontName;
    QList<QColor> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorSet = false;

    QHash<int, ListStyle> m_lists;
    ListStyle m_listBuilding;
    ListLevel m_levelBuilding;
    int m_listId = 0;
    // Paragraphs name an override, which names a list id, which leads to the list in m_lists.
    // m_listStyleNumbers keeps the outcome for each override that was used.
    QHash<int, int> m_overrides;
    int m_overrideListId = 0;
    int m_overrideNumber = 0;
    QHash<int, int> m_listStyleNumbers;

    // Bytes of text that share one code page. They are decoded together so that the two halves of
    // a double-byte character, often written as two separate hex codes, meet again.
    QByteArray m_pendingBytes;
    int m_pendingCodePage = 1252;

    // The items of the paragraph being read. Its style and its place are settled only at its end,
    // because the formatting in force at \par or \cell counts.
    QList<Item> m_paragraph;
    bool m_pageBreakNext = false;
    // The tag for the next item that is added; addItem() uses it up.
    QString m_nextTag;
    std::optional<VAlign> m_nextVAlign;
    std::optional<Item> m_line;
    QString m_privateText;
    // The state of the outermost group at its end. read() needs it to finish a last paragraph that
    // no \par closed.
    State m_lastState;

    // The open tables, the outermost at index 0, so a table of depth n is at n - 1.
    QList<TableLevel> m_tables;
    BorderTarget m_borderTarget = BorderTarget::None;
    int m_borderIndex = 0;

    QList<FieldData> m_fields;
    // Counts the calls of addItem(). Unlike the size of m_paragraph it does not start again at a
    // paragraph end, so a field can tell how much its result added across paragraphs.
    qint64 m_itemsAdded = 0;

    PictureData m_picture;
    int m_shapeDepth = 0;
    bool m_inBackground = false;
    bool m_inLayout = false;
    // The picture of a shape waits here until the shape ends, since the position and wrapping that
    // decide its alignment may come after it.
    std::optional<Item> m_shapePicture;
    QString m_shapeName;
    QString m_shapeValue;
    int m_shapeHorizontal = 0;
    int m_shapeWrap = -1;

    std::optional<std::pair<CharProps, int>> m_styleCache;
    QHash<int, std::shared_ptr<QStringDecoder>> m_decoders;
};

// Passes over a UTF-8 byte order mark and leading white space, then demands the RTF signature.
// Groups still open after parse() mean that the file was cut off, and no partial document is
// returned.
RichDocument RtfReader::read()
{
    qsizetype start = 0;
    if (m_data.startsWith("\xef\xbb\xbf"))
        start = 3;
    while (start < m_data.size() && QChar::isSpace(uint(uchar(m_data.at(start)))))
        ++start;
    if (m_data.mid(start, 5) != "{\\rtf")
        throw FormatError(tr("This is not an RTF file."));
    m_pos = start;
    parse();
    if (!m_states.isEmpty())
        throw FormatError(tr("The RTF file is broken off: %1 groups are not closed.").arg(m_states.size()));
    // The text after the last \par has no group any more when parse() returns. The outermost state
    // is put back for a moment so that this paragraph gets its formatting.
    m_states.append(m_lastState);
    flushBytes();
    if (!m_paragraph.isEmpty() || m_line)
        finishParagraph(false);
    // Tables that reach to the end of the file are still open and would be lost without this.
    closeTablesAbove(0);
    m_states.clear();
    return std::move(m_document);
}

void RtfReader::parse()
{
    const qsizetype size = m_data.size();
    qsizetype nextProgress = RtfReadOptions::ProgressStep;
    while (m_pos < size) {
        // Checked between tokens, so a report may come later than the step when a single token,
        // such as binary data, is long. The next limit counts from the real position, which keeps
        // one long jump from causing a burst of reports.
        if (m_pos >= nextProgress && m_options.progress) {
            m_options.progress(m_pos, size);
            nextProgress = m_pos + RtfReadOptions::ProgressStep;
        }
        const char c = m_data.at(m_pos);
        if (c == '{') {
            ++m_pos;
            pushGroup();
        } else if (c == '}') {
            ++m_pos;
            popGroup();
            // The brace that closes the first group ends the document; whatever follows it is not
            // read.
            if (m_states.isEmpty())
                return;
        } else if (c == '\\') {
            controlWord();
        } else if (c == '\r' || c == '\n') {
            // Line breaks in the file only fold long lines and mean nothing. A break after a
            // backslash is a paragraph end and is handled in controlWord().
            ++m_pos;
        } else {
            if (m_states.isEmpty())
                throw FormatError(tr("The RTF file has text outside its group."));
            addByte(c);
            ++m_pos;
        }
    }
}

void RtfReader::pushGroup()
{
    if (m_states.size() >= MaxGroupDepth)
        throw FormatError(tr("The RTF file nests its groups too deeply."));
    // The waiting bytes belong to the outer group and must be decoded before the new state exists.
    // The same holds at the closing brace, where popGroup() flushes before it takes the state off.
    flushBytes();
    m_skipLeft = 0;
    m_ignorableNext = false;
    State next = m_states.isEmpty() ? State() : state();
    next.startsDestination = false;
    m_states.append(next);
}

void RtfReader::popGroup()
{
    if (m_states.isEmpty())
        throw FormatError(tr("The RTF file closes more groups than it opens."));
    flushBytes();
    m_skipLeft = 0;
    m_ignorableNext = false;
    // The state is taken off before endDestination() runs, so what a destination adds at its end,
    // such as a picture, lands in the group around it. The popped state is passed along because it
    // still knows the field and the entry mark.
    const State popped = m_states.takeLast();
    if (popped.startsDestination)
        endDestination(popped);
    if (m_states.isEmpty())
        m_lastState = popped;
    // The cache was filled under the inner formatting, and the font or colour table may have just
    // been completed.
    m_styleCache.reset();
}

void RtfReader::setDestination(Destination destination)
{
    flushBytes();
    state().destination = destination;
    state().startsDestination = true;
}

// Reads what follows a backslash: a symbol of one character, or a word of letters with an optional
// number and one space. That space is part of the word and not text; a second one would be text.
void RtfReader::controlWord()
{
    ++m_pos;
    if (m_pos >= m_data.size())
        throw FormatError(tr("The RTF file is broken off after a backslash."));
    if (m_states.isEmpty())
        throw FormatError(tr("The RTF file has text outside its group."));
    const char c = m_data.at(m_pos);
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        ++m_pos;
        switch (c) {
        case '\'': {
            if (m_pos + 2 > m_data.size())
                throw FormatError(tr("The RTF file is broken off in a character code."));
            bool ok = false;
            const int value = m_data.mid(m_pos, 2).toInt(&ok, 16);
            m_pos += 2;
            if (ok)
                addByte(char(value));
            return;
        }
        case '*':
            m_ignorableNext = true;
            return;
        case '{':
        case '}':
        case '\\':
            addByte(c);
            return;
        case '~':
            handleWord("nbsp", false, 0);
            return;
        case '_':
            handleWord("nbhyphen", false, 0);
            return;
        case '\r':
        case '\n':
            handleWord("par", false, 0);
            return;
        case '\t':
            handleWord("tab", false, 0);
            return;
        default:
            return;
        }
    }
    const qsizetype begin = m_pos;
    // A longer run of letters is cut into pieces of 32. No known word is that long, so the pieces
    // fall through the tables.
    while (m_pos < m_data.size() && m_pos - begin < 32) {
        const char d = m_data.at(m_pos);
        if (!((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')))
            break;
        ++m_pos;
    }
    const QByteArray word = m_data.mid(begin, m_pos - begin);
    bool hasParam = false;
    qint64 param = 0;
    bool negative = false;
    if (m_pos < m_data.size() && m_data.at(m_pos) == '-') {
        negative = true;
        ++m_pos;
    }
    int digits = 0;
    while (m_pos < m_data.size() && m_data.at(m_pos) >= '0' && m_data.at(m_pos) <= '9') {
        // Digits after the twelfth are read but not added, which keeps the sum within 64 bits. The
        // result is then clamped to the range of an int: 99999999999 becomes 2147483647.
        if (digits < 12)
            param = param * 10 + (m_data.at(m_pos) - '0');
        ++digits;
        ++m_pos;
        hasParam = true;
    }
    if (negative)
        param = -param;
    if (m_pos < m_data.size() && m_data.at(m_pos) == ' ')
        ++m_pos;
    const int value = int(qBound<qint64>(-2147483647ll, param, 2147483647ll));

    // Binary data may hold braces and backslashes, so it must be jumped over by its length before
    // anything looks at it. This comes ahead of the test for skipped groups, or the content of a
    // skipped picture would be parsed as RTF.
    if (word == "bin") {
        flushBytes();
        const qint64 length = hasParam ? qMax<qint64>(0, param) : 0;
        // Compared with what is left instead of being added to the position, so a huge length
        // cannot overflow.
        if (length > m_data.size() - m_pos)
            throw FormatError(tr("The RTF file is broken off in binary data."));
        if (state().destination == Destination::Picture)
            m_picture.binary += m_data.mid(m_pos, length);
        m_pos += length;
        return;
    }
    if (m_ignorableNext) {
        m_ignorableNext = false;
        // A word after \* is either a destination known here, which startDestination() opens, or
        // the whole group is passed over.
        if (state().destination != Destination::Skip && !startDestination(word))
            setDestination(Destination::Skip);
        return;
    }
    handleWord(word, hasParam, value);
}

// The font decides how its bytes are read: the same byte is a different letter in a Cyrillic and
// in a Greek font. A font missing from the table falls back to the code page of the document.
int RtfReader::codePage() const
{
    const State &s = m_states.last();
    const int fontNumber = s.chars.font >= 0 ? s.chars.font : m_defaultFont;
    const auto font = m_fonts.constFind(fontNumber);
    if (font == m_fonts.constEnd())
        return m_ansiCodePage;
    return codePageOfCharset(font->charset, m_ansiCodePage);
}

// Routes one byte by destination. Text of the document goes on below the switch and waits for
// flushBytes(); the tables, pictures and private texts collect theirs at once and return.
void RtfReader::addByte(char byte)
{
    switch (state().destination) {
    case Destination::Normal:
        break;
    case Destination::FontTable:
        // A semicolon ends the name of a font; a name without one is picked up by
        // endDestination().
        if (byte == ';') {
            if (m_fontNumber >= 0)
                m_fonts[m_fontNumber].name = QString::fromLatin1(m_fontName).trimmed();
            m_fontName.clear();
        } else {
            m_fontName += byte;
        }
        return;
    case Destination::ColorTable:
        if (byte == ';') {
            // An entry without any colour word becomes an invalid colour, which means automatic.
            // Usually that is the first entry, a lone semicolon.
            m_colors.append(m_colorSet ? QColor(qBound(0, m_red, 255), qBound(0, m_green, 255), qBound(0, m_blue, 255))
                                       : QColor());
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        return;
    case Destination::LevelText:
    case Destination::FieldInstruction:
    case Destination::ShapePropertyName:
    case Destination::ShapePropertyValue:
    case Destination::Tag:
        if (m_skipLeft > 0) {
            --m_skipLeft;
            return;
        }
        // Names, instructions and tags are short. The limit keeps broken input from growing the
        // text without end; what goes beyond it is dropped.
        if (m_privateText.size() < 65536)
            m_privateText += QChar(uchar(byte));
        return;
    case Destination::Picture:
        m_picture.hex += byte;
        return;
    default:
        return;
    }
    // The fallback is counted off before the test for hidden text, so that the counter is right
    // when hidden text ends.
    if (m_skipLeft > 0) {
        --m_skipLeft;
        return;
    }
    if (state().chars.hidden)
        return;
    const int page = codePage();
    // Bytes of two code pages cannot be decoded in one go, so the earlier ones are decoded first.
    if (page != m_pendingCodePage && !m_pendingBytes.isEmpty())
        flushBytes();
    m_pendingCodePage = page;
    m_pendingBytes += byte;
}

// Must run before anything changes the character properties or the destination, since addText()
// takes the style from the state at this moment, not from the time the bytes came in.
void RtfReader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    QString text;
    if (m_pendingCodePage <= 0) {
        text = QString::fromLatin1(m_pendingBytes);
    } else {
        // One decoder per code page is kept for the whole document. The shared pointer is there
        // because a decoder cannot be copied, which the hash asks of its values.
        std::shared_ptr<QStringDecoder> &decoder = m_decoders[m_pendingCodePage];
        if (!decoder) {
            QByteArray name = "cp" + QByteArray::number(m_pendingCodePage);
            if (m_pendingCodePage == 10000)
                name = "macintosh";
            else if (m_pendingCodePage >= 1250 && m_pendingCodePage <= 1258)
                name = "windows-" + QByteArray::number(m_pendingCodePage);
            decoder = std::make_shared<QStringDecoder>(name.constData());
        }
        // When Qt has no decoder for the code page, the bytes are taken as Latin-1: plain ASCII
        // survives, and other characters may come out differently.
        text = decoder->isValid() ? decoder->decode(m_pendingBytes) : QString::fromLatin1(m_pendingBytes);
    }
    m_pendingBytes.clear();
    addText(text);
}

// Turns the current character properties into a style number and adds a style to the document only
// when no equal one exists. The last answer is cached, because most runs of text repeat it.
int RtfReader::textStyle()
{
    const CharProps &chars = state().chars;
    // Whether text is a link depends on the field and not on the character properties, so the
    // cache is passed by inside field results.
    if (m_styleCache && m_styleCache->first == chars && !(state().field >= 0 && state().fieldResult))
        return m_styleCache->second;
    TextStyle style;
    const auto font = m_fonts.constFind(chars.font >= 0 ? chars.font : m_defaultFont);
    if (font != m_fonts.constEnd() && !font->name.isEmpty()) {
        style.fontName = font->name;
        style.charset = font->charset == 2 ? SymbolCharset : DefaultCharset;
    } else {
        style.fontName = QStringLiteral("Times New Roman");
    }
    // Half points become points: 24 gives 12 and 25 gives 12.5.
    style.size = qBound(1, chars.halfPoints, 3276) / 2.0;
    style.bold = chars.bold;
    style.italic = chars.italic;
    style.underline = chars.underline;
    style.strikeOut = chars.strike;
    style.color = color(chars.color);
    style.backColor = color(chars.back);
    style.script = chars.script;
    const int field = state().field;
    const bool link = field >= 0 && field < m_fields.size() && state().fieldResult && m_fields.at(field).hyperlink;
    style.hyperlink = link;
    const int number = m_document.styles().textStyles.findOrAppend(style);
    if (!link)
        m_styleCache = std::make_pair(chars, number);
    return number;
}

// Index 0 is the automatic colour and gives an invalid one, as an index beyond the table does.
// This needs the colour table to come before its use, which is the order in RTF.
QColor RtfReader::color(int index) const
{
    return index > 0 && index < m_colors.size() ? m_colors.at(index) : QColor();
}

// Adds decoded text to the paragraph in the current style. Text that continues an item of the same
// style and tag is joined to it, since a paragraph may arrive in many small pieces. Inside a
// hyperlink result the tag is the target of the link.
void RtfReader::addText(const QString &text)
{
    if (text.isEmpty() || state().destination != Destination::Normal)
        return;
    const int style = textStyle();
    QString tag = m_nextTag;
    const int field = state().field;
    if (field >= 0 && field < m_fields.size() && state().fieldResult && m_fields.at(field).hyperlink)
        tag = m_fields.at(field).target;
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end <= runStart)
            return;
        const QString run = text.mid(runStart, end - runStart);
        // An explicit tag for the next item forces a new item, so that the text before it is not
        // tagged as well.
        if (!m_paragraph.isEmpty() && m_paragraph.last().kind == ItemKind::Text && m_paragraph.last().textStyle == style
            && m_paragraph.last().tag == tag && m_nextTag.isEmpty()) {
            m_paragraph.last().text += run;
        } else {
            addItem(Item::makeText(run, style, tag));
        }
    };
    // A tab is an item of its own: a, tab, b becomes a text item, a tab item and another text
    // item, all three with the same style and tag.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\t') {
            flushRun(i);
            Item tab = Item::makeTab(style);
            tab.tag = tag;
            addItem(tab);
            runStart = i + 1;
        }
    }
    flushRun(text.size());
}

void RtfReader::addItem(Item item)
{
    if (!m_nextTag.isEmpty()) {
        // An item that already has a tag, such as the text of a link, keeps it. The waiting tag is
        // used up all the same and does not move on to a later item.
        if (item.tag.isEmpty())
            item.tag = m_nextTag;
        m_nextTag.clear();
    }
    m_paragraph.append(std::move(item));
    ++m_itemsAdded;
}

static BorderStyle borderStyleOf(const QByteArray &word)
{
    if (word == "brdrdb")
        return BorderStyle::Double;
    if (word == "brdrtriple")
        return BorderStyle::Triple;
    if (word == "brdrthtnsg" || word == "brdrthtnmg" || word == "brdrthtnlg")
        return BorderStyle::ThickInside;
    if (word == "brdrtnthsg" || word == "brdrtnthmg" || word == "brdrtnthlg")
        return BorderStyle::ThickOutside;
    return BorderStyle::Single;
}

BorderSide *RtfReader::borderSide()
{
    const int index = qBound(0, m_borderIndex, 3);
    switch (m_borderTarget) {
    case BorderTarget::None:
        return nullptr;
    case BorderTarget::Para:
        return &state().para.borders[index];
    case BorderTarget::Row:
        return &rowDef().borders[index];
    case BorderTarget::Cell: {
        RowDef &def = rowDef();
        if (def.cells.isEmpty() || def.cells.last().right != -1)
            def.cells.append(newCellDef());
        return &def.cells.last().borders[index];
    }
    }
    return nullptr;
}

// Creates missing levels, because a row may be defined before its first cell has text. Nested
// tables define their rows in a destination of their own, and only there does the nesting depth
// choose the table; elsewhere the outermost one is meant.
RowDef &RtfReader::rowDef()
{
    const int depth = state().destination == Destination::NestTableProps ? qMax(2, state().para.nesting) : 1;
    while (m_tables.size() < depth)
        m_tables.append(TableLevel());
    return m_tables[depth - 1].def;
}

// Tells whether a word after \* opens a destination that is read here, and opens it. Field
// instructions and pictures take none of the general ones, so an unknown group inside them is
// skipped and cannot mix its text into theirs.
bool RtfReader::startDestination(const QByteArray &word)
{
    const Destination destination = state().destination;
    const bool known = word == "shppict" || word == "shpinst" || word == "listtable" || word == "listoverridetable"
        || word == "background" || word == "nesttableprops" || word == "qltag" || word == "qlbreak"
        || word == "qlpicture" || word == "qllayout";
    if ((known && destination != Destination::FieldInstruction && destination != Destination::Picture)
        || (word == "fldinst" && destination == Destination::Field)
        || (word == "formfield" && destination == Destination::FieldInstruction)) {
        handleWord(word, false, 0);
        return true;
    }
    return false;
}

// A control word is read in three steps: a word that opens a destination,
// then what the current destination takes, then the words of the text and
// its paragraphs and tables.
void RtfReader::handleWord(const QByteArray &name, bool hasParam, int param)
{
    if (state().destination == Destination::Skip)
        return;
    const Word word{name, hasParam, param, !hasParam || param != 0};
    if (openDestination(word) || destinationWord(word))
        return;
    propertyWord(word);
}

// Maps the words that open a destination to what must be reset for it. Most handlers call
// setDestination(), which marks the group so that endDestination() completes the data at its
// brace. The data is cleared at the start because it sits in members of the reader that the one
// before has used.
const QHash<QByteArray, RtfReader::DestinationWord> &RtfReader::destinationWords()
{
    static const QHash<QByteArray, DestinationWord> table = [] {
        QHash<QByteArray, DestinationWord> words = {
            {"fonttbl", {{}, [](RtfReader &r) { r.setDestination(Destination::FontTable); }}},
            {"colortbl",
             {{},
              [](RtfReader &r) {
                  r.setDestination(Destination::ColorTable);
                  // A later colour table replaces the earlier one instead of adding to it, as the
                  // indexes start at 0 again.
                  r.m_colors.clear();
              }}},
            {"listtable", {{}, [](RtfReader &r) { r.setDestination(Destination::ListTable); }}},
            {"list",
             {Destination::ListTable,
              [](RtfReader &r) {
                  r.setDestination(Destination::ListTable);
                  r.m_listBuilding = ListStyle();
                  r.m_listId = 0;
                  r.state().entryGroup = true;
              }}},
            {"listlevel",
             {Destination::ListTable,
              [](RtfReader &r) {
                  r.setDestination(Destination::ListLevel);
                  r.m_levelBuilding = ListLevel();
                  // The text starts empty so that endDestination() can tell whether a bullet level
                  // brought its own and, if not, give it the usual bullet.
                  r.m_levelBuilding.text.clear();
              }}},
            {"leveltext", {Destination::ListLevel, [](RtfReader &r) { r.startPrivateText(Destination::LevelText); }}},
            {"levelnumbers", {Destination::ListLevel, [](RtfReader &r) { r.setDestination(Destination::Skip); }}},
            {"listoverridetable", {{}, [](RtfReader &r) { r.setDestination(Destination::ListOverride); }}},
            {"listoverride",
             {Destination::ListOverride,
              [](RtfReader &r) {
                  r.m_overrideListId = 0;
                  r.m_overrideNumber = 0;
                  // The destination stays ListOverride, which the group inherited. Only the two
                  // marks are set, so that the end of this group, and not that of the whole table,
                  // stores the entry.
                  r.state().startsDestination = true;
                  r.state().entryGroup = true;
              }}},
            {"field", {{}, [](RtfReader &r) { r.startField(); }}},
            {"fldinst", {Destination::Field, [](RtfReader &r) { r.startPrivateText(Destination::FieldInstruction); }}},
            {"fldrslt", {Destination::Field, [](RtfReader &r) { r.startFieldResult(); }}},
            {"formfield", {{}, [](RtfReader &r) { r.state().startsDestination = false; }}},
            {"pict",
             {{},
              [](RtfReader &r) {
                  r.setDestination(Destination::Picture);
                  r.m_picture = PictureData();
              }}},
            // The picture inside is read as any other.
            {"shppict", {{}, [](RtfReader &) {}}},
            {"shp", {{}, [](RtfReader &r) { r.startShape(); }}},
            {"shpinst", {{}, [](RtfReader &r) { r.state().destination = Destination::Shape; }}},
            {"sp",
             {Destination::Shape,
              [](RtfReader &r) {
                  r.setDestination(Destination::ShapeProperty);
                  r.m_shapeName.clear();
                  r.m_shapeValue.clear();
              }}},
            {"sn",
             {Destination::ShapeProperty, [](RtfReader &r) { r.startPrivateText(Destination::ShapePropertyName); }}},
            {"sv",
             {Destination::ShapeProperty, [](RtfReader &r) { r.startPrivateText(Destination::ShapePropertyValue); }}},
            {"background",
             {{},
              [](RtfReader &r) {
                  r.setDestination(Destination::Background);
                  r.m_inBackground = true;
              }}},
            {"nesttableprops", {{}, [](RtfReader &r) { r.setDestination(Destination::NestTableProps); }}},
            {"qltag", {{}, [](RtfReader &r) { r.startPrivateText(Destination::Tag); }}},
            {"qlbreak",
             {{},
              [](RtfReader &r) {
                  r.setDestination(Destination::LineMarker);
                  r.m_line = Item::makeLine();
              }}},
            {"qlpicture", {{}, [](RtfReader &r) { r.setDestination(Destination::PictureOptions); }}},
            {"qllayout",
             {{},
              [](RtfReader &r) {
                  r.setDestination(Destination::Layout);
                  r.m_inLayout = true;
              }}},
        };
        // Groups whose content the document does not show.
        for (const char *skipped : {"stylesheet",   "info",      "header",    "footer",     "headerl",
                                    "headerr",      "headerf",   "footerl",   "footerr",    "footerf",
                                    "footnote",     "listtext",  "pntext",    "nonshppict", "shprslt",
                                    "nonesttables", "xe",        "tc",        "annotation", "atnid",
                                    "revtbl",       "rsidtbl",   "generator", "themedata",  "colorschememapping",
                                    "latentstyles", "datastore", "xmlnstbl",  "mmathPr",    "pgdsctbl",
                                    "ftnsep",       "ftnsepc",   "aftnsep",   "object",     "pn",
                                    "userprops",    "picprop",   "bkmkstart", "bkmkend"})
            words.insert(skipped, {{}, [](RtfReader &r) { r.setDestination(Destination::Skip); }});
        return words;
    }();
    return table;
}

bool RtfReader::openDestination(const Word &word)
{
    const auto &words = destinationWords();
    const auto found = words.constFind(word.name);
    // A word in the wrong place is not an error. It is passed on and may mean something else to
    // the current destination or to the text.
    if (found == words.constEnd() || (found->within && *found->within != state().destination))
        return false;
    found->open(*this);
    return true;
}

void RtfReader::startPrivateText(Destination destination)
{
    setDestination(destination);
    m_privateText.clear();
}

// Fields can be nested, so each gets its own entry and the state keeps its number. Entries are not
// removed; the number of an outer field stays valid after an inner one has ended.
void RtfReader::startField()
{
    setDestination(Destination::Field);
    m_fields.append(FieldData());
    state().field = int(m_fields.size()) - 1;
    state().fieldResult = false;
}

void RtfReader::startFieldResult()
{
    const int field = state().field;
    // The instruction comes before the result and has been evaluated by now. A check box or an
    // imported picture stands for the whole field, so reading the result too would show the
    // content twice.
    const bool skipped = field >= 0 && (m_fields.at(field).checkBox || m_fields.at(field).pictureImported);
    setDestination(skipped ? Destination::Skip : Destination::Normal);
    state().fieldResult = true;
    if (field >= 0)
        m_fields[field].resultStart = m_itemsAdded;
    // A cached style without the link must not be used for the text of the link.
    m_styleCache.reset();
}

void RtfReader::startShape()
{
    setDestination(Destination::Shape);
    ++m_shapeDepth;
    m_shapePicture.reset();
    m_shapeHorizontal = 0;
    m_shapeWrap = -1;
}

// The result decides whether the word goes on to propertyWord(). Most destinations answer true
// even for words they do not know, because a formatting word inside a table of fonts or lists must
// not change the text of the document.
bool RtfReader::destinationWord(const Word &word)
{
    switch (state().destination) {
    case Destination::FontTable:
        fontTableWord(word);
        return true;
    case Destination::ColorTable:
        colorTableWord(word);
        return true;
    case Destination::ListTable:
        if (word.name == "listid")
            m_listId = word.param;
        return true;
    case Destination::ListLevel:
        listLevelWord(word);
        return true;
    case Destination::ListOverride:
        if (word.name == "listid")
            m_overrideListId = word.param;
        else if (word.name == "ls")
            m_overrideNumber = word.param;
        return true;
    case Destination::FieldInstruction:
        fieldInstructionWord(word);
        return true;
    case Destination::Picture:
        pictureWord(word);
        return true;
    case Destination::Shape:
        if (word.name == "shpwr")
            m_shapeWrap = word.param;
        return true;
    case Destination::LineMarker:
        lineMarkerWord(word);
        return true;
    case Destination::PictureOptions:
        if (word.name == "qlvalign")
            m_nextVAlign = VAlign(qBound(0, word.param, int(VAlign::Right)));
        // Held until finishPicture() uses it, as the options come in a group of their own before
        // the picture.
        return true;
    case Destination::Layout:
        layoutWord(word);
        return true;
    case Destination::LevelText:
    case Destination::Tag:
    case Destination::ShapePropertyValue:
        // Their text may hold Unicode characters; nothing else counts there.
        return word.name != "u" && word.name != "uc";
    case Destination::Normal:
    case Destination::NestTableProps:
        return false;
    default:
        return true;
    }
}

void RtfReader::fontTableWord(const Word &word)
{
    if (word.name == "f") {
        m_fontNumber = word.param;
        // A font defined again starts afresh, so a charset or name from before does not stay.
        m_fonts[word.param] = FontEntry();
        m_fontName.clear();
    } else if (word.name == "fcharset" && m_fontNumber >= 0) {
        m_fonts[m_fontNumber].charset = word.param;
    }
}

void RtfReader::colorTableWord(const Word &word)
{
    static const QHash<QByteArray, int RtfReader::*> channels = {
        {"red", &RtfReader::m_red},
        {"green", &RtfReader::m_green},
        {"blue", &RtfReader::m_blue},
    };
    if (const auto channel = channels.constFind(word.name); channel != channels.constEnd()) {
        // One of these words is enough to make the entry a real colour; the channels that were not
        // given are 0.
        this->*(*channel) = word.param;
        m_colorSet = true;
    }
}

void RtfReader::listLevelWord(const Word &word)
{
    // \levelnfc numbers the kinds in this order; every other number is a bullet.
    static const ListKind numbered[]
        = {ListKind::Decimal, ListKind::UpperRoman, ListKind::LowerRoman, ListKind::UpperAlpha, ListKind::LowerAlpha};
    // The order of the array is the meaning of the number: 0 is decimal, 4 is lower-case letters,
    // and 23, the usual number for bullets, falls outside and gives a bullet.
    if (word.name == "levelnfc" || word.name == "levelnfcn")
        m_levelBuilding.kind = word.param >= 0 && word.param < 5 ? numbered[word.param] : ListKind::Bullet;
    else if (word.name == "levelstartat")
        m_levelBuilding.startFrom = qBound(0, word.param, 1000000);
    else if (word.name == "li")
        m_levelBuilding.leftIndent = twipsToPixels(word.param);
    else if (word.name == "fi")
        m_levelBuilding.markerIndent = twipsToPixels(word.param);
}

void RtfReader::fieldInstructionWord(const Word &word)
{
    static const QHash<QByteArray, int FieldData::*> results = {
        {"ffres", &FieldData::checkResult},
        {"ffdefres", &FieldData::checkDefault},
    };
    const auto result = results.constFind(word.name);
    if (result != results.constEnd() && state().field >= 0)
        m_fields[state().field].*(*result) = word.param;
}

void RtfReader::pictureWord(const Word &word)
{
    // The word for the format only names it. The data is decoded by that name in finishPicture(),
    // and data without a known format ends as a placeholder there.
    static const QHash<QByteArray, QByteArray> formats = {
        {"pngblip", "png"}, {"jpegblip", "jpeg"}, {"emfblip", "emf"}, {"wmetafile", "wmf"}, {"dibitmap", "dib"},
    };
    static const QHash<QByteArray, int PictureData::*> sizes = {
        {"picw", &PictureData::pixelWidth},    {"pich", &PictureData::pixelHeight},
        {"picwgoal", &PictureData::goalWidth}, {"pichgoal", &PictureData::goalHeight},
        {"picscalex", &PictureData::scaleX},   {"picscaley", &PictureData::scaleY},
    };
    if (const auto format = formats.constFind(word.name); format != formats.constEnd())
        m_picture.format = *format;
    else if (const auto size = sizes.constFind(word.name); size != sizes.constEnd())
        m_picture.*(*size) = word.param;
}

void RtfReader::lineMarkerWord(const Word &word)
{
    if (!m_line)
        return;
    if (word.name == "qlbw")
        m_line->lineWidth = qBound(0, word.param, 1000);
    else if (word.name == "qlbs")
        m_line->lineStyle = BreakStyle(qBound(0, word.param, int(BreakStyle::Dashed)));
    else if (word.name == "qlbc")
        m_line->lineColor = color(word.param);
}

void RtfReader::layoutWord(const Word &word)
{
    static const QHash<QByteArray, int DocumentLayout::*> margins = {
        {"qlmargl", &DocumentLayout::leftMargin},
        {"qlmargt", &DocumentLayout::topMargin},
        {"qlmargr", &DocumentLayout::rightMargin},
        {"qlmargb", &DocumentLayout::bottomMargin},
    };
    DocumentLayout &layout = m_document.layout();
    if (const auto margin = margins.constFind(word.name); margin != margins.constEnd())
        layout.*(*margin) = qBound(0, word.param, 10000);
    else if (word.name == "qlbgstyle")
        layout.backgroundStyle = BackgroundStyle(qBound(0, word.param, 8));
    else if (word.name == "qlbgcolor")
        layout.color = color(word.param);
}

// Finds the word in the table and applies it according to its kind. Unknown words are ignored, as
// RTF demands of its readers, so that files with newer words can still be read.
void RtfReader::propertyWord(const Word &word)
{
    const auto &words = keywords();
    const auto found = words.constFind(word.name);
    if (found == words.constEnd()) {
        // Every other \brdr word is a line style.
        if (word.name.startsWith("brdr"))
            borderWord(word);
        return;
    }
    std::visit(Overloaded{
                   [&](const CharacterWord &character) {
                       // The flush must come before the change: in a\b b the letter a is decoded
                       // while bold is still off.
                       flushBytes();
                       character.apply(state().chars, word);
                   },
                   [&](const SymbolWord &symbol) {
                       flushBytes();
                       addText(QString(QChar(symbol.character)));
                   },
                   [&](const ParagraphWord &paragraph) { paragraph.apply(state().para, word); },
                   [&](const RowWord &row) { row.apply(rowDef(), word); },
                   [&](const CellWord &cell) { cell.apply(cellDef(), word); },
                   [&](const CommandWord &command) { command.run(*this, word); },
               },
               *found);
}

// Built once from three parts on first use and shared from then on. The parts must not repeat a
// word, because a later insert replaces an earlier one.
const QHash<QByteArray, RtfReader::Keyword> &RtfReader::keywords()
{
    static const QHash<QByteArray, Keyword> table = [] {
        QHash<QByteArray, Keyword> words = textWords();
        words.insert(paragraphWords());
        words.insert(tableWords());
        return words;
    }();
    return table;
}

// The code page, the default font, Unicode characters, character properties and symbols.
QHash<QByteArray, RtfReader::Keyword> RtfReader::textWords()
{
    using W = const Word &;
    QHash<QByteArray, Keyword> words = {
        {"ansicpg", CommandWord{[](RtfReader &r, W w) { r.m_ansiCodePage = w.param > 0 ? w.param : 1252; }}},
        {"deff", CommandWord{[](RtfReader &r, W w) { r.m_defaultFont = w.param; }}},
        {"uc", CommandWord{[](RtfReader &r, W w) { r.state().unicodeSkip = qBound(0, w.param, 10); }}},
        {"u", CommandWord{[](RtfReader &r, W w) { r.unicodeCharacter(w.param); }}},

        {"plain", CommandWord{[](RtfReader &r, W) {
             r.flushBytes();
             r.state().chars = CharProps();
             // The properties start with font -1, which means the default font; here its number is
             // set outright.
             r.state().chars.font = r.m_defaultFont;
         }}},
        {"f", CharacterWord{[](CharProps &c, W w) { c.font = w.param; }}},
        {"fs", CharacterWord{[](CharProps &c, W w) { c.halfPoints = w.hasParam ? qBound(2, w.param, 3276) : 24; }}},
        {"b", CharacterWord{[](CharProps &c, W w) { c.bold = w.on; }}},
        {"i", CharacterWord{[](CharProps &c, W w) { c.italic = w.on; }}},
        {"ulnone", CharacterWord{[](CharProps &c, W) { c.underline = false; }}},
        {"strike", CharacterWord{[](CharProps &c, W w) { c.strike = w.on; }}},
        {"striked", CharacterWord{[](CharProps &c, W w) { c.strike = w.on; }}},
        {"v", CharacterWord{[](CharProps &c, W w) { c.hidden = w.on; }}},
        {"cf", CharacterWord{[](CharProps &c, W w) { c.color = w.param; }}},
        {"super", CharacterWord{[](CharProps &c, W w) {
             c.script = w.on ? ScriptPosition::Superscript : ScriptPosition::Normal;
         }}},
        {"sub", CharacterWord{[](CharProps &c, W w) {
             c.script = w.on ? ScriptPosition::Subscript : ScriptPosition::Normal;
         }}},
        {"nosupersub", CharacterWord{[](CharProps &c, W) { c.script = ScriptPosition::Normal; }}},
        {"up", CharacterWord{[](CharProps &c, W w) {
             c.script = w.param > 0 ? ScriptPosition::Superscript : ScriptPosition::Normal;
         }}},
        {"dn", CharacterWord{[](CharProps &c, W w) {
             c.script = w.param > 0 ? ScriptPosition::Subscript : ScriptPosition::Normal;
         }}},

        {"tab", SymbolWord{u'\t'}},
        {"line", SymbolWord{u'\u2028'}},
        {"nbsp", SymbolWord{u'\u00a0'}},
        {"nbhyphen", SymbolWord{u'\u2011'}},
        {"emdash", SymbolWord{u'\u2014'}},
        {"endash", SymbolWord{u'\u2013'}},
        {"emspace", SymbolWord{u'\u2003'}},
        {"enspace", SymbolWord{u'\u2002'}},
        {"bullet", SymbolWord{u'\u2022'}},
        {"lquote", SymbolWord{u'\u2018'}},
        {"rquote", SymbolWord{u'\u2019'}},
        {"ldblquote", SymbolWord{u'\u201c'}},
        {"rdblquote", SymbolWord{u'\u201d'}},
        {"zwj", SymbolWord{u'\u200d'}},
        {"zwnj", SymbolWord{u'\u200c'}},
    };
    // The many kinds of underline all become the one that the document knows.
    for (const char *underline : {"ul", "uld", "uldb", "ulw", "uldash", "ulwave", "ulth", "uldashd", "uldashdd",
                                  "ulhwave", "ulldash", "ulthd", "ululdbwave"})
        words.insert(underline, CharacterWord{[](CharProps &c, W w) { c.underline = w.on; }});
    for (const char *back : {"cb", "chcbpat", "highlight"})
        words.insert(back, CharacterWord{[](CharProps &c, W w) { c.back = w.param; }});
    return words;
}

// Paragraph ends, page breaks, paragraph properties, tab stops and borders.
QHash<QByteArray, RtfReader::Keyword> RtfReader::paragraphWords()
{
    using W = const Word &;
    QHash<QByteArray, Keyword> words = {
        {"par", CommandWord{[](RtfReader &r, W) {
             r.flushBytes();
             r.finishParagraph(false);
         }}},
        {"page", CommandWord{[](RtfReader &r, W) {
             r.flushBytes();
             if (!r.m_paragraph.isEmpty())
                 r.finishParagraph(false);
             // The break is only noted here and goes to the next paragraph that is finished. A
             // paragraph already begun is ended first, so that its text stays on the page before.
             r.m_pageBreakNext = true;
         }}},
        {"pard", CommandWord{[](RtfReader &r, W) {
             r.flushBytes();
             r.state().para = ParaProps();
             r.m_borderTarget = BorderTarget::None;
         }}},
        {"ql", ParagraphWord{[](ParaProps &p, W) { p.alignment = Alignment::Left; }}},
        {"qc", ParagraphWord{[](ParaProps &p, W) { p.alignment = Alignment::Center; }}},
        {"qr", ParagraphWord{[](ParaProps &p, W) { p.alignment = Alignment::Right; }}},
        {"qj", ParagraphWord{[](ParaProps &p, W) { p.alignment = Alignment::Justify; }}},
        {"qd", ParagraphWord{[](ParaProps &p, W) { p.alignment = Alignment::Justify; }}},
        {"li", ParagraphWord{[](ParaProps &p, W w) { p.left = w.param; }}},
        {"lin", ParagraphWord{[](ParaProps &p, W w) { p.left = w.param; }}},
        {"ri", ParagraphWord{[](ParaProps &p, W w) { p.right = w.param; }}},
        {"rin", ParagraphWord{[](ParaProps &p, W w) { p.right = w.param; }}},
        {"fi", ParagraphWord{[](ParaProps &p, W w) { p.first = w.param; }}},
        {"sb", ParagraphWord{[](ParaProps &p, W w) { p.before = w.param; }}},
        {"sa", ParagraphWord{[](ParaProps &p, W w) { p.after = w.param; }}},
        {"sl", ParagraphWord{[](ParaProps &p, W w) { p.lineSpacing = w.param; }}},
        {"slmult", ParagraphWord{[](ParaProps &p, W w) { p.lineMultiple = w.on; }}},
        {"cbpat", ParagraphWord{[](ParaProps &p, W w) { p.back = w.param; }}},
        {"pagebb", ParagraphWord{[](ParaProps &p, W w) { p.pageBreakBefore = w.on; }}},
        {"intbl", ParagraphWord{[](ParaProps &p, W) { p.inTable = true; }}},
        {"itap", ParagraphWord{[](ParaProps &p, W w) {
             // The clamp to one above the limit keeps the value small and still lets the next test
             // see that it was too large. \itap0 takes the paragraph out of its table.
             p.nesting = qBound(0, w.param, MaxTableDepth + 1);
             if (p.nesting > MaxTableDepth)
                 throw FormatError(tr("The RTF file nests its tables too deeply."));
             p.inTable = p.nesting > 0;
         }}},
        {"ls", ParagraphWord{[](ParaProps &p, W w) { p.listOverride = w.param; }}},
        {"ilvl", ParagraphWord{[](ParaProps &p, W w) { p.listLevel = qBound(0, w.param, 8); }}},
        {"tqr", ParagraphWord{[](ParaProps &p, W) { p.nextTabAlign = TabAlign::Right; }}},
        {"tqc", ParagraphWord{[](ParaProps &p, W) { p.nextTabAlign = TabAlign::Center; }}},
        {"tqdec", ParagraphWord{[](ParaProps &p, W) { p.nextTabAlign = TabAlign::Decimal; }}},
        {"tldot", ParagraphWord{[](ParaProps &p, W) { p.nextTabLeader = QStringLiteral("."); }}},
        {"tlhyph", ParagraphWord{[](ParaProps &p, W) { p.nextTabLeader = QStringLiteral("-"); }}},
        {"tlul", ParagraphWord{[](ParaProps &p, W) { p.nextTabLeader = QStringLiteral("_"); }}},
        {"tlth", ParagraphWord{[](ParaProps &p, W) { p.nextTabLeader = QStringLiteral("_"); }}},
        {"tx", ParagraphWord{[](ParaProps &p, W w) { addTabStop(p, w.param, p.nextTabAlign); }}},
        {"tb", ParagraphWord{[](ParaProps &p, W w) { addTabStop(p, w.param, TabAlign::Bar); }}},

        {"box", CommandWord{[](RtfReader &r, W) {
             for (BorderSide &side : r.state().para.borders)
                 side.present = true;
             r.m_borderTarget = BorderTarget::Para;
             // Index 4 is one past the four sides and means all of them at once, see borderWord().
             // borderSide() would take it for the last side.
             r.m_borderIndex = 4;
         }}},
        {"brsp", CommandWord{[](RtfReader &r, W w) { r.borderWord(w); }}},
    };
    for (const char *side : {"brdrl", "brdrt", "brdrr", "brdrb", "clbrdrl", "clbrdrt", "clbrdrr", "clbrdrb", "trbrdrl",
                             "trbrdrt", "trbrdrr", "trbrdrb"})
        words.insert(side, CommandWord{[](RtfReader &r, W w) { r.borderSideWord(w); }});
    return words;
}

// Cell and row ends and the definitions of rows and their cells.
QHash<QByteArray, RtfReader::Keyword> RtfReader::tableWords()
{
    using W = const Word &;
    QHash<QByteArray, Keyword> words = {
        {"cell", CommandWord{[](RtfReader &r, W) {
             // The text before the word belongs to the cell, so it is decoded before the cell is
             // closed. The other three ends below do the same.
             r.flushBytes();
             r.endCell(1);
         }}},
        {"nestcell", CommandWord{[](RtfReader &r, W) {
             r.flushBytes();
             r.endCell(qMax(2, r.state().para.nesting));
         }}},
        {"row", CommandWord{[](RtfReader &r, W) {
             r.flushBytes();
             r.endRow(1);
         }}},
        {"nestrow", CommandWord{[](RtfReader &r, W) {
             r.flushBytes();
             r.endRow(qMax(2, r.state().para.nesting));
         }}},

        {"trowd", RowWord{[](RowDef &row, W) { row = RowDef(); }}},
        {"trleft", RowWord{[](RowDef &row, W w) { row.left = qBound(-MaxTwips, w.param, MaxTwips); }}},
        {"trgaph", RowWord{[](RowDef &row, W w) { row.gap = w.param; }}},
        {"trpaddl", RowWord{[](RowDef &row, W w) { row.padding = w.param; }}},
        {"trpaddt", RowWord{[](RowDef &row, W w) { row.padding = w.param; }}},
        {"trwWidth", RowWord{[](RowDef &row, W w) { row.width = w.param; }}},
        {"trftsWidth", RowWord{[](RowDef &row, W w) { row.widthType = w.param; }}},
        {"trcbpat", RowWord{[](RowDef &row, W w) { row.color = w.param; }}},
        {"trspdl", RowWord{[](RowDef &row, W w) { row.spacingH = w.param; }}},
        {"trspdt", RowWord{[](RowDef &row, W w) { row.spacingV = w.param; }}},

        {"cellx", CommandWord{[](RtfReader &r, W w) {
             // The edge closes the definition, and the next cell word starts a new one. Border
             // words after it no longer reach this cell.
             r.cellDef().right = qBound(0, w.param, MaxTwips);
             r.m_borderTarget = BorderTarget::None;
         }}},
        {"clmgf", CellWord{[](CellDef &cell, W) { cell.mergeFirst = true; }}},
        {"clmrg", CellWord{[](CellDef &cell, W) { cell.merged = true; }}},
        {"clvmgf", CellWord{[](CellDef &cell, W) { cell.vMergeFirst = true; }}},
        {"clvmrg", CellWord{[](CellDef &cell, W) { cell.vMerged = true; }}},
        {"clcbpat", CellWord{[](CellDef &cell, W w) { cell.color = w.param; }}},
        {"clvertalt", CellWord{[](CellDef &cell, W) { cell.vAlign = CellVAlign::Top; }}},
        {"clvertalc", CellWord{[](CellDef &cell, W) { cell.vAlign = CellVAlign::Middle; }}},
        {"clvertalb", CellWord{[](CellDef &cell, W) { cell.vAlign = CellVAlign::Bottom; }}},
        {"clwWidth", CellWord{[](CellDef &cell, W w) { cell.width = w.param; }}},
        {"clftsWidth", CellWord{[](CellDef &cell, W w) { cell.widthType = w.param; }}},
        {"clpadl", CellWord{[](CellDef &cell, W w) { cell.padding = w.param; }}},
    };
    return words;
}

// The parameter is a signed 16-bit number, so codes from 32768 on arrive negative: -3913 + 65536 =
// 61623. A character beyond 16 bits comes as two words, one for each half, and the halves meet
// again when addText() joins them to one item.
void RtfReader::unicodeCharacter(int code)
{
    flushBytes();
    const QChar character(char16_t((code < 0 ? code + 65536 : code) & 0xFFFF));
    // Outside the text it belongs to the destination's own text.
    if (state().destination != Destination::Normal)
        m_privateText += character;
    else if (!state().chars.hidden)
        addText(QString(character));
    // Set after the flush and also for hidden text, so that the fallback characters that follow
    // are dropped in either case.
    m_skipLeft = state().unicodeSkip;
}

void RtfReader::addTabStop(ParaProps &para, int position, TabAlign align)
{
    if (para.tabs.size() < 64)
        para.tabs.append({qMax(0, twipsToPixels(position)), align, para.nextTabLeader});
    // Alignment and leader are used up by one tab stop; the next one starts left-aligned and
    // without a leader unless words say otherwise.
    para.nextTabAlign = TabAlign::Left;
    para.nextTabLeader.clear();
}

// \brdrl (and the like of cells and rows): the border words that follow are of that side.
void RtfReader::borderSideWord(const Word &word)
{
    m_borderTarget = word.name.startsWith("cl") ? BorderTarget::Cell
        : word.name.startsWith("tr")            ? BorderTarget::Row
                                                : BorderTarget::Para;
    // The last letter of the word names the side, and its place in "ltrb" is the index into the
    // arrays: \clbrdrr gives 2, the right side of a cell.
    m_borderIndex = int(QByteArrayView("ltrb").indexOf(word.name.back()));
    if (BorderSide *side = borderSide())
        side->present = true;
}

// The width, colour, spacing or line style of the side (or, after \box, all
// sides of the paragraph) the last side word named.
void RtfReader::borderWord(const Word &word)
{
    // Collects the sides to change first, so that one side and the whole box are handled by the
    // same loop. Without a target the list stays empty and the word has no effect.
    QList<BorderSide *> sides;
    if (m_borderTarget == BorderTarget::Para && m_borderIndex == 4) {
        for (BorderSide &side : state().para.borders)
            sides.append(&side);
    } else if (BorderSide *side = borderSide()) {
        sides.append(side);
    }
    for (BorderSide *side : sides) {
        if (word.name == "brdrw")
            side->width = qBound(0, word.param, 1000);
        else if (word.name == "brdrcf")
            side->color = word.param;
        else if (word.name == "brsp")
            side->space = word.param;
        else if (word.name == "brdrnone" || word.name == "brdrnil" || word.name == "brdrtbl")
            side->present = false;
        else if (word.name != "brdrframe")
            side->style = borderStyleOf(word.name);
    }
}

// The definition that is collecting words: the last one while its edge is still -1, otherwise a
// new one. The reference points into a list and is good only until the next cell is added.
CellDef &RtfReader::cellDef()
{
    RowDef &def = rowDef();
    if (def.cells.isEmpty() || def.cells.last().right != -1) {
        if (def.cells.size() >= MaxCellsPerRow)
            throw FormatError(tr("A table row of the RTF file has too many cells."));
        def.cells.append(newCellDef());
    }
    return def.cells.last();
}

// Completes what a destination collected, called once by popGroup() when the group that opened it
// closes. The members that hold the data stay filled until the next group of the kind clears them,
// so only what must not linger is cleared here.
void RtfReader::endDestination(const State &popped)
{
    switch (popped.destination) {
    case Destination::FontTable:
        if (!m_fontName.trimmed().isEmpty() && m_fontNumber >= 0 && m_fonts.value(m_fontNumber).name.isEmpty())
            m_fonts[m_fontNumber].name = QString::fromLatin1(m_fontName).trimmed();
        m_fontName.clear();
        break;
    case Destination::ListTable:
        // The table and its entries share one destination. The mark tells them apart, so the end
        // of the whole table does not store the last list once more.
        if (popped.entryGroup)
            m_lists.insert(m_listId, m_listBuilding);
        break;
    case Destination::ListLevel:
        if (m_levelBuilding.kind == ListKind::Bullet && m_levelBuilding.text.isEmpty())
            m_levelBuilding.text = QStringLiteral("\u2022");
        // RTF lists have nine levels; further ones are ignored, in line with \ilvl, which is
        // clamped to 8.
        if (m_listBuilding.levels.size() < 9)
            m_listBuilding.levels.append(m_levelBuilding);
        break;
    case Destination::LevelText:
        finishLevelText();
        break;
    case Destination::ListOverride:
        if (popped.entryGroup)
            m_overrides.insert(m_overrideNumber, m_overrideListId);
        break;
    case Destination::FieldInstruction:
        finishFieldInstruction(popped.field);
        break;
    case Destination::Field:
        if (popped.field >= 0 && popped.field < m_fields.size())
            finishField(m_fields.at(popped.field));
        break;
    case Destination::Picture:
        finishPicture();
        break;
    case Destination::ShapePropertyName:
        m_shapeName = m_privateText.trimmed();
        m_privateText.clear();
        break;
    case Destination::ShapePropertyValue:
        m_shapeValue = m_privateText.trimmed();
        m_privateText.clear();
        break;
    case Destination::ShapeProperty:
        finishShapeProperty();
        break;
    case Destination::Shape:
        finishShape();
        break;
    case Destination::Background:
        m_inBackground = false;
        break;
    case Destination::Layout:
        m_inLayout = false;
        break;
    case Destination::Tag:
        m_nextTag = m_privateText;
        m_privateText.clear();
        break;
    default:
        break;
    }
}

void RtfReader::finishLevelText()
{
    // The first character is the length; \'00 to \'08 stand for the level numbers.
    QString text;
    for (qsizetype i = 1; i < m_privateText.size(); ++i) {
        const QChar c = m_privateText.at(i);
        if (c == u';')
            break;
        if (c.unicode() <= 8)
            text += QStringLiteral("%1");
        else
            text += c;
    }
    if (m_levelBuilding.kind == ListKind::Bullet) {
        // A bullet is one character. A question mark is what remains when the writer could not
        // express the real one, so the usual bullet takes its place.
        QString bullet = text.left(1);
        if (bullet.isEmpty() || bullet == QStringLiteral("?"))
            bullet = QStringLiteral("\u2022");
        m_levelBuilding.text = bullet;
    } else {
        // Only this level's own number is shown, with what stands around it.
        const qsizetype at = text.lastIndexOf(QLatin1String("%1"));
        if (at < 0) {
            m_levelBuilding.text = QStringLiteral("%1.");
        } else {
            const qsizetype previous = at > 0 ? text.lastIndexOf(QLatin1String("%1"), at - 1) : -1;
            // For a text such as %1.%1. the last place holder is at 3 and there is one before it,
            // so what stands in front is dropped and %1. remains. With (%1) there is no earlier
            // one and the opening bracket is kept.
            m_levelBuilding.text = (previous < 0 ? text.left(at) : QString()) + text.mid(at);
        }
    }
    m_privateText.clear();
}

// Recognises the field by its first word, in upper or lower case, and keeps what the result will
// need. The lengths cut off, 9 and 14, are those of HYPERLINK and INCLUDEPICTURE.
void RtfReader::finishFieldInstruction(int field)
{
    if (field >= 0 && field < m_fields.size()) {
        FieldData &data = m_fields[field];
        // A field may have its instruction in several groups. They are joined, and the evaluation
        // runs again on the whole text.
        data.instruction += m_privateText;
        const QString instruction = data.instruction.trimmed();
        if (instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
            data.hyperlink = true;
            const QString target = hyperlinkTarget(instruction.mid(9).trimmed());
            QString tag = target;
            if (m_options.hyperlinkTag) {
                tag = m_options.hyperlinkTag(target);
            } else {
                tag.remove(u'\r');
                tag.remove(u'\n');
            }
            data.target = tag;
        } else if (instruction.startsWith(QLatin1String("FORMCHECKBOX"), Qt::CaseInsensitive)) {
            data.checkBox = true;
        } else if (instruction.startsWith(QLatin1String("INCLUDEPICTURE"), Qt::CaseInsensitive)) {
            importPicture(data, includedPictureLocation(instruction.mid(14).trimmed()));
        }
    }
    m_privateText.clear();
}

void RtfReader::importPicture(FieldData &field, const QString &location)
{
    if (!m_options.importPicture || location.isEmpty())
        return;
    const Picture picture = m_options.importPicture(location);
    // When the import gives nothing usable the field is left unmarked, and its stored result is
    // read in the usual way.
    if (picture.isNull() || picture.size().isEmpty())
        return;
    field.pictureImported = true;
    // Added while the instruction closes, which is before the result, so the picture takes the
    // place where the result would have begun. The sizes 0 mean the natural size.
    addItem(Item::makePicture(picture, 0, 0));
}

void RtfReader::finishField(const FieldData &field)
{
    if (field.checkBox) {
        const int result = field.checkResult == 25 ? field.checkDefault : field.checkResult;
        addItem(Item::makeCheckBox(result != 0));
        return;
    }
    // A link whose result is exactly one picture becomes a picture that can be clicked. A result
    // with text beside the picture fails the count, and there only the text carries the link.
    if (field.hyperlink && field.resultStart >= 0 && m_itemsAdded - field.resultStart == 1 && !m_paragraph.isEmpty()
        && m_paragraph.last().isPicture()) {
        m_paragraph.last().kind = ItemKind::HotPicture;
        m_paragraph.last().tag = field.target;
    }
}

// Turns the collected data into a picture item in four steps: bytes from hex or binary, decoding
// by format, the size to show, and the place where it goes. Data that cannot be decoded still
// gives a placeholder, so that the layout keeps its room.
void RtfReader::finishPicture()
{
    QByteArray bytes = m_picture.binary;
    if (bytes.isEmpty()) {
        QByteArray hex;
        hex.reserve(m_picture.hex.size());
        for (const char c : std::as_const(m_picture.hex)) {
            if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
                hex += c;
        }
        // A digit left over from broken data has no partner and is dropped, so the pairs before it
        // keep their places.
        if (hex.size() % 2)
            hex.chop(1);
        bytes = QByteArray::fromHex(hex);
    }
    m_picture.hex.clear();
    const int scaleX = m_picture.scaleX > 0 ? m_picture.scaleX : 100;
    const int scaleY = m_picture.scaleY > 0 ? m_picture.scaleY : 100;
    // The goal is the size before scaling: 1440 twips at 50 percent are 720 twips, or 48 pixels.
    // The product is formed in 64 bits because both factors come from the file. A size of 0 means
    // that none was given.
    int width = m_picture.goalWidth > 0 ? twipsToPixels(qint64(m_picture.goalWidth) * scaleX / 100) : 0;
    int height = m_picture.goalHeight > 0 ? twipsToPixels(qint64(m_picture.goalHeight) * scaleY / 100) : 0;

    Picture picture;
    const QByteArray &format = m_picture.format;
    if (format == "png" || format == "jpeg") {
        picture = Picture(bytes, format);
    } else if (format == "dib" && bytes.size() > 40) {
        // The data is a bitmap without its file header, so the 14 bytes are put in front: the
        // signature, the file size at offset 2 and the start of the pixels at offset 10.
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        const quint32 headerSize = qFromLittleEndian<quint32>(bytes.constData());
        const quint16 bits = bytes.size() > 15 ? qFromLittleEndian<quint16>(bytes.constData() + 14) : 24;
        quint32 colors = bytes.size() > 35 ? qFromLittleEndian<quint32>(bytes.constData() + 32) : 0;
        // A palette size of 0 means a full palette for the depth: 8 bits give 256 entries of 4
        // bytes. With a header of 40 bytes the pixels then start at 14 + 40 + 1024 = 1078.
        if (colors == 0 && bits <= 8)
            colors = 1u << bits;
        qToLittleEndian<quint32>(quint32(14 + bytes.size()), file.data() + 2);
        // Header size and colour count come from the file and are capped, so the sum cannot
        // overflow.
        qToLittleEndian<quint32>(quint32(14 + qMin<quint32>(headerSize, 1024) + qMin<quint32>(colors, 256) * 4),
                                 file.data() + 10);
        picture = Picture(file + bytes, "bmp");
    } else if (format == "emf" || format == "wmf") {
        const QByteArray bmp = metafileBitmapFile(bytes);
        if (!bmp.isEmpty())
            picture = Picture(bmp, "bmp");
    }
    bool placeholder = false;
    // The placeholder takes the goal size, else the pixel size up to 2000 each way, else 32 by 32.
    if (picture.isNull() || picture.size().isEmpty()) {
        QSize size(width, height);
        if (size.isEmpty())
            size = QSize(m_picture.pixelWidth, m_picture.pixelHeight).boundedTo(QSize(2000, 2000));
        if (size.isEmpty())
            size = QSize(32, 32);
        picture = Picture::placeholder(size);
        width = size.width();
        height = size.height();
        placeholder = true;
    }
    const QSize natural = picture.size();
    // Without a goal the scale applies to the natural size.
    if (!placeholder && width <= 0 && scaleX != 100)
        width = int(qBound<qint64>(1ll, (qint64(natural.width()) * scaleX + 50) / 100, 100000ll));
    if (!placeholder && height <= 0 && scaleY != 100)
        height = int(qBound<qint64>(1ll, (qint64(natural.height()) * scaleY + 50) / 100, 100000ll));
    // A size equal to the natural one is stored as 0, the sign for no size of its own, just as for
    // a picture that never had one.
    if (!placeholder && width == natural.width() && height == natural.height())
        width = height = 0;
    Item item = Item::makePicture(picture, qMax(0, width), qMax(0, height));
    if (m_nextVAlign) {
        item.vAlign = *m_nextVAlign;
        m_nextVAlign.reset();
    }
    // The order matters: a picture in the layout group is the background, one in a shape waits for
    // finishShape(), and the rest go into the paragraph.
    if (m_inLayout) {
        m_document.layout().backgroundPicture = picture;
        return;
    }
    if (m_shapeDepth > 0) {
        m_shapePicture = item;
        return;
    }
    addItem(item);
}

void RtfReader::finishShapeProperty()
{
    if (m_shapeName == QLatin1String("posh"))
        m_shapeHorizontal = m_shapeValue.toInt();
    else if (m_shapeName == QLatin1String("fillColor") && m_inBackground) {
        const uint value = m_shapeValue.toUInt();
        // The number holds red in its lowest byte: 255 is red and 65280 is green.
        m_document.layout().color = QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }
}

void RtfReader::finishShape()
{
    if (m_shapeDepth > 0)
        --m_shapeDepth;
    if (!m_shapePicture || m_inBackground)
        return;
    Item item = *m_shapePicture;
    m_shapePicture.reset();
    // An alignment to a side set by our own options is kept. Otherwise the shape's position and
    // wrapping choose: a horizontal position of 3 goes right, a wrapping of 3 into the line, and
    // the rest float left.
    if (item.vAlign != VAlign::Left && item.vAlign != VAlign::Right)
        item.vAlign = m_shapeHorizontal == 3 ? VAlign::Right : m_shapeWrap == 3 ? VAlign::Baseline : VAlign::Left;
    addItem(item);
}

// Follows the override to its list and adds the style once per override. An unknown override or a
// list without levels gets one default level, so that the marker has a level to refer to.
int RtfReader::listStyle(int override)
{
    const auto cached = m_listStyleNumbers.constFind(override);
    if (cached != m_listStyleNumbers.constEnd())
        return *cached;
    const auto list = m_lists.constFind(m_overrides.value(override, -1));
    ListStyle style;
    if (list != m_lists.constEnd())
        style = *list;
    if (style.levels.isEmpty())
        style.levels.append(ListLevel());
    const int number = m_document.styles().listStyles.findOrAppend(style);
    m_listStyleNumbers.insert(override, number);
    return number;
}

// Converts the paragraph properties to a style and reuses an equal one if the document has it.
int RtfReader::paraStyle(const ParaProps &para)
{
    ParaStyle style;
    style.alignment = para.alignment;
    style.leftIndent = twipsToPixels(para.left);
    style.rightIndent = twipsToPixels(para.right);
    style.firstIndent = twipsToPixels(para.first);
    style.spaceBefore = twipsToPixels(para.before);
    style.spaceAfter = twipsToPixels(para.after);
    if (para.lineSpacing != 0) {
        if (para.lineMultiple) {
            // As a multiple, 240 is single spacing, so 360 becomes 150 percent. Without the
            // multiple flag the value is a height in twips: negative means exactly that height,
            // positive at least that height.
            style.lineSpacing = qBound(10, int(qint64(para.lineSpacing) * 100 / 240), 1000);
        } else if (para.lineSpacing < 0) {
            style.lineSpacingKind = LineSpacingKind::Exactly;
            style.lineSpacing = twipsToPixels(-qint64(para.lineSpacing));
        } else {
            style.lineSpacingKind = LineSpacingKind::AtLeast;
            style.lineSpacing = twipsToPixels(para.lineSpacing);
        }
    }
    style.backColor = color(para.back);
    style.tabs = para.tabs;
    // The style has one line style, width and colour for its whole border. They are taken from the
    // first side shown, in the order left, top, right, bottom; visibility and distance stay
    // separate for each side.
    const BorderSide *first = nullptr;
    for (const BorderSide &side : para.borders) {
        if (side.present) {
            first = &side;
            break;
        }
    }
    if (first) {
        style.border.style = first->style;
        style.border.width = qMax(1, twipsToPixels(first->width));
        style.border.color = color(first->color);
        style.border.visibleLeft = para.borders[0].present;
        style.border.visibleTop = para.borders[1].present;
        style.border.visibleRight = para.borders[2].present;
        style.border.visibleBottom = para.borders[3].present;
        style.border.offsets = {twipsToPixels(para.borders[0].space), twipsToPixels(para.borders[1].space),
                                twipsToPixels(para.borders[2].space), twipsToPixels(para.borders[3].space)};
    }
    return m_document.styles().paraStyles.findOrAppend(style);
}

// The list that content of a depth goes into: the body for 0, otherwise the current cell of that
// table. A depth beyond the open tables gives the innermost one. The reference is lost when a
// table is opened or closed.
QList<Item> &RtfReader::part(int depth)
{
    if (depth <= 0 || m_tables.isEmpty())
        return m_document.items();
    return m_tables[qMin<qsizetype>(depth, m_tables.size()) - 1].cellItems;
}

// Gives the collected items their paragraph style and puts them in place. Depth and formatting
// come from the state at this moment, so callers must flush first and must not have changed the
// properties yet. A waiting horizontal line goes first, as a paragraph of its own.
void RtfReader::finishParagraph(bool fromCell)
{
    const ParaProps &para = state().para;
    QList<Item> items = std::move(m_paragraph);
    m_paragraph.clear();
    const int depth = para.inTable ? qMax(1, para.nesting) : 0;
    if (m_line) {
        Item line = *m_line;
        m_line.reset();
        line.paraStyle = paraStyle(ParaProps());
        // The line comes first and so takes the page break; clearing the flag keeps the paragraph
        // after it from getting the same one.
        line.pageBreakBefore = m_pageBreakNext || para.pageBreakBefore;
        m_pageBreakNext = false;
        placeParagraph({line}, depth);
        if (items.isEmpty())
            return;
    }
    if (items.isEmpty()) {
        QList<Item> &target = part(depth);
        // A cell must end with a paragraph, so one follows a nested table.
        if (fromCell && !target.isEmpty() && target.last().kind == ItemKind::Table)
            return;
        // A paragraph needs at least one item to exist, so an empty one gets an empty text. It
        // carries the style, which sets the height of the empty line.
        items.append(Item::makeText(QString(), textStyle()));
    }
    // The marker is put in front before the loop below, so that it is the marker, and not the
    // text, that starts the paragraph and carries the page break.
    if (para.listOverride >= 0)
        items.prepend(Item::makeListMarker(listStyle(para.listOverride), para.listLevel));
    const int style = paraStyle(para);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i].paraStyle = style;
        items[i].newParagraph = i == 0;
    }
    items.first().pageBreakBefore = m_pageBreakNext || para.pageBreakBefore;
    m_pageBreakNext = false;
    placeParagraph(std::move(items), depth);
}

// Deeper tables are closed first because they end where shallower text begins. They must be in the
// list before this paragraph is appended, or the order would be reversed.
void RtfReader::placeParagraph(QList<Item> items, int depth)
{
    closeTablesAbove(depth);
    while (m_tables.size() < depth)
        m_tables.append(TableLevel());
    part(depth).append(std::move(items));
}

// Closes from the inside out, so a nested table is complete before the table around it is built. A
// cell or row that was not ended is still taken over, which saves the text of a file that leaves
// out the last \row.
void RtfReader::closeTablesAbove(int depth)
{
    while (m_tables.size() > depth) {
        TableLevel level = m_tables.takeLast();
        if (!level.cellItems.isEmpty())
            level.rowCells.append(level.cellItems);
        if (!level.rowCells.isEmpty())
            level.rows.append({level.rowCells, level.def});
        // A level that was opened only by a row definition has no content and leaves no table
        // behind.
        if (level.rows.isEmpty())
            continue;
        Item table = buildTable(level);
        table.paraStyle = 0;
        // A page break before the first cell's text stands for one before the table.
        if (TableCell *first = table.table()->cell(0, 0);
            first && !first->items.isEmpty() && first->items.first().pageBreakBefore) {
            first->items.first().pageBreakBefore = false;
            table.pageBreakBefore = true;
        }
        // The level has been taken off, so the size is now the depth of the table around it, or 0
        // for the body.
        part(int(m_tables.size())).append(std::move(table));
    }
}

void RtfReader::endCell(int depth)
{
    // A paragraph is finished when something is waiting or the cell has nothing yet. After a \par
    // directly before \cell neither is the case, and no extra empty paragraph is added.
    if (!m_paragraph.isEmpty() || m_line || m_tables.size() < depth || m_tables.at(depth - 1).cellItems.isEmpty())
        finishParagraph(true);
    closeTablesAbove(depth);
    while (m_tables.size() < depth)
        m_tables.append(TableLevel());
    TableLevel &level = m_tables[depth - 1];
    // The cell may still be empty when the paragraph went to another depth; it gets an empty text,
    // because a cell must have content.
    if (level.cellItems.isEmpty())
        level.cellItems.append(Item::makeText(QString(), textStyle()));
    if (level.rowCells.size() >= MaxCellsPerRow)
        throw FormatError(tr("A table row of the RTF file has too many cells."));
    level.rowCells.append(level.cellItems);
    level.cellItems.clear();
}

void RtfReader::endRow(int depth)
{
    if (!m_paragraph.isEmpty())
        finishParagraph(true);
    closeTablesAbove(depth);
    while (m_tables.size() < depth)
        m_tables.append(TableLevel());
    TableLevel &level = m_tables[depth - 1];
    if (!level.cellItems.isEmpty()) {
        level.rowCells.append(level.cellItems);
        level.cellItems.clear();
    }
    // The definition is read at the end of the row, so it does not matter whether \trowd stands
    // before the cells or is repeated after them. It is copied and not cleared, and a next row
    // without \trowd uses it again.
    level.rows.append({level.rowCells, level.def});
    level.rowCells.clear();
    if (level.rows.size() > 100000)
        throw FormatError(tr("A table of the RTF file has too many rows."));
}

// Builds the grid in a fixed order: the columns from all rows together, then the properties of the
// table, then row by row, since a vertically merged cell looks at the owners of the row above. The
// level must have at least one row.
Item RtfReader::buildTable(TableLevel &level)
{
    const QList<int> bounds = columnBounds(level.rows);
    const int columns = qMax(1, int(bounds.size()) - 1);
    // Many rows with different edges multiply the columns, so the product is limited as well as
    // its factors: 1000 columns by 1001 rows is too large.
    if (qint64(columns) * level.rows.size() > 1000000)
        throw FormatError(tr("A table of the RTF file is too large."));
    Table table(int(level.rows.size()), columns);
    setTableProperties(table.properties(), level.rows.first().def);
    // The row whose cell covers each grid cell, -1 where none does.
    QList<QList<int>> owner(level.rows.size(), QList<int>(columns, -1));
    for (int r = 0; r < level.rows.size(); ++r)
        placeRow(table, r, level.rows.at(r), bounds, owner);
    endSpans(table, owner);
    return Item::makeTable(table);
}

// The table's borders, colour, spacing, width and padding are those of its first row.
void RtfReader::setTableProperties(TableProperties &props, const RowDef &firstDef) const
{
    props.borderWidth = 0;
    for (const BorderSide &side : firstDef.borders) {
        if (side.present) {
            props.borderWidth = qMax(1, twipsToPixels(side.width));
            props.borderColor = color(side.color);
            break;
        }
    }
    props.color = color(firstDef.color);
    props.cellHSpacing = twipsToPixels(firstDef.spacingH);
    props.cellVSpacing = twipsToPixels(firstDef.spacingV);
    // Type 2 is fiftieths of a percent, and a negative width stands for percent: 2500 / 50 gives
    // -50. Any other type leaves the width at its default.
    if (firstDef.widthType == 2 && firstDef.width > 0)
        props.bestWidth = -qBound(1, firstDef.width / 50, 100);
    else if (firstDef.widthType == 3 && firstDef.width > 0)
        props.bestWidth = twipsToPixels(firstDef.width);
    // The most specific value wins: the padding of the first cell, then that of the row, then half
    // the gap between cells that \trgaph gives.
    int padding = firstDef.padding >= 0 ? firstDef.padding : firstDef.gap;
    if (!firstDef.cells.isEmpty() && firstDef.cells.first().padding >= 0)
        padding = firstDef.cells.first().padding;
    props.cellPadding = twipsToPixels(padding);
    props.cellBorderWidth = 0;
}

// Puts the row's cells into the grid: a horizontally merged cell widens the
// one before it, a vertically merged one the cell above.
void RtfReader::placeRow(Table &table, int r, const RowData &row, const QList<int> &bounds,
                         QList<QList<int>> &owner) const
{
    // Walks the row from left to right and keeps the running left edge, because a definition holds
    // only the right one. Edges become column numbers by a search in the bounds.
    const int columns = table.columnCount();
    auto columnOf = [&](int x) { return int(std::lower_bound(bounds.begin(), bounds.end(), x) - bounds.begin()); };
    int left = row.def.left;
    int lastOwnerColumn = -1;
    for (qsizetype i = 0; i < row.cells.size(); ++i) {
        const CellDef def = i < row.def.cells.size() ? row.def.cells.at(i) : CellDef();
        const int cellLeft = left;
        // The same default width as in columnBounds(), so both edges are found there exactly.
        const int right = def.right > left ? def.right : left + 1440;
        const int c0 = qBound(0, columnOf(left), columns - 1);
        // At least one column wide, also when the edges of a broken row fall together.
        const int c1 = qBound(c0 + 1, columnOf(right), columns);
        left = right;
        if (def.merged && lastOwnerColumn >= 0) {
            TableCell *previous = table.cell(r, lastOwnerColumn);
            previous->colSpan = c1 - lastOwnerColumn;
            continue;
        }
        // The cell above is found through the owner of the grid place over this one, which may be
        // several rows up. In the first row, or under a place that nothing filled, the cell is
        // placed as an ordinary one.
        if (def.vMerged && r > 0 && owner[r - 1][c0] >= 0) {
            const int ownerRow = owner[r - 1][c0];
            TableCell *above = table.cell(ownerRow, c0);
            // The cell above must reach exactly to this row: an owner in row 0 with a span of 2
            // covers rows 0 and 1 and can grow into row 2. The content of the continuing cell is
            // dropped, as the cell above shows its own.
            if (above && ownerRow + above->rowSpan == r) {
                above->rowSpan += 1;
                for (int c = c0; c < c1; ++c)
                    owner[r][c] = ownerRow;
                continue;
            }
        }
        TableCell *cell = table.cell(r, c0);
        cell->items = row.cells.at(i);
        cell->colSpan = c1 - c0;
        setCell(*cell, def, right - cellLeft, table.properties());
        // Marks the columns as taken by this row, which the next row needs for its vertical merges
        // and endSpans() for its checks.
        for (int c = c0; c < c1; ++c)
            owner[r][c] = r;
        lastOwnerColumn = c0;
    }
}

// The cell's colour, alignment, width and borders; the table's cell borders
// are as wide as the widest and take the first colour.
void RtfReader::setCell(TableCell &cell, const CellDef &def, int width, TableProperties &props) const
{
    // The properties of the table are changed along with the cell, so they grow from cell to cell;
    // setTableProperties() has set the border width to 0 before the first one.
    cell.color = color(def.color);
    cell.vAlign = def.vAlign;
    if (def.widthType == 3 && def.width > 0)
        cell.bestWidth = twipsToPixels(def.width);
    else if (def.widthType == 2 && def.width > 0)
        cell.bestWidth = -qBound(1, def.width / 50, 100);
    else if (def.widthType == 0)
        cell.bestWidth = qMax(1, twipsToPixels(width));
    cell.visibleLeft = def.borders[0].present;
    cell.visibleTop = def.borders[1].present;
    cell.visibleRight = def.borders[2].present;
    cell.visibleBottom = def.borders[3].present;
    for (const BorderSide &side : def.borders) {
        if (side.present) {
            // A side that is present is at least one pixel wide, also when its width rounds to 0.
            props.cellBorderWidth = qMax(props.cellBorderWidth, qMax(1, twipsToPixels(side.width)));
            if (!props.cellBorderColor.isValid())
                props.cellBorderColor = color(side.color);
        }
    }
}

} // namespace

// A cheap test of the start only; a file that passes it can still make read() throw.
bool Rtf::looksLikeRtf(const QByteArray &bytes)
{
    return bytes.trimmed().startsWith("{\\rtf");
}

RichDocument Rtf::read(const QByteArray &bytes, const RtfReadOptions &options)
{
    // The reader keeps references to both arguments, so it exists only within this expression.
    return RtfReader(bytes, options).read();
}

} // namespace richtext
