#include "shell/PopupMenuControlsForm.h"

#include "platform/ipc/Ipc.h"
#include "shell/Startup.h"

TPopupMenuControlsFrm *PopupMenuControlsFrm = nullptr;

TPopupMenuControlsFrm::TPopupMenuControlsFrm(QWidget *parent)
    : QWidget(parent)
    , m_window(new ipc::MessageWindow(QString::fromLatin1(PopupMenuControlsCaption), this))
{
    PopupMenuControlsFrm = this;
    setObjectName(QStringLiteral("PopupMenuControlsFrm"));
    setWindowTitle(QString::fromLatin1(PopupMenuControlsCaption));
    m_window->onPosted = [this](const ipc::Message &message) {
        if (auto *app = vcl::Application())
            app->postMessage(this, message.msg, message.wParam, message.lParam);
    };
    m_window->onCopyData = [this](quint64 senderWParam, const ipc::CopyData &data) {
        return ReceiveCopyData(senderWParam, data);
    };
    m_window->listen();
}

TPopupMenuControlsFrm::~TPopupMenuControlsFrm()
{
    if (PopupMenuControlsFrm == this)
        PopupMenuControlsFrm = nullptr;
}

bool TPopupMenuControlsFrm::isReceiving() const
{
    return m_window->isListening();
}

qint64 TPopupMenuControlsFrm::ReceiveCopyData(quint64 senderWParam, const ipc::CopyData &data)
{
    Q_UNUSED(senderWParam);
    if (data.dwData != 0)
        return 0;
    const QString path = ipc::ReadHandOverBuffer(data.data);
    if (OpenDatabaseFile)
        OpenDatabaseFile(path);
    return 1;
}

bool TPopupMenuControlsFrm::handleMessage(vcl::TMessage &message)
{
    Q_UNUSED(message);
    return false;
}
