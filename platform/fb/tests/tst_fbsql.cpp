/*
 * Checks how translateNamedParameters turns SQL with :name placeholders into SQL with plain
 * question marks, and which names it reports alongside. translate_data fills a table of input,
 * expected SQL and expected names; QtTest then runs translate once per row, and both parts of the
 * result are compared. Only text goes in and out, so no database is involved.
 */
#include "platform/fb/FbPrivate.h"

#include <QTest>

class TestFbSql : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translate_data();
    void translate();
};

void TestFbSql::translate_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");

    // A repeated name is not merged: :Id and :ID give two question marks and two upper-cased
    // entries, so entry n of the list belongs to question mark n.
    QTest::newRow("same name twice, any case") << "SELECT * FROM T WHERE A = :Id OR B = :ID"
                                               << "SELECT * FROM T WHERE A = ? OR B = ?" << QStringList{"ID", "ID"};
    QTest::newRow("string literal") << "SELECT ':a', 'it''s :b' FROM T WHERE X = :c"
                                    << "SELECT ':a', 'it''s :b' FROM T WHERE X = ?" << QStringList{"C"};
    QTest::newRow("quoted identifier") << "SELECT \"A:B\", \"x\"\":y\" FROM T WHERE X=:v"
                                       << "SELECT \"A:B\", \"x\"\":y\" FROM T WHERE X=?" << QStringList{"V"};
    QTest::newRow("comments") << "SELECT /* :a */ X -- :b\nFROM T WHERE X = :c"
                              << "SELECT /* :a */ X -- :b\nFROM T WHERE X = ?" << QStringList{"C"};
    QTest::newRow("q literal") << "SELECT q'{it's :a}' FROM T WHERE X = :b"
                               << "SELECT q'{it's :a}' FROM T WHERE X = ?" << QStringList{"B"};
    // A plain question mark takes a place in the list as well, with an empty name. Without it B_2$
    // would sit at index 0 instead of index 1, its real position.
    QTest::newRow("question marks and names mixed")
        << "UPDATE T SET A = ?, B = :B_2$ WHERE C = ?"
        << "UPDATE T SET A = ?, B = ? WHERE C = ?" << QStringList{QString(), "B_2$", QString()};
    QTest::newRow("colon not before a name") << "SELECT 1 FROM T WHERE A = : B"
                                             << "SELECT 1 FROM T WHERE A = : B" << QStringList{};
    QTest::newRow("procedure body keeps its variables")
        << "CREATE OR ALTER PROCEDURE P AS DECLARE X INT; BEGIN SELECT 1 FROM T INTO :X; END"
        << "CREATE OR ALTER PROCEDURE P AS DECLARE X INT; BEGIN SELECT 1 FROM T INTO :X; END" << QStringList{};
    QTest::newRow("trigger body after a comment")
        << "/* t */ RECREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END"
        << "/* t */ RECREATE TRIGGER TR FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END" << QStringList{};
    // Translation covers the header's parameter list and stops before the body. The parenthesis
    // inside the literal ':)' must not count as the end of that list.
    QTest::newRow("execute block parameters only")
        << "EXECUTE BLOCK (X INT = :X, Y VARCHAR(5) = ':)') AS BEGIN INSERT INTO T VALUES (:X); END"
        << "EXECUTE BLOCK (X INT = ?, Y VARCHAR(5) = ':)') AS BEGIN INSERT INTO T VALUES (:X); END" << QStringList{"X"};
    QTest::newRow("execute block without parameters")
        << "EXECUTE BLOCK AS DECLARE X INT; BEGIN X = :X; END"
        << "EXECUTE BLOCK AS DECLARE X INT; BEGIN X = :X; END" << QStringList{};
    QTest::newRow("unterminated literal") << "SELECT 'abc :x"
                                          << "SELECT 'abc :x" << QStringList{};
}

void TestFbSql::translate()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);

    const fb::detail::TranslatedSql result = fb::detail::translateNamedParameters(sql);
    QCOMPARE(QString::fromUtf8(result.sql), expected);
    QCOMPARE(result.names, names);
}

QTEST_APPLESS_MAIN(TestFbSql)
#include "tst_fbsql.moc"
