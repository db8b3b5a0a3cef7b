#include "records/AttachmentStore.h"

#include "database/DatabaseMessages.h"
#include "database/Databases.h"
#include "editor/RichTextActions.h"
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/ProgramDir.h"
#include "records/AttachmentFiles.h"
#include "records/DiaryView.h"
#include "records/OpenEntry.h"
#include "records/RecordMessages.h"
#include "records/RecordQueries.h"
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
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int AttachmentIdRole = Qt::UserRole;
constexpr int RecordingTypeRole = Qt::UserRole + 1;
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

AttachmentsManagerHooks &managerHooks()
{
    static AttachmentsManagerHooks hooks;
    return hooks;
}

void warn(const QString &key, const QString &text)
{
    ShowDatabaseMessage(key, text, vcl::MsgIcon::Warning);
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

void rollback(fb::Transaction &transaction)
{
    if (transaction.isActive())
        transaction.rollback();
}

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
    if (DatabasesDM->IsServerConnection && !view.IsNewEntry && !RecordExists(view.CurrentEntryID))
        return false;
    return true;
}

// A new entry is stored before anything is attached to it.
bool storeNewEntry()
{
    return !DiaryView->IsNewEntry || SaveCurrentEntry(QString(), false, true);
}

QString untitled()
{
    return RichTextActionsDM ? RichTextActionsDM->UntitledText : QStringLiteral("Untitled");
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString fileCaption(const QString &name, qint64 size)
{
    return name + QStringLiteral(" (") + FormatFileSize(size) + QLatin1Char(')');
}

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
    const int imageBytes = width * height * 4;
    QByteArray bytes(fileHeader + infoHeader + imageBytes, '\0');
    auto *p = reinterpret_cast<uchar *>(bytes.data());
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
    put32(54, 0x00ff0000);
    put32(58, 0x0000ff00);
    put32(62, 0x000000ff);
    put32(66, 0xff000000);
    put32(70, 0x73524742); // sRGB
    uchar *out = p + fileHeader + infoHeader;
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
    list->setCurrentItem(item);
}

void showNewRecording(const AttachmentListRow &row)
{
    QListWidget *list = DiaryView->recordingsListView;
    QListWidgetItem *item = itemOfId(list, row.id);
    if (!item) {
        item = new QListWidgetItem(row.name);
        item->setData(AttachmentIdRole, row.id);
        item->setData(RecordingTypeRole, int(row.type));
        item->setToolTip(FormatFileSize(row.size));
        list->addItem(item);
    }
    list->setCurrentItem(item);
}

// Inserts the row and brings the entry's flags into line in one transaction.
// Throws what the diary throws; nothing is stored then.
struct StoredRow
{
    qint64 id = 0;
    AttachmentFlags flags;
};

StoredRow insertAttachment(const AttachmentListRow &row, QIODevice &content, const QByteArray *thumbnail)
{
    fb::Transaction &write = DatabasesDM->connection.attachmentsTransaction;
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
    command.setBlobParam(QStringLiteral("Info_1"), &content);
    if (thumbnail)
        command.setParam(QStringLiteral("Info_2"), *thumbnail);
    command.setParam(QStringLiteral("Att_Size"), row.size);
    command.setParam(QStringLiteral("Att_Date"), row.date);
    write.start();
    command.execute();
    StoredRow stored;
    stored.id = command.value(QStringLiteral("ID")).toLongLong();
    stored.flags = UpdateAttachmentFlags(write, QString::number(row.ownerId), row.type);
    write.commit();
    return stored;
}

// What follows a stored row: the node icon, the open entry's stamp, waiting
// server events, the manager and the list.
void afterStore(AttachmentListRow row, const StoredRow &stored)
{
    TDiaryView &view = *DiaryView;
    if (stored.flags.changed)
        UpdateEntryNodeIcon(view.CurrentEntryID, stored.flags.hasAttachment, stored.flags.hasMultimedia);
    view.EntryModifiedTime = stored.flags.stamp;
    // Server events of this write may refill the lists or the manager now;
    // both sides look for the ID before they add the row.
    QCoreApplication::processEvents();
    row.id = stored.id;
    if (managerHooks().addRow)
        managerHooks().addRow(row);
    if (row.type == AttachmentType::File)
        showNewFile(row);
    else
        showNewRecording(row);
}

