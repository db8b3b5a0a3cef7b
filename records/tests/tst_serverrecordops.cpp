/*
 * Runs each record operation against a row that a second attachment has deleted or holds locked,
 * and checks that it fails cleanly: one message box with the right text, no open transaction, and
 * the database, tree and calendar as they were. Each data row names the operation, the situation
 * and the row concerned. The test builds a small diary on the server, loads the tree, lets the
 * second attachment act, takes its baseline, runs the operation and compares. The order matters,
 * as the tree must still show the row when the operation starts.
 */
#include "../../database/tests/DiaryTestEnv.h"

#include "database/Databases.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "records/CopyRecords.h"
#include "records/DiaryView.h"
#include "records/FolderOperations.h"
#include "records/MoveRecords.h"
#include "records/PermanentDelete.h"
#include "records/RecordClipboard.h"
#include "records/TreeLoading.h"
#include "shell/Drawing.h"
#include "tests/support/RecordRows.h"
#include "tests/support/ServerFixture.h"

#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tests compare these with the whole text of the box, so a change of wording in the program
// must be made here too.
const QString Deleted = QStringLiteral("This record has been deleted by another user.");
const QString ParentDeleted
    = QStringLiteral("Parent folder has been deleted by another user. Unable to create this record.");
const QString NotFound = QStringLiteral("Record not found.");
const QString BlockedSave = QStringLiteral(
    "Cannot save entry. Database has been blocked by another user. Please retry this operation in few seconds.");
const QString BlockedDelete = QStringLiteral(
    "Cannot delete entry. Database has been blocked by another user. Please retry this operation in few seconds.");

TDiaryTreeNode *node(int id)
{
    return FindTreeNodeById(QString::number(id));
}

// What the tree shows: each node with its parent and caption.
QStringList shownTree()
{
    QStringList nodes;
    // A node without a parent gets -9, which cannot be mistaken for the owner numbers 0 and -1
    // that the test records use.
    for (const TDiaryTreeNode *n : DiaryView->dxTreeDiary->AllNodes())
        nodes.append(
            QStringLiteral("%1<%2:%3").arg(n->Data.ID).arg(n->Parent() ? n->Parent()->Data.ID : -9).arg(n->Caption));
    return nodes;
}

// Lists events in stored order with record, owner and start, so a moved entry or a changed date
// shows up as a difference.
QStringList calendarEvents()
{
    QStringList events;
    const TSchedulerStorage &storage = DiaryView->calendarStorage;
    for (int i = 0; i < storage.EventCount(); ++i)
        events.append(storage.Event(i).RecordID + QLatin1Char('<') + storage.Event(i).OwnerID + QLatin1Char('@')
                      + storage.Event(i).Start.toString(Qt::ISODate));
    return events;
}

} // namespace

