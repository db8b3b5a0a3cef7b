/*
 * Extends QTextDocument with numbered styles, a picture store, an undoable page layout and extra
 * painting. Styles go out as Qt formats that carry the style number in a user property; the
 * resolve methods go the other way, keeping the number while the format still looks like that
 * style and otherwise finding or appending a match. Pictures sit by name in one map, filled by
 * registerPicture and by loadResource, which Qt calls when it needs an image. The paint methods
 * read the layout and the style table directly, so they depend on the numbers stored in the block
 * formats.
 */
#include "platform/richtext/TextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QUrl>

#include <cmath>

namespace richtext {

namespace {

// Sizes and paints the inline check box for text whose object type is TextObject::CheckBox. It
// keeps no state: the tick comes from the format's Checked property, so a change of format is what
// toggles it. Q_OBJECT in a source file is why the moc output is included at the end.
class CheckBoxHandler final
    : public QObject
    , public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        // The box follows the text: 10 points give a side of 13. The floor of 11 covers small
        // fonts and fonts sized in pixels, whose point size is -1.
        const qreal side = qMax<qreal>(11, format.toCharFormat().font().pointSizeF() * 1.3);
        return {side + 2, side};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        // The insets take 3 from a width of side + 2 and 1 from the height, so the box is square:
        // 15 by 13 becomes 12 by 12.
        const QRectF box = rect.adjusted(1.5, 0.5, -1.5, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(QColor(90, 90, 90), 1));
        painter->setBrush(Qt::white);
        painter->drawRect(box);
        if (format.boolProperty(TextProperty::Checked)) {
            QPen pen(QColor(20, 20, 20), qMax<qreal>(1.5, box.width() / 7));
            painter->setPen(pen);
            const QPointF points[] = {{box.left() + box.width() * 0.2, box.top() + box.height() * 0.55},
                                      {box.left() + box.width() * 0.42, box.top() + box.height() * 0.78},
                                      {box.left() + box.width() * 0.82, box.top() + box.height() * 0.25}};
            painter->drawPolyline(points, 3);
        }
        painter->restore();
    }
};

Qt::Alignment qtAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Left:
        return Qt::AlignLeft;
    case Alignment::Center:
        return Qt::AlignHCenter;
    case Alignment::Right:
        return Qt::AlignRight;
    case Alignment::Justify:
        return Qt::AlignJustify;
    }
    return Qt::AlignLeft;
}

Alignment modelAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return Alignment::Center;
    if (alignment & Qt::AlignJustify)
        return Alignment::Justify;
    if (alignment & Qt::AlignRight)
        return Alignment::Right;
    return Alignment::Left;
}

QString familyOf(const QTextCharFormat &format)
{
    const QStringList families = format.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

QColor brushColor(const QTextFormat &format, int property)
{
    if (!format.hasProperty(property))
        return {};
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush)
        return {};
    return QColor::fromRgba(brush.color().rgba());
}

// Qt has no bar tab and no leader: a bar becomes a left tab and the leader is dropped.
QList<QTextOption::Tab> qtTabs(const QList<TabStop> &tabs)
{
    QList<QTextOption::Tab> result;
    for (const TabStop &tab : tabs) {
        QTextOption::TabType type = QTextOption::LeftTab;
        QChar delimiter;
        switch (tab.align) {
        case TabAlign::Right:
            type = QTextOption::RightTab;
            break;
        case TabAlign::Center:
            type = QTextOption::CenterTab;
            break;
        case TabAlign::Decimal:
            type = QTextOption::DelimiterTab;
            delimiter = u'.';
            break;
        case TabAlign::Left:
        case TabAlign::Bar:
            break;
        }
        result.append(QTextOption::Tab(tab.position, type, delimiter));
    }
    return result;
}

// Compares in Qt's terms, after the same loss as in qtTabs, so a bar tab or a leader does not make
// an unchanged paragraph look edited.
bool tabsMatch(const QList<QTextOption::Tab> &qt, const QList<TabStop> &tabs)
{
    return qt == qtTabs(tabs);
}

