/*
 * Builds a printable report by merging a template's header, details and footer with diary records.
 * The header and footer go in once and the details part once per record, the records coming from a
 * chosen list or from a folder walked recursively. Each part is first imported into the shared
 * Report document, its style numbers translated, and then its tagged placeholders are replaced in
 * place. Records arrive through the OrderRecords and ReadRecords hooks, in batches. The functions
 * at the end read sort keys and rows of the Diary table in the form such hooks need.
 */
#include "printing/ReportBuild.h"

#include "database/Databases.h"
#include "editor/RichTextActions.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/NativeStream.h"
#include "platform/vcl/Color.h"
#include "printing/TemplateFields.h"
#include "records/DiaryTreeNode.h"
#include "settings/ProgramOptions.h"

#include <QLocale>

#include <algorithm>

using richtext::Item;
using richtext::ItemKind;
using richtext::RichDocument;
using richtext::Table;

// Entry 0 is the report title; the rest are field captions in the order of TemplateFieldNames(),
// shifted by one. That is why "Diary" stands here twice.
QStringList EnglishReportCaptions()
{
    return {QStringLiteral("Diary"),       QStringLiteral("Title"),           QStringLiteral("Diary"),
            QStringLiteral("Date"),        QStringLiteral("Modified"),        QStringLiteral("Categories"),
            QStringLiteral("Attachments"), QStringLiteral("Multimedia Diary")};
}

ReportBuilder::ReportBuilder(QStringList captions)
    : ReportCaptions(std::move(captions))
    , Report(richtext::StyleSheet::standard())
{}

void ReportBuilder::BuildReport(const RichDocument &header, const RichDocument &details, const RichDocument &footer)
{
    // The header must come first because AddReportHeader clears the report. Unused styles are
    // dropped once, after the last part is in, since filling placeholders can leave styles behind
    // that no item uses.
    AddReportHeader(header);
    CollectPrintRecords(details);
    AddReportFooter(footer);
    Report.deleteUnusedStyles();
}

// Style numbers mean something only within their own document. Each item's style is looked up in
// the part's sheet, found or added in the report's sheet, and the item renumbered to match. A text
// or paragraph style number that the part does not define becomes 0. The work is done on a copy,
// so the same details part can be imported again for the next record.
QList<Item> ReportBuilder::importItems(const RichDocument &part)
{
    RichDocument copy = part;
    auto &styles = Report.styles();
    copy.forEachItem([&](Item &item) {
        if (part.styles().textStyles.isValid(item.textStyle))
            item.textStyle
                = styles.textStyles.findOrAppend(part.styles().textStyles.at(item.textStyle), item.textStyle);
        else
            item.textStyle = 0;
        if (part.styles().paraStyles.isValid(item.paraStyle))
            item.paraStyle
                = styles.paraStyles.findOrAppend(part.styles().paraStyles.at(item.paraStyle), item.paraStyle);
        else
            item.paraStyle = 0;
        if (item.listStyle >= 0 && part.styles().listStyles.isValid(item.listStyle))
            item.listStyle = styles.listStyles.findOrAppend(part.styles().listStyles.at(item.listStyle));
    });
    return copy.items();
}

void ReportBuilder::AddReportHeader(const RichDocument &part)
{
    Report.clear();
    Report.items() = importItems(part);
    fillItems(Report.items(), 0, false, nullptr);
}

// Appends one part and fills only the items it added, from index first on, so text of earlier
// records is not searched again.
void ReportBuilder::addPart(const RichDocument &part, bool allowValues, const ReportRecord *record)
{
    if (part.isEmpty())
        return;
    const int first = Report.itemCount();
    QList<Item> items = importItems(part);
    if (items.first().kind == ItemKind::Table) {
        // A table stands on its own line already.
        Report.items().append(items);
    } else {
        // Every part starts on a line of its own.
        Report.addText(QString(), 0, 0, true);
        // The first item continues the empty paragraph just added, so it must not open another one
        // and takes that paragraph's style.
        items.first().newParagraph = false;
        items.first().paraStyle = 0;
        Report.items().append(items);
    }
    fillItems(Report.items(), first, allowValues, record);
    // A details part made of one table gives one table for all records.
    if (first > 0 && Report.items().at(first).kind == ItemKind::Table
        && Report.items().at(first - 1).kind == ItemKind::Table)
        TRichTextActionsDM::MergeWithPreviousTable(Report, first);
}

