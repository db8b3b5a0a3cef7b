/*
 * Stores, extracts, renames and deletes the attachments of diary entries. A file or recording to
 * add is checked by openForStoring, streamed by storeRow through a StoringReader into
 * insertAttachment, and then made visible by afterStore in the tree, the manager and the open
 * entry's list. Writes share the connection's attachmentsTransaction; adding and deleting commit
 * only after UpdateAttachmentFlags has brought the owning entry's flags and stamp into line, and a
 * database error rolls everything back before it is reported. AddAttachmentFile expects its
 * callers to have checked the rights and stored a new entry first. The attachment ID in each list
 * item ties the widgets to the table rows.
 */
#include "records/AttachmentStore.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "editor/RichTextActions.h"
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/ProgramDir.h"
#include "records/AttachmentFiles.h"
#include "records/AttachmentLists.h"
#include "records/DiaryView.h"
#include "records/OpenEntry.h"
#include "records/RecordMessages.h"
#include "records/RecordQueries.h"
#include "records/RecoveryCopy.h"
#include "records/TreeLoading.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int AttachmentIdRole = Qt::UserRole;
// The side of the picture in pixels, both as it is stored in Info_2 and as the list's icon is made
// from it.
constexpr int ThumbnailSize = 32;

const QString RecordGoneKey = QStringLiteral("Records message8");
const QString RecordGoneText = QStringLiteral("Cannot add attachment. This record has been deleted by another user.");
const QString FileNotFoundKey = QStringLiteral("Application message2");
const QString FileNotFoundText = QStringLiteral("File not found.");
const QString CannotCreateFileKey = QStringLiteral("Application message10");
const QString CannotCreateFileText = QStringLiteral("Cannot create file.");
const QString DeleteQuestionKey = QStringLiteral("Records message12");
const QString DeleteQuestionText = QStringLiteral(
    "Are you sure that you want to delete the selected item(s)? You won't be able to undo this operation.");
const QString TooLargeKey = QStringLiteral("Attachments message1");
const QString TooLargeText
    = QStringLiteral("The file is too large to be attached. An attachment must be smaller than 2 GB.");
const QString NotRegularKey = QStringLiteral("Attachments message2");
const QString NotRegularText
    = QStringLiteral("The file cannot be attached. Only regular files can be attached, not devices, pipes or sockets.");
// The progress dialog waits this long before it shows.
constexpr int ProgressDelayMs = 400;

// A static inside the function exists from the first call on, whichever source file makes it.
// Until hooks are set they are empty, so each one is tested before it is called.
AttachmentsManagerHooks &managerHooks()
{
    static AttachmentsManagerHooks hooks;
    return hooks;
}

void warn(const QString &key, const QString &text)
{
    ShowDatabaseMessage(key, text, vcl::MsgIcon::Warning);
}

const QString StoreFailedKey = QStringLiteral("Attachments message3");
const QString StoreFailedText = QStringLiteral("The diary could not store the change: %1");

// A change the engine refused: a row another user holds is told as blocked;
// any other cause (a full disk, a lost connection, a rule of the diary) by
// the engine's own words, since "blocked" would send the user to wait for
// nobody. Damage is the data module's to report and offer to mend.
void warnStoreFailed(const QString &blockedKey, const QString &blockedText, const fb::Error &error)
{
    const bool held = error.hasCode(fb::gds::lock_conflict) || error.hasCode(fb::gds::deadlock)
        || error.hasCode(fb::gds::update_conflict);
    // Damage and an error without words end with the blocked text as well, the latter because
    // there would be nothing to put in place of "%1".
    if (held || fb::IsDamageError(error) || error.message().trimmed().isEmpty()) {
        warn(blockedKey, blockedText);
        return;
    }
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(GetMessageString(StoreFailedKey, StoreFailedText).arg(error.message().trimmed()),
                          vcl::MsgIcon::Warning);
}

// The application's standard error box with the error's own text.
void showError(const QString &text)
{
    const vcl::GuardedMessageShowing showing;
    if (auto *app = vcl::Application())
        app->showException(text);
    else
        vcl::MessageBox::show(text, vcl::MsgIcon::Error);
}

// An error can come before the transaction was started or after; the test lets the catch blocks
// call this in either case.
void rollback(fb::Transaction &transaction)
{
    if (transaction.isActive())
        transaction.rollback();
}

// Qt keeps override cursors on a stack, so every set needs exactly one restore, also when an
// exception leaves the scope. A copy would restore twice, hence no copying.
struct WaitCursor
{
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QDateTime now()
{
    const QDateTime time = QDateTime::currentDateTime();
    return QDateTime(time.date(), QTime::fromMSecsSinceStartOfDay(time.time().msecsSinceStartOfDay()));
}

// Tells the user itself when the answer is no, so callers just return.
bool mayChangeData()
{
    if (DatabasesDM->rights.CanChangeData && !DiaryView->IsDataReadOnly())
        return true;
    warn(NoRightsKey, NoRightsText);
    return false;
}

// On a server diary the open entry may have been deleted by another user.
bool openEntryStillThere()
{
    const TDiaryView &view = *DiaryView;
    // A new entry has no row yet and would be taken for a deleted one, so the diary is not asked
    // about it; nor is it asked without a server connection.
    if (DatabasesDM->IsServerConnection && !view.IsNewEntry && !RecordExists(view.CurrentEntryID))
        return false;
    return true;
}

// A new entry is stored before anything is attached to it.
bool storeNewEntry()
{
    // The attachment's row needs the ID of a stored entry as its Owner_ID. AddAttachmentFile
    // refuses to run while IsNewEntry is still set.
    return !DiaryView->IsNewEntry || SaveCurrentEntry(QString(), false, true);
}

QString untitled()
{
    return RichTextActionsDM ? RichTextActionsDM->UntitledText : QStringLiteral("Untitled");
}

// Keeps the dot, so that base name and extension can simply be joined: "trip.jpg" gives ".jpg",
// and a name without a dot gives an empty text.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// Has to give the same caption as fillFiles in the list loading, or a row just added would look
// and sort differently from the same row after a reload.
QString fileCaption(const QString &name, qint64 size)
{
    return ShownAttachmentName(name) + QStringLiteral(" (") + FormatFileSize(size) + QLatin1Char(')');
}

// Gives nullptr when the ID is not in the list; the callers use that to avoid a second row for one
// attachment.
QListWidgetItem *itemOfId(QListWidget *list, qint64 id)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(AttachmentIdRole).toLongLong() == id)
            return list->item(row);
    return nullptr;
}

