/*
 * Runs GStreamer pipelines to their end and reads finished files back, so that tests can check
 * what was really written. Both entry points call gst_init, which does nothing after the first
 * time, and both block the calling thread: up to 120 seconds for a pipeline, with a 60 second
 * limit for the discoverer. Failures come back as text that a test can print. The two local
 * helpers take over the caps and lists passed to them, which keeps the calls free of cleanup.
 */
#include "platform/media/tests/MediaFiles.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <QFile>

namespace media::testing {

namespace {

// Takes over the caller's reference, so a getter's result can be passed straight in. The name
// belongs to the caps and has to be copied before the unref. Null or empty caps give an empty
// string.
QString CapsName(GstCaps *caps)
{
    QString name;
    if (caps && gst_caps_get_size(caps) > 0) {
        name = QString::fromUtf8(gst_structure_get_name(gst_caps_get_structure(caps, 0)));
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    return name;
}

// Frees the whole list, so the caller must count its entries first. A null list means no such
// stream and gives an empty string.
QString FirstStreamCodec(GList *streams)
{
    const QString codec = streams
        ? CapsName(gst_discoverer_stream_info_get_caps(GST_DISCOVERER_STREAM_INFO(streams->data)))
        : QString();
    gst_discoverer_stream_info_list_free(streams);
    return codec;
}

} // namespace

QString RunPipeline(const QString &description)
{
    gst_init(nullptr, nullptr);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // The parser can return a pipeline together with an error; that counts as a failure too, and
    // the pipeline still has to be released.
    if (!pipeline || error) {
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("no pipeline");
        g_clear_error(&error);
        if (pipeline) {
            gst_object_unref(pipeline);
        }
        return text;
    }
    QString text;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // Waits on the bus itself, so no main loop has to run. Null means the time ran out.
    GstMessage *message
        = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message) {
        text = QStringLiteral("the pipeline did not end");
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        text = QString::fromUtf8(failure->message);
        g_clear_error(&failure);
    }
    if (message) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    // Elements must be back in the NULL state before their last reference goes. An empty text
    // returned here means success.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return text;
}

Discovered Discover(const QString &fileName)
{
    gst_init(nullptr, nullptr);
    Discovered found;
    GError *error = nullptr;
    GstDiscoverer *discoverer = gst_discoverer_new(60 * GST_SECOND, &error);
    if (!discoverer) {
        found.error = QString::fromUtf8(error->message);
        g_clear_error(&error);
        return found;
    }
    gchar *uri = gst_filename_to_uri(QFile::encodeName(fileName).constData(), nullptr);
    GstDiscovererInfo *info = gst_discoverer_discover_uri(discoverer, uri, &error);
    g_free(uri);
    if (error) {
        found.error = QString::fromUtf8(error->message);
        g_clear_error(&error);
    }
    // Without an OK result the defaults stay: not read, no streams, duration -1.
    if (info && gst_discoverer_info_get_result(info) == GST_DISCOVERER_OK) {
        found.read = true;
        const GstClockTime duration = gst_discoverer_info_get_duration(info);
        found.durationNs = GST_CLOCK_TIME_IS_VALID(duration) ? qint64(duration) : -1;
        GList *video = gst_discoverer_info_get_video_streams(info);
        GList *audio = gst_discoverer_info_get_audio_streams(info);
        found.videoStreams = int(g_list_length(video));
        found.audioStreams = int(g_list_length(audio));
        found.videoCodec = FirstStreamCodec(video);
        found.audioCodec = FirstStreamCodec(audio);
        GstDiscovererStreamInfo *top = gst_discoverer_info_get_stream_info(info);
        if (top) {
            found.container = CapsName(gst_discoverer_stream_info_get_caps(top));
            gst_discoverer_stream_info_unref(top);
        }
    }
    if (info) {
        gst_discoverer_info_unref(info);
    }
    g_object_unref(discoverer);
    return found;
}

} // namespace media::testing
