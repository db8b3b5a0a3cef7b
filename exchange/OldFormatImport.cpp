/*
 * Copies an old-format diary into the open one, giving every copied record a new ID.
 * CopyOldDatabase sets the order: categories come first, because entries carry category IDs, then
 * the record tree, then favorites and entry links, which need the map from old record IDs to new
 * ones. The tree and favorites copies each work level by level and call themselves with a folder's
 * old and new ID, so a parent is stored before its children name it as owner. Writes go through
 * inTransactions, apart from attachment rows, which join the transaction already opened for their
 * entry.
 */
#include "exchange/OldFormatImport.h"

#include "database/Databases.h"
#include "editor/DocumentDefaults.h"
#include "exchange/CopyStatements.h"
#include "platform/fb/Fb.h"
#include "platform/jet/OldFormatSource.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichDocument.h"
#include "records/MarkerList.h"
#include "records/RecordQueries.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

using diarycopy::CategoryInsert;
using diarycopy::EntryInsert;
using diarycopy::FolderInsert;
// ImportAttachmentsFromOldDatabase binds no description, so it needs this variant. Bound as a
// reference, so the text itself is not read during static initialisation.
const QString &AttachmentInsert = diarycopy::AttachmentInsertWithoutDescription;

// The new ID comes back through RETURNING because the favorites inside the folder need it as their
// Owner_ID.
const QString FavoriteFolderInsert
    = QStringLiteral("INSERT into Favorites (ID, Owner_ID, Type, Sort_No, Title, User_ID) VALUES (NEXT VALUE FOR "
                     "G_FAVORITES_ID, :Owner_ID, :Type,:Sort_No, :Title, :User_ID) RETURNING ID");

// Nothing is filed under a link, so its new ID is not asked for.
const QString FavoriteLinkInsert
    = QStringLiteral("INSERT into Favorites (ID, Owner_ID, Type, Sort_No, Title, Link, User_ID) VALUES (NEXT VALUE "
                     "FOR G_FAVORITES_ID, :Owner_ID, :Type,:Sort_No, :Title, :Link, :User_ID)");

// The administrator row, the only user of a local diary.
constexpr int FavoritesUserId = 1;

// Goes through DatabasesDM on each call, so the data module must exist before the import functions
// run.
DiaryConnection &connection()
{
    return DatabasesDM->connection;
}

// Called while another exception is being handled. A rollback that throws is swallowed here, or it
// would take the place of the error about to be rethrown.
void rollbackIfActive(fb::Transaction &transaction)
{
    try {
        if (transaction.isActive())
            transaction.rollback();
    } catch (const vcl::Exception &) {
        // The transaction went with its connection.
    }
}

// Runs one write step; on any error the step's transactions are rolled back
// before the error goes on.
template<typename Step> void inTransactions(std::initializer_list<fb::Transaction *> transactions, Step &&step)
{
    // The start calls belong inside the try: when the second transaction fails to start, the first
    // is already active and has to be rolled back.
    try {
        for (fb::Transaction *t : transactions)
            t->start();
        step();
        // Commits follow the list order. A transaction that has committed is no longer active, so
        // after a failure the rollback touches those still open.
        for (fb::Transaction *t : transactions)
            t->commit();
    } catch (...) {
        for (fb::Transaction *t : transactions)
            rollbackIfActive(*t);
        // Rethrows the original object, so callers can still tell fb::Error from other exceptions.
        throw;
    }
}

// Both arguments are evaluated before the call, so the conversion passed as the second one runs
// for a null value too; its result is then dropped.
QVariant nullable(const jet::OldValue &value, const QVariant &present)
{
    return value.isNull() ? QVariant() : present;
}

// An empty value is written as NULL, not as a blob of zero bytes.
QVariant bytesOrNull(const jet::OldValue &value)
{
    return value.isEmpty() ? QVariant() : QVariant(value.toBytes());
}

// The user named as creator and modifier of copied records; favorites take FavoritesUserId
// instead. Text that is no number gives 0.
qlonglong currentUser()
{
    return DatabasesDM->rights.CurrentUserID.toLongLong();
}