// 32 bits a pixel with an alpha mask (a BITMAPV4HEADER), bottom-up rows, so
// that the thumbnail keeps its transparency.
QByteArray bmpBytes(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    constexpr int fileHeader = 14;
    constexpr int infoHeader = 108;
    // At four bytes a pixel each row is already a multiple of four bytes, so no padding is needed.
    // A 32 x 32 picture takes 4096 bytes, and with both headers the result is 14 + 108 + 4096 =
    // 4218 bytes.
    const int imageBytes = width * height * 4;
    // Filled with zeros, so the header fields that are not set below read as 0.
    QByteArray bytes(fileHeader + infoHeader + imageBytes, '\0');
    auto *p = reinterpret_cast<uchar *>(bytes.data());
    // Offsets count from the start of the file, so the info header's fields begin at 14. The
    // values are written little-endian on any machine, as the format demands.
    auto put16 = [&p](int at, quint16 v) { qToLittleEndian(v, p + at); };
    auto put32 = [&p](int at, quint32 v) { qToLittleEndian(v, p + at); };
    p[0] = 'B';
    p[1] = 'M';
    put32(2, quint32(bytes.size()));
    put32(10, fileHeader + infoHeader);
    put32(14, infoHeader);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 32);
    put32(30, 3); // BI_BITFIELDS
    put32(34, quint32(imageBytes));
    put32(38, 2835);
    put32(42, 2835);
    // The masks for red, green, blue and alpha match the layout of QRgb (0xAARRGGBB), so each
    // pixel can be written below as one number without reordering.
    put32(54, 0x00ff0000);
    put32(58, 0x0000ff00);
    put32(62, 0x000000ff);
    put32(66, 0xff000000);
    put32(70, 0x73524742); // sRGB
    uchar *out = p + fileHeader + infoHeader;
    // The height in the header is positive, which in a BMP means that the bottom row comes first.
    for (int y = height - 1; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < width; ++x, out += 4)
            qToLittleEndian(quint32(line[x]), out);
    }
    return bytes;
}

// What the list of the open entry shows for a new file or recording.
void showNewFile(const AttachmentListRow &row)
{
    QListWidget *list = DiaryView->attachmentsListView;
    QListWidgetItem *item = itemOfId(list, row.id);
    if (!item) {
        item = new QListWidgetItem(QIcon(QPixmap::fromImage(row.thumbnail)), fileCaption(row.name, row.size));
        item->setData(AttachmentIdRole, row.id);
        list->addItem(item);
        list->sortItems();
    }
    // Signals are not blocked here, unlike when the lists are loaded, so whatever is connected to
    // the selection learns of the new row. Sorting moves the item but leaves the pointer valid.
    list->setCurrentItem(item);
}

void showNewRecording(const AttachmentListRow &row)
{
    QListWidget *list = DiaryView->recordingsListView;
    QListWidgetItem *item = itemOfId(list, row.id);
    if (!item) {
        item = NewRecordingItem(row.id, int(row.type), row.name, row.size);
        list->addItem(item);
    }
    list->setCurrentItem(item);
}

// Hands the file to store to the blob writer and counts what it hands over.
// After every chunk the window repaints and takes input: the progress
// dialog, shown once the store takes a while, offers Cancel, and a cancelled
// store fails its next read, which rolls the insert back.
class StoringReader final : public QIODevice
{
public:
    StoringReader(QFile &file, const QString &name, qint64 expected);
    StoringReader(const StoringReader &) = delete;
    StoringReader &operator=(const StoringReader &) = delete;

