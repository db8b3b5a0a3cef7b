/*
 * Runs media::TDShowPlayer against real files that GStreamer pipelines write into a temporary
 * directory before the first test. Each test opens one of them in a new player under a shared
 * panel and checks what the player then reports. init runs before every test and data row and
 * resets the list of unavailable elements, which two of the tests replace. Positions and durations
 * are counted in frames for video, 15 to the second, and in units of 50 ms for sound. Where a
 * result arrives later, the QTRY macros keep the event loop running until it does.
 */
#include "platform/media/DShowPlayer.h"
#include "platform/media/Media.h"
#include "platform/media/tests/MediaFiles.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// An upper bound and no delay: a wait ends as soon as its condition holds, so the full time passes
// only in a failing test.
constexpr int LongWaitMs = 60000;

// Opus sound of 10 ms buffers at 48 kHz, `buffers` of them.
QString Sound(int buffers)
{
    // 1000 buffers make 10 s of sound, 30 make 0.3 s.
    return u"audiotestsrc num-buffers=%1 samplesperbuffer=480 ! audio/x-raw,rate=48000,channels=1 ! opusenc"_s.arg(
        buffers);
}

// VP8 at 15 frames per second with Opus sound, in WebM.
QString VideoPipeline(const QString &file, int frames)
{
    // The mux has a name so that the sound branch can be linked to it by "mux." at the end. A
    // second holds 100 sound buffers, so frames * 100 / 15 makes both tracks equally long: 150
    // frames go with 1000 buffers (10 s), 6 frames with 40 (0.4 s). The file name is filled in
    // last, so a "%1" inside it is not taken for a placeholder.
    return u"videotestsrc num-buffers=%1 ! video/x-raw,width=320,height=240,framerate=15/1 ! vp8enc deadline=1 "
           u"! webmmux name=mux ! filesink location=\"%2\" "_s.arg(frames)
               .arg(file)
        + Sound(frames * 100 / 15) + u" ! mux."_s;
}

QString SoundPipeline(const QString &file, int buffers)
{
    return Sound(buffers) + u" ! oggmux ! filesink location=\"%1\""_s.arg(file);
}

} // namespace

class TestMediaPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void opensASound();
    void opensAVideo();
    void seeks_data();
    void seeks();
    void stopsOnlyWhenRunning();
    void endOfStream_data();
    void endOfStream();
    void openFails_data();
    void openFails();
    void reportsAMissingDecoder_data();
    void reportsAMissingDecoder();
    void soundOutput_data();
    void soundOutput();

private:
    // Only builds the path, so it also serves for a file that must not exist.
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    QWidget m_panel;
};

