/*
 * Tests the ipc channel end to end. Before every test init points the runtime folder at a fresh
 * temporary directory; the test then opens a MessageWindow on the main thread and reaches it from
 * another thread, a second process or a raw socket. Sends that wait for a reply run off the main
 * thread, because its event loop has to produce that reply. For a second process the binary starts
 * itself with a mode switch, main routes it to a child function, and the test compares the lines
 * the child prints.
 */
#include "platform/ipc/Ipc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Upper bound for waits that end as soon as their condition holds, so a high value costs time only
// when something fails.
constexpr int LongWaitMs = 30000;
// Repeats the receiver's limit, which is private to its source file. The two have to change
// together, or the boundary rows stop testing the boundary.
constexpr int MaxPayload = 64 * 1024;
// The receiver's frame magic, for hand-made frames.
constexpr quint32 Magic = 0x51434d31;

// Child modes of this binary, for what needs a second process.
int holdLockChild(const char *name)
{
    // The lock lives as long as this function. The parent ends it either by closing the input,
    // which lets the destructor release the lock, or by killing the process, which leaves the lock
    // file behind.
    ipc::NamedMutex mutex(QString::fromUtf8(name));
    std::fputs(mutex.tryLock() ? "locked\n" : "busy\n", stdout);
    // Output to a pipe is buffered, and the process goes on waiting below, so without the flush
    // the parent would not see the line.
    std::fflush(stdout);
    std::string line;
    // Blocks until the parent closes the child's input.
    while (std::getline(std::cin, line)) {}
    return 0;
}

// Runs before any application object exists, as a second start does.
int sendChild(const char *caption)
{
    const auto handle = ipc::WindowHandle::find(QString::fromUtf8(caption));
    if (!handle) {
        std::fputs("none\n", stdout);
        return 1;
    }
    const bool posted = handle->postMessage(0x8001, 5, -6);
    // The receiving test computes its result from these values: 7 * 100 + 42 = 742.
    const auto result = handle->sendCopyData(7, {42, QByteArrayLiteral("from child")});
    // Prints -1 when no reply came, so the parent can check both calls by comparing one line.
    std::printf("posted %d result %lld\n", posted ? 1 : 0, result ? static_cast<long long>(*result) : -1LL);
    std::fflush(stdout);
    return 0;
}

// Opens `count` connections that say nothing, holds them all, then ends.
int floodChild(const char *caption, int count)
{
    std::string line;
    // Waits for a line from the parent, which first lowers its own descriptor limit and then gives
    // the start signal.
    std::getline(std::cin, line);
    const QByteArray native = QFile::encodeName(ipc::SocketPathFor(QString::fromUtf8(caption)));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    std::vector<int> held;
    QElapsedTimer timer;
    timer.start();
    // Connects until the count is reached or 20 s have passed. A non-blocking connect fails while
    // the backlog is full, so the socket is closed and a new one tried 5 ms later.
    while (int(held.size()) < count && timer.elapsed() < 20000) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
            held.push_back(fd);
            continue;
        }
        ::close(fd);
        ::poll(nullptr, 0, 5);
    }
    // Printed while the connections are still open. They are then held for another half second
    // before they close.
    std::printf("connected %d\n", int(held.size()));
    std::fflush(stdout);
    ::poll(nullptr, 0, 500);
    for (const int fd : held)
        ::close(fd);
    return 0;
}

// Runs until the parent kills it, even when listening was refused, since nothing here ends the
// event loop.
int listenChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ipc::MessageWindow window(QString::fromUtf8(argv[2]));
    // Printed after listen has returned, so a parent that reads this line knows the socket is in
    // place.
    std::fputs(window.listen() ? "listening\n" : "refused\n", stdout);
    std::fflush(stdout);
    return app.exec();
}

// Builds the expected bytes by hand, low byte first, so the encoder under test is not checked
// against itself.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Builds a frame field by field in the receiver's order. Length and payload are independent, so a
// test can announce 1000 bytes and deliver three. The other fields hold fixed filler values.
QByteArray frame(quint32 magic, quint8 kind, quint32 length, const QByteArray &payload = {})
{
    QByteArray out;
    // The argument's type decides how many bytes are written, which is why the constants below are
    // cast to their exact widths.
    const auto put = [&out](auto value) {
        char bytes[sizeof(value)];
        qToLittleEndian(value, bytes);
        out.append(bytes, sizeof(value));
    };
    put(magic);
    put(kind);
    put(quint32(0x8002));
    put(quint64(1));
    put(qint64(2));
    put(quint32(3));
    put(length);
    out.append(payload);
    return out;
}

// Returns a connected blocking socket that the caller must close, or -1. It bypasses WindowHandle,
// so a test can send bytes that class would never produce.
int rawConnect(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Leaves a socket file behind with nobody listening, as a crashed copy would.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // Closing a bound socket does not delete its file, which is what makes the leftover.
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return ok && QFileInfo::exists(path);
}

// Polls in slices of up to 100 ms until the time limit. Incoming bytes are thrown away, and a read
// error, such as a reset, counts as closed just like a regular end.
bool waitForPeerClose(int fd, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    char byte;
    while (timer.elapsed() < timeoutMs) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 100) > 0) {
            const ssize_t n = ::recv(fd, &byte, 1, 0);
            if (n <= 0)
                return true;
        }
    }
    return false;
}

// The path of this test binary, so that child modes run the same code as the test.
QString childProgram()
{
    return QCoreApplication::applicationFilePath();
}

} // namespace

