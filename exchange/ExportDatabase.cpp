/*
 * Copies a diary's categories, and the folders or entries chosen in the export dialog, into a new
 * Firebird file that is then renamed over the chosen path. ExportToNewDatabase runs the steps in
 * an order that matters: categories first, because entries name them by ID, then folders and
 * entries, then the links between entries, which need the finished map from old to new IDs.
 * Entries arrive from a reading thread in batches planned beforehand, and their rows go out
 * through NewDiaryWrites. An entry that fails is noted and passed over; other database failures
 * throw the unfinished file away.
 */
#include "exchange/ExportForm.h"
#include "exchange/EntryLinks.h"
#include "exchange/EntryPrefetch.h"
#include "exchange/IdMap.h"

#include "exchange/CopyStatements.h"
#include "database/Databases.h"
#include "database/DatabaseMessages.h"
#include "exchange/SelectedEntries.h"
#include "platform/fb/FbPrivate.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "records/DiaryTreeNode.h"
#include "shell/FileReplace.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QScopeGuard>

#include <functional>
#include <vector>

namespace {

using diarycopy::AttachmentInsert;
using diarycopy::CategoryInsert;
using diarycopy::EntryInsert;
using diarycopy::FolderInsert;

// The administrator row every new diary's USERS table starts with.
constexpr int AdministratorId = 1;

// Rows of the new diary per transaction.
constexpr int RowsPerCommit = 1000;
// One name is enough: the savepoints are not nested, and each is released or rolled back before
// another row sets its own.
const QString RowSavepoint = QStringLiteral("EXPORT_ROW");

// A function-local static, built on first use, so that the setter and the export reach the same
// object. It starts empty, which is why the export tests it before calling.
std::function<void(fb::Connection &)> &newDiaryOpenedHook()
{
    static std::function<void(fb::Connection &)> hook;
    return hook;
}

// A local diary file as the embedded engine's administrator: no password.
fb::ConnectionParams embeddedParams(const QString &path)
{
    fb::ConnectionParams params;
    params.protocol = fb::Protocol::Local;
    params.database = path;
    params.userName = QStringLiteral("SYSDBA");
    return params;
}

// Switches the engine's synchronous writes of a local file on or off; the
// file must not be attached by this process at the time.
void setForcedWrites(const QString &path, bool on)
{
    using namespace fb::detail;
    fb::detail::requireLocalPath(fb::Protocol::Local, path);
    Status status;
    Xpb attach(status, Firebird::IXpbBuilder::SPB_ATTACH);
    attach.string(isc_spb_user_name, QStringLiteral("SYSDBA"));
    attach.string(isc_spb_config, EmbeddedOnly);
    const auto provider = dispatcher(status);
    // The Ref owns the service interface, so a status.check() that throws further down still lets
    // it go.
    Ref<Firebird::IService> service(
        provider->attachServiceManager(status.get(), "service_mgr", attach.length(), attach.buffer()));
    status.check();
    Xpb start(status, Firebird::IXpbBuilder::SPB_START);
    start.tag(isc_action_svc_properties);
    start.string(isc_spb_dbname, path);
    // The write mode is passed as a single byte, not as text or a wider integer.
    start.bytes(isc_spb_prp_write_mode, QByteArray(1, char(on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async)));
    // This only starts the action. Returning here would let the caller open the file while the
    // service may still be working on it, hence the wait below.
    service->start(status.get(), start.length(), start.buffer());
    status.check();
    // The action has ended when the service has no more output.
    const unsigned char items[] = {isc_info_svc_line};
    std::vector<unsigned char> buffer(1024);
    for (;;) {
        service->query(status.get(), 0, nullptr, sizeof items, items, unsigned(buffer.size()), buffer.data());
        status.check();
        // A reply is the item code, a two-byte length with the low byte first, then the text. Line
        // code, 5, 0 announces five bytes of output and the loop asks again; line code, 0, 0 is an
        // empty line and ends it, as does a reply that starts with another code.
        if (buffer[0] != isc_info_svc_line || (buffer[1] == 0 && buffer[2] == 0))
            break;
    }
    service->detach(status.get());
    // A successful detach has already given the interface up, so the Ref must forget it without
    // releasing it a second time. After a failed detach the Ref still holds it and releases it as
    // usual.
    if (!status.failed())
        (void)service.release();
}

// A name for the new diary beside the target, on the same file system, so
// that it can be renamed over the target once complete.
QString besideTarget(const QString &target)
{
    // For a target "new.qlrn" the first try is ".new.qlrn.0.part", then ".new.qlrn.1.part" and so
    // on, in the target's own folder.
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        const QString name = info.dir().filePath(QStringLiteral(".%1.%2.part").arg(info.fileName()).arg(n));
        // exists() follows links and is false for one whose destination is gone, so links are
        // tested separately to keep such a name from being taken as free.
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

// A null column becomes a text value with nothing in it and other values become their text, so the
// parameter receives text in both cases.
QVariant textOrEmpty(const QVariant &value)
{
    return value.isNull() ? QVariant(QString()) : QVariant(value.toString());
}

// "c" ID ";" lines through the category map; null when the entry has none.
QVariant remappedCategories(const QVariant &category, const IdMap &categoryMap)
{
    // For "c12;\r\nc7;\r\n" the split gives "c12;" and "c7;". Dropping the first and last
    // character leaves the IDs 12 and 7, which are mapped and written back in the same form, a
    // final line break included.
    const QString text = category.toString();
    if (text.isEmpty())
        return {};
    QStringList ids;
    for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QString trimmed = line.trimmed();
        // A line needs at least its leading and closing character; a shorter one cannot hold an ID
        // and is passed over.
        if (trimmed.size() >= 2)
            ids.append(trimmed.mid(1, trimmed.size() - 2));
    }
    RemapIdList(categoryMap, ids);
    QString lines;
    for (const QString &id : std::as_const(ids))
        lines += QStringLiteral("c%1;\r\n").arg(id);
    return lines;
}

// The entries whose links could not be rewritten would name unrelated
// entries of the new diary: the copy is not complete.
QString linkFailureText(const QList<EntryLinkFailure> &failures)
{
    QStringList lines;
    for (const EntryLinkFailure &failure : failures)
        lines.append(QStringLiteral("%1 (%2): %3").arg(failure.title).arg(failure.id).arg(failure.message));
    return QStringLiteral("The links of these entries could not be rewritten in the new diary:\n")
        + lines.join(QLatin1Char('\n'));
}

void showError(QWidget *sender, const QString &message)
{
    // Without an application object the message still reaches the user, through a plain error box.
    if (auto *app = vcl::Application())
        app->handleException(sender, message);
    else
        vcl::MessageBox::show(message, vcl::MsgIcon::Error);
}

// The entries that could not be copied; the other rows are in the new diary.
QString rowFailureText(const QList<EntryLinkFailure> &failures)
{
    QStringList lines;
    // The two-argument arg() fills both places in one pass, so a "%2" inside an entry's title is
    // left as it is.
    for (const EntryLinkFailure &failure : failures)
        lines.append(QStringLiteral("%1: %2").arg(EntryLinkFailureCaption(failure), failure.message));
    return QStringLiteral("These entries could not be copied into the new diary:\n") + lines.join(QLatin1Char('\n'));
}

} // namespace

