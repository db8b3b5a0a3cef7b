#include "records/RecordMessages.h"
#include "records/OpenEntry.h"
#include "records/AttachmentFiles.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "editor/DocumentDefaults.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/BusyProgress.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/vcl/RunBeside.h"
#include "records/AccessLists.h"
#include "records/AttachmentLists.h"
#include "records/DiaryView.h"
#include "records/MarkerList.h"
#include "records/Navigation.h"
#include "records/RecordQueries.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "platform/vcl/LocalZone.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScopeGuard>
#include <QSignalBlocker>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <utility>

using namespace richtext;

namespace {

// A save is running; see SaveEntry.
bool savingEntry = false;

// A blob of the current row of a query whose blobs are deferred.
QByteArray deferredBlob(fb::Statement &query, const QString &field)
{
    QByteArray bytes;
    query.readBlob(field, [&bytes](const char *data, qsizetype length) { bytes.append(data, length); });
    return bytes;
}

QString deferredText(fb::Statement &query, const QString &field)
{
    return QString::fromUtf8(deferredBlob(query, field));
}

fb::Transaction &readTransaction(fb::Transaction *read)
{
    return read ? *read : DatabasesDM->connection.readTransaction;
}

// The stamp as the diary keeps it: whole milliseconds (the engine keeps ten
// thousandths of a second, which the client reads back truncated).
QDateTime wholeMilliseconds(const QDateTime &time)
{
    return QDateTime(time.date(), QTime::fromMSecsSinceStartOfDay(time.time().msecsSinceStartOfDay()));
}

bool sameStamp(const QVariant &stored, const QDateTime &loaded)
{
    return wholeMilliseconds(stored.toDateTime()) == wholeMilliseconds(loaded);
}

void setAccessCombo(const QStringList &users, bool restricted)
{
    // Setting the combo from the entry is no change of the entry.
    const QSignalBlocker blocker(DiaryView->accessComboBox);
    DiaryView->accessComboBox->setCurrentIndex(
        AccessKindOf(users, DatabasesDM->rights.CurrentUserID, DatabasesDM->rights.UsersList, restricted));
}

// An access list that named only users who are gone still restricts the row:
// it keeps the list that names nobody, so a later save does not open it.
QStringList loadedUsers(const QString &stored)
{
    QStringList users = ReadUserList(stored, DatabasesDM->rights.UsersList);
    if (users.isEmpty() && IsRestrictedList(stored))
        users = ReadMarkerList(NobodyUserList());
    return users;
}

void emptyAttachmentLists()
{
    DiaryView->attachmentsListView->clear();
    DiaryView->recordingsListView->clear();
}

// The open entry becomes a new record; its attachments stay with the old row.
void makeNewRecord()
{
    DiaryView->IsNewEntry = true;
    DiaryView->CurrentEntryID.clear();
    emptyAttachmentLists();
    DiaryView->EntryDisplayChanged();
}

bool askOkCancel(const QString &key, const QString &text)
{
    return vcl::MessageBox::show(GetMessageString(key, text), vcl::MsgIcon::Warning, vcl::MsgButtons::OkCancel)
        == vcl::MsgResult::Ok;
}

bool isFolderRow(const QString &ownerId)
{
    return ownerId != QLatin1String("0") && ownerId != QLatin1String("-1");
}

QString categoryLines(const QStringList &ids)
{
    QString text;
    for (const QString &id : ids)
        text += id + QStringLiteral("\r\n");
    return text;
}

bool diaryOpen()
{
    return DiaryView && DatabasesDM && DatabasesDM->connection.diary.isConnected();
}

} // namespace

QString ModifiedLine(const QDateTime &time)
{
    return DiaryView->ModifiedText + QLatin1Char(' ') + QLocale().toString(time, QLocale::ShortFormat);
}

