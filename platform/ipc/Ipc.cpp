/*
 * Carries messages between running copies over a per-user local socket whose file name is derived
 * from a caption. A MessageWindow binds that path and, from its thread's event loop, accepts
 * connections, collects one frame from each and hands it to a callback. A WindowHandle works the
 * path from the other side with blocking calls, opening a new connection per message and holding
 * every step to one deadline. Both sides compute the path through SocketPathFor, so they must see
 * the same environment to meet. NamedMutex keeps its lock file in the same folder.
 */
#include "platform/ipc/Ipc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <cstring>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ipc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr quint32 FrameMagic = 0x51434d31;
// Magic, kind, msg, wParam, lParam, dwData and payload length, in that order: 33 bytes. The sum
// must follow encodeFrame and takeFrame, since the payload is cut out at this offset.
constexpr int HeaderSize = 4 + 1 + 4 + 8 + 8 + 4 + 4;
// Magic, kind and result: 13 bytes, which sendCopyData reads as one fixed block.
constexpr int ReplySize = 4 + 1 + 8;
// Checked on both sides: sendCopyData refuses a larger payload before connecting, and takeFrame
// rejects a larger length field.
constexpr int MaxPayload = 64 * 1024;
constexpr quint32 CopyDataMessage = 0x004a;
constexpr int ConnectTimeoutMs = 3000;
constexpr int ListenGuardTimeoutMs = 5000;
// A connection brings one frame within this time or is dropped.
constexpr int ConnectionTimeoutMs = 2000;
// After an accept that failed for want of descriptors or memory.
constexpr int AcceptRetryMs = 100;
// How often the socket file is looked at, in case it was removed.
constexpr int SocketCheckMs = 2000;
// A look that finds another file in place of the socket asks it this long.
constexpr int SocketCheckProbeMs = 200;

// These values travel in the frame. Post expects no answer, Send keeps the connection open for a
// Reply, and a Reply arriving at the receiving side counts as a bad frame.
enum class Kind : quint8 { Post = 1, Send = 2, Reply = 3 };

struct Frame
{
    Kind kind = Kind::Post;
    Message message;
    CopyData copyData;
};

// Appends the value in little-endian order with exactly sizeof(T) bytes. Callers name T explicitly
// so that the width on the wire does not depend on the argument's type.
template<typename T> void put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

// Reads one value and moves the caller's pointer past it, so the order of calls is the field
// order. It does no bounds check; the caller must already hold enough bytes.
template<typename T> T take(const char *&in)
{
    const T value = qFromLittleEndian<T>(in);
    in += sizeof(T);
    return value;
}

QByteArray encodeFrame(Kind kind, const Message &message, const CopyData &copyData)
{
    QByteArray out;
    out.reserve(HeaderSize + copyData.data.size());
    put<quint32>(out, FrameMagic);
    put<quint8>(out, quint8(kind));
    put<quint32>(out, message.msg);
    put<quint64>(out, message.wParam);
    put<qint64>(out, message.lParam);
    put<quint32>(out, copyData.dwData);
    put<quint32>(out, quint32(copyData.data.size()));
    out.append(copyData.data);
    return out;
}

QByteArray encodeReply(qint64 result)
{
    QByteArray out;
    put<quint32>(out, FrameMagic);
    put<quint8>(out, quint8(Kind::Reply));
    put<qint64>(out, result);
    return out;
}

enum class Parse { NeedMore, Bad, Complete };

// Tries to cut one frame off the front of the buffer. NeedMore leaves the buffer as it was, so the
// caller can append bytes and try again from the start; the frame's contents count only after
// Complete.
Parse takeFrame(QByteArray &buffer, Frame &frame)
{
    if (buffer.size() < HeaderSize)
        return Parse::NeedMore;
    const char *in = buffer.constData();
    if (take<quint32>(in) != FrameMagic)
        return Parse::Bad;
    const auto kind = Kind(take<quint8>(in));
    if (kind != Kind::Post && kind != Kind::Send)
        return Parse::Bad;
    frame.kind = kind;
    frame.message.msg = take<quint32>(in);
    frame.message.wParam = take<quint64>(in);
    frame.message.lParam = take<qint64>(in);
    frame.copyData.dwData = take<quint32>(in);
    const quint32 length = take<quint32>(in);
    // Checked before waiting for the payload, so a length such as 65537 ends the connection at
    // once instead of making it collect bytes. It also keeps the size sum below small.
    if (length > quint32(MaxPayload))
        return Parse::Bad;
    if (buffer.size() < HeaderSize + qsizetype(length))
        return Parse::NeedMore;
    frame.copyData.data = buffer.mid(HeaderSize, length);
    buffer.remove(0, HeaderSize + length);
    return Parse::Complete;
}

