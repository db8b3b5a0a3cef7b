/*
 * Runs the copy window on files in a temporary folder and checks how a copy ends: succeeded,
 * failed or cancelled. RunCopyDatabase blocks until its window closes, so the test queues a
 * callback first; that callback finds the window through CopyDatabaseFrm and follows its progress
 * bar. At the first progress value it may interrupt the copy, and after the return the outcome,
 * the message count and the target file are compared with the data row. A separate test checks the
 * picture for the service and direction.
 */
#include "admin/CopyDatabaseForm.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "shell/FileCopyThread.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The data rows carry this as an int, and the handler in copyEnds casts it back.
enum class Interrupt { None, CancelButton, CloseBox, Escape };

const QString CannotCopy = QStringLiteral("Error. Cannot copy file.");

} // namespace

// The copy window on the real file-copy thread.
class tst_copydatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new folder for each run means that no target from an earlier row can be mistaken for the
    // result of this one.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        vcl::MessageBox::clearNextAnswer();
    }

    void copyEnds_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("interrupt");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("message");
        // Three full chunks and a rest of 100 bytes. This gives several progress steps, so an
        // interrupt at the first one comes while there is still something to copy, and the last
        // chunk is a partial one.
        const qint64 big = TFileCopyThread::ChunkSize * 3 + 100;
        const int none = int(Interrupt::None);
        QTest::newRow("zero bytes") << qint64(0) << true << "copy.qlrn" << none << int(CopyOutcome::Succeeded) << false;
        QTest::newRow("several chunks") << big << true << "copy.qlrn" << none << int(CopyOutcome::Succeeded) << false;
        QTest::newRow("missing source") << qint64(10) << false << "copy.qlrn" << none << int(CopyOutcome::Failed)
                                        << true;
        QTest::newRow("missing target folder")
            << qint64(10) << true << "nowhere/copy.qlrn" << none << int(CopyOutcome::Failed) << true;
        QTest::newRow("cancel button") << big << true << "copy.qlrn" << int(Interrupt::CancelButton)
                                       << int(CopyOutcome::Cancelled) << false;
        QTest::newRow("close box") << big << true << "copy.qlrn" << int(Interrupt::CloseBox)
                                   << int(CopyOutcome::Cancelled) << false;
        QTest::newRow("escape") << big << true << "copy.qlrn" << int(Interrupt::Escape) << int(CopyOutcome::Cancelled)
                                << false;
    }
    void copyEnds()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sourceExists);
        QFETCH(QString, target);
        QFETCH(int, interrupt);
        QFETCH(int, outcome);
        QFETCH(bool, message);
        const QString source = m_dir->filePath(QStringLiteral("diary.qlrn"));
        // The first byte of each 4096-byte block gets the block number, so neighbouring blocks
        // differ: the byte at 8192 is 2, the one at 12288 is 3. With size 0 the loop does not run.
        QByteArray bytes(size, 'd');
        for (qint64 i = 0; i < size; i += 4096)
            bytes[i] = char(i / 4096);
        if (sourceExists) {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QString targetPath = m_dir->filePath(target);
        // A failed copy's box is answered when it comes.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The count runs on through the whole program, so the test compares the difference and not
        // the number itself.
        const int shownBefore = vcl::MessageBox::shownCount();

        QList<int> values;
        bool stillOpenAfterInterrupt = false;
        // Queued before the call below, which does not return until the window is gone. The
        // callback runs in the event loop of that window, when CopyDatabaseFrm is already set.
        QTimer::singleShot(0, [&] {
            QVERIFY(CopyDatabaseFrm);
            TCopyDatabaseFrm *window = CopyDatabaseFrm;
            // The window pointer is captured by value because it is local to the outer callback,
            // which has returned when progress arrives. The rest can be held by reference, since
            // copyEnds is still waiting in RunCopyDatabase.
            connect(window->progressBar, &QProgressBar::valueChanged, window, [&, window](int value) {
                values.append(value);
                // Each value is recorded, but only the first one triggers the interrupt, so it is
                // sent once.
                if (values.size() != 1 || interrupt == int(Interrupt::None))
                    return;
                switch (Interrupt(interrupt)) {
                case Interrupt::CancelButton:
                    window->cancelButton->click();
                    break;
                case Interrupt::CloseBox:
                    window->close();
                    break;
                case Interrupt::Escape: {
                    // Sent straight to the window, so the key arrives without the window needing
                    // the keyboard focus.
                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QCoreApplication::sendEvent(window, &escape);
                    break;
                }
                case Interrupt::None:
                    break;
                }
                // Read right after the interrupt, inside the same handler, to catch the moment
                // when the window has been told to stop and still has to wait.
                stillOpenAfterInterrupt = window->isVisible();
            });
        });
        const CopyOutcome result = RunCopyDatabase(GoogleDrive, true, source, targetPath);

        QCOMPARE(int(result), outcome);
        QVERIFY(!CopyDatabaseFrm);
        QVERIFY(!vcl::MessageShowing);
        QCOMPARE(vcl::MessageBox::shownCount() - shownBefore, message ? 1 : 0);
        if (message)
            QCOMPARE(vcl::MessageBox::lastText(), CannotCopy);
        if (result == CopyOutcome::Succeeded) {
            // The bar must end at 100 for the empty file too, where there are no bytes to measure
            // progress by.
            QCOMPARE(values.last(), 100);
            QFile copy(targetPath);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), bytes);
        } else {
            // A failed or cancelled copy must not leave a partial file under the target name.
            QVERIFY(!QFile::exists(targetPath));
        }
        if (interrupt != int(Interrupt::None)) {
            // The window waits for the thread to stop before it closes.
            QVERIFY(stillOpenAfterInterrupt);
            QVERIFY(values.last() < 100);
        }
    }

    void pictureFollowsServiceAndDirection()
    {
        TCopyDatabaseFrm window;
        // The picture of a window on which ShowPicture has not been called yet; the last check
        // expects Dropbox with direction true to give the same one. Images are compared because
        // QPixmap has no equality operator.
        const QPixmap toDropbox = window.pictureImage->pixmap();
        window.ShowPicture(OneDrive, false);
        QCOMPARE(window.pictureImage->pixmap().toImage(), window.oneDriveFromCloudImage->pixmap().toImage());
        window.ShowPicture(GoogleDrive, true);
        QCOMPARE(window.pictureImage->pixmap().toImage(), window.googleDriveToCloudImage->pixmap().toImage());
        window.ShowPicture(Dropbox, true);
        QCOMPARE(window.pictureImage->pixmap().toImage(), toDropbox.toImage());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Creates a vcl::TApplication before the test object, which QTEST_MAIN would not do.
int main(int argc, char **argv)
{
    vcl::TApplication app(argc, argv);
    tst_copydatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_copydatabase.moc"
