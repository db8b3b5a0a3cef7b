/*
 * Drives the capture graph with a simulated camera and microphones: preview, frame sizes,
 * recording, builds that must fail and errors while running. The tests share one visible panel,
 * and each makes its own capture on it, whose video window comes with the graph and goes with it.
 * Recordings are read back with the discoverer and compared with the time the capture reports.
 * init resets the process-wide switches before each function and data row, so a test may leave
 * them changed.
 */
#include "platform/media/DShowCapture.h"
#include "platform/media/Media.h"
#include "platform/media/tests/MediaFiles.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int LongWaitMs = 30000;
// One frame of the test camera (15 frames per second), and the rounding of
// the file's times, which WebM keeps in milliseconds.
constexpr qint64 FrameNs = 1000000000 / 15;
// Together with one frame this allows 66,666,666 + 2,000,000 ns, a little under 69 ms, between the
// file and the recorded time.
constexpr qint64 RoundingNs = 2000000;

using Formats = QList<QPair<QString, bool>>;

} // namespace

class TestMediaCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void previewShowsTheCamera();
    void captureSize_data();
    void captureSize();
    void captureFormats();
    void recordsAWebmFile_data();
    void recordsAWebmFile();
    void startWhileCapturingKeepsTheGraph();
    void buildFails_data();
    void buildFails();
    void listsTheEncoders();
    void reportsAFailingSource();

private:
    QTemporaryDir m_dir;
    // A QWidget needs the QApplication to exist first; QTEST_MAIN creates that before it creates
    // this object.
    QWidget m_panel;
};

void TestMediaCapture::initTestCase()
{
    QVERIFY(m_dir.isValid());
    media::HideSystemDevicesForTesting(true);
    m_panel.resize(800, 450);
    // A child widget counts as visible only while its parents are shown, so the checks on the
    // video window depend on this.
    m_panel.show();
}

void TestMediaCapture::init()
{
    media::SetTestDevices(true);
    media::SetUnavailableElementsForTesting({});
}

void TestMediaCapture::previewShowsTheCamera()
{
    media::TDShowCapture capture(&m_panel, true, QRect(0, 0, 800, 450));
    // The window is made by BuildGraph, not by the constructor.
    QVERIFY(!capture.VideoWindow);
    QVERIFY(capture.BuildGraph());
    QVERIFY(capture.VideoWindow);
    QCOMPARE(capture.VideoWindow->parentWidget(), &m_panel);
    QVERIFY(capture.VideoWindow->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(capture.VideoWindow->FrameCount() >= 2, LongWaitMs);
    // The frame keeps the camera's size; scaling to the panel happens when the window is painted.
    QCOMPARE(capture.VideoWindow->LastFrame().size(), QSize(640, 480));
    // 4:3 in a 16:9 panel.
    QCOMPARE(capture.VideoWindow->geometry(), QRect(100, 0, 600, 450));
    // The height limits again: 200 * 640 / 480 = 266 after truncation, and (400 - 266) / 2 = 67 is
    // the left edge.
    QVERIFY(capture.ResizeVideoWindow(0, 0, 400, 200));
    QCOMPARE(capture.VideoWindow->geometry(), QRect(67, 0, 266, 200));

    // Neither preview nor capture: the camera runs, nothing is shown.
    QVERIFY(capture.SetPreview(false));
    // The window is gone and not just hidden, so a resize has nothing to act on and returns false.
    QVERIFY(!capture.VideoWindow);
    QVERIFY(!capture.ResizeVideoWindow(0, 0, 400, 300));
}

// The last column is what CaptureWidth and CaptureHeight hold after the build. A request with a
// zero in it is ignored and stays as it was, while a size the camera refuses is set to 0x0, so the
// caller can tell the two apart.
void TestMediaCapture::captureSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("frames");
    QTest::addColumn<QSize>("afterBuild");
    QTest::newRow("the camera's own size") << QSize(0, 0) << QSize(640, 480) << QSize(0, 0);
    QTest::newRow("an offered size") << QSize(320, 240) << QSize(320, 240) << QSize(320, 240);
    QTest::newRow("width 0 asks for no size") << QSize(0, 240) << QSize(640, 480) << QSize(0, 240);
    QTest::newRow("height 0 asks for no size") << QSize(320, 0) << QSize(640, 480) << QSize(320, 0);
    QTest::newRow("a refused size falls back") << QSize(333, 222) << QSize(640, 480) << QSize(0, 0);
}

