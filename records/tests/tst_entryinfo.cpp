/*
 * Checks reading the details of a single entry and changing the categories of many entries at
 * once. ReadEntryInfo is tested straight against the rows, while SetEntriesCategories takes tree
 * nodes, so its tests reload first and look the nodes up by ID. A change of categories has to
 * reach the database, the calendar, the tree under the active filter and the state of the open
 * entry, and the tests look at each of these.
 */
#include "RecordsTestEnv.h"

#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "records/EntryInfo.h"
#include "records/MarkerList.h"
#include "records/TreeLoading.h"

#include <QLabel>
#include <QTest>

// Users: 1 SYSDBA (the current user), 2 anna, 3 ben.
class TestEntryInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
    }
    void cleanup() { m.reset(); }

    void information()
    {
        m->add({10, 0, 0, QStringLiteral("Trips")});
        // No user has the ID 99, so it plays the part of a removed one.
        m->exec(QStringLiteral("update DIARY set CREATED_BY = 2, MODIFIED_BY = 99 where ID = 10"));
        const QDateTime day(QDate(2026, 3, 5), QTime());
        m->add({11, -1, 1, QString(), QStringLiteral("u2;\r\nu99;\r\n"), true, {}, {}, day});
        m->exec(QStringLiteral("update DIARY set CREATED_BY = NULL, MODIFIED_BY = 3, DELETED_BY = 3 where ID = 11"));

        const std::optional<TEntryInfo> folder = ReadEntryInfo(QStringLiteral("10"));
        QVERIFY(folder);
        QVERIFY(folder->IsFolder);
        QCOMPARE(folder->Title, QStringLiteral("Trips"));
        QCOMPARE(folder->CreatedBy, std::optional<QString>(QStringLiteral("anna")));
        // A removed user is an empty name, told apart from an empty column.
        QCOMPARE(folder->ModifiedBy, std::optional<QString>(QString()));
        QVERIFY(!folder->Created.isEmpty());
        QVERIFY(!folder->InRecycleBin);
        QVERIFY(folder->Deleted.isEmpty());
        QVERIFY(!folder->DeletedBy);
        QVERIFY(folder->AllUsers);
        QVERIFY(folder->Users.isEmpty());

        const std::optional<TEntryInfo> entry = ReadEntryInfo(QStringLiteral("11"));
        QVERIFY(entry);
        QVERIFY(!entry->IsFolder);
        // The entry was stored without a title, so the caption built from its date stands in.
        QCOMPARE(entry->Title, EntryDateCaption(day));
        QVERIFY(!entry->CreatedBy);
        QCOMPARE(entry->ModifiedBy, std::optional<QString>(QStringLiteral("ben")));
        QVERIFY(entry->InRecycleBin);
        QVERIFY(!entry->Deleted.isEmpty());
        QCOMPARE(entry->DeletedBy, std::optional<QString>(QStringLiteral("ben")));
        QVERIFY(!entry->AllUsers);
        // Users keep the order of the access text, and the unknown 99 stays in the list as an
        // empty name.
        QCOMPARE(entry->Users, (QStringList{QStringLiteral("anna"), QString()}));

        // 77 has no row, and neither have the root and the bin. Text that is not a plain number
        // gives nothing, even when it begins with an existing ID, as 11 does here. The second
        // argument of QVERIFY2 names the failing input.
        for (const char *none : {"77", "0", "-1", "", "11 or 1=1"})
            QVERIFY2(!ReadEntryInfo(QLatin1String(none)), none);
    }

    // Three batches of at most 1000 IDs, one transaction: a lock on a row of
    // the last batch leaves every entry as it was.
    void manyEntriesInOneTransaction()
    {
        m->add({10, 0, 0, QStringLiteral("many")});
        // Creates entries 1000 to 3499 within a single statement, with the loop counter as sort
        // number.
        m->exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < 2500) DO BEGIN "
            "INSERT INTO Diary (ID, Owner_ID, \"TYPE\", Title, Diary_Date, Sort_No, Created, Modified, Diary_Text) "
            "VALUES (1000 + :i, 10, 1, 'e', TIMESTAMP '2026-03-01 00:00:00', :i, TIMESTAMP '2026-01-01 10:00:00', "
            "TIMESTAMP '2026-01-01 10:00:00', 'words'); i = i + 1; END END"));
        m->reload();
        QList<TDiaryTreeNode *> nodes;
        for (int id = 1000; id < 3500; ++id)
            nodes.append(FindTreeNodeById(QString::number(id)));
        // The nodes are handed on as pointers, so a row that failed to load has to be noticed
        // here.
        QVERIFY(!nodes.contains(nullptr));

        {
            fb::Connection other;
            other.open(m->dm.connection.LocalParams(m->path));
            fb::Transaction holder(other, fb::TransactionKind::Snapshot);
            holder.start();
            // A second connection changes the row and does not commit, which keeps it locked. 3400
            // falls among the last 500 entries, so two full batches come before the one that meets
            // the lock.
            fb::Statement lock(holder, QStringLiteral("update DIARY set TITLE = 'Mine' where ID = 3400"));
            lock.execute();
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            QVERIFY(!SetEntriesCategories(nodes, {QStringLiteral("5")}));
            QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Cannot save entry.")));
            // The failed call has to end its transaction too, or the next attempt would start
            // inside it.
            QVERIFY(!m->dm.connection.diaryTransaction.isActive());
            // Gives up the lock, so that the same change can succeed below.
            holder.rollback();
        }
        // A NULL category does not satisfy the comparison, so the count covers rows with a written
        // text; zero means that the first two batches were undone.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from DIARY where CATEGORY <> ''")).toInt(), 0);
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from DIARY where MODIFIED_BY IS NOT NULL")).toInt(), 0);

        // One second of slack, in case the stored time is less precise than the clock.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(SetEntriesCategories(nodes, {QStringLiteral("5"), QStringLiteral("2")}));
        // The text keeps the order of the list, 5 before 2. MODIFIED_BY is the current user, 1.
        QCOMPARE(
            m->scalar(QStringLiteral("select count(*) from DIARY where CATEGORY = 'c5;' || ascii_char(13) || "
                                     "ascii_char(10) || 'c2;' || ascii_char(13) || ascii_char(10) and MODIFIED_BY = 1"))
                .toInt(),
            2500);
        // One time stamp serves all three batches.
        QCOMPARE(m->scalar(QStringLiteral("select count(distinct MODIFIED) from DIARY where ID >= 1000")).toInt(), 1);
        QVERIFY(m->scalar(QStringLiteral("select MODIFIED from DIARY where ID = 3499")).toDateTime() >= before);
        // The document and its text are not touched.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from DIARY where DIARY_TEXT = 'words'")).toInt(), 2500);
        // The calendar keeps its own form: bare IDs, one to a line, without the c and the
        // semicolon of the stored text.
        QCOMPARE(m->view.calendarStorage.Find(QStringLiteral("2000"))->Category, QStringLiteral("5\r\n2\r\n"));
    }

    // Only the open entry's own state follows the change; an empty list
    // writes an empty text.
    void openEntryState()
    {
        m->add({10, 0, 0, QStringLiteral("f")});
        m->add({11, 10, 1, QStringLiteral("open"), {}, false, {}, QStringLiteral("c4;\r\n")});
        m->add({12, 10, 1, QStringLiteral("other")});
        m->reload(QStringLiteral("11"));
        QLabel modified;
        // The view finds the label by this name, so it is set before the label is registered.
        modified.setObjectName(QStringLiteral("Label5"));
        m->view.RegisterControl(&modified);
        m->view.CurrentEntryID = QStringLiteral("11");
        m->view.EntryCategories = {QStringLiteral("4")};
        const QDateTime stamp = m->view.EntryModifiedTime;

        // The changed entry is not the open one, so the three values checked next have to stay as
        // they were.
        QVERIFY(SetEntriesCategories({FindTreeNodeById(QStringLiteral("12"))}, {QStringLiteral("6")}));
        QCOMPARE(m->view.EntryCategories, QStringList{"4"});
        QCOMPARE(m->view.EntryModifiedTime, stamp);
        QVERIFY(modified.text().isEmpty());

        QVERIFY(SetEntriesCategories({FindTreeNodeById(QStringLiteral("11"))}, {}));
        QVERIFY(m->view.EntryCategories.isEmpty());
        QVERIFY(m->view.EntryModifiedTime.isValid() && m->view.EntryModifiedTime != stamp);
        QVERIFY(modified.text().startsWith(QStringLiteral("Modified: ")));
        QCOMPARE(m->scalar(QStringLiteral("select CATEGORY from DIARY where ID = 11")).toString(), QString());
        QCOMPARE(m->view.calendarStorage.Find(QStringLiteral("11"))->Category, QString());
    }

    // Categories that the active filter excludes take the entry out of the
    // tree and the calendar at once.
    void filteredOut()
    {
        m->add({10, 0, 0, QStringLiteral("f")});
        m->add({11, 10, 1, QStringLiteral("a"), {}, false, {}, QStringLiteral("c7;\r\n")});
        m->add({12, 10, 1, QStringLiteral("b"), {}, false, {}, QStringLiteral("c7;\r\n")});
        m->dm.categories.filter = {QStringLiteral("7")};
        m->reload(QStringLiteral("11"));
        m->view.CurrentEntryID = QStringLiteral("11");
        m->view.EntryCategories = {QStringLiteral("7")};
        // The new category 8 does not match the filter 7. The node is removed during the call, so
        // it is looked up again by ID and no pointer to it is kept.
        QVERIFY(SetEntriesCategories({FindTreeNodeById(QStringLiteral("11"))}, {QStringLiteral("8")}));
        QVERIFY(!FindTreeNodeById(QStringLiteral("11")));
        QVERIFY(!m->view.calendarStorage.Find(QStringLiteral("11")));
        QVERIFY(FindTreeNodeById(QStringLiteral("12")));
        // The entry is gone from view but not from the diary: its row holds the new category.
        QCOMPARE(m->scalar(QStringLiteral("select CATEGORY from DIARY where ID = 11")).toString(),
                 QStringLiteral("c8;\r\n"));
        // With "No Category" in the filter an empty list stays shown.
        m->dm.categories.filter = {QStringLiteral("0"), QStringLiteral("7")};
        QVERIFY(SetEntriesCategories({FindTreeNodeById(QStringLiteral("12"))}, {}));
        QVERIFY(FindTreeNodeById(QStringLiteral("12")));
    }

private:
    std::unique_ptr<RecordsTestEnv> m;
};

// Supplies main and the application object that the label in openEntryState needs.
QTEST_MAIN(TestEntryInfo)
#include "tst_entryinfo.moc"