void TestMediaPlayer::initTestCase()
{
    // When a check fails here, Qt Test runs none of the tests. RunPipeline is compared with an
    // empty string, so any text it returns shows up in the failure.
    QVERIFY(m_dir.isValid());
    QCOMPARE(media::testing::RunPipeline(SoundPipeline(file("voice.ogg"), 1000)), QString());
    // The two short files are for endOfStream, which has to play them to their end.
    QCOMPARE(media::testing::RunPipeline(SoundPipeline(file("short.ogg"), 30)), QString());
    QCOMPARE(media::testing::RunPipeline(VideoPipeline(file("video.webm"), 150)), QString());
    QCOMPARE(media::testing::RunPipeline(VideoPipeline(file("short.webm"), 6)), QString());
    QFile text(file("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    // Exists and can be read but holds no media, so opening it has to fail on the content.
    text.write("Not a recording.\n");
    text.close();
    m_panel.resize(800, 450);
    m_panel.show();
}

void TestMediaPlayer::init()
{
    // No sound from the tests, whatever the machine has: the player plays
    // into its clock-keeping sink, as on a machine without sound.
    media::SetUnavailableElementsForTesting({u"autoaudiosink"_s});
}

void TestMediaPlayer::opensASound()
{
    media::TDShowPlayer player(&m_panel);
    QVERIFY(player.OpenFile(file("voice.ogg")));
    QCOMPARE(player.FileName, file("voice.ogg"));
    QVERIFY(player.AudioOnly);
    // 10 s are 200 units of 50 ms, with one unit of tolerance; Length gives the same time in
    // seconds.
    QVERIFY2(qAbs(player.Duration - 200) <= 1, qPrintable(QString::number(player.Duration)));
    QVERIFY2(qAbs(player.Length - 10.0) < 0.05, qPrintable(QString::number(player.Length)));
    // Without a picture there is no window to resize, and none may be left behind under the panel
    // either.
    QVERIFY(!player.VideoWindow);
    QVERIFY(!player.ResizeVideoWindow(0, 0, 800, 450));
    QVERIFY(!m_panel.findChild<media::VideoWindow *>());
    QVERIFY(player.SetVolume(-1000));
    QVERIFY(!player.Running);
}

void TestMediaPlayer::opensAVideo()
{
    media::TDShowPlayer player(&m_panel);
    QVERIFY(player.OpenFile(file("video.webm")));
    QVERIFY(!player.AudioOnly);
    // 10 s again, but counted in frames: 150 at 15 per second.
    QVERIFY2(qAbs(player.Duration - 150) <= 1, qPrintable(QString::number(player.Duration)));
    // A QPointer turns null when its object is deleted, which is how the check after CloseGraph
    // sees that the window is gone.
    const QPointer<media::VideoWindow> window = player.VideoWindow;
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), &m_panel);
    // Opening leaves the window hidden, yet frames must reach it.
    QVERIFY(window->isHidden());
    // The first picture, at the start.
    QTRY_VERIFY_WITH_TIMEOUT(window->FrameCount() >= 1, LongWaitMs);
    QCOMPARE(window->LastFrame().size(), QSize(320, 240));
    QVERIFY(player.ResizeVideoWindow(0, 0, 800, 450));
    // The 4:3 picture keeps its shape in the 800 by 450 area: 450 * 4 / 3 gives a width of 600,
    // and the 200 left over are split into 100 on either side.
    QCOMPARE(window->geometry(), QRect(100, 0, 600, 450));

    // After CloseGraph the object can still be called, but it is empty: name and length are reset,
    // and calls that need an open file return false.
    player.CloseGraph();
    QVERIFY(!window);
    QVERIFY(player.FileName.isEmpty());
    QCOMPARE(player.Length, 0.0);
    qint64 position = 0;
    QVERIFY(!player.GetPosition(position));
    QVERIFY(!player.Play());
}

void TestMediaPlayer::seeks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<qint64>("position");
    // At 20 units per second 50 is 2.5 s; for the video 75 frames are 5 s, and 140 lies ten frames
    // before the end.
    QTest::newRow("sound to 2.5 s") << u"voice.ogg"_s << qint64(50);
    QTest::newRow("sound to 5 s") << u"voice.ogg"_s << qint64(100);
    QTest::newRow("sound to its start") << u"voice.ogg"_s << qint64(0);
    QTest::newRow("video to 5 s") << u"video.webm"_s << qint64(75);
    QTest::newRow("video to its last second") << u"video.webm"_s << qint64(140);
}

void TestMediaPlayer::seeks()
{
    QFETCH(QString, fileName);
    QFETCH(qint64, position);
    media::TDShowPlayer player(&m_panel);
    QVERIFY(player.OpenFile(m_dir.filePath(fileName)));
    // No wait follows: the new position must be readable as soon as SetPosition has returned.
    QVERIFY(player.SetPosition(position));
    qint64 reached = -1;
    QVERIFY(player.GetPosition(reached));
    QVERIFY2(qAbs(reached - position) <= 1, qPrintable(QString::number(reached)));
}

void TestMediaPlayer::stopsOnlyWhenRunning()
{
    media::TDShowPlayer player(&m_panel);
    QVERIFY(player.OpenFile(file("voice.ogg")));
    QVERIFY(player.SetPosition(60));
    // Stop on a player that is not running must leave the position at 60. After Play the same call
    // has to go back to the start, which is checked without tolerance.
    player.Pause();
    player.Stop();
    qint64 position = -1;
    QVERIFY(player.GetPosition(position));
    QVERIFY2(qAbs(position - 60) <= 1, qPrintable(QString::number(position)));

    QVERIFY(player.Play());
    QVERIFY(player.Running);
    player.Stop();
    QVERIFY(!player.Running);
    QVERIFY(player.GetPosition(position));
    QCOMPARE(position, qint64(0));
}

void TestMediaPlayer::endOfStream_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("sound") << u"short.ogg"_s;
    QTest::newRow("video") << u"short.webm"_s;
}

