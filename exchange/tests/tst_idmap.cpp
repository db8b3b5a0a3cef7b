/*
 * Tests the map from text IDs to new numbers and the list rewriting that reads it. RemapIdList()
 * rewrites the list it is given: lines with a pair become their number and the others drop out, so
 * "4", "9", "12" ends as "40", "120". The map keeps the first number added for a text and holds
 * its pairs in the order they were added.
 */
#include "exchange/IdMap.h"

#include <QTest>

class tst_idmap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void remapIdListKeepsOrderAndDropsUnknown_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("some known") << QStringList{"4", "9", "12"} << QStringList{"40", "120"};
        QTest::newRow("order kept") << QStringList{"12", "4"} << QStringList{"120", "40"};
        QTest::newRow("text is exact") << QStringList{"04", " 4", "4 "} << QStringList{};
        QTest::newRow("empty") << QStringList{} << QStringList{};
    }
    void remapIdListKeepsOrderAndDropsUnknown()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, expected);
        IdMap map;
        map.Add(QStringLiteral("4"), 40);
        map.Add(QStringLiteral("12"), 120);
        RemapIdList(map, lines);
        QCOMPARE(lines, expected);
    }

    void firstPairWinsAndOrderIsWriteOrder()
    {
        IdMap map;
        map.Add(QStringLiteral("7"), 1);
        map.Add(QStringLiteral("3"), 2);
        // The second number for "7" is ignored: Find() still gives 1, Count() stays 2 and "3"
        // keeps index 1.
        map.Add(QStringLiteral("7"), 3);
        QCOMPARE(map.Find(QStringLiteral("7")), std::optional<qint64>(1));
        QCOMPARE(map.Count(), 2);
        QCOMPARE(map.Pairs().at(1), (std::pair<QString, qint64>(QStringLiteral("3"), 2)));
        QVERIFY(!map.Find(QStringLiteral("8")));
        map.Clear();
        QVERIFY(map.IsEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_idmap)
#include "tst_idmap.moc"