// A layout change on the document's undo stack. QTextDocument records no
// edit while it undoes or redoes, so setting the layout again from here adds
// nothing to the stack.
class LayoutChange final : public QAbstractUndoItem
{
public:
    // Both layouts are held by value, so the item can be applied repeatedly in either direction.
    // The document pointer is borrowed.
    LayoutChange(TextDocument *document, DocumentLayout before, DocumentLayout after)
        : m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {}

    // Goes to setProperties rather than changeProperties, which would push another item.
    void undo() override { m_document->setProperties(m_before); }
    void redo() override { m_document->setProperties(m_after); }

private:
    TextDocument *m_document;
    DocumentLayout m_before;
    DocumentLayout m_after;
};

} // namespace

// The check box handler is a child of the document and dies with it. Its registration belongs to
// the current layout object, so a document given another layout has to register it again.
TextDocument::TextDocument(QObject *parent)
    : QTextDocument(parent)
    , m_styles(StyleSheet::standard())
    , m_checkBoxHandler(new CheckBoxHandler(this))
{
    setUndoRedoEnabled(true);
    documentLayout()->registerHandler(TextObject::CheckBox, m_checkBoxHandler);
    applyRootFormat();
}

TextDocument::~TextDocument() = default;

// Applies a layout without pushing a LayoutChange. m_layout is set first because applyRootFormat
// reads the margins from it, and listeners are told last, when the document already matches.
void TextDocument::setProperties(const DocumentLayout &layout)
{
    m_layout = layout;
    if (!m_layout.backgroundPicture.isNull())
        registerPicture(m_layout.backgroundPicture);
    applyRootFormat();
    Q_EMIT propertiesChanged();
}

void TextDocument::changeProperties(const DocumentLayout &layout)
{
    // One edit block: whatever the margins' frame format adds to the
    // history undoes together with the layout.
    QTextCursor cursor(this);
    cursor.beginEditBlock();
    // Appended while m_layout still holds the old layout. appendUndoItem only stores the item and
    // does not run redo, so the next call has to apply the layout.
    appendUndoItem(new LayoutChange(this, m_layout, layout));
    setProperties(layout);
    cursor.endEditBlock();
}

void TextDocument::applyRootFormat()
{
    // Starts from the present format so that properties other than the margins survive.
    QTextFrameFormat format = rootFrame()->frameFormat();
    format.setLeftMargin(m_layout.leftMargin);
    format.setTopMargin(m_layout.topMargin);
    format.setRightMargin(m_layout.rightMargin);
    format.setBottomMargin(m_layout.bottomMargin);
    rootFrame()->setFrameFormat(format);
}

// Takes the format of the character before the caret, or of the one after it at the start of a
// filled paragraph. In a paragraph starting at 10, carets 10 and 11 both read character 10, and
// caret 12 reads 11.
QTextCharFormat TextDocument::formatAtCaret(int position) const
{
    const QTextBlock block = findBlock(position);
    if (!block.isValid())
        return {};
    const int at = position == block.position() && block.length() > 1 ? position : position - 1;
    // An empty paragraph holds only its separator (length 1), so the step back lands in the
    // paragraph before; the block's own character format answers instead.
    if (at < block.position())
        return block.charFormat();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(at))
            return it.fragment().charFormat();
    return block.charFormat();
}

// An unknown number falls back to style 0, and the number stored is the one really used. With an
// empty style table the format stays bare, without number or tag.
QTextCharFormat TextDocument::charFormat(int textStyle, const QString &tag) const
{
    if (!m_styles.textStyles.isValid(textStyle))
        textStyle = 0;
    QTextCharFormat format;
    if (m_styles.textStyles.count() == 0)
        return format;
    const TextStyle &style = m_styles.textStyles.at(textStyle);
    format.setFontFamilies(QStringList{style.fontName});
    format.setFontPointSize(style.size);
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    format.setFontStrikeOut(style.strikeOut);
    if (style.color.isValid())
        format.setForeground(style.color);
    if (style.backColor.isValid())
        format.setBackground(style.backColor);
    if (style.script == ScriptPosition::Superscript)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (style.script == ScriptPosition::Subscript)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    format.setProperty(TextProperty::TextStyleNo, textStyle);
    if (!tag.isEmpty())
        format.setProperty(TextProperty::Tag, tag);
    // For a link the tag is also the target, so tagOf can read it back from either place.
    if (style.hyperlink) {
        format.setAnchor(true);
        format.setAnchorHref(tag);
    }
    return format;
}

