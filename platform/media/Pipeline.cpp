/*
 * Wraps a GStreamer pipeline so that the main thread can change its state, wait for it and end its
 * stream with plain blocking calls. Posting threads work on a shared BusLink: the bus handler
 * counts errors and notes the end of the stream there, wakes whoever waits, and queues selected
 * messages to a relay object for the main thread. The first changeState call puts the probes on
 * the sources that firstBufferTime depends on, and finishAt adds further probes that cut each
 * source at a chosen time. The free functions link elements, measure video caps and turn
 * missing-plugin messages into element names.
 */
#include "platform/media/Pipeline.h"

#include "platform/media/VideoWindow.h"

#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace media::detail {

// Adding comes before linking, because elements can only be linked when they share a parent. After
// a false return, the elements already added and the links already made stay in the bin.
bool AddLinked(GstBin *bin, std::initializer_list<GstElement *> chain)
{
    for (GstElement *element : chain) {
        if (!element) {
            return false;
        }
        // An element that already has a parent is refused by gst_bin_add, so those already in this
        // bin are skipped.
        if (GST_OBJECT_PARENT(element) != GST_OBJECT_CAST(bin) && !gst_bin_add(bin, element)) {
            return false;
        }
    }
    GstElement *previous = nullptr;
    for (GstElement *element : chain) {
        if (previous && !gst_element_link(previous, element)) {
            return false;
        }
        previous = element;
    }
    return true;
}

// Only the width is corrected for non-square pixels: 720x576 with a pixel aspect ratio of 16:15
// gives 720 * 16 / 15 = 768, so 768x576.
QSize DisplaySize(const GstCaps *caps)
{
    GstVideoInfo info;
    if (!caps || !gst_caps_is_fixed(caps) || !gst_video_info_from_caps(&info, caps)) {
        return {};
    }
    int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (GST_VIDEO_INFO_PAR_N(&info) > 0 && GST_VIDEO_INFO_PAR_D(&info) > 0) {
        width
            = int(gst_util_uint64_scale_int(guint64(width), GST_VIDEO_INFO_PAR_N(&info), GST_VIDEO_INFO_PAR_D(&info)));
    }
    if (width <= 0 || height <= 0) {
        return {};
    }
    return {width, height};
}

QString ErrorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    // Both results are allocated for the caller, so the debug text is freed too although it is not
    // used.
    gst_message_parse_error(message, &error, &debug);
    QString text = error ? QString::fromUtf8(error->message) : QString();
    if (error) {
        g_error_free(error);
    }
    g_free(debug);
    return text;
}

namespace {

// The element that handles what a missing-plugin message asks for, by the
// start of its installer detail's last field ("decoder-video/x-vp8, ...").
struct NeededElementRow
{
    const char *need;
    const char *element;
    // A field the caps must also hold, or null.
    const char *field = nullptr;
};

// The first matching row wins. The mpeg row also needs its field: "decoder-video/mpeg,
// mpegversion=(int)2" matches no row, and MissingElement then falls back to the description.
constexpr NeededElementRow NeededElements[] = {
    {"decoder-video/x-vp8", "vp8dec"},
    {"decoder-video/x-vp9", "vp9dec"},
    {"decoder-audio/x-opus", "opusdec"},
    {"decoder-audio/x-vorbis", "vorbisdec"},
    {"decoder-audio/x-gsm", "gsmdec"},
    {"decoder-audio/ms-gsm", "gsmdec"},
    {"decoder-video/mpeg", "avdec_mpeg4", "mpegversion=(int)4"},
    {"decoder-video/x-xvid", "avdec_mpeg4"},
    {"decoder-video/x-divx", "avdec_mpeg4"},
    {"decoder-image/jpeg", "jpegdec"},
    {"demuxer-video/webm", "matroskademux"},
    {"demuxer-video/x-matroska", "matroskademux"},
    {"demuxer-application/ogg", "oggdemux"},
    {"demuxer-video/x-msvideo", "avidemux"},
    {"demuxer-audio/x-wav", "wavparse"},
};

} // namespace

QString NeededElement(const char *installerDetail)
{
    if (!installerDetail) {
        return {};
    }
    // The fields of an installer detail are separated by '|'; text without a bar is compared as a
    // whole.
    const char *need = std::strrchr(installerDetail, '|');
    need = need ? need + 1 : installerDetail;
    for (const NeededElementRow &row : NeededElements) {
        const std::size_t length = std::strlen(row.need);
        // The type must end where the row's text ends, so "decoder-video/x-vp80" is not taken for
        // "decoder-video/x-vp8".
        if (std::strncmp(need, row.need, length) == 0 && (need[length] == '\0' || need[length] == ',')
            && (!row.field || std::strstr(need + length, row.field))) {
            return QString::fromLatin1(row.element);
        }
    }
    return {};
}

