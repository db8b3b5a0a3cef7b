/*
 * Runs attaching, cancelling and deleting against the real main window, and checks after each step
 * that the file list, the count on the page button and the picture of the entry's node agree. Each
 * test hosts the window in the data module first and then opens a new diary with entry 30, since
 * loading the entry fills the hosted window. Storing blocks the calling test, so the progress
 * dialog is watched and cancelled from a timer that runs on the events the store lets through.
 */
#include "../../database/tests/DiaryTestEnv.h"

#include "database/Databases.h"
#include "mainwindow/MainForm.h"
#include "platform/vcl/MessageBox.h"
#include "platform/widgets/DrawGrid.h"
#include "records/AttachmentFiles.h"
#include "records/AttachmentStore.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "tests/support/RecordRows.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

// The attachment operations on the main window itself: its page button
// counts the files, and the entry's node shows whether it has any.
class TestAttachmentsInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attachAndDeleteInTheWindow()
    {
        DiaryTestEnv env;
        TMainFrm window;
        TDatabasesDM &dm = *env.dm;
        dm.Host = &window;
        // Declared after the window, so it runs before the window is destroyed, also when a failed
        // check returns early. The data module is thus not left with a dead host.
        const auto unhost = qScopeGuard([&dm] { dm.Host = nullptr; });
        openEntryOfNewDiary(env, QStringLiteral("window.qlrn"));
        QCOMPARE(window.CurrentEntryID, QStringLiteral("30"));
        // Picture 43 is the entry without attachments, and 44 further down is the one with files.
        QCOMPARE(FindTreeNodeById(QStringLiteral("30"))->ImageIndex, 43);

        QTemporaryDir files;
        const QString file = files.filePath(QStringLiteral("notes.txt"));
        {
            // The inner scope closes the file, so its bytes are on disk before it is attached.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("notes");
        }
        QVERIFY(AddDroppedAttachment(file));
        QCOMPARE(window.attachmentsListView->count(), 1);
        QCOMPARE(window.PBAttachmentsButton->toolTip(), QStringLiteral("Attachments (1)"));
        QCOMPARE(FindTreeNodeById(QStringLiteral("30"))->ImageIndex, 44);

        // The list item carries the attachment's database ID as user data, and the delete goes by
        // that ID.
        const int id = window.attachmentsListView->item(0)->data(Qt::UserRole).toInt();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(DeleteAttachments(QStringLiteral("30"), QString::number(id), AttachmentType::File));
        QCOMPARE(window.attachmentsListView->count(), 0);
        QCOMPARE(window.PBAttachmentsButton->toolTip(), QStringLiteral("Attachments (0)"));
        QCOMPARE(FindTreeNodeById(QStringLiteral("30"))->ImageIndex, 43);
        // Attaching and deleting renew the entry's Modified stamp. The window must have taken over
        // the new stamp, or its own change would look like someone else's.
        QVERIFY(!RecordModifiedElsewhere());
        RemoveAttachmentFolder();
    }

    // A large file dropped on the window is stored with the progress dialog,
    // and the window goes on taking events; Cancel leaves the list, the page
    // button and the node as they were.
    void largeAttachShowsProgressAndCancels()
    {
        DiaryTestEnv env;
        TMainFrm window;
        TDatabasesDM &dm = *env.dm;
        dm.Host = &window;
        const auto unhost = qScopeGuard([&dm] { dm.Host = nullptr; });
        openEntryOfNewDiary(env, QStringLiteral("large.qlrn"));
        window.show();

        QTemporaryDir files;
        const QString file = files.filePath(QStringLiteral("film.mkv"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Exactly three chunks, so a complete store reports the values 1, 2 and 3.
            out.write(QByteArray(3 * AttachmentStoreChunk, 'f'));
        }
        bool cancel = true;
        QList<int> chunks;
        QTimer watch;
        // An interval of zero fires whenever events are processed, so no report between two chunks
        // is missed.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, [&] {
            // AddDroppedAttachment() returns only when the dialog is finished with, so the dialog
            // has to be found among the application's widgets while the call is still running.
            for (QWidget *widget : QApplication::allWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(widget);
                // A value seen before is skipped, so each report is recorded once however often
                // the timer fires between two chunks.
                if (!dialog || dialog->objectName() != QLatin1String("AttachmentProgressDialog")
                    || (!chunks.isEmpty() && chunks.last() == dialog->value()))
                    continue;
                chunks.append(dialog->value());
                QVERIFY(window.isVisible());
                // The dialog's one push button is Cancel. Pressed at value 2, it stops the store
                // before the third chunk.
                if (cancel && dialog->value() == 2)
                    dialog->findChild<QPushButton *>()->click();
            }
        });
        watch.start();
        QVERIFY(!AddDroppedAttachment(file));
        // The list ends at 2, which shows that the cancel took effect before another chunk was
        // reported.
        QCOMPARE(chunks, (QList<int>{1, 2}));
        QCOMPARE(window.attachmentsListView->count(), 0);
        QCOMPARE(window.PBAttachmentsButton->toolTip(), QStringLiteral("Attachments (0)"));
        QCOMPARE(FindTreeNodeById(QStringLiteral("30"))->ImageIndex, 43);

        cancel = false;
        // Cleared together with the flag: the recorded values must start anew, and the same file
        // is now stored to its end.
        chunks.clear();
        QVERIFY(AddDroppedAttachment(file));
        QCOMPARE(chunks, (QList<int>{1, 2, 3}));
        QCOMPARE(window.attachmentsListView->count(), 1);
        QCOMPARE(window.PBAttachmentsButton->toolTip(), QStringLiteral("Attachments (1)"));
        QCOMPARE(FindTreeNodeById(QStringLiteral("30"))->ImageIndex, 44);
        RemoveAttachmentFolder();
    }

private:
    // Makes a diary in the test folder, opens it with one entry (ID 30) and
    // loads that entry into the window the data module hosts.
    static void openEntryOfNewDiary(DiaryTestEnv &env, const QString &name)
    {
        TDatabasesDM &dm = *env.dm;
        const QString path = env.path(name);
        // The order matters: the file must exist before it is registered and opened, and the row
        // is inserted through the open connection. The tree is loaded after that, because it was
        // built without the new row, and the entry comes last.
        dm.CreateDatabase(QString(), QString(), path, false);
        auto *diary = new TDatabaseObject;
        diary->Protocol = QStringLiteral("Local");
        diary->Database = path;
        dm.DatabaseList.append(diary);
        dm.OpenDatabase(diary, true, true, false);
        // The values are the ID, the owner (0 for the root), the type (1 for an entry) and the
        // title.
        InsertRecord(dm.connection.diary, {30, 0, 1, QStringLiteral("Monday")});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("30"));
        LoadEntry(QStringLiteral("30"), QDate(2026, 3, 1));
    }
};

QTEST_MAIN(TestAttachmentsInWindow)
#include "tst_attachmentsinwindow.moc"