void TestMediaCapture::captureSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, frames);
    QFETCH(QSize, afterBuild);
    media::TDShowCapture capture(&m_panel, true, QRect(0, 0, 800, 450));
    capture.CaptureWidth = requested.width();
    capture.CaptureHeight = requested.height();
    QVERIFY(capture.BuildGraph());
    QCOMPARE(QSize(capture.CaptureWidth, capture.CaptureHeight), afterBuild);
    // Before the first frame there is no picture and no ideal size to compare.
    QTRY_VERIFY_WITH_TIMEOUT(capture.VideoWindow->FrameCount() >= 1, LongWaitMs);
    QCOMPARE(capture.VideoWindow->LastFrame().size(), frames);
    QCOMPARE(capture.VideoWindow->IdealSize(), frames);
}

void TestMediaCapture::captureFormats()
{
    // Every format counts, the same size twice too; the caller sorts and
    // drops duplicates.
    const Formats expected{{u"640x480"_s, true}, {u"640x480"_s, true}, {u"320x240"_s, false}, {u"1280x720"_s, false}};
    media::TDShowCapture capture(&m_panel, true, QRect(0, 0, 800, 450));
    Formats formats;
    // The formats can be asked for before a graph has been built.
    QVERIFY(capture.GetCaptureFormats(formats));
    QCOMPARE(formats, expected);

    // Building with another size must change neither the list nor its flags: 640x480 keeps its
    // true and 320x240 its false.
    capture.CaptureWidth = 320;
    capture.CaptureHeight = 240;
    QVERIFY(capture.BuildGraph());
    formats.clear();
    QVERIFY(capture.GetCaptureFormats(formats));
    QCOMPARE(formats, expected);
    QVERIFY(capture.SetCaptureSize(1280, 720));
    // One line more than an offered size is enough to be refused; there is no rounding to the
    // nearest format.
    QVERIFY(!capture.SetCaptureSize(1280, 721));

    media::SetTestDevices(false);
    media::TDShowCapture withoutCamera(&m_panel, true, QRect(0, 0, 800, 450));
    formats.clear();
    // Without a camera the call fails and adds nothing to the list.
    QVERIFY(!withoutCamera.GetCaptureFormats(formats));
    QVERIFY(formats.isEmpty());
}

// The row names also serve as file names, so each row writes a file of its own.
void TestMediaCapture::recordsAWebmFile_data()
{
    QTest::addColumn<int>("recordMs");
    QTest::addColumn<QString>("microphone");
    QTest::addColumn<bool>("endByDestruction");
    QTest::addColumn<int>("audioStreams");
    QTest::newRow("one and a half seconds") << 1500 << u"Test Microphone"_s << false << 1;
    // 300 ms is about four frames at 15 per second, so this checks that a very short recording is
    // still finished properly.
    QTest::newRow("stopped early") << 300 << u"Test Microphone"_s << false << 1;
    QTest::newRow("ended with the graph") << 800 << u"Test Microphone"_s << true << 1;
    // An unknown microphone costs the sound but not the recording. An unknown camera, in contrast,
    // makes the build fail.
    QTest::newRow("no such microphone: video alone") << 800 << u"Desk Microphone"_s << false << 0;
}

