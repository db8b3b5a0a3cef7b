/*
 * Keeps the calendar's events in one vector, with a hash from record ID to position that bulk
 * loads and removals drop and the next Find rebuilds. A change marks the store dirty; outside a
 * BeginUpdate/EndUpdate pair it reports itself at once through EndUpdate, inside one a single
 * changed() follows at the end. Pointers and references handed out lead into the vector, so they
 * hold only until events are next added or removed.
 */
#include "records/SchedulerStorage.h"
#include "platform/vcl/LocalZone.h"

#include <algorithm>
#include <iterator>

TSchedulerStorage::TSchedulerStorage(QObject *parent)
    : QObject(parent)
{}

void TSchedulerStorage::BeginUpdate()
{
    m_updating = true;
}

void TSchedulerStorage::EndUpdate()
{
    // Pairs do not nest: the first EndUpdate ends the batch. Both flags are cleared before the
    // signal, so a change made by a slot is reported in its own right.
    m_updating = false;
    if (m_dirty) {
        m_dirty = false;
        Q_EMIT changed();
    }
}

void TSchedulerStorage::Clear()
{
    m_events.clear();
    m_positions.clear();
    // An empty index matches an empty store, so later Add calls can extend it without a rebuild.
    m_positionsValid = true;
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
}

void TSchedulerStorage::FullRefresh()
{
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
}

TSchedulerEvent &TSchedulerStorage::Add(TSchedulerEvent event)
{
    m_events.push_back(std::move(event));
    if (m_positionsValid && !m_positions.contains(m_events.back().RecordID))
        m_positions.insert(m_events.back().RecordID, m_events.size() - 1);
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
    return m_events.back();
}

void TSchedulerStorage::AddEvents(std::vector<TSchedulerEvent> events)
{
    if (events.empty())
        return;
    if (m_events.empty()) {
        m_events = std::move(events);
    } else {
        m_events.reserve(m_events.size() + events.size());
        std::move(events.begin(), events.end(), std::back_inserter(m_events));
    }
    m_positionsValid = false;
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
}

void TSchedulerStorage::Remove(const QString &recordId)
{
    std::erase_if(m_events, [&recordId](const TSchedulerEvent &e) { return e.RecordID == recordId; });
    // Events behind a removed one move up, which makes their noted positions wrong.
    m_positionsValid = false;
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
}

void TSchedulerStorage::Remove(const QSet<QString> &recordIds)
{
    if (recordIds.isEmpty())
        return;
    std::erase_if(m_events, [&recordIds](const TSchedulerEvent &e) { return recordIds.contains(e.RecordID); });
    m_positionsValid = false;
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
}

// Walking backwards lets the earliest duplicate overwrite the later ones: with one record at 2 and
// 5, position 2 remains.
TSchedulerEvent *TSchedulerStorage::Find(const QString &recordId)
{
    if (!m_positionsValid) {
        m_positions.clear();
        m_positions.reserve(qsizetype(m_events.size()));
        // The first event of a record is the one found.
        for (size_t i = m_events.size(); i-- > 0;)
            m_positions.insert(m_events[i].RecordID, i);
        m_positionsValid = true;
    }
    const auto found = m_positions.constFind(recordId);
    return found == m_positions.constEnd() ? nullptr : &m_events[*found];
}

bool TSchedulerStorage::passes(const TSchedulerEvent &event) const
{
    return event.OwnerID == m_ownerFilterText;
}

QList<const TSchedulerEvent *> TSchedulerStorage::GetEvents(const QDateTime &from, const QDateTime &to) const
{
    QList<const TSchedulerEvent *> found;
    // In the events' zone the comparisons need no look-up of the offset.
    const QDateTime first = vcl::ToLocalZone(from);
    const QDateTime last = vcl::ToLocalZone(to);
    // Finish is exclusive: an event from the 5th to the 6th at midnight is not found by a range
    // starting at the 6th, 00:00.
    for (const TSchedulerEvent &event : m_events)
        if (passes(event) && event.Start <= last && event.Finish > first)
            found.append(&event);
    return found;
}

QList<QDate> TSchedulerStorage::EventDays() const
{
    QList<QDate> days;
    for (const TSchedulerEvent &event : m_events)
        if (passes(event))
            days.append(event.Start.date());
    return days;
}

void TSchedulerStorage::SetOwnerFilter(qint64 ownerId)
{
    if (m_ownerFilter == ownerId)
        return;
    m_ownerFilter = ownerId;
    m_ownerFilterText = QString::number(ownerId);
    // Sent even during a batch, since the filter is no change of the events.
    Q_EMIT changed();
}