QString MissingElement(GstMessage *message)
{
    gchar *detail = gst_missing_plugin_message_get_installer_detail(message);
    QString element = NeededElement(detail);
    g_free(detail);
    if (!element.isEmpty()) {
        return element;
    }
    gchar *description = gst_missing_plugin_message_get_description(message);
    element = QString::fromUtf8(description);
    g_free(description);
    return element;
}

QStringList EncoderFactories(const char *klass)
{
    Initialize();
    QStringList names;
    GList *features = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    for (GList *item = features; item; item = item->next) {
        GstElementFactory *factory = GST_ELEMENT_FACTORY(item->data);
        const gchar *classes = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        const QString name = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
        // A plain substring test, so "Encoder/Video" also finds a class such as
        // "Codec/Encoder/Video/Hardware".
        if (classes && std::strstr(classes, klass) && ElementAvailable(name)) {
            names.append(name);
        }
    }
    // The list holds the references that keep the factories valid; by now their names are copied.
    gst_plugin_feature_list_free(features);
    names.sort();
    return names;
}

void PlaceVideoWindow(media::VideoWindow *window, const QRect &panel)
{
    const QSize video = window->IdealSize();
    if (!video.isValid()) {
        window->SetWindowPosition(panel.x(), panel.y(), panel.width(), panel.height());
        return;
    }
    // Counted from the panel's origin: every caller's rectangle starts at 0, 0.
    const QRect fitted = FitVideo(video.width(), video.height(), panel.width(), panel.height());
    window->SetWindowPosition(fitted.x(), fitted.y(), fitted.width(), fitted.height());
}

// Shared between the main thread and the threads that post on the bus.
struct BusLink
{
    // Guards the fields below except firstBuffer, which is atomic, and pipeline, which is set
    // before the bus handler is installed.
    std::mutex mutex;
    std::condition_variable changed;
    // Holds no reference; it is only compared with the source of a message.
    GstElement *pipeline = nullptr;
    // Set while the pipeline object lives; the relay is deleted with it, and
    // the calls queued to it with the relay.
    Pipeline *owner = nullptr;
    QObject *relay = nullptr;
    // Stays set once the end has come, so a later finishAt returns true at once.
    bool endOfStream = false;
    int errors = 0;
    QStringList missingElements;
    // Written by the pad probes without the mutex; -1 until a buffer with a time stamp has passed.
    std::atomic<qint64> firstBuffer{-1};
};

namespace {

bool HandedOver(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_EOS:
        return true;
    case GST_MESSAGE_ELEMENT:
        return gst_is_missing_plugin_message(message);
    default:
        return false;
    }
}

// Frees the heap copy of the shared pointer that a handler or probe was given, and with it that
// user's share of the link.
void DeleteLink(gpointer data)
{
    delete static_cast<std::shared_ptr<BusLink> *>(data);
}

// The running time of a buffer on a pad; GST_CLOCK_TIME_NONE when it has no
// time stamp.
GstClockTime BufferRunningTime(GstPad *pad, GstPadProbeInfo *info)
{
    GstBuffer *buffer = nullptr;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        GstBufferList *list = GST_PAD_PROBE_INFO_BUFFER_LIST(info);
        // The first buffer stands for the whole list.
        buffer = gst_buffer_list_length(list) > 0 ? gst_buffer_list_get(list, 0) : nullptr;
    } else {
        buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    }
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) {
        return GST_CLOCK_TIME_NONE;
    }
    GstClockTime runningTime = GST_BUFFER_PTS(buffer);
    // The segment maps a time stamp to running time: with a start of 5 s, rate 1 and no base or
    // offset, a stamp of 7 s becomes 2 s. Without a segment in time format the bare stamp is used.
    // The sticky event comes with a reference, which is released below.
    if (GstEvent *event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0)) {
        const GstSegment *segment = nullptr;
        gst_event_parse_segment(event, &segment);
        if (segment->format == GST_FORMAT_TIME) {
            runningTime = gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        }
        gst_event_unref(event);
    }
    return runningTime;
}

constexpr auto BufferProbes = GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST);

