#include "platform/vcl/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vcl {

namespace {

constexpr std::array<int, 3> HandledSignals{SIGTERM, SIGINT, SIGHUP};

// Only one object can own the process's handlers; its pipe ends live here so
// the handler needs nothing but a write.
int g_readEnd = -1;
int g_writeEnd = -1;

extern "C" void writeSignalNumber(int signalNumber)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending ending; losing this byte is harmless.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

bool makePipe()
{
    if (g_readEnd >= 0)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    return true;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action
    {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : HandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

bool TerminationSignals::install()
{
    if (!makePipe())
        return false;
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    }
    struct sigaction action
    {};
    action.sa_handler = &writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : HandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

bool TerminationSignals::installed()
{
    for (int signalNumber : HandledSignals) {
        struct sigaction current
        {};
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler != &writeSignalNumber)
            return false;
    }
    return true;
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(g_readEnd, &byte, 1) == 1)
        Q_EMIT received(byte);
}

} // namespace vcl
