#pragma once

#include <QString>

#include <functional>
#include <memory>

typedef struct _GstMessage GstMessage;

namespace media {

namespace detail {
class Pipeline;
}

// Records voice notes: the sound of a microphone, chosen by name as the
// capture devices are, in Opus into an Ogg file.
class AudioRecorder
{
public:
    AudioRecorder();
    // A recording still running is finished first.
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    // Finishes a recording under way, then records into fileName; false when
    // there is no such microphone, an element is missing or the recording
    // does not start.
    [[nodiscard]] bool Start(const QString &fileName, const QString &microphoneName);
    // Ends the recording; true when the file was finished (its end written).
    bool Stop();
    [[nodiscard]] bool IsRecording() const { return bool(m_pipeline); }
    // How long the last recording ran, in nanoseconds, when it was stopped.
    [[nodiscard]] qint64 RecordedNs() const { return m_recordedNs; }

    // A recording that fails on its way (the microphone went); called on the
    // main thread. The recording still needs its Stop.
    std::function<void(const QString &message)> OnError;

private:
    void onMessage(GstMessage *message);

    std::unique_ptr<detail::Pipeline> m_pipeline;
    qint64 m_recordedNs = 0;
};

} // namespace media
