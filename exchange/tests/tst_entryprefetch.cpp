// The entries of a copy read ahead on an attachment of their own: batches in
// the order asked for with every column, a read that fails reported for the
// batch it failed in, and a copy that stops early not kept waiting.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "exchange/EntryPrefetch.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Exception.h"
#include "tests/support/RecordRows.h"

#include <QTest>

// Qt Test runs init before each test and cleanup after it, so the tests share no rows and each
// reader starts on a freshly made diary of 250 entries.
class TestEntryPrefetch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<DiaryTestEnv>();
        path = env->path(QStringLiteral("source.qlrn"));
        QVERIFY(env->dm->CreateDatabase(QString(), QString(), path, true));
        fb::Connection db;
        db.open(env->dm->connection.LocalParams(path));
        // The title carries the ID, so a row can be checked against its own ID. Entries 50, 100,
        // 150, 200 and 250 are marked deleted; entry 7 alone has a category, stored with its line
        // break.
        for (int id = 1; id <= 250; ++id)
            InsertRecord(db,
                         {id,
                          0,
                          1,
                          QStringLiteral("entry %1").arg(id),
                          {},
                          id % 50 == 0,
                          {},
                          id == 7 ? QStringLiteral("c3;\r\n") : QString()});
        Exec(db, QStringLiteral("UPDATE Diary SET Has_Attachment = TRUE, Diary_Text = 'text of 7' where ID = 7"));
    }
    void cleanup() { env.reset(); }

    void batchesInTheirOrder()
    {
        QList<QList<qint64>> batches;
        // Counts down in steps of 100: 250 to 151, 150 to 51, then 50 to 1, where std::max stops
        // at 0 instead of -50. The last of the three batches is thus shorter.
        for (int first = 250; first > 0; first -= 100) {
            QList<qint64> batch;
            for (int id = first; id > std::max(0, first - 100); --id)
                batch.append(id);
            batches.append(batch);
        }
        batches.append(QList<qint64>{7, 999}); // an ID that is gone meanwhile gives no row
        EntryPrefetch prefetch(env->dm->connection.LocalParams(path), batches);
        QList<qint64> seen;
        for (const QList<qint64> &batch : std::as_const(batches)) {
            const std::vector<PrefetchedEntry> rows = prefetch.next(batch);
            QList<qint64> ids;
            for (const PrefetchedEntry &row : rows)
                ids.append(row.id);
            // Rows are compared sorted, so the order inside a batch is left open; what is fixed is
            // that a call to next gets the rows of its own batch.
            std::sort(ids.begin(), ids.end());
            QList<qint64> expected = batch;
            expected.removeAll(999);
            std::sort(expected.begin(), expected.end());
            QCOMPARE(ids, expected);
            seen += ids;
            for (const PrefetchedEntry &row : rows) {
                QCOMPARE(row.title.toString(), QStringLiteral("entry %1").arg(row.id));
                QCOMPARE(!row.deleted.isNull(), row.id % 50 == 0);
                QCOMPARE(row.hasAttachment, row.id == 7);
                QCOMPARE(row.category.toString(), row.id == 7 ? QStringLiteral("c3;\r\n") : QString());
                if (row.id == 7)
                    QCOMPARE(row.text.toString(), QStringLiteral("text of 7"));
            }
        }
        // 250 entries once, plus entry 7 a second time from the last batch.
        QCOMPARE(seen.size(), 251);
        // The list is used up, so a further request has to throw instead of waiting for a batch
        // that will not come.
        QVERIFY_THROWS_EXCEPTION(vcl::Exception, (void)prefetch.next({1}));
    }

    void failedReadIsReported()
    {
        // No diary was created under this name, so attaching fails. The constructor stands outside
        // the try: the error has to come out of next.
        fb::ConnectionParams gone = env->dm->connection.LocalParams(env->path(QStringLiteral("missing.qlrn")));
        EntryPrefetch prefetch(gone, {{1, 2}, {3}});
        QString message;
        try {
            (void)prefetch.next({1, 2});
        } catch (const vcl::Exception &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QLatin1String("missing.qlrn")), qPrintable(message));
    }

    void stoppedCopyIsNotKeptWaiting()
    {
        QList<QList<qint64>> batches;
        // More batches than the reader may hold ready, so it cannot finish after one is taken. i %
        // 250 + 1 keeps the IDs within the diary: 249 gives 250, 250 gives 1 again.
        for (int i = 0; i < 4 * EntryPrefetch::BatchesAhead; ++i)
            batches.append(QList<qint64>{qint64(i % 250 + 1)});
        auto prefetch = std::make_unique<EntryPrefetch>(env->dm->connection.LocalParams(path), batches);
        QCOMPARE(prefetch->next(batches.at(0)).size(), size_t(1));
        prefetch.reset(); // the reader waits for room: it must stop instead
    }

private:
    std::unique_ptr<DiaryTestEnv> env;
    QString path;
};

QTEST_MAIN(TestEntryPrefetch)
#include "tst_entryprefetch.moc"