QTextBlockFormat TextDocument::blockFormat(int paraStyle) const
{
    if (!m_styles.paraStyles.isValid(paraStyle))
        paraStyle = 0;
    QTextBlockFormat format;
    if (m_styles.paraStyles.count() == 0)
        return format;
    const ParaStyle &style = m_styles.paraStyles.at(paraStyle);
    format.setAlignment(qtAlignment(style.alignment));
    format.setTopMargin(style.spaceBefore);
    format.setBottomMargin(style.spaceAfter);
    format.setLeftMargin(style.leftIndent);
    format.setRightMargin(style.rightIndent);
    format.setTextIndent(style.firstIndent);
    switch (style.lineSpacingKind) {
    case LineSpacingKind::Percent:
        // 100 percent is left unset; showsParaStyle reads a missing line height as 100 percent, so
        // the round trip holds.
        if (style.lineSpacing != 100)
            format.setLineHeight(style.lineSpacing, QTextBlockFormat::ProportionalHeight);
        break;
    case LineSpacingKind::AtLeast:
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::MinimumHeight);
        break;
    case LineSpacingKind::Exactly:
        format.setLineHeight(style.lineSpacing, QTextBlockFormat::FixedHeight);
        break;
    }
    if (style.backColor.isValid())
        format.setBackground(style.backColor);
    if (!style.tabs.isEmpty())
        format.setTabPositions(qtTabs(style.tabs));
    // Links the paragraph to its border, which this format does not carry: paintExtras looks the
    // border up by this number.
    format.setProperty(TextProperty::ParaStyleNo, paraStyle);
    return format;
}

// Each dimension comes from the item, else from the picture, else from 32: an item of 100 by 0
// with a 40 by 30 picture shows at 100 by 30. An item without a picture gets a placeholder, so
// there is still something to measure.
QTextImageFormat TextDocument::pictureFormat(const Item &item)
{
    Picture picture = item.picture.isNull() ? Picture::placeholder(QSize(item.width, item.height)) : item.picture;
    QTextImageFormat format;
    format.setName(registerPicture(picture));
    QSize natural = picture.size();
    if (natural.isEmpty())
        natural = QSize(32, 32);
    format.setWidth(item.width > 0 ? item.width : natural.width());
    format.setHeight(item.height > 0 ? item.height : natural.height());
    switch (item.vAlign) {
    case VAlign::Baseline:
    case VAlign::Left:
    case VAlign::Right:
        break;
    case VAlign::Middle:
    case VAlign::AbsMiddle:
        format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
        break;
    case VAlign::AbsTop:
        format.setVerticalAlignment(QTextCharFormat::AlignTop);
        break;
    case VAlign::AbsBottom:
        format.setVerticalAlignment(QTextCharFormat::AlignBottom);
        break;
    }
    // Several values share one Qt alignment (Middle and AbsMiddle, for example), so the exact one
    // is stored as well.
    format.setProperty(TextProperty::PictureVAlign, int(item.vAlign));
    // Stored only when the item sets it, so a size taken from the picture is not mistaken for a
    // chosen one.
    if (item.width > 0)
        format.setProperty(TextProperty::PictureWidth, item.width);
    if (item.height > 0)
        format.setProperty(TextProperty::PictureHeight, item.height);
    if (!item.tag.isEmpty())
        format.setProperty(TextProperty::Tag, item.tag);
    if (!item.name.isEmpty())
        format.setProperty(TextProperty::ItemName, item.name);
    if (item.kind == ItemKind::HotPicture) {
        format.setProperty(TextProperty::HotPicture, true);
        format.setAnchor(true);
        format.setAnchorHref(item.tag);
    }
    return format;
}

