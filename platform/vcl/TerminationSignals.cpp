#include "platform/vcl/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace vcl {

namespace {

constexpr std::array<int, 3> HandledSignals{SIGTERM, SIGINT, SIGHUP};

// Only one object can own the process's handlers; its pipe ends live here so
// the handler needs nothing but a write.
int g_readEnd = -1;
int g_writeEnd = -1;

// Signals that arrived, and how many of them the main loop has taken up; the
// watcher ends the process when the loop leaves one unanswered too long.
std::atomic<unsigned> g_arrived{0};
std::atomic<unsigned> g_takenUp{0};
sem_t g_arrival;
static_assert(std::atomic<unsigned>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void writeSignalNumber(int signalNumber)
{
    const int saved = errno;
    g_arrived.fetch_add(1);
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending ending; losing this byte is harmless.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    sem_post(&g_arrival);
    errno = saved;
}

// A main loop that is held (a step that never returns to it) never reads
// the pipe, and the ending that the signal asks for never starts: after the
// limit the process ends here, with what was saved kept. The unsaved text
// belongs to the held main thread and cannot be read safely from this one.
void watchUnanswered()
{
    for (;;) {
        while (sem_wait(&g_arrival) != 0) {
            if (errno != EINTR)
                return;
        }
        const unsigned arrived = g_arrived.load();
        const auto deadline = std::chrono::steady_clock::now() + TerminationSignals::UnansweredLimit;
        auto unanswered = [arrived] { return int(arrived - g_takenUp.load()) > 0; };
        while (unanswered() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (unanswered()) {
            std::fputs("Ending: the main loop did not take up the termination signal in time.\n", stderr);
            ::_exit(0);
        }
    }
}

bool makePipe()
{
    if (g_readEnd >= 0)
        return true;
    if (sem_init(&g_arrival, 0, 0) != 0)
        return false;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    std::thread(watchUnanswered).detach();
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
    g_takenUp.store(g_arrived.load());
    unsigned char byte = 0;
    while (::read(g_readEnd, &byte, 1) == 1)
        Q_EMIT received(byte);
}

} // namespace vcl