void TakeOpenEntryUsers(const QString &stored, const QDateTime &stamp)
{
    TDiaryView &view = *DiaryView;
    view.EntryUsers = loadedUsers(stored);
    setAccessCombo(view.EntryUsers, IsRestrictedList(stored));
    view.EntryModifiedTime = wholeMilliseconds(stamp);
    view.modifiedLabel->setText(ModifiedLine(view.EntryModifiedTime));
}

void StopMultimedia()
{
    if (DiaryView)
        DiaryView->StopPlaybackAndRecording();
}

bool EntryHasUnsavedChanges()
{
    return DiaryView && DiaryView->Command(QStringLiteral("dxBarButtonSave"))->isEnabled();
}

void LoadEntry(const QString &id, const QDate &date, fb::Transaction *read)
{
    if (!diaryOpen())
        return;
    TDiaryView &view = *DiaryView;
    fb::Transaction &transaction = readTransaction(read);
    RichEditor &editor = *view.entryEditor;
    ClearTempFiles();
    EmptyAttachmentFolder();
    editor.setRichDocument(RichDocument());
    editor.setReadOnly(view.IsDataReadOnly());

    bool found = false;
    bool hasAttachment = false;
    bool hasMultimedia = false;
    bool ok = false;
    const qint64 rowId = id.toLongLong(&ok);
    if (ok) {
        fb::Statement query(transaction,
                            QStringLiteral("Select ID, Owner_ID, Modified, Users, Title, Diary_Date, Category, "
                                           "Has_Multimedia, Has_Attachment, Diary_Data from Diary where ID = :ID"));
        query.setParam(QStringLiteral("ID"), rowId);
        // The stream is read into a buffer of this function's own, which goes
        // before the document is built from it: a long entry would be held
        // twice more at once otherwise.
        query.setBlobsDeferred(true);
        query.open();
        if (query.next()) {
            found = true;
            QByteArray data = deferredBlob(query, QStringLiteral("Diary_Data"));
            if (!data.isEmpty()) {
                std::optional<RichDocument> document;
                try {
                    document = NativeStream::load(std::exchange(data, {}));
                } catch (const vcl::Exception &error) {
                    // The stored text stays as it is: the entry is shown
                    // empty and read-only, so no save can replace it.
                    editor.setReadOnly(true);
                    vcl::MessageBox::show(
                        QStringLiteral("The text of this entry cannot be read: %1").arg(error.message()),
                        vcl::MsgIcon::Warning);
                }
                if (document)
                    editor.setRichDocument(*document);
            }
            view.CurrentEntryID = QString::number(query.value(0).toLongLong());
            view.CurrentEntryOwnerID = QString::number(query.value(1).toLongLong());
            view.IsNewEntry = false;
            view.EntryModifiedTime = wholeMilliseconds(query.value(2).toDateTime());
            view.modifiedLabel->setText(ModifiedLine(view.EntryModifiedTime));
            view.EntryCategories = ReadMarkerList(deferredText(query, QStringLiteral("Category")));
            view.EntryDate = query.value(5).toDateTime();
            const QString users = deferredText(query, QStringLiteral("Users"));
            view.EntryUsers = loadedUsers(users);
            setAccessCombo(view.EntryUsers, IsRestrictedList(users));
            hasMultimedia = query.value(7).toBool();
            hasAttachment = query.value(8).toBool();
        }
    }
    if (found) {
        editor.setModified(false);
        // Loading the same entry again keeps the selected file and recording.
        LoadAttachmentLists(transaction, hasAttachment, hasMultimedia, rowId,
                            SelectedAttachmentId(view.attachmentsListView),
                            SelectedAttachmentId(view.recordingsListView));
    } else {
        view.CurrentEntryID.clear();
        view.CurrentEntryOwnerID = QString::number(view.CurrentDiaryID);
        view.IsNewEntry = true;
        view.EntryModifiedTime = QDateTime();
        view.EntryCategories.clear();
        // A vanished row given without a day becomes a new entry of the selected day.
        view.EntryDate = QDateTime(date.isValid() ? date : view.SelectedDate, QTime());
        view.modifiedLabel->setText(view.ModifiedText);
        // A new entry starts with its folder's access list.
        view.EntryUsers.clear();
        const bool restricted = view.CurrentDiaryID > 0 && GetInheritedUsers(view.CurrentDiaryID, view.EntryUsers);
        setAccessCombo(view.EntryUsers, restricted);
        if (!DocumentHasContent(editor))
            ApplyEditorDefaults(editor, false);
        if (settings::OptionsHeld() && settings::Options().loadTemplate
            && !settings::Options().loadTemplateName.isEmpty())
            InsertTemplateFile(settings::Options().loadTemplateName);
        editor.setModified(false);
        emptyAttachmentLists();
    }
    view.entryInfoButton->setEnabled(!view.IsNewEntry);
    view.AutoSaveTimer.stop();
    view.SetSaveEnabled(editor.isModified());
    view.EntryDisplayChanged();
    view.PaintEntryCategories();
    view.AutoSaveTimer.stop();
    // The voice/video page follows the recordings of the entry.
    if (!view.IsRecording)
        view.UpdateMultimediaButtons();
}