QString sizeError(qint64 size)
{
    return size > MaxAttachmentSize ? GetMessageString(TooLargeKey, TooLargeText) : QString();
}

// Opens the file to store; reports and gives false when it cannot be read.
bool openForStoring(QFile &file)
{
    const QFileInfo info(file.fileName());
    if (info.isDir()) {
        showError(file.fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EISDIR)));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        showError(file.errorString());
        return false;
    }
    return true;
}

// The failure of a store: a file that could not be read says why, anything
// else is the diary's.
void reportStoreFailure(const QFile &file)
{
    rollback(DatabasesDM->connection.attachmentsTransaction);
    rollback(DatabasesDM->connection.diaryTransaction);
    if (file.error() != QFileDevice::NoError)
        showError(file.errorString());
    else
        warn(BlockedSaveKey, BlockedSaveText);
}

// Streams the blob of the current row into the descriptor; throws on a
// write error.
void writeAll(int fd, const char *data, qsizetype length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::strerror(errno));
        }
        data += written;
        length -= written;
    }
}

QFileDialog *attachmentDialog(const char *name, QFileDialog::AcceptMode mode)
{
    QWidget *parent = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(name));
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
    managerHooks() = std::move(hooks);
}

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
    if (!entry.next())
        return flags;
    flags.entryExists = true;
    flags.hasAttachment = entry.value(0).toBool();
    flags.hasMultimedia = entry.value(1).toBool();
    entry.close();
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
    TDiaryTreeNode *node = tree.FocusedNode();
    if (!node || QString::number(node->Data.ID) != entryId)
        node = FindTreeNodeById(entryId);
    if (!node)
        return;
    node->ImageIndex = EntryImageIndex(hasAttachment, hasMultimedia);
    tree.NodeChanged(node);
}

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
            const int c = int((float(th) - float(th) / ratio) / 2.0f);
            fitted = QSize(tw, th - 2 * c);
            at = QPoint(0, c);
        } else if (w < h) {
            const float ratio = float(h) / float(w);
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
        at = QPoint(w < tw ? (tw - w) / 2 : 0, h < th ? (th - h) / 2 : 0);
    }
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
    if (view.IsNewEntry || view.CurrentEntryID.isEmpty())
        return false;
    QFile file(path);
    const QString tooLarge = sizeError(QFileInfo(path).size());
    if (!tooLarge.isEmpty()) {
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(tooLarge, vcl::MsgIcon::Warning);
        return false;
    }
    AttachmentListRow row;
    row.name = QFileInfo(path).fileName();
    row.type = AttachmentType::File;
    row.ownerId = view.CurrentEntryID.toLongLong();
    StoredRow stored;
    {
        const WaitCursor busy;
        row.thumbnail = QImage(ThumbnailSize, ThumbnailSize, QImage::Format_ARGB32);
        row.thumbnail.fill(Qt::transparent);
        MakeFileThumbnail(row.thumbnail, path);
        const QByteArray thumbnail = bmpBytes(row.thumbnail);
        if (!openForStoring(file))
            return false;
        row.size = file.size();
        row.date = now();
        try {
            stored = insertAttachment(row, file, &thumbnail);
        } catch (const fb::Error &) {
            reportStoreFailure(file);
            return false;
        }
    }
    afterStore(row, stored);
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
    DiaryView->EntryDisplayChanged();
    return stored;
}

