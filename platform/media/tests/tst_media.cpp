/*
 * Checks the small lookup and conversion functions of the media code with data tables, and its
 * process-wide switches and pipeline lifetime against a live GStreamer. initTestCase has to set
 * the environment before it initializes the media code. There is no reset between the tests, so
 * one that changes a switch must put it back before it ends. The last test watches an element
 * through a weak reference to prove that releasing a pipeline frees what is in it.
 */
#include "platform/media/Media.h"
#include "platform/media/Pipeline.h"

#include <gst/gst.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void environmentTurnsTestDevicesOn();
    void fitVideo_data();
    void fitVideo();
    void packageOfElement_data();
    void packageOfElement();
    void roleOfElement_data();
    void roleOfElement();
    void neededElement_data();
    void neededElement();
    void linearVolume_data();
    void linearVolume();
    void volumeFromTrackBar_data();
    void volumeFromTrackBar();
    void deviceIndex_data();
    void deviceIndex();
    void hiddenElementsComeBack();
    void releasedPipelineIsFreed_data();
    void releasedPipelineIsFreed();
};

void TestMedia::initTestCase()
{
    // Read once, by the first Initialize.
    qputenv("QUILLORA_TEST_MEDIA_SOURCES", "1");
    // The device lists are compared exactly below, so the machine's own cameras and microphones
    // must not appear in them.
    media::HideSystemDevicesForTesting(true);
    media::Initialize();
}

// The first two checks pass without a call to SetTestDevices, which shows that the environment
// variable alone turned the devices on. The switch then works both ways and is left on for the
// tests that follow.
void TestMedia::environmentTurnsTestDevicesOn()
{
    QCOMPARE(media::ListDevices(media::DeviceKind::Video), QStringList{u"Test Camera"_s});
    QCOMPARE(media::ListDevices(media::DeviceKind::Audio),
             (QStringList{u"Test Microphone"_s, u"Failing Microphone"_s}));
    media::SetTestDevices(false);
    QVERIFY(media::ListDevices(media::DeviceKind::Video).isEmpty());
    QVERIFY(media::ListDevices(media::DeviceKind::Audio).isEmpty());
    media::SetTestDevices(true);
    QCOMPARE(media::ListDevices(media::DeviceKind::Video).size(), 1);
}

