/*
 * Checks writes that touch the Diary and Attachments tables together: permanent deletion, pasting
 * and duplicating. Triggers created inside the test database log the deletes or make a statement
 * or commit fail, so the functions under test run unchanged against real database errors. The
 * outcome is then compared in the tables, the tree and the calendar. Each test builds its own
 * diaries, and only the record clipboard and the prepared message box answer are shared and reset
 * between them.
 */
#include "RecordsTestEnv.h"

#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "records/CopyRecords.h"
#include "records/PermanentDelete.h"
#include "records/RecordClipboard.h"
#include "records/TreeLoading.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// Every row of a query, its columns joined, one line a row.
QString dump(fb::Connection &connection, const QString &sql)
{
    // Reading in a transaction of its own, this sees only what has been committed, so two dumps
    // differ exactly when a write got through between them.
    fb::Transaction t(connection, fb::TransactionKind::ReadCommittedReadOnly);
    fb::Statement query(t, sql);
    query.open();
    QStringList lines;
    while (query.next()) {
        QStringList fields;
        // NULL and an empty string both come out as an empty field; a query that has to tell them
        // apart must do so in its SQL.
        for (int i = 0; i < query.fieldCount(); ++i)
            fields.append(query.value(i).toString());
        lines.append(fields.join(QLatin1Char('|')));
    }
    return lines.join(QLatin1Char('\n'));
}

// Adds the row and sets the flag on its entry, so that the entry looks as if the file had been
// attached in the usual way.
void addAttachment(fb::Connection &connection, int owner)
{
    Exec(connection,
         QStringLiteral("insert into Attachments (ID, Owner_ID, Name, Type, Info_1, Att_Size) values "
                        "(NEXT VALUE FOR G_ATTACHMENTS_ID, %1, 'file.txt', 2, 'data', 4)")
             .arg(owner));
    Exec(connection, QStringLiteral("update Diary set Has_Attachment = TRUE where ID = %1").arg(owner));
}

// The window side that notes which sticker windows the record functions close.
class StickerView final : public TDiaryView
{
public:
    void RefreshSticker(const QString &entryId, bool closeWhenHidden) override
    {
        // Other refreshes leave the window open, so only the requests that may close it are noted,
        // in the order they arrive.
        if (closeWhenHidden)
            closed.append(entryId);
    }
    QStringList closed;
};

} // namespace