QTextCharFormat TextDocument::checkBoxFormat(const Item &item) const
{
    // Style 0 supplies the font, from which the handler works out the box size; its number is then
    // removed, so the check box does not count as text of that style.
    QTextCharFormat format = charFormat(0);
    format.clearProperty(TextProperty::TextStyleNo);
    format.setObjectType(TextObject::CheckBox);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setProperty(TextProperty::Checked, item.checked);
    if (!item.tag.isEmpty())
        format.setProperty(TextProperty::Tag, item.tag);
    if (!item.name.isEmpty())
        format.setProperty(TextProperty::ItemName, item.name);
    return format;
}

QString TextDocument::tagOf(const QTextCharFormat &format) const
{
    if (format.hasProperty(TextProperty::Tag))
        return format.stringProperty(TextProperty::Tag);
    // A link without a Tag of its own, as plain HTML gives, answers with its target.
    if (format.isAnchor())
        return format.anchorHref();
    return {};
}

// Tells whether a format still looks like the style. A missing family or size is taken as
// agreement, but the other properties count with Qt's defaults: a format that says nothing of
// weight does not show a bold style.
static bool showsTextStyle(const QTextCharFormat &format, const TextStyle &style)
{
    const QString family = familyOf(format);
    if (!family.isEmpty() && family != style.fontName)
        return false;
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() != style.size)
        return false;
    const QTextCharFormat::VerticalAlignment va = format.verticalAlignment();
    const ScriptPosition script = va == QTextCharFormat::AlignSuperScript ? ScriptPosition::Superscript
        : va == QTextCharFormat::AlignSubScript                           ? ScriptPosition::Subscript
                                                                          : ScriptPosition::Normal;
    return (format.fontWeight() >= QFont::DemiBold) == style.bold && format.fontItalic() == style.italic
        && format.fontUnderline() == style.underline && format.fontStrikeOut() == style.strikeOut
        && sameColor(brushColor(format, QTextFormat::ForegroundBrush), style.color)
        && sameColor(brushColor(format, QTextFormat::BackgroundBrush), style.backColor) && script == style.script
        && format.isAnchor() == style.hyperlink;
}

// Finds the number of the style a format shows, adding one when none fits. Say text of style 3 was
// made bold through its Qt format: style 3 no longer matches, so a copy of it with bold set is
// looked up in the table and appended if new. Numbers already in use stay valid, since styles are
// added only at the end.
int TextDocument::resolveTextStyle(const QTextCharFormat &format)
{
    const int named = format.intProperty(TextProperty::TextStyleNo);
    // intProperty gives 0 for a missing property, which is also a style number; hasProperty tells
    // the two apart.
    const bool hasNumber = format.hasProperty(TextProperty::TextStyleNo) && m_styles.textStyles.isValid(named);
    if (hasNumber && showsTextStyle(format, m_styles.textStyles.at(named)))
        return named;
    // Starting from the named style keeps what is not read from the Qt format below, such as
    // charset and doNotAutoSwitch.
    TextStyle style = m_styles.textStyles.count() > 0 ? m_styles.textStyles.at(hasNumber ? named : 0) : TextStyle();
    const QString family = familyOf(format);
    if (!family.isEmpty())
        style.fontName = family;
    if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
        style.size = format.fontPointSize();
    style.bold = format.fontWeight() >= QFont::DemiBold;
    style.italic = format.fontItalic();
    style.underline = format.fontUnderline();
    style.strikeOut = format.fontStrikeOut();
    style.color = brushColor(format, QTextFormat::ForegroundBrush);
    style.backColor = brushColor(format, QTextFormat::BackgroundBrush);
    const QTextCharFormat::VerticalAlignment va = format.verticalAlignment();
    style.script = va == QTextCharFormat::AlignSuperScript ? ScriptPosition::Superscript
        : va == QTextCharFormat::AlignSubScript            ? ScriptPosition::Subscript
                                                           : ScriptPosition::Normal;
    style.hyperlink = format.isAnchor();
    return m_styles.textStyles.findOrAppend(style, hasNumber ? named : -1);
}