// The picture keeps its proportions, fills one dimension and is centred in the other. For 640x360
// in 400x300 the width limits: the height is 400 * 360 / 640 = 225, and half of the 75 left over,
// rounded down, puts it at y = 37. For 320x240 in 800x450 the height limits: the width is 450 *
// 320 / 240 = 600, which leaves 100 on each side.
void TestMedia::fitVideo_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("wider video: bars above and below") << QSize(640, 360) << QSize(400, 300) << QRect(0, 37, 400, 225);
    QTest::newRow("narrower video: bars at the sides") << QSize(320, 240) << QSize(800, 450) << QRect(100, 0, 600, 450);
    QTest::newRow("same proportions: the whole panel") << QSize(320, 240) << QSize(400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("sizes truncate") << QSize(100, 33) << QSize(200, 200) << QRect(0, 67, 200, 66);
    // A size with a zero in it has no proportions to keep, so the video gets the whole panel.
    QTest::newRow("unknown video size") << QSize(0, 0) << QSize(400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("unknown video height") << QSize(640, 0) << QSize(400, 300) << QRect(0, 0, 400, 300);
}

void TestMedia::fitVideo()
{
    QFETCH(QSize, video);
    QFETCH(QSize, panel);
    QFETCH(QRect, placed);
    QCOMPARE(media::FitVideo(video.width(), video.height(), panel.width(), panel.height()), placed);
}

// The expected values are distribution package names, which tell a user what to install for a
// missing element. An element that is not known gives an empty string and not a guess.
void TestMedia::packageOfElement_data()
{
    QTest::addColumn<QString>("factory");
    QTest::addColumn<QString>("package");
    QTest::newRow("Opus encoder") << u"opusenc"_s << u"gstreamer1.0-plugins-base"_s;
    QTest::newRow("Ogg muxer") << u"oggmux"_s << u"gstreamer1.0-plugins-base"_s;
    QTest::newRow("VP8 encoder") << u"vp8enc"_s << u"gstreamer1.0-plugins-good"_s;
    QTest::newRow("WebM muxer") << u"webmmux"_s << u"gstreamer1.0-plugins-good"_s;
    QTest::newRow("camera") << u"v4l2src"_s << u"gstreamer1.0-plugins-good"_s;
    QTest::newRow("GSM decoder") << u"gsmdec"_s << u"gstreamer1.0-plugins-bad"_s;
    QTest::newRow("libav decoder") << u"avdec_h264"_s << u"gstreamer1.0-libav"_s;
    QTest::newRow("core element") << u"tee"_s << u"libgstreamer1.0-0"_s;
    QTest::newRow("unknown") << u"frobnicate"_s << QString();
    // Names must match as a whole: "enc" is the end of "opusenc" but must not find it. The libav
    // elements go by their prefix, which needs the underscore and a codec after it.
    QTest::newRow("part of a name") << u"enc"_s << QString();
    QTest::newRow("prefix alone is no libav element") << u"avdec"_s << QString();
}

void TestMedia::packageOfElement()
{
    QFETCH(QString, factory);
    QFETCH(QString, package);
    QCOMPARE(media::PackageOfElement(factory), package);
}

// The role cannot be read from one part of the name alone. The avdec_ prefix stands on both video
// and audio decoders, so the codec after it decides, and wavparse counts as a demuxer although its
// name does not say so.
void TestMedia::roleOfElement_data()
{
    using R = media::ElementRole;
    QTest::addColumn<QString>("factory");
    QTest::addColumn<R>("role");
    QTest::newRow("VP8 encoder") << u"vp8enc"_s << R::VideoEncoder;
    QTest::newRow("VP8 decoder") << u"vp8dec"_s << R::VideoDecoder;
    QTest::newRow("libav MPEG-4 decoder") << u"avdec_mpeg4"_s << R::VideoDecoder;
    QTest::newRow("JPEG decoder") << u"jpegdec"_s << R::VideoDecoder;
    QTest::newRow("Opus encoder") << u"opusenc"_s << R::AudioEncoder;
    QTest::newRow("Opus decoder") << u"opusdec"_s << R::AudioDecoder;
    QTest::newRow("Vorbis decoder") << u"vorbisdec"_s << R::AudioDecoder;
    QTest::newRow("GSM encoder") << u"gsmenc"_s << R::AudioEncoder;
    QTest::newRow("libav AAC decoder") << u"avdec_aac"_s << R::AudioDecoder;
    QTest::newRow("WebM muxer") << u"webmmux"_s << R::Muxer;
    QTest::newRow("Ogg muxer") << u"oggmux"_s << R::Muxer;
    QTest::newRow("Matroska demuxer") << u"matroskademux"_s << R::Demuxer;
    QTest::newRow("WAV reader") << u"wavparse"_s << R::Demuxer;
    QTest::newRow("camera") << u"v4l2src"_s << R::Other;
}

void TestMedia::roleOfElement()
{
    QFETCH(QString, factory);
    QFETCH(media::ElementRole, role);
    QCOMPARE(media::RoleOfElement(factory), role);
}

// The input is GStreamer's detail string for a missing plugin, with fields split by "|": a fixed
// word, the API version, the application, a readable description and the request. The last field
// decides: "decoder-video/x-vp8" leads to vp8dec. The description must not, as it is meant for
// people.
void TestMedia::neededElement_data()
{
    QTest::addColumn<QByteArray>("detail");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("package");
    QTest::newRow("VP8 video") << "gstreamer|1.0|Diary|VP8 decoder|decoder-video/x-vp8"_ba << u"vp8dec"_s
                               << u"gstreamer1.0-plugins-good"_s;
    // Fields after the caps name, here the channel mapping, must not stop the match.
    QTest::newRow("Opus sound, caps with fields")
        << "gstreamer|1.0|Diary|Opus decoder|decoder-audio/x-opus, channel-mapping-family=(int)0"_ba << u"opusdec"_s
        << u"gstreamer1.0-plugins-base"_s;
    QTest::newRow("GSM sound of an old note")
        << "gstreamer|1.0|Diary|GSM decoder|decoder-audio/x-gsm"_ba << u"gsmdec"_s << u"gstreamer1.0-plugins-bad"_s;
    QTest::newRow("MPEG-4 video of an old note")
        << "gstreamer|1.0|Diary|MPEG-4 decoder|decoder-video/mpeg, mpegversion=(int)4, systemstream=(boolean)false"_ba
        << u"avdec_mpeg4"_s << u"gstreamer1.0-libav"_s;
    // MPEG-2 and MPEG-4 share the caps name video/mpeg, so mpegversion has to be compared as well.
    QTest::newRow("MPEG-2 video is not MPEG-4")
        << "gstreamer|1.0|Diary|MPEG-2 decoder|decoder-video/mpeg, mpegversion=(int)2"_ba << QString() << QString();
    // The name must end where the known one ends; a plain prefix test would take this for VP8.
    QTest::newRow("a longer caps name is another one")
        << "gstreamer|1.0|Diary|x|decoder-video/x-vp8-extra"_ba << QString() << QString();
    QTest::newRow("unknown") << "gstreamer|1.0|Diary|H.265 decoder|decoder-video/x-h265"_ba << QString() << QString();
    QTest::newRow("no detail") << QByteArray() << QString() << QString();
}

void TestMedia::neededElement()
{
    QFETCH(QByteArray, detail);
    QFETCH(QString, element);
    QFETCH(QString, package);
    // constData() of a null QByteArray points to an empty string, so the null pointer has to be
    // passed explicitly to test that case.
    const QString found = media::detail::NeededElement(detail.isNull() ? nullptr : detail.constData());
    QCOMPARE(found, element);
    // The element found goes straight into the package lookup; an empty name must give an empty
    // package.
    QCOMPARE(media::PackageOfElement(found), package);
}

// The input is in hundredths of a decibel and the result is an amplitude factor, 10 to the power
// of value / 2000: -1000 gives 10^-0.5 = 0.316 and -2000 gives 10^-1 = 0.1. At -10000 the formula
// would still give 0.00001, but that value and those below it must be exact silence. Values above
// 0 are held at 1.0.
void TestMedia::linearVolume_data()
{
    QTest::addColumn<int>("hundredthsOfDb");
    QTest::addColumn<double>("linear");
    QTest::newRow("full volume") << 0 << 1.0;
    QTest::newRow("-10 dB") << -1000 << 0.31622776601683794;
    QTest::newRow("-20 dB") << -2000 << 0.1;
    QTest::newRow("silence") << -10000 << 0.0;
    QTest::newRow("below silence is silence") << -35932 << 0.0;
    QTest::newRow("above full volume is full volume") << 500 << 1.0;
}

void TestMedia::linearVolume()
{
    QFETCH(int, hundredthsOfDb);
    QFETCH(double, linear);
    // The tolerance of 1e-9 is far below 0.00001, so a missing cut-off at -10000 would show.
    QVERIFY2(qAbs(media::LinearVolume(hundredthsOfDb) - linear) < 1e-9,
             qPrintable(QString::number(media::LinearVolume(hundredthsOfDb))));
}

// Each halving of the position takes off 10 dB: the value is 1000 * log2(position / 100), rounded
// to the nearest whole number. Position 10 gives -3321.9, so -3322. Position 0 has no logarithm
// and gets a fixed value, far enough below -10000 for LinearVolume to turn it into silence.
void TestMedia::volumeFromTrackBar_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("hundredthsOfDb");
    QTest::newRow("100") << 100 << 0;
    QTest::newRow("50") << 50 << -1000;
    QTest::newRow("10") << 10 << -3322;
    QTest::newRow("1") << 1 << -6644;
    QTest::newRow("0") << 0 << -35932;
}

