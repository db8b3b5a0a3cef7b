/*
 * Prepares the embedded Firebird client for the tests and hands out throwaway databases.
 * configureClient() returns the first obstacle as text, or an empty string on success, and leaves
 * the choice between failing and skipping to its caller.
 */
#include "platform/fb/tests/FbTestSupport.h"

#include <QFileInfo>

namespace fbtest {

QString lockDir()
{
    // Created on the first call and kept until normal process exit, so every call returns the same
    // folder.
    static QTemporaryDir dir;
    return dir.path();
}

bool inCi()
{
    return qEnvironmentVariable("CI").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QString configureClient()
{
    const QString bin = qEnvironmentVariable("QUILLORA_BIN_DIR");
    if (bin.isEmpty())
        return QStringLiteral("QUILLORA_BIN_DIR is not set; run the test through CTest.");
    const QString root = bin + QStringLiteral("/fbclient");
    const QString library = root + QStringLiteral("/libfbclient.so.2");
    if (!QFileInfo::exists(library))
        return QStringLiteral("No Firebird client at %1; build the target fbclient_root.").arg(library);
    fb::Client::configure(library, root, lockDir(), lockDir());
    // Creating a database proves that the engine plug-in loads, not only the client.
    try {
        // Declared before the connection, so the connection is destroyed first and the folder is
        // removed after it.
        const TempDatabase probe;
        fb::Connection connection;
        connection.create(probe.params());
        connection.dropDatabase();
    } catch (const fb::Error &e) {
        return QStringLiteral("The embedded Firebird engine does not work: %1").arg(e.message());
    }
    return {};
}

TempDatabase::TempDatabase() = default;

fb::ConnectionParams TempDatabase::params() const
{
    fb::ConnectionParams params;
    params.database = path();
    return params;
}

} // namespace fbtest
