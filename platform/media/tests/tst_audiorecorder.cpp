/*
 * Tests the audio recorder with simulated microphones: a recording that works, starts that must be
 * refused, and a microphone that fails on the way. The files go into a temporary directory and are
 * read back with the discoverer, so the recorder's own figures are checked against what is in the
 * file. The device and element switches apply to the whole process, so init resets them before
 * each test function and data row.
 */
#include "platform/media/AudioRecorder.h"
#include "platform/media/Media.h"
#include "platform/media/tests/MediaFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int LongWaitMs = 30000;
// One position step of the player.
constexpr qint64 StepNs = 50000000;

} // namespace

class TestAudioRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void recordsAnOggOpusFile();
    void startFails_data();
    void startFails();
    void reportsAFailingMicrophone();

private:
    QTemporaryDir m_dir;
};

void TestAudioRecorder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Keeps the machine's real microphones out, or the row without any microphone would depend on
    // where the test runs.
    media::HideSystemDevicesForTesting(true);
}

void TestAudioRecorder::init()
{
    media::SetTestDevices(true);
    media::SetUnavailableElementsForTesting({});
}

void TestAudioRecorder::recordsAnOggOpusFile()
{
    const QString file = m_dir.filePath(u"voice.ogg"_s);
    media::AudioRecorder recorder;
    QVERIFY(!recorder.IsRecording());
    QVERIFY(recorder.Start(file, u"Test Microphone"_s));
    QVERIFY(recorder.IsRecording());
    QTest::qWait(1000);
    QVERIFY(recorder.Stop());
    QVERIFY(!recorder.IsRecording());
    // A second Stop has nothing to end and says so with false; the recorded time can still be read
    // afterwards.
    QVERIFY(!recorder.Stop());
    const qint64 recorded = recorder.RecordedNs();
    // The wait of 1000 ms is 1,000,000,000 ns. It is a lower bound, since starting and stopping
    // add to it.
    QVERIFY2(recorded >= 1000000000, qPrintable(QString::number(recorded)));

    const media::testing::Discovered found = media::testing::Discover(file);
    QVERIFY2(found.read, qPrintable(found.error));
    QCOMPARE(found.container, u"audio/ogg"_s);
    QCOMPARE(found.videoStreams, 0);
    QCOMPARE(found.audioStreams, 1);
    QCOMPARE(found.audioCodec, u"audio/x-opus"_s);
    // With 1,020 ms recorded, a file between 970 and 1,070 ms passes.
    QVERIFY2(qAbs(found.durationNs - recorded) <= StepNs,
             qPrintable(u"file %1 ns, recorded %2 ns"_s.arg(found.durationNs).arg(recorded)));
}

void TestAudioRecorder::startFails_data()
{
    QTest::addColumn<bool>("testDevices");
    QTest::addColumn<QString>("microphone");
    QTest::addColumn<QStringList>("unavailable");
    QTest::newRow("no microphone at all") << false << QString() << QStringList();
    // The test microphones have other names, and an unknown name must not fall back to the first
    // device.
    QTest::newRow("no microphone of that name") << true << u"Headset"_s << QStringList();
    // From here on the name stays empty and test devices are on, so the hidden element is what
    // makes the start fail.
    QTest::newRow("encoder missing") << true << QString() << QStringList{u"opusenc"_s};
    QTest::newRow("muxer missing") << true << QString() << QStringList{u"oggmux"_s};
    QTest::newRow("microphone element missing") << true << QString() << QStringList{u"audiotestsrc"_s};
}

void TestAudioRecorder::startFails()
{
    QFETCH(bool, testDevices);
    QFETCH(QString, microphone);
    QFETCH(QStringList, unavailable);
    media::SetTestDevices(testDevices);
    media::SetUnavailableElementsForTesting(unavailable);
    media::AudioRecorder recorder;
    QVERIFY(!recorder.Start(m_dir.filePath(u"refused.ogg"_s), microphone));
    QVERIFY(!recorder.IsRecording());
}

void TestAudioRecorder::reportsAFailingMicrophone()
{
    media::AudioRecorder recorder;
    QStringList errors;
    recorder.OnError = [&errors](const QString &message) { errors.append(message); };
    const QString file = m_dir.filePath(u"failing.ogg"_s);
    QVERIFY(recorder.Start(file, u"Failing Microphone"_s));
    // The macro runs the event loop while it waits, so a queued error can arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), LongWaitMs);
    QVERIFY(!errors.first().isEmpty());
    // An error does not end the recording by itself; Stop is still needed to finish the file.
    QVERIFY(recorder.IsRecording());
    // What came before the failure is a finished file.
    QVERIFY(recorder.Stop());
    const media::testing::Discovered found = media::testing::Discover(file);
    QVERIFY2(found.read, qPrintable(found.error));
    QVERIFY(found.durationNs > 0);
}

QTEST_GUILESS_MAIN(TestAudioRecorder)
#include "tst_audiorecorder.moc"
