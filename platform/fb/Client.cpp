/*
 * Loads the Firebird client library once per process and gives the rest of the code its master
 * interface, along with helpers for status vectors, parameter blocks and providers. Configuration
 * comes first: paths are stored and exported as environment variables, then the first call of
 * instance() clears stale lock tables, loads the library and publishes the client. One mutex
 * guards the configuration and the loading, while an atomic pointer lets later calls skip it. The
 * helpers in detail reach the engine through that instance, so using any of them may trigger the
 * load.
 */
#include "platform/fb/FbPrivate.h"

#include "platform/vcl/ProgramDir.h"

#include <QDir>
#include <QStringList>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fb {

Error::Error(QString message, QList<qint64> gdsCodes, QString sqlState)
    : vcl::Exception(std::move(message))
    , m_codes(std::move(gdsCodes))
    , m_sqlState(std::move(sqlState))
{}

// Tells damage to the database from other errors: one matching code anywhere in the error is
// enough. The general code gds::random counts only together with the blob text, since by itself it
// says nothing about damage.
bool IsDamageError(const Error &error)
{
    static constexpr qint64 codes[] = {gds::bug_check, gds::db_corrupt,   gds::badblk,       gds::badpagtyp,
                                       gds::corrupt,   gds::bad_checksum, gds::page_type_err};
    if (std::any_of(std::begin(codes), std::end(codes), [&error](qint64 code) { return error.hasCode(code); }))
        return true;
    // A row whose blob is missing from its data page: the engine's general
    // code with the text as its argument.
    return error.hasCode(gds::random) && error.message().contains(QLatin1String("BLOB not found"));
}

namespace {

// The settings that the first load reads. The flag records that configure() has run, so that
// instance() falls back to the program folder only when nobody has chosen paths.
struct Configuration
{
    QString libraryPath;
    QString lockDir;
    bool configured = false;
};

// Guards g_configuration and the creation of the client. It is not recursive, so code that holds
// it must not call configure().
std::mutex g_mutex;
Configuration g_configuration;
// Never deleted: the engine keeps running until the process ends.
std::atomic<Client *> g_client = nullptr;

void setPath(const char *variable, const QString &path)
{
    // An empty path leaves the variable as the environment had it.
    if (!path.isEmpty())
        qputenv(variable, QFile::encodeName(path));
}

void configureLocked(const QString &libraryPath, const QString &firebirdRoot, const QString &lockDir,
                     const QString &tmpDir)
{
    // The variables are set only while no client is loaded, and they must be in place before the
    // library is, because the engine takes its paths from them. A later call changes just the
    // stored settings, which a loaded client no longer reads.
    if (!g_client.load()) {
        // The engine accepts a plug-in only under its real path, and names
        // plug-in modules relative to this root.
        const QString realRoot = QFileInfo(firebirdRoot).canonicalFilePath();
        // canonicalFilePath() is empty when the folder does not exist; the path is then passed on
        // as given.
        setPath("FIREBIRD", realRoot.isEmpty() ? firebirdRoot : realRoot);
        setPath("FIREBIRD_LOCK", lockDir);
        setPath("FIREBIRD_TMP", tmpDir);
        for (const QString &dir : {lockDir, tmpDir}) {
            if (!dir.isEmpty())
                QDir().mkpath(dir);
        }
    }
    g_configuration.libraryPath = libraryPath;
    g_configuration.lockDir = lockDir;
    g_configuration.configured = true;
}

// A folder only this user may enter; the engine's lock files decide who may
// open a database, so another user must not be able to plant them.
QString privateLockDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString dir = !runtime.isEmpty() ? runtime + QStringLiteral("/quillora-firebird")
                                           : QStringLiteral("/tmp/quillora-firebird-%1").arg(getuid());
    const QByteArray native = QFile::encodeName(dir);
    // EEXIST is the normal case after the first run. Whether the existing entry is acceptable is
    // decided by the checks that follow.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("Cannot create the Firebird lock folder %1: %2").arg(dir, qt_error_string(errno)));
    struct stat info
    {};
    // lstat does not follow symbolic links, so a link to a folder fails S_ISDIR. The owner must
    // match too, as mkdir says nothing about an entry that was already there.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        throw Error(QStringLiteral("The Firebird lock folder %1 is not a folder of this user.").arg(dir));
    // Corrects a folder that exists with other permissions, or one whose mode the umask reduced
    // when it was made. Only the nine permission bits are compared.
    if ((info.st_mode & 0777) != 0700)
        ::chmod(native.constData(), 0700);
    return dir;
}