// The category lines of an old entry in the new IDs; null when none is left.
QVariant remappedCategories(const jet::OldValue &value, const IdMap &categoryMap)
{
    if (value.isEmpty())
        return {};
    // Takes all three kinds of line end and drops blank lines: "3\r\n7\r\n" gives the list 3, 7.
    QStringList ids = value.toText().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
    // Works on the list in place. With 3 mapped to 12 and 7 mapped to 0, the list becomes 12, 0,
    // and the next step leaves 12.
    RemapIdList(categoryMap, ids);
    // A category that could not be written is mapped to 0: its entries lose
    // the marker rather than being shown under "No Category".
    ids.removeAll(QStringLiteral("0"));
    // When the last ID has gone, the column gets NULL instead of a marker list without members.
    if (ids.isEmpty())
        return {};
    return WriteMarkerList(QLatin1Char('c'), ids);
}

// An old document in the current stream with its pictures as JPEG, and its
// plain text.
std::pair<QByteArray, QString> convertedDocument(const QByteArray &stored)
{
    richtext::RichDocument document = richtext::NativeStream::load(stored);
    // Changes the document in place, so it has to come before the save. The stream and the plain
    // text are then taken from the same document and stay in step.
    ConvertPicturesToJpeg(document);
    return {richtext::NativeStream::save(document), richtext::PlainText::text(document)};
}

// Whether an old record has attached files and recordings. A row whose
// [Type] is no number arrives as an attached file, so it counts as one:
// otherwise an entry with only such rows would lose them.
std::pair<bool, bool> attachmentFlags(const jet::OldTable &attachments, const QString &oldId)
{
    bool hasAttachment = false;
    bool hasMultimedia = false;
    // The flags are only ever switched on, so row order does not matter and an entry can end up
    // with both.
    for (const jet::OldRow *row : jet::SelectOldRows(attachments, {{QStringLiteral("OwnerID"), {oldId}}})) {
        bool isNumber = false;
        const jet::OldValue &type = attachments.value(*row, QStringLiteral("Type"));
        (void)type.toInteger(&isNumber);
        const QString text = type.toText();
        // Type "2" sets the first flag and "0" or "1" the second; text such as "abc" counts as an
        // attachment through isNumber. Any other number sets neither.
        hasAttachment = hasAttachment || text == QLatin1String("2") || !isNumber;
        hasMultimedia = hasMultimedia || text == QLatin1String("0") || text == QLatin1String("1");
    }
    return {hasAttachment, hasMultimedia};
}

// The rule of an entry link's target: the root and "Deleted Items" stay, a
// copied record gets its new ID, anything else leaves no link.
QString remappedFavoriteLink(const QString &link, const IdMap &recordMap)
{
    const QString prefix = QString::fromLatin1(EntryLinkPrefix);
    // Links that do not point at an entry pass unchanged. An old link that is empty also leaves
    // here, still empty, and the caller drops it.
    if (!link.startsWith(prefix))
        return link;
    const QString rest = link.mid(prefix.size());
    // With 57 mapped to 1204, prefix + "57" becomes prefix + "1204". The map is asked before the
    // two fixed IDs, so a copied record takes precedence over them.
    if (const std::optional<qint64> newId = recordMap.Find(rest))
        return prefix + QString::number(*newId);
    if (rest == QLatin1String("0") || rest == QLatin1String("-1"))
        return link;
    // The empty result is the signal for ImportFavoritesFromOldDatabase to leave the favorite out.
    return {};
}

} // namespace

// Gathers what CopyOldDatabase needs to choose its path, so it has to run first and its result be
// handed on.
OldFormatInfo ProbeOldDatabase(jet::OldFormatSource &source)
{
    OldFormatInfo info;
    const QStringList tables = source.tableNames();
    // These name comparisons respect letter case: a table or column spelled differently counts as
    // absent.
    info.HasCategoriesTable = tables.contains(QStringLiteral("Categories"));
    info.HasFavoritesTable = tables.contains(QStringLiteral("Favorites"));
    const jet::OldTable &diary = source.table(QStringLiteral("Diary"));
    for (const jet::OldColumn &column : diary.columns)
        info.HasSortNoColumn = info.HasSortNoColumn || column.name == QLatin1String("SortNo");
    info.RowCount = int(jet::CountOldRows(diary));
    return info;
}