// Qt keeps these measures as real numbers while the style has whole pixels, so the format's side
// is rounded first. Line height types other than the three handled count as 100 percent.
static bool showsParaStyle(const QTextBlockFormat &format, const ParaStyle &style)
{
    int lineSpacing = 100;
    LineSpacingKind kind = LineSpacingKind::Percent;
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        lineSpacing = qRound(format.lineHeight());
        break;
    case QTextBlockFormat::MinimumHeight:
        kind = LineSpacingKind::AtLeast;
        lineSpacing = qRound(format.lineHeight());
        break;
    case QTextBlockFormat::FixedHeight:
        kind = LineSpacingKind::Exactly;
        lineSpacing = qRound(format.lineHeight());
        break;
    default:
        break;
    }
    return modelAlignment(format.alignment()) == style.alignment && qRound(format.topMargin()) == style.spaceBefore
        && qRound(format.bottomMargin()) == style.spaceAfter && qRound(format.leftMargin()) == style.leftIndent
        && qRound(format.rightMargin()) == style.rightIndent && qRound(format.textIndent()) == style.firstIndent
        && lineSpacing == style.lineSpacing && kind == style.lineSpacingKind
        && sameColor(brushColor(format, QTextFormat::BackgroundBrush), style.backColor)
        && tabsMatch(format.tabPositions(), style.tabs);
}

// Works like resolveTextStyle, for paragraphs. Border and background offsets are not read from the
// block format, so a changed paragraph inherits them from its named style, or from style 0 without
// a valid number.
int TextDocument::resolveParaStyle(const QTextBlockFormat &format)
{
    const int named = format.intProperty(TextProperty::ParaStyleNo);
    const bool hasNumber = format.hasProperty(TextProperty::ParaStyleNo) && m_styles.paraStyles.isValid(named);
    if (hasNumber && showsParaStyle(format, m_styles.paraStyles.at(named)))
        return named;
    ParaStyle style = m_styles.paraStyles.count() > 0 ? m_styles.paraStyles.at(hasNumber ? named : 0) : ParaStyle();
    style.alignment = modelAlignment(format.alignment());
    style.spaceBefore = qRound(format.topMargin());
    style.spaceAfter = qRound(format.bottomMargin());
    style.leftIndent = qRound(format.leftMargin());
    style.rightIndent = qRound(format.rightMargin());
    style.firstIndent = qRound(format.textIndent());
    style.lineSpacing = 100;
    style.lineSpacingKind = LineSpacingKind::Percent;
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        style.lineSpacing = qRound(format.lineHeight());
        break;
    case QTextBlockFormat::MinimumHeight:
        style.lineSpacingKind = LineSpacingKind::AtLeast;
        style.lineSpacing = qRound(format.lineHeight());
        break;
    case QTextBlockFormat::FixedHeight:
        style.lineSpacingKind = LineSpacingKind::Exactly;
        style.lineSpacing = qRound(format.lineHeight());
        break;
    default:
        break;
    }
    style.backColor = brushColor(format, QTextFormat::BackgroundBrush);
    // Tabs that agree in Qt's terms are left alone, which saves their leaders and bar alignment.
    // Once they differ, they are rebuilt from the Qt list, where both are lost.
    if (!tabsMatch(format.tabPositions(), style.tabs)) {
        style.tabs.clear();
        for (const QTextOption::Tab &tab : format.tabPositions()) {
            TabAlign align = TabAlign::Left;
            if (tab.type == QTextOption::RightTab)
                align = TabAlign::Right;
            else if (tab.type == QTextOption::CenterTab)
                align = TabAlign::Center;
            else if (tab.type == QTextOption::DelimiterTab)
                align = TabAlign::Decimal;
            style.tabs.append({qRound(tab.position), align, QString()});
        }
    }
    return m_styles.paraStyles.findOrAppend(style, hasNumber ? named : -1);
}

// The key is the name by which formats refer to the picture. The first picture under a key stays;
// with an empty key nothing is stored.
QString TextDocument::registerPicture(const Picture &picture)
{
    const QString name = picture.key();
    if (!name.isEmpty() && !m_pictures.contains(name))
        m_pictures.insert(name, picture);
    return name;
}

