#include "shell/StartupHandOver.h"

#include "shell/PopupMenuControlsForm.h"
#include "shell/SecondStartReceiver.h"
#include "shell/Startup.h"

TStartupHandOver::TStartupHandOver(QObject *parent)
    : QObject(parent)
    , m_receiver(new TSecondStartReceiver(QString::fromLatin1(PopupMenuControlsCaption), this))
{
    m_receiver->OpenPath = [this](const QString &path) { receivePath(path); };
}

TStartupHandOver::~TStartupHandOver() = default;

bool TStartupHandOver::listen()
{
    return m_receiver->listen();
}

bool TStartupHandOver::isReceiving() const
{
    return m_receiver->isReceiving();
}

void TStartupHandOver::forwardTo(TPopupMenuControlsFrm &panels)
{
    m_panels = &panels;
    if (!m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &TStartupHandOver::openPending, Qt::QueuedConnection);
}

void TStartupHandOver::receivePath(const QString &path)
{
    // The sender must not wait for an open that may itself ask something.
    m_pending.append(path);
    if (m_panels)
        QMetaObject::invokeMethod(this, &TStartupHandOver::openPending, Qt::QueuedConnection);
}

void TStartupHandOver::openPending()
{
    // The form may go away while an open shows a dialog.
    while (!m_pending.isEmpty() && m_panels && PopupMenuControlsFrm == m_panels) {
        const QString path = m_pending.takeFirst();
        if (m_panels->OpenDatabaseFile)
            m_panels->OpenDatabaseFile(path);
    }
}