// Progress receives the running count, after the record is already in the report.
void ReportBuilder::AddReportDetails(const RichDocument &part, const ReportRecord &record)
{
    addPart(part, true, &record);
    ++m_added;
    if (Progress)
        Progress(m_added);
}

void ReportBuilder::AddReportFooter(const RichDocument &part)
{
    addPart(part, false, nullptr);
}

// Title and name placeholders are filled in every part, value placeholders only where allowValues
// is set; elsewhere they keep their text and tag. A replacement may change the length of the list,
// so the size is read again on each pass.
void ReportBuilder::fillItems(QList<Item> &items, int from, bool allowValues, const ReportRecord *record)
{
    for (int i = from; i < items.size(); ++i) {
        Item &item = items[i];
        if (item.kind == ItemKind::Table) {
            FillTableTemplateFields(*item.table(), allowValues, record);
            continue;
        }
        if (item.kind != ItemKind::Text || item.text.isEmpty())
            continue;
        // The result is the number of items now standing in place of the placeholder, and the loop
        // skips them all. Three categories give five items, two of them commas: i grows by 4 here
        // and by 1 in the loop. A diary entry's own items are skipped too, so tags inside it are
        // not taken for placeholders.
        if (item.tag == QLatin1String(ReportTitleTag) || item.tag == QLatin1String(FieldNameTag)
            || (allowValues && item.tag == QLatin1String(FieldValueTag)))
            i += FillTemplateField(items, i, allowValues, record) - 1;
    }
}

// Cells are filled like the top level, so tables nested in cells are reached by recursion.
void ReportBuilder::FillTableTemplateFields(Table &table, bool allowValues, const ReportRecord *record)
{
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            if (richtext::TableCell *cell = table.cell(row, column)) {
                fillItems(cell->items, 0, allowValues, record);
                // Filling a placeholder leaves at least one item, so this catches cells that had
                // none to begin with.
                if (cell->items.isEmpty())
                    cell->items.append(Item::makeText(QString()));
            }
}

// The field at position 2 takes caption 3, "Date" in the English list. An unknown field, or one
// beyond the end of a shorter caption list, shows its own name.
QString ReportBuilder::fieldCaption(const QString &name) const
{
    const int index = int(TemplateFieldNames().indexOf(name));
    return index >= 0 && index + 1 < ReportCaptions.size() ? ReportCaptions.at(index + 1) : name;
}

// Changes the style in the report's sheet and not the single item, so all items with this style
// number lose their background.
void ReportBuilder::clearHighlight(int textStyle)
{
    if (Report.styles().textStyles.isValid(textStyle))
        Report.styles().textStyles[textStyle].backColor = QColor();
}