void ImportCategoriesFromOldDatabase(jet::OldFormatSource &source, IdMap &categoryMap)
{
    // Pairs left from an earlier import would send old IDs to the wrong categories.
    categoryMap.Clear();
    DiaryConnection &c = connection();
    const jet::OldTable &table = source.table(QStringLiteral("Categories"));
    // Matches are sought among the categories loaded before the copy. Rows inserted by this loop
    // do not enter the cache here; CopyOldDatabase reloads it when appending.
    const CategoriesCache &cache = DatabasesDM->categories;
    // On an empty table MAX yields NULL, which converts to 0, so the first inserted category gets
    // R_No 1.
    int rNo = FirstValue(c.readTransaction, QStringLiteral("Select MAX(R_No) from Categories")).toInt();
    for (const jet::OldRow &row : table.rows) {
        const QString oldId = table.value(row, QStringLiteral("ID")).toText();
        const QString name = table.value(row, QStringLiteral("Name")).toText();
        const qint64 color = table.value(row, QStringLiteral("Color")).toInteger();
        // -1 means undecided and keeps the search going. It cannot be 0, which is a result of its
        // own: the category could not be written.
        int result = -1;
        // ids and records run in parallel, so index i names the same category in both. The first
        // match ends the loop.
        for (qsizetype i = 0; i < cache.ids.size() && result < 0; ++i)
            if (cache.records.at(i).Name == name && cache.records.at(i).Color == color)
                result = cache.ids.at(i).toInt();
        if (result < 0) {
            try {
                inTransactions({&c.categoriesTransaction}, [&] {
                    fb::Statement insert(c.categoriesTransaction, CategoryInsert);
                    insert.setParam(QStringLiteral("Name"), name);
                    insert.setParam(QStringLiteral("Color"), color);
                    // The number is spent even if the insert then fails: after a failure with 8,
                    // the next category gets 9.
                    insert.setParam(QStringLiteral("R_No"), ++rNo);
                    insert.execute();
                    // If the commit after this line fails, the catch below replaces the ID with 0.
                    result = insert.value(0).toInt();
                });
            } catch (const fb::Error &) {
                // By now the transaction is rolled back and the copy goes on without this
                // category. Exceptions other than fb::Error are not caught and end the import.
                result = 0;
            }
        }
        categoryMap.Add(oldId, result);
    }
}

