// The dates read from the names of imported files: every layout, the
// century of two-digit years and the names that hold no date.

#include "exchange/ImportFiles.h"

#include <QTest>

class TestImportDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutNames()
    {
        // The index of a name is the layout number DateFromFileName() takes: 1 reads YYYY-MM-DD
        // and 7 reads YYYYMMDD in the rows below. Reordering the list therefore changes what those
        // numbers select.
        const QStringList names = DateLayoutNames();
        QCOMPARE(names.size(), DateLayoutCount);
        QCOMPARE(names.first(), QStringLiteral("Do not detect date"));
        QCOMPARE(names.at(1), QStringLiteral("YYYY-MM-DD"));
        QCOMPARE(names.at(7), QStringLiteral("YYYYMMDD"));
        QCOMPARE(names.last(), QStringLiteral("MMDDYY"));
    }

    void dates_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        const QDate none;
        const QDate march7(2021, 3, 7);
        // Layout 0 returns the day passed in and ignores the name, even where the name holds a
        // readable date.
        QTest::newRow("no detection: today") << 0 << "2021-03-07.rtf" << Today;
        QTest::newRow("no detection of a name without digits") << 0 << "notes.txt" << Today;
        QTest::newRow("YYYY-MM-DD") << 1 << "2021-03-07.rtf" << march7;
        QTest::newRow("text after the date") << 1 << "2021-03-07 notes.rtf" << march7;
        QTest::newRow("separators are not read") << 1 << "2021.03.07.rtf" << march7;
        QTest::newRow("blanks around the name") << 1 << " \t2021-03-07.rtf \n" << march7;
        QTest::newRow("DD-MM-YYYY") << 2 << "07-03-2021.htm" << march7;
        QTest::newRow("MM-DD-YYYY") << 3 << "03-07-2021.htm" << march7;
        QTest::newRow("YY-MM-DD, this century") << 4 << "17-05-03.txt" << QDate(2017, 5, 3);
        QTest::newRow("YY-MM-DD, last century") << 4 << "95-05-03.txt" << QDate(1995, 5, 3);
        // With today in 2026 the limit for two-digit years is 2036: 36 is exactly ten years ahead
        // and stays 2036, while 37 would be eleven ahead and becomes 1937.
        QTest::newRow("ten years ahead stays in this century") << 4 << "36-01-02.txt" << QDate(2036, 1, 2);
        QTest::newRow("eleven years ahead goes back a century") << 4 << "37-01-02.txt" << QDate(1937, 1, 2);
        QTest::newRow("DD-MM-YY") << 5 << "03-05-17.txt" << QDate(2017, 5, 3);
        QTest::newRow("MM-DD-YY") << 6 << "05-03-17.txt" << QDate(2017, 5, 3);
        QTest::newRow("YYYYMMDD") << 7 << "20210307.rtf" << march7;
        QTest::newRow("DDMMYYYY") << 8 << "07032021.rtf" << march7;
        QTest::newRow("MMDDYYYY") << 9 << "03072021.rtf" << march7;
        QTest::newRow("YYMMDD") << 10 << "210307.rtf" << march7;
        QTest::newRow("DDMMYY") << 11 << "070321.rtf" << march7;
        QTest::newRow("MMDDYY") << 12 << "030721.rtf" << march7;
        // A year below 100 in a four-digit part goes through the same century rule: 0021 counts as
        // 21 and gives 2021.
        QTest::newRow("four digits starting 00 get a century") << 1 << "0021-03-07.rtf" << march7;
        // From here on a null QDate is expected: the name or the layout number gives no date, and
        // today is not put in its place.
        QTest::newRow("30 February") << 1 << "2021-02-30.rtf" << none;
        QTest::newRow("month 13") << 1 << "2021-13-01.rtf" << none;
        QTest::newRow("day 0") << 7 << "20210300.rtf" << none;
        QTest::newRow("too short for the layout") << 7 << "21-3-7.rtf" << none;
        QTest::newRow("name ends inside a part") << 1 << "2021-03" << none;
        QTest::newRow("letters in a part") << 1 << "2021-0a-07.rtf" << none;
        // The month part is the two characters "-3". A plain number conversion would accept them
        // as minus three, so the digits have to be checked one by one.
        QTest::newRow("a sign is no digit") << 1 << "2021--3-07.rtf" << none;
        QTest::newRow("empty name") << 1 << "" << none;
        QTest::newRow("no layout chosen") << -1 << "2021-03-07.rtf" << none;
        // DateLayoutCount is one past the last valid index.
        QTest::newRow("layout past the list") << DateLayoutCount << "2021-03-07.rtf" << none;
    }

    void dates()
    {
        QFETCH(int, layout);
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QCOMPARE(DateFromFileName(name, layout, Today), date);
    }

    // The century follows the year of "today", not the year of the build.
    void centuryMovesWithToday()
    {
        // In 2030 the limit is 2040, so 40 stays in this century; a year earlier the limit is 2039
        // and 40 falls back to 1940.
        QCOMPARE(DateFromFileName(QStringLiteral("40-01-02"), 4, QDate(2030, 6, 1)), QDate(2040, 1, 2));
        QCOMPARE(DateFromFileName(QStringLiteral("40-01-02"), 4, QDate(2029, 6, 1)), QDate(1940, 1, 2));
    }

private:
    // Fixed, because the century rows depend on the limit of 2036 and would change their result
    // with the real date.
    const QDate Today = QDate(2026, 6, 15);
};

QTEST_GUILESS_MAIN(TestImportDates)
#include "tst_importdates.moc"