    [[nodiscard]] qint64 bytesRead() const { return m_read; }
    [[nodiscard]] bool cancelled() const { return m_cancelled; }
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    [[nodiscard]] bool readFailed() const { return m_readFailed; }
    // A sequential device has no size to ask for and no way back; its user takes the bytes as they
    // come until the end.
    [[nodiscard]] bool isSequential() const override { return true; }
    // Takes the progress dialog down, before a message is shown.
    void endProgress()
    {
        // The dialog goes before the guard that was set up for it. When the reader is destroyed
        // the order is the same, since members are destroyed in reverse order of declaration.
        m_progress.reset();
        m_showing.reset();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void chunkDone();

    // Only referred to: the file must be open and outlive the reader.
    QFile &m_file;
    qint64 m_read = 0;
    // The count of bytes at which the current chunk ends. No read goes past it, so m_read meets it
    // exactly.
    qint64 m_chunkEnd = AttachmentStoreChunk;
    // Once one of these three is set, every later read fails. storeRow looks at them afterwards to
    // choose the message.
    bool m_cancelled = false;
    bool m_tooLarge = false;
    bool m_readFailed = false;
    std::optional<vcl::GuardedMessageShowing> m_showing;
    std::unique_ptr<QProgressDialog> m_progress;
};

StoringReader::StoringReader(QFile &file, const QString &name, qint64 expected)
    : m_file(file)
{
    // Without a buffer the device does not read ahead, so m_read counts what was really asked for.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // A file of up to one chunk gets no dialog, and without a dialog the store cannot be
    // cancelled.
    if (expected <= AttachmentStoreChunk)
        return;
    // The dialog is up while the file is stored, as a prompt would be.
    m_showing.emplace();
    QWidget *parent = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    // Rounded up: a file of two and a half chunks counts as 3.
    const int chunks = int((expected + AttachmentStoreChunk - 1) / AttachmentStoreChunk);
    m_progress = std::make_unique<QProgressDialog>(
        FormatTwoValues(GetLanguageString(QStringLiteral("Common"), QStringLiteral("Attaching file"),
                                          QStringLiteral("Attaching <%v1> (<%v2>)...")),
                        QStringLiteral("Attaching <%v1> (<%v2>)..."), ShownAttachmentName(name),
                        FormatFileSize(expected)),
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")), 0, chunks,
        parent);
    m_progress->setObjectName(QStringLiteral("AttachmentProgressDialog"));
    if (vcl::Application())
        m_progress->setWindowTitle(vcl::Application()->title());
    m_progress->setWindowModality(Qt::ApplicationModal);
    // At its maximum the dialog would otherwise reset and close itself, although the insert and
    // the commit are not finished with the last chunk.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(ProgressDelayMs);
    m_progress->setValue(0);
    // Replaces the wait cursor set by the caller instead of adding one to the stack, so the
    // caller's WaitCursor still restores exactly what it set. The busy cursor suits a window with
    // a button to click.
    QGuiApplication::changeOverrideCursor(Qt::BusyCursor);
}

qint64 StoringReader::readData(char *data, qint64 maxSize)
{
    if (m_cancelled || m_tooLarge || m_readFailed)
        return -1;
    // Cut at the end of the chunk. With chunks of 1000 bytes, 900 read and room for 300, only 100
    // are asked for; then chunkDone runs at 1000 and the end moves to 2000.
    const qint64 got = m_file.read(data, std::min(maxSize, m_chunkEnd - m_read));
    if (got < 0) {
        m_readFailed = true;
        setErrorString(m_file.errorString());
        return -1;
    }
    m_read += got;
    // openForStoring checked the size only once; this catches a file that has grown past the limit
    // since then.
    if (m_read > MaxAttachmentSize) {
        m_tooLarge = true;
        return -1;
    }
    // The end is moved on before chunkDone runs. At the end of the file `got` is 0 and m_read is
    // still below the new end, so no chunk is reported twice.
    if (m_read == m_chunkEnd) {
        m_chunkEnd += AttachmentStoreChunk;
        chunkDone();
    }
    // Cancel may have been pressed during chunkDone; the bytes just read are then not handed over,
    // though m_read has counted them.
    return m_cancelled ? -1 : got;
}

void StoringReader::chunkDone()
{
    if (m_progress) {
        const int chunks = int(m_read / AttachmentStoreChunk);
        // A file that grows while it is read goes on past the end.
        if (chunks > m_progress->maximum())
            m_progress->setMaximum(chunks);
        m_progress->setValue(chunks);
    }
    // Other code can run here, including the handling of server events that changes what is open.
    // The owner's ID was therefore put into the row before the store began, and afterStore
    // compares it with the open entry again.
    QCoreApplication::processEvents();
    m_cancelled = m_progress && m_progress->wasCanceled();
}

// Inserts the row and brings the entry's flags into line in one transaction;
// the row keeps the size of what was read, and `row.size` becomes it.
// Throws what the diary throws (also when the content could not be read or
// the store was cancelled); nothing is stored then.
struct StoredRow
{
    qint64 id = 0;
    AttachmentFlags flags;
};

StoredRow insertAttachment(AttachmentListRow &row, StoringReader &content, const QByteArray *thumbnail)
{
    fb::Transaction &write = DatabasesDM->connection.attachmentsTransaction;
    // Recordings come without a thumbnail; column and value are then both left out, so that the
    // two lists of the statement still match.
    const QString columns = thumbnail ? QStringLiteral(", Info_2") : QString();
    const QString values = thumbnail ? QStringLiteral(", :Info_2") : QString();
    fb::Statement command(write,
                          QStringLiteral("INSERT into Attachments (ID, Owner_ID, Name, Type, Info_1") + columns
                              + QStringLiteral(", Att_Size, Att_Date) VALUES (NEXT VALUE FOR "
                                               "G_ATTACHMENTS_ID, :Owner_ID, :Name, :Type, :Info_1")
                              + values + QStringLiteral(", :Att_Size, :Att_Date) RETURNING ID"));
    command.setParam(QStringLiteral("Owner_ID"), row.ownerId);
    command.setParam(QStringLiteral("Name"), row.name);
    command.setParam(QStringLiteral("Type"), int(row.type));
    // The reader is passed by address and must stay alive until execute() has returned; only then
    // is its byte count final.
    command.setBlobParam(QStringLiteral("Info_1"), &content);
    if (thumbnail)
        command.setParam(QStringLiteral("Info_2"), *thumbnail);
    command.setParam(QStringLiteral("Att_Size"), row.size);
    command.setParam(QStringLiteral("Att_Date"), row.date);
    write.start();
    command.execute();
    StoredRow stored;
    // The sequence gives the ID inside the insert itself, so RETURNING is how it gets back without
    // a second query.
    stored.id = command.value(QStringLiteral("ID")).toLongLong();
    if (content.bytesRead() != row.size) {
        // The file changed between its size and its end.
        row.size = content.bytesRead();
        // If 5000 bytes were expected and 5200 were read, the row is corrected to 5200. This
        // happens before the commit, so no one else gets to see the wrong size.
        fb::Statement size(write, QStringLiteral("UPDATE Attachments SET Att_Size = :Att_Size where ID = :ID"));
        size.setParam(QStringLiteral("Att_Size"), row.size);
        size.setParam(QStringLiteral("ID"), stored.id);
        size.execute();
    }
    // Must come after the insert and in the same transaction, so that the new row is counted.
    stored.flags = UpdateAttachmentFlags(write, QString::number(row.ownerId), row.type);
    write.commit();
    return stored;
}

// What follows a stored row: the node icon, the open entry's stamp, waiting
// server events, the manager and the list.
void afterStore(AttachmentListRow row, const StoredRow &stored)
{
    TDiaryView &view = *DiaryView;
    const QString owner = QString::number(row.ownerId);
    if (stored.flags.changed)
        UpdateEntryNodeIcon(owner, stored.flags.hasAttachment, stored.flags.hasMultimedia);
    // The very stamp that UpdateAttachmentFlags wrote to Diary.Modified, so that the open entry
    // and its row agree.
    if (view.CurrentEntryID == owner)
        view.EntryModifiedTime = stored.flags.stamp;
    // Server events of this write may refill the lists or the manager now;
    // both sides look for the ID before they add the row.
    QCoreApplication::processEvents();
    row.id = stored.id;
    // The manager is told whichever entry is open; the check that follows concerns only the lists
    // of the open entry.
    if (managerHooks().addRow)
        managerHooks().addRow(row);
    // A server event may have taken another entry into the editor meanwhile.
    if (view.CurrentEntryID != owner)
        return;
    if (row.type == AttachmentType::File)
        showNewFile(row);
    else
        showNewRecording(row);
}

void warnTooLarge()
{
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(GetMessageString(TooLargeKey, TooLargeText), vcl::MsgIcon::Warning);
}

// Opens the file to store and gives its size; reports and gives false when
// it cannot be read, is no regular file (a pipe or a device gives other
// bytes at every read, or never ends) or is too large.
bool openForStoring(QFile &file, qint64 &size, const std::function<void()> &beforeMessage = {})
{
    // Every refusal takes this way: first the caller's step, then the message, then false, so that
    // each can be written as one return.
    const auto fail = [&beforeMessage](const std::function<void()> &report) {
        if (beforeMessage)
            beforeMessage();
        report();
        return false;
    };
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const QString error = qt_error_string(errno);
        return fail([&error] { showError(error); });
    }
    struct stat info
    {};
    // The test is made on the open descriptor and not on the path, so the file that was tested is
    // the one that is read, even if the path is given to another file meanwhile.
    const bool read = ::fstat(fd, &info) == 0;
    // Saved at once, because close() below may change errno.
    const int error = errno;
    if (!read || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (!read)
            return fail([error] { showError(qt_error_string(error)); });
        // Opening a directory for reading succeeds, so the error that a read would give is named
        // here.
        if (S_ISDIR(info.st_mode))
            return fail([&file] {
                showError(file.fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR)));
            });
        return fail([] { warn(NotRegularKey, NotRegularText); });
    }
    // A file of exactly the maximum size is accepted, as in StoringReader.
    if (info.st_size > MaxAttachmentSize) {
        ::close(fd);
        return fail(warnTooLarge);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Once opened, the QFile owns the descriptor and closes it. If the open fails it has not taken
    // it over, so it is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail([&file] { showError(file.errorString()); });
    }
    size = info.st_size;
    return true;
}