// Replaces the placeholder at itemNo and returns how many items stand there afterwards, at least
// 1. The tag "0" marks an item as ordinary text. A value field with an unknown name is left
// untouched.
int ReportBuilder::FillTemplateField(QList<Item> &items, int itemNo, bool allowValues, const ReportRecord *record)
{
    Item &item = items[itemNo];
    const QString zero = QStringLiteral("0");
    if (item.tag == QLatin1String(ReportTitleTag)) {
        item.text = ReportCaptions.value(0);
        item.tag = zero;
        clearHighlight(item.textStyle);
        return 1;
    }
    if (item.tag == QLatin1String(FieldNameTag)) {
        item.text = fieldCaption(item.text);
        item.tag = zero;
        clearHighlight(item.textStyle);
        return 1;
    }
    if (!allowValues || !record || item.tag != QLatin1String(FieldValueTag))
        return 1;
    const QString name = item.text;
    // Kept apart because the item may be replaced by a picture before its highlight is cleared.
    const int style = item.textStyle;
    const QLocale locale;
    // The picture takes over the placeholder's place in the paragraph. Without the flag or without
    // an image, an empty text item remains.
    const auto setPicture = [&](bool has, const QImage &image) {
        item.tag = zero;
        if (has && !image.isNull()) {
            Item picture = Item::makePicture(richtext::Picture::fromImage(image));
            picture.newParagraph = item.newParagraph;
            picture.paraStyle = item.paraStyle;
            item = picture;
        } else {
            item.text.clear();
        }
    };
    if (name == QLatin1String("Title")) {
        item.text = record->Title;
    } else if (name == QLatin1String("Date")) {
        item.text = record->Diary_Date.isValid() ? locale.toString(record->Diary_Date.date(), QLocale::LongFormat)
                                                 : QString();
    } else if (name == QLatin1String("Modified")) {
        item.text
            = record->Modified.isValid() ? locale.toString(record->Modified.date(), QLocale::ShortFormat) : QString();
    } else if (name == QLatin1String("Attachment")) {
        setPicture(record->Has_Attachment, AttachmentImage);
    } else if (name == QLatin1String("Voice Diary")) {
        setPicture(record->Has_Multimedia, MultimediaImage);
    } else if (name == QLatin1String("Category")) {
        // Must precede fillCategories, which copies this style as the base for names and commas.
        clearHighlight(style);
        return fillCategories(items, itemNo, record->Category);
    } else if (name == QLatin1String("Diary")) {
        clearHighlight(style);
        // An empty entry leaves an empty text item, so the line the placeholder stood on is kept.
        if (record->Diary_Data.isEmpty()) {
            item.text.clear();
            item.tag = zero;
            return 1;
        }
        const RichDocument entry = richtext::NativeStream::load(record->Diary_Data);
        QList<Item> inserted = importItems(entry);
        if (inserted.isEmpty()) {
            item.text.clear();
            item.tag = zero;
            return 1;
        }
        // The entry's first item takes the placeholder's position in the line: after a label such
        // as "Text: " it continues that line and adopts its paragraph style. Where the placeholder
        // opened the paragraph, the entry keeps its own style. A leading table is left as it is.
        if (inserted.first().kind != ItemKind::Table) {
            inserted.first().newParagraph = item.newParagraph;
            if (!item.newParagraph)
                inserted.first().paraStyle = item.paraStyle;
        }
        // The reference item is no longer valid from here on; everything needed from it has been
        // read above.
        items.removeAt(itemNo);
        for (int k = 0; k < inserted.size(); ++k)
            items.insert(itemNo + k, inserted.at(k));
        return int(inserted.size());
    } else {
        return 1;
    }
    if (items[itemNo].kind == ItemKind::Text)
        items[itemNo].tag = zero;
    clearHighlight(style);
    return 1;
}

namespace {
// Weighs the channels by perceived brightness. Yellow (255, 255, 0) gives about 227 and gets black
// text, blue (0, 0, 255) gives about 28 and gets white.
QColor contrastText(const QColor &colour)
{
    return 0.30 * colour.red() + 0.59 * colour.green() + 0.11 * colour.blue() >= 128 ? QColor(Qt::black)
                                                                                     : QColor(Qt::white);
}
} // namespace