// The writes of the new diary. The file is private until it is renamed into
// place, so its rows are committed in batches; a row that fails is undone
// alone: a row of one statement by the engine's own undo of a failed
// statement, a row of several under a savepoint of its own.
class NewDiaryWrites
{
public:
    explicit NewDiaryWrites(fb::Transaction &transaction)
        : m_transaction(transaction)
    {}

    // A row of one statement.
    void row(fb::Statement &command)
    {
        // If execute() throws, end() is not reached: the failed row is not counted, and the
        // transaction stays open with the earlier rows of the batch in it.
        begin();
        command.execute();
        end();
    }
    // A row with what belongs to it; what the writes throw passes on once
    // they are undone.
    template<typename Write> void rowWithParts(Write &&write)
    {
        // A savepoint can only be set inside a running transaction, so this comes first.
        begin();
        m_transaction.savepoint(RowSavepoint);
        try {
            write();
        } catch (const vcl::Exception &) {
            // Takes back the row and the parts written so far, but leaves the earlier rows of the
            // same batch alone.
            m_transaction.rollbackToSavepoint(RowSavepoint);
            throw;
        }
        // The savepoint goes before end(), which may commit; the commit would end the transaction
        // that the savepoint belongs to.
        m_transaction.releaseSavepoint(RowSavepoint);
        end();
    }
    // Called by end() for a full batch, and by the export once more after the last row. With 2500
    // rows the commits come after 1000, after 2000, and at the end for the remaining 500.
    void commit()
    {
        m_transaction.commit();
        m_rows = 0;
    }

private:
    void begin()
    {
        // A commit ends the transaction, so the first row after one has to start the next.
        if (!m_transaction.isActive())
            m_transaction.start();
    }
    void end()
    {
        // A row with parts counts as one, however many attachments came with it.
        if (++m_rows == RowsPerCommit)
            commit();
    }

