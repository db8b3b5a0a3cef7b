/*
 * Records a microphone through a GStreamer chain that converts, encodes and writes the sound.
 * Start builds the chain in a local variable and hands it to m_pipeline only once it plays, so a
 * set m_pipeline means a recording is under way and a failed start leaves none. Stop finishes the
 * file, takes the length and then frees the chain.
 */
#include "platform/media/AudioRecorder.h"

#include "platform/media/Pipeline.h"

#include <QFile>

#include <algorithm>

namespace media {

AudioRecorder::AudioRecorder() = default;

AudioRecorder::~AudioRecorder()
{
    Stop();
}

bool AudioRecorder::Start(const QString &fileName, const QString &microphoneName)
{
    Stop();
    Initialize();
    auto pipeline = std::make_unique<detail::Pipeline>("voicerecorder");
    detail::Ref<GstElement> source = detail::MakeDeviceSource(DeviceKind::Audio, microphoneName);
    detail::Ref<GstElement> convert = detail::MakeElement("audioconvert");
    detail::Ref<GstElement> resample = detail::MakeElement("audioresample");
    detail::Ref<GstElement> encoder = detail::MakeElement("opusenc");
    detail::Ref<GstElement> muxer = detail::MakeElement("oggmux");
    detail::Ref<GstElement> file = detail::MakeElement("filesink");
    if (!file) {
        return false;
    }
    g_object_set(file.get(), "location", QFile::encodeName(fileName).constData(), nullptr);
    if (!detail::AddLinked(pipeline->bin(),
                           {source.get(), convert.get(), resample.get(), encoder.get(), muxer.get(), file.get()})) {
        return false;
    }
    pipeline->setHandler([this](GstMessage *message) { onMessage(message); });
    if (!pipeline->changeState(GST_STATE_PLAYING)) {
        return false;
    }
    m_recordedNs = 0;
    m_pipeline = std::move(pipeline);
    return true;
}

bool AudioRecorder::Stop()
{
    if (!m_pipeline) {
        return false;
    }
    const qint64 end = std::max<qint64>(m_pipeline->runningTime(), 0);
    const bool finished = m_pipeline->finishAt(end);
    // The length counts from the first sound: an end of 5000 and a first buffer at 300 give 4700.
    // The clamp keeps the result between 0 and end. It must be read before the pipeline is freed.
    m_recordedNs = end - std::clamp<qint64>(m_pipeline->firstBufferTime(), 0, end);
    m_pipeline.reset();
    return finished;
}

void AudioRecorder::onMessage(GstMessage *message)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) {
        return;
    }
    // A copy, so the handler may replace OnError while it runs.
    const auto callback = OnError;
    if (callback) {
        callback(detail::ErrorText(message));
    }
}

} // namespace media