Picture TextDocument::picture(const QString &name)
{
    auto found = m_pictures.constFind(name);
    if (found != m_pictures.constEnd())
        return *found;
    // Images of imported HTML are read, and kept, on first use.
    resource(QTextDocument::ImageResource, QUrl(name));
    // Looked up again because loadResource may have filled the map, and an insertion makes the
    // earlier iterator stale.
    found = m_pictures.constFind(name);
    return found != m_pictures.constEnd() ? *found : Picture();
}

// Tries the map first, then a base64 data URL or a file, then the import callback. A picture found
// in the later steps goes into the map, so the next lookup ends at the first.
QVariant TextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QTextDocument::loadResource(type, name);
    const QString key = name.toString();
    const auto found = m_pictures.constFind(key);
    if (found != m_pictures.constEnd()) {
        QImage image = found->image();
        // A picture that yields no image is shown as a placeholder of its size, so the text around
        // it keeps its layout.
        if (image.isNull())
            image = Picture::placeholder(found->size()).image();
        return image;
    }
    QByteArray bytes;
    if (name.scheme() == QLatin1String("data")) {
        const QString text = name.toString(QUrl::FullyEncoded);
        const qsizetype comma = text.indexOf(u',');
        if (comma > 0 && text.left(comma).endsWith(QLatin1String(";base64")))
            bytes = QByteArray::fromBase64(text.mid(comma + 1).toLatin1());
    } else if (!m_resourceFolder.isEmpty() && (name.isRelative() || name.isLocalFile())) {
        // A relative name is percent-decoded before it is joined to the folder: pic%201.png opens
        // "pic 1.png". With no resource folder set, absolute local files are not opened here
        // either.
        const QString path = name.isLocalFile()
            ? name.toLocalFile()
            : QDir(m_resourceFolder).filePath(QUrl::fromPercentEncoding(key.toUtf8()));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    Picture picture = Picture::fromData(bytes);
    if ((picture.isNull() || picture.format().isEmpty()) && m_pictureImport && name.scheme() != QLatin1String("data"))
        picture = m_pictureImport(key);
    if (picture.isNull() || picture.format().isEmpty())
        return {};
    // Stored under the requested name and not under picture.key(), because the format in the text
    // refers to it by that name.
    m_pictures.insert(key, picture);
    return picture.image();
}

// The colour goes first and the picture over it, so the colour shows through transparent parts and
// around a picture smaller than the area.
void TextDocument::paintBackground(QPainter *painter, const QRectF &area, const QPointF &scroll) const
{
    if (m_layout.color.isValid())
        painter->fillRect(area, m_layout.color);
    if (m_layout.backgroundStyle == BackgroundStyle::NoBitmap || m_layout.backgroundPicture.isNull())
        return;
    const QImage image = m_layout.backgroundPicture.image();
    if (image.isNull())
        return;
    const QSizeF size = image.size();
    switch (m_layout.backgroundStyle) {
    case BackgroundStyle::NoBitmap:
        break;
    case BackgroundStyle::Stretched:
        painter->drawImage(area, image);
        break;
    case BackgroundStyle::Tiled:
        painter->drawTiledPixmap(area, QPixmap::fromImage(image));
        break;
    // The remainder keeps the offset within one tile: scrolled by 150 with a picture 64 wide,
    // tiling starts 22 pixels in. Tiled above takes no offset, so its pattern ignores scrolling.
    case BackgroundStyle::TiledAndScrolled:
        painter->drawTiledPixmap(area, QPixmap::fromImage(image),
                                 QPointF(std::fmod(scroll.x(), size.width()), std::fmod(scroll.y(), size.height())));
        break;
    case BackgroundStyle::Centered:
        painter->drawImage(QPointF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), image);
        break;
    case BackgroundStyle::TopLeft:
        painter->drawImage(area.topLeft(), image);
        break;
    case BackgroundStyle::TopRight:
        painter->drawImage(QPointF(area.right() - size.width(), area.top()), image);
        break;
    case BackgroundStyle::BottomLeft:
        painter->drawImage(QPointF(area.left(), area.bottom() - size.height()), image);
        break;
    case BackgroundStyle::BottomRight:
        painter->drawImage(QPointF(area.right() - size.width(), area.bottom() - size.height()), image);
        break;
    }
}