// Stores the row with the open file's content, chunk by chunk. A failure is
// rolled back and reported (`beforeMessage` first): a file that could not be
// read says why, one that grew too large says so, anything else is the
// diary's; a cancelled store is rolled back without a message.
std::optional<StoredRow> storeRow(AttachmentListRow &row, QFile &file, const QByteArray *thumbnail,
                                  const std::function<void()> &beforeMessage = {})
{
    StoringReader content(file, row.name, row.size);
    // The error is carried out of the catch block so that the message comes after the rollback;
    // otherwise the transaction and its locks would stay open until the user answers.
    std::optional<fb::Error> failure;
    try {
        // On success the reader is destroyed on the way out, and its dialog with it.
        return insertAttachment(row, content, thumbnail);
    } catch (const fb::Error &error) {
        failure = error;
        rollback(DatabasesDM->connection.attachmentsTransaction);
        rollback(DatabasesDM->connection.diaryTransaction);
    }
    content.endProgress();
    // A cancelled read makes the insert fail as well, so an error has been caught here that the
    // user brought about and need not be told of.
    if (content.cancelled())
        return std::nullopt;
    if (beforeMessage)
        beforeMessage();
    // The reader's own causes are asked first: a failed read also reaches the catch block as a
    // diary error, whose text would hide the real reason.
    if (content.readFailed())
        showError(content.errorString());
    else if (content.tooLarge())
        warnTooLarge();
    else if (failure)
        warnStoreFailed(BlockedSaveKey, BlockedSaveText, *failure);
    else
        warn(BlockedSaveKey, BlockedSaveText);
    return std::nullopt;
}

// Streams the blob of the current row into the descriptor; throws on a
// write error.
void writeAll(int fd, const char *data, qsizetype length)
{
    while (length > 0) {
        // write() may take fewer bytes than it is given: of 100 bytes it may take 60, and the next
        // round writes the remaining 40. A call interrupted by a signal is simply repeated.
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // The exception leaves through readBlob and WriteFileThroughTemporary, which removes
            // its temporary file, and becomes the error text in ExtractAttachment.
            throw std::runtime_error(std::strerror(errno));
        }
        data += written;
        length -= written;
    }
}

// The caller owns the dialog, even though it has a parent.
QFileDialog *attachmentDialog(const char *name, QFileDialog::AcceptMode mode)
{
    QWidget *parent = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(name));
    // The callers hold the dialog in a unique_ptr and read the chosen files after it has closed;
    // deleting it on close would break both.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(mode);
    dialog->setNameFilter(QStringLiteral("All Files (*)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly, false);
    return dialog;
}

} // namespace

void SetAttachmentsManagerHooks(AttachmentsManagerHooks hooks)
{
    // Replaces all the hooks together; empty ones switch the calls off.
    managerHooks() = std::move(hooks);
}