// The name keeps 16 digest bytes as 32 hex digits, so its length does not depend on the caption.
// For user id 1000 it is 2 + 32 + 1 + 4 = 39 characters.
QByteArray socketFileName(const QString &caption)
{
    const QByteArray digest = QCryptographicHash::hash(caption.toUtf8(), QCryptographicHash::Sha256).left(16);
    return "q-" + digest.toHex() + '-' + QByteArray::number(geteuid());
}

bool fitsSunPath(const QByteArray &folder, qsizetype nameLength)
{
    // The 1 is the slash, and the strict comparison leaves room for the closing NUL. With a
    // 39-character name, /run/user/1000 needs 14 + 1 + 39 = 54 bytes.
    return folder.size() + 1 + nameLength < qsizetype(sizeof(sockaddr_un::sun_path));
}

bool isPrivateRuntimeDir(const QByteArray &path)
{
    struct stat st
    {};
    if (!path.startsWith('/') || ::stat(path.constData(), &st) != 0)
        return false;
    // Any group or other permission bit disqualifies the folder: 0750 & 077 is 050, not 0. Write
    // and search access are needed to create the socket file in it.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0
        && ::access(path.constData(), W_OK | X_OK) == 0;
}

// O_NOFOLLOW and the owner check keep another user's planted folder or symlink out.
bool ensurePrivateDir(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {};
    // Owner and mode are read, and if needed changed, through the open descriptor, so the folder
    // that is checked is the same one that is modified even if the path is swapped meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & 0777) != 0700)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

QByteArray homeCacheDir()
{
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // A relative value is ignored, because it would name a different folder for each working
    // directory. HOME is held to the same rule, with the password database as the fallback.
    if (cache.startsWith('/'))
        return cache;
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        if (const passwd *pw = ::getpwuid(geteuid()))
            home = pw->pw_dir;
    }
    return home + "/.cache";
}

// Picks the first usable folder: the runtime directory, then a per-user one under /tmp, then one
// in the user's cache. It is worked out anew on each call and may create the folder. Sender and
// receiver have to reach the same choice, or they look at different paths.
QString userFolder()
{
    // Any caption gives the same name length, so this one measurement holds for the real socket
    // name too.
    const qsizetype nameLength = socketFileName(QString()).size();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateRuntimeDir(runtime) && fitsSunPath(runtime, nameLength))
        return QString::fromLocal8Bit(runtime);
    const QByteArray shared = "/tmp/quillora-" + QByteArray::number(geteuid());
    if (ensurePrivateDir(shared))
        return QString::fromLocal8Bit(shared);
    const QByteArray cache = homeCacheDir();
    QDir().mkpath(QString::fromLocal8Bit(cache));
    const QByteArray own = cache + "/quillora-ipc";
    ensurePrivateDir(own);
    return QString::fromLocal8Bit(own);
}