bool RecordModifiedElsewhere(fb::Transaction *read)
{
    if (!diaryOpen())
        return false;
    if (DiaryView->CurrentEntryID.isEmpty())
        return true;
    fb::Statement query(readTransaction(read), QStringLiteral("Select Modified from Diary where ID = :ID"));
    query.setParam(QStringLiteral("ID"), DiaryView->CurrentEntryID.toLongLong());
    query.open();
    if (!query.next())
        return false;
    return !sameStamp(query.value(0), DiaryView->EntryModifiedTime);
}

void InsertTemplateFile(const QString &name)
{
    // Only a plain name: the template lies in the Templates folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String(".."))
        return;
    RichEditor &editor = *DiaryView->entryEditor;
    const QString base = vcl::ProgramPath(QStringLiteral("Templates/") + name);
    for (const char *extension : {".rtf", ".rvf"}) {
        QFile file(base + QLatin1String(extension));
        if (!file.exists())
            continue;
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        try {
            editor.insertDocument(QByteArray(extension) == ".rtf" ? Rtf::read(bytes) : NativeStream::load(bytes));
        } catch (const vcl::Exception &) {
            // A damaged template inserts nothing.
        }
        return;
    }
}

bool SaveCurrentEntry(const QString &title, bool ask, bool showMessages)
{
    if (!diaryOpen())
        return false;
    TDiaryView &view = *DiaryView;
    view.AutoSaveTimer.stop();
    if (ask && settings::OptionsHeld() && settings::Options().saveConfirmation) {
        const int answer = view.AskSaveConfirmation();
        if (answer == 7) {
            LoadEntry(view.CurrentEntryID, view.SelectedDate);
            return true;
        }
        if (answer != 6)
            return false;
    }
    if (DatabasesDM->IsServerConnection && !CheckNetworkConflicts(showMessages))
        return false;
    return SaveEntry(title, showMessages);
}

bool CheckNetworkConflicts(bool showMessages)
{
    TDiaryView &view = *DiaryView;
    if (isFolderRow(view.CurrentEntryOwnerID) && !RecordExists(view.CurrentEntryOwnerID)) {
        if (!showMessages || !askOkCancel(ParentDeletedKey, ParentDeletedText))
            return false;
        view.CurrentEntryOwnerID = QStringLiteral("0");
        makeNewRecord();
    }
    if (view.IsNewEntry)
        return true;
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select Modified from Diary where ID = :ID"));
    query.setParam(QStringLiteral("ID"), view.CurrentEntryID.toLongLong());
    query.open();
    if (!query.next()) {
        if (!showMessages
            || !askOkCancel(
                QStringLiteral("Records message5"),
                QStringLiteral("This record has been deleted by another user.\n\rDo you want to create a new record?")))
            return false;
        makeNewRecord();
        return true;
    }
    const QVariant stored = query.value(0);
    if (!sameStamp(stored, view.EntryModifiedTime)) {
        if (!showMessages)
            return false;
        bool createNew = false;
        if (!view.AskEditConflict(createNew))
            return false;
        if (createNew)
            makeNewRecord();
        else
            view.EntryModifiedTime = wholeMilliseconds(stored.toDateTime());
    }
    return true;
}

