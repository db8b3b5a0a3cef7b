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

namespace richtext {

namespace {

constexpr int MaxGroupDepth = 1000;
constexpr int MaxTableDepth = 16;
constexpr int MaxCellsPerRow = 1000;
constexpr int TwipsPerPixel = 15;
// Table geometry beyond this (more than 17 metres) is taken as this.
constexpr int MaxTwips = 1000000;

QString tr(const char *text)
{
    return QCoreApplication::translate("richtext::Rtf", text);
}

int twipsToPixels(qint64 twips)
{
    return int(qBound<qint64>(-100000ll, (twips >= 0 ? twips + 7 : twips - 7) / TwipsPerPixel, 100000ll));
}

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

enum class BorderTarget { None, Para, Cell, Row };

struct BorderSide
{
    bool present = false;
    BorderStyle style = BorderStyle::Single;
    int width = 15;
    int color = 0;
    int space = 0;
};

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
    TabAlign nextTabAlign = TabAlign::Left;
    QString nextTabLeader;
    bool inTable = false;
    int nesting = 1;
    bool pageBreakBefore = false;
    int listOverride = -1;
    int listLevel = 0;
};

struct State
{
    Destination destination = Destination::Normal;
    bool startsDestination = false;
    CharProps chars;
    ParaProps para;
    int unicodeSkip = 1;
    int field = -1;
    bool fieldResult = false;
    // The group of one list or list override, which ends the entry.
    bool entryGroup = false;
};

struct CellDef
{
    int right = 0;
    bool mergeFirst = false;
    bool merged = false;
    bool vMergeFirst = false;
    bool vMerged = false;
    int color = 0;
    CellVAlign vAlign = CellVAlign::Default;
    BorderSide borders[4];
    int width = 0;
    int widthType = 0;
    int padding = -1;
};

CellDef newCellDef()
{
    CellDef def;
    def.right = -1;
    return def;
}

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
    bool checked = false;
    int checkResult = 25;
    int checkDefault = 0;
    qint64 resultStart = -1;
};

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
    void handleWord(const QByteArray &word, bool hasParam, int param);
    bool startDestination(const QByteArray &word);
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
    QList<Item> &part(int depth);
    RowDef &rowDef();

    void finishPicture();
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

    const QByteArray &m_data;
    const RtfReadOptions &m_options;
    qsizetype m_pos = 0;
    QList<State> m_states;
    RichDocument m_document;
    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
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
    QHash<int, int> m_overrides;
    int m_overrideListId = 0;
    int m_overrideNumber = 0;
    QHash<int, int> m_listStyleNumbers;

    QByteArray m_pendingBytes;
    int m_pendingCodePage = 1252;

    QList<Item> m_paragraph;
    bool m_pageBreakNext = false;
    QString m_nextTag;
    std::optional<VAlign> m_nextVAlign;
    std::optional<Item> m_line;
    QString m_privateText;
    State m_lastState;

    QList<TableLevel> m_tables;
    BorderTarget m_borderTarget = BorderTarget::None;
    int m_borderIndex = 0;

    QList<FieldData> m_fields;
    qint64 m_itemsAdded = 0;

    PictureData m_picture;
    int m_shapeDepth = 0;
    bool m_inBackground = false;
    bool m_inLayout = false;
    std::optional<Item> m_shapePicture;
    QString m_shapeName;
    QString m_shapeValue;
    int m_shapeHorizontal = 0;
    int m_shapeWrap = -1;

    std::optional<std::pair<CharProps, int>> m_styleCache;
    QHash<int, std::shared_ptr<QStringDecoder>> m_decoders;
};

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
    m_states.append(m_lastState);
    flushBytes();
    if (!m_paragraph.isEmpty() || m_line)
        finishParagraph(false);
    closeTablesAbove(0);
    m_states.clear();
    return std::move(m_document);
}