// Replaces the placeholder with the category names, separated by commas, each on its category's
// colour. The markers hold one category per line, with one enclosing character at either end of
// the ID: a marker of four characters yields the middle two, one of two or fewer yields nothing.
int ReportBuilder::fillCategories(QList<Item> &items, int itemNo, const QString &markers)
{
    QStringList own;
    for (const QString &line : markers.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        if (trimmed.size() > 2)
            own.append(trimmed.mid(1, trimmed.size() - 2));
    }
    // With the common order the names follow the cache, otherwise the order of the markers, where
    // a repeated ID appears twice. IDs the cache does not know are dropped in both cases.
    QList<const TCategoryRec *> categories;
    const CategoriesCache *cache = DatabasesDM ? &DatabasesDM->categories : nullptr;
    if (cache && settings::Options().commonCategoriesOrder) {
        for (int i = 0; i < cache->ids.size(); ++i)
            if (own.contains(cache->ids.at(i)))
                categories.append(&cache->records.at(i));
    } else if (cache) {
        for (const QString &id : own)
            if (const TCategoryRec *category = cache->CachedCategory(id))
                categories.append(category);
    }
    Item base = items.at(itemNo);
    // A copy, not a reference, because findOrAppend below may extend the style list while this is
    // still in use.
    const richtext::TextStyle baseStyle = Report.styles().textStyles.at(base.textStyle);
    base.tag = QStringLiteral("0");
    QList<Item> run;
    for (const TCategoryRec *category : categories) {
        if (!run.isEmpty())
            run.append(Item::makeText(QStringLiteral(", "), base.textStyle, base.tag));
        int style = base.textStyle;
        const QColor colour = vcl::ToQColor(vcl::TColor(category->Color));
        if (category->Color != vcl::clNone && colour.isValid()) {
            richtext::TextStyle coloured = baseStyle;
            coloured.backColor = colour;
            coloured.color = contrastText(colour);
            style = Report.styles().textStyles.findOrAppend(coloured);
        }
        run.append(Item::makeText(category->Name, style, base.tag));
    }
    // With no category to show, one empty item keeps the paragraph and the count of at least 1.
    if (run.isEmpty())
        run.append(Item::makeText(QString(), base.textStyle, base.tag));
    for (Item &piece : run) {
        piece.newParagraph = false;
        piece.paraStyle = base.paraStyle;
    }
    // Only the first piece may open a paragraph; the others follow on the same line.
    run.first().newParagraph = base.newParagraph;
    items.removeAt(itemNo);
    for (int k = 0; k < run.size(); ++k)
        items.insert(itemNo + k, run.at(k));
    return int(run.size());
}

// The date range, folder name and subfolder choices take effect only when a folder is printed;
// selected records are taken as listed.
void ReportBuilder::CollectPrintRecords(const RichDocument &part)
{
    if (Choices.selectedRecords)
        AddRecordsToReport(Choices.recordIds, part);
    else
        AddFolderToReport(Choices.folder, part);
}

// Adds the folder's heading, then its own entries, then each subfolder in the same way, depth
// first. The heading appears even when no entry falls within the range.
void ReportBuilder::AddFolderToReport(const TDiaryTreeNode *node, const RichDocument &part)
{
    if (!node)
        return;
    if (Choices.printFolderName) {
        Table heading(1, 2);
        auto &properties = heading.properties();
        properties.bestWidth = -100;
        properties.color = Qt::white;
        properties.borderColor = Qt::white;
        properties.cellBorderColor = Qt::white;
        properties.borderStyle = richtext::TableBorderStyle::Color;
        properties.cellBorderStyle = richtext::TableBorderStyle::Color;
        richtext::TableCell *icon = heading.cell(0, 0);
        icon->bestWidth = 20;
        const QImage image = FolderImage ? FolderImage(node) : QImage();
        if (!image.isNull())
            icon->items = {Item::makePicture(richtext::Picture::fromImage(image))};
        richtext::TableCell *name = heading.cell(0, 1);
        name->color = QColor(0xF4, 0xF4, 0xF4);
        name->vAlign = richtext::CellVAlign::Middle;
        name->items = {Item::makeText(node->Caption, 2)};
        Report.addItem(Item::makeTable(heading));
    }
    // Both ends of the date range are included.
    QList<qint64> ids;
    for (int i = 0; i < node->Count(); ++i) {
        const TDiaryTreeNode *child = node->Item(i);
        if (child->IsEntry()
            && (!Choices.useRange || (Choices.startDate <= child->Data.Date && child->Data.Date <= Choices.endDate)))
            ids.append(child->Data.ID);
    }
    AddRecordsToReport(ids, part);
    if (!Choices.includeSubfolders)
        return;
    for (int i = 0; i < node->Count(); ++i) {
        const TDiaryTreeNode *child = node->Item(i);
        // The walk ends at the first child that is not a folder or has ID -1, so it relies on the
        // subfolders standing ahead of those.
        if (!child->IsFolder() || child->Data.ID == -1)
            break;
        AddFolderToReport(child, part);
    }
}

