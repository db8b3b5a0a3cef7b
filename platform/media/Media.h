#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

// Voice and video notes run on GStreamer. Everything here is called on the
// main thread; no GLib main loop is needed, the streaming threads only hand
// frames and bus messages over to the main thread.

namespace media {

// Initialises GStreamer once; later calls do nothing. Reads
// QUILLORA_TEST_MEDIA_SOURCES: "1" adds the test devices (SetTestDevices).
void Initialize();

// Whether an element factory is installed and not hidden by
// SetUnavailableElementsForTesting.
[[nodiscard]] bool ElementAvailable(const QString &factoryName);

// Makes the named factories count as missing everywhere in this library:
// the graphs fail to build as if they were not installed, and the decoders
// among them are not picked when a file is played. An empty list brings
// every factory back.
void SetUnavailableElementsForTesting(const QStringList &factoryNames);

// Replaces the sound output the players try first (autoaudiosink) by a
// pipeline description, as a machine whose output fails would have it; an
// empty description brings autoaudiosink back.
void SetSoundOutputForTesting(const QString &description);

// The Debian package that ships an element factory; empty when unknown.
[[nodiscard]] QString PackageOfElement(const QString &factoryName);

// What an element factory does, for a notice that names a missing one.
enum class ElementRole {
    VideoEncoder,
    VideoDecoder,
    AudioEncoder,
    AudioDecoder,
    // Writes the recording's file (webmmux, oggmux).
    Muxer,
    // Reads a recording's file (matroskademux, oggdemux).
    Demuxer,
    Other,
};

// The role of an element factory, from its name: installed or not, a factory
// of this program's graphs and the decoders of the files it plays are known;
// for another one the name's usual endings ("enc", "dec", "mux", "demux")
// tell, and the codec's name whether it is a sound codec.
[[nodiscard]] ElementRole RoleOfElement(const QString &factoryName);

// Where a video of videoWidth x videoHeight goes inside a panel of
// panelWidth x panelHeight: as large as fits with its proportions, centred.
// An unknown video size (0 or less) takes the whole panel.
[[nodiscard]] QRect FitVideo(int videoWidth, int videoHeight, int panelWidth, int panelHeight);

// The linear volume of a level in hundredths of a decibel, limited to
// -10000 (silence, 0.0) .. 0 (full volume, 1.0).
[[nodiscard]] double LinearVolume(int hundredthsOfDb);

// The level in hundredths of a decibel of a volume bar at position 0..100.
[[nodiscard]] int VolumeFromTrackBar(int position);

enum class DeviceKind {
    Video,
    Audio,
};

// The capture devices by display name, in the device monitor's order,
// followed by the test devices when they are on.
[[nodiscard]] QStringList ListDevices(DeviceKind kind);

// Which device a name chooses from a list: the first of that exact name
// (case-sensitive), the first of all for an empty name; -1 for none.
[[nodiscard]] int DeviceIndex(const QStringList &deviceNames, const QString &name);

// Adds "Test Camera" (a moving ball) and "Test Microphone" (ticks) to the
// device lists, and "Failing Microphone", which posts an error after two
// seconds of sound.
void SetTestDevices(bool on);

// Leaves the machine's own devices out of the lists, so that tests see only
// the test devices.
void HideSystemDevicesForTesting(bool hide);

} // namespace media
