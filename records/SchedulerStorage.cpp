#include "records/SchedulerStorage.h"

#include <algorithm>

TSchedulerStorage::TSchedulerStorage(QObject *parent)
    : QObject(parent)
{}

void TSchedulerStorage::BeginUpdate()
{
    m_updating = true;
}

void TSchedulerStorage::EndUpdate()
{
    m_updating = false;
    if (m_dirty) {
        m_dirty = false;
        Q_EMIT changed();
    }
}

void TSchedulerStorage::Clear()
{
    m_events.clear();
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
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
    return m_events.back();
}

void TSchedulerStorage::Remove(const QString &recordId)
{
    std::erase_if(m_events, [&recordId](const TSchedulerEvent &e) { return e.RecordID == recordId; });
    m_dirty = true;
    if (!m_updating)
        EndUpdate();
}

TSchedulerEvent *TSchedulerStorage::Find(const QString &recordId)
{
    for (TSchedulerEvent &event : m_events)
        if (event.RecordID == recordId)
            return &event;
    return nullptr;
}

bool TSchedulerStorage::passes(const TSchedulerEvent &event) const
{
    return event.OwnerID == m_ownerFilterText;
}

QList<const TSchedulerEvent *> TSchedulerStorage::GetEvents(const QDateTime &from, const QDateTime &to) const
{
    QList<const TSchedulerEvent *> found;
    for (const TSchedulerEvent &event : m_events)
        if (passes(event) && event.Start <= to && event.Finish > from)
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

void TSchedulerStorage::SetOwnerFilter(int ownerId)
{
    if (m_ownerFilter == ownerId)
        return;
    m_ownerFilter = ownerId;
    m_ownerFilterText = QString::number(ownerId);
    Q_EMIT changed();
}
