/*
 * Shows a pipeline's video in a QWidget without a native video surface. An appsink's streaming
 * thread puts each sample into a shared FrameSlot and queues a takeFrame call; on the window's
 * thread takeFrame empties the slot, converts the sample to a QImage and repaints. The slot's
 * mutex guards this exchange and the video size, and its shared ownership lets a sink outlive the
 * window. The remaining code moves the window between owners and keeps the cursor hidden over
 * them.
 */
#include "platform/media/VideoWindow.h"

#include "platform/media/Pipeline.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QMetaObject>
#include <QPainter>

#include <mutex>
#include <utility>

namespace media {

namespace {

// Frames the window can wrap without a conversion of its own: BGRx is
// QImage's RGB32 on a little-endian machine.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
const char *const SinkCaps = "video/x-raw,format=(string){BGRx,RGBx}";
#else
const char *const SinkCaps = "video/x-raw,format=(string)RGBx";
#endif

QImage ToImage(GstSample *sample)
{
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
        return {};
    }
    QImage::Format format = QImage::Format_Invalid;
    switch (GST_VIDEO_INFO_FORMAT(&info)) {
    case GST_VIDEO_FORMAT_BGRx:
        format = QImage::Format_RGB32;
        break;
    case GST_VIDEO_FORMAT_RGBx:
        format = QImage::Format_RGBX8888;
        break;
    default:
        return {};
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
        return {};
    }
    // Only refers to the mapped memory, so the copy must be made before the unmap. The stride is
    // passed along because rows may be padded.
    const QImage wrapped(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                         GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                         GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), format);
    QImage image = wrapped.copy();
    gst_video_frame_unmap(&frame);
    return image;
}

} // namespace

// Shared by the window and its sinks. A streaming thread leaves only the
// newest frame here and asks the window once to take it; the window clears
// itself from the slot when it goes, so late frames find nobody to ask.
struct FrameSlot
{
    std::mutex mutex;
    VideoWindow *window = nullptr;
    // Owned by the slot until takeFrame takes it out or a newer frame replaces it.
    GstSample *pending = nullptr;
    QSize size;
    // True while a takeFrame call is queued. If three frames arrive before it runs, one call is
    // queued and only the third frame is shown.
    bool asked = false;

    ~FrameSlot()
    {
        if (pending) {
            gst_sample_unref(pending);
        }
    }

    // Takes over the sample's reference. A null sample, as at the end of the stream, is no error.
    GstFlowReturn handOver(GstSample *sample)
    {
        if (!sample) {
            return GST_FLOW_OK;
        }
        const QSize sampleSize = detail::DisplaySize(gst_sample_get_caps(sample));
        std::lock_guard lock(mutex);
        if (pending) {
            gst_sample_unref(pending);
        }
        pending = sample;
        // Caps without a usable size leave the last known one in place.
        if (sampleSize.isValid()) {
            size = sampleSize;
        }
        if (window && !asked) {
            asked = true;
            QMetaObject::invokeMethod(
                window, [target = window] { target->takeFrame(); }, Qt::QueuedConnection);
        }
        return GST_FLOW_OK;
    }

    static GstFlowReturn onPreroll(GstAppSink *sink, gpointer data)
    {
        return static_cast<std::shared_ptr<FrameSlot> *>(data)->get()->handOver(gst_app_sink_pull_preroll(sink));
    }
    static GstFlowReturn onSample(GstAppSink *sink, gpointer data)
    {
        return static_cast<std::shared_ptr<FrameSlot> *>(data)->get()->handOver(gst_app_sink_pull_sample(sink));
    }
    static void release(gpointer data) { delete static_cast<std::shared_ptr<FrameSlot> *>(data); }
};

VideoWindow::VideoWindow(QWidget *owner)
    : QWidget(owner)
    , m_slot(std::make_shared<FrameSlot>())
{
    setObjectName(QStringLiteral("VideoWindow"));
    // Mouse events go to the owner underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // paintEvent fills the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    m_slot->window = this;
}

VideoWindow::~VideoWindow()
{
    restoreOwnerCursor();
    // Under the lock, so that handOver cannot queue a call to a window being destroyed; calls
    // already queued are discarded by Qt with the object.
    std::lock_guard lock(m_slot->mutex);
    m_slot->window = nullptr;
}