namespace {

// The statement of a save: a new row, or the open entry's row as it was read
// (by its stamp, or with none); the title is written only when one is given.
QString saveEntrySql(bool insert, bool withTitle, bool withReadStamp)
{
    if (insert) {
        return withTitle
            ? QStringLiteral("INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, "
                             "Modified_By, Deleted_By, Sort_No, Type, Has_Attachment, Has_Multimedia, Title, "
                             "Diary_Data, Diary_Text, Diary_Date, Category) VALUES (NEXT VALUE FOR G_DIARY_ID, "
                             ":Owner_ID, :Users, :Created, :Modified, :Deleted, :Created_By, :Modified_By, "
                             ":Deleted_By, :Sort_No, :Type, :Has_Attachment, :Has_Multimedia, :Title, "
                             ":Diary_Data, :Diary_Text, :Diary_Date, :Category) RETURNING ID")
            : QStringLiteral("INSERT into Diary (ID, Owner_ID, Users, Created, Modified, Deleted, Created_By, "
                             "Modified_By, Deleted_By, Sort_No, Type, Has_Attachment, Has_Multimedia, Diary_Data, "
                             "Diary_Text, Diary_Date, Category) VALUES (NEXT VALUE FOR G_DIARY_ID, :Owner_ID, "
                             ":Users, :Created, :Modified, :Deleted, :Created_By, :Modified_By, :Deleted_By, "
                             ":Sort_No, :Type, :Has_Attachment, :Has_Multimedia, :Diary_Data, :Diary_Text, "
                             ":Diary_Date, :Category) RETURNING ID");
    }
    return QStringLiteral("UPDATE Diary SET Users = :Users, Modified = :Modified, Modified_By = :Modified_By, "
                          "Has_Attachment = :Has_Attachment, Has_Multimedia = :Has_Multimedia, ")
        + (withTitle ? QStringLiteral("Title = :Title, ") : QString())
        + QStringLiteral("Diary_Data = :Diary_Data, Diary_Text = :Diary_Text, Diary_Date = :Diary_Date, "
                         "Category = :Category where ID = :ID and ")
        + (withReadStamp ? QStringLiteral("Modified >= :Read_From and Modified < :Read_To")
                         : QStringLiteral("Modified is null"));
}

// The document as the row keeps it; both stay empty for an empty document.
// The text is kept as UTF-8, as the engine takes it.
struct StoredDocument
{
    QByteArray data;
    QByteArray text;
};

// Entries of more characters than this are saved with the event loop kept
// running and, when that takes a while, a progress window.
constexpr int LongEntryCharacters = 1'000'000;
// The stored bytes go to the engine in pieces of this size.
constexpr qint64 StoreChunk = 1024 * 1024;

StoredDocument storedDocument(const RichDocument &document)
{
    StoredDocument stored;
    stored.data = NativeStream::save(document);
    stored.text = PlainText::text(document).toUtf8();
    return stored;
}

// The document, prepared before the write: unused styles go, pictures become
// JPEG and the editor shows what is stored. With `progress` the reading
// pauses for the loop, and the stored form is made beside the window.
StoredDocument prepareDocument(RichEditor &editor, vcl::BusyProgress *progress)
{
    std::function<void(double)> pause;
    if (progress) {
        progress->stage(0.45);
        pause = [progress](double done) { progress->step(done); };
    }
    // One reading of the document for the whole save.
    RichDocument document = editor.deleteUnusedStyles(pause);
    if (!DocumentHasContent(document))
        return {};
    if (ConvertPicturesToJpeg(document)) {
        // The editor shows what is stored; the caret stays where it was.
        const ItemPosition caret = editor.caret();
        const bool modified = editor.isModified();
        editor.setRichDocument(document);
        editor.setModified(modified);
        editor.setCaret(caret);
    }
    if (!progress)
        return storedDocument(document);
    progress->stage(0.75);
    double creeping = 0;
    // The document moves to the work: a copy of its items would be one more
    // of a long entry's size.
    return vcl::RunBeside<StoredDocument>([document = std::move(document)] { return storedDocument(document); },
                                          [&] {
                                              // Creeps towards the end of the stage without reaching it.
                                              creeping += (1 - creeping) * 0.05;
                                              progress->step(creeping);
                                          });
}

// Bytes handed to the engine a piece at a time; what was taken can be asked
// from another thread.
class CountingSource final : public QIODevice
{
public:
    explicit CountingSource(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] qint64 taken() const { return m_taken; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 at = m_taken;
        const qint64 length = std::min({maxSize, qint64(m_bytes.size()) - at, StoreChunk});
        if (length <= 0)
            return 0;
        std::memcpy(data, m_bytes.constData() + at, size_t(length));
        m_taken = at + length;
        return length;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray &m_bytes;
    std::atomic<qint64> m_taken = 0;
};

// What one save of the open entry writes besides the entry's own fields.
struct EntryWrite
{
    QString title;
    QDateTime saveTime;
    bool insert = false;
    bool inRecycleBin = false;
    qint64 currentUser = 0;
    StoredDocument document;
    bool hasAttachment = false;
    bool hasMultimedia = false;
    qint64 sortNo = 0;
    vcl::BusyProgress *progress = nullptr;
    // Why the last write failed, when the engine said.
    std::optional<fb::Error> failure;
};

constexpr qint64 UniqueKeyViolation = 335544665; // isc_unique_key_violation

enum class WriteResult { Written, Conflict, Failed };

// Only the row as it was read is updated: the stamp read with the entry, to
// the millisecond it was read with.
void setReadStamp(fb::Statement &command, const QDateTime &read)
{
    if (!read.isValid())
        return;
    command.setParam(QStringLiteral("Read_From"), read);
    command.setParam(QStringLiteral("Read_To"), read.addMSecs(1));
}

// The sources of the two texts when they are streamed; they live as long
// as the command that reads them.
struct StreamedTexts
{
    std::optional<CountingSource> data;
    std::optional<CountingSource> text;

