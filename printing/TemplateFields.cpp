/*
 * Translates the placeholders of print templates between fixed English field names and the
 * captions of the user's language, and checks them for validity. A placeholder is a non-empty text
 * item carrying the title, field name or field value tag; the walks also descend into table cells.
 * TemplateFieldNames and a context's FieldCaptions are parallel lists matched by position, so
 * their orders must agree. The style sheet for templates is built here too, and its order fixes
 * the numbers that TemplateFieldTextStyle returns.
 */
#include "printing/TemplateFields.h"

#include "platform/richtext/RichDocument.h"
#include "shell/Localization_functions.h"

#include <functional>

using richtext::Item;
using richtext::ItemKind;
using richtext::RichDocument;
using richtext::Table;
using richtext::TextStyle;

namespace {

bool isPlaceholderTag(const QString &tag)
{
    return tag == QLatin1String(ReportTitleTag) || tag == QLatin1String(FieldNameTag)
        || tag == QLatin1String(FieldValueTag);
}

bool isFieldTag(const QString &tag)
{
    return tag == QLatin1String(FieldNameTag) || tag == QLatin1String(FieldValueTag);
}

// A text item with text: the only items whose tag is looked at.
bool counts(const Item &item)
{
    return item.kind == ItemKind::Text && !item.text.isEmpty();
}

using ItemEdit = std::function<void(Item &)>;

// Declared ahead because editItems and editTable call each other, which is how tables nested in
// cells are reached.
void editTable(Table &table, const ItemEdit &edit);

void editItems(QList<Item> &items, const ItemEdit &edit)
{
    for (Item &item : items) {
        // A table item without a table object falls through to counts, which rejects it for its
        // kind.
        if (item.kind == ItemKind::Table && item.table())
            editTable(*item.table(), edit);
        else if (counts(item))
            edit(item);
    }
}

void editTable(Table &table, const ItemEdit &edit)
{
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            if (richtext::TableCell *cell = table.cell(row, column))
                editItems(cell->items, edit);
}

// The returned edit holds the context by reference and must not outlive it; the callers below use
// it up within one call.
ItemEdit converter(const TemplateFieldContext &context,
                   QString (*convert)(const TemplateFieldContext &, const QString &, const QString &))
{
    return [&context, convert](Item &item) { item.text = convert(context, item.text, item.tag); };
}

// Walks the items in document order and returns the first fault, so later ones show up after that
// one is corrected.
std::optional<TemplateFault> validateItems(const TemplateFieldContext &context, const QList<Item> &items,
                                           bool headerOrFooter)
{
    for (const Item &item : items) {
        if (item.kind == ItemKind::Table && item.table()) {
            if (auto fault = ValidateTemplateTable(context, *item.table()))
                return fault;
            continue;
        }
        if (!counts(item))
            continue;
        // The place is tested before the text: a field value with a valid caption is refused here
        // all the same.
        if (headerOrFooter && item.tag == QLatin1String(FieldValueTag))
            return TemplateFault{TemplateFault::FieldValueInHeaderOrFooter, {}};
        if (isPlaceholderTag(item.tag))
            if (auto fault = ValidateTemplateField(context, item.text, item.tag))
                return fault;
    }
    return std::nullopt;
}

} // namespace

// The position in this list is the key between name and caption. Adding or moving a name needs the
// same change in ReportCaptionList.
const QStringList &TemplateFieldNames()
{
    static const QStringList names{QStringLiteral("Title"),      QStringLiteral("Diary"),
                                   QStringLiteral("Date"),       QStringLiteral("Modified"),
                                   QStringLiteral("Category"),   QStringLiteral("Attachment"),
                                   QStringLiteral("Voice Diary")};
    return names;
}

