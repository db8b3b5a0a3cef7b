#pragma once

#include <QString>

// Media files for the tests: made by a pipeline that runs as fast as it can,
// and read back with GStreamer's discoverer.

namespace media::testing {

// Runs a pipeline description to its end; the error text otherwise.
[[nodiscard]] QString RunPipeline(const QString &description);

struct Discovered
{
    bool read = false;
    qint64 durationNs = -1;
    int videoStreams = 0;
    int audioStreams = 0;
    // Media types: "video/webm", "audio/x-opus", ...
    QString container;
    QString videoCodec;
    QString audioCodec;
    QString error;
};

[[nodiscard]] Discovered Discover(const QString &fileName);

} // namespace media::testing
