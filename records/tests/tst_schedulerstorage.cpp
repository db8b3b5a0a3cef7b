/*
 * Checks that a batch of events added to TSchedulerStorage keeps its order, is found by record ID
 * and passes the owner filter, with one changed notice for the whole batch. One data-driven test
 * runs through rows that vary what the store holds beforehand, whether an update is open and how
 * large the batch is. The helpers build one-day events and read back the stored order.
 */
#include "records/SchedulerStorage.h"

#include <QSignalSpy>
#include <QTest>

namespace {

TSchedulerEvent makeEvent(const QString &recordId, const QString &ownerId, int day)
{
    TSchedulerEvent e;
    e.Start = QDateTime(QDate(2026, 3, day), QTime(0, 0));
    e.Finish = e.Start.addDays(1);
    e.RecordID = recordId;
    e.OwnerID = ownerId;
    return e;
}

QStringList recordIds(const TSchedulerStorage &storage)
{
    QStringList ids;
    for (int i = 0; i < storage.EventCount(); ++i)
        ids.append(storage.Event(i).RecordID);
    return ids;
}

} // namespace

class TestSchedulerStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void batchAddKeepsOrderLookUpAndNotice_data()
    {
        QTest::addColumn<bool>("existingEvent");
        QTest::addColumn<bool>("inUpdate");
        QTest::addColumn<int>("batchSize");
        QTest::newRow("into an empty store") << false << false << 3;
        QTest::newRow("after an event added alone") << true << false << 3;
        QTest::newRow("inside an update") << true << true << 3;
        QTest::newRow("an empty batch") << true << false << 0;
    }
    void batchAddKeepsOrderLookUpAndNotice()
    {
        QFETCH(bool, existingEvent);
        QFETCH(bool, inUpdate);
        QFETCH(int, batchSize);
        TSchedulerStorage storage;
        QStringList expected;
        if (existingEvent) {
            storage.Add(makeEvent(QStringLiteral("5"), QStringLiteral("10"), 1));
            // The look-up is in use before the batch comes.
            QVERIFY(storage.Find(QStringLiteral("5")));
            expected.append(QStringLiteral("5"));
        }
        std::vector<TSchedulerEvent> batch;
        for (int i = 0; i < batchSize; ++i) {
            batch.push_back(makeEvent(QString::number(20 + i), QStringLiteral("10"), 2 + i));
            expected.append(QString::number(20 + i));
        }
        // A record with a second event: the first one is the one found.
        if (batchSize > 0) {
            // The second event of 20 has another owner (11) and day 9, so the checks below can
            // tell which of the two Find gave. An empty batch does not get it and so stays empty.
            batch.push_back(makeEvent(QStringLiteral("20"), QStringLiteral("11"), 9));
            expected.append(QStringLiteral("20"));
        }
        // The spy starts after the single Add, so that event's own notice is not counted.
        QSignalSpy changed(&storage, &TSchedulerStorage::changed);
        if (inUpdate)
            storage.BeginUpdate();
        storage.AddEvents(std::move(batch));
        // An open update holds the notice back until EndUpdate; an empty batch changes nothing and
        // gives none.
        QCOMPARE(changed.size(), inUpdate || batchSize == 0 ? 0 : 1);
        if (inUpdate) {
            storage.EndUpdate();
            QCOMPARE(changed.size(), 1);
        }
        QCOMPARE(recordIds(storage), expected);
        if (existingEvent)
            QCOMPARE(storage.Find(QStringLiteral("5"))->Start.date(), QDate(2026, 3, 1));
        if (batchSize > 0) {
            QCOMPARE(storage.Find(QStringLiteral("20"))->OwnerID, QStringLiteral("10"));
            // With three events the last one is 22 on day 2 + 2 = 4, that is 1 + batchSize.
            QCOMPARE(storage.Find(QString::number(20 + batchSize - 1))->Start.date(), QDate(2026, 3, 1 + batchSize));
        }
        QVERIFY(!storage.Find(QStringLiteral("99")));
        // The folder filter sees the batch's events like any other.
        storage.SetOwnerFilter(10);
        // With the earlier event and a batch of three, owner 10 has days 1, 2, 3 and 4; day 9
        // belongs to owner 11 and is filtered out.
        QCOMPARE(storage.EventDays().size(), (existingEvent ? 1 : 0) + batchSize);
        // An event added alone after the batch is found as well.
        storage.Add(makeEvent(QStringLiteral("30"), QStringLiteral("10"), 20));
        QCOMPARE(storage.Find(QStringLiteral("30"))->Start.date(), QDate(2026, 3, 20));
    }
};

QTEST_GUILESS_MAIN(TestSchedulerStorage)
#include "tst_schedulerstorage.moc"
