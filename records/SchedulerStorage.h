#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

// One all-day event of the calendar per entry shown in the tree.
struct TSchedulerEvent
{
    QDateTime Start;
    QDateTime Finish;
    bool AllDay = true;
    bool Reminder = false;
    QString RecordID;
    QString OwnerID;
    QString Category; // bare category IDs, CR LF after each
};

// The calendar's event store; the filter shows only the events of one folder.
class TSchedulerStorage final : public QObject
{
    Q_OBJECT

public:
    explicit TSchedulerStorage(QObject *parent = nullptr);

    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // The events changed in place: the calendar marks its days again.
    void FullRefresh();
    TSchedulerEvent &Add(TSchedulerEvent event);
    // Room for this many events, before a load adds them one by one.
    void Reserve(int count) { m_events.reserve(size_t(count)); }
    void Remove(const QString &recordId);
    // Removes the events of all these records in one pass.
    void Remove(const QSet<QString> &recordIds);
    [[nodiscard]] int EventCount() const { return int(m_events.size()); }
    [[nodiscard]] const TSchedulerEvent &Event(int i) const { return m_events.at(size_t(i)); }
    [[nodiscard]] TSchedulerEvent *Find(const QString &recordId);
    // Events that pass the filter and overlap [from, to].
    [[nodiscard]] QList<const TSchedulerEvent *> GetEvents(const QDateTime &from, const QDateTime &to) const;
    // The days of the events that pass the filter.
    [[nodiscard]] QList<QDate> EventDays() const;

    // Rejects every event whose owner differs from this folder ID.
    void SetOwnerFilter(qint64 ownerId);
    [[nodiscard]] qint64 OwnerFilter() const { return m_ownerFilter; }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] bool passes(const TSchedulerEvent &event) const;

    std::vector<TSchedulerEvent> m_events;
    // Record ID -> position of its first event; rebuilt on the first look-up
    // after events were removed.
    QHash<QString, size_t> m_positions;
    bool m_positionsValid = false;
    qint64 m_ownerFilter = -1;
    QString m_ownerFilterText = QStringLiteral("-1");
    bool m_updating = false;
    bool m_dirty = false;
};
