#pragma once

// What the graphs of this folder share: owned GStreamer references, elements
// made under the test override, the sources of the capture devices and a
// pipeline whose bus hands its messages to the main thread. Not for use
// outside platform/media.

#include "platform/media/Media.h"

#include <gst/gst.h>

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>

namespace media {
class VideoWindow;
}

namespace media::detail {

struct ObjectUnref
{
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct CapsUnref
{
    void operator()(GstCaps *caps) const { gst_caps_unref(caps); }
};

template<class T> using Ref = std::unique_ptr<T, ObjectUnref>;
using CapsRef = std::unique_ptr<GstCaps, CapsUnref>;

// Limits of the waits on the main thread. They only end a wait that would
// otherwise hang; a loaded machine reaches every state well within them.
inline constexpr std::chrono::milliseconds StateChangeLimit{15000};
inline constexpr std::chrono::milliseconds EndOfStreamLimit{5000};

// A new element, sunk so that the caller owns it; null when the factory is
// missing or hidden by the test override.
[[nodiscard]] Ref<GstElement> MakeElement(const char *factory, const char *name = nullptr);

// The sound output a player tries first; null when it cannot be made.
[[nodiscard]] Ref<GstElement> MakeSoundOutput();

// Adds the elements to the bin (those not in it yet) and links them in this
// order; false when one of them is null or a link fails.
[[nodiscard]] bool AddLinked(GstBin *bin, std::initializer_list<GstElement *> chain);

// The source element of a capture device chosen by name (DeviceIndex); null
// when there is none or its element cannot be made.
[[nodiscard]] Ref<GstElement> MakeDeviceSource(DeviceKind kind, const QString &name);

// Turns the test devices on when QUILLORA_TEST_MEDIA_SOURCES is "1"; called
// once, by Initialize.
void ReadTestDevicesSetting();

// The picture size of fixed video caps, widened by their pixel aspect
// ratio; empty when the caps hold no fixed size.
[[nodiscard]] QSize DisplaySize(const GstCaps *caps);

// The text of an error message.
[[nodiscard]] QString ErrorText(GstMessage *message);
// The element that a missing-plugin message asks for, named as its factory
// when it is one the notes use ("vp8dec"), else the message's description.
[[nodiscard]] QString MissingElement(GstMessage *message);
// The factory for a missing plugin's installer detail; empty when unknown.
[[nodiscard]] QString NeededElement(const char *installerDetail);

// The names of the encoder factories whose class holds klass
// ("Encoder/Video"), sorted, without those the test override hides.
[[nodiscard]] QStringList EncoderFactories(const char *klass);

// Places the video window inside a panel rectangle as FitVideo says, or
// over the whole rectangle while the video size is unknown.
void PlaceVideoWindow(media::VideoWindow *window, const QRect &panel);

struct BusLink;

// A pipeline that owns its element. Errors, the end of the stream and
// element messages reach the handler on the thread that made the pipeline,
// through its event loop; nothing arrives once the pipeline is gone. The
// pipeline goes to NULL before it is released.
class Pipeline
{
public:
    using Handler = std::function<void(GstMessage *message)>;

    explicit Pipeline(const char *name);
    // Takes over an element that is a pipeline itself (playbin).
    explicit Pipeline(Ref<GstElement> pipeline);
    ~Pipeline();
    Pipeline(const Pipeline &) = delete;
    Pipeline &operator=(const Pipeline &) = delete;

    [[nodiscard]] GstElement *element() const { return m_pipeline.get(); }
    [[nodiscard]] GstBin *bin() const { return GST_BIN(m_pipeline.get()); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Sets the state and waits for it; false on a failed change, an error
    // posted meanwhile or when the limit passes first.
    [[nodiscard]] bool changeState(GstState state, std::chrono::milliseconds limit = StateChangeLimit);
    void stop();
    // Waits for a state change under way (after a seek) to complete.
    bool settle(std::chrono::milliseconds limit = StateChangeLimit);

    // Ends the stream of a playing pipeline at a running time and waits until
    // every sink has the end; true when it arrived (or had already). Each
    // source's stream ends with its first buffer from that time on, so what
    // a source had not delivered by then (a busy machine) is still recorded.
    // A source that delivers nothing more is ended at once after the limit.
    bool finishAt(qint64 runningTimeNs, std::chrono::milliseconds limit = EndOfStreamLimit);

    // Nanoseconds since the pipeline started playing; -1 when not running.
    [[nodiscard]] qint64 runningTime() const;
    // The running time of the first buffer any source delivered; -1 before
    // that. A recording starts there, a little after the pipeline started.
    [[nodiscard]] qint64 firstBufferTime() const;
    [[nodiscard]] int errorCount() const;
    // What the missing-plugin messages so far said is missing, in the words
    // of GStreamer ("Opus decoder").
    [[nodiscard]] QStringList missingElements() const;

private:
    void forEachSourcePad(const std::function<void(GstPad *pad)> &visit);
    void cutSourcesAt(qint64 runningTimeNs);
    bool waitForEnd(int errorsBefore, std::chrono::milliseconds limit);
    static GstBusSyncReply onBusMessage(GstBus *bus, GstMessage *message, gpointer data);
    void deliver(GstMessage *message);

    Ref<GstElement> m_pipeline;
    std::shared_ptr<BusLink> m_link;
    std::unique_ptr<QObject> m_relay;
    Handler m_handler;
    bool m_watchingSources = false;
};

} // namespace media::detail
