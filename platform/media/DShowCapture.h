#pragma once

#include "platform/media/VideoWindow.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace media {

namespace detail {
class Pipeline;
}

// The capture graph of the voice and video page: the chosen camera (and
// microphone) shown in the owner panel and, while capturing, recorded into
// a WebM file, VP8 video with Opus sound. Every change of device,
// compressor, size, preview or capture state builds the whole graph anew.
// Devices and compressors are chosen by name; an empty device name is the
// first device, an empty compressor name the default encoder.
class TDShowCapture
{
public:
    // Builds nothing yet.
    TDShowCapture(QWidget *ownerWindow, bool preview, QRect videoRect);
    ~TDShowCapture();
    TDShowCapture(const TDShowCapture &) = delete;
    TDShowCapture &operator=(const TDShowCapture &) = delete;

    // Append to the list, in the device monitor's order; compressors are
    // encoder factory names ("vp8enc", "opusenc").
    void ListVideoDevices(QStringList &list) const;
    void ListAudioDevices(QStringList &list) const;
    void ListVideoCompressors(QStringList &list) const;
    void ListAudioCompressors(QStringList &list) const;

    // Take effect at the next BuildGraph.
    void SetVideoDevice(const QString &name) { m_videoDevice = name; }
    void SetAudioDevice(const QString &name) { m_audioDevice = name; }
    void SetVideoCompressor(const QString &name) { m_videoCompressor = name; }
    void SetAudioCompressor(const QString &name) { m_audioCompressor = name; }

    bool SetPreview(bool on);
    // Set Capturing and rebuild, or clear it and rebuild, which finishes the
    // file; nothing when already in that state (true then).
    bool StartCapture();
    bool StopCapture();

    // Releases the old graph, builds the new one and starts it; true when it
    // runs. False without a camera, when a named compressor is missing or
    // when the graph does not start.
    bool BuildGraph();
    // A graph that records finishes its file before it stops.
    void ReleaseGraph();

    // Stores the panel rectangle (right and bottom exclusive) and fits the
    // video window into it; false without a video window.
    bool ResizeVideoWindow(int left, int top, int right, int bottom);

    // The camera's sizes as "WIDTHxHEIGHT", one per raw format it offers,
    // true beside its current size (that of its first format); false without
    // a camera.
    bool GetCaptureFormats(QList<QPair<QString, bool>> &list);
    // Whether the camera offers the size; a graph that exists asks the
    // camera for it. BuildGraph calls it with CaptureWidth x CaptureHeight.
    bool SetCaptureSize(int width, int height);

    // How long the last recording ran when it was finished, in nanoseconds
    // of the graph's running time.
    [[nodiscard]] qint64 RecordedNs() const { return m_recordedNs; }

    QString CaptureFileName;
    // 0 = the camera's own size; both are set back to 0 when the camera
    // refuses the size.
    int CaptureWidth = 0;
    int CaptureHeight = 0;
    // Made by BuildGraph when a preview or a capture has an owner panel.
    QPointer<media::VideoWindow> VideoWindow;
    bool Capturing = false;
    bool Preview = false;
    // An error of the running graph (a source that fails), on the main thread.
    std::function<void(const QString &message)> OnError;

private:
    struct Parts;

    bool addSources(Parts &parts);
    bool addDisplayBranch(Parts &parts);
    bool addRecordingBranch(Parts &parts);
    bool applySize(GstElement *source);
    void onMessage(GstMessage *message);

    QPointer<QWidget> m_owner;
    QRect m_videoRect;
    QString m_videoDevice;
    QString m_audioDevice;
    QString m_videoCompressor;
    QString m_audioCompressor;
    std::unique_ptr<detail::Pipeline> m_pipeline;
    // Inside m_pipeline while it exists.
    GstElement *m_videoSource = nullptr;
    GstElement *m_sizeFilter = nullptr;
    bool m_recording = false;
    qint64 m_recordedNs = 0;
};

} // namespace media