// Counts the attachments again instead of reasoning from the change just made, so it serves
// inserts and deletes alike. It runs in the caller's open transaction, where the uncommitted
// change is already visible, and leaves the commit to the caller.
AttachmentFlags UpdateAttachmentFlags(fb::Transaction &write, const QString &entryId, AttachmentType type)
{
    const bool files = type == AttachmentType::File;
    const qint64 id = entryId.toLongLong();
    AttachmentFlags flags;
    int count = 0;
    {
        fb::Statement query(write,
                            files ? QStringLiteral("Select COUNT(*) from Attachments where Owner_ID = "
                                                   ":Owner_ID and Type = 2")
                                  : QStringLiteral("Select COUNT(*) from Attachments where Owner_ID = "
                                                   ":Owner_ID and Type <> 2"));
        query.setParam(QStringLiteral("Owner_ID"), id);
        query.execute();
        count = query.value(0).toInt();
    }
    fb::Statement entry(write, QStringLiteral("Select Has_Attachment, Has_Multimedia from Diary where ID = :ID"));
    entry.setParam(QStringLiteral("ID"), id);
    entry.open();
    flags.stamp = now();
    // Without a row for the entry nothing is updated, and the caller gets little more than the
    // stamp.
    if (!entry.next())
        return flags;
    flags.entryExists = true;
    flags.hasAttachment = entry.value(0).toBool();
    flags.hasMultimedia = entry.value(1).toBool();
    entry.close();
    // A reference to one of the two flags, so the steps below serve both kinds. The first file
    // gives count 1 against false: changed, and the column is written. The second gives count 2
    // against true: unchanged, and only the stamp and the user are written.
    bool &flag = files ? flags.hasAttachment : flags.hasMultimedia;
    const bool value = count > 0;
    flags.changed = value != flag;
    flag = value;
    const QString column = files ? QStringLiteral("Has_Attachment") : QStringLiteral("Has_Multimedia");
    fb::Statement command(write,
                          flags.changed ? QStringLiteral("UPDATE Diary SET ") + column + QStringLiteral(" = :") + column
                                  + QStringLiteral(", Modified = :Modified, Modified_By = "
                                                   ":Modified_By where ID = :ID")
                                        : QStringLiteral("UPDATE Diary SET Modified = :Modified, Modified_By = "
                                                         ":Modified_By where ID = :ID"));
    // The parameter exists only in the longer of the two statements.
    if (flags.changed)
        command.setParam(column, value);
    command.setParam(QStringLiteral("Modified"), flags.stamp);
    command.setParam(QStringLiteral("Modified_By"), DatabasesDM->rights.CurrentUserID.toLongLong());
    command.setParam(QStringLiteral("ID"), id);
    command.execute();
    return flags;
}

void UpdateEntryNodeIcon(const QString &entryId, bool hasAttachment, bool hasMultimedia)
{
    TDiaryTree &tree = *DiaryView->dxTreeDiary;
    // The focused node is tried first, which saves the search through the tree when it is the
    // entry's own.
    TDiaryTreeNode *node = tree.FocusedNode();
    if (!node || QString::number(node->Data.ID) != entryId)
        node = FindTreeNodeById(entryId);
    // An entry that has no node in the tree needs no icon; its flags are already committed when
    // this is called.
    if (!node)
        return;
    node->ImageIndex = EntryImageIndex(hasAttachment, hasMultimedia);
    tree.NodeChanged(node);
}

