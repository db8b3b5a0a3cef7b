/*
 * Plays one file through a GStreamer playbin that is built anew for each opening. Building
 * prerolls the graph to paused, and only then are the streams, the frame rate and the duration
 * read from it, since they are not known earlier. Play, Pause and the seeks then act on that graph
 * and fail or do nothing without one. Positions pass through toUnits and toNanoseconds, which both
 * depend on the frame rate stored during the build. Bus messages come back through onMessage to
 * the caller's callbacks.
 */
#include "platform/media/DShowPlayer.h"

#include "platform/media/Pipeline.h"

#include <gst/pbutils/pbutils.h>

#include <QFile>
#include <QFileInfo>

namespace media {

namespace {

constexpr qint64 StepNs = 50 * GST_MSECOND;

} // namespace

TDShowPlayer::TDShowPlayer(QWidget *ownerWindow)
    : m_owner(ownerWindow)
{}

TDShowPlayer::~TDShowPlayer()
{
    CloseGraph();
}

bool TDShowPlayer::OpenFile(const QString &fileName)
{
    CloseGraph();
    FileName = fileName;
    QStringList missing;
    // A failed build is not returned at once: ReadLength still has to set Length, which becomes 0
    // without a pipeline, and the missing elements still have to be reported.
    const bool built = buildFile(missing);
    ReadLength();
    // Comes last because a callback may delete the player. The result is held in a local, so
    // returning it touches no member.
    reportMissing(missing);
    return built;
}

bool TDShowPlayer::BuildGraph()
{
    QStringList missing;
    const bool built = buildFile(missing);
    reportMissing(missing);
    return built;
}

bool TDShowPlayer::buildFile(QStringList &missing)
{
    // The old graph goes before the file is checked, so a failed call leaves no graph behind.
    // FileName and the panel rectangle survive, which lets BuildGraph reopen the same file in the
    // same place.
    releasePipeline();
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        return false;
    }
    Initialize();
    return build(true, missing);
}

// The callback may delete the player; nothing of it is touched after the call.
void TDShowPlayer::reportMissing(const QStringList &missing) const
{
    // Both are copied first: if the first call deletes the player, the loop still has a live
    // function for the remaining elements.
    const auto callback = OnMissingElement;
    const QStringList elements = missing;
    if (callback) {
        for (const QString &element : elements) {
            callback(element);
        }
    }
}

// The system's sound output is tried first; a machine without one (a build
// server) plays into a sink that keeps the clock instead.
bool TDShowPlayer::build(bool systemSound, QStringList &missing)
{
    releasePipeline();
    detail::Ref<GstElement> playbin = detail::MakeElement("playbin");
    if (!playbin) {
        return false;
    }
    GError *error = nullptr;
    // playbin takes a URI, not a path. The conversion escapes special characters and makes a
    // relative path absolute.
    gchar *uri = gst_filename_to_uri(QFile::encodeName(FileName).constData(), &error);
    if (!uri) {
        g_clear_error(&error);
        return false;
    }
    g_object_set(playbin.get(), "uri", uri, nullptr);
    g_free(uri);

    VideoWindow = new media::VideoWindow(m_owner);
    // The window is the context object, so the connection ends when the window is deleted. Until
    // ResizeVideoWindow has stored a rectangle there is nowhere to place the video and the signal
    // is ignored.
    QObject::connect(VideoWindow, &media::VideoWindow::IdealSizeChanged, VideoWindow, [this] {
        if (m_videoRect) {
            detail::PlaceVideoWindow(VideoWindow, *m_videoRect);
        }
    });
    detail::Ref<GstElement> videoSink(VideoWindow->CreateSink(true));
    detail::Ref<GstElement> audioSink = systemSound ? detail::MakeSoundOutput() : nullptr;
    // False both when system sound was not asked for and when its element could not be made.
    // Either way the fakesink is in use already, so a failure below is final.
    const bool triedSystemSound = bool(audioSink);
    if (!audioSink) {
        audioSink = detail::MakeElement("fakesink");
    }
    if (!videoSink || !audioSink) {
        releasePipeline();
        return false;
    }
    if (!triedSystemSound) {
        // A fakesink does not wait for the clock by default; without this, a sound file would run
        // through as fast as it can be decoded.
        g_object_set(audioSink.get(), "sync", TRUE, nullptr);
    }
    g_object_set(playbin.get(), "video-sink", videoSink.get(), "audio-sink", audioSink.get(), nullptr);

    m_pipeline = std::make_unique<detail::Pipeline>(std::move(playbin));
    m_pipeline->setHandler([this](GstMessage *message) { onMessage(message); });
    if (!m_pipeline->changeState(GST_STATE_PAUSED)) {
        if (triedSystemSound) {
            // The second attempt begins with releasePipeline, which drops this failed graph and
            // its window. It cannot recurse again, because triedSystemSound is false there.
            // Missing elements are collected only from that last attempt.
            return build(false, missing);
        }
        // What the failed graph posted goes with it; the caller reports the
        // missing elements itself.
        missing = m_pipeline->missingElements();
        releasePipeline();
        return false;
    }
    readStreams(videoSink.get());
    return true;
}