    // Not owned: the transaction must outlive this object.
    fb::Transaction &m_transaction;
    int m_rows = 0;
};

// The hook runs after the new diary is opened and before its first row is written. A
// vcl::Exception it throws ends the export like a failing copy. Setting an empty function turns it
// off.
void SetNewDiaryOpenedHookForTesting(std::function<void(fb::Connection &newDiary)> hook)
{
    newDiaryOpenedHook() = std::move(hook);
}

// Keeps one statement for each pair of transaction and SQL text, so that a recursive copy does not
// make a new one for every folder or entry. Callers share it: a result must be finished with
// before the same SQL is used again. The reference is good until m_statements is cleared, which
// has to happen before the new diary is closed.
fb::Statement &TExportFrm::statement(fb::Transaction &transaction, const QString &sql)
{
    std::unique_ptr<fb::Statement> &cached = m_statements[{&transaction, sql}];
    if (!cached)
        cached = std::make_unique<fb::Statement>(transaction, sql);
    return *cached;
}

// Runs after the copy because a link may point to an entry copied later than the one that holds
// it; only then does the map have both.
QList<EntryLinkFailure> TExportFrm::remapCopiedLinks(const IdMap &recordMap)
{
    // Only the copies whose document may hold a link are read back; the bar
    // takes the steps of the others at once. The engine checks every row it
    // reads against the whole IN list, so a batch costs about the square of
    // its size: the rows are read in batches of the copy's own size.
    DiaryConnection &c = DatabasesDM->connection;
    const EntryLinkDiary diary{c.otherDiaryReadTransaction, c.otherDiaryTransaction};
    const EntryLinkProgress step = [this] { stepProgress(); };
    // With 500 mapped rows of which 40 may hold links, 460 steps are taken here and the other 40
    // are left to the callback. The map holds folders too, so the sum can pass the bar's range;
    // flushProgress() stops at its end.
    stepProgress(int(recordMap.Pairs().size() - m_copiesWithLinks.size()));
    QList<EntryLinkFailure> failures;
    // 250 copies make batches of 100, 100 and 50. Failures are gathered over all batches, so the
    // message can name them together.
    for (qsizetype at = 0; at < m_copiesWithLinks.size(); at += ExportBatchSize)
        failures += RemapImportedLinks(m_copiesWithLinks.mid(at, ExportBatchSize), diary, step, recordMap);
    return failures;
}