// QtTest calls init and cleanup around each test function and each data row, so no socket or lock
// file passes from one row to the next. Functions ending in _data supply the rows for the test of
// the same name.
class TestIpc : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void handOverBuffer_data();
    void handOverBuffer();
    void readHandOverBuffer_data();
    void readHandOverBuffer();

    void socketFolder_data();
    void socketFolder();
    void sharedFolderModeIsTightened();
    void socketFileName();

    void postMessage_data();
    void postMessage();
    void sendCopyData_data();
    void sendCopyData();
    void concurrentSendersGetTheirOwnResults();
    void sendTimesOutWhileHandlerRuns();
    void sendRefusesOversizedPayload();
    void sendEndsWhenReceiverCloses();
    void sendFromProcessWithoutApplication();

    void listenRefusedWhileCaptionHeld();
    void listenTakesOverStaleSocket_data();
    void listenTakesOverStaleSocket();
    void findWithoutListener_data();
    void findWithoutListener();
    void badFramesAreDropped_data();
    void badFramesAreDropped();
    void listensOnWhenAcceptRunsOutOfDescriptors();
    void listensAgainWhenItsSocketIsRemoved();
    void postWaitsUntilTheReceiverTookIt();

    void namedMutexInProcess();
    void namedMutexAcrossProcesses();
    void namedMutexTakesOverDeadHolder();

private:
    // Owns the temporary folder and deletes it, with whatever a test left inside, when cleanup
    // resets it.
    std::unique_ptr<QTemporaryDir> m_runtime;
    QByteArray m_savedRuntime;
    // Kept apart from the saved value, because qgetenv returns the same empty array for an unset
    // variable and an empty one.
    bool m_hadRuntime = false;
};

void TestIpc::init()
{
    m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    // The folder must have no group or other bits, or the code under test would pass over it and
    // use the shared one.
    QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

void TestIpc::cleanup()
{
    if (m_hadRuntime)
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    // Goes last, after the environment has stopped pointing at this folder.
    m_runtime.reset();
}

void TestIpc::handOverBuffer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");

    QString long300;
    for (int i = 0; i < 300; ++i)
        long300.append(QChar(u'a' + i % 26));
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The emoji takes units 258 and 259. A cut after 259 units would keep its first half, so just
    // the 258 letters are expected.
    const QString pairAtCut = QString(258, u'a') + smiley + u"tail";
    // Here the emoji takes units 257 and 258, so it fits whole and the cut falls right behind it.
    const QString pairFits = QString(257, u'a') + smiley + u"b";

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("short") << u"/home/ann/Diaries/Home.qdy"_s << u"/home/ann/Diaries/Home.qdy"_s;
    QTest::newRow("exactly 259") << QString(259, u'x') << QString(259, u'x');
    QTest::newRow("300 cut to 259") << long300 << long300.left(259);
    QTest::newRow("non-ASCII") << QString::fromUtf8("Tagebuch – Grüße 日記 ") + smiley
                               << QString::fromUtf8("Tagebuch – Grüße 日記 ") + smiley;
    QTest::newRow("pair split by the cut") << pairAtCut << QString(258, u'a');
    QTest::newRow("pair ending at the cut") << pairFits << pairFits.left(259);
}

void TestIpc::handOverBuffer()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);

    const QByteArray buffer = ipc::MakeHandOverBuffer(text);
    // The size is the same for every text: 260 units of two bytes.
    QCOMPARE(buffer.size(), 520);
    QCOMPARE(buffer.left(kept.size() * 2), utf16le(kept));
    // The rest must be zero to the end, not just one NUL behind the text.
    QCOMPARE(buffer.mid(kept.size() * 2), QByteArray(520 - kept.size() * 2, '\0'));
    QCOMPARE(ipc::ReadHandOverBuffer(buffer), kept);
}

void TestIpc::readHandOverBuffer_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    // 260 units without a NUL still give 259 characters, as the last unit is reserved for the
    // terminator.
    QTest::newRow("no NUL in 520 bytes") << utf16le(QString(260, u'A')) << QString(259, u'A');
    // Text behind the first NUL must not show up in the result.
    QTest::newRow("stops at first NUL") << utf16le(u"ab"_s) + QByteArray(2, '\0') + utf16le(u"cd"_s) << u"ab"_s;
    // Five bytes make two whole units, A and B. The single C is left over and ignored.
    QTest::newRow("odd trailing byte") << QByteArray("A\0B\0C", 5) << u"AB"_s;
}

void TestIpc::readHandOverBuffer()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QString, text);
    QCOMPARE(ipc::ReadHandOverBuffer(buffer), text);
}

void TestIpc::socketFolder_data()
{
    // "@" stands for this test's private runtime folder.
    QTest::addColumn<QString>("runtime");
    // The permissions to give the folder. With -1 the test does not create it, which the rows for
    // a missing and a relative path rely on.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("usesRuntime");

    QTest::newRow("private runtime dir") << u"@"_s << 0700 << true;
    // Mode 0750 lets the group in, which is enough to make the code fall back to the shared
    // folder.
    QTest::newRow("group-accessible") << u"@/shared"_s << 0750 << false;
    QTest::newRow("missing") << u"@/missing"_s << -1 << false;
    QTest::newRow("relative") << u"relative/run"_s << -1 << false;
    // A folder name of 90 characters, a slash and a socket name of at least 36 make 127, more than
    // a socket address holds. The folder itself is private, so its length alone causes the
    // fallback.
    QTest::newRow("too long for a socket path") << u"@/"_s + QString(90, u'd') << 0700 << false;
}