void TestMediaPlayer::endOfStream()
{
    QFETCH(QString, fileName);
    // On the heap, so that the callback can destroy the player while the player is calling it.
    auto player = std::make_unique<media::TDShowPlayer>(&m_panel);
    bool ended = false;
    // As the main window does: the player goes when its file has ended.
    player->OnEndOfStream = [&] {
        // Set before the reset, which destroys the player together with the OnEndOfStream member
        // that holds this lambda; its captures must not be used after that.
        ended = true;
        player.reset();
    };
    QVERIFY(player->OpenFile(m_dir.filePath(fileName)));
    QVERIFY(player->Play());
    QTRY_VERIFY_WITH_TIMEOUT(ended, LongWaitMs);
    QVERIFY(!player);
    QVERIFY(!m_panel.findChild<media::VideoWindow *>());
}

void TestMediaPlayer::openFails_data()
{
    QTest::addColumn<QString>("fileName");
    // These are full paths, since openFails hands them on unchanged; the empty name would no
    // longer be empty after filePath.
    QTest::newRow("no name") << QString();
    QTest::newRow("no such file") << file("missing.ogg");
    QTest::newRow("not a recording") << file("notes.txt");
}

void TestMediaPlayer::openFails()
{
    QFETCH(QString, fileName);
    media::TDShowPlayer player(&m_panel);
    QVERIFY(!player.OpenFile(fileName));
    QVERIFY(!player.VideoWindow);
    QCOMPARE(player.Duration, qint64(0));
    QCOMPARE(player.Length, 0.0);
    QVERIFY(!player.ReadLength());
    QVERIFY(!player.SetVolume(0));
    QVERIFY(!player.Play());
}

void TestMediaPlayer::reportsAMissingDecoder_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("named");
    // voice.ogg has nothing but its Opus track, so without opusdec it cannot open; video.webm
    // still has its sound when vp8dec is missing.
    QTest::newRow("a sound without its decoder") << u"voice.ogg"_s << u"opusdec"_s << false << u"opusdec"_s;
    QTest::newRow("a video without its decoder plays its sound")
        << u"video.webm"_s << u"vp8dec"_s << true << u"vp8dec"_s;
}

void TestMediaPlayer::reportsAMissingDecoder()
{
    QFETCH(QString, fileName);
    QFETCH(QString, decoder);
    QFETCH(bool, opens);
    QFETCH(QString, named);
    // This replaces the list set by init, so autoaudiosink is named again to keep the test silent.
    media::SetUnavailableElementsForTesting({u"autoaudiosink"_s, decoder});
    media::TDShowPlayer player(&m_panel);
    QStringList missing;
    // Connected before OpenFile, because the report can come during that call.
    player.OnMissingElement = [&missing](const QString &element) { missing.append(element); };
    QCOMPARE(player.OpenFile(m_dir.filePath(fileName)), opens);
    if (!opens) {
        // Known before OpenFile returns, and reported once.
        QCOMPARE(missing.size(), 1);
        // A second report waiting in the event queue would be delivered here.
        QCoreApplication::processEvents();
        QCOMPARE(missing.size(), 1);
    } else {
        QVERIFY(player.AudioOnly);
        // In this case the report may arrive after OpenFile has returned.
        QTRY_VERIFY_WITH_TIMEOUT(!missing.isEmpty(), LongWaitMs);
    }
    QCOMPARE(missing.first(), named);
}

void TestMediaPlayer::soundOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("the machine's own, sound card or none") << QString();
    // The element can be created, but it fails on starting, when it tries to open a file in a
    // folder that does not exist.
    QTest::newRow("an output that cannot start") << u"filesink location=/nonexistent/folder/sound"_s;
}

void TestMediaPlayer::soundOutput()
{
    QFETCH(QString, output);
    // Lifts the ban set by init, so that this test tries the real output.
    media::SetUnavailableElementsForTesting({});
    media::SetSoundOutputForTesting(output);
    // init does not reset the sound output, and a failing QVERIFY returns early; the guard clears
    // the setting in either case.
    auto restore = qScopeGuard([] { media::SetSoundOutputForTesting({}); });
    media::TDShowPlayer player(&m_panel);
    QStringList errors;
    player.OnError = [&errors](const QString &message) { errors.append(message); };
    QVERIFY(player.OpenFile(file("voice.ogg")));
    QVERIFY2(qAbs(player.Duration - 200) <= 1, qPrintable(QString::number(player.Duration)));
    QVERIFY(player.Play());
    // What the output that gave up reported stays with it.
    QCoreApplication::processEvents();
    QCOMPARE(errors, QStringList());
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