// Returns true only when the new diary is in place and no entry failed. If some entries failed,
// the file still takes the target's place with the rest in it, but the result is false and the
// failures are shown.
bool TExportFrm::ExportToNewDatabase(TDiaryTreeNode *node)
{
    TDatabasesDM &dm = *DatabasesDM;
    DiaryConnection &c = dm.connection;
    const QString target = NewDiaryPath;
    const QString building = besideTarget(target);
    // The entries are read on a thread of their own from here on, while the
    // new file is made and written.
    const bool selectedOnly = selectedRecordsRadioButton->isChecked();
    // Read once and used both for the batches the reader prepares and for the copy itself, so the
    // two cannot differ.
    const QStringList selectedIds = selectedOnly ? SelectedEntryIds() : QStringList();
    // These batches must have the order and the grouping in which ExportRecordsToDatabase later
    // asks for them; both sides cut their lists with IdBatches and the same size.
    QList<QList<qint64>> batches;
    if (selectedOnly)
        batches = IdBatches(selectedIds, ExportBatchSize);
    else if (node)
        collectEntryBatches(node, includeSubfoldersCheckBox->isChecked(), batches);
    m_prefetch = std::make_unique<EntryPrefetch>(c.diary.params(), batches);
    // The reader stops, and lets its attachment go, however the export ends.
    const auto stopReading = qScopeGuard([this] { m_prefetch.reset(); });
    try {
        // A refusal gives a fixed warning, while an exception brings its own message and whatever
        // was made of the file is removed.
        if (!dm.CreateDatabase(QStringLiteral("Local"), QString(), building, false)) {
            ShowDatabaseMessage(QStringLiteral("Database message6"), QStringLiteral("Cannot create a new database."),
                                vcl::MsgIcon::Warning);
            return false;
        }
    } catch (const vcl::Exception &e) {
        QFile::remove(building);
        showError(this, e.message());
        return false;
    }
    try {
        // Without synchronous writes the commits do not wait for the disk;
        // the finished file is synced before it takes the target's place.
        setForcedWrites(building, false);
        // Opened only after the write mode is changed, since that needs the file unattached.
        c.otherDiary.open(embeddedParams(building));
        if (const auto &hook = newDiaryOpenedHook())
            hook(c.otherDiary);
        if (!c.otherDiaryReadTransaction.isActive())
            c.otherDiaryReadTransaction.start();
        NewDiaryWrites writes(c.otherDiaryTransaction);
        // The object lives in this try block, so the pointer is good for the copy alone and is
        // cleared on both ways out.
        m_writes = &writes;
        // The dialog stays open after a failed export, so the lists of an earlier run have to go
        // before a new one.
        m_rowFailures.clear();
        m_copiesWithLinks.clear();
        IdMap categoryMap;
        IdMap recordMap;
        ExportCategoriesToDatabase(categoryMap);
        if (selectedOnly) {
            // Selected entries go directly under the root, parent 0, whatever folder they came
            // from. With nothing selected the new diary holds the categories but no entries.
            if (!selectedIds.isEmpty())
                ExportRecordsToDatabase(0, selectedIds, categoryMap, recordMap);
        } else if (node) {
            ExportFolderToDatabase(node, 0, categoryMap, recordMap, 1, includeSubfoldersCheckBox->isChecked());
        }
        // Writes out the last, partly filled batch; the link pass reads the copies through another
        // transaction, which cannot see uncommitted rows.
        writes.commit();
        m_writes = nullptr;
        const QList<EntryLinkFailure> linkFailures = remapCopiedLinks(recordMap);
        if (!linkFailures.isEmpty())
            throw vcl::Exception(linkFailureText(linkFailures));
        // The cached statements belong to the transactions and the attachment that end in the next
        // lines, so they go first.
        m_statements.clear();
        c.otherDiaryReadTransaction.commit();
        c.otherDiaryTransaction.rollback();
        c.otherDiary.close();
        // Back to synchronous writes before the diary is put to use; like the first switch this
        // needs the file closed.
        setForcedWrites(building, true);
        // If the sync fails the rename is not tried, so a file already at the target stays as it
        // was.
        if (!SyncFile(building) || !RenameOver(building, target))
            throw vcl::Exception(
                QStringLiteral("Cannot move the new diary to %1.").arg(QDir::toNativeSeparators(target)));
    } catch (const vcl::Exception &e) {
        // The object it pointed to is gone once the try block is left. The lines after it keep an
        // order as well: statements, then transactions, then the attachment, and the file is
        // removed when nothing holds it open.
        m_writes = nullptr;
        m_statements.clear();
        c.otherDiaryTransaction.rollback();
        c.otherDiaryReadTransaction.rollback();
        c.otherDiary.close();
        QFile::remove(building);
        showError(this, e.message());
        return false;
    }
    // Looked at only now because these failures do not undo the copy: the new diary is already at
    // the target.
    if (!m_rowFailures.isEmpty()) {
        showError(this, rowFailureText(m_rowFailures));
        return false;
    }
    return true;
}

