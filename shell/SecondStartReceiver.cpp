#include "shell/SecondStartReceiver.h"

#include "platform/ipc/Ipc.h"
#include "platform/vcl/Application.h"
#include "shell/Startup.h"

TSecondStartReceiver::TSecondStartReceiver(const QString &caption, QObject *messageTarget)
    : QObject(messageTarget)
    , m_window(new ipc::MessageWindow(caption, this))
{
    m_window->onPosted = [messageTarget](const ipc::Message &message) {
        // Any process of the user can reach the socket: from outside only the
        // request to show the window passes, never Exit or another command.
        if (message.msg != ShowMainWindowMessage)
            return;
        if (auto *app = vcl::Application())
            app->postMessage(messageTarget, message.msg, message.wParam, message.lParam);
    };
    m_window->onCopyData
        = [this](quint64 senderWParam, const ipc::CopyData &data) { return ReceiveCopyData(senderWParam, data); };
}

TSecondStartReceiver::~TSecondStartReceiver() = default;

bool TSecondStartReceiver::listen()
{
    return m_window->listen();
}

bool TSecondStartReceiver::isReceiving() const
{
    return m_window->isListening();
}

qint64 TSecondStartReceiver::ReceiveCopyData(quint64 senderWParam, const ipc::CopyData &data)
{
    Q_UNUSED(senderWParam);
    // The receiver sets no result of its own; the sender only waits for it.
    if (data.dwData != 0)
        return 0;
    const QString path = ipc::ReadHandOverBuffer(data.data);
    if (OpenPath)
        OpenPath(path);
    return 0;
}
