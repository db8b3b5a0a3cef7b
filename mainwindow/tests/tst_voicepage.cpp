/*
 * Drives the voice and video page through a real main window on a freshly created diary, with the
 * media layer switched to test devices, a silent sound output and, where a test asks for it,
 * elements made unavailable. The tests build that state with one helper, press the page's buttons
 * or call its handlers, then check the window's flags, the recordings list, the position bar and
 * the database rows. Media calls change state that outlives a window, so the per-test setup and
 * teardown put it back. Dialogs opened by a click are answered either by a reply set beforehand or
 * by a timer started before the click.
 */
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "mainwindow/FullScreenVideoForm.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SaveConfirmationForm.h"
#include "mainwindow/VoicePage.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/DShowCapture.h"
#include "platform/media/Media.h"
#include "platform/fb/Fb.h"
#include "platform/media/DShowPlayer.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "platform/widgets/DrawPanel.h"
#include "records/AttachmentFiles.h"
#include "records/AttachmentLists.h"
#include "records/AttachmentStore.h"
#include "records/OpenEntry.h"
#include "records/ProgramForm.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "tests/support/RecordRows.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <memory>

// The voice/video page of the real main window on a real diary, recording
// from the test sources and playing what it stored.
class TestVoicePage : public QObject
{
    Q_OBJECT

private:
    // Declared before the window so that implicit destruction also takes the window first and the
    // environment with its database last, the order cleanup() follows explicitly.
    std::unique_ptr<DiaryTestEnv> m_env;
    std::unique_ptr<TMainFrm> m_window;

    // Valid only after openWindow(), because it dereferences m_window without a check.
    TVoicePage &page() { return *m_window->VoicePage; }

    // Builds the whole scene in dependency order: environment, window, database, one record, the
    // loaded entry, then the page. `stored` plays the part of the saved multimedia settings; the
    // default gives the page nothing remembered.
    void openWindow(const settings::MultimediaSettings &stored = {})
    {
        m_env = std::make_unique<DiaryTestEnv>();
        m_window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *m_env->dm;
        // The data module gets its window before the database is created and opened. This is a
        // plain pointer into m_window, which is why cleanup() takes it back.
        dm.Host = m_window.get();
        const QString path = m_env->path(QStringLiteral("voice.qlrn"));
        dm.CreateDatabase(QString(), QString(), path, false);
        auto *diary = new TDatabaseObject;
        diary->Protocol = QStringLiteral("Local");
        diary->Database = path;
        dm.DatabaseList.append(diary);
        dm.OpenDatabase(diary, true, true, false);
        // The id 30 ties the next lines together: the same record is inserted, named to the tree
        // and loaded as the current entry. recordStoresTheChangedEntryFirst later recognises the
        // stored entry by it.
        InsertRecord(dm.connection.diary, {30, 0, 1, QStringLiteral("Monday")});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("30"));
        LoadEntry(QStringLiteral("30"), QDate(2026, 3, 1));
        // The settings must be in the window before InitMultimedia() runs, since startingBoxes
        // expects the boxes to reflect them as soon as this helper returns.
        m_window->Multimedia = stored;
        page().InitMultimedia();
        m_window->resize(900, 640);
        m_window->show();
        m_window->PBTextButtonClick(m_window->PBVoiceButton);
    }

    // Records for about `ms` in the chosen mode and stops; the new item is selected.
    void record(int mode, int ms)
    {
        // The handler is called by hand after the index is set, so the mode takes effect whether
        // or not a change made from code triggers it.
        page().recordModeComboBox->setCurrentIndex(mode);
        page().recordModeChosen();
        // Counted beforehand so the helper also works on a list that already has recordings. A
        // failed check here returns from the helper alone; the calling test goes on.
        const int before = m_window->recordingsListView->count();
        page().BtnRec->click();
        QVERIFY(m_window->IsRecording);
        // qWait keeps the event loop running, so timers and media messages are still handled while
        // the recording lasts.
        QTest::qWait(ms);
        page().BtnStop->click();
        QVERIFY(!m_window->IsRecording);
        QCOMPARE(m_window->recordingsListView->count(), before + 1);
    }

    // Plays the selected recording to its end; the page is idle again after.
    void playToTheEnd()
    {
        // Expects a selected recording and an idle page. The end of playback arrives through the
        // event loop, hence the polling check with a limit of 20 seconds instead of a fixed wait.
        page().BtnPlay->click();
        QVERIFY(m_window->IsPlaying);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsPlaying, 20000);
        QVERIFY(!page().VideoPlayer);
        QCOMPARE(page().positionBar->value(), 0);
    }