GstPadProbeReturn NoteFirstBuffer(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    const GstClockTime time = BufferRunningTime(pad, info);
    if (!GST_CLOCK_TIME_IS_VALID(time)) {
        return GST_PAD_PROBE_OK;
    }
    std::atomic<qint64> &first = static_cast<std::shared_ptr<BusLink> *>(data)->get()->firstBuffer;
    qint64 known = first.load();
    // Keeps the smallest time over all source pads: if one pad notes 80 ms and another then 30 ms,
    // 30 ms stays. A failed exchange reloads known, so the comparison is made again with the other
    // thread's value.
    while ((known < 0 || qint64(time) < known) && !first.compare_exchange_weak(known, qint64(time))) {}
    // Only the probe goes, the buffer still flows on. A buffer without a time leaves the probe in
    // place for the next one.
    return GST_PAD_PROBE_REMOVE;
}

// The end of one source pad's stream, at a running time.
struct Cut
{
    GstClockTime at = 0;
    bool ended = false;
};

GstPadProbeReturn CutStream(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto *cut = static_cast<Cut *>(data);
    if (cut->ended) {
        return GST_PAD_PROBE_DROP;
    }
    const GstClockTime time = BufferRunningTime(pad, info);
    // GST_CLOCK_TIME_NONE is the largest value and would count as past every cut, so it is tested
    // first. With a cut at 3 s, a buffer at 2.98 s passes and one at 3 s is replaced by the end of
    // the stream.
    if (!GST_CLOCK_TIME_IS_VALID(time) || time < cut->at) {
        return GST_PAD_PROBE_OK;
    }
    // From here on each further buffer of this pad is dropped, as nothing may follow the end of a
    // stream.
    cut->ended = true;
    gst_pad_push_event(pad, gst_event_new_eos());
    return GST_PAD_PROBE_DROP;
}

void DeleteCut(gpointer data)
{
    delete static_cast<Cut *>(data);
}

} // namespace

// A new pipeline carries a floating reference; sinking it gives Ref one of its own to release.
Pipeline::Pipeline(const char *name)
    : Pipeline(Ref<GstElement>(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(name)))))
{}

Pipeline::Pipeline(Ref<GstElement> pipeline)
    : m_pipeline(std::move(pipeline))
    , m_link(std::make_shared<BusLink>())
    , m_relay(std::make_unique<QObject>())
{
    // The link is filled before the handler is installed, since messages may come in from then on.
    m_link->pipeline = m_pipeline.get();
    m_link->owner = this;
    m_link->relay = m_relay.get();
    Ref<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), &Pipeline::onBusMessage, new std::shared_ptr<BusLink>(m_link), DeleteLink);
}