static Qt::PenStyle penStyle(BreakStyle style)
{
    switch (style) {
    case BreakStyle::Dotted:
        return Qt::DotLine;
    case BreakStyle::Dashed:
        return Qt::DashLine;
    case BreakStyle::Line:
    case BreakStyle::Rectangle:
    case BreakStyle::ThreeD:
        break;
    }
    return Qt::SolidLine;
}

// Paints each visible side as one to three parallel lines. The first lies on the rectangle's edge
// and the others step inward, so the rectangle is the outer bound but for half a pen width.
static void drawBorderLines(QPainter *painter, const QRectF &rect, const ParaBorder &border)
{
    const QColor color = border.color.isValid() ? border.color : QColor(Qt::black);
    const qreal width = qMax(1, border.width);
    auto line = [&](QPointF a, QPointF b, qreal inset) {
        const bool horizontal = qFuzzyCompare(a.y(), b.y());
        const QPointF shift = horizontal ? QPointF(0, inset) : QPointF(inset, 0);
        painter->drawLine(a + shift, b + shift);
    };
    // direction is 1 for top and left and -1 for bottom and right, so that the same distance leads
    // into the rectangle from each side.
    auto side = [&](QPointF a, QPointF b, qreal direction) {
        switch (border.style) {
        case BorderStyle::None:
            return;
        case BorderStyle::Single:
            painter->setPen(QPen(color, width));
            line(a, b, 0);
            return;
        case BorderStyle::Double:
            painter->setPen(QPen(color, width));
            line(a, b, 0);
            // Centres lie 2 * width + 1 apart, which leaves a gap of width + 1: at width 2 the
            // second line is 5 inward with 3 pixels clear. Triple repeats the step, at 0, 5 and
            // 10.
            line(a, b, direction * (width * 2 + 1));
            return;
        case BorderStyle::Triple:
            painter->setPen(QPen(color, width));
            for (int i = 0; i < 3; ++i)
                line(a, b, direction * i * (width * 2 + 1));
            return;
        case BorderStyle::ThickInside:
            painter->setPen(QPen(color, 1));
            line(a, b, 0);
            painter->setPen(QPen(color, width * 2));
            // Half of the thick line is width, and the added 2 keeps it clear of the thin one. At
            // width 3 its centre is 5 inward and it covers 2 to 8.
            line(a, b, direction * (width + 2));
            return;
        case BorderStyle::ThickOutside:
            painter->setPen(QPen(color, width * 2));
            line(a, b, 0);
            painter->setPen(QPen(color, 1));
            line(a, b, direction * (width + 2));
            return;
        }
    };
    if (border.visibleTop)
        side(rect.topLeft(), rect.topRight(), 1);
    if (border.visibleBottom)
        side(rect.bottomLeft(), rect.bottomRight(), -1);
    if (border.visibleLeft)
        side(rect.topLeft(), rect.bottomLeft(), 1);
    if (border.visibleRight)
        side(rect.topRight(), rect.bottomRight(), -1);
}