void VideoWindow::SetWindowPosition(int x, int y, int width, int height)
{
    setGeometry(x, y, width, height);
}

void VideoWindow::SetVisible(bool visible)
{
    setVisible(visible);
}

void VideoWindow::SetOwner(QWidget *owner)
{
    if (owner == parentWidget()) {
        return;
    }
    // Read before setParent, which hides the widget.
    const bool shown = !isHidden();
    // The old owner gets its cursor back before the parent changes, and the new one is blanked
    // after, since blankOwnerCursor works on the current parent.
    if (m_cursorHidden) {
        restoreOwnerCursor();
    }
    if (!owner) {
        // Without a parent the widget would become a window of its own. It stays hidden under the
        // next owner until SetVisible(true); m_cursorHidden is kept and applied to that owner.
        hide();
        setParent(nullptr);
        return;
    }
    setParent(owner);
    if (m_cursorHidden) {
        blankOwnerCursor();
    }
    setVisible(shown);
}

void VideoWindow::HideCursor(bool hide)
{
    if (hide == m_cursorHidden) {
        return;
    }
    m_cursorHidden = hide;
    if (hide) {
        setCursor(Qt::BlankCursor);
        blankOwnerCursor();
    } else {
        unsetCursor();
        restoreOwnerCursor();
    }
}

// The window lets mouse events through, so the owner's cursor is the one seen over the video and
// has to be blanked as well.
void VideoWindow::blankOwnerCursor()
{
    QWidget *owner = parentWidget();
    if (!owner) {
        return;
    }
    m_blankedOwner = owner;
    m_ownerCursor.reset();
    // Tells a cursor set on the owner itself from an inherited one, which is brought back by
    // unsetCursor instead.
    if (owner->testAttribute(Qt::WA_SetCursor)) {
        m_ownerCursor = owner->cursor();
    }
    owner->setCursor(Qt::BlankCursor);
}

void VideoWindow::restoreOwnerCursor()
{
    if (m_blankedOwner) {
        if (m_ownerCursor) {
            m_blankedOwner->setCursor(*m_ownerCursor);
        } else {
            m_blankedOwner->unsetCursor();
        }
    }
    m_blankedOwner.clear();
    m_ownerCursor.reset();
}

QSize VideoWindow::IdealSize() const
{
    std::lock_guard lock(m_slot->mutex);
    return m_slot->size;
}

GstElement *VideoWindow::CreateSink(bool sync)
{
    detail::Ref<GstElement> sink = detail::MakeElement("appsink");
    if (!sink) {
        return nullptr;
    }
    detail::CapsRef caps(gst_caps_from_string(SinkCaps));
    // One buffer with drop on means a new frame replaces the waiting one, so a slow window does
    // not hold up the streaming thread.
    g_object_set(sink.get(), "caps", caps.get(), "sync", gboolean(sync), "max-buffers", 1u, "drop", TRUE,
                 "enable-last-sample", FALSE, "emit-signals", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &FrameSlot::onPreroll;
    callbacks.new_sample = &FrameSlot::onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, new std::shared_ptr<FrameSlot>(m_slot),
                               &FrameSlot::release);
    // The caller owns the returned reference; the callbacks keep their own share of the slot.
    return sink.release();
}

void VideoWindow::takeFrame()
{
    GstSample *sample = nullptr;
    {
        // The lock covers only the exchange, so the conversion below does not block the streaming
        // thread.
        std::lock_guard lock(m_slot->mutex);
        sample = std::exchange(m_slot->pending, nullptr);
        m_slot->asked = false;
    }
    if (!sample) {
        return;
    }
    QImage image = ToImage(sample);
    gst_sample_unref(sample);
    if (image.isNull()) {
        return;
    }
    m_frame = std::move(image);
    ++m_frameCount;
    update();
    // May already be the size of a newer frame that still waits in the slot.
    const QSize size = IdealSize();
    if (size != m_frameSize) {
        m_frameSize = size;
        Q_EMIT IdealSizeChanged(size);
    }
}

void VideoWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretches the frame over the whole widget; the proportions come from the geometry. A
        // 720x576 frame with a display size of 768x576 is widened here.
        painter.drawImage(rect(), m_frame);
    }
}

} // namespace media
