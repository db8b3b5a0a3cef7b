/*
 * Feeds media::VideoWindow with frames from GStreamer test sources and checks what it keeps,
 * paints and signals. FramePipeline links such a source to the sink that the window creates, so
 * frames come from a streaming thread while the tests wait for them in the event loop. Painting
 * without a frame, mouse delivery, the cursor and changes of owner are checked with plain widgets
 * and no pipeline. media::Initialize runs once before all of these tests.
 */
#include "platform/media/Media.h"
#include "platform/media/VideoWindow.h"

#include <gst/gst.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The waits end as soon as their condition holds, so this time is used up only when a test fails.
constexpr int LongWaitMs = 30000;

// A pipeline of a test source into a window's sink, stopped and released
// when it goes.
class FramePipeline
{
public:
    // Takes an unfinished description: a videoconvert is added to the text, and the window's sink
    // is linked behind it by hand, as it is an existing object and cannot be named in the text.
    // The window is used only during construction, so the pipeline may outlive it.
    FramePipeline(const QString &source, media::VideoWindow &window)
    {
        GError *error = nullptr;
        const QByteArray description = (source + u" ! videoconvert name=convert"_s).toUtf8();
        // A description of several elements gives a pipeline, which is what the GST_BIN casts
        // below rely on.
        m_pipeline = gst_parse_launch(description.constData(), &error);
        g_clear_error(&error);
        GstElement *sink = window.CreateSink(false);
        // The bin holds its own reference to the sink; the one from CreateSink is given back
        // below.
        gst_bin_add(GST_BIN(m_pipeline), sink);
        GstElement *convert = gst_bin_get_by_name(GST_BIN(m_pipeline), "convert");
        gst_element_link(convert, sink);
        GstPad *pad = gst_element_get_static_pad(sink, "sink");
        // The probe counts buffers as they arrive at the sink, whether or not a window still takes
        // them. It gets the address of m_buffers, so the counter must live until the pipeline has
        // stopped.
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &FramePipeline::countBuffer, &m_buffers, nullptr);
        gst_object_unref(pad);
        gst_object_unref(convert);
        gst_object_unref(sink);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
    ~FramePipeline()
    {
        // Going to NULL stops the streaming thread before the call returns, so the probe cannot
        // touch m_buffers once the members are destroyed. An element must also be in this state
        // before its last reference goes.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    int buffers() const { return m_buffers.load(); }

private:
    static GstPadProbeReturn countBuffer(GstPad *, GstPadProbeInfo *, gpointer data)
    {
        // Runs on the streaming thread while the test reads the count, hence the atomic.
        ++*static_cast<std::atomic<int> *>(data);
        return GST_PAD_PROBE_OK;
    }

    GstElement *m_pipeline = nullptr;
    std::atomic<int> m_buffers{0};
};

// Notes which widget a mouse press is first delivered to.
class PressWatch : public QObject
{
public:
    QObject *receiver = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The native window sees the press before any widget does, and an ignored press travels on
        // to the parents. The type check skips the former, and keeping the first receiver skips
        // the latter.
        if (event->type() == QEvent::MouseButtonPress && !receiver && watched->isWidgetType()) {
            receiver = watched;
        }
        // Only watches: true would stop the event here.
        return false;
    }
};

} // namespace

class TestVideoWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void showsTheFrames_data();
    void showsTheFrames();
    void paintsBlackWithoutAFrame();
    void mouseFallsThroughToTheOwner();
    void hidesTheCursor_data();
    void hidesTheCursor();
    void movesToAnotherOwner();
    void framesAfterTheWindowIsGone();
};

void TestVideoWindow::initTestCase()
{
    media::Initialize();
}

void TestVideoWindow::showsTheFrames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QSize>("idealSize");
    // The colour is written as ARGB, so 0xffff0000 is opaque red. The source ends by itself after
    // three frames.
    const QString red = u"videotestsrc num-buffers=3 pattern=solid-color foreground-color=0xffff0000"_s;
    const QString blue = u"videotestsrc num-buffers=3 pattern=solid-color foreground-color=0xff0000ff"_s;
    QTest::newRow("red") << red + u" ! video/x-raw,width=64,height=48"_s << QColor(Qt::red) << QSize(64, 48);
    QTest::newRow("blue") << blue + u" ! video/x-raw,width=64,height=48"_s << QColor(Qt::blue) << QSize(64, 48);
    // Pixels twice as wide as high: 64 stored columns are shown 128 wide, while the height stays
    // 48.
    QTest::newRow("wide pixels") << red + u" ! video/x-raw,width=64,height=48,pixel-aspect-ratio=2/1"_s
                                 << QColor(Qt::red) << QSize(128, 48);
}

void TestVideoWindow::showsTheFrames()
{
    QFETCH(QString, source);
    QFETCH(QColor, colour);
    QFETCH(QSize, idealSize);
    QWidget owner;
    media::VideoWindow window(&owner);
    QSignalSpy sizeChanges(&window, &media::VideoWindow::IdealSizeChanged);
    // An invalid size stands for "not known yet" until the first frame has come.
    QCOMPARE(window.IdealSize(), QSize());
    FramePipeline pipeline(source, window);
    QTRY_VERIFY_WITH_TIMEOUT(window.FrameCount() >= 1, LongWaitMs);
    QCOMPARE(window.LastFrame().size(), QSize(64, 48));
    // The middle of the 64 by 48 frame. Less than 8 of difference per channel leaves room for
    // rounding in the colour conversion.
    const QColor pixel = window.LastFrame().pixelColor(32, 24);
    QVERIFY2(qAbs(pixel.red() - colour.red()) < 8 && qAbs(pixel.blue() - colour.blue()) < 8
                 && qAbs(pixel.green() - colour.green()) < 8,
             qPrintable(pixel.name()));
    QCOMPARE(window.IdealSize(), idealSize);
    // Up to three frames may have arrived, but all have the same size, so the signal goes out
    // once.
    QCOMPARE(sizeChanges.size(), 1);
    QCOMPARE(sizeChanges.first().first().toSize(), idealSize);

    // The 2:1 area does not fit the 4:3 picture. The point near the corner must still show the
    // picture's colour, so the window fills itself and paints no bars.
    window.SetWindowPosition(0, 0, 200, 100);
    const QImage painted = window.grab().toImage();
    QCOMPARE(painted.pixelColor(100, 50).name(), pixel.name());
    QCOMPARE(painted.pixelColor(2, 2).name(), pixel.name());
}