void RtfReader::parse()
{
    const qsizetype size = m_data.size();
    while (m_pos < size) {
        const char c = m_data.at(m_pos);
        if (c == '{') {
            ++m_pos;
            pushGroup();
        } else if (c == '}') {
            ++m_pos;
            popGroup();
            if (m_states.isEmpty())
                return;
        } else if (c == '\\') {
            controlWord();
        } else if (c == '\r' || c == '\n') {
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
    const State popped = m_states.takeLast();
    if (popped.startsDestination)
        endDestination(popped);
    if (m_states.isEmpty())
        m_lastState = popped;
    m_styleCache.reset();
}

void RtfReader::setDestination(Destination destination)
{
    flushBytes();
    state().destination = destination;
    state().startsDestination = true;
}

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

    if (word == "bin") {
        flushBytes();
        const qint64 length = hasParam ? qMax<qint64>(0, param) : 0;
        if (length > m_data.size() - m_pos)
            throw FormatError(tr("The RTF file is broken off in binary data."));
        if (state().destination == Destination::Picture)
            m_picture.binary += m_data.mid(m_pos, length);
        m_pos += length;
        return;
    }
    if (m_ignorableNext) {
        m_ignorableNext = false;
        if (state().destination != Destination::Skip && !startDestination(word))
            setDestination(Destination::Skip);
        return;
    }
    handleWord(word, hasParam, value);
}

int RtfReader::codePage() const
{
    const State &s = m_states.last();
    const int fontNumber = s.chars.font >= 0 ? s.chars.font : m_defaultFont;
    const auto font = m_fonts.constFind(fontNumber);
    if (font == m_fonts.constEnd())
        return m_ansiCodePage;
    return codePageOfCharset(font->charset, m_ansiCodePage);
}

void RtfReader::addByte(char byte)
{
    switch (state().destination) {
    case Destination::Normal:
        break;
    case Destination::FontTable:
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
        if (m_privateText.size() < 65536)
            m_privateText += QChar(uchar(byte));
        return;
    case Destination::Picture:
        m_picture.hex += byte;
        return;
    default:
        return;
    }
    if (m_skipLeft > 0) {
        --m_skipLeft;
        return;
    }
    if (state().chars.hidden)
        return;
    const int page = codePage();
    if (page != m_pendingCodePage && !m_pendingBytes.isEmpty())
        flushBytes();
    m_pendingCodePage = page;
    m_pendingBytes += byte;
}

void RtfReader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    QString text;
    if (m_pendingCodePage <= 0) {
        text = QString::fromLatin1(m_pendingBytes);
    } else {
        std::shared_ptr<QStringDecoder> &decoder = m_decoders[m_pendingCodePage];
        if (!decoder) {
            QByteArray name = "cp" + QByteArray::number(m_pendingCodePage);
            if (m_pendingCodePage == 10000)
                name = "macintosh";
            else if (m_pendingCodePage >= 1250 && m_pendingCodePage <= 1258)
                name = "windows-" + QByteArray::number(m_pendingCodePage);
            decoder = std::make_shared<QStringDecoder>(name.constData());
        }
        text = decoder->isValid() ? decoder->decode(m_pendingBytes) : QString::fromLatin1(m_pendingBytes);
    }
    m_pendingBytes.clear();
    addText(text);
}

int RtfReader::textStyle()
{
    const CharProps &chars = state().chars;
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

QColor RtfReader::color(int index) const
{
    return index > 0 && index < m_colors.size() ? m_colors.at(index) : QColor();
}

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
        if (!m_paragraph.isEmpty() && m_paragraph.last().kind == ItemKind::Text && m_paragraph.last().textStyle == style
            && m_paragraph.last().tag == tag && m_nextTag.isEmpty()) {
            m_paragraph.last().text += run;
        } else {
            addItem(Item::makeText(run, style, tag));
        }
    };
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

RowDef &RtfReader::rowDef()
{
    const int depth = state().destination == Destination::NestTableProps ? qMax(2, state().para.nesting) : 1;
    while (m_tables.size() < depth)
        m_tables.append(TableLevel());
    return m_tables[depth - 1].def;
}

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

