/*
 * Holds what the media classes share: starting GStreamer once, checking for and creating elements,
 * and small calculations for volume and picture size. Element creation goes through one list of
 * hidden factory names, so tests can imitate a machine that lacks a plugin. Other functions work
 * on the factory name alone and tell which package supplies an element and what role it plays.
 * Functions that touch the GStreamer registry call Initialize themselves, so no caller has to do
 * it first.
 */
#include "platform/media/Media.h"

#include "platform/media/Pipeline.h"

#include <gst/pbutils/pbutils.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace media {

namespace {

// Read by ElementAvailable and MakeElement, and replaced as a whole by
// SetUnavailableElementsForTesting.
QStringList &UnavailableElements()
{
    static QStringList names;
    return names;
}

// The ranks the hidden factories had; a factory without rank is never
// picked by the decoders' automatic choice, so a hidden decoder is missing
// inside playbin too.
QHash<QString, guint> &HiddenRanks()
{
    static QHash<QString, guint> ranks;
    return ranks;
}

QString &SoundOutputDescription()
{
    static QString description;
    return description;
}

// The element factories of each package, between spaces.
struct PackageRow
{
    const char *package;
    const char *factories;
};

// Each list starts and ends with a space and keeps single spaces between names, also where two
// literals join. PackageOfElement searches for a name with a space on both sides, so a name
// without them would not be found.
constexpr PackageRow Packages[] = {
    {"libgstreamer1.0-0", " capsfilter fakesink filesink identity queue tee "},
    {"gstreamer1.0-plugins-base",
     " appsink audioconvert audioresample audiotestsrc decodebin oggdemux oggmux opusdec opusenc playbin "
     "uridecodebin videoconvert videoscale videotestsrc vorbisdec vorbisenc "},
    {"gstreamer1.0-plugins-good",
     " autoaudiosink autoaudiosrc autovideosink autovideosrc avidemux avimux jpegdec matroskademux matroskamux "
     "pulsesink pulsesrc v4l2src vp8dec vp8enc vp9dec vp9enc wavenc wavparse webmmux "},
    {"gstreamer1.0-plugins-bad", " gsmdec gsmenc "},
};

} // namespace

void Initialize()
{
    static std::once_flag once;
    // Later calls return at once, which makes it cheap to call from anywhere. Nothing in this
    // block may lead back to Initialize, as the nested call would wait for the outer one.
    std::call_once(once, [] {
        gst_init(nullptr, nullptr);
        gst_pb_utils_init();
        detail::ReadTestDevicesSetting();
    });
}

bool ElementAvailable(const QString &factoryName)
{
    Initialize();
    // The hidden list is asked before the registry, which still knows a hidden factory.
    if (UnavailableElements().contains(factoryName)) {
        return false;
    }
    detail::Ref<GstElementFactory> factory(gst_element_factory_find(factoryName.toUtf8().constData()));
    return bool(factory);
}

void SetUnavailableElementsForTesting(const QStringList &factoryNames)
{
    Initialize();
    QHash<QString, guint> &ranks = HiddenRanks();
    // First pass: factories that are no longer on the list get their old rank back and are
    // forgotten. Erasing returns the next iterator, so the loop advances by hand.
    for (auto it = ranks.begin(); it != ranks.end();) {
        if (factoryNames.contains(it.key())) {
            ++it;
            continue;
        }
        detail::Ref<GstElementFactory> factory(gst_element_factory_find(it.key().toUtf8().constData()));
        if (factory) {
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory.get()), it.value());
        }
        it = ranks.erase(it);
    }
    for (const QString &name : factoryNames) {
        // A factory hidden earlier, or named twice, already has rank none. Saving that again would
        // overwrite the real rank and it could never be restored.
        if (ranks.contains(name)) {
            continue;
        }
        detail::Ref<GstElementFactory> factory(gst_element_factory_find(name.toUtf8().constData()));
        if (factory) {
            ranks.insert(name, gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(factory.get())));
            gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory.get()), GST_RANK_NONE);
        }
    }
    // Names without an installed factory are kept too; they have no rank to save but still count
    // as unavailable.
    UnavailableElements() = factoryNames;
}

void SetSoundOutputForTesting(const QString &description)
{
    SoundOutputDescription() = description;
}

QString PackageOfElement(const QString &factoryName)
{
    if (factoryName.startsWith(QLatin1String("avdec_")) || factoryName.startsWith(QLatin1String("avenc_"))
        || factoryName.startsWith(QLatin1String("avdemux_")) || factoryName.startsWith(QLatin1String("avmux_"))) {
        return QStringLiteral("gstreamer1.0-libav");
    }
    // The added spaces allow only whole names to match: "queue" is found in the first row, while
    // "queue2" is not. A name in no row gives an empty string.
    const QByteArray name = ' ' + factoryName.toUtf8() + ' ';
    const auto row = std::find_if(std::begin(Packages), std::end(Packages), [&](const PackageRow &candidate) {
        return std::strstr(candidate.factories, name.constData());
    });
    return row == std::end(Packages) ? QString() : QString::fromLatin1(row->package);
}