void TestMediaCapture::recordsAWebmFile()
{
    QFETCH(int, recordMs);
    QFETCH(QString, microphone);
    QFETCH(bool, endByDestruction);
    QFETCH(int, audioStreams);
    const QString file = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".webm"_s);
    // Held by pointer so that one row can destroy the capture before the file is read. The preview
    // is off, which the window check below relies on.
    auto capture = std::make_unique<media::TDShowCapture>(&m_panel, false, QRect(0, 0, 800, 450));
    capture->CaptureFileName = file;
    capture->SetAudioDevice(microphone);
    QVERIFY(capture->StartCapture());
    QVERIFY(capture->Capturing);
    // A capture shows the camera whatever the preview switch says.
    QVERIFY(capture->VideoWindow && capture->VideoWindow->isVisible());
    QTest::qWait(recordMs);
    qint64 recorded = 0;
    if (endByDestruction) {
        // Releasing the graph has to finish the file without a call to StopCapture. The recorded
        // time must be read before the object goes.
        capture->ReleaseGraph();
        recorded = capture->RecordedNs();
        capture.reset();
    } else {
        QVERIFY(capture->StopCapture());
        QVERIFY(!capture->Capturing);
        // With the preview off, nothing is left to show once the capture has ended.
        QVERIFY(!capture->VideoWindow);
        recorded = capture->RecordedNs();
    }
    // The cast comes before the multiplication, as an int would overflow from 2,148 ms on.
    QVERIFY2(recorded >= qint64(recordMs) * 1000000, qPrintable(QString::number(recorded)));

    const media::testing::Discovered found = media::testing::Discover(file);
    QVERIFY2(found.read, qPrintable(found.error));
    QCOMPARE(found.container, u"video/webm"_s);
    QCOMPARE(found.videoStreams, 1);
    QCOMPARE(found.videoCodec, u"video/x-vp8"_s);
    QCOMPARE(found.audioStreams, audioStreams);
    if (audioStreams > 0) {
        QCOMPARE(found.audioCodec, u"audio/x-opus"_s);
    }
    // The duration is written when the file is finished.
    QVERIFY2(qAbs(found.durationNs - recorded) <= FrameNs + RoundingNs,
             qPrintable(u"file %1 ns, recorded %2 ns"_s.arg(found.durationNs).arg(recorded)));
}

void TestMediaCapture::startWhileCapturingKeepsTheGraph()
{
    media::TDShowCapture capture(&m_panel, true, QRect(0, 0, 800, 450));
    capture.CaptureFileName = m_dir.filePath(u"kept.webm"_s);
    QVERIFY(capture.StartCapture());
    // The QPointer turns null when the window is deleted, which shows whether a graph was torn
    // down.
    const QPointer<media::VideoWindow> window = capture.VideoWindow;
    QVERIFY(window);
    QVERIFY(capture.StartCapture());
    QCOMPARE(capture.VideoWindow, window);
    // Two null pointers would compare equal above, so this makes sure that the first window is
    // still alive.
    QVERIFY(window);
    QVERIFY(capture.StopCapture());
    QVERIFY(!window);
    // Stopping when nothing is being recorded still succeeds here, unlike the audio recorder's
    // Stop, which returns false.
    QVERIFY(capture.StopCapture());
}

// The last two columns say whether a capture is asked for and whether the build must succeed. Each
// failing row breaks one thing, and the final row, with every name given and present, shows that
// the setup itself works.
void TestMediaCapture::buildFails_data()
{
    QTest::addColumn<bool>("testDevices");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QStringList>("unavailable");
    QTest::addColumn<QString>("videoCompressor");
    QTest::addColumn<QString>("audioCompressor");
    QTest::addColumn<bool>("capturing");
    QTest::addColumn<bool>("built");
    const QStringList none;
    QTest::newRow("no camera at all") << false << QString() << none << QString() << QString() << false << false;
    QTest::newRow("no camera of that name")
        << true << u"Front Camera"_s << none << QString() << QString() << false << false;
    QTest::newRow("camera element missing")
        << true << QString() << QStringList{u"videotestsrc"_s} << QString() << QString() << false << false;
    QTest::newRow("named video compressor missing")
        << true << QString() << QStringList{u"vp8enc"_s} << u"vp8enc"_s << QString() << true << false;
    // A compressor chosen by name must exist even if the preview does not use it.
    QTest::newRow("named compressor missing, preview only")
        << true << QString() << QStringList{u"vp8enc"_s} << u"vp8enc"_s << QString() << false << false;
    QTest::newRow("named audio compressor missing")
        << true << QString() << QStringList{u"opusenc"_s} << QString() << u"opusenc"_s << true << false;
    QTest::newRow("compressor not installed")
        << true << QString() << none << u"nosuchenc"_s << QString() << true << false;
    QTest::newRow("default encoder missing")
        << true << QString() << QStringList{u"vp8enc"_s} << QString() << QString() << true << false;
    // The default encoder is looked for when it is needed, so a preview can do without it.
    QTest::newRow("default encoder missing, preview only")
        << true << QString() << QStringList{u"vp8enc"_s} << QString() << QString() << false << true;
    QTest::newRow("muxer missing") << true << QString() << QStringList{u"webmmux"_s} << QString() << QString() << true
                                   << false;
    QTest::newRow("named compressors present")
        << true << u"Test Camera"_s << none << u"vp8enc"_s << u"opusenc"_s << true << true;
}