void RtfReader::handleWord(const QByteArray &word, bool hasParam, int param)
{
    State &s = state();
    const Destination destination = s.destination;
    if (destination == Destination::Skip)
        return;
    const bool on = !hasParam || param != 0;

    if (word == "fonttbl") {
        setDestination(Destination::FontTable);
        return;
    }
    if (word == "colortbl") {
        setDestination(Destination::ColorTable);
        m_colors.clear();
        return;
    }
    if (word == "stylesheet" || word == "info" || word == "header" || word == "footer" || word == "headerl"
        || word == "headerr" || word == "headerf" || word == "footerl" || word == "footerr" || word == "footerf"
        || word == "footnote" || word == "listtext" || word == "pntext" || word == "nonshppict" || word == "shprslt"
        || word == "nonesttables" || word == "xe" || word == "tc" || word == "annotation" || word == "atnid"
        || word == "revtbl" || word == "rsidtbl" || word == "generator" || word == "themedata"
        || word == "colorschememapping" || word == "latentstyles" || word == "datastore" || word == "xmlnstbl"
        || word == "mmathPr" || word == "pgdsctbl" || word == "ftnsep" || word == "ftnsepc" || word == "aftnsep"
        || word == "object" || word == "pn" || word == "userprops" || word == "picprop" || word == "bkmkstart"
        || word == "bkmkend") {
        setDestination(Destination::Skip);
        return;
    }
    if (word == "listtable") {
        setDestination(Destination::ListTable);
        return;
    }
    if (word == "list" && destination == Destination::ListTable) {
        setDestination(Destination::ListTable);
        m_listBuilding = ListStyle();
        m_listId = 0;
        state().entryGroup = true;
        return;
    }
    if (word == "listlevel" && destination == Destination::ListTable) {
        setDestination(Destination::ListLevel);
        m_levelBuilding = ListLevel();
        m_levelBuilding.text.clear();
        return;
    }
    if (word == "leveltext" && destination == Destination::ListLevel) {
        setDestination(Destination::LevelText);
        m_privateText.clear();
        return;
    }
    if (word == "levelnumbers" && destination == Destination::ListLevel) {
        setDestination(Destination::Skip);
        return;
    }
    if (word == "listoverridetable") {
        setDestination(Destination::ListOverride);
        return;
    }
    if (word == "listoverride" && destination == Destination::ListOverride) {
        m_overrideListId = 0;
        m_overrideNumber = 0;
        state().startsDestination = true;
        state().entryGroup = true;
        return;
    }
    if (word == "field") {
        setDestination(Destination::Field);
        m_fields.append(FieldData());
        state().field = int(m_fields.size()) - 1;
        state().fieldResult = false;
        return;
    }
    if (word == "fldinst" && destination == Destination::Field) {
        setDestination(Destination::FieldInstruction);
        m_privateText.clear();
        return;
    }
    if (word == "fldrslt" && destination == Destination::Field) {
        const int field = state().field;
        const bool box = field >= 0 && m_fields.at(field).checkBox;
        setDestination(box ? Destination::Skip : Destination::Normal);
        state().fieldResult = true;
        if (field >= 0)
            m_fields[field].resultStart = m_itemsAdded;
        m_styleCache.reset();
        return;
    }
    if (word == "formfield") {
        state().startsDestination = false;
        return;
    }
    if (word == "pict") {
        setDestination(Destination::Picture);
        m_picture = PictureData();
        return;
    }
    if (word == "shppict")
        return;
    if (word == "shp") {
        setDestination(Destination::Shape);
        ++m_shapeDepth;
        m_shapePicture.reset();
        m_shapeHorizontal = 0;
        m_shapeWrap = -1;
        return;
    }
    if (word == "shpinst") {
        state().destination = Destination::Shape;
        return;
    }
    if (word == "sp" && destination == Destination::Shape) {
        setDestination(Destination::ShapeProperty);
        m_shapeName.clear();
        m_shapeValue.clear();
        return;
    }
    if (word == "sn" && destination == Destination::ShapeProperty) {
        setDestination(Destination::ShapePropertyName);
        m_privateText.clear();
        return;
    }
    if (word == "sv" && destination == Destination::ShapeProperty) {
        setDestination(Destination::ShapePropertyValue);
        m_privateText.clear();
        return;
    }
    if (word == "background") {
        setDestination(Destination::Background);
        m_inBackground = true;
        return;
    }
    if (word == "nesttableprops") {
        setDestination(Destination::NestTableProps);
        return;
    }
    if (word == "qltag") {
        setDestination(Destination::Tag);
        m_privateText.clear();
        return;
    }
    if (word == "qlbreak") {
        setDestination(Destination::LineMarker);
        m_line = Item::makeLine();
        return;
    }
    if (word == "qlpicture") {
        setDestination(Destination::PictureOptions);
        return;
    }
    if (word == "qllayout") {
        setDestination(Destination::Layout);
        m_inLayout = true;
        return;
    }

    switch (destination) {
    case Destination::FontTable:
        if (word == "f") {
            m_fontNumber = param;
            m_fonts[param] = FontEntry();
            m_fontName.clear();
        } else if (word == "fcharset" && m_fontNumber >= 0) {
            m_fonts[m_fontNumber].charset = param;
        }
        return;
    case Destination::ColorTable:
        if (word == "red") {
            m_red = param;
            m_colorSet = true;
        } else if (word == "green") {
            m_green = param;
            m_colorSet = true;
        } else if (word == "blue") {
            m_blue = param;
            m_colorSet = true;
        }
        return;
    case Destination::ListTable:
        if (word == "listid")
            m_listId = param;
        return;
    case Destination::ListLevel:
        if (word == "levelnfc" || word == "levelnfcn") {
            switch (param) {
            case 0:
                m_levelBuilding.kind = ListKind::Decimal;
                break;
            case 1:
                m_levelBuilding.kind = ListKind::UpperRoman;
                break;
            case 2:
                m_levelBuilding.kind = ListKind::LowerRoman;
                break;
            case 3:
                m_levelBuilding.kind = ListKind::UpperAlpha;
                break;
            case 4:
                m_levelBuilding.kind = ListKind::LowerAlpha;
                break;
            default:
                m_levelBuilding.kind = ListKind::Bullet;
                break;
            }
        } else if (word == "levelstartat") {
            m_levelBuilding.startFrom = qBound(0, param, 1000000);
        } else if (word == "li") {
            m_levelBuilding.leftIndent = twipsToPixels(param);
        } else if (word == "fi") {
            m_levelBuilding.markerIndent = twipsToPixels(param);
        }
        return;
    case Destination::ListOverride:
        if (word == "listid")
            m_overrideListId = param;
        else if (word == "ls")
            m_overrideNumber = param;
        return;
    case Destination::FieldInstruction:
        if (word == "ffres" || word == "ffdefres") {
            const int field = state().field;
            if (field >= 0)
                (word == "ffres" ? m_fields[field].checkResult : m_fields[field].checkDefault) = param;
        }
        return;
    case Destination::Picture:
        if (word == "pngblip")
            m_picture.format = "png";
        else if (word == "jpegblip")
            m_picture.format = "jpeg";
        else if (word == "emfblip")
            m_picture.format = "emf";
        else if (word == "wmetafile")
            m_picture.format = "wmf";
        else if (word == "dibitmap")
            m_picture.format = "dib";
        else if (word == "picw")
            m_picture.pixelWidth = param;
        else if (word == "pich")
            m_picture.pixelHeight = param;
        else if (word == "picwgoal")
            m_picture.goalWidth = param;
        else if (word == "pichgoal")
            m_picture.goalHeight = param;
        else if (word == "picscalex")
            m_picture.scaleX = param;
        else if (word == "picscaley")
            m_picture.scaleY = param;
        return;
    case Destination::Shape:
        if (word == "shpwr")
            m_shapeWrap = param;
        return;
    case Destination::LineMarker:
        if (m_line) {
            if (word == "qlbw")
                m_line->lineWidth = qBound(0, param, 1000);
            else if (word == "qlbs")
                m_line->lineStyle = BreakStyle(qBound(0, param, int(BreakStyle::Dashed)));
            else if (word == "qlbc")
                m_line->lineColor = color(param);
        }
        return;
    case Destination::PictureOptions:
        if (word == "qlvalign")
            m_nextVAlign = VAlign(qBound(0, param, int(VAlign::Right)));
        return;
    case Destination::Layout: {
        DocumentLayout &layout = m_document.layout();
        if (word == "qlmargl")
            layout.leftMargin = qBound(0, param, 10000);
        else if (word == "qlmargt")
            layout.topMargin = qBound(0, param, 10000);
        else if (word == "qlmargr")
            layout.rightMargin = qBound(0, param, 10000);
        else if (word == "qlmargb")
            layout.bottomMargin = qBound(0, param, 10000);
        else if (word == "qlbgstyle")
            layout.backgroundStyle = BackgroundStyle(qBound(0, param, 8));
        else if (word == "qlbgcolor")
            layout.color = color(param);
        return;
    }
    case Destination::LevelText:
    case Destination::Tag:
    case Destination::ShapePropertyValue:
        if (word == "u" || word == "uc")
            break;
        return;
    case Destination::Normal:
    case Destination::NestTableProps:
        break;
    default:
        return;
    }

    if (word == "ansicpg") {
        m_ansiCodePage = param > 0 ? param : 1252;
        return;
    }
    if (word == "deff") {
        m_defaultFont = param;
        return;
    }
    if (word == "uc") {
        s.unicodeSkip = qBound(0, param, 10);
        return;
    }
    if (word == "u") {
        flushBytes();
        if (destination != Destination::Normal) {
            m_privateText += QChar(char16_t((param < 0 ? param + 65536 : param) & 0xFFFF));
            m_skipLeft = s.unicodeSkip;
            return;
        }
        const int code = param < 0 ? param + 65536 : param;
        if (!s.chars.hidden)
            addText(QString(QChar(char16_t(code & 0xFFFF))));
        m_skipLeft = s.unicodeSkip;
        return;
    }

    if (word == "plain") {
        flushBytes();
        s.chars = CharProps();
        s.chars.font = m_defaultFont;
        return;
    }
    auto charWord = [&](auto apply) {
        flushBytes();
        apply(s.chars);
    };
    if (word == "f") {
        charWord([&](CharProps &c) { c.font = param; });
        return;
    }
    if (word == "fs") {
        charWord([&](CharProps &c) { c.halfPoints = hasParam ? qBound(2, param, 3276) : 24; });
        return;
    }
    if (word == "b") {
        charWord([&](CharProps &c) { c.bold = on; });
        return;
    }
    if (word == "i") {
        charWord([&](CharProps &c) { c.italic = on; });
        return;
    }
    if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash" || word == "ulwave"
        || word == "ulth" || word == "uldashd" || word == "uldashdd" || word == "ulhwave" || word == "ulldash"
        || word == "ulthd" || word == "ululdbwave") {
        charWord([&](CharProps &c) { c.underline = on; });
        return;
    }
    if (word == "ulnone") {
        charWord([&](CharProps &c) { c.underline = false; });
        return;
    }
    if (word == "strike" || word == "striked") {
        charWord([&](CharProps &c) { c.strike = on; });
        return;
    }
    if (word == "v") {
        charWord([&](CharProps &c) { c.hidden = on; });
        return;
    }
    if (word == "cf") {
        charWord([&](CharProps &c) { c.color = param; });
        return;
    }
    if (word == "cb" || word == "chcbpat" || word == "highlight") {
        charWord([&](CharProps &c) { c.back = param; });
        return;
    }
    if (word == "super") {
        charWord([&](CharProps &c) { c.script = on ? ScriptPosition::Superscript : ScriptPosition::Normal; });
        return;
    }
    if (word == "sub") {
        charWord([&](CharProps &c) { c.script = on ? ScriptPosition::Subscript : ScriptPosition::Normal; });
        return;
    }
    if (word == "nosupersub") {
        charWord([&](CharProps &c) { c.script = ScriptPosition::Normal; });
        return;
    }
    if (word == "up") {
        charWord([&](CharProps &c) { c.script = param > 0 ? ScriptPosition::Superscript : ScriptPosition::Normal; });
        return;
    }
    if (word == "dn") {
        charWord([&](CharProps &c) { c.script = param > 0 ? ScriptPosition::Subscript : ScriptPosition::Normal; });
        return;
    }

    auto special = [&](const QString &text) {
        flushBytes();
        addText(text);
    };
    if (word == "tab") {
        special(QStringLiteral("\t"));
        return;
    }
    if (word == "line") {
        special(QStringLiteral("\u2028"));
        return;
    }
    if (word == "nbsp") {
        special(QStringLiteral("\u00a0"));
        return;
    }
    if (word == "nbhyphen") {
        special(QStringLiteral("\u2011"));
        return;
    }
    if (word == "emdash") {
        special(QStringLiteral("\u2014"));
        return;
    }
    if (word == "endash") {
        special(QStringLiteral("\u2013"));
        return;
    }
    if (word == "emspace") {
        special(QStringLiteral("\u2003"));
        return;
    }
    if (word == "enspace") {
        special(QStringLiteral("\u2002"));
        return;
    }
    if (word == "bullet") {
        special(QStringLiteral("\u2022"));
        return;
    }
    if (word == "lquote") {
        special(QStringLiteral("\u2018"));
        return;
    }
    if (word == "rquote") {
        special(QStringLiteral("\u2019"));
        return;
    }
    if (word == "ldblquote") {
        special(QStringLiteral("\u201c"));
        return;
    }
    if (word == "rdblquote") {
        special(QStringLiteral("\u201d"));
        return;
    }
    if (word == "zwj") {
        special(QStringLiteral("\u200d"));
        return;
    }
    if (word == "zwnj") {
        special(QStringLiteral("\u200c"));
        return;
    }

    if (word == "par") {
        flushBytes();
        finishParagraph(false);
        return;
    }
    if (word == "page") {
        flushBytes();
        if (!m_paragraph.isEmpty())
            finishParagraph(false);
        m_pageBreakNext = true;
        return;
    }
    if (word == "cell" || word == "nestcell") {
        flushBytes();
        endCell(word == "cell" ? 1 : qMax(2, s.para.nesting));
        return;
    }
    if (word == "row" || word == "nestrow") {
        flushBytes();
        endRow(word == "row" ? 1 : qMax(2, s.para.nesting));
        return;
    }

    ParaProps &p = s.para;
    if (word == "pard") {
        flushBytes();
        p = ParaProps();
        m_borderTarget = BorderTarget::None;
        return;
    }
    if (word == "ql") {
        p.alignment = Alignment::Left;
        return;
    }
    if (word == "qc") {
        p.alignment = Alignment::Center;
        return;
    }
    if (word == "qr") {
        p.alignment = Alignment::Right;
        return;
    }
    if (word == "qj" || word == "qd") {
        p.alignment = Alignment::Justify;
        return;
    }
    if (word == "li" || word == "lin") {
        p.left = param;
        return;
    }
    if (word == "ri" || word == "rin") {
        p.right = param;
        return;
    }
    if (word == "fi") {
        p.first = param;
        return;
    }
    if (word == "sb") {
        p.before = param;
        return;
    }
    if (word == "sa") {
        p.after = param;
        return;
    }
    if (word == "sl") {
        p.lineSpacing = param;
        return;
    }
    if (word == "slmult") {
        p.lineMultiple = on;
        return;
    }
    if (word == "cbpat") {
        p.back = param;
        return;
    }
    if (word == "pagebb") {
        p.pageBreakBefore = on;
        return;
    }
    if (word == "intbl") {
        p.inTable = true;
        return;
    }
    if (word == "itap") {
        p.nesting = qBound(0, param, MaxTableDepth + 1);
        if (p.nesting > MaxTableDepth)
            throw FormatError(tr("The RTF file nests its tables too deeply."));
        p.inTable = p.nesting > 0;
        return;
    }
    if (word == "ls") {
        p.listOverride = param;
        return;
    }
    if (word == "ilvl") {
        p.listLevel = qBound(0, param, 8);
        return;
    }
    if (word == "tqr") {
        p.nextTabAlign = TabAlign::Right;
        return;
    }
    if (word == "tqc") {
        p.nextTabAlign = TabAlign::Center;
        return;
    }
    if (word == "tqdec") {
        p.nextTabAlign = TabAlign::Decimal;
        return;
    }
    if (word == "tldot") {
        p.nextTabLeader = QStringLiteral(".");
        return;
    }
    if (word == "tlhyph") {
        p.nextTabLeader = QStringLiteral("-");
        return;
    }
    if (word == "tlul" || word == "tlth") {
        p.nextTabLeader = QStringLiteral("_");
        return;
    }
    if (word == "tx" || word == "tb") {
        if (p.tabs.size() < 64)
            p.tabs.append(
                {qMax(0, twipsToPixels(param)), word == "tb" ? TabAlign::Bar : p.nextTabAlign, p.nextTabLeader});
        p.nextTabAlign = TabAlign::Left;
        p.nextTabLeader.clear();
        return;
    }

    static const char *const paraSides[] = {"brdrl", "brdrt", "brdrr", "brdrb"};
    static const char *const cellSides[] = {"clbrdrl", "clbrdrt", "clbrdrr", "clbrdrb"};
    static const char *const rowSides[] = {"trbrdrl", "trbrdrt", "trbrdrr", "trbrdrb"};
    for (int i = 0; i < 4; ++i) {
        if (word == paraSides[i] || word == cellSides[i] || word == rowSides[i]) {
            m_borderTarget = word == paraSides[i] ? BorderTarget::Para
                : word == cellSides[i]            ? BorderTarget::Cell
                                                  : BorderTarget::Row;
            m_borderIndex = i;
            if (BorderSide *side = borderSide())
                side->present = true;
            return;
        }
    }
    if (word == "box") {
        for (BorderSide &side : p.borders)
            side.present = true;
        m_borderTarget = BorderTarget::Para;
        m_borderIndex = 4;
        return;
    }
    if (word.startsWith("brdr") || word == "brsp") {
        QList<BorderSide *> sides;
        if (m_borderTarget == BorderTarget::Para && m_borderIndex == 4) {
            for (BorderSide &side : p.borders)
                sides.append(&side);
        } else if (BorderSide *side = borderSide()) {
            sides.append(side);
        }
        for (BorderSide *side : sides) {
            if (word == "brdrw")
                side->width = qBound(0, param, 1000);
            else if (word == "brdrcf")
                side->color = param;
            else if (word == "brsp")
                side->space = param;
            else if (word == "brdrnone" || word == "brdrnil" || word == "brdrtbl")
                side->present = false;
            else if (word != "brdrframe")
                side->style = borderStyleOf(word);
        }
        return;
    }

    if (word == "trowd") {
        rowDef() = RowDef();
        return;
    }
    if (word == "trleft") {
        rowDef().left = qBound(-MaxTwips, param, MaxTwips);
        return;
    }
    if (word == "trgaph") {
        rowDef().gap = param;
        return;
    }
    if (word == "trpaddl" || word == "trpaddt") {
        rowDef().padding = param;
        return;
    }
    if (word == "trwWidth") {
        rowDef().width = param;
        return;
    }
    if (word == "trftsWidth") {
        rowDef().widthType = param;
        return;
    }
    if (word == "trcbpat") {
        rowDef().color = param;
        return;
    }
    if (word == "trspdl") {
        rowDef().spacingH = param;
        return;
    }
    if (word == "trspdt") {
        rowDef().spacingV = param;
        return;
    }
    auto cellDef = [&]() -> CellDef & {
        RowDef &def = rowDef();
        if (def.cells.isEmpty() || def.cells.last().right != -1) {
            if (def.cells.size() >= MaxCellsPerRow)
                throw FormatError(tr("A table row of the RTF file has too many cells."));
            def.cells.append(newCellDef());
        }
        return def.cells.last();
    };
    if (word == "cellx") {
        CellDef &cell = cellDef();
        cell.right = qBound(0, param, MaxTwips);
        m_borderTarget = BorderTarget::None;
        return;
    }
    if (word == "clmgf") {
        cellDef().mergeFirst = true;
        return;
    }
    if (word == "clmrg") {
        cellDef().merged = true;
        return;
    }
    if (word == "clvmgf") {
        cellDef().vMergeFirst = true;
        return;
    }
    if (word == "clvmrg") {
        cellDef().vMerged = true;
        return;
    }
    if (word == "clcbpat") {
        cellDef().color = param;
        return;
    }
    if (word == "clvertalt") {
        cellDef().vAlign = CellVAlign::Top;
        return;
    }
    if (word == "clvertalc") {
        cellDef().vAlign = CellVAlign::Middle;
        return;
    }
    if (word == "clvertalb") {
        cellDef().vAlign = CellVAlign::Bottom;
        return;
    }
    if (word == "clwWidth") {
        cellDef().width = param;
        return;
    }
    if (word == "clftsWidth") {
        cellDef().widthType = param;
        return;
    }
    if (word == "clpadl") {
        cellDef().padding = param;
        return;
    }
}

