/*
 * Copies another diary file into the open one: its categories, then its tree of folders and
 * entries with their attachments. OpenSourceDatabase must succeed first, as it leaves the source
 * attached with a read transaction running, which ImportDiaryDatabase uses and ends. New IDs are
 * reserved for the source records before any is written, so an entry's links can be rewritten
 * while it is copied, even to a record that comes later. Each record is committed on its own, so a
 * cancel or an error keeps what was already copied. A last pass then removes links whose target
 * did not arrive.
 */
#include "database/CryptKey.h"
#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "exchange/CopyStatements.h"
#include "exchange/EntryLinks.h"
#include "exchange/IdMap.h"
#include "exchange/ImportForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "platform/vcl/MessageBox.h"
#include "records/MarkerList.h"
#include "records/RecordQueries.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTableWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Thrown when Cancel stops a diary import; the record being copied is
// rolled back first.
struct DiaryImportCancelled
{};

using diarycopy::AttachmentInsert;
using diarycopy::CategoryInsert;

// The copy's rows take the IDs reserved for them.
QString withReservedId(const QString &insert)
{
    // The insert has to bind the ID instead of drawing one from the generator: documents are
    // rewritten to the reserved IDs, so a copy stored under another ID would not be found by the
    // links to it.
    QString statement = insert;
    statement.replace(QStringLiteral("NEXT VALUE FOR G_DIARY_ID"), QStringLiteral(":ID"));
    return statement;
}

const QString FolderInsert = withReservedId(diarycopy::FolderInsert);
const QString EntryInsert = withReservedId(diarycopy::EntryInsert);

// A record that came into the source after the reservation (the source is
// attached by this program alone, so only a damaged read gives one) takes
// the generator's next value.
QVariant reservedId(const IdMap &reserved, const QString &oldId)
{
    const std::optional<qint64> id = reserved.Find(oldId);
    return id ? QVariant(*id) : QVariant();
}

// The document of a source entry with its entry links naming the copies.
QVariant remappedDocument(const QVariant &source, const IdMap &reserved)
{
    const QByteArray data = source.toByteArray();
    // A check on the raw bytes first, so that documents without links are not parsed. A document
    // is saved again only if a link in it changed; otherwise the source value goes into the copy
    // as it was read.
    if (!MayHoldEntryLinks(data))
        return source;
    richtext::RichDocument document = richtext::NativeStream::load(data);
    if (!RemapDocumentLinks(document, reserved))
        return source;
    return richtext::NativeStream::save(document);
}

DiaryConnection &connection()
{
    return DatabasesDM->connection;
}

void rollbackIfActive(fb::Transaction &transaction)
{
    // Called from error handling, so a failing rollback must not throw out of it and hide the
    // first error.
    try {
        if (transaction.isActive())
            transaction.rollback();
    } catch (const vcl::Exception &) {
        // The transaction is gone with its connection.
    }
}

// The category lines of a source entry in the IDs of the open diary; null
// when none is left.
QVariant remappedCategories(const QVariant &source, const IdMap &categoryMap)
{
    if (source.isNull() || source.toString().isEmpty())
        return {};
    QStringList ids = ReadMarkerList(source.toString());
    RemapIdList(categoryMap, ids);
    // A category that could not be written maps to 0 and names none.
    ids.removeAll(QStringLiteral("0"));
    if (ids.isEmpty())
        return {};
    return WriteMarkerList(u'c', ids);
}