// Sole owner of a descriptor, closing it on destruction; -1 means it holds none. It can be moved
// but not copied, so two objects never close the same number.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {}
    ~Fd() { reset(); }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {}
    Fd &operator=(Fd &&other) noexcept
    {
        // The other object is emptied before reset closes anything here, so even a move onto
        // itself keeps the descriptor open.
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    [[nodiscard]] int get() const { return m_fd; }
    // Gives up ownership without closing; the caller has to close the descriptor from then on.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Never negative, because poll takes a negative timeout as endless. A rest below one millisecond
// becomes 0, which turns poll into a single look.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Waits until the descriptor is ready or the deadline passes. After a signal the remaining time is
// computed again, so interruptions do not stretch the limit.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd pfd{fd, events, 0};
        const int n = ::poll(&pfd, 1, remainingMs(deadline));
        // A hang-up counts as ready, so that the caller's next read or write finds out about the
        // closed peer itself.
        if (n > 0)
            return (pfd.revents & (events | POLLHUP)) != 0 && (pfd.revents & POLLNVAL) == 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Asks the kernel for the user id at the other end and compares it with ours. Both sides use it:
// the sender after connecting, the receiver after accepting.
bool peerIsUs(int fd)
{
    ucred cred{};
    socklen_t size = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof(cred)
        && cred.uid == geteuid();
}

// Refused means that nobody listens at the path, and callers take it as leave to remove the file.
// Failed leaves that open, so callers treat the path as possibly in use.
enum class Probe { Connected, Refused, Failed };

// A non-blocking AF_UNIX connect fails with EAGAIN on a full backlog, so it is retried.
Probe connectTo(const QString &path, Clock::time_point deadline, Fd &out)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed, so a name that is strictly shorter than the field stays
    // NUL-terminated after the copy.
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return Probe::Failed;
    memcpy(address.sun_path, native.constData(), native.size());
    for (;;) {
        // Every attempt uses a new socket; the previous one is closed at the end of its loop
        // round.
        Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd.valid())
            return Probe::Failed;
        int rc;
        do {
            rc = ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address));
        } while (rc != 0 && errno == EINTR);
        if (rc != 0 && errno == EINPROGRESS) {
            int error = 0;
            socklen_t size = sizeof(error);
            if (!waitFor(fd.get(), POLLOUT, deadline)
                || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                return Probe::Failed;
            rc = error == 0 ? 0 : -1;
            // Puts the delayed connect error where the checks below look for it, so both ways of
            // failing are sorted by the same code.
            errno = error;
        }
        if (rc == 0) {
            if (!peerIsUs(fd.get()))
                return Probe::Failed;
            out = std::move(fd);
            return Probe::Connected;
        }
        if (errno == ECONNREFUSED || errno == ENOENT)
            return Probe::Refused;
        // Only a full backlog is worth another try, after a 10 ms pause and while time remains.
        if (errno != EAGAIN || remainingMs(deadline) == 0)
            return Probe::Failed;
        ::poll(nullptr, 0, 10);
    }
}

bool writeAll(int fd, const QByteArray &bytes, Clock::time_point deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process. A send may also take just part of the bytes, hence the running
        // offset.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Succeeds only with the full size. A peer that closes early makes recv return 0, which ends in
// the last branch as a failure.
bool readExactly(int fd, char *out, qsizetype size, Clock::time_point deadline)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, out + done, size_t(size - done), 0);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Receive state of one accepted socket, shared by its lambdas. Once busy is set for a sent message
// it stays set, which ends reading and exempts the connection from the silence timeout.
struct Connection
{
    QByteArray buffer;
    bool busy = false;
};

// The object is deleted later rather than here, because callers may be running inside one of the
// socket's own signals.
void drop(QLocalSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

// Each connection carries one frame; it is closed as soon as the frame is
// handled (a sent message after its reply), and at once when it brings
// anything that is not a frame. A sent message's handler may spin an event
// loop, so bytes that arrive meanwhile do not re-enter it.
void serve(MessageWindow *window, QLocalSocket *socket, std::shared_ptr<Connection> connection)
{
    if (connection->busy)
        return;
    if (socket->bytesAvailable() > 0)
        connection->buffer += socket->readAll();
    Frame frame;
    const Parse parse = takeFrame(connection->buffer, frame);
    if (parse == Parse::NeedMore)
        return;
    if (parse == Parse::Bad) {
        drop(socket);
        return;
    }
    if (frame.kind == Kind::Post) {
        // Queued, so the handler runs after the connection is closed and cannot hold up the
        // sender. With the window as context object, a call still waiting when the window is
        // destroyed is discarded.
        QMetaObject::invokeMethod(
            window,
            [window, message = frame.message] {
                if (window->onPosted)
                    window->onPosted(message);
            },
            Qt::QueuedConnection);
        drop(socket);
        return;
    }
    connection->busy = true;
    // While the handler runs an event loop, the peer may disconnect and the socket be deleted. The
    // guarded pointer shows that before the reply is written.
    QPointer<QLocalSocket> alive(socket);
    const qint64 result = window->onCopyData ? window->onCopyData(frame.message.wParam, frame.copyData) : 0;
    if (!alive)
        return;
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(encodeReply(result));
        socket->flush();
        // Closes only after pending reply bytes have been written, unlike the abort in drop.
        socket->disconnectFromServer();
    }
    socket->deleteLater();
}