void RtfReader::endDestination(const State &popped)
{
    switch (popped.destination) {
    case Destination::FontTable:
        if (!m_fontName.trimmed().isEmpty() && m_fontNumber >= 0 && m_fonts.value(m_fontNumber).name.isEmpty())
            m_fonts[m_fontNumber].name = QString::fromLatin1(m_fontName).trimmed();
        m_fontName.clear();
        break;
    case Destination::ListTable:
        if (popped.entryGroup)
            m_lists.insert(m_listId, m_listBuilding);
        break;
    case Destination::ListLevel:
        if (m_levelBuilding.kind == ListKind::Bullet && m_levelBuilding.text.isEmpty())
            m_levelBuilding.text = QStringLiteral("\u2022");
        if (m_listBuilding.levels.size() < 9)
            m_listBuilding.levels.append(m_levelBuilding);
        break;
    case Destination::LevelText: {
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
                m_levelBuilding.text = (previous < 0 ? text.left(at) : QString()) + text.mid(at);
            }
        }
        m_privateText.clear();
        break;
    }
    case Destination::ListOverride:
        if (popped.entryGroup)
            m_overrides.insert(m_overrideNumber, m_overrideListId);
        break;
    case Destination::FieldInstruction: {
        const int field = popped.field;
        if (field >= 0 && field < m_fields.size()) {
            FieldData &data = m_fields[field];
            data.instruction += m_privateText;
            const QString instruction = data.instruction.trimmed();
            if (instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
                data.hyperlink = true;
                QString rest = instruction.mid(9).trimmed();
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
                        const qsizetype end = rest.indexOf(u' ');
                        target = rest.left(end);
                        rest = end < 0 ? QString() : rest.mid(end + 1).trimmed();
                    }
                }
                if (!anchor.isEmpty())
                    target += u'#' + anchor;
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
            }
        }
        m_privateText.clear();
        break;
    }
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

