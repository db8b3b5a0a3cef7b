/*
 * Corrects the entry links of copied records one document at a time. The new IDs of the map are
 * cut into batches, each batch is read with one query, and every entry's document is loaded,
 * walked through its items and nested tables, and stored again if it held a link. Each store is a
 * transaction of its own, so a failure costs one entry and not the pass. The map must be complete
 * beforehand, because a link whose target is missing from it is turned into plain text for good.
 */
#include "exchange/EntryLinks.h"

#include "platform/fb/Fb.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "records/TreeLoading.h"
#include "shell/Helpers.h"

#include <QProgressBar>

using richtext::Item;
using richtext::ItemKind;
using richtext::StyleSheet;

// The returned function keeps the bare pointer, so the bar must outlive it. A fresh bar with the
// range 0 to 100 reads -1; its first step gives max(-1, 0) + 1 = 1.
EntryLinkProgress StepProgressBar(QProgressBar *bar)
{
    return [bar] {
        if (!bar)
            return;
        // A bar that was never set reads one below its minimum.
        bar->setValue(qMax(bar->value(), bar->minimum()) + 1);
        // Paints at once, without waiting for the event loop, which a long pass may not return to.
        bar->repaint();
    };
}

QString EntryLinkFailureCaption(const EntryLinkFailure &failure)
{
    const QString title = ShownTitle(failure.title);
    // Without a valid date the title stands alone, and without both the ID is all that is left, as
    // in "ID 42".
    if (!failure.date.isValid())
        return title.isEmpty() ? QStringLiteral("ID %1").arg(failure.id) : title;
    const QString date = EntryDateCaption(failure.date);
    return title.isEmpty() ? date : QStringLiteral("%1 (%2)").arg(title, date);
}

QList<EntryLinkFailure> RemapDatabaseEntryLinks(const EntryLinkDiary &diary, const EntryLinkProgress &progress,
                                                const IdMap &recordMap)
{
    QList<EntryLinkFailure> failures;
    QList<qint64> batch;
    batch.reserve(EntryLinkBatchSize);
    const auto &pairs = recordMap.Pairs();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        batch.append(pairs.at(i).second);
        // The second condition flushes the incomplete last batch: 2500 pairs give batches of 1000,
        // 1000 and 500. An empty map runs no query.
        if (batch.size() == EntryLinkBatchSize || i == pairs.size() - 1) {
            failures += RemapImportedLinks(batch, diary, progress, recordMap);
            batch.clear();
        }
    }
    return failures;
}

QList<EntryLinkFailure> RemapDatabaseEntryLinks(const EntryLinkDiary &diary, QProgressBar *progressBar,
                                                const IdMap &recordMap)
{
    return RemapDatabaseEntryLinks(diary, StepProgressBar(progressBar), recordMap);
}

// Three IDs give "?,?,?". A count of zero would give "IN ()", which is not valid SQL, so the
// caller returns early on an empty list.
static QString BatchQuery(qsizetype count)
{
    QStringList marks(count, QStringLiteral("?"));
    return QStringLiteral("Select ID, Type, Title, Diary_Date, Diary_Data from Diary where ID IN (%1)")
        .arg(marks.join(u','));
}

QList<EntryLinkFailure> RemapImportedLinks(const QList<qint64> &ids, const EntryLinkDiary &diary,
                                           const EntryLinkProgress &progress, const IdMap &recordMap)
{
    QList<EntryLinkFailure> failures;
    if (ids.isEmpty())
        return failures;
    fb::Statement query(diary.readTransaction, BatchQuery(ids.size()));
    for (qsizetype i = 0; i < ids.size(); ++i)
        query.setParam(int(i), ids.at(i));
    query.open();
    while (query.next()) {
        const QByteArray data = query.value(QStringLiteral("DIARY_DATA")).toByteArray();
        // Only rows of type 1 with a document are rewritten; the others merely step the progress.
        if (query.value(QStringLiteral("TYPE")).toInt() == 1 && !data.isEmpty()) {
            const qint64 id = query.value(QStringLiteral("ID")).toLongLong();
            QString message;
            // The write runs in the other transaction, so its commit or rollback does not end the
            // one this query is still reading in.
            if (RemapEntryLinks(id, data, diary.writeTransaction, recordMap, &message) == EntryLinkWrite::Failed)
                failures.append({id, query.value(QStringLiteral("TITLE")).toString(),
                                 query.value(QStringLiteral("DIARY_DATE")).toDateTime(), message});
        }
        if (progress)
            progress();
    }
    return failures;
}