// A listening socket at `path` that only this user can reach (the folder is
// the user's alone, the socket file too); -1 on failure.
int listenAt(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return -1;
    memcpy(address.sun_path, native.constData(), native.size());
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid())
        return -1;
    // The socket file gets its mode at bind, so the mask keeps group and others out from the first
    // moment. The umask belongs to the whole process and is put back right after.
    const mode_t mask = ::umask(077);
    const bool bound = ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::umask(mask);
    if (!bound)
        return -1;
    // The file exists from bind on, so a failure here has to remove it again, or the next bind to
    // this path would fail.
    if (::chmod(native.constData(), 0600) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
        ::unlink(native.constData());
        return -1;
    }
    // Ownership passes to the caller as a plain number; on every earlier return the descriptor is
    // closed automatically.
    return fd.release();
}

} // namespace

QByteArray MakeHandOverBuffer(const QString &text)
{
    qsizetype length = qMin<qsizetype>(text.size(), HandOverMaxLength);
    // A cut must not leave half of a surrogate pair. With 258 letters followed by an emoji, unit
    // 258 is the pair's first half, so the length drops from 259 to 258.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    // The buffer starts out as 520 zero bytes and at most 518 are overwritten, so the closing NUL
    // is already in place.
    QByteArray buffer(HandOverChars * 2, '\0');
    char *out = buffer.data();
    for (qsizetype i = 0; i < length; ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), out + 2 * i);
    return buffer;
}

QString ReadHandOverBuffer(const QByteArray &buffer)
{
    // Halving drops an odd last byte, and the cap holds even when the buffer has no NUL: 520 bytes
    // of text give 259 units, not 260.
    const qsizetype units = qMin<qsizetype>(buffer.size() / 2, HandOverMaxLength);
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(buffer.constData() + 2 * i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

MessageWindow::MessageWindow(QString caption, QObject *parent)
    : QObject(parent)
    , m_caption(std::move(caption))
    , m_connections(new QObject(this))
    , m_retry(new QTimer(this))
    , m_watch(new QTimer(this))
{
    // One shot is enough, because each failed attempt arms the timer again. The watch timer
    // repeats instead, and starts once listen has succeeded.
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &MessageWindow::resume);
    m_watch->setInterval(SocketCheckMs);
    connect(m_watch, &QTimer::timeout, this, &MessageWindow::checkSocketFile);
}

MessageWindow::~MessageWindow()
{
    // Connections hold a pointer to this window, so they go first.
    delete m_connections;
    // Also removes the socket file if it is still this window's own, so a later search finds
    // nothing instead of a dead socket.
    stopListening();
}

bool MessageWindow::listen()
{
    if (isListening())
        return true;
    const QString path = SocketPathFor(m_caption);

    // Two copies starting together must not both decide the path is free.
    QLockFile guard(path + QLatin1String(".listening"));
    // With 0 a lock never counts as stale by age, only when the process that holds it is gone.
    guard.setStaleLockTime(0);
    if (!guard.tryLock(ListenGuardTimeoutMs))
        return false;

    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {};
    // A file at the path may belong to a live copy or be left over. Only a refused connection
    // proves the latter; an answer or an unclear failure makes listen give up and leaves the file
    // alone.
    if (::lstat(native.constData(), &st) == 0) {
        Fd probe;
        const auto deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
        if (connectTo(path, deadline, probe) != Probe::Refused)
            return false;
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return false;
    }
    m_listenFd = listenAt(path);
    if (m_listenFd < 0)
        return false;
    // Stored once the bind has worked, because the later checks and the re-listening use this path
    // instead of computing it from the environment again.
    m_path = path;
    startListening();
    m_watch->start();
    return true;
}

// Remembers the socket file just bound and waits for connections on it.
void MessageWindow::startListening()
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0) {
        // Device and inode identify the file itself. The path alone would not tell it from another
        // socket bound later under the same name.
        m_fileDevice = quint64(st.st_dev);
        m_fileInode = quint64(st.st_ino);
    }
    m_notifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &MessageWindow::acceptConnections);
}