void RtfReader::finishField(const FieldData &field)
{
    if (field.checkBox) {
        const int result = field.checkResult == 25 ? field.checkDefault : field.checkResult;
        addItem(Item::makeCheckBox(result != 0));
        return;
    }
    if (field.hyperlink && field.resultStart >= 0 && m_itemsAdded - field.resultStart == 1 && !m_paragraph.isEmpty()
        && m_paragraph.last().isPicture()) {
        m_paragraph.last().kind = ItemKind::HotPicture;
        m_paragraph.last().tag = field.target;
    }
}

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
        if (hex.size() % 2)
            hex.chop(1);
        bytes = QByteArray::fromHex(hex);
    }
    m_picture.hex.clear();
    const int scaleX = m_picture.scaleX > 0 ? m_picture.scaleX : 100;
    const int scaleY = m_picture.scaleY > 0 ? m_picture.scaleY : 100;
    int width = m_picture.goalWidth > 0 ? twipsToPixels(qint64(m_picture.goalWidth) * scaleX / 100) : 0;
    int height = m_picture.goalHeight > 0 ? twipsToPixels(qint64(m_picture.goalHeight) * scaleY / 100) : 0;

    Picture picture;
    const QByteArray &format = m_picture.format;
    if (format == "png" || format == "jpeg") {
        picture = Picture(bytes, format);
    } else if (format == "dib" && bytes.size() > 40) {
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        const quint32 headerSize = qFromLittleEndian<quint32>(bytes.constData());
        const quint16 bits = bytes.size() > 15 ? qFromLittleEndian<quint16>(bytes.constData() + 14) : 24;
        quint32 colors = bytes.size() > 35 ? qFromLittleEndian<quint32>(bytes.constData() + 32) : 0;
        if (colors == 0 && bits <= 8)
            colors = 1u << bits;
        qToLittleEndian<quint32>(quint32(14 + bytes.size()), file.data() + 2);
        qToLittleEndian<quint32>(quint32(14 + qMin<quint32>(headerSize, 1024) + qMin<quint32>(colors, 256) * 4),
                                 file.data() + 10);
        picture = Picture(file + bytes, "bmp");
    } else if (format == "emf" || format == "wmf") {
        const QByteArray bmp = metafileBitmapFile(bytes);
        if (!bmp.isEmpty())
            picture = Picture(bmp, "bmp");
    }
    bool placeholder = false;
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
    if (!placeholder && width == natural.width() && height == natural.height())
        width = height = 0;
    Item item = Item::makePicture(picture, qMax(0, width), qMax(0, height));
    if (m_nextVAlign) {
        item.vAlign = *m_nextVAlign;
        m_nextVAlign.reset();
    }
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
    if (item.vAlign != VAlign::Left && item.vAlign != VAlign::Right)
        item.vAlign = m_shapeHorizontal == 3 ? VAlign::Right : m_shapeWrap == 3 ? VAlign::Baseline : VAlign::Left;
    addItem(item);
}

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

