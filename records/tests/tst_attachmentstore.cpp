/*
 * Tests how attachments are stored, named, opened, saved and deleted, against a real diary and
 * real files. Each test starts with a new diary, a temporary folder for source files and the run's
 * private attachment folder. Dialogs and the chunked store block the calling test, so helpers arm
 * timers beforehand that act from inside the blocked call. The executable has a second role as
 * well: with an environment variable set, main() becomes a helper run that holds an attachment
 * folder, so that tests can kill or end a real process.
 */
#include "RecordsTestEnv.h"

#include "database/DatabaseMessages.h"
#include "platform/fb/Fb.h"
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/ProgramDir.h"
#include "records/AttachmentFiles.h"
#include "records/AttachmentStore.h"
#include "records/OpenEntry.h"
#include "records/RecordMessages.h"
#include "records/TreeLoading.h"
#include "shell/Helpers.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so the child receives the variable that was set just before with qputenv.
extern char **environ;

namespace {

const QDate Day(2026, 3, 1);
constexpr int Entry = 20;
// Far enough in the past that a renewed Modified stamp is told from it by a plain comparison.
const QDateTime OldStamp(QDate(2020, 1, 1), QTime(8, 0));

// The bounding box of the pixels that are not fully transparent.
QRect paintedRect(const QImage &image)
{
    // Starts as a null rectangle, and uniting that with the first pixel gives the pixel alone. A
    // wholly transparent picture therefore returns the null rectangle.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

QImage transparentTarget()
{
    QImage target(32, 32, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. The transparent fill is what lets paintedRect() tell
    // drawn pixels from untouched ones.
    target.fill(Qt::transparent);
    return target;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed check leaves this helper, not the calling test. The test is marked as failed but
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so the comparisons with non-empty content fail
    // for a missing file too.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {};
    // lstat looks at the path itself and does not follow a link. The mask keeps the permission
    // bits and drops the file type. On failure the result has every bit set, so it equals none of
    // the expected modes, and `& 0111` of it is not 0 either.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// Runs `act` on the attachment file dialog of that name once it is shown.
void onDialog(const char *name, std::function<void(QFileDialog *)> act)
{
    // Has to be called before the code that opens the dialog, because that code blocks until the
    // dialog ends. The timer polls every 20 ms for a modal dialog of the right name, so it waits
    // as long as the dialog takes to appear.
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, name, act] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QLatin1String(name))
            return;
        timer->deleteLater();
        // Stopped before `act` runs, since `act` may process events, and a further tick would then
        // run it a second time.
        timer->stop();
        act(dialog);
        // A dialog the test could not end fails the test instead of hanging it.
        QTimer::singleShot(3000, dialog, [dialog] {
            // The dialog is the context of this shot, so the shot is dropped when the dialog is
            // destroyed within the three seconds.
            if (dialog->isVisible())
                static_cast<QDialog *>(dialog)->reject();
        });
    });
    timer->start();
}

// The progress dialog of a file being stored, null when there is none.
QProgressDialog *storeProgress()
{
    // Goes through the widgets that exist, shown or not. A null result after a store therefore
    // means that the dialog is gone, not just hidden.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget))
            if (dialog->objectName() == QLatin1String("AttachmentProgressDialog"))
                return dialog;
    return nullptr;
}

// Hands `act` the progress dialog each time the store reports a further
// chunk, from the events the store lets through between chunks. The timer
// stops with the returned object.
std::unique_ptr<QTimer> atEveryChunk(std::function<void(QProgressDialog *)> act)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(0);
    // `last` lives in the lambda from one tick to the next. Starting at -1, it lets a first report
    // of 0 or more through.
    QObject::connect(timer.get(), &QTimer::timeout, [act, last = -1]() mutable {
        QProgressDialog *dialog = storeProgress();
        if (!dialog || dialog->value() == last)
            return;
        // Set before `act` is called, so events handled inside `act`, such as those after a click
        // on Cancel, do not report the same value again.
        last = dialog->value();
        act(dialog);
    });
    timer->start();
    return timer;
}

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator random(34);
    // Fills whole 32-bit words, so `size` must be a multiple of 4. With a size of 10, for
    // instance, the last two bytes would stay uninitialised.
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// The helper run of foldersOfEndedRunsAreRemoved: makes its attachment
// folder as the program does at start, leaves an opened attachment in it,
// prints the folder and waits for the end of its input.
constexpr char HolderVariable[] = "QUILLORA_TEST_HOLD_ATTACHMENT_FOLDER";

int holdAttachmentFolder()
{
    // Every early return leaves before the folder is printed, so the parent reads no line and its
    // checks for the files fail.
    if (!PrepareAttachmentFolder())
        return 1;
    QFile opened(AttachmentFolder() + QStringLiteral("/opened.txt"));
    if (!opened.open(QIODevice::WriteOnly) || opened.write("plain copy") != 10)
        return 1;
    opened.close();
    // A recording under way: its file in the recordings' folder.
    QFile recording(RecordingFolder() + QStringLiteral("/tmp.webm"));
    // Four leading bytes and the seven characters of " camera" make the 11 that a complete write
    // returns.
    if (!recording.open(QIODevice::WriteOnly) || recording.write("\x1A\x45\xDF\xA3 camera") != 11)
        return 1;
    recording.close();
    std::printf("%s\n", QFile::encodeName(AttachmentFolder()).constData());
    // Standard output is a pipe here and is buffered in full. Without the flush the line would
    // stay in the buffer while the parent waits for it.
    std::fflush(stdout);
    // Blocks until the parent closes its end of the pipe. A helper killed here does not reach the
    // removal below, which is how a leftover folder comes about.
    while (std::getchar() != EOF) {}
    RemoveAttachmentFolder();
    return 0;
}

// Starts a helper run and gives its folder.
QString startHolder(QProcess &process)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(HolderVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The helper is this same test executable. The variable set above makes its main() take the
    // other role.
    process.start(QCoreApplication::applicationFilePath(), {});
    // Waits for a whole line, since the output may arrive in pieces. The loop also ends when
    // nothing comes for ten seconds or the helper exits, and the returned folder is then empty.
    while (!process.canReadLine() && process.waitForReadyRead(10000)) {}
    return QFile::decodeName(process.readLine().trimmed());
}

} // namespace