void TestIpc::socketFolder()
{
    QFETCH(QString, runtime);
    QFETCH(int, mode);
    QFETCH(bool, usesRuntime);

    runtime.replace(u'@', m_runtime->path());
    if (mode >= 0) {
        QVERIFY(QDir().mkpath(runtime));
        // Set explicitly, because the mode mkpath gives depends on the umask of the test run.
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)), 0);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    // Rows that fall back to the shared folder must not meet another run's window.
    const QString caption = u"Quillora test "_s + QString::number(QCoreApplication::applicationPid());
    const QString path = ipc::SocketPathFor(caption);
    const QString folder = QFileInfo(path).path();
    // Whatever folder was chosen, the full path must leave room for the closing NUL.
    QVERIFY2(QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path)), qPrintable(path));
    if (usesRuntime) {
        QCOMPARE(folder, runtime);
    } else {
        QCOMPARE(folder, u"/tmp/quillora-"_s + QString::number(geteuid()));
        struct stat st
        {};
        // lstat looks at the entry itself, so a symlink to a suitable folder would fail the next
        // check.
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, geteuid());
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }

    // The computed path must also work in practice: a window can bind there, and a search with the
    // same caption reaches it.
    ipc::MessageWindow window(caption);
    QVERIFY(window.listen());
    QVERIFY(ipc::WindowHandle::find(caption));
}