QList<Item> &RtfReader::part(int depth)
{
    if (depth <= 0 || m_tables.isEmpty())
        return m_document.items();
    return m_tables[qMin<qsizetype>(depth, m_tables.size()) - 1].cellItems;
}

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
        items.append(Item::makeText(QString(), textStyle()));
    }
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

void RtfReader::placeParagraph(QList<Item> items, int depth)
{
    closeTablesAbove(depth);
    while (m_tables.size() < depth)
        m_tables.append(TableLevel());
    part(depth).append(std::move(items));
}

void RtfReader::closeTablesAbove(int depth)
{
    while (m_tables.size() > depth) {
        TableLevel level = m_tables.takeLast();
        if (!level.cellItems.isEmpty())
            level.rowCells.append(level.cellItems);
        if (!level.rowCells.isEmpty())
            level.rows.append({level.rowCells, level.def});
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
        part(int(m_tables.size())).append(std::move(table));
    }
}

void RtfReader::endCell(int depth)
{
    if (!m_paragraph.isEmpty() || m_line || m_tables.size() < depth || m_tables.at(depth - 1).cellItems.isEmpty())
        finishParagraph(true);
    closeTablesAbove(depth);
    while (m_tables.size() < depth)
        m_tables.append(TableLevel());
    TableLevel &level = m_tables[depth - 1];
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
    level.rows.append({level.rowCells, level.def});
    level.rowCells.clear();
    if (level.rows.size() > 100000)
        throw FormatError(tr("A table of the RTF file has too many rows."));
}