    [[nodiscard]] qint64 taken() const { return (data ? data->taken() : 0) + (text ? text->taken() : 0); }
};

void setEntryParams(fb::Statement &command, const EntryWrite &write, StreamedTexts &streamed)
{
    const TDiaryView &view = *DiaryView;
    command.setParam(QStringLiteral("Users"), WriteMarkerList(QLatin1Char('u'), view.EntryUsers));
    if (!write.title.isEmpty())
        command.setParam(QStringLiteral("Title"), write.title);
    command.setParam(QStringLiteral("Diary_Date"), view.EntryDate);
    command.setParam(QStringLiteral("Category"), WriteMarkerList(QLatin1Char('c'), view.EntryCategories));
    command.setParam(QStringLiteral("Has_Attachment"), write.hasAttachment);
    command.setParam(QStringLiteral("Has_Multimedia"), write.hasMultimedia);
    command.setParam(QStringLiteral("Modified"), write.saveTime);
    command.setParam(QStringLiteral("Modified_By"), write.currentUser);
    if (write.document.data.isEmpty()) {
        command.setNull(QStringLiteral("Diary_Data"));
        command.setNull(QStringLiteral("Diary_Text"));
    } else if (write.progress) {
        streamed.data.emplace(write.document.data);
        streamed.text.emplace(write.document.text);
        command.setBlobParam(QStringLiteral("Diary_Data"), &*streamed.data);
        command.setBlobParam(QStringLiteral("Diary_Text"), &*streamed.text);
    } else {
        command.setParam(QStringLiteral("Diary_Data"), write.document.data);
        command.setParam(QStringLiteral("Diary_Text"), QString::fromUtf8(write.document.text));
    }
}

void setInsertParams(fb::Statement &command, const EntryWrite &write)
{
    command.setParam(QStringLiteral("Sort_No"), write.sortNo);
    command.setParam(QStringLiteral("Owner_ID"), DiaryView->CurrentEntryOwnerID.toLongLong());
    command.setParam(QStringLiteral("Created"), write.saveTime);
    command.setParam(QStringLiteral("Created_By"), write.currentUser);
    if (write.inRecycleBin) {
        command.setParam(QStringLiteral("Deleted"), write.saveTime);
        command.setParam(QStringLiteral("Deleted_By"), write.currentUser);
    } else {
        command.setNull(QStringLiteral("Deleted"));
        command.setNull(QStringLiteral("Deleted_By"));
    }
    command.setParam(QStringLiteral("Type"), int(RecordType::Entry));
}

// Runs a step of the engine's: beside the window for a long entry, whose
// bytes then go to the engine on the pool's thread while the loop runs and
// the progress follows `done` (0 to 1 of the step); in place for the others.
void engineStep(const EntryWrite &write, const std::function<void()> &step, const std::function<double()> &done)
{
    if (!write.progress) {
        step();
        return;
    }
    vcl::RunBeside<bool>(
        [&step] {
            step();
            return true;
        },
        [&] { write.progress->step(done()); });
}

// Writes the open entry's row in one transaction. Conflict, rolled back, when
// the row is no longer as it was read; Failed, rolled back, when the write
// fails. `newId` is the ID of an inserted row.
WriteResult writeEntry(EntryWrite &write, qint64 &newId)
{
    TDiaryView &view = *DiaryView;
    fb::Transaction &transaction = DatabasesDM->connection.diaryTransaction;
    write.failure.reset();
    if (write.progress)
        write.progress->stage(0.95);
    try {
        transaction.start();
        fb::Statement command(transaction,
                              saveEntrySql(write.insert, !write.title.isEmpty(), view.EntryModifiedTime.isValid()));
        StreamedTexts streamed;
        setEntryParams(command, write, streamed);
        if (write.insert)
            setInsertParams(command, write);
        else {
            command.setParam(QStringLiteral("ID"), view.CurrentEntryID.toLongLong());
            setReadStamp(command, view.EntryModifiedTime);
        }
        const double bytes = double(std::max<qsizetype>(1, write.document.data.size() + write.document.text.size()));
        engineStep(
            write, [&command] { command.execute(); }, [&] { return double(streamed.taken()) / bytes; });
        if (write.insert) {
            newId = command.value(0).toLongLong();
        } else if (command.rowsAffected() == 0) {
            transaction.rollback();
            return WriteResult::Conflict;
        }
        if (view.EntryUsers.size() != 1 && isFolderRow(view.CurrentEntryOwnerID))
            ExtendAncestorUsers(view.CurrentEntryOwnerID.toLongLong(), view.EntryUsers);
        if (write.progress)
            write.progress->stage(1);
        // The commit writes the pages of the new text to disk.
        double creeping = 0;
        engineStep(
            write, [&transaction] { transaction.commit(); },
            [&creeping] {
                // Creeps towards the end without reaching it.
                return creeping += (1 - creeping) * 0.1;
            });
    } catch (const fb::Error &error) {
        if (transaction.isActive())
            transaction.rollback();
        write.failure = error;
        return WriteResult::Failed;
    } catch (const vcl::Exception &error) {
        if (transaction.isActive())
            transaction.rollback();
        write.failure = fb::Error(error.message());
        return WriteResult::Failed;
    } catch (...) {
        if (transaction.isActive())
            transaction.rollback();
        throw;
    }
    return WriteResult::Written;
}

// The parts of a write that follow the open entry's state, which a resolved
// conflict may have changed (a new record has no attachments yet).
void prepareWrite(const TDiaryView &view, EntryWrite &write)
{
    write.insert = view.IsNewEntry;
    write.inRecycleBin
        = write.insert && view.dxTreeDiary->FocusedNode() && IsInRecycleBin(view.dxTreeDiary->FocusedNode());
    write.hasAttachment = view.attachmentsListView->count() > 0;
    write.hasMultimedia = view.recordingsListView->count() > 0;
    write.sortNo = write.insert ? GetMaxSortNo(view.CurrentEntryOwnerID, 1) : 0;
}

// Writes the entry; a row that another user changed or deleted after the
// check is never overwritten: the user decides as at the check, and the write
// is tried again, a few times at most.
WriteResult writeEntryResolvingConflicts(TDiaryView &view, EntryWrite &write, bool showMessages, qint64 &newId)
{
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        prepareWrite(view, write);
        WriteResult result = writeEntry(write, newId);
        // A record number another login took meanwhile: the diary moves its
        // generator past the taken numbers, and the insert tries once more.
        if (result == WriteResult::Failed && write.insert && write.failure
            && write.failure->hasCode(UniqueKeyViolation)) {
            try {
                StepGeneratorPastTable(DatabasesDM->connection.commonTransaction, QStringLiteral("G_DIARY_ID"),
                                       QStringLiteral("DIARY"));
                result = writeEntry(write, newId);
            } catch (const vcl::Exception &) {
                // The first failure is the one told.
            }
        }
        if (result != WriteResult::Conflict || !showMessages)
            return result;
        if (attempt == Attempts)
            return WriteResult::Failed;
        if (!CheckNetworkConflicts(true))
            return WriteResult::Conflict;
    }
}

// The inserted entry joins its folder in the tree, sorted in.
void addSavedEntryNode(TDiaryView &view, const EntryWrite &write, qint64 newId)
{
    TDiaryTreeNode *parent = GetCurrentFolderNode();
    if (!parent)
        parent = view.dxTreeDiary->Root();
    const bool open = !parent || view.dxTreeDiary->IsExpanded(parent) || !parent->HasChildren();
    TDiaryTreeNode *previousFocus = view.dxTreeDiary->FocusedNode();
    view.dxTreeDiary->BeginUpdate();
    TDiaryTreeNode *node
        = view.dxTreeDiary->AddChild(parent, write.title.isEmpty() ? EntryDateCaption(view.EntryDate) : write.title);
    node->Data.ID = newId;
    node->Data.SortNo = write.sortNo;
    node->Data.Date = view.EntryDate;
    node->Data.Kind = int(RecordType::Entry);
    node->ImageIndex = EntryImageIndex(write.hasAttachment, write.hasMultimedia);
    view.dxTreeDiary->SortChildren(parent, false, view.DiaryNodeOrder());
    view.dxTreeDiary->EndUpdate();
    // A folder that had no children opens for its first entry, and that is
    // remembered as the user's own expanding would be; the focus that
    // follows is moved by code and stores nothing.
    if (open && parent && !view.dxTreeDiary->IsExpanded(parent))
        view.dxTreeDiary->Expand(parent);
    // The new node is the open entry already: focusing it loads
    // nothing; a closed folder keeps the focus where it was.
    if (TDiaryTreeNode *focus = open ? node : previousFocus) {
        const int tag = view.dxTreeDiary->Tag;
        view.dxTreeDiary->Tag = 1;
        view.dxTreeDiary->SelectOnly(focus);
        view.dxTreeDiary->Tag = tag;
    }
}

// The inserted entry's all-day event of the calendar.
void addSavedEntryEvent(TDiaryView &view, const QDate &day, const QString &savedId)
{
    TSchedulerEvent event;
    event.Start = vcl::LocalDateTime(day, QTime());
    event.Finish = event.Start.addDays(1);
    event.RecordID = savedId;
    event.OwnerID = view.CurrentEntryOwnerID;
    event.Category = categoryLines(view.EntryCategories);
    view.calendarStorage.Add(event);
}

// A saved entry that the category filter no longer passes leaves the tree and
// the calendar.
void removeFilteredEntry(TDiaryView &view)
{
    view.calendarStorage.Remove(view.CurrentEntryID);
    TDiaryTreeNode *focused = view.dxTreeDiary->FocusedNode();
    TDiaryTreeNode *node = focused && QString::number(focused->Data.ID) == view.CurrentEntryID
        ? focused
        : FindTreeNodeById(view.CurrentEntryID);
    if (node)
        view.dxTreeDiary->DeleteNode(node);
    view.calendarSelectionChanged(view.SelectedDate);
}

} // namespace

