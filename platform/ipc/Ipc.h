#pragma once

// The folder platform/ipc: the second start. One frame per connection;
// silent connections are dropped after 2 s, and an accept short of
// descriptors drops the oldest silent one and never stops the listening.
// A socket file removed while the receiver runs is made again within 2 s.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QSocketNotifier;
class QTimer;

namespace ipc {

// A posted or sent window message between running copies of the program.
struct Message
{
    quint32 msg = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
};

// The payload of a WM_COPYDATA message.
struct CopyData
{
    quint32 dwData = 0;
    QByteArray data;
};

constexpr int HandOverChars = 260;     // UTF-16 code units in the hand-over buffer
constexpr int HandOverMaxLength = 259; // characters kept of the argument, then a NUL

// The 520-byte hand-over buffer: the text cut to 259 UTF-16 code units and a NUL.
[[nodiscard]] QByteArray MakeHandOverBuffer(const QString &text);
// The text of a hand-over buffer up to its first NUL (at most 259 characters).
[[nodiscard]] QString ReadHandOverBuffer(const QByteArray &buffer);

// The receiving side: stands in for a top-level window that other copies find
// by its caption. It listens on a local socket that only this user can reach,
// named from the caption and the user id.
class MessageWindow final : public QObject
{
    Q_OBJECT

public:
    explicit MessageWindow(QString caption, QObject *parent = nullptr);
    ~MessageWindow() override;

    // Starts listening; false when another live copy already holds the caption.
    bool listen();
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] QString caption() const;

    // Called on this object's thread for each posted message.
    std::function<void(const Message &)> onPosted;
    // Called for a sent WM_COPYDATA; the sender waits for the returned result.
    std::function<qint64(quint64 senderWParam, const CopyData &)> onCopyData;

private:
    void acceptConnections();
    void stopListening();
    void listenAgain();
    void startListening();
    void checkSocketFile();
    [[nodiscard]] bool ownsSocketFile() const;
    void resume();
    bool dropOldestWaiting();

    QString m_caption;
    QString m_path;
    int m_listenFd = -1;
    QObject *m_connections;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_retry;
    QTimer *m_watch;
    // The socket file this window bound, to tell it from one put in its place.
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
};

// The sending side: a handle to another copy's window, found by caption.
// Works without an event loop or an application object (blocking calls with
// time limits), as a second start needs.
class WindowHandle final
{
public:
    // Empty optional when no copy holds a window with this caption.
    [[nodiscard]] static std::optional<WindowHandle> find(const QString &caption);

    // Queues the message and returns at once; false when it could not be
    // delivered. With a takenWithinMs above 0 it returns only once the
    // receiver has taken the message, and false when that did not happen in
    // that time (a copy that is stopped or hangs).
    bool postMessage(quint32 msg, quint64 wParam = 0, qint64 lParam = 0, int takenWithinMs = 0) const;
    // Blocks until the receiver has handled the data and returns its result;
    // empty optional on failure or when timeoutMs passes.
    [[nodiscard]] std::optional<qint64> sendCopyData(quint64 wParam, const CopyData &data, int timeoutMs = 10000) const;

private:
    explicit WindowHandle(QString socketPath);
    QString m_socketPath;
};

// The local socket path for a caption: in a user-only folder, named from the
// caption and the user id.
[[nodiscard]] QString SocketPathFor(const QString &caption);

// A named mutex as a per-user lock file. The lock is released when the object
// is destroyed or the process ends.
class NamedMutex final
{
public:
    explicit NamedMutex(const QString &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // True when this process now holds the lock; a lock left by a dead process is taken over.
    bool tryLock();
    [[nodiscard]] bool isLocked() const;
    void unlock();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace ipc