// Copies the categories and records which new ID each old one received. A row that fails is not
// caught here, so it ends the export instead of leaving entries with a category that was never
// copied.
void TExportFrm::ExportCategoriesToDatabase(IdMap &categoryMap)
{
    DiaryConnection &c = DatabasesDM->connection;
    categoryMap.Clear();
    fb::Statement query(c.readTransaction, QStringLiteral("Select * from Categories"));
    fb::Statement command(c.otherDiaryTransaction, CategoryInsert);
    query.open();
    while (query.next()) {
        command.clearParams();
        command.setParam(QStringLiteral("Name"), textOrEmpty(query.value(QStringLiteral("Name"))));
        command.setParam(QStringLiteral("Color"), query.value(QStringLiteral("Color")).toLongLong());
        command.setParam(QStringLiteral("R_No"), query.value(QStringLiteral("R_No")).toInt());
        m_writes->row(command);
        // The ID is that of the row just inserted, so the pair is added after row() has succeeded.
        categoryMap.Add(query.value(QStringLiteral("ID")).toString(), command.value(QStringLiteral("ID")).toLongLong());
    }
}

// Copies one folder row, then its own entries, then its subfolders by calling itself.
// `newParentId` is an ID of the new diary, while the node still carries the ID of the old one.
void TExportFrm::ExportFolderToDatabase(TDiaryTreeNode *folder, qint64 newParentId, const IdMap &categoryMap,
                                        IdMap &recordMap, int sortNo, bool includeSubfolders)
{
    DiaryConnection &c = DatabasesDM->connection;
    const qint64 id = folder->Data.ID;
    // Stays the given parent if the folder's row is not found; its entries and subfolders are then
    // copied into the folder above.
    qint64 parent = newParentId;
    if (id == 0 || id == -1) {
        // The root and "Deleted Items" are no rows: their content goes to those of the new diary.
        parent = id;
    } else {
        fb::Statement &query = statement(c.readTransaction,
                                         QStringLiteral("Select Created, Modified, Deleted, FImage_Index, "
                                                        "FImage, Title from Diary where ID = ?"));
        query.setParam(0, id);
        query.open();
        if (query.next()) {
            fb::Statement &command = statement(c.otherDiaryTransaction, FolderInsert);
            command.clearParams();
            const QVariant deleted = query.value(QStringLiteral("Deleted"));
            command.setParam(QStringLiteral("Owner_ID"), newParentId);
            command.setParam(QStringLiteral("Created"), query.value(QStringLiteral("Created")));
            command.setParam(QStringLiteral("Modified"), query.value(QStringLiteral("Modified")));
            command.setParam(QStringLiteral("Deleted"), deleted);
            // No users are copied, so the rows are credited to the administrator. Deleted_By is
            // set only together with a deletion date.
            command.setParam(QStringLiteral("Created_By"), AdministratorId);
            command.setParam(QStringLiteral("Modified_By"), AdministratorId);
            command.setParam(QStringLiteral("Deleted_By"), deleted.isNull() ? QVariant() : QVariant(AdministratorId));
            command.setParam(QStringLiteral("Sort_No"), sortNo);
            command.setParam(QStringLiteral("Type"), 0);
            command.setParam(QStringLiteral("FImage"), query.value(QStringLiteral("FImage")));
            command.setParam(QStringLiteral("FImage_Index"), query.value(QStringLiteral("FImage_Index")).toInt());
            command.setParam(QStringLiteral("Title"), textOrEmpty(query.value(QStringLiteral("Title"))));
            // The values are already in the parameters, and the calls for the subfolders use this
            // same cached query.
            query.close();
            m_writes->row(command);
            // From here on the new ID is the owner of what is below: if folder 12 was copied as
            // row 3, its entries and subfolders get Owner_ID 3.
            parent = command.value(QStringLiteral("ID")).toLongLong();
            recordMap.Add(QString::number(id), parent);
        }
    }
    // Entries before subfolders, as in collectEntryBatches; another order would ask the reader for
    // batches it did not prepare next.
    const QStringList ids = copiedEntryIds(folder);
    if (!ids.isEmpty())
        ExportRecordsToDatabase(parent, ids, categoryMap, recordMap);
    if (!includeSubfolders)
        return;
    // The walk relies on folders standing before entries among a node's children and stops at the
    // first entry. The position gives the sort number, starting again at 1 in each folder.
    for (int i = 0; i < folder->Count() && folder->Item(i)->IsFolder(); ++i)
        ExportFolderToDatabase(folder->Item(i), parent, categoryMap, recordMap, i + 1, includeSubfolders);
}