// Handles one level in two passes: the first writes the children of oldParentId and collects the
// folders among them, the second calls this function for each collected folder. A parent without
// rows ends the recursion.
void ImportTreeFromOldDatabase(jet::OldFormatSource &source, const QString &oldParentId, const QString &newParentId,
                               IdMap &recordMap, const OldTreeCopy &copy)
{
    DiaryConnection &c = connection();
    const jet::OldTable &diary = source.table(QStringLiteral("Diary"));
    const QString attachmentTable = copy.newerOldFormat ? QStringLiteral("Attachments") : QStringLiteral("Attached");
    // The result holds pointers into the table of the source, so that table must stay in place
    // while the loop runs, also across the later calls of source.table.
    const std::vector<const jet::OldRow *> rows = jet::SelectOldRows(
        diary, {{QStringLiteral("OwnerID"), {oldParentId}}}, copy.hasSortNo ? QStringLiteral("SortNo") : QString());
    // Taken once per call, so the folders written on one level share the same moment.
    const QDateTime copyMoment = QDateTime::currentDateTime();
    const qlonglong user = currentUser();
    // The older generation is renumbered even when it has SortNo; the old numbers then still
    // decide the reading order.
    const bool continueNumbers = copy.appendToExisting || !copy.newerOldFormat;
    // Folders and entries are counted apart. An empty optional means that no number of that kind
    // has been given out on this level.
    std::optional<qint64> folderNo;
    std::optional<qint64> entryNo;
    // Call it once per written row, since it advances the counter. If GetMaxSortNo returns 5, the
    // level gets 5, 6, 7: the returned number is used as it is, and the database is asked once per
    // kind. Without continuing and without SortNo the level gets 0, 1, 2.
    auto nextSortNo = [&](std::optional<qint64> &running, int kind, const jet::OldRow &row) {
        if (continueNumbers || !copy.hasSortNo) {
            running = running ? *running + 1 : (continueNumbers ? GetMaxSortNo(newParentId, kind) : 0);
            return *running;
        }
        return qint64(diary.value(row, QStringLiteral("SortNo")).toInteger());
    };
    QList<std::pair<QString, qint64>> folders;
    for (const jet::OldRow *row : rows) {
        const QString oldId = diary.value(*row, QStringLiteral("ID")).toText();
        const QString title = diary.value(*row, QStringLiteral("Title")).toText();
        // Only type 0 is a folder; whatever else the column holds is copied as an entry.
        if (diary.value(*row, QStringLiteral("Type")).toText() == QLatin1String("0")) {
            const qint64 sortNo = nextSortNo(folderNo, 0, *row);
            qint64 newId = 0;
            inTransactions({&c.diaryTransaction}, [&] {
                fb::Statement insert(c.diaryTransaction, FolderInsert);
                insert.setParam(QStringLiteral("Owner_ID"), newParentId.toLongLong());
                insert.setParam(QStringLiteral("Created"), copyMoment);
                insert.setParam(QStringLiteral("Modified"), copyMoment);
                // Deleted and Deleted_By are filled together under the recycle bin and stay NULL
                // elsewhere. Folders take the moment of the copy, entries their modification date.
                insert.setParam(QStringLiteral("Deleted"), copy.inRecycleBin ? QVariant(copyMoment) : QVariant());
                insert.setParam(QStringLiteral("Created_By"), user);
                insert.setParam(QStringLiteral("Modified_By"), user);
                insert.setParam(QStringLiteral("Deleted_By"), copy.inRecycleBin ? QVariant(user) : QVariant());
                insert.setParam(QStringLiteral("Sort_No"), sortNo);
                insert.setParam(QStringLiteral("Type"), 0);
                if (copy.newerOldFormat) {
                    // The newer generation keeps its own folder image and index. A null index
                    // stays NULL rather than turning into a converted number.
                    const jet::OldValue &index = diary.value(*row, QStringLiteral("FImageIndex"));
                    insert.setParam(QStringLiteral("FImage"), bytesOrNull(diary.value(*row, QStringLiteral("FImage"))));
                    insert.setParam(QStringLiteral("FImage_Index"), nullable(index, index.toInteger()));
                } else {
                    // For the older generation no image is read; each folder gets the fixed index.
                    insert.setParam(QStringLiteral("FImage"), QVariant());
                    insert.setParam(QStringLiteral("FImage_Index"), 1);
                }
                insert.setParam(QStringLiteral("Title"), title);
                insert.execute();
                newId = insert.value(0).toLongLong();
            });
            // Kept for the second pass; newId is valid here because the transaction has been
            // committed.
            folders.append({oldId, newId});
            recordMap.Add(oldId, newId);
            if (copy.progress)
                copy.progress();
            continue;
        }
        const qint64 sortNo = nextSortNo(entryNo, 1, *row);
        const jet::OldTable &attachments = source.table(attachmentTable);
        // The flags fill two columns of the entry and also decide below whether its attachment
        // rows are read at all.
        const auto [hasAttachment, hasMultimedia] = attachmentFlags(attachments, oldId);
        // Without a category map the column stays NULL, because the old IDs mean nothing in the
        // open diary.
        const QVariant category = copy.newerOldFormat && copy.categoryMap
            ? remappedCategories(diary.value(*row, QStringLiteral("Category")), *copy.categoryMap)
            : QVariant();
        QVariant diaryData;
        QVariant diaryText;
        const jet::OldValue &stored = diary.value(*row, QStringLiteral("DiaryData"));
        // Conversion is done before the transactions start: a document that cannot be loaded
        // throws with nothing open, and picture work does not hold them. Without a stored document
        // both columns stay NULL.
        if (!stored.isEmpty()) {
            const auto [data, text] = convertedDocument(stored.toBytes());
            diaryData = data;
            diaryText = text;
        }
        const jet::OldValue &modifiedValue = diary.value(*row, QStringLiteral("Modified"));
        QDateTime modified = modifiedValue.isEmpty() ? QDateTime() : modifiedValue.toDateTime();
        // An empty or unreadable date falls back to the moment of the copy. The value also serves
        // as Created, since no creation date is read from the old row.
        if (!modified.isValid())
            modified = copyMoment;
        const jet::OldValue &date = diary.value(*row, QStringLiteral("D_Date"));
        // Both transactions are open for the whole step, so a failing attachment row takes its
        // entry back with it.
        inTransactions({&c.diaryTransaction, &c.attachmentsTransaction}, [&] {
            fb::Statement insert(c.diaryTransaction, EntryInsert);
            insert.setParam(QStringLiteral("Owner_ID"), newParentId.toLongLong());
            insert.setParam(QStringLiteral("Users"), QVariant());
            insert.setParam(QStringLiteral("Created"), modified);
            insert.setParam(QStringLiteral("Modified"), modified);
            insert.setParam(QStringLiteral("Deleted"), copy.inRecycleBin ? QVariant(modified) : QVariant());
            insert.setParam(QStringLiteral("Created_By"), user);
            insert.setParam(QStringLiteral("Modified_By"), user);
            insert.setParam(QStringLiteral("Deleted_By"), copy.inRecycleBin ? QVariant(user) : QVariant());
            insert.setParam(QStringLiteral("Sort_No"), sortNo);
            insert.setParam(QStringLiteral("Type"), 1);
            insert.setParam(QStringLiteral("Has_Attachment"), hasAttachment);
            insert.setParam(QStringLiteral("Has_Multimedia"), hasMultimedia);
            insert.setParam(QStringLiteral("Title"), title);
            insert.setParam(QStringLiteral("Diary_Data"), diaryData);
            insert.setParam(QStringLiteral("Diary_Text"), diaryText);
            // A missing diary date stays NULL; unlike Modified it gets no substitute.
            insert.setParam(QStringLiteral("Diary_Date"), nullable(date, date.toDateTime()));
            insert.setParam(QStringLiteral("Category"), category);
            insert.execute();
            const qint64 newId = insert.value(0).toLongLong();
            recordMap.Add(oldId, newId);
            if (hasAttachment || hasMultimedia)
                ImportAttachmentsFromOldDatabase(source, attachmentTable, oldId, QString::number(newId));
        });
        if (copy.progress)
            copy.progress();
    }
    // copy is handed down unchanged, so the recycle-bin flag and the numbering rule hold for the
    // whole subtree.
    for (const auto &[oldId, newId] : std::as_const(folders))
        ImportTreeFromOldDatabase(source, oldId, QString::number(newId), recordMap, copy);
}

