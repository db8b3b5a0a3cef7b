/*
 * Runs the program's event loop and gives errors and posted messages one way through it. A message
 * posted for an object waits in the Qt event queue, is offered to OnMessage and, if not handled
 * there, goes to the target's own handler. Exceptions from messages and from ordinary events meet
 * in dealWith, where ExceptionTaken may claim them before OnException or a message box reports
 * them. The application object registers itself on construction, so Application() gives null
 * before that and after its destruction.
 */
#include "platform/vcl/Application.h"

#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"

#include <QAction>
#include <QHash>
#include <QWidget>

namespace vcl {

bool MessageShowing = false;

namespace {
TApplication *g_application = nullptr;
}

TApplication *Application()
{
    return g_application;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    g_application = this;
    // The program ends by terminate(), never because its last window closed:
    // the main window may hide to the tray.
    setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication()
{
    g_application = nullptr;
}

void TApplication::setTitle(const QString &title)
{
    m_title = title;
    setApplicationDisplayName(title);
}

void TApplication::postMessage(QObject *target, quint32 msg, quint64 wParam, qint64 lParam)
{
    // The raw pointer may dangle by the time the message is delivered. The guard becomes null when
    // the target dies, and hadTarget tells that case, which drops the message, from one posted
    // without a target, which still reaches OnMessage.
    TMessage message{target, msg, wParam, lParam};
    QPointer<QObject> guard(target);
    QMetaObject::invokeMethod(
        this,
        [this, message, guard, hadTarget = target != nullptr]() mutable {
            if (hadTarget && !guard)
                return;
            dispatchMessage(message);
        },
        Qt::QueuedConnection);
}

void TApplication::dispatchMessage(TMessage message)
{
    // Catching here rather than in notify keeps the message's target as the sender of the error.
    // Exception must come before std::exception, its base, or its own message text would not be
    // used.
    try {
        bool handled = false;
        if (OnMessage)
            OnMessage(message, handled);
        if (!handled)
            if (auto *handler = dynamic_cast<MessageHandler *>(message.target))
                handler->handleMessage(message);
    } catch (const Exception &e) {
        dealWith(message.target, e, e.message());
    } catch (const std::exception &e) {
        dealWith(message.target, e, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        handleException(message.target, QString());
    }
}

void TApplication::terminate()
{
    // quit() has no effect before the event loop runs, so the flag makes a later run() return 0 at
    // once.
    m_terminated = true;
    quit();
}

int TApplication::run()
{
    if (m_terminated)
        return 0;
    return exec();
}

void TApplication::showException(const QString &message)
{
    MessageBox::show(message, MsgIcon::Error, MsgButtons::Ok);
}

void TApplication::handleException(QObject *sender, const QString &message)
{
    if (OnException)
        OnException(sender, message);
    else
        showException(message);
}

void TApplication::dealWith(QObject *sender, const std::exception &error, const QString &message)
{
    if (ExceptionTaken && ExceptionTaken(error))
        return;
    handleException(sender, message);
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Runs before the event is delivered, so OnModalBegin is called ahead of the dialog's own show
    // handling. Child widgets and windows that are not modal are passed over.
    if (event->type() == QEvent::Show && OnModalBegin && receiver->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(receiver);
        if (widget->isWindow() && widget->isModal())
            OnModalBegin(widget);
    }
    // No exception may unwind through the event loop.
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &e) {
        dealWith(receiver, e, e.message());
    } catch (const std::exception &e) {
        dealWith(receiver, e, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        handleException(receiver, QString());
    }
    return false;
}

// Finds the action by object name at any depth below the window. True means it was triggered; a
// missing window, an unknown name or a disabled action gives false.
bool ClickCommand(QObject *window, const QString &name)
{
    if (!window)
        return false;
    auto *action = window->findChild<QAction *>(name);
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

quint16 GlobalAddAtom(const QString &name)
{
    // String atoms live in 0xC000..0xFFFF; equal names (any case) share one.
    static QHash<QString, quint16> atoms;
    const QString key = name.toCaseFolded();
    auto it = atoms.constFind(key);
    if (it != atoms.constEnd())
        return *it;
    // Entries are not removed, so the size gives the next number: the first name gets 0xC000, the
    // second 0xC001, and a repeat in other case returns the stored one.
    const auto atom = static_cast<quint16>(0xC000 + atoms.size());
    atoms.insert(key, atom);
    return atom;
}

} // namespace vcl
