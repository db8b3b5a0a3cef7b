#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QString>

#include <functional>

class QAction;

namespace vcl {

// Set while a message box, a standard dialog or a modal window is up.
extern bool MessageShowing;

constexpr quint32 WM_HOTKEY = 0x0312;
constexpr quint32 WM_COPYDATA = 0x004A;

// A message taken from the application's queue.
struct TMessage
{
    QObject *target = nullptr;
    quint32 msg = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
};

// A window that handles the messages addressed to it once the application
// hook has let them pass.
class MessageHandler
{
public:
    virtual ~MessageHandler() = default;
    virtual bool handleMessage(TMessage &message) = 0;
};

// The application object: title, the hooks the program installs for messages,
// for the beginning of modal dialogs and for exceptions that reach the loop,
// and the standard display of such exceptions.
class TApplication final : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title);

    // Whether the loop shows the main form by itself when it starts; the
    // program switches it off and shows its main window itself.
    bool ShowMainForm = true;
    bool MainFormOnTaskBar = true;

    // The window whose commands the hooks click.
    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    [[nodiscard]] QWidget *mainWindow() const { return m_mainWindow; }

    std::function<void(TMessage &message, bool &handled)> OnMessage;
    std::function<void(QObject *sender)> OnModalBegin;
    std::function<void(QObject *sender, const QString &message)> OnException;
    // Asked first about an exception that reached the loop: true when a
    // neighbour deals with it in its own way (a damaged diary is checked
    // instead of the engine's text being shown), and nothing is shown.
    std::function<bool(const std::exception &error)> ExceptionTaken;

    // Queues a message; the loop hands it to OnMessage, then to the target when
    // that is a MessageHandler and the hook did not handle it.
    void postMessage(QObject *target, quint32 msg, quint64 wParam = 0, qint64 lParam = 0);

    void terminate();
    [[nodiscard]] bool terminated() const { return m_terminated; }
    // While the program ends (a termination signal, the desktop's session
    // end), nobody is there to answer a question: set for the end's steps.
    void setEnding(bool ending) { m_ending = ending; }
    [[nodiscard]] bool ending() const { return m_ending; }
    // Runs the message loop until terminate() unless termination was already asked.
    int run();

    // The standard exception display: a message box with the text.
    void showException(const QString &message);
    // Routes an exception to OnException, or to the standard display.
    void handleException(QObject *sender, const QString &message);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    void dispatchMessage(TMessage message);
    // The exception was taken by ExceptionTaken or shown.
    void dealWith(QObject *sender, const std::exception &error, const QString &message);

    QString m_title;
    QPointer<QWidget> m_mainWindow;
    bool m_terminated = false;
    bool m_ending = false;
};

// The one application object, null before it exists.
[[nodiscard]] TApplication *Application();

// Clicks the command (a QAction) with this object name among the children of
// the window; false when it does not exist or is disabled.
bool ClickCommand(QObject *window, const QString &name);

// A process-wide atom for a name, as the hot-key registration uses.
[[nodiscard]] quint16 GlobalAddAtom(const QString &name);

} // namespace vcl
