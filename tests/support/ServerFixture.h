#pragma once

#include <QString>

#include <optional>

// The private Firebird server that tests/fbserver.sh starts on 127.0.0.1 for
// the tests labelled "server" (the CTest fixture fbserver). CTest passes the
// path of its settings file in QUILLORA_FB_SERVER_ENV; the file holds
// KEY=VALUE lines (QUILLORA_FB_HOST, QUILLORA_FB_PORT, QUILLORA_FB_PASSWORD,
// QUILLORA_FB_ROOT, QUILLORA_FB_LOCK).
//
// load() returns std::nullopt when the variable is missing, the file cannot
// be read or a value is missing. A server test must then QFAIL, never QSKIP:
// in CI (CI=true) a skipped server test would hide that no server ran.
//
//     const auto server = ServerFixture::load();
//     if (!server)
//         QFAIL("no test server: run the test through ctest (fixture fbserver)");
//     const QString url = u"inet://%1:%2/%3"_s.arg(server->host).arg(server->port).arg(path);
//
// Attach as SYSDBA with the password. Run outside CTest, start the server by
// hand (bash tests/fbserver.sh start <dir>) and set QUILLORA_FB_SERVER_ENV to
// <dir>/server.env.
struct ServerFixture
{
    QString host; // always 127.0.0.1
    int port = 0;
    QString password; // of SYSDBA
    QString root;     // the server's FIREBIRD directory

    [[nodiscard]] static std::optional<ServerFixture> load();
};