// The engine that has a diary open keeps it locked: then not even a shared
// lock can be taken. The probe's own lock goes with its descriptor.
bool lockedByAnotherProcess(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as not locked, so the caller shows the engine's own
    // message.
    if (fd < 0)
        return false;
    // LOCK_NB makes the probe return at once instead of waiting for the holder. Only EWOULDBLOCK
    // means a conflicting lock; other flock errors say nothing about use. The result is taken
    // before close, which may change errno.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

bool TImportFrm::OpenSourceDatabase(const QString &path)
{
    // Tries to attach with an empty key first and asks for a key only when the engine's error
    // calls for one, repeating until the file opens, the user gives no key or another error comes.
    // On true the source is attached and its read transaction is active; on false the source is
    // not left open.
    DiaryConnection &c = connection();
    const fb::ConnectionParams params = c.LocalParams(path);
    QString key;
    bool refused = false;
    for (;;) {
        HandCryptKeyToClient(key);
        try {
            c.otherDiary.open(params);
            break;
        } catch (const fb::Error &error) {
            const AttachFailure failure = ClassifyAttachError(error);
            if (failure == AttachFailure::CryptKey) {
                // The first attempt has an empty key, so its failure only means that a key is
                // needed. The prompt is told of a refusal once a key that was entered has failed.
                if (!key.isEmpty())
                    refused = true;
                WipeText(key);
                key = DatabasesDM->AskCryptKey(path, refused, false);
                // An empty answer ends the attempt without a message.
                if (key.isEmpty())
                    return false;
                continue;
            }
            WipeText(key);
            // An I/O error alone does not tell a file in use from a damaged
            // one (empty, cut short): only the lock of another process does.
            if (failure == AttachFailure::InUse || (error.hasCode(fb::gds::io_error) && lockedByAnotherProcess(path))) {
                ShowDatabaseMessage(QStringLiteral("Database message10"),
                                    QStringLiteral("Database is already opened by another user. Only one user can "
                                                   "access the local database at a time."),
                                    vcl::MsgIcon::Warning);
            } else {
                vcl::MessageBox::show(error.message(), vcl::MsgIcon::Error);
            }
            return false;
        }
    }
    // The key is not needed once the file is attached, so it is wiped here as on the failing
    // paths.
    WipeText(key);
    try {
        if (!c.otherDiaryReadTransaction.isActive())
            c.otherDiaryReadTransaction.start();
    } catch (const fb::Error &error) {
        // Without a read transaction the source is of no use to the import, so it is detached
        // again before false is returned.
        c.otherDiary.close();
        vcl::MessageBox::show(error.message(), vcl::MsgIcon::Error);
        return false;
    }
    return true;
}

void TImportFrm::ImportDiaryDatabase()
{
    DiaryConnection &c = connection();
    // The row whose state the handler below sets on an error. It is reassigned when the link pass
    // begins, so a failure there marks the link row and leaves the result of the copy as it
    // stands.
    int row = AddResultRow(QFileInfo(SourceDiaryPath).fileName());
    IdMap categoryMap;
    IdMap recordMap;
    try {
        const int count = FirstValue(c.otherDiaryReadTransaction, QStringLiteral("Select COUNT(*) from Diary")).toInt();
        // Twice the record count, because the copy steps the bar once for each record and the link
        // pass is handed the same bar afterwards.
        progressBar->setRange(0, 2 * count);
        progressBar->setValue(0);
        // The progress window with Cancel; a record is copied whole or not at all.
        m_cancelled = false;
        m_recordsDone = 0;
        m_recordsTotal = count;
        startFileProgress(QFileInfo(SourceDiaryPath).fileName(), QFileInfo(SourceDiaryPath).size(), true);
        // The guard ends the progress on every way out of this block, including an exception, so
        // it has run before the handler shows its message box.
        const auto closeProgress = qScopeGuard([this] { endFileProgress(); });
        // Categories come before the records because each entry's category lines are translated
        // through categoryMap as the entry is written. The cache is reloaded afterwards to take in
        // the added ones.
        ImportCategoriesFromDatabase(categoryMap);
        DatabasesDM->LoadCategories();
        const IdMap reserved = ReserveRecordIds();
        bool cancelled = false;
        // The two top levels, 0 and -1, keep their number as parent in the open diary, while every
        // deeper parent is translated. DiaryImportCancelled unwinds the whole recursion from
        // whatever depth it is thrown and is caught here, apart from real errors, so that the link
        // pass still runs for the records already committed.
        try {
            ImportTreeFromDatabase(QStringLiteral("0"), QStringLiteral("0"), categoryMap, reserved, recordMap);
            ImportTreeFromDatabase(QStringLiteral("-1"), QStringLiteral("-1"), categoryMap, reserved, recordMap);
        } catch (const DiaryImportCancelled &) {
            cancelled = true;
        }
        if (cancelled) {
            tvResults->item(row, 1)->setText(CancelledText);
            m_failedItems << QFileInfo(SourceDiaryPath).fileName();
        } else {
            SetResultState(row, true);
        }
        // The links among what was copied point at the copies either way;
        // those to records left out lose their links.
        row = AddResultRow(AnalysingHyperlinksText);
        UnlinkUncopiedRecords(recordMap);
    } catch (const vcl::Exception &e) {
        SetResultState(row, false);
        // An error can strike between the start and the commit of a record. Rolling back both
        // transactions drops that half-written record and lets them be started again; records
        // committed earlier stay.
        rollbackIfActive(c.diaryTransaction);
        rollbackIfActive(c.attachmentsTransaction);
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
    }
    // Reached after success, cancel and a handled error alike. It ends the read transaction
    // started by OpenSourceDatabase before the source is detached.
    try {
        if (c.otherDiaryReadTransaction.isActive())
            c.otherDiaryReadTransaction.commit();
    } catch (const vcl::Exception &) {
        // Nothing was written through it.
    }
    c.otherDiary.close();
}

bool TImportFrm::recordStep()
{
    // Progress goes out in thousandths: record 3 of 8 gives 375. The product is formed in 64 bits
    // because an int would overflow beyond about two million records, and max keeps an empty total
    // from dividing by zero. The callers take false as a cancel.
    return fileStep(int(qint64(++m_recordsDone) * 1000 / std::max(1, m_recordsTotal)));
}

void TImportFrm::ImportCategoriesFromDatabase(IdMap &categoryMap)
{
    DiaryConnection &c = connection();
    const CategoriesCache &cache = DatabasesDM->categories;
    // New categories are numbered after the existing ones. In an empty table MAX is null, which
    // reads as 0, so the first one added gets 1.
    int rNo = FirstValue(c.readTransaction, QStringLiteral("Select MAX(R_No) from Categories")).toInt();
    fb::Statement source(c.otherDiaryReadTransaction, QStringLiteral("Select * from Categories"));
    source.open();
    while (source.next()) {
        const QString oldId = source.value(QStringLiteral("ID")).toString();
        const QString name = source.value(QStringLiteral("Name")).toString();
        const qint64 color = source.value(QStringLiteral("Color")).toLongLong();
        // A category with the same name and color is reused instead of added again. Both must
        // match: the same name in another color becomes a category of its own. The cache's ids and
        // records are read as parallel lists.
        int kept = -1;
        for (qsizetype i = 0; i < cache.ids.size() && kept < 0; ++i)
            if (cache.records.at(i).Name == name && cache.records.at(i).Color == color)
                kept = cache.ids.at(i).toInt();
        if (kept >= 0) {
            categoryMap.Add(oldId, kept);
            continue;
        }
        // Each category has its own transaction, so one that fails is noted as 0 and the rest
        // still go in. The 0 marks it for remappedCategories, which leaves it out of the entries.
        try {
            c.categoriesTransaction.start();
            fb::Statement insert(c.categoriesTransaction, CategoryInsert);
            insert.setParam(QStringLiteral("Name"), name);
            insert.setParam(QStringLiteral("Color"), color);
            insert.setParam(QStringLiteral("R_No"), ++rNo);
            insert.execute();
            const int newId = insert.value(0).toInt();
            c.categoriesTransaction.commit();
            categoryMap.Add(oldId, newId);
        } catch (const fb::Error &) {
            rollbackIfActive(c.categoriesTransaction);
            categoryMap.Add(oldId, 0);
        }
    }
}

IdMap TImportFrm::ReserveRecordIds()
{
    // Gives every source record its new ID in one step of the generator, in ascending order of the
    // old IDs.
    DiaryConnection &c = connection();
    QList<qint64> sourceIds;
    {
        fb::Statement source(c.otherDiaryReadTransaction, QStringLiteral("Select ID from Diary order by ID"));
        source.open();
        while (source.next())
            sourceIds.append(source.value(0).toLongLong());
    }
    IdMap reserved;
    if (sourceIds.isEmpty())
        return reserved;
    // A generator step is outside every transaction: the range stays taken
    // whatever becomes of the copy.
    const bool started = !c.commonTransaction.isActive();
    // A transaction that is already running is used as it is and left to its owner; only one
    // started here is committed here.
    if (started)
        c.commonTransaction.start();
    fb::Statement step(c.commonTransaction,
                       QStringLiteral("Select GEN_ID(G_DIARY_ID, %1) from RDB$DATABASE").arg(sourceIds.size()));
    step.open();
    const qint64 last = step.next() ? step.value(0).toLongLong() : 0;
    step.close();
    if (started)
        c.commonTransaction.commit();
    // GEN_ID returns the value after the step, which is the last ID of the range. With source IDs
    // 5, 8 and 9 and the generator at 100, it returns 103, so next starts at 103 - 3 + 1 = 101 and
    // the records get 101, 102 and 103.
    qint64 next = last - sourceIds.size() + 1;
    for (const qint64 id : std::as_const(sourceIds))
        reserved.Add(QString::number(id), next++);
    return reserved;
}

void TImportFrm::ImportTreeFromDatabase(const QString &oldParentId, const QString &newParentId,
                                        const IdMap &categoryMap, const IdMap &reserved, IdMap &recordMap)
{
    // Copies the direct children of one parent, then calls itself for each folder among them.
    // Throws DiaryImportCancelled when recordStep reports a cancel.
    DiaryConnection &c = connection();
    const qlonglong user = DatabasesDM->rights.CurrentUserID.toLongLong();
    // Folders and entries are numbered separately, each continuing from the value for the new
    // parent; the Sort_No of the source is not carried over.
    qint64 folderSortNo = GetMaxSortNo(newParentId, 0);
    qint64 entrySortNo = GetMaxSortNo(newParentId, 1);
    QList<std::pair<QString, qint64>> folders;
    fb::Statement source(c.otherDiaryReadTransaction, QStringLiteral("Select * from Diary where Owner_ID = :Owner_ID"));
    source.setParam(QStringLiteral("Owner_ID"), oldParentId.toLongLong());
    source.open();
    while (source.next()) {
        const QString oldId = source.value(QStringLiteral("ID")).toString();
        const QVariant deleted = source.value(QStringLiteral("Deleted"));
        // The copies belong to the current user, while the dates keep their source values.
        // Deleted_By is filled only when the record has a deletion date.
        const QVariant deletedBy = deleted.isNull() ? QVariant() : QVariant(user);
        if (source.value(QStringLiteral("Type")).toInt() == 0) {
            c.diaryTransaction.start();
            fb::Statement insert(c.diaryTransaction, FolderInsert);
            insert.setParam(QStringLiteral("ID"), reservedId(reserved, oldId));
            insert.setParam(QStringLiteral("Owner_ID"), newParentId.toLongLong());
            insert.setParam(QStringLiteral("Created"), source.value(QStringLiteral("Created")));
            insert.setParam(QStringLiteral("Modified"), source.value(QStringLiteral("Modified")));
            insert.setParam(QStringLiteral("Deleted"), deleted);
            insert.setParam(QStringLiteral("Created_By"), user);
            insert.setParam(QStringLiteral("Modified_By"), user);
            insert.setParam(QStringLiteral("Deleted_By"), deletedBy);
            insert.setParam(QStringLiteral("Sort_No"), folderSortNo++);
            insert.setParam(QStringLiteral("Type"), 0);
            insert.setParam(QStringLiteral("FImage"), source.value(QStringLiteral("FImage")));
            insert.setParam(QStringLiteral("FImage_Index"), source.value(QStringLiteral("FImage_Index")));
            insert.setParam(QStringLiteral("Title"), source.value(QStringLiteral("Title")));
            insert.execute();
            const qint64 newId = insert.value(0).toLongLong();
            // The cancel is checked before the commit, so the folder just inserted can still be
            // rolled back.
            if (!recordStep()) {
                c.diaryTransaction.rollback();
                throw DiaryImportCancelled();
            }
            c.diaryTransaction.commit();
            // Subfolders wait until this level has been read. Each keeps its new ID, which its
            // children need as their Owner_ID.
            folders.append({oldId, newId});
            recordMap.Add(oldId, newId);
            StepProgress();
            continue;
        }
        // An entry and its attachments are written through two transactions. Both are started even
        // for an entry without attachments, so the commits and rollbacks below can treat them as a
        // pair.
        c.diaryTransaction.start();
        c.attachmentsTransaction.start();
        fb::Statement insert(c.diaryTransaction, EntryInsert);
        insert.setParam(QStringLiteral("ID"), reservedId(reserved, oldId));
        insert.setParam(QStringLiteral("Owner_ID"), newParentId.toLongLong());
        insert.setParam(QStringLiteral("Users"), QVariant());
        insert.setParam(QStringLiteral("Created"), source.value(QStringLiteral("Created")));
        insert.setParam(QStringLiteral("Modified"), source.value(QStringLiteral("Modified")));
        insert.setParam(QStringLiteral("Deleted"), deleted);
        insert.setParam(QStringLiteral("Created_By"), user);
        insert.setParam(QStringLiteral("Modified_By"), user);
        insert.setParam(QStringLiteral("Deleted_By"), deletedBy);
        insert.setParam(QStringLiteral("Sort_No"), entrySortNo++);
        insert.setParam(QStringLiteral("Type"), 1);
        const bool hasAttachment = source.value(QStringLiteral("Has_Attachment")).toBool();
        const bool hasMultimedia = source.value(QStringLiteral("Has_Multimedia")).toBool();
        insert.setParam(QStringLiteral("Has_Attachment"), hasAttachment);
        insert.setParam(QStringLiteral("Has_Multimedia"), hasMultimedia);
        insert.setParam(QStringLiteral("Title"), source.value(QStringLiteral("Title")));
        // The links get the reserved IDs here, whether or not their targets have been written yet.
        insert.setParam(QStringLiteral("Diary_Data"),
                        remappedDocument(source.value(QStringLiteral("Diary_Data")), reserved));
        insert.setParam(QStringLiteral("Diary_Text"), source.value(QStringLiteral("Diary_Text")));
        insert.setParam(QStringLiteral("Diary_Date"), source.value(QStringLiteral("Diary_Date")));
        insert.setParam(QStringLiteral("Category"),
                        remappedCategories(source.value(QStringLiteral("Category")), categoryMap));
        insert.execute();
        const qint64 newId = insert.value(0).toLongLong();
        recordMap.Add(oldId, newId);
        if (hasAttachment || hasMultimedia)
            ImportAttachmentsFromDatabase(oldId, newId);
        if (!recordStep()) {
            c.diaryTransaction.rollback();
            c.attachmentsTransaction.rollback();
            throw DiaryImportCancelled();
        }
        c.diaryTransaction.commit();
        c.attachmentsTransaction.commit();
        StepProgress();
    }
    // The cursor is closed before descending, so nested folders do not each hold one open on the
    // source.
    source.close();
    for (const auto &[oldId, newId] : std::as_const(folders))
        ImportTreeFromDatabase(oldId, QString::number(newId), categoryMap, reserved, recordMap);
}

void TImportFrm::ImportAttachmentsFromDatabase(const QString &oldOwnerId, qint64 newOwnerId)
{
    // Writes through attachmentsTransaction, which the caller must have started and also commits
    // or rolls back together with the entry.
    DiaryConnection &c = connection();
    fb::Statement source(c.otherDiaryReadTransaction,
                         QStringLiteral("Select * from Attachments where Owner_ID = :Owner_ID "));
    source.setParam(QStringLiteral("Owner_ID"), oldOwnerId.toLongLong());
    source.open();
    // Diaries of an older schema have no description column.
    const bool hasDescription = source.fieldIndex(QStringLiteral("DESCRIPTION")) >= 0;
    // Prepared once and run for each attachment; clearing the parameters keeps values of the
    // previous row out of the next one.
    fb::Statement insert(c.attachmentsTransaction, AttachmentInsert);
    while (source.next()) {
        insert.clearParams();
        insert.setParam(QStringLiteral("Owner_ID"), newOwnerId);
        for (const char *column : {"Name", "Type", "Info_1", "Info_2", "Att_Size", "Att_Date"}) {
            const QString name = QString::fromLatin1(column);
            insert.setParam(name, source.value(name));
        }
        insert.setParam(QStringLiteral("Description"),
                        hasDescription ? source.value(QStringLiteral("DESCRIPTION")) : QVariant());
        insert.execute();
    }
    source.close();
}

void TImportFrm::UnlinkUncopiedRecords(const IdMap &recordMap)
{
    // The documents already name new IDs, so this map leads each copied ID to itself: 101 to 101.
    // A link to a copied record therefore stays as it is, while a link to an ID missing from the
    // map is one whose target was not copied.
    IdMap copies;
    for (const auto &[oldId, newId] : recordMap.Pairs())
        copies.Add(QString::number(newId), newId);
    RemapCopiedLinks(copies);
}

void TImportFrm::RemapCopiedLinks(const IdMap &recordMap)
{
    DiaryConnection &c = connection();
    // Takes the last row of the table as the row of the link pass, so the caller must add it just
    // before and add no other in between.
    const int row = tvResults->rowCount() - 1;
    const QList<EntryLinkFailure> failures
        = RemapDatabaseEntryLinks({c.readTransaction, c.diaryTransaction}, progressBar, recordMap);
    // The pass counts as successful only without failures; each entry that failed gets a failed
    // row of its own below.
    SetResultState(row, failures.isEmpty());
    for (const EntryLinkFailure &failure : failures)
        SetResultState(AddResultRow(EntryLinkFailureCaption(failure)), false);
}