// Sorting covers the whole list before it is cut, so the order holds across batches. Only one
// batch of records is requested at a time; with a batch size of 100, 250 IDs would be read as 100,
// 100 and 50. Without OrderRecords the given order stands.
void ReportBuilder::AddRecordsToReport(const QList<qint64> &ids, const RichDocument &part)
{
    if (ids.isEmpty() || !ReadRecords)
        return;
    const QList<qint64> ordered = OrderRecords ? OrderRecords(ids) : ids;
    for (qsizetype start = 0; start < ordered.size(); start += PrintBatchSize)
        for (const ReportRecord &record : ReadRecords(ordered.mid(start, PrintBatchSize)))
            AddReportDetails(part, record);
}

// Sorts by key and, for equal keys, by ID, so the result does not depend on the input order. An ID
// missing from sortKeys counts as having no key: with 5 for IDs 9 and 3 and nothing for 7, the
// order is 7, 3, 9.
QList<qint64> OrderPrintRecords(const QList<qint64> &ids, const QHash<qint64, QVariant> &sortKeys)
{
    QList<qint64> ordered = ids;
    std::stable_sort(ordered.begin(), ordered.end(), [&](qint64 a, qint64 b) {
        const QVariant ka = sortKeys.value(a);
        const QVariant kb = sortKeys.value(b);
        // Rows without a key go first, as the database sorts its NULLs.
        if (ka.isNull() != kb.isNull())
            return ka.isNull();
        if (!ka.isNull()) {
            const auto order = QVariant::compare(ka, kb);
            if (order != QPartialOrdering::Equivalent)
                return order == QPartialOrdering::Less;
        }
        return a < b;
    });
    return ordered;
}

namespace {
// A count of 3 gives "?,?,?", one mark for each ID bound later.
QString idPlaceholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}
} // namespace

// Keys are gathered batch by batch, which bounds the length of each IN list, but sorted once at
// the end, as sorted batches alone would not give an overall order. The column name is one of two
// fixed words; the IDs are bound as parameters. DatabasesDM must exist.
QList<qint64> ReadPrintOrder(const QList<qint64> &ids, bool manualSort)
{
    const QString key = manualSort ? QStringLiteral("Sort_No") : QStringLiteral("Diary_Date");
    QHash<qint64, QVariant> keys;
    for (qsizetype start = 0; start < ids.size(); start += PrintBatchSize) {
        const QList<qint64> batch = ids.mid(start, PrintBatchSize);
        fb::Statement query(
            DatabasesDM->connection.readTransaction,
            QStringLiteral("Select ID, %1 from Diary where ID IN (%2)").arg(key, idPlaceholders(batch.size())));
        for (qsizetype i = 0; i < batch.size(); ++i)
            query.setParam(int(i), batch.at(i));
        query.open();
        while (query.next())
            keys.insert(query.value(0).toLongLong(), query.value(1));
    }
    return OrderPrintRecords(ids, keys);
}

// All IDs go into a single IN list, so the caller limits their number and must pass at least one,
// since an empty list is not valid SQL.
QList<ReportRecord> ReadPrintRecords(const QList<qint64> &ids)
{
    QHash<qint64, ReportRecord> rows;
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select ID, Title, Diary_Date, Has_Attachment, Has_Multimedia, Diary_Data, "
                                       "Category, Modified from Diary where ID IN (%1)")
                            .arg(idPlaceholders(ids.size())));
    for (qsizetype i = 0; i < ids.size(); ++i)
        query.setParam(int(i), ids.at(i));
    query.open();
    while (query.next()) {
        ReportRecord record;
        record.Title = query.value(1).toString();
        record.Diary_Date = query.value(2).toDateTime();
        record.Has_Attachment = query.value(3).toBool();
        record.Has_Multimedia = query.value(4).toBool();
        record.Diary_Data = query.value(5).toByteArray();
        record.Category = query.value(6).toString();
        record.Modified = query.value(7).toDateTime();
        rows.insert(query.value(0).toLongLong(), record);
    }
    // SQL promises no row order for IN, so the rows are put back into the order of ids. IDs
    // without a row are left out, and a repeated ID gives its record again.
    QList<ReportRecord> ordered;
    for (qint64 id : ids)
        if (rows.contains(id))
            ordered.append(rows.value(id));
    return ordered;
}
