#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace vcl {

// SIGTERM, SIGINT and SIGHUP as an ordinary event of the main loop: the
// handler only writes the signal number into a pipe, and the loop reads it
// and emits received(). install() may be called again at any time to take
// the signals back from a library that replaced the handlers. A signal that
// the main loop has not taken up within UnansweredLimit ends the process
// (exit code 0) from a thread of its own.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds UnansweredLimit{5000};

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // (Re)installs the handlers; false when the pipe could not be made.
    bool install();
    // True while every one of the three signals is handled by this object.
    [[nodiscard]] static bool installed();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vcl