class tst_AttachmentStore : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordsTestEnv> m;
    std::unique_ptr<QTemporaryDir> m_files;

    QString filePath(const QString &name) const { return m_files->filePath(name); }
    QString makeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = filePath(name);
        writeFile(path, bytes);
        return path;
    }
    QString makePicture(const QString &name, int width, int height)
    {
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        const QString path = filePath(name);
        // PNG is lossless, so the red read back later is exactly the red filled in here.
        picture.save(path, "PNG");
        return path;
    }
    int count(const QString &where = QStringLiteral("1 = 1"))
    {
        return m->scalar(QStringLiteral("Select COUNT(*) from Attachments where ") + where).toInt();
    }
    void insertAttachment(int id, int type, const QString &name, const QByteArray &bytes = {})
    {
        // Writes the row past the store, in a committed transaction of its own, so a name reaches
        // the table exactly as given. Type 2 is a file, 1 a sound recording and 0 a video
        // recording. The entry's flags are not touched here, so tests that depend on them call
        // setFlags() as well.
        fb::Transaction write(m->dm.connection.diary, fb::TransactionKind::Snapshot);
        fb::Statement insert(write,
                             QStringLiteral("INSERT into Attachments (ID, Owner_ID, Type, Name, Info_1, "
                                            "Att_Size, Att_Date) VALUES (:ID, :Owner, :Type, :Name, :Info, "
                                            ":Size, :Date)"));
        insert.setParam(QStringLiteral("ID"), id);
        insert.setParam(QStringLiteral("Owner"), Entry);
        insert.setParam(QStringLiteral("Type"), type);
        insert.setParam(QStringLiteral("Name"), name);
        insert.setParam(QStringLiteral("Info"), bytes);
        insert.setParam(QStringLiteral("Size"), bytes.size());
        insert.setParam(QStringLiteral("Date"), OldStamp);
        insert.execute();
        write.commit();
    }
    void setFlags(bool files, bool recordings)
    {
        // The first arg() call fills %1 to %3 in one pass, and the second fills the remaining %4.
        // Besides the flags, the Modified stamp is put back to OldStamp, so a later change can be
        // recognised.
        m->exec(QStringLiteral("UPDATE Diary SET Has_Attachment = %1, Has_Multimedia = %2, Modified = '%3' "
                               "where ID = %4")
                    .arg(files ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                         recordings ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                         OldStamp.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                    .arg(Entry));
    }
    // Reloads the tree and opens the entry as the user would.
    void openEntry()
    {
        // The rows were written past the tree, so the tree has to be rebuilt before its node can
        // be found. Loading the entry then fills the attachment lists and takes over the entry's
        // stamp.
        m->reload(QString::number(Entry));
        LoadEntry(QString::number(Entry), Day);
        QCOMPARE(m->view.CurrentEntryID, QString::number(Entry));
    }
    QVariant entryValue(const QString &column)
    {
        return m->scalar(QStringLiteral("Select %1 from Diary where ID = %2").arg(column).arg(Entry));
    }

private Q_SLOTS:
    void init()
    {
        m = std::make_unique<RecordsTestEnv>();
        m_files = std::make_unique<QTemporaryDir>();
        m->add({10, 0, 0, QStringLiteral("Trips")});
        // Entry is the one the tests attach to. Its neighbour 21 is there for switching away from
        // it.
        m->add({Entry, 10, 1, QStringLiteral("Monday")});
        m->add({21, 10, 1, QStringLiteral("Tuesday")});
        setFlags(false, false);
        // Extracting and recording write into this folder, so it has to exist before the test body
        // runs.
        QVERIFY(PrepareAttachmentFolder());
        vcl::MessageBox::clearNextAnswer();
    }
    void cleanup()
    {
        // The opener, the prompts and the hooks are lambdas that captured locals of the test by
        // reference. Those locals are gone by now, so the lambdas must be dropped before anything
        // can call them again.
        shell::SetDesktopOpenerForTesting({});
        shell::SetOpenPrompts({});
        SetAttachmentsManagerHooks({});
        // Removed while the data module and the view still exist, since the diary goes in the next
        // step.
        RemoveAttachmentFolder();
        m.reset();
        m_files.reset();
    }

    void thumbnails_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("drawn");
        // The longer side is brought to 32 and the other follows: 500 * 32 / 1000 = 16. The free
        // height is halved, so the picture starts at (32 - 16) / 2 = 8.
        QTest::newRow("wider than high shrinks") << QSize(1000, 500) << QRect(0, 8, 32, 16);
        QTest::newRow("higher than wide shrinks") << QSize(500, 1000) << QRect(8, 0, 16, 32);
        // Nothing is enlarged. The margins are (32 - 20) / 2 = 6 and (32 - 10) / 2 = 11.
        QTest::newRow("smaller is centred unscaled") << QSize(20, 10) << QRect(6, 11, 20, 10);
        QTest::newRow("exact size fills it") << QSize(32, 32) << QRect(0, 0, 32, 32);
        QTest::newRow("large square fills it") << QSize(300, 300) << QRect(0, 0, 32, 32);
        QTest::newRow("narrower, as high") << QSize(10, 32) << QRect(11, 0, 10, 32);
    }
    void thumbnails()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, drawn);
        QImage target = transparentTarget();
        MakeFileThumbnail(target, makePicture(QStringLiteral("picture.png"), size.width(), size.height()));
        QCOMPARE(paintedRect(target), drawn);
        // The rectangle alone would also fit a file icon of the same extent. The red centre shows
        // that the picture itself was drawn.
        QCOMPARE(target.pixelColor(drawn.center()), QColor(Qt::red));
    }

    // Colour changes with every pixel and opacity alternates like a chessboard, so scaling,
    // smoothing or a shift by one pixel would alter the result.
    void exactPictureIsDrawnUnchanged()
    {
        QImage picture(32, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                picture.setPixel(x, y, qRgba(x * 8, y * 8, 100, (x + y) % 2 ? 255 : 0));
        const QString path = filePath(QStringLiteral("pattern.png"));
        QVERIFY(picture.save(path, "PNG"));
        QImage target = transparentTarget();
        MakeFileThumbnail(target, path);
        QCOMPARE(target, picture);
    }

    void fileThatIsNoPictureGetsItsTypeIcon_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text file") << "notes.txt" << QByteArray("plain words\n");
        // The name and the first bytes say PNG, but the rest cannot be decoded. The thumbnail must
        // therefore depend on decoding, not on the extension.
        QTest::newRow("damaged picture") << "broken.png" << QByteArray("\x89PNG\r\n\x1a\nnot really");
    }
    void fileThatIsNoPictureGetsItsTypeIcon()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = makeFile(name, bytes);
        QImage expected = transparentTarget();
        {
            // The inner scope ends the painter, so its drawing is finished before the image is
            // compared.
            QPainter painter(&expected);
            painter.drawPixmap(0, 0, QFileIconProvider().icon(QFileInfo(path)).pixmap(32, 32));
        }
        QImage target = transparentTarget();
        MakeFileThumbnail(target, path);
        QCOMPARE(target, expected);
    }

    void attachedFileIsStoredWithItsThumbnail()
    {
        openEntry();
        const QString path = makePicture(QStringLiteral("wide.png"), 1000, 500);
        const QByteArray bytes = readFile(path);
        int added = 0;
        // The hooks stand in the order added, removed, changed. The first one receives the new
        // row, whose ID is checked against the database below.
        SetAttachmentsManagerHooks({[&added](const AttachmentListRow &row) {
                                        QCOMPARE(row.name, QStringLiteral("wide.png"));
                                        QCOMPARE(row.ownerId, Entry);
                                        added = row.id;
                                    },
                                    {},
                                    {}});
        QVERIFY(AddDroppedAttachment(path));

        // A new transaction sees committed rows only, so this also proves that the store has
        // committed.
        fb::Transaction read(m->dm.connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement row(read,
                          QStringLiteral("Select ID, Owner_ID, Name, Type, Info_1, Info_2, Att_Size, Att_Date, "
                                         "Description from Attachments"));
        row.open();
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toInt(), added);
        QCOMPARE(row.value(1).toInt(), Entry);
        QCOMPARE(row.value(2).toString(), QStringLiteral("wide.png"));
        QCOMPARE(row.value(3).toInt(), 2);
        QCOMPARE(row.value(4).toByteArray(), bytes);
        QCOMPARE(row.value(6).toLongLong(), qint64(bytes.size()));
        // The stored date is the time of attaching. A minute of slack allows for a slow run.
        QVERIFY(qAbs(row.value(7).toDateTime().secsTo(QDateTime::currentDateTime())) < 60);
        QVERIFY(row.value(8).isNull());
        // The thumbnail is a 32 x 32 BMP that keeps its transparency.
        const QByteArray bmp = row.value(5).toByteArray();
        QVERIFY(bmp.startsWith("BM"));
        const QImage thumbnail = QImage::fromData(bmp, "BMP");
        QCOMPARE(thumbnail.size(), QSize(32, 32));
        QVERIFY(thumbnail.hasAlphaChannel());
        // The same result as for a 1000 x 500 picture in thumbnails(): 32 wide, 16 high, starting
        // at row 8.
        QCOMPARE(paintedRect(thumbnail), QRect(0, 8, 32, 16));
        // Attaching once must leave exactly one row.
        QVERIFY(!row.next());

        QListWidget &list = *m->view.attachmentsListView;
        QCOMPARE(list.count(), 1);
        QVERIFY(list.currentItem()->text().startsWith(QStringLiteral("wide.png (")));
        QCOMPARE(list.currentItem()->data(Qt::UserRole).toInt(), added);
    }

    void flagsAndNodeIcon_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("recordings");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("iconBefore");
        QTest::addColumn<int>("iconAfter");
        QTest::addColumn<bool>("hasAttachment");
        QTest::addColumn<bool>("hasMultimedia");
        // The pictures are 43 for neither kind, 44 for files, 45 for recordings and 46 for both.
        // The two flags after the action decide which one is shown.
        QTest::newRow("first file") << 0 << 0 << "attach" << 43 << 44 << true << false;
        QTest::newRow("first file beside a recording") << 0 << 1 << "attach" << 45 << 46 << true << true;
        QTest::newRow("second file") << 1 << 0 << "attach" << 44 << 44 << true << false;
        QTest::newRow("first recording") << 0 << 0 << "record" << 43 << 45 << false << true;
        QTest::newRow("deleting the last file") << 1 << 0 << "delete file" << 44 << 43 << false << false;
        QTest::newRow("deleting the last file beside a recording")
            << 1 << 1 << "delete file" << 46 << 45 << false << true;
        // The flag says whether any file is left, not whether one was deleted, so with one of two
        // files remaining both the flag and the picture stay.
        QTest::newRow("deleting one of two files") << 2 << 0 << "delete file" << 44 << 44 << true << false;
        QTest::newRow("deleting the last recording") << 0 << 1 << "delete recording" << 45 << 43 << false << false;
    }
    void flagsAndNodeIcon()
    {
        QFETCH(int, files);
        QFETCH(int, recordings);
        QFETCH(QString, action);
        QFETCH(int, iconBefore);
        QFETCH(int, iconAfter);
        QFETCH(bool, hasAttachment);
        QFETCH(bool, hasMultimedia);
        // Files are numbered from 100 and recordings from 200, so the delete branch below can name
        // the first of either kind by a fixed ID.
        for (int i = 0; i < files; ++i)
            insertAttachment(100 + i, 2, QStringLiteral("file%1.txt").arg(i), "x");
        for (int i = 0; i < recordings; ++i)
            insertAttachment(200 + i, 1, QStringLiteral("Untitled"), "RIFF");
        // The rows above were inserted without touching the entry. The flags have to match them
        // before openEntry(), because the node's first picture is taken from the entry's row.
        setFlags(files > 0, recordings > 0);
        openEntry();
        QCOMPARE(TreeNode(Entry)->ImageIndex, iconBefore);
        QCOMPARE(m->view.attachmentsListView->count(), files);

        if (action == QLatin1String("attach")) {
            QVERIFY(AddAttachmentFile(makeFile(QStringLiteral("new.txt"), "new")));
        } else if (action == QLatin1String("record")) {
            const QString note = RecordingFolder() + QStringLiteral("/tmp.ogg");
            writeFile(note, "OggS");
            QVERIFY(AddRecordingAttachment(true, note));
        } else {
            const bool file = action == QLatin1String("delete file");
            // Deleting asks first, and the queued answer confirms it.
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            QVERIFY(DeleteAttachments(QString::number(Entry), QString::number(file ? 100 : 200),
                                      file ? AttachmentType::File : AttachmentType::Audio));
            QCOMPARE(m->view.attachmentsListView->count(), file ? files - 1 : files);
            QCOMPARE(m->view.recordingsListView->count(), file ? recordings : recordings - 1);
        }
        QCOMPARE(entryValue(QStringLiteral("Has_Attachment")).toBool(), hasAttachment);
        QCOMPARE(entryValue(QStringLiteral("Has_Multimedia")).toBool(), hasMultimedia);
        QCOMPARE(TreeNode(Entry)->ImageIndex, iconAfter);
        // Every change renews the stamp, and the open entry takes it as its own.
        const QDateTime modified = entryValue(QStringLiteral("Modified")).toDateTime();
        QVERIFY(modified > OldStamp);
        // The open entry keeps the stamp it believes to be stored. If the two differed, the user's
        // own attachment would later be reported as a change made elsewhere.
        QCOMPARE(modified, m->view.EntryModifiedTime);
        QVERIFY(!RecordModifiedElsewhere());
        QCOMPARE(entryValue(QStringLiteral("Modified_By")).toInt(), m->dm.rights.CurrentUserID.toInt());
    }

    void recordingIsStoredUntitledAndItsFileGoes()
    {
        openEntry();
        const QString recording = RecordingFolder() + QStringLiteral("/tmp.webm");
        writeFile(recording, "RIFF....AVI ");
        QVERIFY(AddRecordingAttachment(false, recording));
        // "RIFF....AVI " has 4 + 4 + 4 = 12 bytes, which must come back as the size, and `false`
        // stands for a video, type 0.
        QCOMPARE(count(QStringLiteral("Type = 0 and Name = 'Untitled' and Att_Size = 12")), 1);
        // Once the recording is in the diary, its unencrypted working file must be gone.
        QVERIFY(!QFile::exists(recording));
        QListWidget &list = *m->view.recordingsListView;
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.currentItem()->text(), QStringLiteral("Untitled"));
        // The whole name is selected, so the user can type a real one over "Untitled" at once.
        QCOMPARE(m->view.recordingNameEdit->selectedText(), m->view.recordingNameEdit->text());
        // Recording twice gives two rows of the same name.
        writeFile(recording, "RIFF....AVI 2");
        QVERIFY(AddRecordingAttachment(false, recording));
        QCOMPARE(count(QStringLiteral("Type = 0 and Name = 'Untitled'")), 2);
        QCOMPARE(list.count(), 2);
    }

    // The insert and the entry's flags are one transaction: when the entry's
    // row is locked by another writer, nothing is stored at all.
    void storeIsOneTransaction()
    {
        openEntry();
        const QString recording = RecordingFolder() + QStringLiteral("/tmp.ogg");
        writeFile(recording, "RIFF....WAVE");
        {
            // A second connection plays the other writer. Within a single transaction the update
            // below would not conflict with anything.
            fb::Connection other;
            other.open(m->dm.connection.diaryParams);
            fb::Transaction blocker(other, fb::TransactionKind::Snapshot);
            // Setting the title to itself changes no data but holds the entry's row until this
            // transaction ends.
            fb::Statement(blocker, QStringLiteral("UPDATE Diary SET Title = Title where ID = %1").arg(Entry)).execute();

            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            QVERIFY(!AddAttachmentFile(makeFile(QStringLiteral("a.txt"), "a")));
            QCOMPARE(vcl::MessageBox::lastText(), BlockedSaveText);
            // Inserting the attachment does not touch the held row. What fails is the update of
            // the entry's flags, and the insert has to be rolled back with it.
            QCOMPARE(count(), 0);
            QCOMPARE(m->view.attachmentsListView->count(), 0);

            // A failed recording is reported and its file is left for saving.
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            QVERIFY(!AddRecordingAttachment(true, recording));
            QCOMPARE(vcl::MessageBox::lastText(), BlockedSaveText);
            QCOMPARE(count(), 0);
            // The file is the only copy of the recording at this point, so it may be deleted only
            // after a successful commit.
            QVERIFY(QFile::exists(recording));
            // Releases the row, so the same file can be attached below. That also shows that the
            // failed attempts left no transaction open that would get in the way.
            blocker.rollback();
        }
        QCOMPARE(entryValue(QStringLiteral("Has_Attachment")).toBool(), false);
        QVERIFY(AddAttachmentFile(makeFile(QStringLiteral("a.txt"), "a")));
        QCOMPARE(count(), 1);
        QCOMPARE(entryValue(QStringLiteral("Has_Attachment")).toBool(), true);
    }

    // A store the engine refuses for another cause than a held row says the
    // engine's reason: a recording, a file and a delete alike.
    void refusedStoreGivesTheEnginesReason()
    {
        // Inserted before the trigger exists, since the trigger would refuse this row as well.
        insertAttachment(100, 2, QStringLiteral("a.txt"), "a");
        setFlags(true, false);
        // The exception has to be known to the database before the trigger that raises it can be
        // created.
        m->exec(QStringLiteral("CREATE EXCEPTION E_NO_ROOM 'No room left for attachments'"));
        m->exec(QStringLiteral("CREATE TRIGGER T_NO_ROOM FOR ATTACHMENTS BEFORE INSERT OR DELETE AS BEGIN "
                               "EXCEPTION E_NO_ROOM; END"));
        openEntry();
        const QString recording = RecordingFolder() + QStringLiteral("/tmp.ogg");
        writeFile(recording, "OggS....");
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!AddRecordingAttachment(false, recording));
        QVERIFY2(vcl::MessageBox::lastText().contains(QStringLiteral("No room left for attachments")),
                 qPrintable(vcl::MessageBox::lastText()));
        // The text for a row held by another user would send the user waiting for something that
        // does not end by itself.
        QVERIFY(!vcl::MessageBox::lastText().contains(BlockedSaveText));
        QVERIFY(QFile::exists(recording));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!AddAttachmentFile(makeFile(QStringLiteral("b.txt"), "b")));
        QVERIFY2(vcl::MessageBox::lastText().contains(QStringLiteral("No room left for attachments")),
                 qPrintable(vcl::MessageBox::lastText()));
        // Two answers are queued because two boxes appear: the question whether to delete and then
        // the error message.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!DeleteAttachments(QString::number(Entry), QStringLiteral("100"), AttachmentType::File));
        QVERIFY2(vcl::MessageBox::lastText().contains(QStringLiteral("No room left for attachments")),
                 qPrintable(vcl::MessageBox::lastText()));
        QVERIFY(!vcl::MessageBox::lastText().contains(BlockedDeleteText));
        // The one row is the attachment inserted at the start: nothing was added, and it was not
        // deleted.
        QCOMPARE(count(), 1);
    }

    void deleteIsOneTransaction()
    {
        insertAttachment(100, 2, QStringLiteral("a.txt"), "a");
        setFlags(true, false);
        openEntry();
        fb::Connection other;
        other.open(m->dm.connection.diaryParams);
        fb::Transaction blocker(other, fb::TransactionKind::Snapshot);
        // Holds the entry's row, not the attachment's. The attachment could be deleted, but the
        // entry's flags cannot be updated, so the delete as a whole has to fail.
        fb::Statement(blocker, QStringLiteral("UPDATE Diary SET Title = Title where ID = %1").arg(Entry)).execute();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!DeleteAttachments(QString::number(Entry), QStringLiteral("100"), AttachmentType::File));
        QCOMPARE(vcl::MessageBox::lastText(), BlockedDeleteText);
        blocker.rollback();
        QCOMPARE(count(), 1);
        QCOMPARE(entryValue(QStringLiteral("Has_Attachment")).toBool(), true);
        // The list must still show the file, since lists are to change only after the database
        // has.
        QCOMPARE(m->view.attachmentsListView->count(), 1);
    }

    void deleteAsksFirst()
    {
        insertAttachment(100, 2, QStringLiteral("a.txt"), "a");
        setFlags(true, false);
        openEntry();
        int removed = 0;
        // Only the hook for removals is set. `removed` starts at 0, which is no attachment's ID,
        // so it shows whether the hook has run.
        SetAttachmentsManagerHooks({{}, [&removed](int id) { removed = id; }, {}});
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        QVERIFY(!DeleteAttachments(QString::number(Entry), QStringLiteral("100"), AttachmentType::File));
        QCOMPARE(count(), 1);
        QCOMPARE(removed, 0);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(DeleteAttachments(QString::number(Entry), QStringLiteral("100"), AttachmentType::File));
        QCOMPARE(count(), 0);
        QCOMPARE(removed, 100);
    }

    void changesNeedTheRight()
    {
        insertAttachment(100, 2, QStringLiteral("a.txt"), "a");
        setFlags(true, false);
        openEntry();
        // Withdrawn after the entry has been opened, so each operation has to check the right
        // itself at the moment it is called.
        m->dm.rights.CanChangeData = false;
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!DeleteAttachments(QString::number(Entry), QStringLiteral("100"), AttachmentType::File));
        QCOMPARE(vcl::MessageBox::lastText(), NoRightsText);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!EditAttachmentInfo(QStringLiteral("100"), QStringLiteral("b"), {QStringLiteral("text")}));
        QCOMPARE(vcl::MessageBox::lastText(), NoRightsText);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!AddDroppedAttachment(makeFile(QStringLiteral("c.txt"), "c")));
        QCOMPARE(count(), 1);
        QCOMPARE(m->scalar(QStringLiteral("Select Name from Attachments")).toString(), QStringLiteral("a.txt"));
        // The edit was refused as a whole: neither the name nor the description has reached the
        // row.
        QVERIFY(m->scalar(QStringLiteral("Select Description from Attachments")).isNull());
    }

    void names_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // What follows the last dot counts as the extension, here ".pdf" and not ".final.pdf". The
        // typed name replaces the part before it.
        QTest::newRow("file keeps its extension") << "Report.final.pdf" << 2 << "Summary"
                                                  << "Summary.pdf";
        QTest::newRow("a typed extension is kept before it") << "Report.final.pdf" << 2 << "Summary.txt"
                                                             << "Summary.txt.pdf";
        QTest::newRow("file without extension") << "README" << 2 << "Notes"
                                                << "Notes";
        // A recording's name has no extension, so the ".5" of "Trip 2.5" must not be carried over
        // to the new name.
        QTest::newRow("recording takes the name whole") << "Trip 2.5" << 1 << "Trip"
                                                        << "Trip";
    }
    void names()
    {
        QFETCH(QString, stored);
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        insertAttachment(100, type, stored, "x");
        setFlags(type == 2, type != 2);
        openEntry();
        QString managerName;
        QString managerDescription;
        SetAttachmentsManagerHooks({{}, {}, [&](int id, const QString &name, const QString &description) {
                                        QCOMPARE(id, 100);
                                        managerName = name;
                                        managerDescription = description;
                                    }});
        QVERIFY(EditAttachmentInfo(QStringLiteral("100"), typed, {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(m->scalar(QStringLiteral("Select Name from Attachments where ID = 100")).toString(), expected);
        // Each line of the description is ended with CR LF, the last one too.
        QCOMPARE(m->scalar(QStringLiteral("Select Description from Attachments where ID = 100")).toString(),
                 QStringLiteral("a\r\nb\r\n"));
        QCOMPARE(managerName, expected);
        QCOMPARE(managerDescription, QStringLiteral("a\r\nb\r\n"));
        QListWidget &list = type == 2 ? *m->view.attachmentsListView : *m->view.recordingsListView;
        // The list shows a file with its size, here the single byte "x", and a recording by its
        // name alone.
        QCOMPARE(list.item(0)->text(),
                 type == 2 ? expected + QStringLiteral(" (") + FormatFileSize(1) + QLatin1Char(')') : expected);
        QVERIFY(entryValue(QStringLiteral("Modified")).toDateTime() > OldStamp);
        QCOMPARE(entryValue(QStringLiteral("Modified")).toDateTime(), m->view.EntryModifiedTime);
    }

    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("written");
        // The part after the last slash or backslash is used, so the folders in a stored name have
        // no effect on where the file goes.
        QTest::newRow("climbs up") << "../../x" << 2 << "x";
        QTest::newRow("absolute") << "/tmp/x" << 2 << "x";
        QTest::newRow("backslashes") << "a\\..\\b" << 2 << "b";
        // Names that are empty or mean a folder leave nothing to call a file by, so "Untitled"
        // takes their place.
        QTest::newRow("parent") << ".." << 2 << "Untitled";
        QTest::newRow("current") << "." << 2 << "Untitled";
        QTest::newRow("empty") << "" << 2 << "Untitled";
        // A line break or an invisible format character replaces the whole base name, while a
        // plain extension is kept: "evil\nname.txt" becomes "Untitled.txt".
        QTest::newRow("line break") << "evil\nname.txt" << 2 << "Untitled.txt";
        // Invisible format characters that would make the name look like another.
        QTest::newRow("right-to-left override") << QStringLiteral("Invoice\u202Efdp.exe") << 2 << "Untitled.exe";
        QTest::newRow("zero-width space") << QStringLiteral("photo\u200B.jpg.sh") << 2 << "Untitled.sh";
        QTest::newRow("left-to-right isolate") << QStringLiteral("a\u2066b.txt") << 2 << "Untitled.txt";
        QTest::newRow("zero-width no-break space") << QStringLiteral("notes\uFEFF.txt") << 2 << "Untitled.txt";
        QTest::newRow("Arabic letter mark") << QStringLiteral("x\u061C.pdf") << 2 << "Untitled.pdf";
        QTest::newRow("soft hyphen") << QStringLiteral("re\u00ADport.odt") << 2 << "Untitled.odt";
        // Here the format character sits in the extension itself, so the extension is dropped as
        // well.
        QTest::newRow("format character in the extension") << QStringLiteral("Invoice.\u202Efdp") << 2 << "Untitled";
        // This character takes two UTF-16 units, so a check of single units would not recognise
        // it.
        QTest::newRow("tag character beyond the first plane")
            << QStringLiteral("flag\U000E0067.png") << 2 << "Untitled.png";
        // Recordings get their extension from type and content. This content has no known
        // beginning, so type 1 gives ".wav" and type 0 gives ".avi".
        QTest::newRow("recording with an override") << QStringLiteral("Trip\u202E") << 1 << "Untitled.wav";
        QTest::newRow("ends in a separator") << "docs/" << 2 << "Untitled";
        QTest::newRow("recording climbing up") << "../up" << 0 << "up.avi";
        QTest::newRow("empty recording") << "" << 1 << "Untitled.wav";
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, written);
        const QString folder = AttachmentFolder();
        // The folder around the attachment folder is listed before and after, which shows whether
        // a name with ".." has put anything there.
        const QString around = QFileInfo(folder).absolutePath();
        const QStringList before = QDir(around).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The file may already be there for other reasons, so the test compares its existence
        // before and after instead of demanding that it is missing.
        const bool tmpXBefore = QFile::exists(QStringLiteral("/tmp/x"));
        insertAttachment(100, type, name, "secret");
        // The path is output only when `false` asks for no dialog. The value put in here must be
        // replaced, not used.
        QString path = QStringLiteral("ignored");
        QVERIFY(ExtractAttachment(100, path, false));
        QCOMPARE(path, folder + QLatin1Char('/') + written);
        QCOMPARE(readFile(path), QByteArray("secret"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{written});
        QCOMPARE(QDir(around).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QCOMPARE(QFile::exists(QStringLiteral("/tmp/x")), tmpXBefore);
        // Readable and writable by the owner alone, since this is a plain copy out of the diary.
        QCOMPARE(modeOf(path), mode_t(0600));
    }

    void openingGoesToTheDesktopOnce()
    {
        insertAttachment(100, 2, QStringLiteral("photo.jpg"), "jpeg bytes");
        insertAttachment(101, 2, QStringLiteral("install.sh"), "#!/bin/sh\nrm -rf ~\n");
        insertAttachment(102, 2, QStringLiteral("app.desktop"), "[Desktop Entry]\nExec=true\n");
        QList<QUrl> opened;
        // Stands in for the desktop and records what it would have been given, so the test starts
        // no other program.
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QStringList asked;
        QStringList warned;
        bool runAnswer = true;
        // The first prompt is the ordinary question and the third the warning. Each keeps its
        // targets in a list of its own, so the test can tell which of them was asked.
        shell::SetOpenPrompts({[&asked](const QString &target) {
                                   asked.append(target);
                                   return true;
                               },
                               {},
                               [&](const QString &target, const QString &) {
                                   warned.append(target);
                                   return runAnswer;
                               }});
        QVERIFY(OpenAttachment(100));
        const QString photo = AttachmentFolder() + QStringLiteral("/photo.jpg");
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(photo)});
        // A document opens without a question, as from a file manager.
        QVERIFY(asked.isEmpty() && warned.isEmpty());
        // Opening again overwrites the same file.
        QVERIFY(OpenAttachment(100));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(readFile(photo), QByteArray("jpeg bytes"));
        // A type the desktop may run gets the warning question first.
        insertAttachment(103, 2, QStringLiteral("setup.exe"), "MZ");
        QVERIFY(OpenAttachment(103));
        QCOMPARE(warned, QStringList{AttachmentFolder() + QStringLiteral("/setup.exe")});
        QCOMPARE(opened.size(), 3);
        // Scripts and launcher entries too; answered no, nothing is handed over
        // nor made executable.
        runAnswer = false;
        QVERIFY(!OpenAttachment(101));
        QVERIFY(!OpenAttachment(102));
        QCOMPARE(opened.size(), 3);
        // One warning each for setup.exe, install.sh and app.desktop, while the three handed over
        // are the photo twice and setup.exe.
        QCOMPARE(warned.size(), 3);
        QVERIFY(asked.isEmpty());
        // The refused files were already written to the folder when the question came, so their
        // modes can be checked. 0600 has no executable bit.
        for (const QString &name : {QStringLiteral("install.sh"), QStringLiteral("app.desktop")})
            QCOMPARE(modeOf(AttachmentFolder() + QLatin1Char('/') + name), mode_t(0600));
    }

    void folderLivesForTheRun()
    {
        insertAttachment(100, 2, QStringLiteral("a.txt"), "a");
        setFlags(true, false);
        openEntry();
        const QString folder = AttachmentFolder();
        // Only the owner can enter the folder, so the names in it are hidden from other users too.
        QCOMPARE(modeOf(folder), mode_t(0700));
        QString path;
        QVERIFY(ExtractAttachment(100, path, false));
        QCOMPARE(modeOf(path), mode_t(0600));
        // Another entry empties the folder; it stays private.
        LoadEntry(QStringLiteral("21"), Day);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(modeOf(folder), mode_t(0700));
        // Hidden and System are added because the listing would otherwise pass over hidden files
        // and broken links, and the folder could look empty when it is not.
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        // The end of the run removes it.
        QVERIFY(ExtractAttachment(100, path, false));
        RemoveAttachmentFolder();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(path));
    }

    void saveAsKeepsTheExtension_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        const QByteArray plain("content");
        // The stored extension wins over the typed one: the dialog is given "holiday.png", and the
        // JPEG is written as "holiday.jpg".
        QTest::newRow("other extension typed") << "photo.jpg" << 2 << plain << "holiday.png"
                                               << "holiday.jpg";
        QTest::newRow("no extension typed") << "photo.jpg" << 2 << plain << "holiday"
                                            << "holiday.jpg";
        QTest::newRow("same extension") << "photo.jpg" << 2 << plain << "holiday.jpg"
                                        << "holiday.jpg";
        // A stored name without an extension takes the typed one away too, so "readme.txt" is
        // written as "readme".
        QTest::newRow("stored without extension") << "README" << 2 << plain << "readme.txt"
                                                  << "readme";
        // The content has no known beginning, so the type alone gives ".wav".
        QTest::newRow("old recording") << "Trip" << 1 << plain << "trip.mp3"
                                       << "trip.wav";
        // The length is given because the content has zero bytes in it. Without it the array would
        // end at the first of them.
        QTest::newRow("old wave recording") << "Trip" << 1 << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << "trip.mp3"
                                            << "trip.wav";
        QTest::newRow("old video recording") << "Trip" << 0 << QByteArray("RIFF\x24\0\0\0AVI LIST", 16) << "trip"
                                             << "trip.avi";
        // For a recording the first bytes decide: "OggS" gives ".ogg" even though "trip.wav" was
        // typed.
        QTest::newRow("voice note") << "Trip" << 1 << QByteArray("OggS\0\x02\0\0\0\0\0\0\0\0", 14) << "trip.wav"
                                    << "trip.ogg";
        QTest::newRow("video note") << "Trip" << 0 << QByteArray("\x1A\x45\xDF\xA3\x9F\x42\x86\x81", 8) << "trip.avi"
                                    << "trip.webm";
        // The content matters for recordings only. This is a file, so it keeps the ".mp3" of its
        // stored name.
        QTest::newRow("a file that looks like a voice note") << "song.mp3" << 2 << QByteArray("OggS\0\x02") << "tune"
                                                             << "tune.mp3";
    }
    void saveAsKeepsTheExtension()
    {
        QFETCH(QString, stored);
        QFETCH(int, type);
        QFETCH(QByteArray, content);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        insertAttachment(100, type, stored, content);
        // A folder of its own, so listing it shows exactly what the save has written.
        const QString target = m_files->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(target));
        QString proposed;
        // Armed before ExtractAttachment(), which blocks in the dialog. The proposed name is read
        // first, because typing over it changes the selection.
        onDialog("SaveDialogAttachment", [&](QFileDialog *dialog) {
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            dialog->setDirectory(target);
            // "fileNameEdit" is the object name Qt gives the name box of its own file dialog. Text
            // set there works like typed text.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            // QFileDialog makes accept() protected, so it is called through the base class. As it
            // is virtual, the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        QString path;
        QVERIFY(ExtractAttachment(100, path, true));
        QCOMPARE(proposed, AttachmentFileName(stored, type, content));
        QCOMPARE(path, target + QLatin1Char('/') + written);
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{written});
        QCOMPARE(readFile(path), content);
        // No executable bit for anyone. The -1 that modeOf() returns for a missing file would
        // leave 0111 here and fail.
        QCOMPARE(modeOf(path) & 0111, mode_t(0));
    }

    void cancelledSaveAsWritesNothing()
    {
        insertAttachment(100, 2, QStringLiteral("photo.jpg"), "content");
        onDialog("SaveDialogAttachment", [](QFileDialog *dialog) { dialog->reject(); });
        QString path = QStringLiteral("ignored");
        QVERIFY(!ExtractAttachment(100, path, true));
        // On cancel the path is emptied, so a caller cannot go on with the value it passed in.
        QVERIFY(path.isEmpty());
        QVERIFY(QDir(m_files->path()).isEmpty());
        QVERIFY(QDir(AttachmentFolder()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void attachmentGoneWhenExtracting()
    {
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QString path;
        // No attachment has this ID, as when another user has deleted it since the list was
        // loaded.
        QVERIFY(!ExtractAttachment(999, path, false));
        QCOMPARE(vcl::MessageBox::lastText(), RecordDeletedText);
    }

    // Dropped files are stored in order up to the first that fails; a file
    // of 2 GiB is refused before anything is written.
    void droppedFilesStopAtTheFirstFailure()
    {
        openEntry();
        const QString first = makeFile(QStringLiteral("first.txt"), "1");
        const QString huge = filePath(QStringLiteral("huge.bin"));
        {
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sets the length without writing the content, so the test does not have to produce 2
            // GiB. One byte over the limit is the smallest size that must be refused.
            QVERIFY(file.resize(MaxAttachmentSize + 1));
        }
        const QString third = makeFile(QStringLiteral("third.txt"), "3");
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The result counts the files stored before the stop. The third one would be accepted by
        // itself but is no longer tried.
        QCOMPARE(AddDroppedAttachments({first, huge, third}), 1);
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("2 GB")));
        QCOMPARE(m->column(QStringLiteral("Select ID from Attachments")).size(), 1);
        QCOMPARE(m->scalar(QStringLiteral("Select Name from Attachments")).toString(), QStringLiteral("first.txt"));
        QCOMPARE(m->view.attachmentsListView->count(), 1);
    }

    void droppedOnANewEntryStoresItFirst()
    {
        // The folder that is to receive the new entry.
        m->view.CurrentDiaryID = 10;
        LoadEntry(QString(), Day);
        QVERIFY(m->view.IsNewEntry);
        QVERIFY(AddDroppedAttachment(makeFile(QStringLiteral("a.txt"), "a")));
        QVERIFY(!m->view.IsNewEntry);
        // Read only after the drop: the entry gets its ID when it is stored, and the attachment
        // needs that ID as its owner.
        const int entry = m->view.CurrentEntryID.toInt();
        QCOMPARE(count(QStringLiteral("Owner_ID = %1").arg(entry)), 1);
        QCOMPARE(TreeNode(entry)->ImageIndex, 44);
    }

    void filesChosenInTheOpenDialog()
    {
        openEntry();
        const QString first = makeFile(QStringLiteral("one.txt"), "1");
        const QString second = makeFile(QStringLiteral("two.txt"), "22");
        // Armed before AddAttachmentFiles(), which shows the dialog and returns after it has
        // closed.
        onDialog("OpenDialogAttachment", [&](QFileDialog *dialog) {
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            dialog->setDirectory(m_files->path());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("\"one.txt\" \"two.txt\""));
            static_cast<QDialog *>(dialog)->accept();
        });
        AddAttachmentFiles();
        QCOMPARE(count(QStringLiteral("Owner_ID = %1").arg(Entry)), 2);
        QCOMPARE(m->view.attachmentsListView->count(), 2);
        // The two paths are not used by value. The files only have to exist for the dialog to
        // accept their names.
        Q_UNUSED(first);
        Q_UNUSED(second);
    }

    // A name that an override or another invisible character disguises shows
    // plainly: in the list, the name box, the question before it is opened
    // and the name Save As proposes; files and typed names are stored without
    // the character.
    void disguisedNamesAreShownPlainly()
    {
        insertAttachment(100, 2, QStringLiteral("Invoice\u202Efdp.exe"), "MZ");
        setFlags(true, false);
        openEntry();
        QListWidget &list = *m->view.attachmentsListView;
        QCOMPARE(list.item(0)->text(), QStringLiteral("Invoicefdp.exe (") + FormatFileSize(2) + QLatin1Char(')'));
        QCOMPARE(m->view.attachmentNameEdit->text(), QStringLiteral("Invoicefdp"));

        QStringList warned;
        shell::SetOpenPrompts({{}, {}, [&warned](const QString &target, const QString &) {
                                   warned.append(target);
                                   return false;
                               }});
        QVERIFY(!OpenAttachment(100));
        // On disk the rule is stricter than in the list: the whole base name is replaced. The
        // question names the file that would really be opened.
        QCOMPARE(warned, QStringList{AttachmentFolder() + QStringLiteral("/Untitled.exe")});

        QString proposed;
        onDialog("SaveDialogAttachment", [&proposed](QFileDialog *dialog) {
            proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            dialog->reject();
        });
        QString path;
        QVERIFY(!ExtractAttachment(100, path, true));
        QCOMPARE(proposed, QStringLiteral("Untitled.exe"));

        // Typed text is cleaned before it is stored, and the old extension is added: "Bill", then
        // "fdp", then ".exe".
        QVERIFY(EditAttachmentInfo(QStringLiteral("100"), QStringLiteral("Bill\u202Efdp"), {}));
        QCOMPARE(m->scalar(QStringLiteral("Select Name from Attachments where ID = 100")).toString(),
                 QStringLiteral("Billfdp.exe"));
        // Here the name comes from a file on disk with two such characters. The stored name has
        // neither, and the 10 bytes of content give the size shown below.
        QVERIFY(AddAttachmentFile(makeFile(QStringLiteral("Report\u200B\u202Etxt.sh"), "#!/bin/sh\n")));
        QCOMPARE(m->scalar(QStringLiteral("Select Name from Attachments where ID <> 100")).toString(),
                 QStringLiteral("Reporttxt.sh"));
        QCOMPARE(list.currentItem()->text(), QStringLiteral("Reporttxt.sh (") + FormatFileSize(10) + QLatin1Char(')'));
    }

    // Attachments whose names map to one file are opened into files of their
    // own; opening one again rewrites its own file only.
    void collidingNamesGetTheirOwnFiles_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<int>("firstType");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<int>("secondType");
        QTest::addColumn<QString>("firstFile");
        QTest::addColumn<QString>("secondFile");
        // The number goes before the extension, so the second file keeps its type.
        QTest::newRow("equal names") << "a.txt" << 2 << "a.txt" << 2 << "a.txt"
                                     << "a (2).txt";
        QTest::newRow("both become Untitled.txt")
            << "evil\nname.txt" << 2 << QStringLiteral("bad\u202Ename.txt") << 2 << "Untitled.txt"
            << "Untitled (2).txt";
        // The recording gets its ".wav" only when it is written, so the clash shows between the
        // finished file names, not between the stored ones.
        QTest::newRow("a recording and a file") << "Untitled" << 1 << "Untitled.wav" << 2 << "Untitled.wav"
                                                << "Untitled (2).wav";
        QTest::newRow("without extension") << "README" << 2 << "docs/README" << 2 << "README"
                                           << "README (2)";
        // 247 characters and ".txt" make 251 bytes. With the four of " (2)" that is 255, the usual
        // limit for a file name, so nothing has to be cut off.
        QTest::newRow("a name of the most bytes") << QString(247, QLatin1Char('n')) + QStringLiteral(".txt") << 2
                                                  << QString(247, QLatin1Char('n')) + QStringLiteral(".txt") << 2
                                                  << QString(247, QLatin1Char('n')) + QStringLiteral(".txt")
                                                  << QString(247, QLatin1Char('n')) + QStringLiteral(" (2).txt");
    }
    void collidingNamesGetTheirOwnFiles()
    {
        QFETCH(QString, firstName);
        QFETCH(int, firstType);
        QFETCH(QString, secondName);
        QFETCH(int, secondType);
        QFETCH(QString, firstFile);
        QFETCH(QString, secondFile);
        insertAttachment(100, firstType, firstName, "first");
        insertAttachment(101, secondType, secondName, "second");
        const QString folder = AttachmentFolder();
        QString first;
        QString second;
        QVERIFY(ExtractAttachment(100, first, false));
        QVERIFY(ExtractAttachment(101, second, false));
        QCOMPARE(first, folder + QLatin1Char('/') + firstFile);
        QCOMPARE(second, folder + QLatin1Char('/') + secondFile);
        QCOMPARE(readFile(first), QByteArray("first"));
        QCOMPARE(readFile(second), QByteArray("second"));
        QString again;
        // Opening the second again returns its earlier path, so the assignment is remembered by
        // attachment and not worked out from what lies in the folder.
        QVERIFY(ExtractAttachment(101, again, false));
        QCOMPARE(again, second);
        QVERIFY(ExtractAttachment(100, again, false));
        QCOMPARE(again, first);
        // Writing the first again must not have changed the second.
        QCOMPARE(readFile(second), QByteArray("second"));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
        // An emptied folder gives the names out afresh.
        EmptyAttachmentFolder();
        // The second attachment is now asked for first and takes the plain name, so emptying the
        // folder also has to forget which names were given out.
        QVERIFY(ExtractAttachment(101, again, false));
        QCOMPARE(again, folder + QLatin1Char('/') + firstFile);
    }

    // A pipe or a device is refused with a message before anything is read
    // (a pipe without a writer is not waited for).
    void onlyRegularFilesAreAttached_data()
    {
        QTest::addColumn<QString>("path");
        // Left empty because this function runs before init() has made the temporary folder. The
        // test itself creates the pipe there.
        QTest::newRow("named pipe") << QString();
        QTest::newRow("device") << "/dev/null";
        QTest::newRow("endless device") << "/dev/zero";
    }
    void onlyRegularFilesAreAttached()
    {
        QFETCH(QString, path);
        openEntry();
        if (path.isEmpty()) {
            path = filePath(QStringLiteral("pipe"));
            // Nothing has the pipe open for writing, so opening it for reading in the ordinary way
            // would block the test for good.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The regular file after it is not stored either, since a refusal ends the row of dropped
        // files. The count is therefore 0.
        QCOMPARE(AddDroppedAttachments({path, makeFile(QStringLiteral("after.txt"), "a")}), 0);
        // One message for the whole drop, not one for each file.
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QVERIFY(vcl::MessageBox::lastText().contains(QStringLiteral("Only regular files can be attached")));
        QCOMPARE(count(), 0);
        QCOMPARE(m->view.attachmentsListView->count(), 0);
        QCOMPARE(entryValue(QStringLiteral("Has_Attachment")).toBool(), false);
        // A link to a regular file is stored as the file.
        const QString link = filePath(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(makeFile(QStringLiteral("target.txt"), "target"), link));
        QVERIFY(AddAttachmentFile(link));
        // The name is that of the link, while the 6 bytes are those of the file it leads to.
        QCOMPARE(count(QStringLiteral("Name = 'link.txt' and Att_Size = 6")), 1);
    }

    // The folder of a run that was killed is removed at the next start,
    // with the plain copies and the recording in it; a live run's folder
    // stays, and goes whole, its recordings' folder too, at its own end.
    void foldersOfEndedRunsAreRemoved()
    {
        QProcess killed;
        QProcess live;
        // Both helpers run at the same time, each with a folder of its own, so the clean-up has to
        // tell a live folder from a dead one.
        const QString killedFolder = startHolder(killed);
        const QString liveFolder = startHolder(live);
        QVERIFY(QFileInfo::exists(killedFolder + QStringLiteral("/opened.txt")));
        QVERIFY(QFileInfo::exists(liveFolder + QStringLiteral("/opened.txt")));
        QVERIFY(QFileInfo::exists(killedFolder + QStringLiteral("/Recording/tmp.webm")));
        // On Unix this sends SIGKILL, which a process cannot handle, so the helper has no chance
        // to remove its folder.
        killed.kill();
        QVERIFY(killed.waitForFinished());
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        // The folder outlives its process. This check makes sure that it is the next line that
        // removes it.
        QVERIFY(QFileInfo::exists(killedFolder));

        // init() has already called this once. The second call plays the next start of the
        // program, now with a dead run's folder lying about.
        QVERIFY(PrepareAttachmentFolder());
        QVERIFY(!QFileInfo::exists(killedFolder));
        QVERIFY(QFileInfo::exists(liveFolder + QStringLiteral("/opened.txt")));
        QVERIFY(QFileInfo::exists(AttachmentFolder()));
        // The folder's name carries the ID of its process between hyphens.
        QVERIFY(AttachmentFolder().contains(QStringLiteral("-%1-").arg(QCoreApplication::applicationPid())));

        // Ends the helper's input, so it leaves its loop, removes its folder and returns 0.
        live.closeWriteChannel();
        QVERIFY(live.waitForFinished());
        QCOMPARE(live.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(liveFolder));
    }

    // A killed run whose parent has not yet waited for it still has its
    // process ID; its folder goes all the same.
    void folderOfAKilledRunNotYetWaitedForIsRemoved()
    {
        // Bare pipes and posix_spawn are used because QProcess would collect the ended child by
        // itself, and the state under test would be over too soon.
        int output[2];
        int input[2];
        QCOMPARE(::pipe(output), 0);
        QCOMPARE(::pipe(input), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        // The child closes the parent's two ends. If it kept input[1], it would hold its own input
        // open and not see the end of it.
        posix_spawn_file_actions_addclose(&actions, output[0]);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        // A named, modifiable array, because the argument list takes plain char pointers and must
        // stay valid during the spawn.
        QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
        char *arguments[] = {program.data(), nullptr};
        // Set only around the spawn, so processes started later do not become helpers by accident.
        qputenv(HolderVariable, "1");
        pid_t child = 0;
        const int spawned = ::posix_spawn(&child, program.constData(), &actions, nullptr, arguments, environ);
        qunsetenv(HolderVariable);
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        ::close(input[0]);
        // A failed check returns from the test, and the two ends kept by the parent are closed on
        // that way as well.
        const auto closeAll = qScopeGuard([&] {
            ::close(output[0]);
            ::close(input[1]);
        });
        QCOMPARE(spawned, 0);
        QByteArray line;
        char c = 0;
        // Reads byte by byte up to the line's end. The parent has closed its copy of the writing
        // end, so a helper that exits early ends the loop instead of blocking it.
        while (::read(output[0], &c, 1) == 1 && c != '\n')
            line += c;
        const QString folder = QFile::decodeName(line);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/opened.txt")));
        QCOMPARE(::kill(child, SIGKILL), 0);
        // Waits for its end but leaves it unwaited for.
        siginfo_t ended{};
        // WNOWAIT reports the end and leaves the child as a zombie. Its process ID still exists,
        // so a mere test for that ID would take the run for alive.
        QCOMPARE(::waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT), 0);
        QVERIFY(PrepareAttachmentFolder());
        // Kept in a variable so that the child is collected first. A failing check would otherwise
        // return and leave the zombie behind.
        const bool removed = !QFileInfo::exists(folder);
        ::waitpid(child, nullptr, 0);
        QVERIFY(removed);
    }

    // A large file is stored chunk by chunk with the progress dialog: Cancel
    // stores nothing and changes nothing; a file that grows meanwhile is
    // stored with all that was read.
    void largeFileIsStoredChunkByChunk_data()
    {
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<int>("growAt");
        QTest::addColumn<QList<int>>("chunks");
        // A 0 in either column means that it does not happen, since the reported values begin at
        // 1.
        QTest::newRow("cancelled at the second chunk") << 2 << 0 << QList<int>{1, 2};
        QTest::newRow("stored whole") << 0 << 0 << QList<int>{1, 2, 3};
        // The file has 3.5 chunks and grows by half a chunk at the second report, which makes 4
        // whole chunks and so a fourth report.
        QTest::newRow("grows while it is stored") << 0 << 2 << QList<int>{1, 2, 3, 4};
    }
    void largeFileIsStoredChunkByChunk()
    {
        QFETCH(int, cancelAt);
        QFETCH(int, growAt);
        QFETCH(QList<int>, chunks);
        openEntry();
        // Multiplied first and then halved, so this is three and a half chunks. The last half
        // gives no report, which is why a whole store ends at 3.
        QByteArray bytes = randomBytes(AttachmentStoreChunk * 7 / 2);
        const QString path = makeFile(QStringLiteral("large.bin"), bytes);
        QList<int> seen;
        bool modal = true;
        const auto watch = atEveryChunk([&](QProgressDialog *dialog) {
            seen.append(dialog->value());
            modal = modal && dialog->windowModality() == Qt::ApplicationModal;
            if (dialog->value() == growAt) {
                // The store is waiting between two chunks while this runs, so the file really
                // grows under it. `bytes` grows along and stays the expected content.
                const QByteArray growth(AttachmentStoreChunk / 2, 'g');
                QFile file(path);
                QVERIFY(file.open(QIODevice::Append));
                QCOMPARE(file.write(growth), growth.size());
                bytes += growth;
            }
            if (dialog->value() == cancelAt)
                dialog->findChild<QPushButton *>()->click();
        });
        int added = 0;
        SetAttachmentsManagerHooks({[&added](const AttachmentListRow &) { ++added; }, {}, {}});
        // Counted because neither a cancel, which the user asked for, nor a success should bring
        // up a message.
        const int shown = vcl::MessageBox::shownCount();
        const bool stored = AddAttachmentFile(path);
        QCOMPARE(seen, chunks);
        QVERIFY(modal);
        QVERIFY(!storeProgress());
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QListWidget &list = *m->view.attachmentsListView;
        if (cancelAt > 0) {
            QVERIFY(!stored);
            QCOMPARE(count(), 0);
            QCOMPARE(added, 0);
            QCOMPARE(list.count(), 0);
            QCOMPARE(entryValue(QStringLiteral("Has_Attachment")).toBool(), false);
            // The stamp is still the old one, so a cancelled store does not make the entry look
            // changed to others.
            QCOMPARE(entryValue(QStringLiteral("Modified")).toDateTime(), OldStamp);
            QCOMPARE(TreeNode(Entry)->ImageIndex, 43);
            // Nothing is left half done for the next file.
            QVERIFY(AddAttachmentFile(makeFile(QStringLiteral("small.txt"), "s")));
            QCOMPARE(count(), 1);
            return;
        }
        QVERIFY(stored);
        QCOMPARE(added, 1);
        // The size must be that of what was read, not the one the file had when the store began.
        QCOMPARE(m->scalar(QStringLiteral("Select Att_Size from Attachments")).toLongLong(), qint64(bytes.size()));
        QVERIFY(m->scalar(QStringLiteral("Select Info_1 from Attachments")).toByteArray() == bytes);
        QCOMPARE(list.currentItem()->text(),
                 QStringLiteral("large.bin (") + FormatFileSize(bytes.size()) + QLatin1Char(')'));
        QCOMPARE(entryValue(QStringLiteral("Has_Attachment")).toBool(), true);
    }
};

int main(int argc, char **argv)
{
    // Decided before the application object and the tests exist, so a helper run does no more than
    // hold its folder, and its return value becomes the exit code.
    if (qEnvironmentVariableIsSet(HolderVariable))
        return holdAttachmentFolder();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_AttachmentStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_attachmentstore.moc"
