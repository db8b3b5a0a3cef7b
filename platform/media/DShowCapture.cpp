/*
 * Shows and records a camera, with sound if there is a microphone, through a GStreamer graph that
 * is rebuilt whenever preview or capture is switched. The camera runs through a size filter and a
 * converter into a tee, which feeds a display branch and, while Capturing, a branch that encodes
 * into a WebM file. BuildGraph first releases the old graph, which finishes a running recording,
 * then adds sources, display and recording in that order, passing the tee and microphone along in
 * Parts. The raw element pointers kept as members are good only as long as the pipeline, and
 * ReleaseGraph clears them with it.
 */
#include "platform/media/DShowCapture.h"

#include "platform/media/Pipeline.h"

#include <QFile>

#include <algorithm>

namespace media {

namespace {

const char *const DefaultVideoEncoder = "vp8enc";
const char *const DefaultAudioEncoder = "opusenc";

detail::CapsRef SizeCaps(int width, int height)
{
    return detail::CapsRef(
        gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, nullptr));
}

// Gives null when the element has no "src" pad; callers take that as a camera that could not be
// asked.
detail::CapsRef PadCaps(GstElement *source)
{
    detail::Ref<GstPad> pad(gst_element_get_static_pad(source, "src"));
    return detail::CapsRef(pad ? gst_pad_query_caps(pad.get(), nullptr) : nullptr);
}

// What the camera offers: a camera lists its formats only once it is open,
// so one that is not part of a graph is opened (READY) for the question.
detail::CapsRef CameraCaps(GstElement *graphSource, const QString &device)
{
    if (graphSource) {
        return PadCaps(graphSource);
    }
    detail::Ref<GstElement> probe = detail::MakeDeviceSource(DeviceKind::Video, device);
    if (!probe) {
        return nullptr;
    }
    detail::CapsRef caps;
    if (gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
        caps = PadCaps(probe.get());
    }
    // GStreamer wants an element back in the NULL state before its last reference goes, even when
    // opening failed. The caps hold their own reference and outlive the probe.
    gst_element_set_state(probe.get(), GST_STATE_NULL);
    return caps;
}

// The encoders' own defaults aim at quality, not at keeping up with a camera.
void MakeRealtime(GstElement *encoder)
{
    // The encoder may be any the user chose, and setting a property it lacks would only raise a
    // warning. The value is passed through variable arguments, so it must have the property's full
    // 64-bit width.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(encoder), "deadline")) {
        g_object_set(encoder, "deadline", gint64(1), nullptr);
    }
}

QString EncoderName(const QString &chosen, const char *fallback)
{
    return chosen.isEmpty() ? QString::fromLatin1(fallback) : chosen;
}

} // namespace

// What addSources hands to the branches. The tee is borrowed from the bin that holds it, while the
// microphone is in no bin until the recording branch adds it, so a reference is kept here.
struct TDShowCapture::Parts
{
    GstElement *tee = nullptr;
    detail::Ref<GstElement> microphone;
};

TDShowCapture::TDShowCapture(QWidget *ownerWindow, bool preview, QRect videoRect)
    : Preview(preview)
    , m_owner(ownerWindow)
    , m_videoRect(videoRect)
{}

TDShowCapture::~TDShowCapture()
{
    ReleaseGraph();
}

void TDShowCapture::ListVideoDevices(QStringList &list) const
{
    list.append(ListDevices(DeviceKind::Video));
}

void TDShowCapture::ListAudioDevices(QStringList &list) const
{
    list.append(ListDevices(DeviceKind::Audio));
}

void TDShowCapture::ListVideoCompressors(QStringList &list) const
{
    list.append(detail::EncoderFactories("Encoder/Video"));
}

void TDShowCapture::ListAudioCompressors(QStringList &list) const
{
    list.append(detail::EncoderFactories("Encoder/Audio"));
}

bool TDShowCapture::SetPreview(bool on)
{
    Preview = on;
    return BuildGraph();
}

bool TDShowCapture::StartCapture()
{
    if (Capturing) {
        return true;
    }
    // Set before building, because the build reads it to decide on the microphone, the window and
    // the recording branch.
    Capturing = true;
    return BuildGraph();
}

bool TDShowCapture::StopCapture()
{
    if (!Capturing) {
        return true;
    }
    // Clearing this first does not lose the old file: ReleaseGraph goes by m_recording, which is
    // still set, and finishes it before the new graph is built without a recording branch.
    Capturing = false;
    return BuildGraph();
}