// Computing a socket path also repairs the folder: its mode is loosened to 0755 and must be back
// at 0700 after the next call. This works on the real shared folder, not on the temporary one.
void TestIpc::sharedFolderModeIsTightened()
{
    qunsetenv("XDG_RUNTIME_DIR");
    // This first call creates the shared folder if needed, so that the chmod below has something
    // to change.
    const QString folder = QFileInfo(ipc::SocketPathFor(u"Quillora"_s)).path();
    const QByteArray native = QFile::encodeName(folder);
    QCOMPARE(::chmod(native.constData(), 0755), 0);

    QCOMPARE(QFileInfo(ipc::SocketPathFor(u"Quillora"_s)).path(), folder);
    struct stat st
    {};
    QCOMPARE(::lstat(native.constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

void TestIpc::socketFileName()
{
    const QString name = QFileInfo(ipc::SocketPathFor(u"Quillora"_s)).fileName();
    QVERIFY(name.startsWith(u"q-"));
    QVERIFY(name.endsWith(u'-' + QString::number(geteuid())));
    // Two copies find each other only if the same caption gives the same path every time.
    QCOMPARE(ipc::SocketPathFor(u"Quillora"_s), ipc::SocketPathFor(u"Quillora"_s));
    // Upper and lower case count as different captions.
    QVERIFY(ipc::SocketPathFor(u"Quillora"_s) != ipc::SocketPathFor(u"quillora"_s));
    // The name holds a digest of fixed size, so even 10000 characters do not make it longer.
    const QString huge = QFileInfo(ipc::SocketPathFor(QString(10000, u'z'))).fileName();
    QCOMPARE(huge.size(), name.size());
}

void TestIpc::postMessage_data()
{
    QTest::addColumn<quint32>("msg");
    QTest::addColumn<quint64>("wParam");
    QTest::addColumn<qint64>("lParam");

    QTest::newRow("defaults") << quint32(0x8001) << quint64(0) << qint64(0);
    QTest::newRow("plain") << quint32(0x0400 + 17) << quint64(3) << qint64(1234);
    // The limits of all three types show that no field is narrowed or loses its sign on the way.
    QTest::newRow("extremes") << std::numeric_limits<quint32>::max() << std::numeric_limits<quint64>::max()
                              << std::numeric_limits<qint64>::min();
    QTest::newRow("negative lParam") << quint32(1) << quint64(1) << qint64(-1);
}

void TestIpc::postMessage()
{
    QFETCH(quint32, msg);
    QFETCH(quint64, wParam);
    QFETCH(qint64, lParam);

    ipc::MessageWindow window(u"Diary"_s);
    std::vector<ipc::Message> received;
    // The callback runs on this same thread, from its event loop, so a plain vector needs no lock.
    window.onPosted = [&received](const ipc::Message &m) { received.push_back(m); };
    QVERIFY(window.listen());

    const auto handle = ipc::WindowHandle::find(u"Diary"_s);
    QVERIFY(handle);
    // Posting needs no reply, so it returns while this thread's event loop is idle.
    QVERIFY(handle->postMessage(msg, wParam, lParam));
    // Still empty, because the receiver works from the event loop and nothing has run it yet. The
    // waiting comparison below does so.
    QVERIFY(received.empty());

    QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(1), LongWaitMs);
    QCOMPARE(received[0].msg, msg);
    QCOMPARE(received[0].wParam, wParam);
    QCOMPARE(received[0].lParam, lParam);
}

void TestIpc::sendCopyData_data()
{
    QTest::addColumn<quint64>("wParam");
    QTest::addColumn<quint32>("dwData");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<qint64>("result");

    // Runs through every byte value twice, so zero bytes in the middle would reveal any handling
    // as a C string.
    QByteArray binary;
    for (int i = 0; i < 512; ++i)
        binary.append(char(i));
    // Exactly the allowed size, so it must still pass. One byte more is refused in a separate
    // test.
    QByteArray largest(MaxPayload, '\0');
    for (int i = 0; i < largest.size(); ++i)
        largest[i] = char(i * 7);

    QTest::newRow("empty") << quint64(0) << quint32(0) << QByteArray() << qint64(0);
    QTest::newRow("hand-over buffer") << quint64(0x10203) << quint32(1)
                                      << ipc::MakeHandOverBuffer(u"/home/ann/Home.qdy"_s) << qint64(1);
    QTest::newRow("binary with NULs") << std::numeric_limits<quint64>::max() << std::numeric_limits<quint32>::max()
                                      << binary << qint64(-42);
    QTest::newRow("largest payload") << quint64(9) << quint32(2) << largest << std::numeric_limits<qint64>::max();
}

void TestIpc::sendCopyData()
{
    QFETCH(quint64, wParam);
    QFETCH(quint32, dwData);
    QFETCH(QByteArray, payload);
    QFETCH(qint64, result);

    ipc::MessageWindow window(u"Diary"_s);
    // Plain variables are enough for what the callback records, since the callback and the checks
    // run on the main thread. Values that cross to the sender are atomic or are read after done is
    // set.
    int calls = 0;
    quint64 seenWParam = 0;
    ipc::CopyData seen;
    std::atomic<bool> handled{false};
    window.onCopyData = [&](quint64 senderWParam, const ipc::CopyData &data) {
        ++calls;
        seenWParam = senderWParam;
        seen = data;
        // Long enough that a reply sent before the handler ran would be noticed.
        std::this_thread::sleep_for(200ms);
        handled = true;
        return result;
    };
    QVERIFY(window.listen());

    std::optional<qint64> reply;
    std::atomic<bool> handledWhenReturned{false};
    std::atomic<bool> done{false};
    // The send blocks until the reply arrives and the reply needs the main thread's event loop, so
    // the call has to sit on another thread. The thread is declared after the variables it uses,
    // so it is joined before they go away, also when a check returns early.
    std::jthread sender([&] {
        if (const auto handle = ipc::WindowHandle::find(u"Diary"_s))
            reply = handle->sendCopyData(wParam, {dwData, payload}, LongWaitMs);
        // Read as soon as the call is back. It is false if the reply overtook the handler.
        handledWhenReturned = handled.load();
        done = true;
    });

    // Waits longer than the sender's own limit, so a send that times out is reported through its
    // empty reply and not as a hanging test.
    QTRY_VERIFY_WITH_TIMEOUT(done, LongWaitMs + 5000);
    QVERIFY(handledWhenReturned);
    QCOMPARE(reply, std::optional<qint64>(result));
    QCOMPARE(calls, 1);
    QCOMPARE(seenWParam, wParam);
    QCOMPARE(seen.dwData, dwData);
    QCOMPARE(seen.data, payload);
}

void TestIpc::concurrentSendersGetTheirOwnResults()
{
    ipc::MessageWindow window(u"Diary"_s);
    window.onCopyData = [](quint64 wParam, const ipc::CopyData &data) {
        std::this_thread::sleep_for(20ms);
        // Encodes both the sender and its payload size, so a mixed-up reply shows. The sender with
        // i = 2 passes 3 and two bytes and must get 3002.
        return qint64(wParam) * 1000 + data.data.size();
    };
    QVERIFY(window.listen());

    // The handler's 20 ms pause gives the other connections time to queue up while one is being
    // served.
    constexpr int Senders = 4;
    std::optional<qint64> replies[Senders];
    std::atomic<int> finished{0};
    std::vector<std::jthread> senders;
    for (int i = 0; i < Senders; ++i) {
        senders.emplace_back([&, i] {
            if (const auto handle = ipc::WindowHandle::find(u"Diary"_s))
                replies[i] = handle->sendCopyData(quint64(i + 1), {0, QByteArray(i, 'x')}, LongWaitMs);
            ++finished;
        });
    }

    QTRY_COMPARE_WITH_TIMEOUT(finished.load(), Senders, LongWaitMs + 5000);
    // Each slot is written by one thread alone and read here after the counter shows that all of
    // them are done.
    for (int i = 0; i < Senders; ++i)
        QCOMPARE(replies[i], std::optional<qint64>((i + 1) * 1000 + i));
}

void TestIpc::sendTimesOutWhileHandlerRuns()
{
    ipc::MessageWindow window(u"Diary"_s);
    std::atomic<bool> release{false};
    int calls = 0;
    window.onCopyData = [&](quint64, const ipc::CopyData &) {
        ++calls;
        QElapsedTimer bound;
        bound.start();
        // Holds the main thread until the sender has given up. The time bound keeps a sender that
        // never returns from blocking the test for good.
        while (!release && bound.elapsed() < LongWaitMs)
            std::this_thread::sleep_for(10ms);
        return qint64(5);
    };
    QVERIFY(window.listen());

    // Starts with a value, so the empty optional checked later must come from the call itself.
    std::optional<qint64> reply{-1};
    qint64 elapsed = 0;
    std::atomic<bool> done{false};
    std::jthread sender([&] {
        const auto handle = ipc::WindowHandle::find(u"Diary"_s);
        QElapsedTimer timer;
        timer.start();
        if (handle)
            reply = handle->sendCopyData(1, {0, "late"}, 300);
        // Written before done is set, so the main thread sees the final value once it sees done.
        elapsed = timer.elapsed();
        // Lets the handler return. Its late reply then meets a closed connection.
        release = true;
        done = true;
    });

    QTRY_VERIFY_WITH_TIMEOUT(done, LongWaitMs + 5000);
    QCOMPARE(reply, std::nullopt);
    // The call must have used its 300 ms rather than failed at once; 50 ms are left for timer
    // rounding.
    QVERIFY2(elapsed >= 250, qPrintable(QString::number(elapsed)));
    // The request did reach the handler, although its sender got no result.
    QCOMPARE(calls, 1);

    // The reply to the sender that gave up goes nowhere; the window keeps serving.
    std::optional<qint64> second;
    std::atomic<bool> secondDone{false};
    std::jthread again([&] {
        if (const auto handle = ipc::WindowHandle::find(u"Diary"_s))
            second = handle->sendCopyData(2, {}, LongWaitMs);
        secondDone = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(secondDone, LongWaitMs + 5000);
    // release is still true, so this time the handler returns 5 without waiting.
    QCOMPARE(second, std::optional<qint64>(5));
}

void TestIpc::sendRefusesOversizedPayload()
{
    ipc::MessageWindow window(u"Diary"_s);
    int calls = 0;
    window.onCopyData = [&calls](quint64, const ipc::CopyData &) { return qint64(++calls); };
    QVERIFY(window.listen());

    std::optional<qint64> reply{-1};
    std::atomic<bool> done{false};
    std::jthread sender([&] {
        // One byte above the limit is refused before a connection is opened, so the receiver sees
        // nothing of the payload.
        if (const auto handle = ipc::WindowHandle::find(u"Diary"_s))
            reply = handle->sendCopyData(1, {0, QByteArray(MaxPayload + 1, 'x')}, LongWaitMs);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, LongWaitMs + 5000);
    QCOMPARE(reply, std::nullopt);
    // Runs the event loop a little longer, so that a frame sent by mistake would be delivered and
    // counted.
    QTest::qWait(200);
    QCOMPARE(calls, 0);
}

void TestIpc::sendEndsWhenReceiverCloses()
{
    // On the heap, so the test can destroy the window while the sender is still waiting.
    auto window = std::make_unique<ipc::MessageWindow>(u"Diary"_s);
    window->onCopyData = [](quint64, const ipc::CopyData &) { return qint64(1); };
    QVERIFY(window->listen());

    std::optional<qint64> reply{-1};
    qint64 elapsed = 0;
    std::atomic<bool> done{false};
    std::jthread sender([&] {
        QElapsedTimer timer;
        timer.start();
        // The sender's own limit is 120 s. Returning in under 30 s can therefore only come from
        // the closed connection.
        if (const auto handle = ipc::WindowHandle::find(u"Diary"_s))
            reply = handle->sendCopyData(1, {0, "unanswered"}, 4 * LongWaitMs);
        elapsed = timer.elapsed();
        done = true;
    });

    // Without spinning the event loop the window never reads the request; closing it
    // must release the waiting sender instead of leaving it to its time limit.
    std::this_thread::sleep_for(300ms);
    // Closing the listening socket also ends connections that still wait in its backlog, which is
    // where the sender's is.
    window.reset();
    QTRY_VERIFY_WITH_TIMEOUT(done, LongWaitMs);
    QCOMPARE(reply, std::nullopt);
    QVERIFY2(elapsed < LongWaitMs, qPrintable(QString::number(elapsed)));
}

void TestIpc::sendFromProcessWithoutApplication()
{
    ipc::MessageWindow window(u"Diary"_s);
    std::vector<ipc::Message> posted;
    std::vector<QByteArray> sent;
    window.onPosted = [&posted](const ipc::Message &m) { posted.push_back(m); };
    window.onCopyData = [&sent](quint64 wParam, const ipc::CopyData &data) {
        sent.push_back(data.data);
        return qint64(wParam * 100 + data.dwData);
    };
    QVERIFY(window.listen());

    QProcess child;
    // The child finds the window through the runtime folder it inherits from this process's
    // environment.
    child.start(childProgram(), {u"--send"_s, u"Diary"_s});
    QVERIFY(child.waitForStarted(LongWaitMs));
    // Waits with the event loop running. A blocking wait would stall, since the child needs this
    // thread for its reply.
    QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, LongWaitMs);
    QCOMPARE(child.exitCode(), 0);
    // The handler computes 7 * 100 + 42 from the child's arguments, so the printed 742 confirms
    // that both numbers arrived.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("posted 1 result 742\n"));
    QCOMPARE(sent, std::vector<QByteArray>{"from child"});
    // The data sent was handled before the child could exit, but a posted message goes through the
    // queue and gets its own wait.
    QTRY_COMPARE_WITH_TIMEOUT(posted.size(), size_t(1), LongWaitMs);
    QCOMPARE(posted[0].msg, quint32(0x8001));
    QCOMPARE(posted[0].lParam, qint64(-6));
}

void TestIpc::listensAgainWhenItsSocketIsRemoved()
{
    ipc::MessageWindow window(u"Diary"_s);
    ipc::CopyData seen;
    window.onCopyData = [&](quint64, const ipc::CopyData &data) {
        seen = data;
        return qint64(7);
    };
    QVERIFY(window.listen());
    const QString path = ipc::SocketPathFor(u"Diary"_s);
    // Removes the file alone. The window's socket stays open, yet no new sender can reach it by
    // path.
    QVERIFY(QFile::remove(path));

    // The file returns when the window's periodic check, every 2 s, notices the loss. That timer
    // needs the event loop, which this wait runs.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), LongWaitMs);
    QVERIFY(window.isListening());
    std::optional<qint64> reply;
    std::atomic<bool> done{false};
    // A full send and reply proves that the new file leads to a working socket and does not merely
    // exist.
    std::jthread sender([&] {
        if (const auto handle = ipc::WindowHandle::find(u"Diary"_s))
            reply = handle->sendCopyData(0, {0, ipc::MakeHandOverBuffer(u"/tmp/again.qlrn"_s)}, LongWaitMs);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, LongWaitMs + 5000);
    QCOMPARE(reply, std::optional<qint64>(7));
    QCOMPARE(ipc::ReadHandOverBuffer(seen.data), u"/tmp/again.qlrn"_s);
}

// A post that must be taken fails in time against a socket nobody reads (a
// stopped copy) and succeeds against a live receiver.
void TestIpc::postWaitsUntilTheReceiverTookIt()
{
    const QString caption = u"Unread"_s;
    const QByteArray path = QFile::encodeName(ipc::SocketPathFor(caption));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(path.size() < qsizetype(sizeof(address.sun_path)));
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    // Set up before bind, so the descriptor and the file are cleaned up even if one of the checks
    // below returns.
    const auto closeSocket = qScopeGuard([&] {
        ::close(fd);
        ::unlink(path.constData());
    });
    QVERIFY(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0);
    // With room in the backlog the kernel completes connections although nobody accepts them.
    // Finding the socket and writing to it both work, just as with a stopped process.
    QVERIFY(::listen(fd, 16) == 0);
    const auto unread = ipc::WindowHandle::find(caption);
    QVERIFY(unread);
    QElapsedTimer timer;
    timer.start();
    // The message fits into the socket's buffer, but the close that shows it was taken does not
    // come, so the 300 ms run out.
    QVERIFY(!unread->postMessage(0x8001, 0, 0, 300));
    // Leaves ample slack above 300 ms and still shows that the given limit applies.
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));

    ipc::MessageWindow window(u"Diary"_s);
    std::atomic<int> received{0};
    window.onPosted = [&](const ipc::Message &) { ++received; };
    QVERIFY(window.listen());
    std::atomic<bool> taken{false};
    std::atomic<bool> done{false};
    std::jthread sender([&] {
        if (const auto handle = ipc::WindowHandle::find(u"Diary"_s))
            taken = handle->postMessage(0x8001, 0, 0, LongWaitMs);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, LongWaitMs + 5000);
    QVERIFY(taken);
    // Taken does not mean handled: the receiver closes the connection first and runs the queued
    // callback afterwards.
    QTRY_COMPARE(received.load(), 1);
}

void TestIpc::listenRefusedWhileCaptionHeld()
{
    std::vector<ipc::Message> received;
    ipc::MessageWindow first(u"Diary"_s);
    first.onPosted = [&received](const ipc::Message &m) { received.push_back(m); };
    QVERIFY(first.listen());
    QVERIFY(first.isListening());

    {
        ipc::MessageWindow second(u"Diary"_s);
        // The first window is alive and its backlog answers the probe, although both windows share
        // this one thread.
        QVERIFY(!second.listen());
        // The inner scope ends here, so the refused window is destroyed too. Its clean-up must not
        // delete the socket file of the first.
        QVERIFY(!second.isListening());
    }

    // The refused copy must leave the holder reachable.
    const auto handle = ipc::WindowHandle::find(u"Diary"_s);
    QVERIFY(handle);
    QVERIFY(handle->postMessage(7));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), size_t(1), LongWaitMs);

    // A different caption gives a different path, so both windows can listen side by side.
    ipc::MessageWindow other(u"Other caption"_s);
    QVERIFY(other.listen());
}

// The two rows reach the same state by different roads: a socket closed without removing its file,
// and a real copy that was killed.
void TestIpc::listenTakesOverStaleSocket_data()
{
    QTest::addColumn<bool>("killedCopy");
    QTest::newRow("socket file without listener") << false;
    QTest::newRow("copy killed while listening") << true;
}

void TestIpc::listenTakesOverStaleSocket()
{
    QFETCH(bool, killedCopy);
    const QString path = ipc::SocketPathFor(u"Diary"_s);

    if (killedCopy) {
        QProcess child;
        child.start(childProgram(), {u"--listen"_s, u"Diary"_s});
        QVERIFY(child.waitForStarted(LongWaitMs));
        // The kill has to wait for this line; a child killed earlier might not have created its
        // socket yet.
        QVERIFY(child.waitForReadyRead(LongWaitMs));
        QCOMPARE(child.readLine(), QByteArray("listening\n"));
        // A killed process runs no destructors, so its socket file stays, as the check below
        // confirms.
        child.kill();
        QVERIFY(child.waitForFinished(LongWaitMs));
        QVERIFY(QFileInfo::exists(path));
    } else {
        QVERIFY(leaveStaleSocket(path));
    }
    // The leftover file alone must not pass for a running copy.
    QVERIFY(!ipc::WindowHandle::find(u"Diary"_s));

    ipc::MessageWindow window(u"Diary"_s);
    int calls = 0;
    window.onPosted = [&calls](const ipc::Message &) { ++calls; };
    // Here the window has to recognise the dead file, remove it and bind its own.
    QVERIFY(window.listen());
    const auto handle = ipc::WindowHandle::find(u"Diary"_s);
    QVERIFY(handle);
    QVERIFY(handle->postMessage(1));
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, LongWaitMs);
}

void TestIpc::findWithoutListener_data()
{
    QTest::addColumn<bool>("staleFile");
    QTest::newRow("no socket file") << false;
    QTest::newRow("stale socket file") << true;
}

void TestIpc::findWithoutListener()
{
    QFETCH(bool, staleFile);
    if (staleFile)
        QVERIFY(leaveStaleSocket(ipc::SocketPathFor(u"Nobody"_s)));

    QElapsedTimer timer;
    timer.start();
    QVERIFY(!ipc::WindowHandle::find(u"Nobody"_s));
    // A missing or dead socket is answered at once. Taking 2 s would mean that find had been
    // retrying toward its 3 s limit.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));

    {
        ipc::MessageWindow window(u"Nobody"_s);
        QVERIFY(window.listen());
    }
    // After the window is gone its caption must be free again, whether or not a stale file was
    // there at the start.
    QVERIFY(!ipc::WindowHandle::find(u"Nobody"_s));
}

void TestIpc::badFramesAreDropped_data()
{
    // dropped says whether the receiver must close the connection by itself, and posts says how
    // many messages must still get through.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<int>("posts");

    // 200 KB, more than a largest frame. Its first byte is 17, or 0x11, while a frame starts with
    // 0x31, so it fails at the magic number.
    QByteArray noise(200 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 17) & 0xff);
    const QByteArray validPost = frame(Magic, 1, 0);

    QTest::newRow("wrong magic") << frame(0xdeadbeef, 1, 0) << true << 0;
    QTest::newRow("unknown kind") << frame(Magic, 9, 0) << true << 0;
    // Kind 3 is valid in the protocol, but only on the way back to a sender.
    QTest::newRow("reply sent to receiver") << frame(Magic, 3, 0) << true << 0;
    // A length of 65537 is one above the limit and must be refused from the header alone, without
    // waiting for a payload.
    QTest::newRow("length over limit") << frame(Magic, 2, MaxPayload + 1) << true << 0;
    QTest::newRow("huge length") << frame(Magic, 2, 0xffffffffu) << true << 0;
    QTest::newRow("noise") << noise << true << 0;
    // The first frame counts, and the connection is closed after it, so what follows is never
    // looked at.
    QTest::newRow("post then garbage") << validPost + frame(0, 0, 0) << true << 1;
    // 10 of the 33 header bytes: nothing is wrong yet, so the receiver has to keep waiting.
    QTest::newRow("truncated header") << validPost.left(10) << false << 0;
    // The header is complete and valid, but 997 announced bytes are missing, so the handler must
    // not run.
    QTest::newRow("payload cut short") << frame(Magic, 2, 1000, "abc") << false << 0;
}

