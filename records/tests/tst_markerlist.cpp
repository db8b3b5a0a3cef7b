/*
 * Tests the marker lists, text with one marker such as "u2;" on each line, and what is derived
 * from them. The functions work on values alone, without a database or a window, so the test runs
 * without a GUI application. Reading and writing come first, then the search for one marker, then
 * the access kind, which depends on the stored text, the existing users and the current user
 * together. The last test covers the SQL text built from IDs.
 */
#include "platform/vcl/Exception.h"
#include "records/MarkerList.h"

#include <QTest>

class TestMarkerList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reading accepts CR LF, LF or CR as line end, and the last line may have none. The letter
    // before the number is not part of the result: c3 and c4 give 3 and 4.
    void writingAndReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("CR LF after each") << QStringLiteral("u1;\r\nu22;\r\n") << QStringList{"1", "22"};
        QTest::newRow("LF only") << QStringLiteral("u1;\nu22;") << QStringList{"1", "22"};
        QTest::newRow("CR only") << QStringLiteral("c3;\rc4;\r") << QStringList{"3", "4"};
    }
    void writingAndReading()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        QCOMPARE(ReadMarkerList(text), ids);
        // Whatever line ends the text came with, writing its IDs and reading them again must give
        // the same list. The check below fixes the written form: CR LF after each marker, the last
        // one included.
        QCOMPARE(ReadMarkerList(WriteMarkerList(QLatin1Char('u'), ids)), ids);
        QCOMPARE(WriteMarkerList(QLatin1Char('u'), {"1", "22"}), QStringLiteral("u1;\r\nu22;\r\n"));
    }

    // In memory a marker matches one line exactly: u1 is not in u11 or u21, c2 not in c12.
    void markersMatchWholeLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("found");
        QTest::newRow("u1 in u11, u21") << QStringLiteral("u11;\r\nu21;\r\n") << QStringLiteral("u1;") << false;
        QTest::newRow("u1 in u1, u21") << QStringLiteral("u21;\r\nu1;\r\n") << QStringLiteral("u1;") << true;
        QTest::newRow("c2 in c12") << QStringLiteral("c12;\r\n") << QStringLiteral("c2;") << false;
        QTest::newRow("c2 in c2") << QStringLiteral("c12;\r\nc2;\r\n") << QStringLiteral("c2;") << true;
        QTest::newRow("empty") << QString() << QStringLiteral("u1;") << false;
    }
    void markersMatchWholeLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, marker);
        QFETCH(bool, found);
        QCOMPARE(MarkerListHas(text, marker), found);
    }

    void accessKinds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("kind");
        // Users 1, 2 and 3 exist; the current user is 2.
        QTest::newRow("empty is public") << QString() << int(AccessPublic);
        QTest::newRow("the current user alone") << QStringLiteral("u2;\r\n") << int(AccessPrivate);
        QTest::newRow("another user alone") << QStringLiteral("u3;\r\n") << int(AccessSelectedUsers);
        QTest::newRow("two of three") << QStringLiteral("u2;\r\nu3;\r\n") << int(AccessSelectedUsers);
        // A list that names each existing user restricts nobody, so it counts as public just like
        // an empty one.
        QTest::newRow("every user") << QStringLiteral("u1;\r\nu2;\r\nu3;\r\n") << int(AccessPublic);
        // As many markers as users, but not every user: a marker written twice
        // names its user once.
        QTest::newRow("a repeated marker") << QStringLiteral("u2;\r\nu2;\r\nu3;\r\n") << int(AccessSelectedUsers);
        // Four markers for three users: the lines reduce to the set 1, 2, 3, which is everyone.
        // Comparing the number of lines with the number of users would get this row wrong, and the
        // one before it as well.
        QTest::newRow("every user, one twice") << QStringLiteral("u3;\r\nu1;\r\nu2;\r\nu3;\r\n") << int(AccessPublic);
        QTest::newRow("a deleted user is dropped") << QStringLiteral("u2;\r\nu9;\r\n") << int(AccessPrivate);
        // "Private" compares the set as "Public" does: the current user named
        // twice is still the current user alone.
        QTest::newRow("the current user twice") << QStringLiteral("u2;\r\nu2;\r\n") << int(AccessPrivate);
        QTest::newRow("the current user twice, LF only") << QStringLiteral("u2;\nu2;") << int(AccessPrivate);
        QTest::newRow("the current user twice around a deleted one")
            << QStringLiteral("u2;\r\nu9;\r\nu2;\r\n") << int(AccessPrivate);
        QTest::newRow("another user twice") << QStringLiteral("u3;\r\nu3;\r\n") << int(AccessSelectedUsers);
        QTest::newRow("the current user twice and another")
            << QStringLiteral("u2;\r\nu2;\r\nu3;\r\n") << int(AccessSelectedUsers);
        QTest::newRow("another, then the current user twice")
            << QStringLiteral("u1;\r\nu2;\r\nu2;\r\n") << int(AccessSelectedUsers);
        // A restricted row whose users are all gone is not open to everyone.
        QTest::newRow("only deleted users") << QStringLiteral("u9;\r\n") << int(AccessSelectedUsers);
        // The list that stands for nobody must read as restricted, although it names no existing
        // user; createFolder relies on this when a parent's users are all gone.
        QTest::newRow("nobody") << NobodyUserList() << int(AccessSelectedUsers);
    }
    void accessKinds()
    {
        QFETCH(QString, stored);
        QFETCH(int, kind);
        const UserListItems users{
            {QStringLiteral("SYSDBA"), 1}, {QStringLiteral("anna"), 2}, {QStringLiteral("ben"), 3}};
        // Reading drops the IDs of users who do not exist, so both "u9;" and an empty text give an
        // empty list here. The stored text is therefore asked separately whether it is restricted;
        // without that, a row for deleted users only would look public.
        const QStringList ids = ReadUserList(stored, users);
        QCOMPARE(int(AccessKindOf(ids, QStringLiteral("2"), users, IsRestrictedList(stored))), kind);
    }

    void idsJoinedIntoSqlAreNumbers()
    {
        // The result is the number itself, without the leading space. Negative IDs must pass
        // because "Deleted Items" has the ID -1. Text that is not wholly a number raises an
        // exception, so it does not reach a statement.
        QCOMPARE(SqlId(QStringLiteral(" 42")), QStringLiteral("42"));
        QCOMPARE(SqlId(QStringLiteral("-1")), QStringLiteral("-1"));
        QVERIFY_THROWS_EXCEPTION(vcl::Exception, SqlId(QStringLiteral("1' or '1'='1")));
        // Null and empty lists are both open to everyone. The letter and the semicolon bound the
        // number on both sides, so a search for 'u7;' does not match 'u17;' or 'u70;'.
        QCOMPARE(VisibleToUserCondition(QStringLiteral("7")),
                 QStringLiteral("Users IS NULL or Users = '' or Users CONTAINING 'u7;'"));
    }
};

QTEST_GUILESS_MAIN(TestMarkerList)
#include "tst_markerlist.moc"