void TestMedia::volumeFromTrackBar()
{
    QFETCH(int, position);
    QFETCH(int, hundredthsOfDb);
    QCOMPARE(media::VolumeFromTrackBar(position), hundredthsOfDb);
}

// An empty name asks for the first device, but with no devices the answer is still -1, so a caller
// must check the index before using it.
void TestMedia::deviceIndex_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    const QStringList cameras{u"Front"_s, u"USB Camera"_s, u"USB Camera"_s};
    QTest::newRow("empty name: the first device") << cameras << QString() << 0;
    QTest::newRow("exact name") << cameras << u"Front"_s << 0;
    QTest::newRow("two of one name: the first") << cameras << u"USB Camera"_s << 1;
    QTest::newRow("case counts") << cameras << u"usb camera"_s << -1;
    QTest::newRow("whole name only") << cameras << u"USB"_s << -1;
    QTest::newRow("no devices") << QStringList() << QString() << -1;
}

void TestMedia::deviceIndex()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(media::DeviceIndex(devices, name), index);
}

void TestMedia::hiddenElementsComeBack()
{
    // The lookup returns a reference of our own, held until the end so that the rank can be read
    // while the element is hidden.
    GstPluginFeature *decoder = gst_registry_lookup_feature(gst_registry_get(), "opusdec");
    QVERIFY(decoder);
    const guint rank = gst_plugin_feature_get_rank(decoder);
    // If the rank were NONE from the start, the check for it below would prove nothing.
    QVERIFY(rank > GST_RANK_NONE);
    QVERIFY(media::ElementAvailable(u"opusdec"_s));
    QVERIFY(!media::ElementAvailable(u"nosuchfactory"_s));

    // A name without a factory in the list must do no harm, and hiding the decoder must leave the
    // encoder alone.
    media::SetUnavailableElementsForTesting({u"opusdec"_s, u"nosuchfactory"_s});
    QVERIFY(!media::ElementAvailable(u"opusdec"_s));
    QVERIFY(media::ElementAvailable(u"opusenc"_s));
    // Hidden from the decoders' automatic choice too.
    QCOMPARE(gst_plugin_feature_get_rank(decoder), guint(GST_RANK_NONE));

    // An empty list brings hidden elements back with the rank they had before, not with some
    // default.
    media::SetUnavailableElementsForTesting({});
    QVERIFY(media::ElementAvailable(u"opusdec"_s));
    QCOMPARE(gst_plugin_feature_get_rank(decoder), rank);
    gst_object_unref(decoder);
}