bool MessageWindow::ownsSocketFile() const
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && quint64(st.st_dev) == m_fileDevice
        && quint64(st.st_ino) == m_fileInode;
}

// A socket whose file was removed (a clean-up of the runtime folder, a user)
// still accepts, but no second start can reach it any more: it is made again.
// A live socket of another copy in its place is left alone.
void MessageWindow::checkSocketFile()
{
    // Without a descriptor the retry timer is already at work on a new socket, so this check stays
    // out of its way.
    if (m_listenFd < 0 || ownsSocketFile())
        return;
    const QByteArray native = QFile::encodeName(m_path);
    struct stat st
    {};
    if (::lstat(native.constData(), &st) == 0) {
        Fd probe;
        // This probe blocks the window's thread, hence the much shorter limit than in listen.
        const auto deadline = Clock::now() + std::chrono::milliseconds(SocketCheckProbeMs);
        if (connectTo(m_path, deadline, probe) != Probe::Refused)
            return;
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return;
    }
    listenAgain();
}

bool MessageWindow::isListening() const
{
    // Waiting for a retry counts as listening, so listen called in that gap returns true and does
    // not start a second attempt.
    return m_listenFd >= 0 || m_retry->isActive();
}

QString MessageWindow::caption() const
{
    return m_caption;
}

void MessageWindow::stopListening()
{
    // The notifier goes before the descriptor is closed; otherwise the event loop would go on
    // watching a number that may soon belong to another file.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listenFd >= 0) {
        // Only this window's own file goes; another in its place stays.
        if (ownsSocketFile())
            ::unlink(QFile::encodeName(m_path).constData());
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

// The socket is made again where the old one broke; while that fails it is
// tried again a little later.
void MessageWindow::listenAgain()
{
    // Closes the old socket and removes its own file first, as bind fails while the path exists.
    stopListening();
    m_listenFd = listenAt(m_path);
    if (m_listenFd < 0) {
        m_retry->start(AcceptRetryMs);
        return;
    }
    startListening();
}

// The retry timer serves two cases: no socket, so one is made, or a paused notifier, so accepting
// goes on. Calling acceptConnections directly handles the waiting backlog at once.
void MessageWindow::resume()
{
    if (m_listenFd < 0) {
        listenAgain();
        return;
    }
    m_notifier->setEnabled(true);
    acceptConnections();
}

// The oldest connection that has not brought its frame yet.
bool MessageWindow::dropOldestWaiting()
{
    // Sockets become children in the order in which they were accepted, so the first match is the
    // oldest. Leaving right after the match matters, since setParent changes the list being
    // walked.
    for (QObject *child : m_connections->children()) {
        auto *socket = qobject_cast<QLocalSocket *>(child);
        if (socket && !socket->property("busy").toBool() && socket->state() != QLocalSocket::UnconnectedState) {
            socket->setParent(nullptr);
            drop(socket);
            return true;
        }
    }
    return false;
}

// Accepts until the backlog is empty. Errors fall into groups: try the next one, nothing left,
// short of resources, and the rest, for which the socket is made anew.
void MessageWindow::acceptConnections()
{
    while (m_listenFd >= 0) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: a connection that still says nothing
                // makes room, else the next try waits a little; the one
                // waiting in the backlog is not lost.
                if (dropOldestWaiting())
                    continue;
                // The waiting connection keeps the descriptor readable, so an enabled notifier
                // would fire again at once and spin the event loop until the retry.
                m_notifier->setEnabled(false);
                m_retry->start(AcceptRetryMs);
                return;
            }
            listenAgain();
            return;
        }
        if (!peerIsUs(fd)) {
            ::close(fd);
            continue;
        }
        auto *socket = new QLocalSocket(m_connections);
        // On success the socket object owns the descriptor. On failure it does not, so both are
        // released here.
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        // One largest frame, 33 + 65536 bytes, so a peer that keeps sending cannot make the socket
        // buffer grow further.
        socket->setReadBufferSize(HeaderSize + MaxPayload);
        auto connection = std::make_shared<Connection>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, connection] {
            // Mirrors the busy state on the socket, because dropOldestWaiting cannot see the
            // Connection. It is set before serve, as a handler's event loop may accept connections
            // meanwhile.
            socket->setProperty("busy", true);
            serve(this, socket, connection);
            // Tested before the socket is touched: after a sent message the flag stays true and
            // the socket may already be deleted.
            if (!connection->busy)
                socket->setProperty("busy", false);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // One that says nothing, or not all of its frame, goes after a while.
        QTimer::singleShot(ConnectionTimeoutMs, socket, [socket, connection] {
            if (!connection->busy)
                drop(socket);
        });
        // Bytes that are already here when the signal is connected are handled directly.
        if (socket->bytesAvailable() > 0)
            serve(this, socket, connection);
    }
}