// Copies the listed entries under one new parent. A failing entry is added to m_rowFailures and
// the loop goes on, so the caller sees no exception for it.
void TExportFrm::ExportRecordsToDatabase(qint64 newParentId, const QStringList &ids, const IdMap &categoryMap,
                                         IdMap &recordMap)
{
    DiaryConnection &c = DatabasesDM->connection;
    fb::Statement &command = statement(c.otherDiaryTransaction, EntryInsert);
    // Counts across the batches: with 100 to a batch, the second starts at 101. A failed entry has
    // already used its number, which leaves a gap.
    int sortNo = 0;
    for (const QList<qint64> &batch : IdBatches(ids, ExportBatchSize)) {
        for (const PrefetchedEntry &row : m_prefetch->next(batch)) {
            command.clearParams();
            command.setParam(QStringLiteral("Owner_ID"), newParentId);
            command.setParam(QStringLiteral("Users"), QVariant());
            command.setParam(QStringLiteral("Created"), row.created);
            command.setParam(QStringLiteral("Modified"), row.modified);
            command.setParam(QStringLiteral("Deleted"), row.deleted);
            command.setParam(QStringLiteral("Created_By"), AdministratorId);
            command.setParam(QStringLiteral("Modified_By"), AdministratorId);
            command.setParam(QStringLiteral("Deleted_By"),
                             row.deleted.isNull() ? QVariant() : QVariant(AdministratorId));
            command.setParam(QStringLiteral("Sort_No"), ++sortNo);
            command.setParam(QStringLiteral("Type"), 1);
            command.setParam(QStringLiteral("Has_Attachment"), row.hasAttachment);
            command.setParam(QStringLiteral("Has_Multimedia"), row.hasMultimedia);
            command.setParam(QStringLiteral("Title"), textOrEmpty(row.title));
            command.setParam(QStringLiteral("Diary_Data"), row.document);
            command.setParam(QStringLiteral("Diary_Text"), textOrEmpty(row.text));
            command.setParam(QStringLiteral("Diary_Date"), row.date);
            command.setParam(QStringLiteral("Category"), remappedCategories(row.category, categoryMap));
            const QString oldId = QString::number(row.id);
            try {
                // Such an entry needs further inserts after its own, so it gets a savepoint and is
                // copied whole or not at all. The rest are one statement, which the engine undoes
                // by itself.
                if (row.hasAttachment || row.hasMultimedia)
                    m_writes->rowWithParts([&] {
                        command.execute();
                        ExportAttachmentsToDatabase(oldId,
                                                    QString::number(command.value(QStringLiteral("ID")).toLongLong()));
                    });
                else
                    m_writes->row(command);
                // row() may have just committed a full batch, so the ID returned by the insert has
                // to stay readable after a commit.
                const qint64 newId = command.value(QStringLiteral("ID")).toLongLong();
                recordMap.Add(oldId, newId);
                if (MayHoldEntryLinks(row.document.toByteArray()))
                    m_copiesWithLinks.append(newId);
            } catch (const vcl::Exception &e) {
                // The entry gets no pair in the map and is not on the list for the link pass.
                m_rowFailures.append({row.id, row.title.toString(), row.date.toDateTime(), e.message()});
            }
            // Outside the try, so a failed entry moves the bar as well.
            stepProgress();
        }
    }
}

