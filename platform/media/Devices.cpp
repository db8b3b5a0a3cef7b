/*
 * Lists cameras and microphones by name and turns a chosen name into a GStreamer source element.
 * System devices come from a device monitor and built-in test devices are appended after them;
 * listing and creation both use this order, so an index tells which kind was chosen. The
 * process-wide settings decide which of the two groups appear. Nothing is cached: each listing or
 * creation probes the system again.
 */
#include "platform/media/Media.h"

#include "platform/media/Pipeline.h"

#include <vector>

namespace media {

namespace {

struct DeviceSettings
{
    bool testDevices = false;
    bool systemDevicesHidden = false;
};

DeviceSettings &Settings()
{
    static DeviceSettings settings;
    return settings;
}

const char *const TestCamera = "Test Camera";
const char *const TestMicrophone = "Test Microphone";
const char *const FailingMicrophone = "Failing Microphone";

// The sizes the test camera offers; the first is the one it starts with.
const char *const TestCameraCaps = "video/x-raw,format=I420,width=640,height=480,framerate=15/1;"
                                   "video/x-raw,format=YUY2,width=640,height=480,framerate=15/1;"
                                   "video/x-raw,format=I420,width=320,height=240,framerate=15/1;"
                                   "video/x-raw,format=I420,width=1280,height=720,framerate=15/1";
// Ten-millisecond buffers, so that a recording ends close to where it was
// stopped.
const char *const TestMicrophoneCaps = "audio/x-raw,rate=48000,channels=1";
constexpr int TestMicrophoneSamplesPerBuffer = 480;
// Two seconds of sound before the failing microphone fails: a graph on a
// busy machine has started by then.
constexpr int FailingMicrophoneBuffers = 200;

QStringList TestDeviceNames(DeviceKind kind)
{
    // The order matters: MakeDeviceSource picks from this list by position and compares the name
    // to tell the two microphones apart.
    if (!Settings().testDevices) {
        return {};
    }
    if (kind == DeviceKind::Video) {
        return {QString::fromLatin1(TestCamera)};
    }
    return {QString::fromLatin1(TestMicrophone), QString::fromLatin1(FailingMicrophone)};
}

std::vector<detail::Ref<GstDevice>> SystemDevices(DeviceKind kind)
{
    std::vector<detail::Ref<GstDevice>> devices;
    if (Settings().systemDevicesHidden) {
        return devices;
    }
    Initialize();
    detail::Ref<GstDeviceMonitor> monitor(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), kind == DeviceKind::Video ? "Video/Source" : "Audio/Source", nullptr);
    // The monitor is never started, so this probes the devices once and does not follow later
    // plugging or unplugging.
    GList *list = gst_device_monitor_get_devices(monitor.get());
    for (GList *item = list; item; item = item->next) {
        devices.emplace_back(GST_DEVICE(item->data));
    }
    // Frees only the list nodes. The device references were taken over by the vector and must not
    // be released here.
    g_list_free(list);
    return devices;
}

QString DisplayName(GstDevice *device)
{
    // The returned string is newly allocated and belongs to the caller.
    gchar *name = gst_device_get_display_name(device);
    QString text = QString::fromUtf8(name);
    g_free(name);
    return text;
}

// A bin of a source and what follows it, offered through one source pad.
detail::Ref<GstElement> SourceBin(const char *name, std::initializer_list<GstElement *> chain)
{
    // A new bin has a floating reference; sinking it makes the Ref its real owner, so an early
    // return frees the bin.
    detail::Ref<GstElement> bin(GST_ELEMENT(gst_object_ref_sink(gst_bin_new(name))));
    if (!detail::AddLinked(GST_BIN(bin.get()), chain)) {
        return nullptr;
    }
    // The last element's source pad becomes the bin's own, which lets the caller link the whole
    // chain as if it were one source element. The chain must not be empty.
    detail::Ref<GstPad> pad(gst_element_get_static_pad(*(chain.end() - 1), "src"));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", pad.get()));
    return bin;
}

detail::Ref<GstElement> CapsFilter(const char *caps)
{
    detail::Ref<GstElement> filter = detail::MakeElement("capsfilter");
    if (filter) {
        // The property keeps its own reference to the caps, so this one may end with the scope.
        detail::CapsRef value(gst_caps_from_string(caps));
        g_object_set(filter.get(), "caps", value.get(), nullptr);
    }
    return filter;
}

detail::Ref<GstElement> MakeTestCamera()
{
    detail::Ref<GstElement> source = detail::MakeElement("videotestsrc");
    detail::Ref<GstElement> filter = CapsFilter(TestCameraCaps);
    if (!source || !filter) {
        return nullptr;
    }
    // A live source delivers frames at clock speed, as a camera does; otherwise it would produce
    // them as fast as they are taken.
    g_object_set(source.get(), "is-live", TRUE, nullptr);
    gst_util_set_object_arg(G_OBJECT(source.get()), "pattern", "ball");
    return SourceBin("testcamera", {source.get(), filter.get()});
}

detail::Ref<GstElement> MakeTestMicrophone(bool failing)
{
    detail::Ref<GstElement> source = detail::MakeElement("audiotestsrc");
    detail::Ref<GstElement> filter = CapsFilter(TestMicrophoneCaps);
    if (!source || !filter) {
        return nullptr;
    }
    g_object_set(source.get(), "is-live", TRUE, "samplesperbuffer", TestMicrophoneSamplesPerBuffer, nullptr);
    gst_util_set_object_arg(G_OBJECT(source.get()), "wave", "ticks");
    if (!failing) {
        return SourceBin("testmicrophone", {source.get(), filter.get()});
    }
    // The failing variant is the same chain with an identity element at the end, which raises an
    // error after its set number of buffers: 200 buffers of 480 samples at 48000 Hz are 2 seconds.
    detail::Ref<GstElement> failure = detail::MakeElement("identity");
    if (!failure) {
        return nullptr;
    }
    g_object_set(failure.get(), "error-after", FailingMicrophoneBuffers, nullptr);
    return SourceBin("failingmicrophone", {source.get(), filter.get(), failure.get()});
}

} // namespace