// A process of the embedded engine that was killed leaves its shared tables
// in the lock folder, and it stays listed in them. The event table is the
// harmful one: the next commit that posts an event and maps that table spins
// in the engine for ever. The engine holds a shared lock on each table it
// maps and takes "fb_init" exclusively while it maps one; so, under that lock,
// a table that nobody holds is left over from a dead process and is removed
// (the engine makes it afresh).
void removeLeftTables(const QString &lockDir)
{
    if (lockDir.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(lockDir);
    // Without "fb_init" there is no common lock to work under, so nothing is removed. O_NOFOLLOW
    // makes the open fail on a symbolic link.
    const int init = ::open(QByteArray(folder + "/fb_init").constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (init < 0)
        return;
    // Another process maps a table right now: nothing is touched.
    if (::flock(init, LOCK_EX | LOCK_NB) == 0) {
        const QStringList tables = QDir(lockDir).entryList(
            {QStringLiteral("fb_event_*"), QStringLiteral("fb_lock_*"), QStringLiteral("fb12_monitor_*")},
            QDir::Files | QDir::System | QDir::Hidden);
        for (const QString &name : tables) {
            const QByteArray path = QByteArray(folder + '/' + QFile::encodeName(name));
            const int table = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (table < 0)
                continue;
            // LOCK_NB makes this a test and not a wait: if a live process holds its shared lock,
            // the exclusive one is refused and the table stays. Closing the descriptor gives the
            // lock up again.
            if (::flock(table, LOCK_EX | LOCK_NB) == 0)
                ::unlink(path.constData());
            ::close(table);
        }
    }
    ::close(init);
}

} // namespace

struct Client::Private
{
    QLibrary library;
    Firebird::IMaster *master = nullptr;
    // Atomic because it may be set while other threads build providers. The pointer is only kept
    // here and never freed, so the callback must outlive its use.
    std::atomic<Firebird::ICryptKeyCallback *> cryptKeyCallback = nullptr;
};

void Client::configure(const QString &libraryPath, const QString &firebirdRoot, const QString &lockDir,
                       const QString &tmpDir)
{
    const std::lock_guard lock(g_mutex);
    configureLocked(libraryPath, firebirdRoot, lockDir, tmpDir);
}

void Client::configureForProgramDir(const QString &programDir)
{
    const QString root = programDir + QStringLiteral("/fbclient");
    // Found before configure() takes the mutex; if the folder is refused, the exception leaves the
    // settings untouched. The same folder then serves for locks and temporary files.
    const QString lockDir = privateLockDir();
    configure(root + QStringLiteral("/libfbclient.so.2"), root, lockDir, lockDir);
}

Client &Client::instance()
{
    // The usual path once the client is loaded: one atomic read and no lock.
    if (Client *client = g_client.load())
        return *client;
    // The flag is read in a block of its own so that the mutex is free again before
    // configureForProgramDir(), which locks it through configure(); holding it here would
    // deadlock.
    bool configured = false;
    {
        const std::lock_guard lock(g_mutex);
        configured = g_configuration.configured;
    }
    if (!configured)
        configureForProgramDir(vcl::ProgramDir());

    const std::lock_guard lock(g_mutex);
    // Checked again under the lock, because another thread may have finished loading while this
    // one waited.
    if (Client *client = g_client.load())
        return *client;
    // Must come before the library is loaded, while this process has no engine that could be
    // mapping the tables.
    removeLeftTables(g_configuration.lockDir);
    // Owned locally until everything has worked. An exception below destroys it and leaves
    // g_client null, so a later call tries again from the start.
    std::unique_ptr<Client> client(new Client);
    const QString path = g_configuration.libraryPath;
    if (!QFileInfo::exists(path))
        throw Error(QStringLiteral("The Firebird client library %1 does not exist.").arg(path));
    client->d->library.setFileName(path);
    if (!client->d->library.load())
        throw Error(QStringLiteral("The Firebird client library %1 cannot be loaded: %2")
                        .arg(path, client->d->library.errorString()));
    using GetMaster = Firebird::IMaster *(*)();
    const auto getMaster = reinterpret_cast<GetMaster>(client->d->library.resolve("fb_get_master_interface"));
    if (!getMaster)
        throw Error(QStringLiteral("The library %1 has no entry fb_get_master_interface.").arg(path));
    client->d->master = getMaster();
    // Published last, so a thread that reads the pointer without the lock finds the library loaded
    // and the master interface set.
    g_client = client.release();
    return *g_client.load();
}

bool Client::isLoaded()
{
    return g_client.load() != nullptr;
}

// Does nothing if the client was never loaded, so it does not load the library just to stop it.
// Otherwise it gives the engine up to 3000 ms. g_client stays set, so isLoaded() remains true and
// instance() still returns the same client.
void Client::shutdown()
{
    Client *client = g_client.load();
    if (!client)
        return;
    using Shutdown = int (*)(unsigned int timeoutMs, int reason);
    constexpr int appStopped = -3; // fb_shutrsn_app_stopped
    if (const auto fbShutdown = reinterpret_cast<Shutdown>(client->symbol("fb_shutdown")))
        (void)fbShutdown(3000, appStopped);
}

Firebird::IMaster *Client::master() const
{
    return d->master;
}

// Null when the library has no such entry; callers test for that before they use the result.
void *Client::symbol(const char *name) const
{
    return reinterpret_cast<void *>(d->library.resolve(name));
}

QString Client::libraryPath() const
{
    return d->library.fileName();
}

void Client::setCryptKeyCallback(Firebird::ICryptKeyCallback *callback)
{
    d->cryptKeyCallback = callback;
}

Firebird::ICryptKeyCallback *Client::cryptKeyCallback() const
{
    return d->cryptKeyCallback;
}

Client::Client()
    : d(std::make_unique<Private>())
{}

Client::~Client() = default;

namespace detail {

Firebird::IMaster *master()
{
    return Client::instance().master();
}

Firebird::IUtil *util()
{
    return master()->getUtilInterface();
}

Status::Status()
    : m_status(master()->getStatus())
    , m_wrapper(m_status)
{}

Status::~Status()
{
    m_status->dispose();
}

Error Status::error() const
{
    return errorFromStatus(const_cast<Firebird::CheckStatusWrapper *>(&m_wrapper));
}

// Builds the error and lets the connection, if there is one, note it before the throw, since
// nothing after the throw would run. The connection may be null.
void Status::raise(Connection *connection) const
{
    Error e = error();
    if (connection)
        connection->noteError(e);
    throw e;
}

Error errorFromStatus(Firebird::IStatus *status)
{
    QList<qint64> codes;
    QString sqlState;
    // Walks the status vector up to isc_arg_end. Most entries take two slots, a type and a value,
    // but isc_arg_cstring takes three (type, length, pointer); stepping two there would read the
    // pointer as the next type.
    for (const intptr_t *v = status->getErrors(); v && *v != isc_arg_end;) {
        switch (v[0]) {
        case isc_arg_gds:
            codes.append(v[1]);
            v += 2;
            break;
        case isc_arg_sql_state:
            sqlState = QString::fromLatin1(reinterpret_cast<const char *>(v[1]));
            v += 2;
            break;
        case isc_arg_cstring:
            v += 3;
            break;
        default:
            v += 2;
            break;
        }
    }
    if (sqlState.isEmpty()) {
        // The 3.0 engine rarely puts the SQLSTATE into the vector; the client derives it.
        using SqlStateFunction = void (*)(char *, const ISC_STATUS *);
        static const auto sqlStateOf = reinterpret_cast<SqlStateFunction>(Client::instance().symbol("fb_sqlstate"));
        if (sqlStateOf) {
            // An SQLSTATE has five characters; the sixth byte keeps the terminating zero, and at
            // most five are read back.
            char state[6] = {};
            sqlStateOf(state, status->getErrors());
            sqlState = QString::fromLatin1(state, qsizetype(qstrnlen(state, 5)));
        }
    }
    char text[4096] = {};
    // The buffer starts zeroed and its last byte is withheld from formatStatus, so the text is
    // always terminated.
    util()->formatStatus(text, sizeof text - 1, status);
    return Error(QString::fromUtf8(text).trimmed(), std::move(codes), std::move(sqlState));
}

// One matching code anywhere in the error is enough, as the vector may hold further codes beside
// it.
bool meansConnectionLost(const Error &error)
{
    static constexpr qint64 codes[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                                       isc_conn_lost,     isc_shutdown,     isc_att_shutdown,  isc_net_server_shutdown};
    for (qint64 code : codes) {
        if (error.hasCode(code))
            return true;
    }
    return false;
}

// Starts an empty parameter block of the given kind. The status is kept by reference for all later
// calls, so it must outlive this object.
Xpb::Xpb(Status &status, unsigned kind)
    : m_status(status)
{
    m_builder.reset(util()->getXpbBuilder(status.get(), kind, nullptr, 0));
    status.check();
}

Xpb &Xpb::tag(unsigned char tag)
{
    m_builder->insertTag(m_status.get(), tag);
    m_status.check();
    return *this;
}

Xpb &Xpb::integer(unsigned char tag, int value)
{
    m_builder->insertInt(m_status.get(), tag, value);
    m_status.check();
    return *this;
}

// Text goes in as UTF-8, and the length passed on is that of the encoded bytes, not the number of
// characters.
Xpb &Xpb::string(unsigned char tag, const QString &value)
{
    return bytes(tag, value.toUtf8());
}

Xpb &Xpb::bytes(unsigned char tag, const QByteArray &value)
{
    m_builder->insertBytes(m_status.get(), tag, value.constData(), unsigned(value.size()));
    m_status.check();
    return *this;
}

unsigned Xpb::length()
{
    const unsigned n = m_builder->getBufferLength(m_status.get());
    m_status.check();
    return n;
}

const unsigned char *Xpb::buffer()
{
    const unsigned char *p = m_builder->getBuffer(m_status.get());
    m_status.check();
    return p;
}

QStringList attachmentConfig(const ConnectionParams &params)
{
    // Works on a copy, so the caller's parameters stay as they are; the embedded-only line is
    // added after the caller's own lines, for local connections alone.
    QStringList lines = params.configLines;
    if (params.protocol == Protocol::Local)
        lines.append(EmbeddedOnly);
    return lines;
}

// Firebird takes a name such as "server:/data/x.fdb" as a remote one. It has no leading slash, so
// it is refused here, as is the relative "x.fdb". Other protocols are not checked.
void requireLocalPath(Protocol protocol, const QString &database)
{
    if (protocol == Protocol::Local && !database.startsWith(QLatin1Char('/')))
        throw Error(QStringLiteral("A local database must be named by its full path, not \"%1\".").arg(database));
}

Ref<Firebird::IProvider> dispatcher(Status &status)
{
    Ref<Firebird::IProvider> provider(master()->getDispatcher());
    // The callback is set before the provider is handed out, so it is in place when a database is
    // attached. Changing it later affects only providers made after that.
    if (Firebird::ICryptKeyCallback *callback = Client::instance().cryptKeyCallback()) {
        provider->setDbCryptCallback(status.get(), callback);
        status.check();
    }
    return provider;
}

qint64 littleEndian(const unsigned char *p, int length)
{
    quint64 value = 0;
    // Goes from the last byte, the most significant one, down to the first. A length of 0 gives 0.
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    // Extends the sign of short values: the bytes FE FF give 0xFFFE, the top bit is set, and
    // filling the bits from 16 upwards gives -2. Eight bytes are left out because they fill the
    // value already and a shift by 64 is undefined.
    if (length > 0 && length < 8 && (p[length - 1] & 0x80))
        value |= ~quint64(0) << (8 * length);
    return qint64(value);
}

} // namespace detail

} // namespace fb