// Takes the folder's direct entries in tree order, which also becomes their sort order. The copy
// and the batch plan both use this list, so a change to the filter reaches both.
QStringList TExportFrm::copiedEntryIds(const TDiaryTreeNode *folder) const
{
    QStringList ids;
    for (int i = 0; i < folder->Count(); ++i) {
        const TDiaryTreeNode *child = folder->Item(i);
        if (child->IsEntry() && inRange(child))
            ids.append(QString::number(child->Data.ID));
    }
    return ids;
}

void TExportFrm::collectEntryBatches(const TDiaryTreeNode *folder, bool includeSubfolders,
                                     QList<QList<qint64>> &batches) const
{
    // The same walk as the copy's: a folder's entries, then its subfolders.
    batches += IdBatches(copiedEntryIds(folder), ExportBatchSize);
    if (!includeSubfolders)
        return;
    for (int i = 0; i < folder->Count() && folder->Item(i)->IsFolder(); ++i)
        collectEntryBatches(folder->Item(i), includeSubfolders, batches);
}

// Runs inside the savepoint of the entry it belongs to. What is thrown here passes through
// rowWithParts, which takes back the entry's row along with its attachments.
void TExportFrm::ExportAttachmentsToDatabase(const QString &oldEntryId, const QString &newEntryId)
{
    DiaryConnection &c = DatabasesDM->connection;
    fb::Statement &query = statement(c.readTransaction, QStringLiteral("Select * from Attachments where Owner_ID = ?"));
    query.setParam(0, oldEntryId.toLongLong());
    fb::Statement &command = statement(c.otherDiaryTransaction, AttachmentInsert);
    query.open();
    while (query.next()) {
        command.clearParams();
        command.setParam(QStringLiteral("Owner_ID"), newEntryId.toLongLong());
        command.setParam(QStringLiteral("Name"), textOrEmpty(query.value(QStringLiteral("Name"))));
        command.setParam(QStringLiteral("Type"), query.value(QStringLiteral("Type")).toInt());
        command.setParam(QStringLiteral("Info_1"), query.value(QStringLiteral("Info_1")));
        command.setParam(QStringLiteral("Info_2"), query.value(QStringLiteral("Info_2")));
        command.setParam(QStringLiteral("Att_Size"), query.value(QStringLiteral("Att_Size")).toLongLong());
        command.setParam(QStringLiteral("Att_Date"), query.value(QStringLiteral("Att_Date")));
        command.setParam(QStringLiteral("Description"), textOrEmpty(query.value(QStringLiteral("Description"))));
        // Executed directly and not through row(), which could reach a full batch and commit
        // halfway through the entry, ending its savepoint.
        command.execute();
    }
}