void TestMedia::releasedPipelineIsFreed_data()
{
    QTest::addColumn<bool>("failing");
    QTest::newRow("stopped while playing") << false;
    // The error waits for the main thread; it goes with the pipeline.
    QTest::newRow("an error not yet delivered") << true;
}

void TestMedia::releasedPipelineIsFreed()
{
    QFETCH(bool, failing);
    GWeakRef source;
    bool delivered = false;
    {
        // The inner block ends the life of the pipeline and of the local references together, so
        // any element still alive after it is held by something else.
        media::detail::Pipeline pipeline("checked");
        pipeline.setHandler([&delivered](GstMessage *) { delivered = true; });
        media::detail::Ref<GstElement> fakeSource = media::detail::MakeElement("fakesrc");
        media::detail::Ref<GstElement> identity = media::detail::MakeElement("identity");
        media::detail::Ref<GstElement> sink = media::detail::MakeElement("fakesink");
        // With 1, identity posts an error after the first buffer; -1 turns that off.
        g_object_set(identity.get(), "error-after", failing ? 1 : -1, nullptr);
        QVERIFY(media::detail::AddLinked(pipeline.bin(), {fakeSource.get(), identity.get(), sink.get()}));
        g_weak_ref_init(&source, fakeSource.get());
        // In the failing row the error comes before the pipeline can reach PLAYING, so the state
        // change is expected to report failure.
        QCOMPARE(pipeline.changeState(GST_STATE_PLAYING), !failing);
        QElapsedTimer waited;
        waited.start();
        while (failing && pipeline.errorCount() == 0 && waited.elapsed() < 30000) {
            // A plain sleep, since qWait would run the event loop and deliver the very error that
            // has to stay pending. The count must therefore rise without the main loop.
            QTest::qSleep(10);
        }
        QCOMPARE(pipeline.errorCount() > 0, failing);
    }
    // Anything still queued for the main thread would run now, after the pipeline is gone, and the
    // handler must not be called.
    QCoreApplication::processEvents();
    QVERIFY(!delivered);
    // Gives null once the source has been finalized; otherwise it returns a new strong reference.
    GObject *left = static_cast<GObject *>(g_weak_ref_get(&source));
    QVERIFY2(!left, "the pipeline's elements are still referenced");
    g_weak_ref_clear(&source);
}

QTEST_GUILESS_MAIN(TestMedia)
#include "tst_media.moc"
