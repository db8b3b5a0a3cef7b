#include "platform/fb/FbPrivate.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <mutex>
#include <vector>

using Firebird::IEvents;

namespace fb {

using detail::Ref;
using detail::Status;

namespace {

constexpr char epbVersion1 = 1;

struct EventCount
{
    QByteArray name;
    qint64 count;
};

// The counts of an event parameter block: version byte, then per event its
// length, its name and a 4-byte little-endian count.
std::vector<EventCount> parseCounts(const QByteArray &block)
{
    std::vector<EventCount> counts;
    const auto *p = reinterpret_cast<const unsigned char *>(block.constData());
    const qsizetype n = block.size();
    qsizetype at = 1;
    while (at < n) {
        const int length = p[at];
        if (at + 1 + length + 4 > n)
            break;
        counts.push_back(
            {QByteArray(block.constData() + at + 1, length), detail::littleEndian(p + at + 1 + length, 4)});
        at += 1 + length + 4;
    }
    return counts;
}

} // namespace

struct EventAlerter::Private
{
    // Handed to the engine, which calls it on a thread of its own and may
    // still hold or call it for a moment after the events are cancelled.
    struct Sink final : Firebird::IEventCallbackImpl<Sink, Firebird::CheckStatusWrapper>
    {
        void addRef() override { ++refs; }
        // Owned by the alerter, never deleted through its count.
        int release() override { return --refs; }

        void eventCallbackFunction(unsigned length, const unsigned char *events) override
        {
            ++busy;
            // Nothing may escape into the engine's thread.
            try {
                if (length > 0 && events) {
                    const std::lock_guard lock(mutex);
                    if (EventAlerter *target = owner) {
                        QByteArray counts(reinterpret_cast<const char *>(events), qsizetype(length));
                        const quint64 r = round;
                        QMetaObject::invokeMethod(
                            target, [target, r, counts] { target->d->deliver(r, counts); }, Qt::QueuedConnection);
                    }
                }
            } catch (...) {}
            --busy;
        }

        void arm(EventAlerter *target, quint64 r)
        {
            const std::lock_guard lock(mutex);
            owner = target;
            round = r;
        }

        void disarm()
        {
            const std::lock_guard lock(mutex);
            owner = nullptr;
        }

        [[nodiscard]] bool idle() const { return refs.load() <= 0 && busy.load() == 0; }

        std::mutex mutex;
        EventAlerter *owner = nullptr;
        quint64 round = 0;
        std::atomic<int> refs = 0;
        std::atomic<int> busy = 0;
    };

    EventAlerter *q = nullptr;
    QPointer<Connection> connection;
    QStringList names;
    std::unique_ptr<Sink> sink = std::make_unique<Sink>();
    Ref<IEvents> events;
    QByteArray baseline;
    bool baselineKnown = false;
    bool active = false;
    quint64 round = 0;
    quint64 serial = 0;

    QByteArray initialBlock() const;
    void queue(const QByteArray &block);
    void deliver(quint64 deliveredRound, const QByteArray &counts);
    void release();
};

QByteArray EventAlerter::Private::initialBlock() const
{
    QByteArray block(1, epbVersion1);
    for (const QString &name : names) {
        const QByteArray utf8 = name.toUtf8();
        if (utf8.isEmpty() || utf8.size() > 255)
            throw Error(QStringLiteral("Invalid event name \"%1\".").arg(name));
        block.append(char(utf8.size()));
        block.append(utf8);
        block.append(4, '\0');
    }
    return block;
}

void EventAlerter::Private::queue(const QByteArray &block)
{
    Connection *c = connection;
    if (!c || !c->isConnected())
        throw Error(QStringLiteral("Not connected to a database."));
    Status status;
    IEvents *queued = c->handle()->queEvents(status.get(), sink.get(), unsigned(block.size()),
                                             reinterpret_cast<const unsigned char *>(block.constData()));
    status.check(c);
    events.reset(queued);
    serial = c->m_serial;
}

void EventAlerter::Private::deliver(quint64 deliveredRound, const QByteArray &counts)
{
    if (!active || deliveredRound != round)
        return;
    // The fired registration is used up; the empty callback its release
    // produces is ignored by the sink.
    events.reset();
    Connection *c = connection;
    if (!c || !c->isConnected() || c->m_serial != serial) {
        active = false;
        sink->disarm();
        return;
    }
    QList<QPair<QString, int>> fired;
    if (baselineKnown) {
        const std::vector<EventCount> before = parseCounts(baseline);
        for (const EventCount &now : parseCounts(counts)) {
            qint64 previous = now.count;
            for (const EventCount &old : before) {
                if (old.name == now.name)
                    previous = old.count;
            }
            if (now.count > previous)
                fired.append({QString::fromUtf8(now.name), int(now.count - previous)});
        }
    }
    baseline = counts;
    baselineKnown = true;
    try {
        queue(baseline);
    } catch (const Error &) {
        active = false;
        sink->disarm();
    }
    const QPointer<EventAlerter> guard(q);
    for (const auto &[name, count] : std::as_const(fired)) {
        Q_EMIT q->alert(name, count);
        if (!guard)
            return;
    }
}

namespace {

// Sinks the engine still held when their alerter let them go. The remote
// provider keeps its reference to the callback until the attachment is
// detached, and an engine thread may be inside a call for a moment after
// the cancel: such a sink stays alive here and is freed once nobody holds
// it, so that letting events go never waits for the engine.
template<typename Sink> class ParkedSinks
{
public:
    void park(std::unique_ptr<Sink> sink)
    {
        const std::lock_guard lock(m_mutex);
        collectLocked();
        m_sinks.push_back(std::move(sink));
    }

    void collect()
    {
        const std::lock_guard lock(m_mutex);
        collectLocked();
    }

    // At exit a sink still held stays allocated: the client library may
    // release it after this.
    ~ParkedSinks()
    {
        for (auto &sink : m_sinks) {
            if (!sink->idle())
                (void)sink.release();
        }
    }

private:
    void collectLocked()
    {
        std::erase_if(m_sinks, [](const std::unique_ptr<Sink> &sink) { return sink->idle(); });
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Sink>> m_sinks;
};

} // namespace

void EventAlerter::Private::release()
{
    static ParkedSinks<Sink> parked;
    sink->disarm();
    if (events) {
        Status status;
        events->cancel(status.get());
        // A successful cancel releases the interface.
        if (!status.failed())
            (void)events.release();
        events.reset();
    }
    if (sink->idle()) {
        parked.collect();
        return;
    }
    parked.park(std::move(sink));
    sink = std::make_unique<Sink>();
}

EventAlerter::EventAlerter(Connection &connection, QStringList names, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->connection = &connection;
    d->names = std::move(names);
    connection.m_alerters.append(this);
}

EventAlerter::~EventAlerter()
{
    stop();
    if (d->connection)
        d->connection->m_alerters.removeOne(this);
}

void EventAlerter::start()
{
    if (d->active)
        return;
    const QByteArray block = d->initialBlock();
    ++d->round;
    d->sink->arm(this, d->round);
    d->baselineKnown = false;
    try {
        d->queue(block);
    } catch (const Error &) {
        d->sink->disarm();
        throw;
    }
    d->active = true;
}

void EventAlerter::stop()
{
    if (!d->active && !d->events)
        return;
    d->active = false;
    ++d->round;
    d->release();
}

bool EventAlerter::isActive() const
{
    return d->active;
}

} // namespace fb