ElementRole RoleOfElement(const QString &factoryName)
{
    const QString name = factoryName.toLower();
    // Demuxers are tested before muxers because "demux" contains "mux"; in the other order
    // matroskademux would be taken for a muxer.
    const bool demuxer = name.contains(QLatin1String("demux")) || name == QLatin1String("wavparse");
    if (demuxer)
        return ElementRole::Demuxer;
    if (name.contains(QLatin1String("mux")) || name == QLatin1String("wavenc"))
        return ElementRole::Muxer;
    // The prefix is needed for names such as avenc_aac, which do not end in "enc". A name like
    // decodebin matches neither test and gets the role Other.
    const bool encoder = name.endsWith(QLatin1String("enc")) || name.startsWith(QLatin1String("avenc_"));
    const bool decoder = name.endsWith(QLatin1String("dec")) || name.startsWith(QLatin1String("avdec_"));
    if (!encoder && !decoder)
        return ElementRole::Other;
    static const char *const SoundCodecs[] = {"opus", "vorbis", "gsm", "flac",  "mp3",  "mpg123", "aac",  "ac3",
                                              "amr",  "wma",    "pcm", "speex", "alaw", "mulaw",  "lame", "adpcm"};
    // Sound is recognised by a codec name anywhere in the factory name, and everything else counts
    // as video. So opusdec is an audio decoder and vp8enc a video encoder; a new sound codec has
    // to be added to the list.
    const bool sound = std::any_of(std::begin(SoundCodecs), std::end(SoundCodecs),
                                   [&](const char *codec) { return name.contains(QLatin1String(codec)); });
    if (encoder)
        return sound ? ElementRole::AudioEncoder : ElementRole::VideoEncoder;
    return sound ? ElementRole::AudioDecoder : ElementRole::VideoDecoder;
}

QRect FitVideo(int videoWidth, int videoHeight, int panelWidth, int panelHeight)
{
    // Without usable sizes there is no ratio to keep, and dividing by a zero height is avoided;
    // the whole panel is returned.
    if (videoWidth <= 0 || videoHeight <= 0 || panelWidth <= 0 || panelHeight <= 0) {
        return {0, 0, panelWidth, panelHeight};
    }
    const float videoRatio = float(videoWidth) / float(videoHeight);
    const float panelRatio = float(panelWidth) / float(panelHeight);
    int width = panelWidth;
    int height = panelHeight;
    // The relatively wider side fills the panel and the other shrinks. A 640x480 video in a
    // 400x400 panel gets the height 480 * 400 / 640 = 300 and is centred at y = 50. The product is
    // computed in 64 bits so that large sizes do not overflow.
    if (videoRatio > panelRatio) {
        height = int(qint64(videoHeight) * panelWidth / videoWidth);
    } else if (videoRatio < panelRatio) {
        width = int(qint64(videoWidth) * panelHeight / videoHeight);
    }
    return {(panelWidth - width) / 2, (panelHeight - height) / 2, width, height};
}

double LinearVolume(int hundredthsOfDb)
{
    const int level = std::clamp(hundredthsOfDb, -10000, 0);
    // The formula alone would give 0.00001 at the lowest level, so true silence is a case of its
    // own.
    if (level == -10000) {
        return 0.0;
    }
    // Dividing by 2000 combines hundredths of a decibel with the 20 of the amplitude formula:
    // -600, or -6 dB, gives about 0.501.
    return std::pow(10.0, level / 2000.0);
}

int VolumeFromTrackBar(int position)
{
    const int scaled = std::clamp(position, 0, 100) * 65535 / 100;
    // The tiny addend keeps the logarithm finite at position 0, where the result is about -35932;
    // LinearVolume clamps that to silence. Position 50 gives -1000, which is -10 dB, and position
    // 100 gives 0.
    return int(std::trunc(3322.0 * std::log10((scaled + 0.000001) / 65535.0)));
}

} // namespace media

namespace media::detail {

Ref<GstElement> MakeElement(const char *factory, const char *name)
{
    Initialize();
    // A rank of none only stops automatic selection. Creating an element by name ignores ranks, so
    // hidden factories have to be refused here.
    if (UnavailableElements().contains(QString::fromUtf8(factory))) {
        return nullptr;
    }
    GstElement *element = gst_element_factory_make(factory, name);
    return Ref<GstElement>(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

Ref<GstElement> MakeSoundOutput()
{
    if (SoundOutputDescription().isEmpty()) {
        return MakeElement("autoaudiosink");
    }
    GError *error = nullptr;
    // TRUE exposes the unlinked pads of the described chain on the bin, so it can serve as a
    // single audio sink. Only a null result counts as failure; the error text is dropped.
    GstElement *output = gst_parse_bin_from_description(SoundOutputDescription().toUtf8().constData(), TRUE, &error);
    g_clear_error(&error);
    return Ref<GstElement>(output ? GST_ELEMENT(gst_object_ref_sink(output)) : nullptr);
}

} // namespace media::detail
