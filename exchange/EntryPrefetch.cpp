/*
 * Reads batches of entries on a worker thread and queues them for the thread that writes the copy.
 * run() fills m_ready and next() empties it; m_mutex guards the queue, the stop flag and the
 * error, and one condition variable signals both directions. m_taken is used without the lock, so
 * next() has to be called from one thread only. After a read error the worker ends, and next()
 * throws once the batches read before it are used up.
 */
#include "exchange/EntryPrefetch.h"

#include "exchange/ExportFiles.h"
#include "platform/vcl/Exception.h"

#include <map>
#include <memory>

#include <pthread.h>

namespace {

// run() reads these columns by position, 0 to 10, so a change of their order has to be made there
// too.
QString entryQuery(qsizetype count)
{
    return QStringLiteral("Select ID, Created, Modified, Deleted, Has_Attachment, Has_Multimedia, Title, Diary_Data, "
                          "Diary_Text, Diary_Date, Category from Diary where ID IN (%1)")
        .arg(IdListPlaceholders(count));
}

} // namespace

EntryPrefetch::EntryPrefetch(fb::ConnectionParams source, QList<QList<qint64>> batches)
    : m_source(std::move(source))
    , m_batches(std::move(batches))
{
    // Without batches no thread is started, and any call of next() throws.
    if (!m_batches.isEmpty())
        m_thread = std::thread([this] { run(); });
}

EntryPrefetch::~EntryPrefetch()
{
    {
        // Setting the flag under the lock keeps the worker from missing it between its test and
        // its wait. The worker looks at it between batches, so a batch being read is finished
        // first.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<PrefetchedEntry> EntryPrefetch::next(const QList<qint64> &ids)
{
    // Checked before waiting: a wrong or surplus request fails at once and does not hang on a
    // batch that never comes.
    if (m_taken >= m_batches.size() || m_batches.at(m_taken) != ids)
        throw vcl::Exception(QStringLiteral("The entries were asked for out of their order."));
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_failed; });
    // Batches read before a failure are still handed out. If the fifth fails while the third and
    // fourth are queued, those two come first and the next call throws.
    if (m_ready.empty())
        throw vcl::Exception(m_error);
    std::vector<PrefetchedEntry> rows = std::move(m_ready.front());
    m_ready.pop_front();
    ++m_taken;
    lock.unlock();
    // Wakes a worker that is waiting for room in the queue.
    m_changed.notify_all();
    return rows;
}

void EntryPrefetch::run()
{
    pthread_setname_np(pthread_self(), "entry-prefetch");
    // An exception leaving a thread function would terminate the program, so the message is stored
    // for next() to throw on the caller's thread.
    try {
        fb::Connection connection;
        connection.open(m_source);
        fb::Transaction read(connection, fb::TransactionKind::ReadCommittedReadOnly);
        // The last batch of a folder is shorter: one statement per length.
        std::map<qsizetype, std::unique_ptr<fb::Statement>> queries;
        for (const QList<qint64> &batch : m_batches) {
            {
                std::unique_lock lock(m_mutex);
                // With 8 batches queued the worker waits; it reads the ninth once one has been
                // taken. This bounds the memory held for documents.
                m_changed.wait(lock, [this] { return m_stop || m_ready.size() < BatchesAhead; });
                if (m_stop)
                    break;
            }
            std::unique_ptr<fb::Statement> &query = queries[batch.size()];
            if (!query)
                query = std::make_unique<fb::Statement>(read, entryQuery(batch.size()));
            for (int i = 0; i < batch.size(); ++i)
                query->setParam(i, batch.at(i));
            std::vector<PrefetchedEntry> rows;
            rows.reserve(size_t(batch.size()));
            // The rows are read without the lock, so the consumer can take finished batches
            // meanwhile.
            query->open();
            while (query->next()) {
                PrefetchedEntry &row = rows.emplace_back();
                row.id = query->value(0).toLongLong();
                row.created = query->value(1);
                row.modified = query->value(2);
                row.deleted = query->value(3);
                row.hasAttachment = query->value(4).toBool();
                row.hasMultimedia = query->value(5).toBool();
                row.title = query->value(6);
                row.document = query->value(7);
                row.text = query->value(8);
                row.date = query->value(9);
                row.category = query->value(10);
            }
            // The statement is kept for the next batch of the same length and has to be closed
            // before it is bound and opened again.
            query->close();
            {
                const std::lock_guard lock(m_mutex);
                m_ready.push_back(std::move(rows));
            }
            m_changed.notify_all();
        }
        // The statements belong to the transaction and the connection, so they go before either of
        // these ends.
        queries.clear();
        read.commit();
        connection.close();
    } catch (const vcl::Exception &e) {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        m_error = e.message();
    } catch (const std::exception &e) {
        const std::lock_guard lock(m_mutex);
        m_failed = true;
        m_error = QString::fromLocal8Bit(e.what());
    }
    // After a failure no rows follow, so this wakes a waiting next() to see m_failed.
    m_changed.notify_all();
}