WindowHandle::WindowHandle(QString socketPath)
    : m_socketPath(std::move(socketPath))
{}

std::optional<WindowHandle> WindowHandle::find(const QString &caption)
{
    const QString path = SocketPathFor(caption);
    Fd fd;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
    // The connection is just a test and closes on return. The handle keeps the path alone, so a
    // copy found here may be gone by the time a message is sent.
    if (connectTo(path, deadline, fd) != Probe::Connected)
        return std::nullopt;
    return WindowHandle(path);
}

bool WindowHandle::postMessage(quint32 msg, quint64 wParam, qint64 lParam, int takenWithinMs) const
{
    const auto deadline
        = Clock::now() + std::chrono::milliseconds(takenWithinMs > 0 ? takenWithinMs : ConnectTimeoutMs);
    Fd fd;
    if (connectTo(m_socketPath, deadline, fd) != Probe::Connected)
        return false;
    if (!writeAll(fd.get(), encodeFrame(Kind::Post, Message{msg, wParam, lParam}, {}), deadline))
        return false;
    // At this point the bytes are with the kernel, which does not show that the receiver has read
    // them.
    if (takenWithinMs <= 0)
        return true;
    // The receiver closes the connection once it has read the frame.
    for (;;) {
        char byte;
        const ssize_t n = ::recv(fd.get(), &byte, 1, 0);
        // A reset counts as taken like a normal close. Either way the message has been read, not
        // necessarily handled, since the receiver queues its callback.
        if (n == 0 || (n < 0 && errno == ECONNRESET))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd.get(), POLLIN, deadline))
                return false;
            continue;
        }
        return false;
    }
}

std::optional<qint64> WindowHandle::sendCopyData(quint64 wParam, const CopyData &data, int timeoutMs) const
{
    if (data.data.size() > MaxPayload)
        return std::nullopt;
    // One deadline covers connecting, writing and waiting for the reply. A negative timeout
    // becomes 0.
    const auto deadline = Clock::now() + std::chrono::milliseconds(qMax(timeoutMs, 0));
    Fd fd;
    if (connectTo(m_socketPath, deadline, fd) != Probe::Connected)
        return std::nullopt;
    const Message message{CopyDataMessage, wParam, 0};
    // If a later step fails, the receiver may still have run its handler, so an empty result does
    // not mean that the data went unseen.
    if (!writeAll(fd.get(), encodeFrame(Kind::Send, message, data), deadline))
        return std::nullopt;
    char reply[ReplySize];
    if (!readExactly(fd.get(), reply, ReplySize, deadline))
        return std::nullopt;
    const char *in = reply;
    if (take<quint32>(in) != FrameMagic || Kind(take<quint8>(in)) != Kind::Reply)
        return std::nullopt;
    return take<qint64>(in);
}

QString SocketPathFor(const QString &caption)
{
    return userFolder() + QLatin1Char('/') + QString::fromLatin1(socketFileName(caption));
}

NamedMutex::NamedMutex(const QString &name)
{
    QString fileName = name;
    // Keeps the lock file directly in the user folder. As a result the names a/b and a_b share one
    // lock.
    fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
    m_lock = std::make_unique<QLockFile>(userFolder() + QLatin1Char('/') + fileName + QLatin1String(".lock"));
    m_lock->setStaleLockTime(0);
}

// Defined here because the header merely declares QLockFile, and unique_ptr needs the complete
// type to delete it.
NamedMutex::~NamedMutex() = default;

bool NamedMutex::tryLock()
{
    // The holder gets true again without touching the file. Otherwise there is a single attempt
    // with no waiting.
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool NamedMutex::isLocked() const
{
    return m_lock->isLocked();
}

void NamedMutex::unlock()
{
    m_lock->unlock();
}

} // namespace ipc