int AddDroppedAttachments(const QStringList &paths)
{
    int stored = 0;
    for (const QString &path : paths) {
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
    if (paths.isEmpty() || !storeNewEntry())
        return;
    for (const QString &path : paths) {
        if (QFileInfo::exists(path))
            AddAttachmentFile(path);
        else
            warn(FileNotFoundKey, FileNotFoundText);
    }
    DiaryView->EntryDisplayChanged();
}

bool AddRecordingAttachment(bool isAudio)
{
    TDiaryView &view = *DiaryView;
    if (!mayChangeData())
        return false;
    if (!openEntryStillThere()) {
        view.CloseFullScreenPlayer();
        warn(RecordGoneKey, RecordGoneText);
        return false;
    }
    const QString path
        = vcl::ProgramPath(isAudio ? QStringLiteral("Templates/tmp.wav") : QStringLiteral("Templates/tmp.avi"));
    if (!QFileInfo::exists(path)) {
        view.CloseFullScreenPlayer();
        warn(FileNotFoundKey, FileNotFoundText);
        return false;
    }
    if (!storeNewEntry())
        return false;
    QFile file(path);
    if (const QString tooLarge = sizeError(QFileInfo(path).size()); !tooLarge.isEmpty()) {
        view.CloseFullScreenPlayer();
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(tooLarge, vcl::MsgIcon::Warning);
        return false;
    }
    AttachmentListRow row;
    row.name = untitled();
    row.type = isAudio ? AttachmentType::Audio : AttachmentType::Video;
    row.ownerId = view.CurrentEntryID.toLongLong();
    StoredRow stored;
    {
        const WaitCursor busy;
        if (!openForStoring(file))
            return false;
        row.size = file.size();
        row.date = now();
        try {
            stored = insertAttachment(row, file, nullptr);
        } catch (const fb::Error &) {
            view.CloseFullScreenPlayer();
            reportStoreFailure(file);
            return false;
        }
    }
    file.close();
    afterStore(row, stored);
    QFile::remove(path);
    view.StartRecordingRename();
    view.EntryDisplayChanged();
    return true;
}

QString NameWithStoredExtension(const QString &storedName, const QString &name, AttachmentType type)
{
    return type == AttachmentType::File ? name + extensionOf(storedName) : name;
}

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

bool ExtractAttachment(qint64 attachmentId, QString &path, bool saveAs)
{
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
    const QString proposed = AttachmentFileName(query.value(0).toString(), query.value(1).toInt());
    if (saveAs) {
        const QString chosen = ChooseAttachmentSavePath(proposed);
        if (chosen.isEmpty())
            return false;
        path = WithProposedExtension(chosen, proposed);
    } else {
        const QString folder = AttachmentFolder();
        path = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + proposed;
        if (path.isEmpty() || !IsInsideFolder(path, folder)) {
            view.CloseFullScreenPlayer();
            warn(CannotCreateFileKey, CannotCreateFileText);
            return false;
        }
    }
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

bool OpenAttachment(qint64 attachmentId)
{
    QString path;
    if (!ExtractAttachment(attachmentId, path, false))
        return false;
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
        flags = UpdateAttachmentFlags(write, entryId, type);
        write.commit();
    } catch (const fb::Error &) {
        rollback(dm.connection.diaryTransaction);
        rollback(write);
        warn(BlockedDeleteKey, BlockedDeleteText);
        return false;
    }
    TDiaryView &view = *DiaryView;
    const bool openEntry = entryId == view.CurrentEntryID;
    const bool files = type == AttachmentType::File;
    if (openEntry) {
        QListWidget *list = files ? view.attachmentsListView : view.recordingsListView;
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
        owner = query.value(0).isNull() ? QString() : query.value(0).toString();
        type = AttachmentType(query.value(1).toInt());
        stored = query.value(2).toString();
        size = query.value(3).toLongLong();
    }
    const QString newName = NameWithStoredExtension(stored, name, type);
    QString text;
    for (const QString &line : description)
        text += line + QStringLiteral("\r\n");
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
    } catch (const fb::Error &) {
        rollback(write);
        rollback(dm.connection.diaryTransaction);
        warn(BlockedSaveKey, BlockedSaveText);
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
    recordingNameEdit->selectAll();
    recordingNameEdit->setFocus();
}
