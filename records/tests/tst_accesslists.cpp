/*
 * Checks how a change of a record's user list spreads: down into the records below, up into the
 * folders above, and not at all when hidden rows stand in the way. Each test writes rows with
 * stored lists such as "u2;\r\nu3;\r\n", picks the acting user, reloads the tree and then hands
 * nodes to the functions under test. The results are read back from the database, not from the
 * nodes. The tree has to be loaded after the rows and the rights are set, since FindTreeNodeById
 * finds only shown nodes.
 */
#include "RecordsTestEnv.h"

#include "platform/vcl/MessageBox.h"
#include "records/AccessLists.h"
#include "records/MarkerList.h"
#include "records/TreeLoading.h"

#include <QTest>

// Users: 1 SYSDBA, 2 anna (the current user in most cases), 3 ben, 4 cleo.
class TestAccessLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // An answer queued by an earlier test and not used up would otherwise be taken by the
        // first message box of this one.
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        m->addUser(4, QStringLiteral("cleo"));
    }
    void cleanup() { m.reset(); }

    void makingARestrictedFolderPublic()
    {
        m->add({10, 0, 0, QStringLiteral("top"), QStringLiteral("u2;\r\n")});
        m->add({11, 10, 0, QStringLiteral("middle"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->add({12, 11, 1, QStringLiteral("below"), QStringLiteral("u3;\r\n")});
        m->actAsUser(2);
        // actAsUser() has just switched this off. Turning it on again leaves anna as the current
        // user but shows her every row, so row 12, which names ben alone, does not block the
        // change.
        m->dm.rights.CanSeeAllUsersData = true;
        m->reload();
        // An empty list stands for everyone, which is stored as an empty Users column.
        const QStringList everyone;
        QVERIFY(SetRecordsUsers({FindTreeNodeById(QStringLiteral("11"))}, &everyone));
        QCOMPARE(users(11), QString());
        QCOMPARE(users(10), QString());                 // the folder above is opened
        QCOMPARE(users(12), QStringLiteral("u3;\r\n")); // nothing below changes
    }

    void makingAnOpenFolderPrivate()
    {
        m->add({10, 0, 0, QStringLiteral("folder")});
        m->add({11, 10, 1, QStringLiteral("open")});
        m->add({12, 10, 1, QStringLiteral("anna and ben"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->actAsUser(2);
        m->reload();
        const QStringList me{QStringLiteral("2")};
        // Making the folder private goes down the subtree: the open row 11 receives the list, and
        // row 12 loses ben and keeps anna.
        QVERIFY(SetRecordsUsers({FindTreeNodeById(QStringLiteral("10"))}, &me));
        QCOMPARE(users(10), QStringLiteral("u2;\r\n"));
        QCOMPARE(users(11), QStringLiteral("u2;\r\n"));
        QCOMPARE(users(12), QStringLiteral("u2;\r\n"));
    }

    void takingAUserOffIsRefusedOverHiddenRows()
    {
        m->add({10, 0, 0, QStringLiteral("folder"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->add({11, 10, 1, QStringLiteral("ben alone"), QStringLiteral("u3;\r\n")});
        // Row 11 names only ben, so anna's tree does not show it. Taking ben off folder 10 would
        // change a row she cannot see, and therefore the whole change is refused.
        m->actAsUser(2);
        m->reload();
        const QStringList me{QStringLiteral("2")};
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!SetRecordsUsers({FindTreeNodeById(QStringLiteral("10"))}, &me));
        QVERIFY(vcl::MessageBox::lastText().startsWith(QLatin1String("There are unaccessible objects.")));
        QCOMPARE(users(10), QStringLiteral("u2;\r\nu3;\r\n"));
    }

    void theSameListWritesOnlyTheFolder()
    {
        m->add({10, 0, 0, QStringLiteral("top"), QStringLiteral("u3;\r\n")});
        m->add({11, 10, 0, QStringLiteral("folder"), QStringLiteral("u2;\r\nu3;\r\n")});
        // Sets every stamp back to 2020, so that a row written by the call can be told by its
        // newer Modified.
        m->exec(QStringLiteral("update Diary set Modified = '2020-01-01 00:00:00'"));
        m->dm.rights.CanSeeAllUsersData = true;
        m->reload();
        const QStringList same{QStringLiteral("2"), QStringLiteral("3")};
        QVERIFY(SetRecordsUsers({FindTreeNodeById(QStringLiteral("11"))}, &same));
        QVERIFY(modified(11) > QDateTime(QDate(2025, 1, 1), QTime()));
        // The folder above names only ben, yet it keeps its old stamp: a list that changes nothing
        // is not carried upwards.
        QCOMPARE(modified(10), QDateTime(QDate(2020, 1, 1), QTime()));
    }

    void privateOnSeveralEntries()
    {
        m->add({10, 0, 0, QStringLiteral("top"), QStringLiteral("u3;\r\n")});
        m->add({11, 10, 0, QStringLiteral("folder"), QStringLiteral("u4;\r\n")});
        for (int id = 12; id <= 14; ++id)
            m->add({id, 11, 1, QStringLiteral("entry %1").arg(id)});
        m->dm.rights.CanSeeAllUsersData = true;
        m->dm.rights.CurrentUserID = QStringLiteral("2");
        m->reload();
        QList<TDiaryTreeNode *> nodes;
        // The nodes are passed in reverse order of their IDs, so the result must not depend on the
        // order of the selection.
        for (const char *id : {"14", "13", "12"})
            nodes.append(FindTreeNodeById(QLatin1String(id)));
        const QStringList me{QStringLiteral("2")};
        QDateTime stamp;
        QVERIFY(SetRecordsUsers(nodes, &me, &stamp));
        QVERIFY(stamp.isValid());
        for (int id = 12; id <= 14; ++id)
            QCOMPARE(users(id), QStringLiteral("u2;\r\n"));
        // The folders above gain the user at the end of their lists and keep those they had.
        // Without this anna could not reach her entries through folders 11 and 10.
        QCOMPARE(users(11), QStringLiteral("u4;\r\nu2;\r\n"));
        QCOMPARE(users(10), QStringLiteral("u3;\r\nu2;\r\n"));
    }

    void deletedUsersAreDropped()
    {
        // No user 9 exists, so this line names somebody who has been deleted.
        m->add({10, 0, 0, QStringLiteral("gone"), QStringLiteral("u9;\r\n")});
        m->add({11, 10, 1, QStringLiteral("entry")});
        QStringList list{QStringLiteral("untouched")};
        GetRecordUsers(10, list);
        QVERIFY(list.isEmpty());
        list = {QStringLiteral("untouched")};
        GetRecordUsers(999, list);
        // For a record that does not exist the list is left as it was, whereas for record 10 it
        // was emptied.
        QCOMPARE(list, QStringList{QStringLiteral("untouched")});
        // Going up, the stored lines decide: the folder gets the given users.
        m->dm.connection.diaryTransaction.start();
        // Judged by existing users, folder 10 would look open and need no extension. Its stored
        // line shows it as restricted, so user 3 is added, and the line of the deleted user 9
        // goes.
        ExtendAncestorUsers(10, {QStringLiteral("3")});
        m->dm.connection.diaryTransaction.commit();
        QCOMPARE(users(10), QStringLiteral("u3;\r\n"));
    }

    // Taking every user off a restricted row must not open it to everyone.
    void aRowThatLosesAllItsUsersStaysRestricted()
    {
        m->add({10, 0, 0, QStringLiteral("folder"), QStringLiteral("u2;\r\nu3;\r\n")});
        m->add({11, 10, 1, QStringLiteral("ben's"), QStringLiteral("u3;\r\n")});
        m->add({12, 10, 1, QStringLiteral("of a deleted user"), QStringLiteral("u9;\r\n")});
        m->dm.rights.CanSeeAllUsersData = true;
        m->dm.rights.CurrentUserID = QStringLiteral("2");
        m->reload();
        const QStringList me{QStringLiteral("2")};
        QVERIFY(SetRecordsUsers({FindTreeNodeById(QStringLiteral("10"))}, &me));
        // Row 11 had only ben, and nobody remains of his list after he is taken off. An empty
        // column would mean everyone, so a list that matches nobody is stored instead.
        QCOMPARE(users(11), NobodyUserList());
        QCOMPARE(users(12), QStringLiteral("u9;\r\n"));
        // Neither shows up for a user who does not see all data.
        m->actAsUser(4);
        // Cleo is in none of the lists, so she would see these rows only if they had been opened
        // to everyone.
        m->reload();
        QVERIFY(!FindTreeNodeById(QStringLiteral("11")));
        QVERIFY(!FindTreeNodeById(QStringLiteral("12")));
        m->actAsUser(2);
        m->reload();
        QVERIFY(FindTreeNodeById(QStringLiteral("10")));
        QVERIFY(!FindTreeNodeById(QStringLiteral("11")));
    }

    void checkSubtreeAccess()
    {
        m->add({10, 0, 0, QStringLiteral("folder")});
        m->add({11, 10, 0, QStringLiteral("open sub")});
        m->add({12, 11, 1, QStringLiteral("ben only"), QStringLiteral("u3;\r\n")});
        m->actAsUser(2);
        // The tree has not been reloaded since the rows were added, so the answer has to come from
        // the database. Row 12, two levels down, is hidden from anna and makes it negative.
        QVERIFY(!CheckSubtreeAccess(QStringLiteral("10")));
        const QStringList cleo{QStringLiteral("4")};
        const QStringList ben{QStringLiteral("3")};
        // With a list given, a hidden row counts only when it names one of the listed users: row
        // 12 names user 3, so the check passes for 4 and fails for 3.
        QVERIFY(CheckSubtreeAccess(QStringLiteral("10"), &cleo));
        QVERIFY(!CheckSubtreeAccess(QStringLiteral("10"), &ben));
        m->dm.rights.CanSeeAllUsersData = true;
        QVERIFY(CheckSubtreeAccess(QStringLiteral("10")));
    }

    void idBatches()
    {
        QList<qint64> ids;
        for (int i = 1; i <= 2001; ++i)
            ids.append(i);
        const QStringList batches = IdBatches(ids);
        QCOMPARE(batches.size(), 3);
        // 999 commas separate 1000 IDs, so 2001 IDs make batches of 1000, 1000 and 1.
        QCOMPARE(batches.at(0).count(QLatin1Char(',')), 999);
        QCOMPARE(batches.at(2), QStringLiteral("2001"));
        QVERIFY(IdBatches({}).isEmpty());
    }

private:
    QString users(int id)
    {
        // NULL and an empty column both read as an empty string here, so a comparison with
        // QString() accepts either.
        return m->scalar(QStringLiteral("select Users from Diary where ID = %1").arg(id)).toString();
    }
    QDateTime modified(int id)
    {
        return m->scalar(QStringLiteral("select Modified from Diary where ID = %1").arg(id)).toDateTime();
    }

    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestAccessLists)
#include "tst_accesslists.moc"