bool EntrySaveRunning()
{
    return savingEntry;
}

bool SaveEntry(const QString &title, bool showMessages)
{
    // A long save lets the loop run; what it runs cannot start another.
    if (savingEntry)
        return false;
    savingEntry = true;
    const auto saved = qScopeGuard([] { savingEntry = false; });
    TDiaryView &view = *DiaryView;
    RichEditor &editor = *view.entryEditor;
    view.AutoSaveTimer.stop();
    std::optional<vcl::GuardedMessageShowing> showing;
    std::optional<vcl::BusyProgress> progress;
    if (editor.textDocument()->characterCount() > LongEntryCharacters) {
        // Nothing that waits for a free window (reminders, backups) starts
        // meanwhile, as while a prompt is up.
        showing.emplace();
        progress.emplace(GetLanguageString(QStringLiteral("Records"), QStringLiteral("Saving entry"),
                                           QStringLiteral("Saving the entry...")),
                         editor.window());
    }
    EntryWrite write;
    write.title = title;
    write.saveTime = wholeMilliseconds(QDateTime::currentDateTime());
    write.currentUser = DatabasesDM->rights.CurrentUserID.toLongLong();
    write.progress = progress ? &*progress : nullptr;
    write.document = prepareDocument(editor, write.progress);

    qint64 newId = 0;
    const WriteResult result = writeEntryResolvingConflicts(view, write, showMessages, newId);
    progress.reset();
    showing.reset();
    if (result != WriteResult::Written) {
        if (showMessages && result == WriteResult::Failed) {
            if (write.failure)
                ShowWriteFailure(BlockedSaveKey, BlockedSaveText, *write.failure);
            else
                ShowDatabaseMessage(BlockedSaveKey, BlockedSaveText, vcl::MsgIcon::Warning);
        }
        view.entryInfoButton->setEnabled(!view.IsNewEntry);
        return false;
    }
    const QDate day = view.EntryDate.date();

    view.EntryModifiedTime = write.saveTime;
    const bool passes = MatchesCategoryFilter(view.EntryCategories);
    editor.setModified(false);
    view.SetSaveEnabled(false);
    QString savedId = view.CurrentEntryID;
    if (write.insert) {
        view.CurrentEntryID = QString::number(newId);
        savedId = view.CurrentEntryID;
        view.IsNewEntry = false;
        if (passes)
            addSavedEntryNode(view, write, newId);
        else
            view.calendarSelectionChanged(view.SelectedDate);
        addSavedEntryEvent(view, day, savedId);
    } else if (!passes) {
        removeFilteredEntry(view);
    }
    if (passes) {
        view.modifiedLabel->setText(ModifiedLine(write.saveTime));
        UpdateNavigationButtons();
    }
    view.RefreshSticker(savedId, false);
    view.entryInfoButton->setEnabled(!view.IsNewEntry);
    return true;
}

bool CreateNewEntry(const QDate &date, const QString &title)
{
    TDiaryView &view = *DiaryView;
    if (DatabasesDM->IsServerConnection && view.CurrentDiaryID != 0 && view.CurrentDiaryID != -1
        && !RecordExists(view.CurrentEntryOwnerID)) {
        if (!askOkCancel(ParentDeletedKey, ParentDeletedText))
            return false;
        view.CurrentDiaryID = 0;
    }
    LoadEntry(QString(), date);
    const bool saved = SaveCurrentEntry(title, false, true);
    view.SetCalendarDate(date);
    return saved;
}