bool TDShowCapture::BuildGraph()
{
    ReleaseGraph();
    Initialize();
    m_pipeline = std::make_unique<detail::Pipeline>("capture");
    m_pipeline->setHandler([this](GstMessage *message) { onMessage(message); });
    Parts parts;
    // The order matters: both branches need the tee from addSources, and READY opens the camera,
    // so that the size check below can ask it for its formats before frames flow.
    if (!addSources(parts) || !addDisplayBranch(parts) || (Capturing && !addRecordingBranch(parts))
        || !m_pipeline->changeState(GST_STATE_READY)) {
        ReleaseGraph();
        return false;
    }
    // A size the camera does not offer is forgotten rather than failing the build, and the graph
    // runs with no size forced on it.
    if (CaptureWidth > 0 && CaptureHeight > 0 && !SetCaptureSize(CaptureWidth, CaptureHeight)) {
        CaptureWidth = 0;
        CaptureHeight = 0;
    }
    if (VideoWindow) {
        detail::PlaceVideoWindow(VideoWindow, m_videoRect);
        VideoWindow->SetVisible(true);
    }
    if (!m_pipeline->changeState(GST_STATE_PLAYING)) {
        ReleaseGraph();
        return false;
    }
    // Set only once the graph plays, so a build that fails earlier is released without trying to
    // finish a file.
    m_recording = Capturing;
    // The first frame has given the video its size by now.
    if (VideoWindow) {
        detail::PlaceVideoWindow(VideoWindow, m_videoRect);
    }
    return true;
}

bool TDShowCapture::addSources(Parts &parts)
{
    detail::Ref<GstElement> camera = detail::MakeDeviceSource(DeviceKind::Video, m_videoDevice);
    if (!camera) {
        return false;
    }
    // Checked for a preview too, so a chosen encoder that is not installed shows up before
    // recording. An empty name stands for the default encoder.
    if ((!m_videoCompressor.isEmpty() && !ElementAvailable(m_videoCompressor))
        || (!m_audioCompressor.isEmpty() && !ElementAvailable(m_audioCompressor))) {
        return false;
    }
    detail::Ref<GstElement> sizeFilter = detail::MakeElement("capsfilter");
    detail::Ref<GstElement> convert = detail::MakeElement("videoconvert");
    detail::Ref<GstElement> tee = detail::MakeElement("tee");
    if (!detail::AddLinked(m_pipeline->bin(), {camera.get(), sizeFilter.get(), convert.get(), tee.get()})) {
        return false;
    }
    m_videoSource = camera.get();
    m_sizeFilter = sizeFilter.get();
    parts.tee = tee.get();
    // A video note may go without sound; the microphone is only opened for one.
    if (Capturing) {
        parts.microphone = detail::MakeDeviceSource(DeviceKind::Audio, m_audioDevice);
    }
    return true;
}

bool TDShowCapture::addDisplayBranch(Parts &parts)
{
    // A display that falls behind drops frames rather than hold up the file.
    detail::Ref<GstElement> queue = detail::MakeElement("queue");
    if (!queue) {
        return false;
    }
    // The setting is an enum, given here by its text name. With "downstream" the oldest frames are
    // dropped: when three are waiting, a fourth pushes out the first.
    gst_util_set_object_arg(G_OBJECT(queue.get()), "leaky", "downstream");
    g_object_set(queue.get(), "max-size-buffers", 3u, nullptr);
    detail::Ref<GstElement> sink;
    if ((Preview || Capturing) && m_owner) {
        VideoWindow = new media::VideoWindow(m_owner);
        // The window is also the context object, so the connection ends when the window is
        // deleted.
        QObject::connect(VideoWindow, &media::VideoWindow::IdealSizeChanged, VideoWindow,
                         [this] { detail::PlaceVideoWindow(VideoWindow, m_videoRect); });
        sink.reset(VideoWindow->CreateSink(false));
    } else {
        // With nothing to show, the tee still needs a consumer on this branch. Without sync it
        // takes frames as they come instead of waiting for the clock.
        sink = detail::MakeElement("fakesink");
        if (sink) {
            g_object_set(sink.get(), "sync", FALSE, nullptr);
        }
    }
    return detail::AddLinked(m_pipeline->bin(), {parts.tee, queue.get(), sink.get()});
}