void TestMediaCapture::buildFails()
{
    QFETCH(bool, testDevices);
    QFETCH(QString, camera);
    QFETCH(QStringList, unavailable);
    QFETCH(QString, videoCompressor);
    QFETCH(QString, audioCompressor);
    QFETCH(bool, capturing);
    QFETCH(bool, built);
    // The switches are set before the capture is made, so it sees the row's devices and elements
    // from the start.
    media::SetTestDevices(testDevices);
    media::SetUnavailableElementsForTesting(unavailable);
    media::TDShowCapture capture(&m_panel, true, QRect(0, 0, 800, 450));
    capture.CaptureFileName = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".webm"_s);
    capture.SetVideoDevice(camera);
    capture.SetVideoCompressor(videoCompressor);
    capture.SetAudioCompressor(audioCompressor);
    // Setting the flag by hand asks BuildGraph for the recording part directly, so the test sees
    // the result of the build itself.
    capture.Capturing = capturing;
    QCOMPARE(capture.BuildGraph(), built);
    // A build that fails must not leave a window behind in the panel.
    QCOMPARE(bool(capture.VideoWindow), built);
}

void TestMediaCapture::listsTheEncoders()
{
    media::TDShowCapture capture(&m_panel, true, QRect(0, 0, 800, 450));
    // The entry put in beforehand must stay first, as the lists are added to and not replaced.
    QStringList video{u"kept"_s};
    QStringList audio;
    capture.ListVideoCompressors(video);
    capture.ListAudioCompressors(audio);
    QCOMPARE(video.first(), u"kept"_s);
    QVERIFY(video.contains(u"vp8enc"_s));
    QVERIFY(!video.contains(u"opusenc"_s));
    QVERIFY(audio.contains(u"opusenc"_s));
    QVERIFY(!audio.contains(u"vp8enc"_s));

    media::SetUnavailableElementsForTesting({u"vp8enc"_s});
    // The first call put vp8enc into the list, and since entries are added, it would still be
    // there without this.
    video.clear();
    capture.ListVideoCompressors(video);
    QVERIFY(!video.contains(u"vp8enc"_s));
}

void TestMediaCapture::reportsAFailingSource()
{
    const QString file = m_dir.filePath(u"failing.webm"_s);
    media::TDShowCapture capture(&m_panel, true, QRect(0, 0, 800, 450));
    QStringList errors;
    capture.OnError = [&errors](const QString &message) { errors.append(message); };
    capture.CaptureFileName = file;
    capture.SetAudioDevice(u"Failing Microphone"_s);
    // The microphone starts normally and fails later, so the start must succeed and the error
    // comes through OnError.
    QVERIFY(capture.StartCapture());
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), LongWaitMs);
    QVERIFY(!errors.first().isEmpty());
    // The camera's part of the file is still finished.
    QVERIFY(capture.StopCapture());
    const media::testing::Discovered found = media::testing::Discover(file);
    QVERIFY2(found.read, qPrintable(found.error));
    QCOMPARE(found.videoStreams, 1);
    // The length depends on when the capture was stopped, so it is enough that there is one; an
    // unknown duration would be -1.
    QVERIFY(found.durationNs > 0);
}

QTEST_MAIN(TestMediaCapture)
#include "tst_mediacapture.moc"