void ImportAttachmentsFromOldDatabase(jet::OldFormatSource &source, const QString &tableName, const QString &oldOwnerId,
                                      const QString &newOwnerId)
{
    DiaryConnection &c = connection();
    const jet::OldTable &table = source.table(tableName);
    // One statement serves all rows of the record, hence the clearing of its parameters at the
    // start of each round.
    fb::Statement insert(c.attachmentsTransaction, AttachmentInsert);
    for (const jet::OldRow *row : jet::SelectOldRows(table, {{QStringLiteral("OwnerID"), {oldOwnerId}}})) {
        bool isNumber = false;
        const qint64 type = table.value(*row, QStringLiteral("Type")).toInteger(&isNumber);
        const QByteArray info = table.value(*row, QStringLiteral("Info")).toBytes();
        insert.clearParams();
        insert.setParam(QStringLiteral("Owner_ID"), newOwnerId.toLongLong());
        insert.setParam(QStringLiteral("Name"), table.value(*row, QStringLiteral("Name")).toText());
        // Must agree with attachmentFlags, which counts a row without a numeric type as an
        // attached file.
        insert.setParam(QStringLiteral("Type"), isNumber ? type : 2);
        insert.setParam(QStringLiteral("Info_1"), info);
        insert.setParam(QStringLiteral("Info_2"), table.value(*row, QStringLiteral("Info2")).toBytes());
        // Counted from the bytes that go into Info_1; Info_2 is not included.
        insert.setParam(QStringLiteral("Att_Size"), info.size());
        // The moment of the import; no date is taken from the old row.
        insert.setParam(QStringLiteral("Att_Date"), QDateTime::currentDateTime());
        insert.execute();
    }
}