void TestVideoWindow::paintsBlackWithoutAFrame()
{
    QWidget owner;
    media::VideoWindow window(&owner);
    window.SetWindowPosition(0, 0, 80, 60);
    const QImage painted = window.grab().toImage();
    // The middle of an 80 by 60 window, which must be black and not show the background of its
    // owner.
    QCOMPARE(painted.pixelColor(40, 30), QColor(Qt::black));
    QVERIFY(window.LastFrame().isNull());
}

void TestVideoWindow::mouseFallsThroughToTheOwner()
{
    QWidget owner;
    owner.resize(200, 150);
    media::VideoWindow window(&owner);
    // The window covers 20 to 180 across and 20 to 130 down, so the click at (100, 75) falls on
    // its middle.
    window.SetWindowPosition(20, 20, 160, 110);
    window.SetVisible(true);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    PressWatch watch;
    qApp->installEventFilter(&watch);
    // Sent to the native window, so that Qt itself looks for the widget under the point; a click
    // sent to a widget would skip that search. The native window exists only once the owner has
    // been shown.
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(100, 75));
    qApp->removeEventFilter(&watch);
    QCOMPARE(watch.receiver, &owner);
}

void TestVideoWindow::hidesTheCursor_data()
{
    QTest::addColumn<bool>("ownCursor");
    QTest::newRow("owner with the default cursor") << false;
    QTest::newRow("owner with a cursor of its own") << true;
}

void TestVideoWindow::hidesTheCursor()
{
    QFETCH(bool, ownCursor);
    // The owner is a panel inside a form, as in the program; a top-level
    // widget keeps a cursor of its own once it had one.
    QWidget form;
    QWidget owner(&form);
    if (ownCursor) {
        owner.setCursor(Qt::CrossCursor);
    }
    media::VideoWindow window(&owner);
    window.HideCursor(true);
    QCOMPARE(window.cursor().shape(), Qt::BlankCursor);
    QCOMPARE(owner.cursor().shape(), Qt::BlankCursor);
    // A second call must not store the blank cursor as the one to bring back, and a single call
    // with false must undo both.
    window.HideCursor(true);
    window.HideCursor(false);
    // WA_SetCursor tells a cursor of the widget's own from an inherited one. An owner that had
    // none must inherit again, not merely be given an arrow.
    QVERIFY(!window.testAttribute(Qt::WA_SetCursor));
    QCOMPARE(owner.testAttribute(Qt::WA_SetCursor), ownCursor);
    QCOMPARE(owner.cursor().shape(), ownCursor ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TestVideoWindow::movesToAnotherOwner()
{
    QWidget form;
    QWidget panel(&form);
    QWidget fullScreenPanel(&form);
    panel.setCursor(Qt::PointingHandCursor);
    // Deleted by hand at the end, because no parent owns it after SetOwner(nullptr).
    auto *window = new media::VideoWindow(&panel);
    window->SetVisible(true);
    window->HideCursor(true);

    // Visibility and the hidden cursor move along: the old panel gets its own cursor back, and the
    // new one turns blank.
    window->SetOwner(&fullScreenPanel);
    QCOMPARE(window->parentWidget(), &fullScreenPanel);
    // The form is never shown, so isVisible would be false here in any case.
    QVERIFY(window->isVisibleTo(&fullScreenPanel));
    QCOMPARE(panel.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(fullScreenPanel.cursor().shape(), Qt::BlankCursor);

    window->SetOwner(nullptr);
    QCOMPARE(window->parentWidget(), nullptr);
    // Without a parent the widget would be a top-level window on the screen, so it must be hidden.
    QVERIFY(window->isHidden());
    QVERIFY(!fullScreenPanel.testAttribute(Qt::WA_SetCursor));
    delete window;
}

// Frames keep coming from the streaming thread after the owner panel took
// its window down; they must find nobody to hand over to.
void TestVideoWindow::framesAfterTheWindowIsGone()
{
    QWidget owner;
    auto *window = new media::VideoWindow(&owner);
    // A live source without a buffer limit, so frames are still flowing when the window is
    // deleted.
    FramePipeline pipeline(u"videotestsrc is-live=true ! video/x-raw,width=32,height=24,framerate=100/1"_s, *window);
    QTRY_VERIFY_WITH_TIMEOUT(window->FrameCount() >= 2, LongWaitMs);
    delete window;
    const int before = pipeline.buffers();
    // More than ten further buffers, about a tenth of a second at 100 frames per second, show that
    // the sink goes on taking them without its window.
    QTRY_VERIFY_WITH_TIMEOUT(pipeline.buffers() > before + 10, LongWaitMs);
}

QTEST_MAIN(TestVideoWindow)
#include "tst_videowindow.moc"