void TestIpc::badFramesAreDropped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, dropped);
    QFETCH(int, posts);

    ipc::MessageWindow window(u"Diary"_s);
    int posted = 0;
    int sent = 0;
    window.onPosted = [&posted](const ipc::Message &) { ++posted; };
    window.onCopyData = [&sent](quint64, const ipc::CopyData &) { return qint64(++sent); };
    QVERIFY(window.listen());

    const QString path = ipc::SocketPathFor(u"Diary"_s);
    std::atomic<bool> closedByReceiver{false};
    std::atomic<bool> done{false};
    std::jthread client([&] {
        const int fd = rawConnect(path);
        if (fd >= 0) {
            qsizetype written = 0;
            while (written < bytes.size()) {
                const ssize_t n = ::send(fd, bytes.constData() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
                // The receiver may close in the middle of a long write. The failed send then ends
                // the loop, and the check below still sees the close.
                if (n <= 0)
                    break;
                written += n;
            }
            // Incomplete frames are watched for 500 ms, well below the 2 s after which the
            // receiver drops a silent connection anyway.
            closedByReceiver = waitForPeerClose(fd, dropped ? LongWaitMs : 500);
            ::close(fd);
        }
        done = true;
    });

    QTRY_VERIFY_WITH_TIMEOUT(done, LongWaitMs + 5000);
    QCOMPARE(closedByReceiver.load(), dropped);

    // After the bad input the same window must still serve a regular sender.
    const auto handle = ipc::WindowHandle::find(u"Diary"_s);
    QVERIFY(handle);
    QVERIFY(handle->postMessage(1));
    // The added one is the message just posted, so a frame accepted by mistake would raise the
    // count.
    QTRY_COMPARE_WITH_TIMEOUT(posted, posts + 1, LongWaitMs);
    QCOMPARE(sent, 0);
}