// Draws into the given image, whose size sets the frame: larger pictures are scaled down and
// centred, smaller ones are centred as they are, and a file that yields no picture gets its file
// icon. The caller must have cleared the image, since the area around the picture is not painted.
void MakeFileThumbnail(QImage &target, const QString &path)
{
    const int tw = target.width();
    const int th = target.height();
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize source = reader.size();
    QImage picture;
    QSize fitted = source;
    QPoint at;
    if (source.isValid() && (source.width() > tw || source.height() > th)) {
        const int w = source.width();
        const int h = source.height();
        if (h < w) {
            const float ratio = float(w) / float(h);
            // The empty strip above and below, cut to whole pixels. 400 x 200 in a 32 x 32 frame:
            // ratio 2, (32 - 16) / 2 = 8, so the picture becomes 32 x 16 at (0, 8). Even a line of
            // 1000 x 1 gives 15 and keeps a height of 2.
            const int c = int((float(th) - float(th) / ratio) / 2.0f);
            fitted = QSize(tw, th - 2 * c);
            at = QPoint(0, c);
        } else if (w < h) {
            const float ratio = float(h) / float(w);
            // The same for upright pictures, with strips at the sides. 100 x 300: ratio 3, (32 -
            // 10.67) / 2 is cut to 10, so the picture becomes 12 x 32 at (10, 0).
            const int a = int((float(tw) - float(tw) / ratio) / 2.0f);
            fitted = QSize(tw - 2 * a, th);
            at = QPoint(a, 0);
        } else {
            fitted = QSize(tw, th);
        }
        if (reader.read(&picture) && !picture.isNull())
            picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (source.isValid() && reader.read(&picture) && !picture.isNull()) {
        const int w = picture.width();
        const int h = picture.height();
        // Not enlarged: a picture of 16 x 10 in a 32 x 32 frame is put at (8, 11).
        at = QPoint(w < tw ? (tw - w) / 2 : 0, h < th ? (th - h) / 2 : 0);
    }
    // A picture that fills the frame replaces the image outright, so its pixels and alpha values
    // are taken over without blending.
    if (picture.size() == target.size()) {
        target = picture.convertToFormat(target.format());
        return;
    }
    QPainter painter(&target);
    if (!picture.isNull()) {
        painter.drawImage(at, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        return;
    }
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    painter.drawPixmap(0, 0, icon.pixmap(QSize(tw, th)));
}

bool AddAttachmentFile(const QString &path)
{
    TDiaryView &view = *DiaryView;
    // Refused without a message: there is no stored entry that could own the attachment.
    if (view.IsNewEntry || view.CurrentEntryID.isEmpty())
        return false;
    QFile file(path);
    AttachmentListRow row;
    // Comes before the thumbnail, so that a pipe or device is turned away before the image reader
    // opens the same path and waits on it.
    if (!openForStoring(file, row.size))
        return false;
    // Invisible characters that could disguise the name are not stored.
    row.name = ShownAttachmentName(QFileInfo(path).fileName());
    if (row.name.isEmpty())
        row.name = untitled();
    row.type = AttachmentType::File;
    row.ownerId = view.CurrentEntryID.toLongLong();
    std::optional<StoredRow> stored;
    {
        const WaitCursor busy;
        row.thumbnail = QImage(ThumbnailSize, ThumbnailSize, QImage::Format_ARGB32);
        // A new QImage holds arbitrary pixels until it is filled.
        row.thumbnail.fill(Qt::transparent);
        MakeFileThumbnail(row.thumbnail, path);
        const QByteArray thumbnail = bmpBytes(row.thumbnail);
        row.date = now();
        stored = storeRow(row, file, &thumbnail);
    }
    if (!stored)
        return false;
    afterStore(row, *stored);
    return true;
}

bool AddDroppedAttachment(const QString &path)
{
    if (!mayChangeData())
        return false;
    if (!openEntryStillThere()) {
        warn(RecordGoneKey, RecordGoneText);
        return false;
    }
    if (!storeNewEntry())
        return false;
    const bool stored = AddAttachmentFile(path);
    // Called after a failure too, since a new entry may have been stored just before.
    DiaryView->EntryDisplayChanged();
    return stored;
}

int AddDroppedAttachments(const QStringList &paths)
{
    int stored = 0;
    for (const QString &path : paths) {
        // The first failure or Cancel ends the whole drop: if the second of three paths fails, the
        // result is 1 and the third is not tried.
        if (!AddDroppedAttachment(path))
            break;
        ++stored;
    }
    return stored;
}

void AddAttachmentFiles()
{
    if (!mayChangeData())
        return;
    if (!openEntryStillThere()) {
        warn(RecordGoneKey, RecordGoneText);
        return;
    }
    const QStringList paths = ChooseAttachmentFiles();
    // The entry is stored only after files have been chosen, so cancelling the dialog leaves a new
    // entry unstored.
    if (paths.isEmpty() || !storeNewEntry())
        return;
    for (const QString &path : paths) {
        // Unlike with dropped files, one that fails does not stop the ones after it; each reports
        // its own trouble.
        if (QFileInfo::exists(path))
            AddAttachmentFile(path);
        else
            warn(FileNotFoundKey, FileNotFoundText);
    }
    DiaryView->EntryDisplayChanged();
}

bool AddRecordingAttachment(bool isAudio, const QString &path)
{
    TDiaryView &view = *DiaryView;
    if (!mayChangeData())
        return false;
    if (!openEntryStillThere()) {
        view.CloseFullScreenPlayer();
        warn(RecordGoneKey, RecordGoneText);
        return false;
    }
    // Checked before the entry is stored, so that a missing recording does not leave a new entry
    // behind.
    if (!QFileInfo::exists(path)) {
        view.CloseFullScreenPlayer();
        warn(FileNotFoundKey, FileNotFoundText);
        return false;
    }
    if (!storeNewEntry())
        return false;
    QFile file(path);
    AttachmentListRow row;
    // Passed on as the step before any message, so that no message comes up while the full-screen
    // player is still open.
    const auto closePlayer = [&view] { view.CloseFullScreenPlayer(); };
    if (!openForStoring(file, row.size, closePlayer))
        return false;
    row.name = untitled();
    row.type = isAudio ? AttachmentType::Audio : AttachmentType::Video;
    row.ownerId = view.CurrentEntryID.toLongLong();
    std::optional<StoredRow> stored;
    {
        const WaitCursor busy;
        row.date = now();
        stored = storeRow(row, file, nullptr, closePlayer);
    }
    file.close();
    if (!stored)
        return false;
    afterStore(row, *stored);
    // The recording's file is deleted only now that the diary has committed it. On every earlier
    // return it stays on disk, where KeepUnstoredRecording can still use it.
    QFile::remove(path);
    view.StartRecordingRename();
    view.EntryDisplayChanged();
    return true;
}

// Files are shown without their extension, so it is added again on saving: "trip.jpg" renamed to
// "beach" becomes "beach.jpg", and typing "beach.png" gives "beach.png.jpg". Recordings keep the
// name as typed.
QString NameWithStoredExtension(const QString &storedName, const QString &name, AttachmentType type)
{
    return type == AttachmentType::File ? name + extensionOf(storedName) : name;
}

// Makes the chosen name end in the extension of the proposed one. For a proposed "a.pdf", "report"
// and "report.exe" both become "report.pdf" in the chosen folder, while "report.PDF" stays as it
// is because case does not count.
QString WithProposedExtension(const QString &chosen, const QString &proposed)
{
    const QString wanted = extensionOf(QFileInfo(proposed).fileName());
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const QString current = extensionOf(name);
    if (current.compare(wanted, Qt::CaseInsensitive) == 0)
        return chosen;
    const QString base = name.left(name.size() - current.size());
    return info.dir().filePath(base + wanted);
}

QStringList ChooseAttachmentFiles()
{
    const vcl::GuardedMessageShowing showing;
    std::unique_ptr<QFileDialog> dialog(attachmentDialog("OpenDialogAttachment", QFileDialog::AcceptOpen));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

QString ChooseAttachmentSavePath(const QString &proposedName)
{
    const vcl::GuardedMessageShowing showing;
    std::unique_ptr<QFileDialog> dialog(attachmentDialog("SaveDialogAttachment", QFileDialog::AcceptSave));
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(proposedName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().constFirst();
}

namespace {

// The first bytes of a recording, which tell its format.
QByteArray recordingHeader(qint64 attachmentId)
{
    // Thrown from the callback to break off the reading of the blob, since a callback without a
    // result has no other way to stop it. Without it a whole recording would be read for the sake
    // of 16 bytes.
    struct Enough
    {};
    QByteArray header;
    // A statement of its own, so that the one in ExtractAttachment stays on its row and can still
    // deliver the blob.
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select Info_1 from Attachments where ID = :ID"));
    query.setBlobsDeferred(true);
    query.setParam(QStringLiteral("ID"), attachmentId);
    query.open();
    // With an empty header RecordingSuffix decides by the kind of recording.
    if (!query.next())
        return header;
    try {
        query.readBlob(QStringLiteral("Info_1"), [&header](const char *data, qsizetype length) {
            // Takes only what is still wanted: with 10 bytes collected, 6 of the next piece are
            // added.
            header.append(data, std::min<qsizetype>(length, 16 - header.size()));
            if (header.size() >= 16)
                throw Enough();
        });
    } catch (const Enough &) {}
    return header;
}

} // namespace

bool ExtractAttachment(qint64 attachmentId, QString &path, bool saveAs)
{
    // Cleared for the returns before a path is known. Later failures leave it set, so callers must
    // go by the result.
    path.clear();
    TDiaryView &view = *DiaryView;
    fb::Statement query(DatabasesDM->connection.readTransaction,
                        QStringLiteral("Select Name, Type, Info_1 from Attachments where ID = :ID"));
    query.setBlobsDeferred(true);
    query.setParam(QStringLiteral("ID"), attachmentId);
    query.open();
    if (!query.next()) {
        view.CloseFullScreenPlayer();
        warn(RecordDeletedKey, RecordDeletedText);
        return false;
    }
    const int type = query.value(1).toInt();
    const QString proposed
        = AttachmentFileName(query.value(0).toString(), type, type == 2 ? QByteArray() : recordingHeader(attachmentId));
    if (saveAs) {
        const QString chosen = ChooseAttachmentSavePath(proposed);
        // Cancelling is no error and gets no message.
        if (chosen.isEmpty())
            return false;
        path = WithProposedExtension(chosen, proposed);
    } else {
        // Two attachments of one name get two files.
        path = AttachmentFolderPath(attachmentId, proposed);
        // Checked on the finished path as well, although the name has already lost its folder
        // parts; nothing is written when the path leads out of the folder.
        if (path.isEmpty() || !IsInsideFolder(path, AttachmentFolder())) {
            view.CloseFullScreenPlayer();
            warn(CannotCreateFileKey, CannotCreateFileText);
            return false;
        }
    }
    // Trouble with the file comes back as text, trouble with the blob or a write as an exception;
    // both end in this variable and in one message.
    QString error;
    try {
        const WaitCursor busy;
        error = WriteFileThroughTemporary(
            path,
            [&query](int fd) {
                query.readBlob(QStringLiteral("Info_1"),
                               [fd](const char *data, qsizetype length) { writeAll(fd, data, length); });
                return true;
            },
            saveAs);
    } catch (const vcl::Exception &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    if (!error.isEmpty()) {
        showError(path + QStringLiteral(": ") + error);
        return false;
    }
    if (!QFileInfo::exists(path)) {
        view.CloseFullScreenPlayer();
        warn(CannotCreateFileKey, CannotCreateFileText);
        return false;
    }
    return true;
}

// True means that the question is settled: kept, saved or declined. False means that the user
// wanted to save but cancelled the file dialog. The recording itself is not deleted here in any
// case.
bool KeepUnstoredRecording(const QString &path, AttachmentType type)
{
    DiaryView->CloseFullScreenPlayer();
    if (const vcl::TApplication *app = vcl::Application(); app && app->ending()) {
        // Nobody answers while the program ends: the recording is kept in
        // the recovery folder (not in the clear for a diary with a password).
        QFile file(path);
        QByteArray header;
        if (file.open(QIODevice::ReadOnly))
            header = file.read(16);
        file.close();
        QString error;
        const QString kept = KeepFileCopy(QStringLiteral("recording"), path, RecordingSuffix(int(type), header), error);
        if (kept.isEmpty())
            std::fprintf(stderr, "Quillora: the recording that could not be stored was not kept: %s\n",
                         qPrintable(error));
        else
            std::fprintf(stderr, "Quillora: the recording that could not be stored was kept in %s\n", qPrintable(kept));
        return true;
    }
    const QString question = GetMessageString(
        QStringLiteral("Multimedia message7"),
        QStringLiteral("The recording could not be stored in the diary. Do you want to save it as a file? "
                       "Otherwise it is discarded."));
    vcl::MsgResult answer;
    {
        const vcl::GuardedMessageShowing showing;
        answer = vcl::MessageBox::showWithDefault(question, vcl::MsgIcon::Question, vcl::MsgButtons::YesNo,
                                                  vcl::MsgResult::Yes);
    }
    if (answer != vcl::MsgResult::Yes)
        return true;
    QFile file(path);
    QByteArray header;
    // If the file cannot be opened the header stays empty, and the suffix follows the kind.
    if (file.open(QIODevice::ReadOnly))
        header = file.read(16);
    file.close();
    const QString proposed = untitled() + RecordingSuffix(int(type), header);
    // A failed copy leads back to the file dialog, so the user can pick another place; only a
    // finished copy or Cancel ends the loop.
    for (;;) {
        const QString chosen = ChooseAttachmentSavePath(proposed);
        if (chosen.isEmpty())
            return false;
        const QString target = WithProposedExtension(chosen, proposed);
        // QFile::copy does not overwrite, so a file already at the target has to go first.
        QFile::remove(target);
        QFile source(path);
        if (source.copy(target))
            return true;
        showError(target + QStringLiteral(": ") + source.errorString());
    }
}

bool OpenAttachment(qint64 attachmentId)
{
    QString path;
    if (!ExtractAttachment(attachmentId, path, false))
        return false;
    // The written copy is left in place, since the program that was started may read it after this
    // has returned.
    return shell::OpenDocument(path) == shell::OpenResult::Opened;
}

bool DeleteAttachments(const QString &entryId, const QString &attachmentId, AttachmentType type)
{
    if (!mayChangeData())
        return false;
    {
        const vcl::GuardedMessageShowing showing;
        if (vcl::MessageBox::show(GetMessageString(DeleteQuestionKey, DeleteQuestionText), vcl::MsgIcon::Warning,
                                  vcl::MsgButtons::OkCancel)
            != vcl::MsgResult::Ok)
            return false;
    }
    TDatabasesDM &dm = *DatabasesDM;
    fb::Transaction &write = dm.connection.attachmentsTransaction;
    const qint64 id = attachmentId.toLongLong();
    AttachmentFlags flags;
    try {
        write.start();
        fb::Statement command(write, QStringLiteral("DELETE from Attachments where ID = :ID"));
        command.setParam(QStringLiteral("ID"), id);
        command.execute();
        // Counted after the delete and before the commit: when the last attachment of its kind
        // goes, the count is 0 and the entry's flag is cleared together with it.
        flags = UpdateAttachmentFlags(write, entryId, type);
        write.commit();
    } catch (const fb::Error &error) {
        rollback(dm.connection.diaryTransaction);
        rollback(write);
        warnStoreFailed(BlockedDeleteKey, BlockedDeleteText, error);
        return false;
    }
    TDiaryView &view = *DiaryView;
    const bool openEntry = entryId == view.CurrentEntryID;
    const bool files = type == AttachmentType::File;
    if (openEntry) {
        QListWidget *list = files ? view.attachmentsListView : view.recordingsListView;
        // Deleting an item takes it out of its list; if the list no longer has it, this deletes a
        // null pointer, which does nothing.
        delete itemOfId(list, id);
        if (files)
            list->sortItems();
    }
    if (managerHooks().removeRow)
        managerHooks().removeRow(id);
    if (flags.changed)
        UpdateEntryNodeIcon(entryId, flags.hasAttachment, flags.hasMultimedia);
    if (openEntry) {
        view.EntryModifiedTime = flags.stamp;
        if (files) {
            view.UpdateAttachmentButtons();
        } else {
            view.RepaintMediaStatus();
            view.UpdateMultimediaButtons();
        }
        view.EntryDisplayChanged();
    }
    return true;
}

bool EditAttachmentInfo(const QString &attachmentId, const QString &name, const QStringList &description)
{
    if (!mayChangeData())
        return false;
    TDatabasesDM &dm = *DatabasesDM;
    const qint64 id = attachmentId.toLongLong();
    QString owner;
    AttachmentType type = AttachmentType::File;
    QString stored;
    qint64 size = 0;
    {
        fb::Statement query(dm.connection.readTransaction,
                            QStringLiteral("Select Owner_ID, Type, Name, Att_Size from Attachments where ID = :ID"));
        query.setParam(QStringLiteral("ID"), id);
        query.open();
        if (!query.next()) {
            warn(RecordDeletedKey, RecordDeletedText);
            return false;
        }
        // An attachment without an owner gives an empty text, and the steps that touch an entry
        // are then skipped.
        owner = query.value(0).isNull() ? QString() : query.value(0).toString();
        type = AttachmentType(query.value(1).toInt());
        stored = query.value(2).toString();
        size = query.value(3).toLongLong();
    }
    // Invisible characters that could disguise the name are not stored.
    const QString shown = ShownAttachmentName(name);
    // An empty name becomes the "Untitled" text, and a file still gets its extension back:
    // "trip.jpg" with the name cleared is stored as "Untitled.jpg".
    const QString newName = NameWithStoredExtension(stored, shown.isEmpty() ? untitled() : shown, type);
    QString text;
    // Every line gets its line end, the last one too; ShowAttachmentDetails takes that one off
    // again. The lines "a" and "b" are stored as "a", CR LF, "b", CR LF.
    for (const QString &line : description)
        text += line + QStringLiteral("\r\n");
    // Taken once, so that the entry's row and the open entry get the same time.
    const QDateTime stamp = now();
    fb::Transaction &write = dm.connection.attachmentsTransaction;
    try {
        write.start();
        fb::Statement command(write,
                              QStringLiteral("UPDATE Attachments SET Name = :Name, Description = :Description "
                                             "where ID = :ID"));
        command.setParam(QStringLiteral("Name"), newName);
        command.setParam(QStringLiteral("Description"), text);
        command.setParam(QStringLiteral("ID"), id);
        command.execute();
        // The owner's stamp is set in the same transaction, so a new name is never stored without
        // it. The flags need no update, since the number of attachments is unchanged.
        if (!owner.isEmpty()) {
            fb::Statement entry(write,
                                QStringLiteral("UPDATE Diary SET Modified = :Modified, Modified_By = "
                                               ":Modified_By where ID = :ID"));
            entry.setParam(QStringLiteral("Modified"), stamp);
            entry.setParam(QStringLiteral("Modified_By"), dm.rights.CurrentUserID.toLongLong());
            entry.setParam(QStringLiteral("ID"), owner.toLongLong());
            entry.execute();
        }
        write.commit();
    } catch (const fb::Error &error) {
        rollback(write);
        rollback(dm.connection.diaryTransaction);
        warnStoreFailed(BlockedSaveKey, BlockedSaveText, error);
        return false;
    }
    if (managerHooks().changeRow)
        managerHooks().changeRow(id, newName, text);
    TDiaryView &view = *DiaryView;
    if (!owner.isEmpty() && owner == view.CurrentEntryID) {
        view.EntryModifiedTime = stamp;
        const bool files = type == AttachmentType::File;
        QListWidget *list = files ? view.attachmentsListView : view.recordingsListView;
        if (QListWidgetItem *item = itemOfId(list, id)) {
            // A file's caption also shows its size, which is why that was read above. Only files
            // are sorted again, since a recording keeps its place whatever its name.
            item->setText(files ? fileCaption(newName, size) : newName);
            if (files)
                list->sortItems();
        }
    }
    view.RepaintMediaStatus();
    return true;
}

void TDiaryView::StartRecordingRename()
{
    // With the whole text selected, the first key typed replaces the provisional name that
    // AddRecordingAttachment gave.
    recordingNameEdit->selectAll();
    recordingNameEdit->setFocus();
}