// Paints line markers and paragraph borders, which Qt's own layout does not know. The walk covers
// just the paragraphs near the clip, so its length follows what is visible and not the size of the
// document.
void TextDocument::paintExtras(QPainter *painter, const QRectF &clip) const
{
    QAbstractTextDocumentLayout *layout = documentLayout();
    painter->save();
    // Borders and lines reach a little beyond their paragraph.
    const auto [from, to] = paintedRange(clip.adjusted(-20, -20, 20, 20));
    for (QTextBlock block = findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool line = format.boolProperty(TextProperty::LineMarker);
        // A paragraph without a number reads as 0 and so takes the border of style 0.
        const int paraNo = format.intProperty(TextProperty::ParaStyleNo);
        const bool bordered
            = m_styles.paraStyles.isValid(paraNo) && m_styles.paraStyles.at(paraNo).border.style != BorderStyle::None;
        if (!line && !bordered)
            continue;
        const QRectF rect = layout->blockBoundingRect(block);
        // The range is widened to whole tables, so paragraphs in it can still lie far outside the
        // clip.
        if (!rect.intersects(clip.adjusted(-20, -20, 20, 20)))
            continue;
        const QTextLayout *textLayout = block.layout();
        // The block's bounding rectangle leaves out the left indent; the
        // layout's own rectangle holds it.
        const QRectF textRect = textLayout && textLayout->lineCount() > 0
            ? textLayout->boundingRect().translated(textLayout->position())
            : rect;
        if (line) {
            const QColor stored = format.colorProperty(TextProperty::LineColor);
            const QColor color = stored.isValid() ? stored : QColor(Qt::black);
            const int width = qMax(1, format.intProperty(TextProperty::LineWidth));
            const auto style = BreakStyle(format.intProperty(TextProperty::LineStyle));
            const qreal y = textRect.center().y();
            if (style == BreakStyle::Rectangle || style == BreakStyle::ThreeD) {
                // Centred on the paragraph's middle: at y 100 and width 4 the bar runs from 98 to
                // 102. It is outlined, not filled, and ThreeD differs by its darker pen.
                const QRectF bar(textRect.left(), y - width / 2.0, textRect.width(), width);
                painter->setPen(QPen(style == BreakStyle::ThreeD ? color.darker(150) : color, 1));
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(bar);
            } else {
                painter->setPen(QPen(color, width, penStyle(style), Qt::FlatCap));
                painter->drawLine(QPointF(textRect.left(), y), QPointF(textRect.right(), y));
            }
        }
        if (bordered) {
            const ParaStyle &style = m_styles.paraStyles.at(paraNo);
            const Sides &o = style.border.offsets;
            drawBorderLines(painter, textRect.adjusted(-o.left, -o.top, o.right, o.bottom), style.border);
        }
    }
    painter->restore();
}

QTextBlock TextDocument::blockReaching(qreal y) const
{
    // A search by halves over the paragraphs: the layout's own hit test walks
    // every paragraph above the point. Paragraphs the layout has not reached
    // count as below, so the search lays nothing out. Inside a table the
    // cells of a row stand side by side, which is why callers widen the
    // result to the whole table.
    QAbstractTextDocumentLayout *layout = documentLayout();
    int low = 0;
    int high = blockCount() - 1;
    // The wanted paragraph stays between low and high. With bottoms at 20, 40, 60 and 80 and y at
    // 50, middle 1 moves low to 2, middle 2 moves high to 2, and paragraph 2 is the first to reach
    // y. For a y below the whole text the search ends on the last paragraph.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTextBlock block = findBlockByNumber(middle);
        const QTextLayout *text = block.layout();
        const bool below = !text || text->lineCount() == 0 || layout->blockBoundingRect(block).bottom() >= y;
        if (below)
            high = middle;
        else
            low = middle + 1;
    }
    return findBlockByNumber(low);
}

// Gives a half-open range of positions: the second is where the last paragraph ends, which suits
// the test position() < to in paintExtras.
std::pair<int, int> TextDocument::paintedRange(const QRectF &clip) const
{
    const auto edge = [this](qreal y, bool start) {
        int position = blockReaching(y).position();
        // The whole paragraph, and the whole table around it: the cells of a
        // row follow one another in the document.
        for (QTextFrame *frame = frameAt(position); frame && frame != rootFrame(); frame = frame->parentFrame())
            position = start ? frame->firstPosition() : frame->lastPosition();
        // By now position has climbed to the outermost frame below the root, so for a table nested
        // in a cell this is the first or last paragraph of the outer table.
        const QTextBlock block = findBlock(position);
        return start ? block.position() : block.position() + block.length();
    };
    return {edge(clip.top(), true), edge(clip.bottom(), false)};
}

} // namespace richtext

#include "TextDocument.moc"