void TestIpc::namedMutexInProcess()
{
    const QString lockPath = m_runtime->path() + u"/Quillora Mutex.lock"_s;
    {
        ipc::NamedMutex first(u"Quillora Mutex"_s);
        // Two objects on one name exclude each other even inside one process, so the lock belongs
        // to the object and not to the process.
        ipc::NamedMutex second(u"Quillora Mutex"_s);
        QVERIFY(first.tryLock());
        QVERIFY(first.isLocked());
        QVERIFY(QFileInfo::exists(lockPath));
        QVERIFY(!second.tryLock());
        QVERIFY(!second.isLocked());

        first.unlock();
        QVERIFY(!first.isLocked());
        QVERIFY(second.tryLock());
        // Having released the lock gives the first object no claim to it while the second holds
        // it.
        QVERIFY(!first.tryLock());
    }
    // The second object still held the lock when the scope ended, so its destructor must have
    // released it and removed the file.
    QVERIFY(!QFileInfo::exists(lockPath));

    ipc::NamedMutex third(u"Quillora Mutex"_s);
    QVERIFY(third.tryLock());
}

void TestIpc::namedMutexAcrossProcesses()
{
    ipc::NamedMutex mutex(u"Quillora Mutex"_s);
    QVERIFY(mutex.tryLock());

    QProcess blocked;
    blocked.start(childProgram(), {u"--hold-lock"_s, u"Quillora Mutex"_s});
    QVERIFY(blocked.waitForStarted(LongWaitMs));
    QVERIFY(blocked.waitForReadyRead(LongWaitMs));
    // The child answers right away instead of waiting, because tryLock makes a single attempt.
    QCOMPARE(blocked.readLine(), QByteArray("busy\n"));
    // The end of input finishes the child's reading loop.
    blocked.closeWriteChannel();
    QVERIFY(blocked.waitForFinished(LongWaitMs));

    mutex.unlock();
    // The same child mode now gets the lock, which shows that unlock takes effect across
    // processes.
    QProcess holder;
    holder.start(childProgram(), {u"--hold-lock"_s, u"Quillora Mutex"_s});
    QVERIFY(holder.waitForStarted(LongWaitMs));
    QVERIFY(holder.waitForReadyRead(LongWaitMs));
    QCOMPARE(holder.readLine(), QByteArray("locked\n"));
    QVERIFY(!mutex.tryLock());

    holder.closeWriteChannel();
    // The child has to be gone before the next attempt, as its lock is released when its function
    // returns.
    QVERIFY(holder.waitForFinished(LongWaitMs));
    QVERIFY(mutex.tryLock());
}

