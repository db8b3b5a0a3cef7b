#pragma once

#include "platform/vcl/Application.h"

#include <QWidget>

#include <functional>

namespace ipc {
class MessageWindow;
struct CopyData;
}

// The hidden form that holds the shared drop-down panels. Its fixed caption is
// how a second start finds the running copy; it receives that start's path.
class TPopupMenuControlsFrm final : public QWidget, public vcl::MessageHandler
{
    Q_OBJECT

public:
    explicit TPopupMenuControlsFrm(QWidget *parent = nullptr);
    ~TPopupMenuControlsFrm() override;

    // False when another copy already listens under the caption.
    [[nodiscard]] bool isReceiving() const;

    // A path received from a second start; returns the message result.
    qint64 ReceiveCopyData(quint64 senderWParam, const ipc::CopyData &data);

    bool handleMessage(vcl::TMessage &message) override;

    // Where a received path goes: the data module's OpenDatabaseFile.
    std::function<void(const QString &path)> OpenDatabaseFile;

private:
    ipc::MessageWindow *m_window;
};

extern TPopupMenuControlsFrm *PopupMenuControlsFrm;