Item RtfReader::buildTable(TableLevel &level)
{
    // The columns are the distinct cell boundaries of all rows.
    QList<int> bounds;
    // Cells beyond the row's definition are not shown by other readers either.
    for (RowData &row : level.rows) {
        if (!row.def.cells.isEmpty() && row.cells.size() > row.def.cells.size())
            row.cells.resize(row.def.cells.size());
    }
    for (const RowData &row : level.rows) {
        int left = row.def.left;
        bounds.append(left);
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            int right = i < row.def.cells.size() ? row.def.cells.at(i).right : -1;
            if (right <= left)
                right = left + 1440;
            bounds.append(right);
            left = right;
        }
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const int columns = qMax(1, int(bounds.size()) - 1);
    if (qint64(columns) * level.rows.size() > 1000000)
        throw FormatError(tr("A table of the RTF file is too large."));
    Table table(int(level.rows.size()), columns);
    auto columnOf = [&](int x) { return int(std::lower_bound(bounds.begin(), bounds.end(), x) - bounds.begin()); };

    TableProperties &props = table.properties();
    const RowDef &firstDef = level.rows.first().def;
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
    if (firstDef.widthType == 2 && firstDef.width > 0)
        props.bestWidth = -qBound(1, firstDef.width / 50, 100);
    else if (firstDef.widthType == 3 && firstDef.width > 0)
        props.bestWidth = twipsToPixels(firstDef.width);
    int padding = firstDef.padding >= 0 ? firstDef.padding : firstDef.gap;
    if (!firstDef.cells.isEmpty() && firstDef.cells.first().padding >= 0)
        padding = firstDef.cells.first().padding;
    props.cellPadding = twipsToPixels(padding);
    props.cellBorderWidth = 0;

    QList<QList<int>> owner(level.rows.size(), QList<int>(columns, -1));
    for (int r = 0; r < level.rows.size(); ++r) {
        const RowData &row = level.rows.at(r);
        int left = row.def.left;
        int lastOwnerColumn = -1;
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            const CellDef def = i < row.def.cells.size() ? row.def.cells.at(i) : CellDef();
            const int cellLeft = left;
            const int right = def.right > left ? def.right : left + 1440;
            const int c0 = qBound(0, columnOf(left), columns - 1);
            const int c1 = qBound(c0 + 1, columnOf(right), columns);
            left = right;
            if (def.merged && lastOwnerColumn >= 0) {
                TableCell *previous = table.cell(r, lastOwnerColumn);
                previous->colSpan = c1 - lastOwnerColumn;
                continue;
            }
            if (def.vMerged && r > 0 && owner[r - 1][c0] >= 0) {
                const int ownerRow = owner[r - 1][c0];
                TableCell *above = table.cell(ownerRow, c0);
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
            cell->color = color(def.color);
            cell->vAlign = def.vAlign;
            if (def.widthType == 3 && def.width > 0)
                cell->bestWidth = twipsToPixels(def.width);
            else if (def.widthType == 2 && def.width > 0)
                cell->bestWidth = -qBound(1, def.width / 50, 100);
            else if (def.widthType == 0)
                cell->bestWidth = qMax(1, twipsToPixels(right - cellLeft));
            cell->visibleLeft = def.borders[0].present;
            cell->visibleTop = def.borders[1].present;
            cell->visibleRight = def.borders[2].present;
            cell->visibleBottom = def.borders[3].present;
            for (const BorderSide &side : def.borders) {
                if (side.present) {
                    props.cellBorderWidth = qMax(props.cellBorderWidth, qMax(1, twipsToPixels(side.width)));
                    if (!props.cellBorderColor.isValid())
                        props.cellBorderColor = color(side.color);
                }
            }
            for (int c = c0; c < c1; ++c)
                owner[r][c] = r;
            lastOwnerColumn = c0;
        }
    }
    // Spans end where the next owner starts; cells no row filled stay empty.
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
    return Item::makeTable(table);
}

} // namespace

bool Rtf::looksLikeRtf(const QByteArray &bytes)
{
    return bytes.trimmed().startsWith("{\\rtf");
}

RichDocument Rtf::read(const QByteArray &bytes, const RtfReadOptions &options)
{
    return RtfReader(bytes, options).read();
}

} // namespace richtext