void TestIpc::namedMutexTakesOverDeadHolder()
{
    QProcess holder;
    holder.start(childProgram(), {u"--hold-lock"_s, u"Quillora Mutex"_s});
    QVERIFY(holder.waitForStarted(LongWaitMs));
    QVERIFY(holder.waitForReadyRead(LongWaitMs));
    QCOMPARE(holder.readLine(), QByteArray("locked\n"));

    ipc::NamedMutex mutex(u"Quillora Mutex"_s);
    // As long as the holder lives the lock must stand, so the takeover below can be put down to
    // its death.
    QVERIFY(!mutex.tryLock());
    holder.kill();
    QVERIFY(holder.waitForFinished(LongWaitMs));
    // Shows that the lock file was left behind, so the next call really has to take over a dead
    // process's lock.
    QVERIFY(QFileInfo::exists(m_runtime->path() + u"/Quillora Mutex.lock"_s));
    QVERIFY(mutex.tryLock());
}

// A flood of connections that say nothing, with fewer descriptors than
// connections: an accept fails on the way, the window goes on listening, and
// a real second start after the flood is served.
void TestIpc::listensOnWhenAcceptRunsOutOfDescriptors()
{
    ipc::MessageWindow window(u"Diary"_s);
    std::vector<QByteArray> sent;
    window.onCopyData = [&sent](quint64, const ipc::CopyData &data) {
        sent.push_back(data.data);
        return qint64(742);
    };
    QVERIFY(window.listen());

    QProcess flood;
    // Started before the limit is lowered, because creating the process needs descriptors here and
    // the child would inherit the lower limit.
    flood.start(childProgram(), {u"--flood"_s, u"Diary"_s, u"300"_s});
    QVERIFY(flood.waitForStarted(LongWaitMs));

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The open descriptors of this process, as Linux lists them. The count is the base for a limit
    // that leaves a small, known reserve.
    const auto openNow = QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    rlimit lowered = saved;
    // Room for about 24 more descriptors against 300 connections, so accept must run short on the
    // way.
    lowered.rlim_cur = rlim_t(openNow + 24);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    {
        // Puts the old limit back when the block is left, also after a failed check, so that later
        // processes and tests can open files again.
        const auto restore = qScopeGuard([&saved] { ::setrlimit(RLIMIT_NOFILE, &saved); });
        flood.write("go\n");
        QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QProcess::NotRunning, LongWaitMs);
        // All 300 get through only because the receiver keeps making room by dropping silent
        // connections.
        QCOMPARE(flood.readAllStandardOutput(), QByteArray("connected 300\n"));
        QVERIFY(window.isListening());
    }

    QProcess child;
    child.start(childProgram(), {u"--send"_s, u"Diary"_s});
    QVERIFY(child.waitForStarted(LongWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, LongWaitMs);
    // The handler here returns a fixed 742, so the line matches what the child prints in the other
    // test.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("posted 1 result 742\n"));
    QCOMPARE(sent, std::vector<QByteArray>{"from child"});
}

// Child modes are handled before an application object exists. The sending mode depends on that,
// since it shows that WindowHandle works without one.
int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--hold-lock") == 0)
        return holdLockChild(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--send") == 0)
        return sendChild(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "--flood") == 0)
        return floodChild(argv[2], std::atoi(argv[3]));
    if (argc >= 3 && std::strcmp(argv[1], "--listen") == 0)
        return listenChild(argc, argv);

    QCoreApplication app(argc, argv);
    TestIpc test;
    // Tells QtTest where this source file is, as the macro that generates main would otherwise do.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ipc.moc"
