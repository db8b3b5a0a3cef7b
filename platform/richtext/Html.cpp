/*
 * Turns a RichDocument into an HTML page with picture files beside it, and reads HTML back through
 * a TextDocument. Html::write makes one HtmlWriter per call, whose write() walks the items first
 * and builds the style rules afterwards. Within the walk, part() cuts an item list into
 * paragraphs, tables and rules, and table() calls part() again for the items of each cell. These
 * methods append to the same m_out and share m_openLists, so lists must be closed before a cell or
 * the body ends. Pictures are written to disk during the walk, before the page is complete. File
 * errors are thrown as FormatError.
 */
#include "platform/richtext/Html.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/TextDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

namespace richtext {

namespace {

// Neither the free functions nor the classes here have a tr() of their own, so the translation
// context is given by hand. With another context string the messages would no longer find their
// translations.
QString tr(const char *text)
{
    return QCoreApplication::translate("richtext::Html", text);
}

// Gives #rrggbb and drops the alpha channel: a half transparent red becomes #ff0000. Callers test
// isValid() first, because Qt names an invalid color #000000, which would turn "not set" into
// black.
QString cssColor(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

// Replaces &, <, > and the double quote, so the result fits both element text and an attribute in
// double quotes. It does not cover attributes in single quotes.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Holds the state of one page. A picture used twice on the page shares one file, but the next
// writer starts with an empty table and skips the names it finds on disk, so writing the same
// document again makes new picture files.
class HtmlWriter
{
public:
    HtmlWriter(const RichDocument &document, const HtmlWriteOptions &options)
        : m_document(document)
        , m_options(options)
    {}

    QString write();

private:
    void part(const QList<Item> &items);
    // The paragraph is the half-open range from first to last. It must hold at least one item,
    // since the first supplies the paragraph style, the list level and the page break.
    void paragraph(const QList<Item> &items, qsizetype first, qsizetype last);
    void run(const Item &item);
    void table(const Item &item);
    void closeLists(int keepLevels);
    QString pictureSource(const Picture &picture);
    QString pictureTag(const Item &item);
    QString textCss(const TextStyle &style) const;
    QString paraCss(const ParaStyle &style) const;

    // Both are references, so the document and the options must outlive the writer.
    const RichDocument &m_document;
    const HtmlWriteOptions &m_options;
    QString m_out;
    // Maps Picture::key() to the src already written for that picture.
    QHash<QString, QString> m_files;
    // Base names in use in the picture folder, in lower case and without extension, so that names
    // differing only in case count as the same on every file system.
    QSet<QString> m_taken;
    bool m_takenScanned = false;
    // The lists open at this point of the output, outermost first: the list style number, and
    // whether the list was opened as <ol>, which closeLists() needs to write the matching end tag.
    QList<std::pair<int, bool>> m_openLists;
};

QString HtmlWriter::textCss(const TextStyle &style) const
{
    QString css = QStringLiteral("font-family:'%1'; font-size:%2pt;").arg(style.fontName).arg(style.size);
    if (style.bold)
        css += QStringLiteral(" font-weight:bold;");
    if (style.italic)
        css += QStringLiteral(" font-style:italic;");
    // Both decorations go into a single declaration, because a second text-decoration in the same
    // rule would replace the first.
    if (style.underline || style.strikeOut)
        css += QStringLiteral(" text-decoration:%1;")
                   .arg(style.underline && style.strikeOut ? QStringLiteral("underline line-through")
                            : style.underline              ? QStringLiteral("underline")
                                                           : QStringLiteral("line-through"));
    // An invalid color writes nothing, so the text takes the color of what surrounds it.
    if (style.color.isValid())
        css += QStringLiteral(" color:%1;").arg(cssColor(style.color));
    if (style.backColor.isValid())
        css += QStringLiteral(" background-color:%1;").arg(cssColor(style.backColor));
    if (style.script == ScriptPosition::Superscript)
        css += QStringLiteral(" vertical-align:super;");
    else if (style.script == ScriptPosition::Subscript)
        css += QStringLiteral(" vertical-align:sub;");
    return css;
}

QString HtmlWriter::paraCss(const ParaStyle &style) const
{
    // Indexed by the numeric value of the alignment, so the order here must follow the enum.
    static const char *const aligns[] = {"left", "center", "right", "justify"};
    // The margin shorthand runs top, right, bottom, left, which is why the right indent comes
    // before the space after.
    QString css = QStringLiteral("text-align:%1; margin:%2px %3px %4px %5px;")
                      .arg(QLatin1String(aligns[int(style.alignment)]))
                      .arg(style.spaceBefore)
                      .arg(style.rightIndent)
                      .arg(style.spaceAfter)
                      .arg(style.leftIndent);
    if (style.firstIndent)
        css += QStringLiteral(" text-indent:%1px;").arg(style.firstIndent);
    // Percent spacing of 100 is left out and the browser's normal line height applies. AtLeast and
    // Exactly both become a fixed pixel height, so the difference between them does not survive in
    // the page.
    switch (style.lineSpacingKind) {
    case LineSpacingKind::Percent:
        if (style.lineSpacing != 100)
            css += QStringLiteral(" line-height:%1%;").arg(style.lineSpacing);
        break;
    case LineSpacingKind::AtLeast:
    case LineSpacingKind::Exactly:
        css += QStringLiteral(" line-height:%1px;").arg(style.lineSpacing);
        break;
    }
    if (style.backColor.isValid())
        css += QStringLiteral(" background-color:%1;").arg(cssColor(style.backColor));
    // The line is described once and then attached to each visible side. The padding belongs to
    // the border and is written only with it, even when some sides are hidden.
    if (style.border.style != BorderStyle::None) {
        const ParaBorder &b = style.border;
        const QString line
            = QStringLiteral("%1px %2 %3")
                  .arg(b.width)
                  .arg(b.style == BorderStyle::Single ? QStringLiteral("solid") : QStringLiteral("double"))
                  .arg(b.color.isValid() ? cssColor(b.color) : QStringLiteral("black"));
        if (b.visibleTop)
            css += QStringLiteral(" border-top:") + line + u';';
        if (b.visibleBottom)
            css += QStringLiteral(" border-bottom:") + line + u';';
        if (b.visibleLeft)
            css += QStringLiteral(" border-left:") + line + u';';
        if (b.visibleRight)
            css += QStringLiteral(" border-right:") + line + u';';
        css += QStringLiteral(" padding:%1px %2px %3px %4px;")
                   .arg(b.offsets.top)
                   .arg(b.offsets.right)
                   .arg(b.offsets.bottom)
                   .arg(b.offsets.left);
    }
    return css;
}

// Returns the src for a picture and writes its file on first use. The order matters: look up the
// key, settle the bytes and format, make the folder, pick a free name, write, and only then
// remember the src, so a failed write leaves no entry behind.
QString HtmlWriter::pictureSource(const Picture &picture)
{
    const QString key = picture.key();
    const auto found = m_files.constFind(key);
    if (found != m_files.constEnd())
        return *found;
    QByteArray bytes = picture.data();
    QByteArray format = picture.format();
    if (format == "jpeg")
        format = "jpg";
    // Formats outside this list are converted to PNG. If no image can be made from the data, a
    // placeholder of the picture's size takes its place, so the page keeps its layout.
    if (format != "png" && format != "jpg" && format != "gif" && format != "bmp") {
        const QImage image = picture.image();
        bytes = (image.isNull() ? Picture::placeholder(picture.size()) : Picture::fromImage(image)).data();
        format = "png";
    }
    QDir folder(m_options.pictureFolder);
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        throw FormatError(tr("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder.absolutePath())));
    // The folder is listed once per writer; names given out later are added by hand below. With
    // img1.png and IMG2.jpg present, the first new picture is img3.
    if (!m_takenScanned) {
        for (const QFileInfo &info : folder.entryInfoList(QDir::Files))
            m_taken.insert(info.completeBaseName().toLower());
        m_takenScanned = true;
    }
    // A number is taken whatever the extension of the file that has it.
    QString name;
    for (int n = 1;; ++n) {
        name = m_options.picturePrefix + QString::number(n);
        if (!m_taken.contains(name.toLower()))
            break;
    }
    m_taken.insert(name.toLower());
    const QString path = folder.filePath(name + u'.' + QString::fromLatin1(format));
    QFile file(path);
    // A short write counts as a failure too, so the byte count is compared and not just checked
    // for an error.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw FormatError(tr("The picture %1 cannot be written.").arg(QDir::toNativeSeparators(path)));
    // Without an HTML folder there is nothing to be relative to, and the path is used as built
    // from the picture folder.
    const QString source = m_options.htmlFolder.isEmpty() ? path : QDir(m_options.htmlFolder).relativeFilePath(path);
    m_files.insert(key, source);
    return source;
}

QString HtmlWriter::pictureTag(const Item &item)
{
    QString tag = QStringLiteral("<img src=\"%1\"").arg(escaped(pictureSource(item.picture)));
    const QSize natural = item.picture.size();
    // Width and height fall back to the natural size separately: an item 200 wide with height 0
    // and a 100 by 50 picture gives width 200 and height 50.
    if (m_options.pictureSizes) {
        tag += QStringLiteral(" width=\"%1\" height=\"%2\"")
                   .arg(item.width > 0 ? item.width : natural.width())
                   .arg(item.height > 0 ? item.height : natural.height());
    }
    switch (item.vAlign) {
    case VAlign::Baseline:
        break;
    case VAlign::Middle:
    case VAlign::AbsMiddle:
        tag += QStringLiteral(" style=\"vertical-align:middle\"");
        break;
    case VAlign::AbsTop:
        tag += QStringLiteral(" style=\"vertical-align:top\"");
        break;
    case VAlign::AbsBottom:
        tag += QStringLiteral(" style=\"vertical-align:bottom\"");
        break;
    case VAlign::Left:
        // Floating pictures carry the old align attribute as well as the style, for readers that
        // do not handle float.
        tag += QStringLiteral(" style=\"float:left\" align=\"left\"");
        break;
    case VAlign::Right:
        tag += QStringLiteral(" style=\"float:right\" align=\"right\"");
        break;
    }
    return tag + u'>';
}

void HtmlWriter::run(const Item &item)
{
    const TextStyles &styles = m_document.styles().textStyles;
    // An item with a style number outside the table is written with style 0, so its class still
    // names a rule whenever the document has text styles.
    const int styleNo = styles.isValid(item.textStyle) ? item.textStyle : 0;
    // Text is a link only when its style is a hyperlink style and the tag is not empty; underlined
    // or colored text alone gets no anchor. A hot picture, further down, gets one whatever its
    // style or tag.
    const bool link = styles.count() > 0 && styles.at(styleNo).hyperlink && !item.tag.isEmpty();
    // The callback runs for every item that comes through here, not only for links, so it must
    // cope with plain text and with an empty tag.
    const QString target = m_options.hyperlinkTarget ? m_options.hyperlinkTarget(item) : item.tag;
    switch (item.kind) {
    case ItemKind::Text:
    case ItemKind::Tab: {
        QString text = item.kind == ItemKind::Tab ? QStringLiteral("\t") : item.text;
        text = escaped(text);
        // U+2028 is a line break inside a paragraph. It is replaced after escaping, as the <br>
        // would otherwise be escaped itself and show up as text.
        text.replace(QChar(0x2028), QStringLiteral("<br>"));
        if (item.kind == ItemKind::Tab)
            text = QStringLiteral("<span style=\"white-space:pre\">\t</span>");
        if (link)
            m_out += QStringLiteral("<a class=\"t%1\" href=\"%2\">%3</a>").arg(styleNo).arg(escaped(target), text);
        else
            m_out += QStringLiteral("<span class=\"t%1\">%2</span>").arg(styleNo).arg(text);
        return;
    }
    case ItemKind::Picture:
        m_out += pictureTag(item);
        return;
    case ItemKind::HotPicture:
        m_out += QStringLiteral("<a href=\"%1\">%2</a>").arg(escaped(target), pictureTag(item));
        return;
    case ItemKind::CheckBox:
        m_out += item.checked ? QStringLiteral("<input type=\"checkbox\" checked disabled>")
                              : QStringLiteral("<input type=\"checkbox\" disabled>");
        return;
    // Nothing to write inline: paragraph() expresses a marker through its list tags, and part()
    // handles breaks and tables on their own.
    case ItemKind::ListMarker:
    case ItemKind::Break:
    case ItemKind::Table:
        return;
    }
}

// Closes from the innermost list outwards until keepLevels remain. With 0 all are closed; when no
// more than keepLevels are open it does nothing.
void HtmlWriter::closeLists(int keepLevels)
{
    while (m_openLists.size() > keepLevels) {
        m_out += m_openLists.last().second ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
        m_openLists.removeLast();
    }
}

void HtmlWriter::paragraph(const QList<Item> &items, qsizetype first, qsizetype last)
{
    const Item &head = items.at(first);
    const QString pageBreak = head.pageBreakBefore ? QStringLiteral(" style=\"page-break-before:always\"") : QString();
    qsizetype from = first;
    QString tag = QStringLiteral("p");
    const ListStyles &lists = m_document.styles().listStyles;
    // A marker whose list style is not in the table makes an ordinary paragraph, and run() then
    // writes nothing for the marker itself.
    if (head.kind == ItemKind::ListMarker && lists.isValid(head.listStyle)) {
        const int level = head.listLevel;
        if (m_openLists.size() > level + 1
            || (m_openLists.size() == level + 1 && m_openLists.last().first != head.listStyle))
            closeLists(level);
        // One list is opened for each missing level, taking its kind from the same level of the
        // style. A level 2 marker with no list open therefore opens three lists, for levels 0, 1
        // and 2.
        while (m_openLists.size() < level + 1) {
            const ListLevel definition = lists.at(head.listStyle).level(int(m_openLists.size()));
            const bool numbered = definition.kind != ListKind::Bullet;
            // Indexed by the list kind, so the order must follow the enum. The empty first entry
            // stands for the bullet, which takes the <ul> branch and does not use it.
            static const char *const types[] = {"", "1", "a", "A", "i", "I"};
            m_out += numbered ? QStringLiteral("<ol type=\"%1\">\n").arg(QLatin1String(types[int(definition.kind)]))
                              : QStringLiteral("<ul>\n");
            m_openLists.append({head.listStyle, numbered});
        }
        tag = QStringLiteral("li");
        // The <li> stands for the marker, so the items to write start after it.
        ++from;
    } else {
        closeLists(0);
    }
    m_out += QStringLiteral("<%1 class=\"p%2\"%3>").arg(tag).arg(head.paraStyle).arg(pageBreak);
    for (qsizetype i = from; i < last; ++i)
        run(items.at(i));
    m_out += QStringLiteral("</%1>\n").arg(tag);
}

// The sign carries the unit: 120 gives 120px, -50 gives 50%, and -150 is capped at 100%. Zero
// gives nothing and leaves the width to the browser.
static QString widthCss(int bestWidth)
{
    if (bestWidth > 0)
        return QStringLiteral("width:%1px;").arg(bestWidth);
    if (bestWidth < 0)
        return QStringLiteral("width:%1%;").arg(qMin(100, -bestWidth));
    return {};
}

// The item must hold a table, as the pointer is followed unchecked; part() calls this only for
// items of kind Table. Open lists are closed first, so the table stands outside them and its cells
// start with an empty m_openLists.
void HtmlWriter::table(const Item &item)
{
    closeLists(0);
    const Table &table = *item.table();
    const TableProperties &p = table.properties();
    QString style = widthCss(p.bestWidth);
    if (p.color.isValid())
        style += QStringLiteral(" background-color:%1;").arg(cssColor(p.color));
    if (p.borderColor.isValid())
        style += QStringLiteral(" border-color:%1;").arg(cssColor(p.borderColor));
    if (item.pageBreakBefore)
        style += QStringLiteral(" page-break-before:always;");
    m_out += QStringLiteral("<table border=\"%1\" cellspacing=\"%2\" cellpadding=\"%3\" style=\"%4\">\n")
                 .arg(p.borderWidth)
                 .arg(qMax(p.cellHSpacing, p.cellVSpacing))
                 .arg(p.cellPadding)
                 .arg(style.trimmed());
    for (int r = 0; r < table.rowCount(); ++r) {
        m_out += QStringLiteral("<tr>");
        for (int c = 0; c < table.columnCount(); ++c) {
            const TableCell *cell = table.cell(r, c);
            // A null cell is a slot covered by the span of another cell. It gets no <td>, because
            // the rowspan or colspan already fills that place and an extra cell would push the row
            // to the right.
            if (!cell)
                continue;
            QString attributes;
            if (cell->rowSpan > 1)
                attributes += QStringLiteral(" rowspan=\"%1\"").arg(cell->rowSpan);
            if (cell->colSpan > 1)
                attributes += QStringLiteral(" colspan=\"%1\"").arg(cell->colSpan);
            QString cellStyle = widthCss(cell->bestWidth);
            if (cell->color.isValid())
                cellStyle += QStringLiteral(" background-color:%1;").arg(cssColor(cell->color));
            static const char *const valigns[] = {"", "top", "middle", "bottom"};
            if (cell->vAlign != CellVAlign::Default)
                cellStyle += QStringLiteral(" vertical-align:%1;").arg(QLatin1String(valigns[int(cell->vAlign)]));
            // Cell borders are written side by side only when they have a width. Hidden sides get
            // an explicit none, which keeps the border attribute of the table from drawing them.
            if (p.cellBorderWidth > 0) {
                const QString border
                    = QStringLiteral("%1px solid %2")
                          .arg(p.cellBorderWidth)
                          .arg(p.cellBorderColor.isValid() ? cssColor(p.cellBorderColor) : QStringLiteral("gray"));
                const QString none = QStringLiteral("none");
                cellStyle += QStringLiteral(" border-left:%1; border-top:%2; border-right:%3; border-bottom:%4;")
                                 .arg(cell->visibleLeft ? border : none, cell->visibleTop ? border : none,
                                      cell->visibleRight ? border : none, cell->visibleBottom ? border : none);
            }
            if (!cellStyle.isEmpty())
                attributes += QStringLiteral(" style=\"%1\"").arg(cellStyle.trimmed());
            m_out += QStringLiteral("<td%1>").arg(attributes);
            // A cell is written like a small document of its own. Its lists are closed before
            // </td>, or they would run on into the next cell.
            part(cell->items);
            closeLists(0);
            m_out += QStringLiteral("</td>");
        }
        m_out += QStringLiteral("</tr>\n");
    }
    m_out += QStringLiteral("</table>\n");
}

// Tables and breaks form a group of their own, even when the item after them does not start a new
// paragraph.
static bool standsAlone(const Item &item)
{
    return item.kind == ItemKind::Table || item.kind == ItemKind::Break;
}

// Collects items until a group ends and then writes the group by the kind of its first item. For
// text, text, table, text the groups are items 0 to 1, item 2 and item 3. An empty list writes
// nothing.
void HtmlWriter::part(const QList<Item> &items)
{
    qsizetype first = 0;
    // The loop runs one step past the last index to write the final group. The size test comes
    // first in the condition, so at(i) is not called with that index.
    for (qsizetype i = 1; i <= items.size(); ++i) {
        if (i != items.size() && !items.at(i).newParagraph && !standsAlone(items.at(i))
            && !standsAlone(items.at(i - 1)))
            continue;
        const Item &head = items.at(first);
        if (head.kind == ItemKind::Table) {
            table(head);
        } else if (head.kind == ItemKind::Break) {
            closeLists(0);
            const QColor color = head.lineColor.isValid() ? head.lineColor : QColor(Qt::black);
            m_out += QStringLiteral("<hr style=\"border:none; border-top:%1px %2 %3; height:0\">\n")
                         .arg(head.lineWidth)
                         .arg(head.lineStyle == BreakStyle::Dotted       ? QStringLiteral("dotted")
                                  : head.lineStyle == BreakStyle::Dashed ? QStringLiteral("dashed")
                                                                         : QStringLiteral("solid"))
                         .arg(cssColor(color));
        } else {
            paragraph(items, first, i);
        }
        first = i;
    }
}

QString HtmlWriter::write()
{
    // The body comes first, so its pictures take the lower numbers and the background picture,
    // written further down, gets the next one unless it already occurs in the text.
    part(m_document.items());
    closeLists(0);
    const QString body = std::exchange(m_out, QString());

    const StyleSheet &styles = m_document.styles();
    QString css;
    // The class numbers are the indexes of the style tables, the same numbers that run() and
    // paragraph() put on their elements.
    for (int i = 0; i < styles.textStyles.count(); ++i)
        css += QStringLiteral(".t%1 { %2 }\n").arg(i).arg(textCss(styles.textStyles.at(i)));
    for (int i = 0; i < styles.paraStyles.count(); ++i)
        css += QStringLiteral(".p%1 { %2 }\n").arg(i).arg(paraCss(styles.paraStyles.at(i)));

    const DocumentLayout &layout = m_document.layout();
    QString bodyStyle = QStringLiteral("margin:%1px %2px %3px %4px;")
                            .arg(layout.topMargin)
                            .arg(layout.rightMargin)
                            .arg(layout.bottomMargin)
                            .arg(layout.leftMargin);
    if (layout.color.isValid())
        bodyStyle += QStringLiteral(" background-color:%1;").arg(cssColor(layout.color));
    // The style alone is not enough: without a picture no background image is written, and none of
    // the placement rules either.
    if (layout.backgroundStyle != BackgroundStyle::NoBitmap && !layout.backgroundPicture.isNull()) {
        bodyStyle += QStringLiteral(" background-image:url('%1');").arg(pictureSource(layout.backgroundPicture));
        switch (layout.backgroundStyle) {
        case BackgroundStyle::NoBitmap:
            break;
        case BackgroundStyle::Stretched:
            bodyStyle += QStringLiteral(" background-size:100% 100%; background-attachment:fixed;");
            break;
        case BackgroundStyle::Tiled:
            bodyStyle += QStringLiteral(" background-attachment:fixed;");
            break;
        // No extra rules are needed, since a CSS background repeats and scrolls with the page by
        // default.
        case BackgroundStyle::TiledAndScrolled:
            break;
        case BackgroundStyle::Centered:
            bodyStyle += QStringLiteral(
                " background-repeat:no-repeat; background-position:center; background-attachment:fixed;");
            break;
        case BackgroundStyle::TopLeft:
            bodyStyle += QStringLiteral(
                " background-repeat:no-repeat; background-position:left top; background-attachment:fixed;");
            break;
        case BackgroundStyle::TopRight:
            bodyStyle += QStringLiteral(
                " background-repeat:no-repeat; background-position:right top; background-attachment:fixed;");
            break;
        case BackgroundStyle::BottomLeft:
            bodyStyle += QStringLiteral(
                " background-repeat:no-repeat; background-position:left bottom; background-attachment:fixed;");
            break;
        case BackgroundStyle::BottomRight:
            bodyStyle += QStringLiteral(
                " background-repeat:no-repeat; background-position:right bottom; background-attachment:fixed;");
            break;
        }
    }
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                          "<style>\n%2</style>\n</head>\n<body style=\"%3\">\n%4</body>\n</html>\n")
        .arg(escaped(m_options.title), css, bodyStyle, body);
}

} // namespace

QString Html::write(const RichDocument &document, const HtmlWriteOptions &options)
{
    return HtmlWriter(document, options).write();
}

// The options are taken by value because the folders are set here. The HTML folder is replaced
// whatever the caller gave; the picture folder only when it is empty. Pictures are written inside
// write(), before the page is opened.
void Html::save(const RichDocument &document, const QString &filePath, HtmlWriteOptions options)
{
    options.htmlFolder = QFileInfo(filePath).absolutePath();
    if (options.pictureFolder.isEmpty())
        options.pictureFolder = options.htmlFolder;
    const QByteArray html = write(document, options).toUtf8();
    // QSaveFile writes to a temporary file and replaces the target in commit(), so an existing
    // page stays as it was when any step fails.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(html) != html.size() || !file.commit())
        throw FormatError(
            tr("The file %1 cannot be written: %2").arg(QDir::toNativeSeparators(filePath), file.errorString()));
}

namespace {

// Headings as a browser shows them: bold, in these multiples of the body
// size. Qt's reader only marks them with a size step that the styles do not
// keep; a rule of the default sheet gives them a size of their own, which the
// page's own rules and style attributes still override. Sizes are kept in
// half points, as RTF stores them.
QString headingStyleSheet(double bodySize)
{
    static constexpr double Scale[] = {2.0, 1.5, 1.17, 1.0, 0.83, 0.67};
    QString sheet;
    for (int level = 1; level <= 6; ++level) {
        // Doubling, rounding and halving gives the nearest half point: for an 11pt body h3 is
        // 12.87pt, doubled 25.74, rounded 26, so 13pt.
        const double size = qRound(bodySize * Scale[level - 1] * 2) / 2.0;
        sheet += QStringLiteral("h%1 { font-size: %2pt; font-weight: bold; }\n").arg(level).arg(size);
    }
    // Qt gives the smallest heading no margins of its own: those of h5.
    sheet += QStringLiteral("h6 { margin-top: 12px; margin-bottom: 4px; }\n");
    // Deleted and struck-out text as a browser shows it: Qt's reader knows
    // only <s>.
    sheet += QStringLiteral("s, del, strike { text-decoration: line-through; }\n");
    return sheet;
}

} // namespace

// The folder, the picture import and the default sheet are set before setHtml(), because Qt
// applies a default sheet only to HTML read after it was set. Heading sizes are based on text
// style 0 of the new document, or on a default TextStyle when it has none.
RichDocument Html::read(const QString &html, const QString &baseFolder, const PictureImport &importPicture)
{
    TextDocument document;
    document.setResourceFolder(baseFolder);
    document.setPictureImport(importPicture);
    const TextStyles &textStyles = document.styles().textStyles;
    document.setDefaultStyleSheet(headingStyleSheet(textStyles.count() > 0 ? textStyles.at(0).size : TextStyle().size));
    document.setHtml(html);
    RichDocument result = document.toRichDocument();
    result.deleteUnusedStyles();
    return result;
}

RichDocument Html::readFile(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(
            tr("The file %1 cannot be read: %2").arg(QDir::toNativeSeparators(filePath), file.errorString()));
    const QByteArray bytes = file.readAll();
    // Qt looks for a byte order mark or a charset in the page's meta tag. When it offers no
    // encoding the bytes are read as UTF-8.
    auto encoding = QStringConverter::encodingForHtml(bytes);
    QString html = encoding ? QStringDecoder(*encoding).decode(bytes) : QString::fromUtf8(bytes);
    // Relative picture names are looked up from the folder of the file. No importer is passed on.
    return read(html, QFileInfo(filePath).absolutePath());
}

} // namespace richtext
