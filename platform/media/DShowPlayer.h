#pragma once

#include "platform/media/VideoWindow.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

typedef struct _GstMessage GstMessage;

namespace media {

namespace detail {
class Pipeline;
}

// Plays one recording file, a voice note or a video note, on playbin. The
// video is shown in a window inside the owner panel. Positions count in one
// unit: video frames for a video, 50-millisecond steps for sound (and for a
// video without a frame rate).
class TDShowPlayer
{
public:
    explicit TDShowPlayer(QWidget *ownerWindow);
    ~TDShowPlayer();
    TDShowPlayer(const TDShowPlayer &) = delete;
    TDShowPlayer &operator=(const TDShowPlayer &) = delete;

    // CloseGraph, then builds the graph of the file and reads its length.
    bool OpenFile(const QString &fileName);
    // False for an empty name, a missing file or a file that does not get
    // ready to play; the graph stands paused at the start otherwise.
    bool BuildGraph();
    void CloseGraph();

    bool Play();
    void Pause();
    // Only while running: back to the start, paused.
    void Stop();
    // Hundredths of a decibel, -10000 (silence) .. 0 (full volume).
    bool SetVolume(int hundredthsOfDb);
    bool GetPosition(qint64 &position);
    bool SetPosition(qint64 position);
    // The length in seconds into Length; false when it is not known.
    bool ReadLength();
    // Fits the video window into the panel rectangle (right and bottom
    // exclusive); false for sound or without a video window.
    bool ResizeVideoWindow(int left, int top, int right, int bottom);

    // The video of the file; null for sound. Hidden until the caller shows it.
    QPointer<media::VideoWindow> VideoWindow;
    bool AudioOnly = false;
    // The length in position units; 0 when the file does not tell it.
    qint64 Duration = 0;
    double Length = 0;
    bool Running = false;
    QString FileName;

    // Called on the main thread; each may delete the player.
    std::function<void()> OnEndOfStream;
    // What is missing to play the file, as GStreamer describes it
    // ("Opus decoder"). A file that cannot be opened for it has this called
    // before OpenFile (BuildGraph) returns false, as the last thing it does;
    // a stream that goes missing while the rest plays (a video without its
    // decoder plays its sound) reports it afterwards.
    std::function<void(const QString &element)> OnMissingElement;
    std::function<void(const QString &message)> OnError;

private:
    bool buildFile(QStringList &missing);
    bool build(bool systemSound, QStringList &missing);
    void reportMissing(const QStringList &missing) const;
    void readStreams(GstElement *videoSink);
    void releasePipeline();
    void onMessage(GstMessage *message);
    [[nodiscard]] qint64 toUnits(qint64 nanoseconds) const;
    [[nodiscard]] qint64 toNanoseconds(qint64 units) const;

    QPointer<QWidget> m_owner;
    std::unique_ptr<detail::Pipeline> m_pipeline;
    // Frames per second when the unit is a frame; 0 for 50-ms steps.
    int m_framesNumerator = 0;
    int m_framesDenominator = 1;
    std::optional<QRect> m_videoRect;
};

} // namespace media