// Uses the two passes of the tree copy. recordMap has to be complete before the call, as an entry
// link whose target is not found there is dropped.
void ImportFavoritesFromOldDatabase(jet::OldFormatSource &source, const QString &oldParentId,
                                    const QString &newParentId, const IdMap &recordMap, QStringList *skipped)
{
    DiaryConnection &c = connection();
    const jet::OldTable &table = source.table(QStringLiteral("Favorites"));
    QList<std::pair<QString, qint64>> folders;
    for (const jet::OldRow *row : jet::SelectOldRows(table, {{QStringLiteral("OwnerID"), {oldParentId}}})) {
        const bool isFolder = table.value(*row, QStringLiteral("Type")).toText() == QLatin1String("0");
        const QString link = isFolder
            ? QString()
            : remappedFavoriteLink(table.value(*row, QStringLiteral("Link")).toText(), recordMap);
        // Decided before a transaction is opened. Folders have an empty link by nature and must
        // not be caught by this test.
        if (!isFolder && link.isEmpty())
            continue;
        qint64 newId = 0;
        const QString title = table.value(*row, QStringLiteral("Title")).toText();
        auto write = [&] {
            fb::Statement insert(c.favoritesTransaction, isFolder ? FavoriteFolderInsert : FavoriteLinkInsert);
            insert.setParam(QStringLiteral("Owner_ID"), newParentId.toLongLong());
            insert.setParam(QStringLiteral("Type"), isFolder ? 0 : 1);
            insert.setParam(QStringLiteral("Sort_No"), table.value(*row, QStringLiteral("SortNo")).toInteger());
            insert.setParam(QStringLiteral("Title"), title);
            // The folder statement has no such parameter, so it is bound for links alone.
            if (!isFolder)
                insert.setParam(QStringLiteral("Link"), link);
            insert.setParam(QStringLiteral("User_ID"), FavoritesUserId);
            insert.execute();
            // Only the folder statement returns a row to read the ID from.
            if (isFolder)
                newId = insert.value(0).toLongLong();
        };
        try {
            inTransactions({&c.favoritesTransaction}, write);
        } catch (const fb::Error &) {
            // A folder that fails would leave its children without an owner, so its error ends the
            // copy. The same goes for links when the caller gave no list to report them in.
            if (isFolder || !skipped)
                throw;
            skipped->append(title);
            continue;
        }
        if (isFolder)
            folders.append({table.value(*row, QStringLiteral("ID")).toText(), newId});
    }
    for (const auto &[oldId, newId] : std::as_const(folders))
        ImportFavoritesFromOldDatabase(source, oldId, QString::number(newId), recordMap, skipped);
}

OldCopyResult CopyOldDatabase(jet::OldFormatSource &source, const OldFormatInfo &info, const OldDatabaseCopy &copy)
{
    OldCopyResult result;
    IdMap categoryMap;
    IdMap recordMap;
    OldTreeCopy tree;
    tree.hasSortNo = info.HasSortNoColumn;
    tree.appendToExisting = copy.appendToExisting;
    tree.progress = copy.progress;
    // The Categories table is the one sign by which the two generations are told apart.
    tree.newerOldFormat = info.HasCategoriesTable;
    if (info.HasCategoriesTable) {
        ImportCategoriesFromOldDatabase(source, categoryMap);
        if (copy.appendToExisting)
            DatabasesDM->LoadCategories();
        // The options keep a pointer to the local map, which lives until this function returns.
        tree.categoryMap = &categoryMap;
        ImportTreeFromOldDatabase(source, QStringLiteral("0"), QStringLiteral("0"), recordMap, tree);
        // Raised only after the main tree has been copied, since both calls read the same options
        // object.
        tree.inRecycleBin = true;
        ImportTreeFromOldDatabase(source, QStringLiteral("-1"), QStringLiteral("-1"), recordMap, tree);
        // Comes after both tree calls, so a favorite may also point at an entry in the recycle
        // bin.
        if (info.HasFavoritesTable && !copy.appendToExisting)
            ImportFavoritesFromOldDatabase(source, QStringLiteral("0"), QStringLiteral("0"), recordMap,
                                           &result.skippedFavorites);
    } else {
        // In the older generation the top level hangs under 1, while the open diary has it under
        // 0. No recycle bin and no favorites are copied from it.
        ImportTreeFromOldDatabase(source, QStringLiteral("1"), QStringLiteral("0"), recordMap, tree);
    }
    if (copy.linksStarted)
        copy.linksStarted();
    DiaryConnection &c = connection();
    // Runs last because an entry can link to a record copied after it, whose new ID was unknown at
    // the time. A missing progress callback is replaced by one that does nothing, so the pass has
    // something to call.
    result.linkFailures = RemapDatabaseEntryLinks({c.readTransaction, c.diaryTransaction},
                                                  copy.progress ? copy.progress : EntryLinkProgress([] {}), recordMap);
    return result;
}
