#include "editor/SearchHistory.h"

#include <QComboBox>
#include <QTest>

// Searching inside the open document: the histories, the search with its
// marks, and the Find and Replace dialog.
class TestFindReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void historyKeepsTheMostRecentFirst_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("changed");
        const QStringList ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
        QTest::newRow("first text") << QStringList() << "rain" << QStringList{"rain"} << true;
        QTest::newRow("new text drops the oldest")
            << ten << "k" << QStringList{"k", "a", "b", "c", "d", "e", "f", "g", "h", "i"} << true;
        QTest::newRow("fifth swaps with the first")
            << ten << "e" << QStringList{"e", "b", "c", "d", "a", "f", "g", "h", "i", "j"} << true;
        QTest::newRow("found lower is kept as typed")
            << QStringList{"sun", "Rain"} << "RAIN" << QStringList{"RAIN", "sun"} << true;
        QTest::newRow("first in another case changes nothing")
            << QStringList{"Rain", "sun"} << "rain" << QStringList{"Rain", "sun"} << false;
    }
    void historyKeepsTheMostRecentFirst()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        QFETCH(bool, changed);
        QStringList list = before;
        QCOMPARE(AddToSearchHistory(list, text), changed);
        QCOMPARE(list, after);
    }

    // The combo shows the history afterwards and keeps the typed text, also
    // when that text matched an entry in another letter case.
    void comboFollowsTheHistory()
    {
        QComboBox combo;
        combo.setEditable(true);
        QStringList history = {"sun", "Rain"};
        combo.addItems(history);
        combo.setEditText(QStringLiteral("rain"));
        UpdateHistoryCombo(history, &combo);
        QCOMPARE(history, (QStringList{"rain", "sun"}));
        QCOMPARE(combo.count(), 2);
        QCOMPARE(combo.itemText(0), QStringLiteral("rain"));
        QCOMPARE(combo.itemText(1), QStringLiteral("sun"));
        QCOMPARE(combo.currentText(), QStringLiteral("rain"));

        combo.setEditText(QStringLiteral("snow"));
        UpdateHistoryCombo(history, &combo);
        QCOMPARE(history, (QStringList{"snow", "rain", "sun"}));
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.currentText(), QStringLiteral("snow"));
    }
};

QTEST_MAIN(TestFindReplace)
#include "tst_findreplace.moc"
