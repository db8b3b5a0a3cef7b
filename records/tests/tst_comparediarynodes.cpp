/*
 * Checks the ordering of tree nodes and of captions against tables of expected results. Each row
 * of a data slot names two operands and the sign that comparing them must give; the slot of the
 * same name without the suffix fetches the row, builds the operands and compares. Nodes are
 * written as short strings, which fill() unpacks into real node objects. No database or window is
 * set up here, so rows stay independent of each other.
 */
#include "records/DiaryView.h"

#include <QTest>

namespace {

// These values travel through the test table as int. None matches none of the three sort flags, so
// it stands for an order with no sort chosen.
enum Sort { Title, Date, Manual, None };

// Expects at least four parts, since at() does not tolerate an index out of range; "-" must
// therefore be caught before the call. With a fifth part it is the day in March 2026: "e:1:b:1:3"
// gives 3 March at midnight, while a folder's date stays unset.
void fill(TDiaryTreeNode &node, const QString &description)
{
    // "f:<id>:<caption>:<sortNo>" or "e:<id>:<caption>:<sortNo>:<day>"; "-" has no data.
    const QStringList parts = description.split(QLatin1Char(':'));
    node.Data.Kind = parts.at(0) == QLatin1String("e") ? 1 : 0;
    node.Data.ID = parts.at(1).toInt();
    node.Caption = parts.at(2);
    node.Data.SortNo = parts.at(3).toInt();
    if (parts.size() > 4)
        node.Data.Date = QDateTime(QDate(2026, 3, parts.at(4).toInt()), QTime());
}

} // namespace

class TestCompareDiaryNodes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void compare_data()
    {
        QTest::addColumn<QString>("node1");
        QTest::addColumn<QString>("node2");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<int>("sign");
        QTest::newRow("bin after a folder, title") << "f:-1:Deleted Items:0"
                                                   << "f:5:Zoo:9" << int(Title) << false << 1;
        // The operands are swapped here and the order is descending, yet the folder still comes
        // first: the direction does not move the bin to the top.
        QTest::newRow("bin after a folder, descending") << "f:5:Zoo:9"
                                                        << "f:-1:Deleted Items:0" << int(Title) << true << -1;
        QTest::newRow("bin after a folder, manual") << "f:-1:A:0"
                                                    << "f:5:B:99" << int(Manual) << false << 1;
        QTest::newRow("bin after a folder, no sort") << "f:-1:A:0"
                                                     << "f:5:B:9" << int(None) << false << 1;
        // Shows case folding: "apple" precedes "Banana" only because a and b compare as the same
        // case. By raw codes "a" (97) would follow "B" (66).
        QTest::newRow("folders by title") << "f:1:apple:9"
                                          << "f:2:Banana:1" << int(Title) << false << -1;
        QTest::newRow("folders by title, descending") << "f:1:apple:9"
                                                      << "f:2:Banana:1" << int(Title) << true << 1;
        // Folders fall back to their captions when entries are sorted by date, and the descending
        // flag is not applied to them.
        QTest::newRow("folders under date: caption ascending") << "f:1:apple:9"
                                                               << "f:2:Banana:1" << int(Date) << true << -1;
        QTest::newRow("folders manual") << "f:1:apple:9"
                                        << "f:2:Banana:1" << int(Manual) << false << 1;
        QTest::newRow("folders manual, descending changes nothing") << "f:1:a:9"
                                                                    << "f:2:b:1" << int(Manual) << true << 1;
        QTest::newRow("folders, no sort") << "f:1:a:9"
                                          << "f:2:b:1" << int(None) << false << 0;
        QTest::newRow("folder before entry") << "f:1:z:9"
                                             << "e:2:a:1:1" << int(Title) << true << -1;
        // The kind is decided before the bin rule: even the node with ID -1 precedes an entry.
        QTest::newRow("entry after folder") << "e:2:a:1:1"
                                            << "f:-1:z:9" << int(Manual) << false << 1;
        QTest::newRow("entries by title") << "e:1:b:1:1"
                                          << "e:2:a:2:2" << int(Title) << false << 1;
        QTest::newRow("entries by title, descending") << "e:1:b:1:1"
                                                      << "e:2:a:2:2" << int(Title) << true << -1;
        QTest::newRow("entries by date") << "e:1:b:1:3"
                                         << "e:2:a:2:2" << int(Date) << false << 1;
        QTest::newRow("entries by date, descending") << "e:1:b:1:3"
                                                     << "e:2:a:2:2" << int(Date) << true << -1;
        // Equal dates give 0 although captions and sort numbers differ, so there is no second key.
        QTest::newRow("entries same date") << "e:1:b:1:3"
                                           << "e:2:a:2:3" << int(Date) << false << 0;
        QTest::newRow("entries manual, descending changes nothing") << "e:1:b:1:3"
                                                                    << "e:2:a:2:2" << int(Manual) << true << -1;
        QTest::newRow("entries, no sort") << "e:1:b:1:3"
                                          << "e:2:a:2:2" << int(None) << false << 0;
        // A null node compares as equal instead of being dereferenced.
        QTest::newRow("missing data") << "-"
                                      << "e:2:a:2:2" << int(Title) << false << 0;
    }
    // Only the first operand may be "-"; the second one is passed to fill() unchecked.
    void compare()
    {
        QFETCH(QString, node1);
        QFETCH(QString, node2);
        QFETCH(int, sort);
        QFETCH(bool, descending);
        QFETCH(int, sign);
        TDiaryTreeNode a;
        TDiaryTreeNode b;
        const bool missing = node1 == QLatin1String("-");
        if (!missing)
            fill(a, node1);
        fill(b, node2);
        // At most one of the first three flags is set. Date with descending, for instance, gives
        // false, true, false, true.
        const DiarySortOrder order{sort == Title, sort == Date, sort == Manual, descending};
        const int result = CompareDiaryNodes(missing ? nullptr : &a, &b, order);
        // Reduces the result to -1, 0 or 1, so the rows fix the direction but not the size of the
        // number returned.
        QCOMPARE((result > 0) - (result < 0), sign);
    }

    void captions_data()
    {
        QTest::addColumn<QString>("caption1");
        QTest::addColumn<QString>("caption2");
        QTest::addColumn<int>("sign");
        QTest::newRow("a to z fold") << "apple"
                                     << "APPLE" << 0;
        // After folding, the shorter caption is a prefix of the longer one and sorts first.
        QTest::newRow("prefix first") << "App"
                                      << "apple" << -1;
        QTest::newRow("empty first") << ""
                                     << "a" << -1;
        // "_" (95) lies between the capitals and the small letters: only
        // a-z fold, so "_" sorts after "A" and after a folded "a".
        QTest::newRow("underscore after folded letters") << "_x"
                                                         << "ax" << 1;
        // U+00E9 (233) and U+00C9 (201) are compared by code, so the small letter comes second.
        QTest::newRow("other letters do not fold") << QStringLiteral("\u00e9") << QStringLiteral("\u00c9") << 1;
        QTest::newRow("digits before letters") << "9"
                                               << "a" << -1;
    }
    void captions()
    {
        QFETCH(QString, caption1);
        QFETCH(QString, caption2);
        QFETCH(int, sign);
        const int result = CompareCaptions(caption1, caption2);
        QCOMPARE((result > 0) - (result < 0), sign);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it for Q_OBJECT
// to link.
QTEST_MAIN(TestCompareDiaryNodes)
#include "tst_comparediarynodes.moc"