bool TDShowCapture::addRecordingBranch(Parts &parts)
{
    const QByteArray videoEncoder = EncoderName(m_videoCompressor, DefaultVideoEncoder).toUtf8();
    // Gives encoding a thread of its own. Unlike the display queue it is not made leaky, so it
    // holds frames back rather than dropping them from the file.
    detail::Ref<GstElement> queue = detail::MakeElement("queue");
    detail::Ref<GstElement> convert = detail::MakeElement("videoconvert");
    detail::Ref<GstElement> encoder = detail::MakeElement(videoEncoder.constData());
    detail::Ref<GstElement> muxer = detail::MakeElement("webmmux");
    detail::Ref<GstElement> file = detail::MakeElement("filesink");
    if (!encoder || !muxer || !file) {
        return false;
    }
    // The file starts at 0, not where the camera's first frame came.
    g_object_set(muxer.get(), "offset-to-zero", TRUE, nullptr);
    MakeRealtime(encoder.get());
    g_object_set(file.get(), "location", QFile::encodeName(CaptureFileName).constData(), nullptr);
    if (!detail::AddLinked(m_pipeline->bin(),
                           {parts.tee, queue.get(), convert.get(), encoder.get(), muxer.get(), file.get()})) {
        return false;
    }
    if (!parts.microphone) {
        return true;
    }
    const QByteArray audioEncoder = EncoderName(m_audioCompressor, DefaultAudioEncoder).toUtf8();
    // The queue keeps the microphone's thread free while the muxer waits for
    // video.
    detail::Ref<GstElement> audioQueue = detail::MakeElement("queue");
    detail::Ref<GstElement> audioConvert = detail::MakeElement("audioconvert");
    detail::Ref<GstElement> resample = detail::MakeElement("audioresample");
    detail::Ref<GstElement> soundEncoder = detail::MakeElement(audioEncoder.constData());
    // The muxer is already in the bin from the video chain; ending this chain in it as well gives
    // it a second input, for the sound.
    return detail::AddLinked(m_pipeline->bin(),
                             {parts.microphone.get(), audioQueue.get(), audioConvert.get(), resample.get(),
                              soundEncoder.get(), muxer.get()});
}

// Works on a half-built graph or none at all, as BuildGraph calls it before building and after a
// failure. The recording is finished and measured while the pipeline still exists, and the
// pipeline goes before the window its sink draws in.
void TDShowCapture::ReleaseGraph()
{
    if (m_pipeline && m_recording) {
        const qint64 end = std::max<qint64>(m_pipeline->runningTime(), 0);
        m_pipeline->finishAt(end);
        // Time before the first buffer is not counted: stopped at 10 s with the first buffer at
        // 0.4 s, the length is 9.6 s.
        m_recordedNs = end - std::clamp<qint64>(m_pipeline->firstBufferTime(), 0, end);
    }
    m_recording = false;
    m_pipeline.reset();
    m_videoSource = nullptr;
    m_sizeFilter = nullptr;
    delete VideoWindow.data();
}

bool TDShowCapture::ResizeVideoWindow(int left, int top, int right, int bottom)
{
    if (!VideoWindow) {
        return false;
    }
    // The arguments are edges, not sizes: 10, 20, 330, 260 become a rectangle at 10, 20 that is
    // 320 wide and 240 high.
    m_videoRect = QRect(left, top, right - left, bottom - top);
    detail::PlaceVideoWindow(VideoWindow, m_videoRect);
    return true;
}

// The flag marks entries equal to the first raw size found: 640x480, 320x240, 640x480 give true,
// false, true. Sizes offered as a range have no single integer to read and are skipped. A camera
// that answers without a usable size still gives true and adds nothing.
bool TDShowCapture::GetCaptureFormats(QList<QPair<QString, bool>> &list)
{
    const detail::CapsRef caps = CameraCaps(m_videoSource, m_videoDevice);
    if (!caps) {
        return false;
    }
    QSize current;
    for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
        const GstStructure *format = gst_caps_get_structure(caps.get(), i);
        int width = 0;
        int height = 0;
        // The graph takes raw frames only; a size a camera offers as JPEG
        // alone could not be chosen.
        if (!gst_structure_has_name(format, "video/x-raw") || !gst_structure_get_int(format, "width", &width)
            || !gst_structure_get_int(format, "height", &height)) {
            continue;
        }
        if (!current.isValid()) {
            current = QSize(width, height);
        }
        list.append(
            {QString::number(width) + QLatin1Char('x') + QString::number(height), QSize(width, height) == current});
    }
    return true;
}

bool TDShowCapture::SetCaptureSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        return false;
    }
    const detail::CapsRef offered = CameraCaps(m_videoSource, m_videoDevice);
    detail::CapsRef wanted = SizeCaps(width, height);
    // Tests for an overlap, not equality, so a size inside a range the camera offers is accepted
    // as well.
    if (!offered || !gst_caps_can_intersect(offered.get(), wanted.get())) {
        return false;
    }
    // Without a graph there is no filter to set, and the call only tells whether the camera offers
    // the size.
    if (m_sizeFilter) {
        g_object_set(m_sizeFilter, "caps", wanted.get(), nullptr);
    }
    return true;
}

void TDShowCapture::onMessage(GstMessage *message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) {
        return;
    }
    // Copied so that the handler can change OnError without destroying the function being run.
    const auto callback = OnError;
    if (callback) {
        callback(detail::ErrorText(message));
    }
}

} // namespace media