private Q_SLOTS:
    // Runs once before the other tests; the media layer is initialised before any window or device
    // box uses it.
    void initTestCase()
    {
        media::Initialize();
        // Keeps the device boxes independent of the machine: startingBoxes expects exactly "Test
        // Camera", or no camera at all, even where a real one is plugged in.
        media::HideSystemDevicesForTesting(true);
        // Played sound goes nowhere, whatever the machine has.
        media::SetSoundOutputForTesting(QStringLiteral("fakesink sync=true"));
    }
    // Repeated before each test and data row, because the "no camera" row of startingBoxes
    // switches the test devices off.
    void init() { media::SetTestDevices(true); }
    // Runs after a failed test too, so it can't assume that the window, the environment or the
    // full-screen form exists, or that the form was already closed.
    void cleanup()
    {
        if (m_window && FullScreenVideoFrm)
            FullScreenVideoFrm->close();
        // The data module outlives the window by a moment, so its pointer to the window is cleared
        // before the window is destroyed.
        if (m_env)
            m_env->dm->Host = nullptr;
        // The window goes while its database is still there; the reverse order would leave it with
        // a destroyed data module during its own destruction.
        m_window.reset();
        m_env.reset();
        // The list of unavailable elements is not tied to a window. Left in place, a missing
        // vp8enc from one row would break the video recordings of later tests.
        media::SetUnavailableElementsForTesting({});
        RemoveAttachmentFolder();
    }

    // The boxes at start: the saved devices when they are there, else the
    // first; no camera locks the mode to Audio; a stored size the camera
    // does not offer gives way to its current one.
    void startingBoxes_data()
    {
        QTest::addColumn<bool>("cameras");
        QTest::addColumn<QString>("savedCamera");
        QTest::addColumn<int>("resX");
        QTest::addColumn<int>("resY");
        QTest::addColumn<bool>("modeEnabled");
        QTest::addColumn<QString>("size");
        // The width the graph is given: the chosen size's.
        QTest::addColumn<int>("storedX");
        // 1280x720 is among the sizes offered, so it is kept and the capture width is 1280. In the
        // "size not offered" row 1024x768 is not, so the box shows 640x480 and the width becomes
        // 640, not the stored 1024.
        QTest::newRow("saved camera") << true << "Test Camera" << 1280 << 720 << true << "1280x720" << 1280;
        QTest::newRow("saved camera gone") << true << "Old Camera" << 0 << 0 << true << "640x480" << 640;
        QTest::newRow("size not offered") << true << "" << 1024 << 768 << true << "640x480" << 640;
        QTest::newRow("no camera") << false << "" << 0 << 0 << false << "" << 0;
    }
    void startingBoxes()
    {
        QFETCH(bool, cameras);
        QFETCH(QString, savedCamera);
        QFETCH(int, resX);
        QFETCH(int, resY);
        // Has to come before openWindow(), which fills the device boxes through InitMultimedia().
        if (!cameras)
            media::SetTestDevices(false);
        settings::MultimediaSettings stored;
        stored.VideoDeviceName = savedCamera;
        stored.ResX = resX;
        stored.ResY = resY;
        openWindow(stored);
        if (cameras) {
            QCOMPARE(page().webCamComboBox->currentText(), QStringLiteral("Test Camera"));
            // Each size once, though the camera offers 640x480 twice.
            QCOMPARE(page().captureSizeComboBox->count(), 3);
        } else {
            QCOMPARE(page().webCamComboBox->count(), 0);
            QVERIFY(!page().webCamComboBox->isEnabled());
            // Index 0 is the Audio mode, the one left when there is no camera; the mode box itself
            // is checked as disabled through the "modeEnabled" column.
            QCOMPARE(page().recordModeComboBox->currentIndex(), 0);
        }
        QTEST(page().recordModeComboBox->isEnabled(), "modeEnabled");
        QTEST(page().captureSizeComboBox->currentText(), "size");
        QTEST(page().VideoCapture->CaptureWidth, "storedX");
    }

    // The buttons by the state and the selection.
    void buttonsByState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("selected");
        // Record, Play, pAuse, Stop, Full screen, preVious, Next, Delete; "-" disabled.
        QTest::addColumn<QString>("enabled");
        // A letter's place is fixed, so a string reads as a row of switches. Here the sixth place
        // is "-" because row 0 has nothing before it, while N is on because a second recording
        // follows; the next row is the mirror case.
        QTest::newRow("idle, first of two") << "idle" << 0 << "RP--F-ND";
        QTest::newRow("idle, second of two") << "idle" << 1 << "RP--FV-D";
        QTest::newRow("idle, none selected") << "idle" << -1 << "R---F---";
        QTest::newRow("playing the first") << "playing" << 0 << "--ASF-N-";
        QTest::newRow("paused on the second") << "paused" << 1 << "-PASFV--";
        // During a recording the list can't be walked or changed: Play, Previous, Next and Delete
        // are all off although the first of two items is selected. Record stays enabled and is
        // shown checked.
        QTest::newRow("recording") << "recording" << 0 << "R--S----";
        QTest::newRow("read-only idle") << "read-only" << 0 << "-P--F-N-";
    }
    void buttonsByState()
    {
        QFETCH(QString, state);
        QFETCH(int, selected);
        QFETCH(QString, enabled);
        openWindow();
        QListWidget *list = m_window->recordingsListView;
        // These items exist in the list alone, with no attachment behind them. That is enough
        // because the test sets the state flags itself and never starts playback.
        list->addItem(NewRecordingItem(1, 1, QStringLiteral("one"), 10));
        list->addItem(NewRecordingItem(2, 0, QStringLiteral("two"), 20));
        list->setCurrentRow(selected);
        // A current row of -1 means no current item; the selection is cleared as well so that
        // neither of the two can enable a button.
        if (selected < 0)
            list->clearSelection();
        if (state == QLatin1String("read-only"))
            m_window->SetDataReadOnly(true);
        // The buttons start from known values that differ from several expected results. Record is
        // off in the idle rows and Play is off everywhere, so an R or P there can only come from
        // UpdateMultimediaButtons().
        page().BtnRec->setEnabled(state == QLatin1String("recording"));
        m_window->IsPlaying = state == QLatin1String("playing");
        m_window->IsPaused = state == QLatin1String("paused");
        m_window->IsRecording = state == QLatin1String("recording");
        page().BtnPlay->setEnabled(false);
        page().BtnPause->setEnabled(state == QLatin1String("paused"));
        page().UpdateMultimediaButtons();
        const QList<QToolButton *> buttons = {page().BtnRec,        page().BtnPlay, page().BtnPause, page().BtnStop,
                                              page().BtnFullScreen, page().BtnPrev, page().BtnNext,  page().BtnDelete};
        const QString letters = QStringLiteral("RPASFVND");
        QString seen;
        // Joins the eight states into one string, so a failure shows the whole pattern at once.
        // The order of `buttons` must match the order of `letters`.
        for (int i = 0; i < buttons.size(); ++i)
            seen += buttons.at(i)->isEnabled() ? letters.at(i) : QLatin1Char('-');
        QCOMPARE(seen, enabled);
        QCOMPARE(page().BtnPlay->isChecked(), m_window->IsPlaying);
        QCOMPARE(page().BtnPause->isChecked(), m_window->IsPaused);
        QCOMPARE(page().BtnRec->isChecked(), m_window->IsRecording);
        // No player or recorder stands behind these flags, so they are dropped before cleanup()
        // destroys the window.
        m_window->IsPlaying = m_window->IsPaused = m_window->IsRecording = false;
    }

    // A voice note and a video note recorded from the test sources are
    // listed with their kinds, play to their ends with the length they were
    // recorded with, pause and resume on the same player, and seek.
    void recordAndPlayBothKinds()
    {
        openWindow();
        record(0, 1500);
        QListWidget *list = m_window->recordingsListView;
        // The stored type runs opposite to the mode index: mode 0, voice, gives type 1, and mode
        // 1, video, gives type 0.
        QCOMPARE(list->currentItem()->data(RecordingTypeRole).toInt(), 1);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Untitled"));
        QVERIFY(list->currentItem()->data(RecordingSizeRole).toLongLong() > 0);
        QCOMPARE(page().MediaElapsedMs, 0.0);
        // After Stop the recording is in the list with a size above zero, yet no file may remain
        // in the recording folder.
        QVERIFY(QDir(RecordingFolder()).entryList(QDir::Files).isEmpty());
        record(1, 1500);
        QCOMPARE(list->currentItem()->data(RecordingTypeRole).toInt(), 0);
        QCOMPARE(list->count(), 2);

        // The video note: its length in frames, played whole.
        page().BtnPlay->click();
        QVERIFY(m_window->IsPlaying);
        QVERIFY(page().VideoPlayer && !page().VideoPlayer->AudioOnly);
        // For a video the bar counts frames, so its maximum is the length. It is read once
        // playback has begun, and zero would make the seek check below meaningless.
        const int frames = page().positionBar->maximum();
        QVERIFY2(frames > 0, "the video note has no length");
        QVERIFY(!page().VideoDrawPanel->Borders());
        // Paused before seeking so that the position can't run on between the seek and the
        // comparison.
        page().BtnPause->click();
        QVERIFY(m_window->IsPaused);
        // Kept just to compare addresses after resuming: an equal pointer shows that Play
        // continued the paused player and did not build a new one.
        const media::TDShowPlayer *paused = page().VideoPlayer.get();
        // Seeking takes a position and the full width it is measured against. With 45 frames the
        // middle is 45 / 2 = 22 in whole numbers, and 21 to 23 pass, which leaves room for
        // rounding.
        page().seekTo(page().positionBar->width() / 2, page().positionBar->width());
        QVERIFY2(std::abs(page().positionBar->value() - frames / 2) <= 1,
                 qPrintable(QString::number(page().positionBar->value())));
        page().BtnPlay->click();
        QVERIFY(m_window->IsPlaying);
        QCOMPARE(page().VideoPlayer.get(), paused);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsPlaying, 20000);
        QVERIFY(page().VideoDrawPanel->Borders());

        // The voice note: 50 ms steps; stopped before the end it is idle at once.
        list->setCurrentRow(0);
        page().BtnPlay->click();
        QVERIFY(page().VideoPlayer && page().VideoPlayer->AudioOnly);
        // 1500 ms in steps of 50 ms make 30. The range 25 to 35 accepts 1250 to 1750 ms, since the
        // start and stop of a live recording are not exact.
        const int steps = page().positionBar->maximum();
        QVERIFY2(steps >= 25 && steps <= 35, qPrintable(QString::number(steps)));
        // Checked without waiting, unlike the natural end of playback: Stop must release the
        // player before the click returns. Playing again afterwards shows that a stopped recording
        // can be started anew.
        page().BtnStop->click();
        QVERIFY(!m_window->IsPlaying && !page().VideoPlayer);
        playToTheEnd();
    }

    // A recording whose source fails is ended with a message: no row, no
    // flag, no file.
    void failingSourceStoresNothing()
    {
        openWindow();
        // findText gives -1 for an unknown name; checking it separates a missing test device from
        // a failure of the recording itself.
        const int failing = page().microphoneComboBox->findText(QStringLiteral("Failing Microphone"));
        QVERIFY(failing >= 0);
        page().microphoneComboBox->setCurrentIndex(failing);
        page().microphoneChosen();
        page().recordModeComboBox->setCurrentIndex(0);
        // The answer is set before the click because the message may come up at any time after it,
        // with nobody there to close it.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        page().BtnRec->click();
        // The source may fail during the click or later, so the test doesn't claim that recording
        // ever began; it waits up to 10 seconds for the flag to be down.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsRecording, 10000);
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("The recording stopped")));
        QCOMPARE(m_window->recordingsListView->count(), 0);
        QVERIFY(QDir(RecordingFolder()).entryList(QDir::Files).isEmpty());
        // Looks at the table itself, through a separate read transaction, since an empty list
        // would not prove that no row was stored.
        fb::Transaction read(m_env->dm->connection.diary, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement rows(read, QStringLiteral("select count(*) from Attachments"));
        rows.open();
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toInt(), 0);
    }

    // Without an encoder the notice names it and the package that holds it;
    // nothing records.
    void missingEncoderBringsTheNotice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("element");
        // The mode picks the chain that needs the element: vp8enc and webmmux are needed for
        // video, opusenc for voice.
        QTest::newRow("video encoder") << 1 << "vp8enc";
        QTest::newRow("video container") << 1 << "webmmux";
        QTest::newRow("voice encoder") << 0 << "opusenc";
    }
    void missingEncoderBringsTheNotice()
    {
        QFETCH(int, mode);
        QFETCH(QString, element);
        openWindow();
        // Taken away after the window is open, so the absence is met when Record is pressed and
        // not while the page is being set up.
        media::SetUnavailableElementsForTesting({element});
        page().recordModeComboBox->setCurrentIndex(mode);
        QString message;
        // Queued before the click because the click returns only after the notice is closed; the
        // timer fires in the event loop that runs meanwhile. The texts are copied before OK is
        // pressed. If no notice appears, `message` stays empty and the checks below fail.
        QTimer::singleShot(0, [&message] {
            if (!ProgramFrm)
                return;
            message = ProgramFrm->messageLabel->text() + QLatin1Char('|') + ProgramFrm->linkLabel->text();
            ProgramFrm->okButton->click();
        });
        page().BtnRec->click();
        QVERIFY(!m_window->IsRecording);
        QVERIFY2(message.startsWith(QStringLiteral("Cannot find ") + element), qPrintable(message));
        QVERIFY2(message.endsWith(media::PackageOfElement(element)), qPrintable(message));
        // A start that is given up must not leave the bar with another range; the cancelled
        // recordings further down expect the same 100.
        QCOMPARE(page().positionBar->maximum(), 100);
    }

    // A long name is cut short: every row stays as wide as the list, so the
    // sizes stand in view at its right edge.
    void longNamesKeepTheSizesInView()
    {
        openWindow();
        QListWidget *list = m_window->recordingsListView;
        list->addItem(NewRecordingItem(1, 1, QStringLiteral("Short"), 1000));
        list->addItem(NewRecordingItem(2, 0, QStringLiteral("Thirteen char"), 2000));
        list->addItem(
            NewRecordingItem(3, 1, QStringLiteral("A recording with a name much longer than the list is wide"), 3000));
        // Forces the layout and lets pending events run, so that the rectangles below are those of
        // the shown list and not of an earlier state.
        list->doItemsLayout();
        QApplication::processEvents();
        const int width = list->viewport()->width();
        QVERIFY(width > 0);
        for (int row = 0; row < list->count(); ++row) {
            const QRect rect = list->visualItemRect(list->item(row));
            // QRect::right() is the last pixel inside the rectangle. In a viewport 200 pixels wide
            // it may be 199 at most, hence the strict comparison.
            QVERIFY2(
                rect.left() >= 0 && rect.right() < width,
                qPrintable(
                    QStringLiteral("row %1: %2..%3 of %4").arg(row).arg(rect.left()).arg(rect.right()).arg(width)));
        }
        // A maximum of 0 means there is nothing to scroll sideways, so the rows fit without a
        // hidden part.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
    }

    // After Delete the first recording is selected, not the deleted one's
    // neighbour; a refused confirmation keeps the selection.
    void deleteSelectsTheFirst()
    {
        openWindow();
        for (int i = 0; i < 3; ++i)
            record(0, 300);
        QListWidget *list = m_window->recordingsListView;
        QCOMPARE(list->count(), 3);
        // The id is remembered because a row number alone would not tell whether row 0 still holds
        // the same recording after the deletion.
        const QString first = list->item(0)->data(RecordingIdRole).toString();
        // The middle one is deleted, so both neighbours exist: former row 2 moves up to row 1, and
        // a selection that stayed in place would land there instead of on row 0.
        list->setCurrentRow(1);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        page().BtnDelete->click();
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentRow(), 1);
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        page().BtnDelete->click();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->data(RecordingIdRole).toString(), first);
    }

    // A video note whose picture decoder is missing is not played as sound
    // over an empty panel: the notice names the decoder and says the note is
    // not played, and nothing plays after it.
    void videoWithoutItsDecoderIsNotPlayed()
    {
        openWindow();
        record(1, 1500);
        // Done after the recording is made, so a complete video note exists and only its playback
        // meets the missing decoder.
        media::SetUnavailableElementsForTesting({QStringLiteral("vp8dec")});
        QString message;
        // A repeating timer, because the notice may appear during the click or after it returns.
        // Ticks before that find no visible form and do nothing.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&message] {
            if (!ProgramFrm || !ProgramFrm->isVisible())
                return;
            message = ProgramFrm->windowTitle() + QLatin1Char('|') + ProgramFrm->messageLabel->text();
            ProgramFrm->okButton->click();
        });
        answer.start(20);
        page().BtnPlay->click();
        QTRY_VERIFY_WITH_TIMEOUT(!message.isEmpty(), 10000);
        answer.stop();
        QVERIFY2(message.startsWith(QStringLiteral("Video codec not found|Cannot find vp8dec.")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("the note is not played")), qPrintable(message));
        // Gives a playback that starts late the time to show itself; checking at once could miss
        // it.
        QTest::qWait(500);
        QVERIFY(!m_window->IsPlaying);
        QVERIFY(!page().VideoPlayer);
        QVERIFY(page().VideoDrawPanel->Borders());
    }

    // A changed entry is stored before the recording starts: Yes stores it
    // (a new one becomes a row) and the recording goes on under it, No goes
    // on with the entry as it is stored, Cancel records nothing.
    void recordStoresTheChangedEntryFirst_data()
    {
        QTest::addColumn<bool>("newEntry");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("records");
        QTest::addColumn<bool>("textStored");
        // `textStored` tells whether the typed text reaches the database. It differs from
        // `records` in the "No" row, where a recording is made although the text is dropped.
        QTest::newRow("new entry, Yes, video") << true << 1 << "Yes" << true << true;
        QTest::newRow("new entry, Yes, voice") << true << 0 << "Yes" << true << true;
        QTest::newRow("stored entry, Yes") << false << 1 << "Yes" << true << true;
        QTest::newRow("stored entry, No") << false << 1 << "No" << true << false;
        QTest::newRow("new entry, Cancel") << true << 1 << "Cancel" << false << false;
        QTest::newRow("stored entry, Cancel") << false << 1 << "Cancel" << false << false;
    }
    void recordStoresTheChangedEntryFirst()
    {
        QFETCH(bool, newEntry);
        QFETCH(int, mode);
        QFETCH(QString, answer);
        QFETCH(bool, records);
        QFETCH(bool, textStored);
        openWindow();
        fb::Connection &db = m_env->dm->connection.diary;
        // Gives the first column of the first row, or an invalid QVariant when there is none. A
        // new transaction per call lets it see what was committed since the last one.
        const auto scalar = [&db](const QString &sql) {
            fb::Transaction read(db, fb::TransactionKind::ReadCommittedReadOnly);
            fb::Statement query(read, sql);
            query.open();
            return query.next() ? query.value(0) : QVariant();
        };
        // The rows differ in how the prompt is answered, so asking before saving has to be on.
        settings::Options().saveConfirmation = true;
        if (newEntry) {
            // A day without an entry, chosen in the calendar: a new empty entry.
            m_window->calendarSelectionChanged(QDate(2026, 3, 2));
            QVERIFY(m_window->IsNewEntry);
        }
        const QString typed = QStringLiteral("typed before recording");
        m_window->entryEditor->moveCursor(QTextCursor::End);
        // Typed as key events at the end of the text, so the entry becomes changed the way a user
        // changes it.
        QTest::keyClicks(m_window->entryEditor, typed);
        QVERIFY(EntryHasUnsavedChanges());
        const int entries = scalar(QStringLiteral("select count(*) from Diary")).toInt();
        page().recordModeComboBox->setCurrentIndex(mode);
        page().recordModeChosen();

        bool asked = false;
        QTimer prompt;
        // Presses the button that the row names as soon as the prompt is visible. `asked` proves
        // that the prompt came up, as the flags alone could also fit a recording that began
        // without a question.
        connect(&prompt, &QTimer::timeout, &prompt, [&asked, &answer] {
            if (!SaveConfirmationFrm || !SaveConfirmationFrm->isVisible())
                return;
            asked = true;
            (answer == QLatin1String("Yes")      ? SaveConfirmationFrm->yesButton
                 : answer == QLatin1String("No") ? SaveConfirmationFrm->noButton
                                                 : SaveConfirmationFrm->cancelButton)
                ->click();
        });
        prompt.start(20);
        // Returns after the prompt has been answered and the recording has started or been
        // refused, so the timer can be stopped right away.
        QTest::mouseClick(page().BtnRec, Qt::LeftButton);
        prompt.stop();
        QVERIFY(asked);
        QCOMPARE(m_window->IsRecording, records);
        QCOMPARE(page().BtnRec->isChecked(), records);
        // Yes stores the text and No gives it up, so both leave nothing unsaved; after Cancel the
        // typed text is still pending.
        QCOMPARE(EntryHasUnsavedChanges(), !records);
        // True just for a new entry that was cancelled. Yes turns the new entry into a row, which
        // the count below sees as exactly one more.
        QCOMPARE(m_window->IsNewEntry, newEntry && answer != QLatin1String("Yes"));
        QCOMPARE(scalar(QStringLiteral("select count(*) from Diary")).toInt(),
                 entries + (newEntry && answer == QLatin1String("Yes") ? 1 : 0));
        if (!records) {
            QCOMPARE(page().positionBar->maximum(), 100);
            QCOMPARE(scalar(QStringLiteral("select count(*) from Attachments")).toInt(), 0);
            return;
        }
        // Remembered while recording, so that the check after Stop shows the attachment belongs to
        // the entry the recording began under.
        const QString owner = m_window->CurrentEntryID;
        QVERIFY(!owner.isEmpty());
        // A stored entry keeps the id 30, while a new one must have received another id before
        // recording began.
        QCOMPARE(owner == QLatin1String("30"), !newEntry);
        QTest::qWait(1000);
        QVERIFY(m_window->IsRecording);
        page().BtnStop->click();
        QVERIFY(!m_window->IsRecording);
        QCOMPARE(m_window->CurrentEntryID, owner);
        QCOMPARE(m_window->recordingsListView->count(), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Attachments where Owner_ID = %1 and Type = %2")
                            .arg(owner)
                            .arg(mode == 0 ? int(AttachmentType::Audio) : int(AttachmentType::Video)))
                     .toInt(),
                 1);
        QVERIFY(scalar(QStringLiteral("select Has_Multimedia from Diary where ID = %1").arg(owner)).toBool());
        QCOMPARE(
            scalar(QStringLiteral("select Diary_Text from Diary where ID = %1").arg(owner)).toString().contains(typed),
            textStored);
    }

    // The full-screen player: the panels go when the cursor rests over a
    // playing video, a move of 4 pixels keeps them away and one of 5 brings
    // them back; Esc gives the video back to the page.
    void fullScreenRestCheck()
    {
        openWindow();
        // Four seconds leave enough picture for the full-screen checks and for the last one, that
        // the video still plays after Esc.
        record(1, 4000);
        page().BtnPlay->click();
        QVERIFY(m_window->IsPlaying);
        // Paused while the full-screen form opens, so the resumed playback is what must leave
        // Timer2 running.
        page().BtnPause->click();
        page().BtnFullScreenClick();
        QVERIFY(FullScreenVideoFrm);
        TFullScreenVideoFrm &screen = *FullScreenVideoFrm;
        QCOMPARE(screen.playlist->count(), 1);
        page().BtnPlay->click();
        QVERIFY(screen.Timer2.isActive());
        QPoint cursor(100, 200);
        // Replaces the real mouse position with a fixed point, which makes the rest check
        // independent of where the machine's cursor is.
        screen.CursorPosition = [&screen, &cursor] { return screen.mapToGlobal(cursor); };
        // The timer's handler is called directly, without waiting for its interval. Two calls with
        // the cursor in the same place count as a rest.
        screen.Timer2Timer();
        screen.Timer2Timer();
        QVERIFY(screen.ControlsHidden);
        // The event carries its position twice: relative to the panel that receives it, and on the
        // screen.
        const auto moveTo = [&screen](QPoint at) {
            QMouseEvent move(QEvent::MouseMove, screen.VideoDrawPanel->mapFrom(&screen, at), screen.mapToGlobal(at),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(screen.VideoDrawPanel, &move);
        };
        moveTo(cursor + QPoint(4, 0));
        QVERIFY(screen.ControlsHidden);
        // Both moves are measured from the resting point at x = 100, so they go to 104 and 105.
        // The second is one pixel from the first, so it is the distance from the rest that brings
        // the panels back, not the length of the last move.
        moveTo(cursor + QPoint(5, 0));
        QVERIFY(!screen.ControlsHidden);
        QTest::keyClick(&screen, Qt::Key_Escape);
        // The global pointer may be cleared a little after the key press, so it is polled.
        // `screen` refers to that form and must not be used from here on.
        QTRY_VERIFY(!FullScreenVideoFrm);
        QVERIFY(m_window->IsPlaying);
        page().BtnStop->click();
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots. The .moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestVoicePage)
#include "tst_voicepage.moc"
