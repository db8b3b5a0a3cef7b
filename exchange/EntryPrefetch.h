#pragma once

#include "platform/fb/Fb.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The columns of one entry as the copy into another diary takes them.
struct PrefetchedEntry
{
    qint64 id = 0;
    QVariant created;
    QVariant modified;
    QVariant deleted;
    bool hasAttachment = false;
    bool hasMultimedia = false;
    QVariant title;
    QVariant document;
    QVariant text;
    QVariant date;
    QVariant category;
};

// Reads the entries of a copy ahead of the writes, on a thread and an
// attachment of its own, so that reading the source diary and writing the
// new one go on at the same time. The batches are read in the order given
// and handed out in that order; each holds the rows as the engine returns
// them for its IN list. At most a few batches are held ahead.
class EntryPrefetch final
{
public:
    EntryPrefetch(fb::ConnectionParams source, QList<QList<qint64>> batches);
    ~EntryPrefetch(); // stops the reads and waits for them
    EntryPrefetch(const EntryPrefetch &) = delete;
    EntryPrefetch &operator=(const EntryPrefetch &) = delete;

    // The rows of the next batch, which must be `ids`; waits for them. A read
    // that failed throws its message here, for the batch it failed in.
    [[nodiscard]] std::vector<PrefetchedEntry> next(const QList<qint64> &ids);

    static constexpr int BatchesAhead = 8;

private:
    void run();

    fb::ConnectionParams m_source;
    const QList<QList<qint64>> m_batches;
    qsizetype m_taken = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<PrefetchedEntry>> m_ready;
    bool m_stop = false;
    bool m_failed = false;
    QString m_error;
    std::thread m_thread;
};