QStringList ReportCaptionList()
{
    const QString diary = GetLanguageString(QStringLiteral("Common"), QStringLiteral("Diary"), QStringLiteral("Diary"));
    // The report title comes first, then seven captions in the order of TemplateFieldNames.
    // "Diary" stands twice, as the title and as the second field, and some captions differ from
    // their names even in English, such as "Multimedia Diary" for "Voice Diary".
    return {diary,
            GetLanguageString(QStringLiteral("Toolbars"), QStringLiteral("Title"), QStringLiteral("Title")),
            diary,
            GetLanguageString(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Date"), QStringLiteral("Date")),
            GetLanguageString(QStringLiteral("Common"), QStringLiteral("Modified"), QStringLiteral("Modified")),
            GetLanguageString(QStringLiteral("Common"), QStringLiteral("Categories"), QStringLiteral("Categories")),
            GetLanguageString(QStringLiteral("Common"), QStringLiteral("Attachments"), QStringLiteral("Attachments")),
            GetLanguageString(QStringLiteral("Common"), QStringLiteral("Multimedia Diary"),
                              QStringLiteral("Multimedia Diary"))};
}

TemplateFieldContext DiaryReportFieldContext()
{
    const QStringList captions = ReportCaptionList();
    // Owner 0 is what lets the two conversions work; for another owner they return the text as it
    // is. first() is the title, mid(1) the seven field captions.
    return {0, captions.first(), captions.mid(1)};
}

// Finds the caption's row and returns the name in the same row: "Categories" is at row 4 and gives
// "Category". The comparison is exact, the first of two equal captions wins, and a text without a
// match comes back unchanged.
QString FieldCaptionToName(const TemplateFieldContext &context, const QString &text, const QString &tag)
{
    if (context.TemplateOwnerID != 0)
        return text;
    if (tag == QLatin1String(ReportTitleTag))
        return TemplateFieldNames().at(1);
    if (isFieldTag(tag)) {
        const qsizetype row = context.FieldCaptions.indexOf(text);
        if (row >= 0 && row < TemplateFieldNames().size())
            return TemplateFieldNames().at(row);
    }
    return text;
}

// The way back, by row again: "Attachment" at row 5 gives the caption "Attachments". The size test
// covers a context with fewer captions than names; such a name stays as it is.
QString FieldNameToCaption(const TemplateFieldContext &context, const QString &text, const QString &tag)
{
    if (context.TemplateOwnerID != 0)
        return text;
    if (tag == QLatin1String(ReportTitleTag))
        return context.ReportTitleCaption;
    if (isFieldTag(tag)) {
        const qsizetype row = TemplateFieldNames().indexOf(text);
        if (row >= 0 && row < context.FieldCaptions.size())
            return context.FieldCaptions.at(row);
    }
    return text;
}

void NeutralizeTemplateFields(const TemplateFieldContext &context, RichDocument &document)
{
    editItems(document.items(), converter(context, FieldCaptionToName));
}

void LocalizeTemplateFields(const TemplateFieldContext &context, RichDocument &document)
{
    editItems(document.items(), converter(context, FieldNameToCaption));
}

void NeutralizeTableTemplateFields(const TemplateFieldContext &context, Table &table)
{
    editTable(table, converter(context, FieldCaptionToName));
}

void LocalizeTableTemplateFields(const TemplateFieldContext &context, Table &table)
{
    editTable(table, converter(context, FieldNameToCaption));
}

QString TemplateFault::message() const
{
    switch (kind) {
    case EmptyName:
        return GetMessageString(QStringLiteral("Print templates message1"),
                                QStringLiteral("Template Name cannot be empty."));
    case FieldValueInHeaderOrFooter:
        return GetMessageString(QStringLiteral("Print templates message2"),
                                QStringLiteral("You cannot put Field Value into the Report Header or Footer."));
    case InvalidValue:
        // Leaves the switch for the shared return below, which adds the offending text, as in
        // "Invalid value: Datum".
        break;
    }
    return GetMessageString(QStringLiteral("Print templates message3"), QStringLiteral("Invalid value"))
        + QStringLiteral(": ") + text;
}

std::optional<TemplateFault> ValidatePrintTemplate(const TemplateFieldContext &context, const TemplateParts &parts)
{
    if (parts.name.isEmpty())
        return TemplateFault{TemplateFault::EmptyName, {}};
    // The flag marks the parts that may not hold a field value. Parts are checked in this order
    // after the name, and a null part is skipped.
    const std::pair<const RichDocument *, bool> order[]
        = {{parts.header, true}, {parts.details, false}, {parts.footer, true}};
    for (const auto &[document, headerOrFooter] : order)
        if (document)
            if (auto fault = validateItems(context, document->items(), headerOrFooter))
                return fault;
    return std::nullopt;
}

// The title must match its caption exactly, while field captions match regardless of letter case,
// so "date" passes for "Date". A text with another tag is valid.
std::optional<TemplateFault> ValidateTemplateField(const TemplateFieldContext &context, const QString &text,
                                                   const QString &tag)
{
    bool valid = true;
    if (tag == QLatin1String(ReportTitleTag))
        valid = text == context.ReportTitleCaption;
    else if (isFieldTag(tag))
        valid = context.FieldCaptions.contains(text, Qt::CaseInsensitive);
    if (valid)
        return std::nullopt;
    return TemplateFault{TemplateFault::InvalidValue, text};
}

std::optional<TemplateFault> ValidateTemplateTable(const TemplateFieldContext &context, const Table &table)
{
    // Goes row by row, and validateItems comes back here for a table inside a cell.
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            if (const richtext::TableCell *cell = table.cell(row, column))
                if (auto fault = validateItems(context, cell->items, false))
                    return fault;
    return std::nullopt;
}

richtext::StyleSheet TemplateStyleSheet()
{
    richtext::StyleSheet sheet = richtext::StyleSheet::standard();
    // The standard text styles are dropped so that numbering starts at 0 with the styles added
    // below; the rest of the standard sheet is kept.
    sheet.textStyles.clear();
    // Returns a reference into the list, which the next append may move, so finish with it before
    // adding another style.
    auto add = [&](const char *name, const char *font, double size, QColor color, QColor back) -> TextStyle & {
        TextStyle style;
        style.name = QString::fromLatin1(name);
        style.fontName = QString::fromLatin1(font);
        style.size = size;
        style.color = color;
        style.backColor = back;
        sheet.textStyles.append(style);
        return sheet.textStyles[sheet.textStyles.count() - 1];
    };
    // The order gives the numbers: 0 normal text, 1 title, 2 field name, 3 keywords, then 4 and 5
    // for the two link styles.
    add("Normal text", "MS Sans Serif", 8, QColor(), QColor());
    TextStyle &title = add("Report Title", "Arial", 14, QColor(3, 126, 226), QColor(255, 215, 215));
    title.bold = true;
    title.italic = true;
    add("Field Name", "Arial", 10, QColor(Qt::black), QColor(221, 237, 211)).bold = true;
    add("Keywords", "Arial", 10, QColor(Qt::black), QColor(209, 237, 255));
    for (auto [name, color] : {std::pair{"Jump 1", QColor(43, 94, 196)}, std::pair{"Jump 2", QColor(0, 128, 0)}}) {
        TextStyle &jump = add(name, "Arial", 10, color, QColor());
        jump.underline = true;
        jump.hyperlink = true;
    }
    return sheet;
}

int TemplateFieldTextStyle(const QString &tag)
{
    if (tag == QLatin1String(ReportTitleTag))
        return 1;
    if (tag == QLatin1String(FieldNameTag))
        return 2;
    // Field values take the "Keywords" style; an empty or unknown tag gets 0, the normal text.
    return tag == QLatin1String(FieldValueTag) ? 3 : 0;
}