// The order matters. Stopping comes first, then owner and relay are cleared under the mutex, so
// that a thread still posting cannot queue a call to a relay that is about to be deleted. Removing
// the handler releases its share of the link.
Pipeline::~Pipeline()
{
    stop();
    {
        std::lock_guard lock(m_link->mutex);
        m_link->owner = nullptr;
        m_link->relay = nullptr;
    }
    Ref<GstBus> bus(gst_element_get_bus(m_pipeline.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

// Runs on the posting thread. Every message is dropped here, so nothing
// piles up on a bus that no main loop drains; a handler that drops a
// message owns it.
GstBusSyncReply Pipeline::onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    BusLink *link = static_cast<std::shared_ptr<BusLink> *>(data)->get();
    // Held to the end of the handler, so the destructor cannot clear the relay between the test
    // below and the queued call.
    std::lock_guard lock(link->mutex);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        ++link->errors;
        link->changed.notify_all();
    } else if (gst_is_missing_plugin_message(message)) {
        link->missingElements.append(MissingElement(message));
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS
               && GST_MESSAGE_SRC(message) == GST_OBJECT_CAST(link->pipeline)) {
        // Only the pipeline's own message counts, which it posts once all its sinks have ended.
        link->endOfStream = true;
        link->changed.notify_all();
    }
    if (link->relay && HandedOver(message)) {
        // Takes a second reference for the queued call. It is released with the last copy of the
        // lambda, even when the call is discarded without running.
        std::shared_ptr<GstMessage> handed(gst_message_ref(message), gst_message_unref);
        Pipeline *owner = link->owner;
        QMetaObject::invokeMethod(
            link->relay, [owner, handed] { owner->deliver(handed.get()); }, Qt::QueuedConnection);
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void Pipeline::deliver(GstMessage *message)
{
    // The handler may delete this pipeline; its copy outlives the call.
    const Handler handler = m_handler;
    if (handler) {
        handler(message);
    }
}

bool Pipeline::changeState(GstState state, std::chrono::milliseconds limit)
{
    // Done once, at the first state change, so the sources and their pads must be in the pipeline
    // by then to be timed.
    if (!m_watchingSources) {
        m_watchingSources = true;
        forEachSourcePad([&](GstPad *pad) {
            gst_pad_add_probe(pad, BufferProbes, NoteFirstBuffer, new std::shared_ptr<BusLink>(m_link), DeleteLink);
        });
    }
    const int errorsBefore = errorCount();
    if (gst_element_set_state(m_pipeline.get(), state) == GST_STATE_CHANGE_FAILURE) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        GstState current = GST_STATE_VOID_PENDING;
        // Waits in steps of 50 ms, so that an error posted meanwhile ends the wait early instead
        // of at the limit.
        const GstStateChangeReturn result
            = gst_element_get_state(m_pipeline.get(), &current, nullptr, 50 * GST_MSECOND);
        if (result == GST_STATE_CHANGE_FAILURE || errorCount() != errorsBefore) {
            return false;
        }
        // Testing against ASYNC rather than for SUCCESS also accepts NO_PREROLL, the answer of
        // live sources in PAUSED.
        if (result != GST_STATE_CHANGE_ASYNC && current == state) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
    }
}

void Pipeline::stop()
{
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

// A wait that runs out still returns true; only a failed state change gives false.
bool Pipeline::settle(std::chrono::milliseconds limit)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    return gst_element_get_state(m_pipeline.get(), nullptr, nullptr, GstClockTime(nanoseconds))
        != GST_STATE_CHANGE_FAILURE;
}

void Pipeline::forEachSourcePad(const std::function<void(GstPad *pad)> &visit)
{
    GstIterator *sources = gst_bin_iterate_sources(bin());
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(sources, &item) == GST_ITERATOR_OK) {
        GstIterator *pads = gst_element_iterate_src_pads(GST_ELEMENT(g_value_get_object(&item)));
        GValue padItem = G_VALUE_INIT;
        while (gst_iterator_next(pads, &padItem) == GST_ITERATOR_OK) {
            // The pad is borrowed from the iterator's value, so a visitor that keeps it longer
            // needs a reference of its own.
            visit(GST_PAD(g_value_get_object(&padItem)));
            g_value_reset(&padItem);
        }
        g_value_unset(&padItem);
        gst_iterator_free(pads);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(sources);
}

void Pipeline::cutSourcesAt(qint64 runningTimeNs)
{
    forEachSourcePad([&](GstPad *pad) {
        // Each pad gets its own Cut, owned by its probe, because the sources reach the time at
        // different buffers.
        gst_pad_add_probe(pad, BufferProbes, CutStream, new Cut{GstClockTime(runningTimeNs), false}, DeleteCut);
    });
}

// May block the main thread, because the bus handler that sets these fields runs on the posting
// threads and needs no event loop. When an error and the end have both come, the end decides the
// result.
bool Pipeline::waitForEnd(int errorsBefore, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_link->mutex);
    m_link->changed.wait_for(lock, limit, [&] { return m_link->endOfStream || m_link->errors != errorsBefore; });
    return m_link->endOfStream;
}

bool Pipeline::finishAt(qint64 runningTimeNs, std::chrono::milliseconds limit)
{
    GstState current = GST_STATE_VOID_PENDING;
    // A timeout of 0 only reads the current state.
    gst_element_get_state(m_pipeline.get(), &current, nullptr, 0);
    // Taken before the cut, so that an error posted while the probes go in also ends the wait.
    const int errorsBefore = errorCount();
    {
        std::lock_guard lock(m_link->mutex);
        if (m_link->endOfStream) {
            return true;
        }
    }
    // Sinks report the end of the stream only while playing, so waiting in another state would
    // just use up the limit.
    if (current != GST_STATE_PLAYING) {
        return false;
    }
    if (runningTimeNs >= 0) {
        cutSourcesAt(runningTimeNs);
        if (waitForEnd(errorsBefore, limit)) {
            return true;
        }
    }
    // Reached for a negative time, or when the cut did not bring the end. Two full waits can add
    // up to twice the limit, 10 s by default. After an error the second wait returns at once, as
    // the count still differs from errorsBefore.
    gst_element_send_event(m_pipeline.get(), gst_event_new_eos());
    return waitForEnd(errorsBefore, limit);
}

qint64 Pipeline::runningTime() const
{
    const GstClockTime time = gst_element_get_current_running_time(m_pipeline.get());
    return GST_CLOCK_TIME_IS_VALID(time) ? qint64(time) : -1;
}

qint64 Pipeline::firstBufferTime() const
{
    return m_link->firstBuffer.load();
}

QStringList Pipeline::missingElements() const
{
    // Copied under the lock, because posting threads may append to the list meanwhile.
    std::lock_guard lock(m_link->mutex);
    return m_link->missingElements;
}

int Pipeline::errorCount() const
{
    std::lock_guard lock(m_link->mutex);
    return m_link->errors;
}

} // namespace media::detail