// Writes of entries together with their attachments: the batches of a large
// removal, one transaction for both tables, and the record clipboard across
// a change of diary.
class TestRecordWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Both are global and outlive a test, so a leftover answer or record would change what the
        // next one sees.
        vcl::MessageBox::clearNextAnswer();
        ClearRecordClipboard();
    }
    void cleanup() { ClearRecordClipboard(); }

    // Emptying a recycle bin whose folder holds 2500 entries: three deletes
    // of 1000, 1000 and 500 rows per table, then the folder itself.
    void aLargeBinFolderGoesInBatches()
    {
        RecordsTestEnv m;
        m.dm.rights.CanSeeAllUsersData = true;
        m.add({40, -1, 0, QStringLiteral("binned"), {}, true});
        // The loop runs from 1000 to 3499, which makes 2500 entries with one attachment each. One
        // block on the server saves sending 5000 separate inserts.
        m.exec(QStringLiteral("execute block as declare i integer = 1000; begin while (i < 3500) do begin "
                              "insert into Diary (ID, Owner_ID, \"TYPE\", Title, Diary_Date, Deleted, Sort_No, "
                              "Has_Attachment) values (:i, 40, 1, 'many', '2026-03-01', current_timestamp, 1, TRUE); "
                              "insert into Attachments (ID, Owner_ID, Name, Type, Att_Size) values (:i, :i, 'a', 2, "
                              "0); i = i + 1; end end"));
        // Every deleted row notes the start of the statement that deleted it:
        // the engine keeps one timestamp for a statement and its triggers.
        m.exec(QStringLiteral("create table Delete_Log (Tbl varchar(31), Stamp timestamp)"));
        // Each table gets its own trigger. The name replaces every %1, so it ends up in the
        // trigger's name, in its target table and in the logged text.
        for (const char *table : {"Diary", "Attachments"})
            m.exec(QStringLiteral("create trigger Log_%1 for %1 after delete as begin insert into Delete_Log values "
                                  "('%1', current_timestamp); end")
                       .arg(QLatin1String(table)));
        m.reload();
        DeleteFolderPermanently(m.view.dxTreeDiary, true);

        QCOMPARE(m.column(QStringLiteral("select count(*) from Diary")), QList<int>({0}));
        QCOMPARE(m.column(QStringLiteral("select count(*) from Attachments")), QList<int>({0}));
        // Rows deleted by one statement share a stamp, so each group is one statement and its
        // count is the size of that batch, largest first.
        const QString perStatement
            = QStringLiteral("select count(*) from Delete_Log where Tbl = '%1' group by Stamp order by 1 desc");
        QCOMPARE(m.column(perStatement.arg(QLatin1String("Attachments"))), QList<int>({1000, 1000, 500}));
        // The extra statement with a single row is folder 40, deleted after its entries; it has no
        // attachment, so the other table shows no such group.
        QCOMPARE(m.column(perStatement.arg(QLatin1String("Diary"))), QList<int>({1000, 1000, 500, 1}));
        QVERIFY(!FindTreeNodeById(QStringLiteral("40")));
    }

    // Removed entries close their sticker windows, which drop their rows.
    void removedEntriesCloseTheirStickers()
    {
        DiaryTestEnv env;
        // Declared after env, so it is destroyed first. The guard below is declared later still
        // and takes the view out of dm before either goes away, so Host never points to a dead
        // view.
        StickerView view;
        TDatabasesDM &dm = *env.dm;
        dm.Host = &view;
        const auto unhost = qScopeGuard([&dm] { dm.Host = nullptr; });
        dm.OpenDatabase(createDiary(env, QStringLiteral("stickers.qlrn")), true, true, false);
        dm.rights.CanSeeAllUsersData = true;
        fb::Connection &db = dm.connection.diary;
        // The entries lie at three places: 11 outside the recycle bin, 31 directly in a binned
        // folder and 33 in a folder inside that one.
        InsertRecord(db, {11, 0, 1, QStringLiteral("loose")});
        InsertRecord(db, {30, -1, 0, QStringLiteral("binned"), {}, true});
        InsertRecord(db, {31, 30, 1, QStringLiteral("binned entry"), {}, true});
        InsertRecord(db, {32, 30, 0, QStringLiteral("binned sub"), {}, true});
        InsertRecord(db, {33, 32, 1, QStringLiteral("deep entry"), {}, true});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("11"));

        DeleteFolderPermanently(view.dxTreeDiary, true);
        // Only entries are reported, also from the nested folder; folders 30 and 32 are removed
        // without a call.
        QCOMPARE(view.closed, QStringList({QStringLiteral("31"), QStringLiteral("33")}));
        // Without this the IDs of the first removal would still be in the list compared below.
        view.closed.clear();
        DeleteEntriesPermanently({TreeNode(11)});
        QCOMPARE(view.closed, QStringList({QStringLiteral("11")}));
        // Counts folders too, so it also shows that 30 and 32 went with their entries.
        QCOMPARE(Scalar(db, QStringLiteral("select count(*) from Diary")).toInt(), 0);
    }

    // A failure of either table's statement or of the commit leaves both
    // tables, the tree and the calendar as they were.
    void oneTransactionForBothTables_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("atCommit");
        QTest::addColumn<QString>("message");
        // The expected text depends on the direction of the write: paste and copy report a failed
        // save, both deletions a failed removal.
        const QString save = QStringLiteral("Cannot save entry.");
        const QString remove = QStringLiteral("Cannot delete entry.");
        const struct
        {
            const char *operation;
            QString message;
        } operations[] = {{"delete entries", remove}, {"delete bin folder", remove}, {"paste", save}, {"copy", save}};
        const QString attachments = QStringLiteral("Attachments");
        const QString diary = QStringLiteral("Diary");
        // Four operations with three failures each make twelve rows. The two commit cases differ
        // in which table's write marks the transaction, so a separate transaction for either table
        // would be caught.
        for (const auto &op : operations) {
            const QString name = QString::fromLatin1(op.operation);
            QTest::addRow("%s, attachments statement", op.operation) << name << attachments << false << op.message;
            QTest::addRow("%s, attachments commit", op.operation) << name << attachments << true << op.message;
            QTest::addRow("%s, diary commit", op.operation) << name << diary << true << op.message;
        }
    }
    void oneTransactionForBothTables()
    {
        QFETCH(QString, operation);
        QFETCH(QString, table);
        QFETCH(bool, atCommit);
        QFETCH(QString, message);
        RecordsTestEnv m;
        m.addUser(2, QStringLiteral("anna"));
        m.dm.rights.CurrentUserID = QStringLiteral("2");
        m.dm.rights.CanSeeAllUsersData = true;
        m.dm.rights.CanChangeData = true;
        m.add({10, 0, 0, QStringLiteral("source")});
        m.add({11, 10, 1, QStringLiteral("with a file")});
        m.add({20, 0, 0, QStringLiteral("target")});
        m.add({30, -1, 0, QStringLiteral("binned folder"), {}, true});
        m.add({31, 30, 1, QStringLiteral("binned entry"), {}, true});
        // Both the entry to be deleted or copied and the one in the recycle bin need an
        // attachment. Otherwise some operation would not write that table and its trigger would
        // never fire.
        addAttachment(m.dm.connection.diary, 11);
        addAttachment(m.dm.connection.diary, 31);
        // Done for every operation, though only the paste uses it, and before the triggers exist.
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));
        // DeleteFolderPermanently is given the tree and no ID, so for that operation the tree is
        // loaded with folder 30 as its target; the others work on entry 11.
        m.reload(operation == QLatin1String("delete bin folder") ? QStringLiteral("30") : QStringLiteral("11"));
        m.view.dxTreeDiaryFocusedNodeChanged();

        // The failure: the statement itself, or the commit of a transaction
        // that wrote the table.
        m.exec(QStringLiteral("create exception Injected 'injected failure'"));
        // With 1 = 1 the trigger merely leaves a mark in the context of the current transaction,
        // and the statement succeeds. With 1 = 0 it raises the exception at once. RDB$SET_CONTEXT
        // is a function, so its result needs a variable to go to.
        m.exec(QStringLiteral("create trigger Fail_%1 for %1 after insert or delete as declare poisoned integer; "
                              "begin if (%2) then poisoned = RDB$SET_CONTEXT('USER_TRANSACTION', 'POISONED', 1); "
                              "else exception Injected; end")
                   .arg(table, atCommit ? QStringLiteral("1 = 1") : QStringLiteral("1 = 0")));
        // Fires at the commit of every transaction but raises the exception just for a marked one,
        // so commits that did not insert or delete in the chosen table go through as usual.
        m.exec(QStringLiteral("create trigger Fail_Commit on transaction commit as begin if "
                              "(RDB$GET_CONTEXT('USER_TRANSACTION', 'POISONED') is not null) then exception "
                              "Injected; end"));

        fb::Connection &db = m.dm.connection.diary;
        const QString diaryRows = QStringLiteral("select ID, Owner_ID, Title, Sort_No, Users, Has_Attachment from "
                                                 "Diary order by ID");
        const QString attachmentRows = QStringLiteral("select ID, Owner_ID, Name from Attachments order by ID");
        // Taken after the triggers are in place and right before the operation, so any difference
        // later comes from the operation alone.
        const QString diaryBefore = dump(db, diaryRows);
        const QString attachmentsBefore = dump(db, attachmentRows);
        const QList<int> treeBefore = m.shownIds();
        const int eventsBefore = m.view.calendarStorage.EventCount();

        // The failure is reported in a message box from within the operation, so the answer has to
        // be waiting.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        if (operation == QLatin1String("delete entries"))
            DeleteEntriesPermanently({TreeNode(11)});
        else if (operation == QLatin1String("delete bin folder"))
            DeleteFolderPermanently(m.view.dxTreeDiary, false);
        else if (operation == QLatin1String("paste"))
            PasteRecordsFromClipboard(QStringLiteral("20"));
        else
            DuplicateRecord(TreeNode(11), TreeNode(20));

        // The actual text is passed along, so a failing row shows which message came instead, or
        // that none came.
        QVERIFY2(vcl::MessageBox::lastText().startsWith(message), qPrintable(vcl::MessageBox::lastText()));
        // The dumps see committed rows only and would not reveal a transaction left open with its
        // changes pending, so that is checked separately.
        QVERIFY(!m.dm.connection.diaryTransaction.isActive());
        QVERIFY(!m.dm.connection.attachmentsTransaction.isActive());
        QCOMPARE(dump(db, diaryRows), diaryBefore);
        QCOMPARE(dump(db, attachmentRows), attachmentsBefore);
        // The window must not run ahead of the database: nodes and calendar events may change only
        // when the commit has succeeded.
        QCOMPARE(m.shownIds(), treeBefore);
        QCOMPARE(m.view.calendarStorage.EventCount(), eventsBefore);
    }

    // User and category IDs name rows of the diary they were copied from:
    // pasted into another diary, the entry is open to all and uncategorised.
    void pasteIntoAnotherDiary()
    {
        DiaryTestEnv env;
        TMainFrm window;
        TDatabasesDM &dm = *env.dm;
        dm.Host = &window;
        // The window is a local object and dies before env, so it has to be taken out of dm first,
        // also when a check returns early.
        const auto unhost = qScopeGuard([&dm] { dm.Host = nullptr; });
        TDatabaseObject *first = createDiary(env, QStringLiteral("first.qlrn"));
        TDatabaseObject *second = createDiary(env, QStringLiteral("second.qlrn"));
        dm.OpenDatabase(first, true, true, false);
        InsertUser(dm.connection.diary, 2, QStringLiteral("anna"));
        // The user was written straight to the table, so the list in memory has to be loaded again
        // to know about it.
        dm.LoadUsersList();
        InsertRecord(
            dm.connection.diary,
            {11, 0, 1, QStringLiteral("tagged"), QStringLiteral("u2;\r\n"), false, {}, QStringLiteral("c3;\r\n")});
        addAttachment(dm.connection.diary, 11);
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));
        // The stored text "c3;\r\n" is split into lines, and the single item keeps its semicolon
        // but not the line break.
        QCOMPARE(RecordClipboard.front()->Category, QStringList({QStringLiteral("c3;")}));

        // The clipboard is filled from the first diary and must survive this change. The test
        // never calls ClearClipboardUsers itself, so the users have to be dropped by the opening
        // or the paste.
        dm.OpenDatabase(second, true, true, false);
        QVERIFY(dm.IsActiveDatabase(second));
        PasteRecordsFromClipboard(QStringLiteral("0"));
        // coalesce makes NULL and empty text alike, since both mean no users or no category. The
        // bars with nothing between them in the expected line are those two fields.
        const QString pasted = dump(dm.connection.diary,
                                    QStringLiteral("select Title, coalesce(Users, ''), coalesce(Category, ''), "
                                                   "Has_Attachment from Diary where Type = 1"));
        QCOMPARE(pasted, QStringLiteral("tagged|||true"));
        // The attachment does travel with the entry; only the IDs that belong to the first diary
        // are left behind.
        QCOMPARE(Scalar(dm.connection.diary, QStringLiteral("select count(*) from Attachments")).toInt(), 1);
        const int id = Scalar(dm.connection.diary, QStringLiteral("select ID from Diary where Type = 1")).toInt();
        // The calendar event is built separately from the row, so it is checked for the old
        // category as well.
        const TSchedulerEvent *event = window.calendarStorage.Find(QString::number(id));
        QVERIFY(event);
        QVERIFY(event->Category.isEmpty());
    }

private:
    // Creates the database file and enters it in DatabaseList. The pointer returned is the one in
    // that list, which the callers hand to OpenDatabase and IsActiveDatabase. The name becomes a
    // path within env, so two diaries in one environment need different names.
    static TDatabaseObject *createDiary(DiaryTestEnv &env, const QString &name)
    {
        const QString path = env.path(name);
        env.dm->CreateDatabase(QString(), QString(), path, false);
        auto *diary = new TDatabaseObject;
        diary->Protocol = QStringLiteral("Local");
        diary->Database = path;
        env.dm->DatabaseList.append(diary);
        return diary;
    }
};

QTEST_MAIN(TestRecordWrites)
#include "tst_recordwrites.moc"
