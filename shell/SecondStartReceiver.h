#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace ipc {
class MessageWindow;
struct CopyData;
} // namespace ipc

// Listens under a fixed caption for a second start of the program: the show
// request (8041) it posts is queued for `messageTarget` (which also owns the
// receiver), any other posted message is dropped, and the path it sends goes
// to OpenPath.
class TSecondStartReceiver final : public QObject
{
public:
    TSecondStartReceiver(const QString &caption, QObject *messageTarget);
    ~TSecondStartReceiver() override;

    // Starts listening; false when another copy already listens under the caption.
    bool listen();
    // False when another copy already listens under the caption.
    [[nodiscard]] bool isReceiving() const;

    // A path received from a second start; returns the message result.
    qint64 ReceiveCopyData(quint64 senderWParam, const ipc::CopyData &data);

    std::function<void(const QString &path)> OpenPath;

private:
    ipc::MessageWindow *m_window;
};