// The record operations on a server diary that another attachment changes
// behind their back: a row or target folder it deleted, a row it holds an
// uncommitted update of.
class TestServerRecordOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The row is not always the one the operation is called on. For "order" the focused entry is
    // 12 and its neighbour 11 is locked; for "delete bin folder" the folder is 30 and the lock is
    // on its entry 31, so the deletion has to fail as a whole.
    void goneOrLockedRows_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        // The row that the other user deletes or holds.
        const struct
        {
            const char *operation;
            const char *situation;
            int row;
            QString message;
        } cases[] = {
            {"create folder", "parent gone", 20, ParentDeleted},
            {"rename", "row gone", 11, Deleted},
            {"rename", "row locked", 11, BlockedSave},
            {"folder picture", "row gone", 20, Deleted},
            {"folder picture", "row locked", 20, BlockedSave},
            {"move", "target gone", 20, Deleted},
            {"move", "row locked", 11, BlockedSave},
            {"paste", "target gone", 20, Deleted},
            {"paste", "target locked", 20, BlockedSave},
            {"copy", "target gone", 20, Deleted},
            {"copy", "source gone", 11, NotFound},
            {"copy", "target locked", 20, BlockedSave},
            {"entry date", "row locked", 11, BlockedSave},
            {"order", "neighbour locked", 11, BlockedSave},
            {"delete entries", "row locked", 11, BlockedDelete},
            {"delete bin folder", "entry locked", 31, BlockedDelete},
        };
        for (const auto &c : cases)
            QTest::addRow("%s, %s", c.operation, c.situation)
                << QString::fromLatin1(c.operation) << QString::fromLatin1(c.situation) << c.row << c.message;
    }
    void goneOrLockedRows()
    {
        QFETCH(QString, operation);
        QFETCH(QString, situation);
        QFETCH(int, row);
        QFETCH(QString, message);
        const auto server = ServerFixture::load();
        if (!server)
            QFAIL("no test server: run the test through ctest (fixture fbserver)");
        // Drops an answer or clipboard content left by an earlier data row that returned before
        // using it.
        vcl::MessageBox::clearNextAnswer();
        ClearRecordClipboard();
        const auto clearClipboard = qScopeGuard([] { ClearRecordClipboard(); });

        DiaryTestEnv env;
        TDiaryView view;
        TDatabasesDM &dm = *env.dm;
        dm.connection.administratorPassword = server->password;
        const QString path = env.path(QStringLiteral("shared.qlrn"));
        QVERIFY(dm.CreateDatabase(QStringLiteral("TCPIP"), QStringLiteral("%1/%2").arg(server->host).arg(server->port),
                                  path, false));
        TDatabaseObject diary;
        diary.Protocol = QStringLiteral("TCPIP");
        diary.Server = server->host;
        diary.Port = QString::number(server->port);
        diary.Database = path;
        diary.User_Name = QStringLiteral("SYSDBA");
        diary.Password = server->password;
        diary.RememberPassword = true;
        dm.Host = &view;
        // Declared after view, so it runs before view is destroyed and dm never keeps a pointer to
        // a dead host. It also covers the early returns of QVERIFY.
        const auto unhost = qScopeGuard([&dm] { dm.Host = nullptr; });
        dm.OpenDatabase(&diary, true, false, false);
        QVERIFY(dm.IsServerConnection);

        // Another user's attachment to the same diary.
        fb::Connection other;
        // The same parameters lead to the same database, but as an attachment of its own, whose
        // transactions can conflict with the program's.
        fb::ConnectionParams params = dm.connection.diary.params();
        other.open(params);

        fb::Connection &db = dm.connection.diary;
        InsertUser(db, 2, QStringLiteral("anna"));
        InsertUser(db, 3, QStringLiteral("ben"));
        dm.LoadUsersList();
        // 10 { 11, 12 }, 20 (restricted to ben) { 21 }, in the bin 30 { 31 }.
        InsertRecord(db, {10, 0, 0, QStringLiteral("source")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("first"), QStringLiteral("u2;\r\n")});
        InsertRecord(db, {12, 10, 1, QStringLiteral("second"), {}, false, {}, {}, {}, 2});
        InsertRecord(db, {20, 0, 0, QStringLiteral("target"), QStringLiteral("u3;\r\n")});
        InsertRecord(db, {21, 20, 1, QStringLiteral("present")});
        InsertRecord(db, {30, -1, 0, QStringLiteral("binned"), {}, true});
        InsertRecord(db, {31, 30, 1, QStringLiteral("binned entry"), {}, true});
        // Gives entry 11 an attachment, so that a copy or deletion that stopped half-way would
        // also show in the Attachments table.
        Exec(db,
             QStringLiteral("insert into Attachments (ID, Owner_ID, Name, Type, Info_1, Att_Size) values "
                            "(NEXT VALUE FOR G_ATTACHMENTS_ID, 11, 'a.txt', 2, 'data', 4)"));
        Exec(db, QStringLiteral("update Diary set Has_Attachment = TRUE where ID = 11"));
        // Has to happen while 11 is still there and unlocked; the paste cases then differ only in
        // the state of their target.
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));

        const bool folderFocused
            = operation == QLatin1String("create folder") || operation == QLatin1String("folder picture");
        // The folder commands and the bin deletion work on the focused node, so the focus decides
        // which record they meet.
        const QString focus = folderFocused                   ? QStringLiteral("20")
            : operation == QLatin1String("delete bin folder") ? QStringLiteral("30")
            : operation == QLatin1String("order")             ? QStringLiteral("12")
                                                              : QStringLiteral("11");
        LoadDiaryTree(QStringLiteral("0"), focus);
        view.dxTreeDiaryFocusedNodeChanged();

        // A "gone" case commits the deletion at once. A "locked" case leaves this transaction open
        // during the operation, which runs on the same thread, so an operation that waited for the
        // lock without limit would hang the test.
        fb::Transaction held(other, fb::TransactionKind::Snapshot);
        held.start();
        if (situation.endsWith(QLatin1String("gone"))) {
            fb::Statement(held, QStringLiteral("delete from Diary where ID = %1").arg(row)).execute();
            held.commit();
        } else {
            // Setting Title to itself changes no value, yet the uncommitted update still makes any
            // other writer of the row run into a conflict.
            fb::Statement(held, QStringLiteral("update Diary set Title = Title where ID = %1").arg(row)).execute();
        }

        const QString rows = QStringLiteral("select ID, Owner_ID, Title, Sort_No, coalesce(Users, ''), Diary_Date, "
                                            "FImage_Index, Deleted from Diary order by ID");
        // The baseline is taken after the other user's action, so a deleted row is missing from it
        // already and only the operation's own effect can make a difference. The tree has not been
        // reloaded and still lists that row; it is expected to do so afterwards as well.
        const QString diaryBefore = dump(db, rows);
        const QString attachmentsBefore = dump(db, QStringLiteral("select ID, Owner_ID from Attachments"));
        const QStringList treeBefore = shownTree();
        const QStringList eventsBefore = calendarEvents();

        QTemporaryDir pictures;
        const QString picture = pictures.filePath(QStringLiteral("folder.png"));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));

        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        if (operation == QLatin1String("create folder")) {
            CreateFolder();
        } else if (operation == QLatin1String("rename")) {
            QString text = QStringLiteral("renamed");
            RenameRecord(view.dxTreeDiary, node(11), text);
        } else if (operation == QLatin1String("folder picture")) {
            SetNextPictureFileName(picture);
            SetFolderPicture(view.dxTreeDiary);
        } else if (operation == QLatin1String("move")) {
            MoveTreeNodes({node(11)}, node(20));
        } else if (operation == QLatin1String("paste")) {
            PasteRecordsFromClipboard(QStringLiteral("20"));
        } else if (operation == QLatin1String("copy")) {
            DuplicateRecord(node(11), node(20));
        } else if (operation == QLatin1String("entry date")) {
            SetEntriesDate({node(11)}, QDate(2026, 4, 2));
        } else if (operation == QLatin1String("order")) {
            // Entry 11 is the only sibling of 12. The flag follows from which side it is on, so
            // the move meets the locked row whatever the sort order.
            TDiaryTreeNode *focused = view.dxTreeDiary->FocusedNode();
            QVERIFY(focused && focused->Data.ID == 12);
            MoveRecordUpDown(focused->GetPrevSibling() != nullptr);
        } else if (operation == QLatin1String("delete entries")) {
            DeleteEntriesPermanently({node(11)});
        } else {
            DeleteFolderPermanently(view.dxTreeDiary, false);
        }
        // Ends the other user's lock before the tables are read again.
        held.rollback();

        // Exactly one box: no question came before the error and no second error after it.
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QCOMPARE(vcl::MessageBox::lastText(), message);
        // Needed besides the comparison of rows: dump reads in a transaction of its own, which
        // does not see changes the operation left uncommitted.
        QVERIFY(!dm.connection.diaryTransaction.isActive());
        QCOMPARE(dump(db, rows), diaryBefore);
        QCOMPARE(dump(db, QStringLiteral("select ID, Owner_ID from Attachments")), attachmentsBefore);
        QCOMPARE(shownTree(), treeBefore);
        QCOMPARE(calendarEvents(), eventsBefore);
    }

private:
    // Turns a result into text, one line per row with fields split by a bar. Each call starts a
    // new transaction and so sees what is committed at that moment. The query needs an ORDER BY if
    // the result has several rows, since the texts are compared as they come.
    static QString dump(fb::Connection &connection, const QString &sql)
    {
        fb::Transaction t(connection, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement query(t, sql);
        query.open();
        QStringList lines;
        while (query.next()) {
            QStringList fields;
            for (int i = 0; i < query.fieldCount(); ++i)
                fields.append(query.value(i).toString());
            lines.append(fields.join(QLatin1Char('|')));
        }
        return lines.join(QLatin1Char('\n'));
    }
};

QTEST_MAIN(TestServerRecordOps)
#include "tst_serverrecordops.moc"