QStringList ListDevices(DeviceKind kind)
{
    QStringList names;
    for (const auto &device : SystemDevices(kind)) {
        names.append(DisplayName(device.get()));
    }
    return names + TestDeviceNames(kind);
}

int DeviceIndex(const QStringList &deviceNames, const QString &name)
{
    // An empty name means the first device, or -1 when there is none. Any other name must match
    // exactly, and of several devices with the same name the first one is found.
    if (name.isEmpty()) {
        return deviceNames.isEmpty() ? -1 : 0;
    }
    return int(deviceNames.indexOf(name));
}

void SetTestDevices(bool on)
{
    // Initialize has to run first, because it reads the environment setting once. If it ran later,
    // it could turn the test devices on again after a call that switched them off.
    Initialize();
    Settings().testDevices = on;
}

void HideSystemDevicesForTesting(bool hide)
{
    Settings().systemDevicesHidden = hide;
}

} // namespace media

namespace media::detail {

void ReadTestDevicesSetting()
{
    // Only ever switches the devices on. It runs inside the one-time block of Initialize, so it
    // must not call Initialize itself, which would wait on its own unfinished call.
    if (qgetenv("QUILLORA_TEST_MEDIA_SOURCES") == "1") {
        Settings().testDevices = true;
    }
}

Ref<GstElement> MakeDeviceSource(DeviceKind kind, const QString &name)
{
    const std::vector<Ref<GstDevice>> devices = SystemDevices(kind);
    QStringList names;
    for (const auto &device : devices) {
        names.append(DisplayName(device.get()));
    }
    const QStringList testNames = TestDeviceNames(kind);
    // System names come first, so an index below the number of system devices selects one of those
    // and the rest are test devices. With two system microphones, "Failing Microphone" has index
    // 3, and 3 - 2 = 1 is its place in testNames.
    const int index = DeviceIndex(names + testNames, name);
    if (index < 0) {
        return nullptr;
    }
    if (index >= int(devices.size())) {
        const QString &testName = testNames.at(index - int(devices.size()));
        if (kind == DeviceKind::Video) {
            return MakeTestCamera();
        }
        return MakeTestMicrophone(testName == QLatin1String(FailingMicrophone));
    }
    GstElement *element = gst_device_create_element(devices.at(size_t(index)).get(), nullptr);
    if (!element) {
        return nullptr;
    }
    Ref<GstElement> source(GST_ELEMENT(gst_object_ref_sink(element)));
    GstElementFactory *factory = gst_element_get_factory(source.get());
    // The device creates its element directly and bypasses MakeElement, so the list of elements
    // hidden for testing is applied here. Returning null releases the element through the Ref.
    if (factory && !ElementAvailable(QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))))) {
        return nullptr;
    }
    return source;
}

} // namespace media::detail
