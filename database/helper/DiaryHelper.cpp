// DiaryHelper: the work on a diary file that may hang inside the engine or
// the old-format reader, or bring its process down, done apart from the
// program, which starts it with a time limit. "--read-old" reads an
// old-format file (below). "--check-diary" checks a local diary: the request (a JSON
// object with the client library, the file, the login, the password and the
// tables already checked) comes on the standard input, one JSON line per
// table goes out. After damage the helper ends at once, without letting go
// of its attachment: the engine may hang on that.

#include "database/CryptKey.h"
#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/jet/OldFormatSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>

#include <new>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void say(const QJsonObject &line)
{
    const QByteArray bytes = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QJsonObject readRequest()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(in.read(64 * 1024)).object();
}

// The program's client library, or the one of its Firebird root (the
// program's folder of a test may be gone while its library stays loaded).
void configureClient(const QJsonObject &request)
{
    const QString root = qEnvironmentVariable("FIREBIRD");
    QString library = request.value(QLatin1String("library")).toString();
    if (!QFileInfo::exists(library))
        library = root + QStringLiteral("/libfbclient.so.2");
    fb::Client::configure(library, root, qEnvironmentVariable("FIREBIRD_LOCK"), qEnvironmentVariable("FIREBIRD_TMP"));
}

int checkByReading(const fb::ConnectionParams &params, const QStringList &skip)
{
    fb::Connection connection;
    try {
        connection.open(params);
    } catch (const fb::Error &e) {
        say({{QStringLiteral("error"), e.message()}, {QStringLiteral("damage"), fb::IsDamageError(e)}});
        ::_exit(0);
    }
    for (const QString &table : DiaryTables()) {
        if (skip.contains(table))
            continue;
        say({{QStringLiteral("table"), table}});
        const TableState state = CheckTableByReading(connection, table, true);
        const char *name = state == TableState::Sound ? "sound" : state == TableState::DamagedRows ? "rows" : "index";
        say({{QStringLiteral("table"), table}, {QStringLiteral("state"), QLatin1String(name)}});
        if (state != TableState::Sound)
            ::_exit(0);
    }
    say({{QStringLiteral("done"), true}});
    connection.close();
    ::_exit(0);
}

int checkByService(const fb::ConnectionParams &params)
{
    fb::ServiceParams service;
    service.userName = params.userName;
    service.password = params.password;
    try {
        const QStringList lines = fb::Services(service).validate(params.database);
        say({{QStringLiteral("validation"), QJsonArray::fromStringList(lines)}, {QStringLiteral("done"), true}});
    } catch (const fb::Error &e) {
        say({{QStringLiteral("error"), e.message()}, {QStringLiteral("damage"), fb::IsDamageError(e)}});
    }
    ::_exit(0);
}

int checkDiary()
{
    QJsonObject request = readRequest();
    configureClient(request);
    fb::ConnectionParams params;
    params.database = request.value(QLatin1String("database")).toString();
    params.userName = request.value(QLatin1String("user")).toString();
    params.password = request.value(QLatin1String("password")).toString();
    QString key = request.value(QLatin1String("key")).toString();
    const bool byReading = request.value(QLatin1String("byReading")).toBool();
    QStringList skip;
    for (const QJsonValue &table : request.value(QLatin1String("skip")).toArray())
        skip.append(table.toString());
    request = {};
    try {
        HandCryptKeyToClient(key);
        WipeText(key);
        return byReading ? checkByReading(params, skip) : checkByService(params);
    } catch (const std::exception &e) {
        say({{QStringLiteral("error"), QString::fromLocal8Bit(e.what())}, {QStringLiteral("damage"), false}});
        ::_exit(0);
    }
}

// "--read-old": every user table of an old-format file, under the limits
// the program gives (address space, processor time); the program holds the
// file's lock.
int readOldFormat()
{
    const QJsonObject request = readRequest();
    const auto memory = rlim_t(request.value(QLatin1String("memory")).toDouble());
    const auto seconds = rlim_t(request.value(QLatin1String("seconds")).toDouble());
    // A build with the address sanitizer reserves terabytes of address space
    // for its shadow at start: a limit of it would fail every allocation.
    // The limits of time and output still hold there.
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool addressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr bool addressSanitized = true;
#else
    constexpr bool addressSanitized = false;
#endif
#else
    constexpr bool addressSanitized = false;
#endif
    if (memory > 0 && !addressSanitized) {
        const rlimit limit{memory, memory};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    if (seconds > 0) {
        const rlimit limit{seconds, seconds};
        ::setrlimit(RLIMIT_CPU, &limit);
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 3;
    QDataStream stream(&out);
    try {
        const std::unique_ptr<jet::OldFormatSource> source
            = jet::OpenOldFormatFileUnlocked(request.value(QLatin1String("path")).toString());
        jet::WriteOldFormatTables(*source, stream);
    } catch (const jet::OldFormatError &error) {
        jet::WriteOldFormatError(error, stream);
    } catch (const std::bad_alloc &) {
        return 3;
    }
    out.flush();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The helper goes with the program that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 2;
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArrayView(argv[1]) == "--check-diary")
        return checkDiary();
    if (argc == 2 && QByteArrayView(argv[1]) == "--read-old")
        return readOldFormat();
    std::fprintf(stderr, "DiaryHelper is started by Quillora.\n");
    return 2;
}