bool MayHoldEntryLinks(const QByteArray &diaryData)
{
    if (diaryData.isEmpty())
        return false;
    // sizeof counts the terminating zero, hence the 1 taken off: the 8 bytes of the prefix are
    // searched for. A hit may also be ordinary text, so true means only that the document has to
    // be loaded.
    return !richtext::NativeStream::looksLikeNative(diaryData)
        || diaryData.contains(QByteArrayView(EntryLinkPrefix, sizeof(EntryLinkPrefix) - 1));
}

EntryLinkWrite RemapEntryLinks(qint64 id, const QByteArray &diaryData, fb::Transaction &writeTransaction,
                               const IdMap &recordMap, QString *message)
{
    if (!MayHoldEntryLinks(diaryData))
        return EntryLinkWrite::NotNeeded;
    richtext::RichDocument document = richtext::NativeStream::load(diaryData);
    if (!RemapDocumentLinks(document, recordMap))
        return EntryLinkWrite::NotNeeded;
    try {
        fb::Statement command(writeTransaction,
                              QStringLiteral("UPDATE Diary SET Diary_Data = :Diary_Data where ID = :ID"));
        command.setParam(QStringLiteral("Diary_Data"), richtext::NativeStream::save(document));
        command.setParam(QStringLiteral("ID"), id);
        writeTransaction.start();
        command.execute();
        // Committed per document, so entries already written stay written when a later one fails.
        writeTransaction.commit();
        return EntryLinkWrite::Written;
    } catch (const vcl::Exception &error) {
        // The error may have come before start, while the statement was being prepared or bound,
        // and then there is nothing to roll back.
        if (writeTransaction.isActive())
            writeTransaction.rollback();
        if (message)
            *message = error.message();
        return EntryLinkWrite::Failed;
    }
}

bool IsEntryLink(const Item &item)
{
    return item.kind == ItemKind::Text && !item.text.isEmpty()
        && item.tag.startsWith(QLatin1String(EntryLinkPrefix), Qt::CaseSensitive);
}

// The items of one level: the document's top level or one cell.
static bool RemapItemsLinks(StyleSheet &styles, QList<Item> &items, const IdMap &recordMap)
{
    bool found = false;
    for (Item &item : items) {
        if (IsEntryLink(item)) {
            RemapItemLink(styles, item, recordMap);
            found = true;
        } else if (item.kind == ItemKind::Table) {
            // The call stands before "|| found" on purpose: the other way round, a link found
            // earlier would short-circuit it and leave this table's links unchanged.
            found = RemapTableLinks(styles, item, recordMap) || found;
        }
    }
    return found;
}

bool RemapDocumentLinks(richtext::RichDocument &document, const IdMap &recordMap)
{
    return RemapItemsLinks(document.styles(), document.items(), recordMap);
}

bool RemapTableLinks(StyleSheet &styles, Item &tableItem, const IdMap &recordMap)
{
    richtext::Table *table = tableItem.table();
    if (!table)
        return false;
    bool found = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            // A covered position gives no cell and is skipped. As above, the call comes first so
            // that every cell is visited.
            if (richtext::TableCell *cell = table->cell(row, column))
                found = RemapItemsLinks(styles, cell->items, recordMap) || found;
        }
    }
    return found;
}

// With 12 mapped to 57, "12" gives 57, "0" gives 0, and an unmapped "99" gives nothing, which
// removes the link.
static std::optional<qint64> NewLinkId(const QString &rest, const IdMap &recordMap)
{
    if (const auto mapped = recordMap.Find(rest))
        return mapped;
    if (rest == QLatin1String("0"))
        return 0;
    if (rest == QLatin1String("-1"))
        return -1;
    return std::nullopt;
}

void RemapItemLink(StyleSheet &styles, Item &item, const IdMap &recordMap)
{
    // Cuts off the 8 characters of the prefix, so "ZedovAR-12" leaves "12". The item must have
    // passed IsEntryLink.
    const QString rest = item.tag.mid(int(sizeof(EntryLinkPrefix)) - 1);
    if (const auto newId = NewLinkId(rest, recordMap)) {
        item.tag = QLatin1String(EntryLinkPrefix) + QString::number(*newId);
        return;
    }
    // Works on a copy, since other items may use the same style and must keep their look. An index
    // outside the sheet falls back to a default style.
    richtext::TextStyle plain
        = styles.textStyles.isValid(item.textStyle) ? styles.textStyles.at(item.textStyle) : richtext::TextStyle();
    // The automatic text colour is the window-text colour.
    plain.color = QColor();
    plain.underline = false;
    plain.hyperlink = false;
    item.textStyle = styles.textStyles.findOrAppend(plain, item.textStyle);
    // Without its tag the item no longer counts as an entry link in a later pass.
    item.tag.clear();
}