void TDShowPlayer::readStreams(GstElement *videoSink)
{
    gint videoStreams = 0;
    g_object_get(m_pipeline->element(), "n-video", &videoStreams, nullptr);
    // The count is valid only after preroll. For sound the window made in build is deleted, which
    // also sets the VideoWindow pointer to null.
    AudioOnly = videoStreams <= 0;
    m_framesNumerator = 0;
    m_framesDenominator = 1;
    if (AudioOnly) {
        delete VideoWindow.data();
    } else {
        detail::Ref<GstPad> pad(gst_element_get_static_pad(videoSink, "sink"));
        // The sink pad has current caps only once a format is negotiated. A missing or zero frame
        // rate, as variable-rate video reports, leaves the numerator at 0 and so selects the
        // 50-millisecond steps.
        const detail::CapsRef caps(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
        gint numerator = 0;
        gint denominator = 0;
        if (caps && gst_caps_get_size(caps.get()) > 0
            && gst_structure_get_fraction(gst_caps_get_structure(caps.get(), 0), "framerate", &numerator, &denominator)
            && numerator > 0 && denominator > 0) {
            m_framesNumerator = numerator;
            m_framesDenominator = denominator;
        }
    }
    gint64 duration = -1;
    if (gst_element_query_duration(m_pipeline->element(), GST_FORMAT_TIME, &duration) && duration > 0) {
        // The frame rate has to be stored before this conversion. Ten seconds give 250 units at 25
        // frames per second, but 200 units for sound.
        Duration = toUnits(duration);
    } else {
        Duration = 0;
    }
}

void TDShowPlayer::releasePipeline()
{
    Running = false;
    if (VideoWindow) {
        VideoWindow->SetVisible(false);
        VideoWindow->SetOwner(nullptr);
        // The QPointer becomes null with the deletion, so later tests of VideoWindow see that
        // there is none.
        delete VideoWindow.data();
    }
    m_pipeline.reset();
    AudioOnly = false;
    Duration = 0;
    m_framesNumerator = 0;
    m_framesDenominator = 1;
}

void TDShowPlayer::CloseGraph()
{
    releasePipeline();
    FileName.clear();
    Length = 0;
    // Cleared here and not in releasePipeline, so that only closing the file forgets where the
    // video was placed.
    m_videoRect.reset();
    if (m_owner) {
        m_owner->update();
    }
}

bool TDShowPlayer::Play()
{
    if (!m_pipeline) {
        return false;
    }
    // A change still in progress is reported as asynchronous and counts as running; only an
    // outright failure does not.
    Running = gst_element_set_state(m_pipeline->element(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    return Running;
}

void TDShowPlayer::Pause()
{
    if (!m_pipeline) {
        return;
    }
    gst_element_set_state(m_pipeline->element(), GST_STATE_PAUSED);
    Running = false;
}

void TDShowPlayer::Stop()
{
    if (!m_pipeline || !Running) {
        return;
    }
    Pause();
    SetPosition(0);
    Running = false;
}

bool TDShowPlayer::SetVolume(int hundredthsOfDb)
{
    if (!m_pipeline) {
        return false;
    }
    // playbin expects a linear factor, so -2000, which is -20 dB, is passed on as 0.1.
    g_object_set(m_pipeline->element(), "volume", LinearVolume(hundredthsOfDb), nullptr);
    return true;
}

bool TDShowPlayer::GetPosition(qint64 &position)
{
    gint64 time = 0;
    if (!m_pipeline || !gst_element_query_position(m_pipeline->element(), GST_FORMAT_TIME, &time) || time < 0) {
        return false;
    }
    position = toUnits(time);
    return true;
}

bool TDShowPlayer::SetPosition(qint64 position)
{
    if (!m_pipeline) {
        return false;
    }
    // Flushing discards data already queued, so the jump takes effect at once. The accurate flag
    // lands on the requested time instead of a nearby key frame, at the price of more decoding.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(m_pipeline->element(), GST_FORMAT_TIME, flags, toNanoseconds(position))) {
        return false;
    }
    // A flushing seek prerolls again; positions read before that are stale.
    return m_pipeline->settle();
}

bool TDShowPlayer::ReadLength()
{
    gint64 duration = -1;
    if (!m_pipeline || !gst_element_query_duration(m_pipeline->element(), GST_FORMAT_TIME, &duration)
        || duration <= 0) {
        Length = 0;
        return false;
    }
    Length = double(duration) / double(GST_SECOND);
    return true;
}

bool TDShowPlayer::ResizeVideoWindow(int left, int top, int right, int bottom)
{
    if (AudioOnly || !VideoWindow) {
        return false;
    }
    // The edges are exclusive, so left 10 and right 330 give a width of 320. The rectangle is kept
    // to place the video again when its ideal size changes.
    m_videoRect = QRect(left, top, right - left, bottom - top);
    detail::PlaceVideoWindow(VideoWindow, *m_videoRect);
    return true;
}

qint64 TDShowPlayer::toUnits(qint64 nanoseconds) const
{
    if (nanoseconds <= 0) {
        return 0;
    }
    if (m_framesNumerator > 0) {
        // Frame times are stored rounded (WebM keeps milliseconds).
        return qint64(gst_util_uint64_scale_round(guint64(nanoseconds), guint64(m_framesNumerator),
                                                  guint64(m_framesDenominator) * GST_SECOND));
    }
    return nanoseconds / StepNs;
}

qint64 TDShowPlayer::toNanoseconds(qint64 units) const
{
    if (units <= 0) {
        return 0;
    }
    if (m_framesNumerator > 0) {
        // The scaling helper uses a wide intermediate product, so long files do not overflow. At
        // 30 frames per second unit 1 becomes 33333333 ns, and toUnits rounds that back to 1.
        return qint64(gst_util_uint64_scale(guint64(units), guint64(m_framesDenominator) * GST_SECOND,
                                            guint64(m_framesNumerator)));
    }
    return units * StepNs;
}

void TDShowPlayer::onMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        // Each callback is copied to a local before the call. It may delete the player, and with
        // it the member function object that would otherwise still be executing.
        if (const auto callback = OnEndOfStream) {
            callback();
        }
        break;
    case GST_MESSAGE_ERROR:
        if (const auto callback = OnError) {
            callback(detail::ErrorText(message));
        }
        break;
    case GST_MESSAGE_ELEMENT:
        if (gst_is_missing_plugin_message(message)) {
            if (const auto callback = OnMissingElement) {
                callback(detail::MissingElement(message));
            }
        }
        break;
    default:
        break;
    }
}

} // namespace media
