#pragma once

#include <QString>

namespace settings {
struct ProgramOptions;
}

// The main window's side of the update check: which proxy a check takes and
// what the user sees of its result.

struct UpdateProxy
{
    bool use = false;
    QString address;
    int port = 0;
    bool authenticate = false;
    QString userName;
    QString password;
};

// A proxy server value split at its last ":" when an integer above 0
// follows it: "host:8080" gives host and 8080, "host" and "host:abc" keep
// the whole value with port 0. A value in the form of the environment's
// proxy variables ("http://host:3128/") loses its scheme and end slash first.
void SplitProxyServer(const QString &value, QString &address, int &port);

// The proxy of the options when they name a server and a port, else the
// environment's proxy variable for the address's scheme (http_proxy or
// https_proxy, then the same in capitals), without credentials.
[[nodiscard]] UpdateProxy ChooseUpdateProxy(const settings::ProgramOptions &options, const QString &url);

enum class UpdateOutcome {
    Nothing,
    Warning,
    NewVersion,
    UpToDate,
};

// What a check's result shows: an automatic check shows only a newer version
// that is not the one to skip; a manual one always shows something.
[[nodiscard]] UpdateOutcome DecideUpdateOutcome(bool automatic, bool failed, bool updateAvailable, int versionNumber,
                                                int notRemindVersion);
