/*
 * Runs copy and paste of diary entries against a real test database: entries are copied by ID into
 * the global RecordClipboard, pasted under a folder, and the outcome is read back from the tables,
 * the tree and the calendar. Each test gets a fresh environment with the same small diary, while
 * the clipboard and the prepared message box answer are global and have to be reset between tests.
 * A cut is played by hand, by setting CutFromID on a copied record and moving its row to the
 * recycle bin with SQL.
 */
#include "RecordsTestEnv.h"

#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "records/RecordClipboard.h"
#include "records/TreeLoading.h"

#include <QAction>
#include <QTest>

// Copying entries with their attachments and pasting them as new rows.
class TestRecordClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Folder 10 holds the entries to copy: 11 has a document, two attachments, user 2 and a
    // category, while 12 has neither title nor document and is limited to user 3. Folder 20 is the
    // target, limited to user 3, and its entry 21 has sort number 7, so the first row pasted there
    // is expected to get 8.
    void init()
    {
        // An answer prepared by an earlier test and not used up would otherwise reply to a message
        // box of this one.
        vcl::MessageBox::clearNextAnswer();
        ClearRecordClipboard();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        m->dm.rights.CurrentUserID = QStringLiteral("2");
        m->dm.rights.CanSeeAllUsersData = true;
        m->dm.rights.CanChangeData = true;
        m->add({10, 0, 0, QStringLiteral("source")});
        m->add(
            {11, 10, 1, QStringLiteral("with files"), QStringLiteral("u2;\r\n"), false, {}, QStringLiteral("c3;\r\n")});
        m->add({12, 10, 1, QString(), QStringLiteral("u3;\r\n")});
        m->add({20, 0, 0, QStringLiteral("target"), QStringLiteral("u3;\r\n")});
        m->add({21, 20, 1, QStringLiteral("present"), {}, false, {}, {}, {}, 7});
        // The explicit length counts the leading byte 1 and the six letters after it. The control
        // byte makes the value binary, so a copy that went through text handling could show up as
        // a difference.
        writeDocument(11, QByteArray("\x01native", 7), QStringLiteral("first line\r\nsecond line\r\n"));
        // Type 2 goes in before type 1, so a check that sorts by Type sees the sizes as 4 and then
        // 10, the reverse of the insertion order.
        addAttachment(11, 2, QByteArray("file bytes"));
        addAttachment(11, 1, QByteArray("wave"));
        // The helper writes only the attachment rows, so the flags on the entry, which the copied
        // record is checked for, are set by hand.
        m->exec(QStringLiteral("update Diary set Has_Attachment = TRUE, Has_Multimedia = TRUE where ID = 11"));
    }
    void cleanup()
    {
        m.reset();
        ClearRecordClipboard();
    }

    void copyAndPasteWithAttachments()
    {
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));
        // A second copy adds to the clipboard instead of replacing it, so both entries are pasted
        // together below.
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("12")));
        QCOMPARE(RecordClipboard.size(), size_t(2));
        QVERIFY(RecordClipboard[0]->HasAttachment);
        QVERIFY(RecordClipboard[0]->HasMultimedia);
        QCOMPARE(RecordClipboard[0]->Attachments.size(), size_t(2));

        m->reload(QStringLiteral("20"));
        PasteRecordsFromClipboard(QStringLiteral("20"));
        // Leaving out entry 21 keeps just the new rows, and sorting by Sort_No puts them in
        // clipboard order: the copy of 11 first, then that of 12.
        const QList<int> pasted
            = column(QStringLiteral("select ID from Diary where Owner_ID = 20 and ID <> 21 order by Sort_No"));
        QCOMPARE(pasted.size(), 2);
        const int first = pasted.at(0);
        const int second = pasted.at(1);
        // Numbering goes on from the highest number in the folder: 7 is taken by entry 21, so the
        // two copies get 8 and 9.
        QCOMPARE(value(first, "Sort_No").toInt(), 8);
        QCOMPARE(value(second, "Sort_No").toInt(), 9);
        QCOMPARE(value(first, "Title").toString(), QStringLiteral("with files"));
        QCOMPARE(value(first, "Users").toString(), QStringLiteral("u2;\r\n"));
        QCOMPARE(value(first, "Category").toString(), QStringLiteral("c3;\r\n"));
        QCOMPARE(value(first, "Diary_Data").toByteArray(), QByteArray("\x01native", 7));
        QCOMPARE(value(first, "Diary_Text").toString(), QStringLiteral("first line\r\nsecond line\r\n"));
        QVERIFY(value(first, "Deleted").isNull());
        // An entry without a document has neither stream nor text.
        QVERIFY(value(second, "Diary_Data").isNull());
        QVERIFY(value(second, "Diary_Text").isNull());
        // The source rows claim a size of 999, so 4 and 10 can only come from counting the bytes
        // of "wave" and "file bytes" anew.
        QCOMPARE(
            column(QStringLiteral("select Att_Size from Attachments where Owner_ID = %1 order by Type").arg(first)),
            QList<int>({4, 10}));
        // The target folder now lets the pasted entry's user in.
        QCOMPARE(value(20, "Users").toString(), QStringLiteral("u3;\r\nu2;\r\n"));
        // The source is untouched.
        QCOMPARE(column(QStringLiteral("select count(*) from Attachments where Owner_ID = 11")), QList<int>({2}));

        // The paste also has to update the loaded tree; no reload happens between it and this
        // lookup.
        TDiaryTreeNode *node = FindTreeNodeById(QString::number(first));
        QVERIFY(node);
        QCOMPARE(node->Parent()->Data.ID, 20);
        QCOMPARE(node->Data.SortNo, 8);
        QCOMPARE(node->ImageIndex, 46);
        // Entry 12 has no title, so the caption of its copy is made from the entry date instead.
        TDiaryTreeNode *untitled = FindTreeNodeById(QString::number(second));
        QCOMPARE(untitled->Caption, EntryDateCaption(QDateTime(QDate(2026, 3, 1), QTime())));
        QVERIFY(m->view.calendarStorage.Find(QString::number(first)));

        // A second paste makes another set after the first.
        PasteRecordsFromClipboard(QStringLiteral("20"));
        // The clipboard keeps its records after a paste. The first paste used 8 and 9, so this one
        // takes 10 and 11.
        QCOMPARE(column(QStringLiteral("select max(Sort_No) from Diary where Owner_ID = 20")), QList<int>({11}));
    }

    void pastingIntoTheRecycleBinMarksDeleted()
    {
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("12")));
        m->reload(QStringLiteral("-1"));
        PasteRecordsFromClipboard(QStringLiteral("-1"));
        // With no row found, value(0) gives 0 rather than failing on an empty list, and the next
        // check then reports the missing paste.
        const int id = column(QStringLiteral("select ID from Diary where Owner_ID = -1")).value(0);
        QVERIFY(id > 0);
        QVERIFY(!value(id, "Deleted").isNull());
        // The deleting user is the current one, set to 2 in init, not user 3 named in the entry.
        QCOMPARE(value(id, "Deleted_By").toInt(), 2);
    }

    void aGoneRowIsLeftOut()
    {
        // The row goes straight from the table, as if another user had removed it, and the copy
        // then has to find that out from the database.
        m->exec(QStringLiteral("delete from Diary where ID = 12"));
        // The answer is prepared before the call because the message box is raised inside it.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!CopyRecordsToClipboard(QStringLiteral("12")));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("This record has been deleted by another user."));
        QVERIFY(RecordClipboard.empty());
    }

    void anotherDiaryForgetsUsers()
    {
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));
        // A cut is pretended here so that the check below can see the mark being dropped along
        // with the users.
        RecordClipboard[0]->CutFromID = 11;
        ClearClipboardUsers();
        QVERIFY(RecordClipboard[0]->Users.isEmpty());
        // The ID of a cut row has meaning only in its own diary. Kept across a change, it could
        // name an unrelated row for the next paste to remove.
        QCOMPARE(RecordClipboard[0]->CutFromID, 0);
        QCOMPARE(RecordClipboard[0]->Title, QStringLiteral("with files"));
        m->reload(QStringLiteral("20"));
        PasteRecordsFromClipboard(QStringLiteral("20"));
        // Pasted open to everyone, it opens the restricted target folder.
        QCOMPARE(value(20, "Users").toString(), QString());
    }

    // A cut entry waits in the recycle bin; the paste removes it there, in
    // the same commit as its copy.
    void cutEntryGoesOnlyWithItsPaste()
    {
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("12")));
        // Copying alone leaves CutFromID at 0. These two lines and the update after them put both
        // entries into the state that a cut leaves behind.
        RecordClipboard[0]->CutFromID = 11;
        RecordClipboard[1]->CutFromID = 12;
        m->exec(QStringLiteral("update Diary set Owner_ID = -1, Deleted = current_timestamp where ID in (11, 12)"));
        // Entry 12 was taken back out of the recycle bin before the paste.
        m->exec(QStringLiteral("update Diary set Owner_ID = 10, Deleted = NULL where ID = 12"));
        m->reload(QStringLiteral("20"));
        PasteRecordsFromClipboard(QStringLiteral("20"));
        // The original is removed together with its attachments. The pasted copy has a new ID, so
        // its own attachments are not counted under owner 11.
        QVERIFY(!ids().contains(11));
        QCOMPARE(column(QStringLiteral("select count(*) from Attachments where Owner_ID = 11")), QList<int>({0}));
        // Entry 12 is still marked as cut, but its row no longer lies in the recycle bin, so the
        // paste copies it and leaves the original alone.
        QVERIFY(ids().contains(12));
        QVERIFY(!FindTreeNodeById(QStringLiteral("11")));
        // The mark is cleared once the original is gone, which turns the record into a plain copy
        // for later pastes.
        QCOMPARE(RecordClipboard[0]->CutFromID, 0);
        // The second paste only copies again.
        const qsizetype before = ids().size();
        PasteRecordsFromClipboard(QStringLiteral("20"));
        // Two more rows and none fewer: the growth would be smaller if the paste still removed an
        // original.
        QCOMPARE(ids().size(), before + 2);
    }

    void aFailedPasteKeepsTheCutEntry()
    {
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));
        RecordClipboard[0]->CutFromID = 11;
        m->exec(QStringLiteral("update Diary set Owner_ID = -1, Deleted = current_timestamp where ID = 11"));
        // A name longer than the column takes: the attachment insert fails.
        RecordClipboard[0]->Attachments.front()->Name = QString(600, QLatin1Char('x'));
        m->reload(QStringLiteral("20"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        PasteRecordsFromClipboard(QStringLiteral("20"));
        QVERIFY(vcl::MessageBox::lastText().startsWith(QLatin1String("Cannot save entry.")));
        QVERIFY(ids().contains(11));
        QCOMPARE(column(QStringLiteral("select count(*) from Attachments where Owner_ID = 11")), QList<int>({2}));
        // The one row left is entry 21. The entry row of the failed paste must not stay behind
        // without its attachments.
        QCOMPARE(column(QStringLiteral("select count(*) from Diary where Owner_ID = 20")), QList<int>({1}));
        // The mark survives the failure, so a later paste can still complete the move.
        QCOMPARE(RecordClipboard[0]->CutFromID, 11);
    }

    void commandState()
    {
        m->reload();
        // With no current entry there is nothing to copy, and with the clipboard emptied in init
        // there is nothing to paste, so both commands start out disabled.
        m->view.CurrentEntryID.clear();
        UpdateClipboardCommands();
        QVERIFY(!m->view.Command(QStringLiteral("dxBarButtonCopyRecord"))->isEnabled());
        QVERIFY(!m->view.Command(QStringLiteral("dxBarButtonPasteRecord"))->isEnabled());
        m->view.CurrentEntryID = QStringLiteral("11");
        QVERIFY(CopyRecordsToClipboard(QStringLiteral("11")));
        UpdateClipboardCommands();
        QVERIFY(m->view.Command(QStringLiteral("dxBarButtonCutRecord"))->isEnabled());
        QVERIFY(m->view.Command(QStringLiteral("dxBarButtonPasteRecord"))->isEnabled());
        // Without the right to change data nothing changes.
        m->dm.rights.CanChangeData = false;
        // Without a current entry the copy command would normally be disabled, as at the start of
        // this test. That it stays enabled shows the update leaves the commands as they are when
        // the right is missing.
        m->view.CurrentEntryID.clear();
        UpdateClipboardCommands();
        QVERIFY(m->view.Command(QStringLiteral("dxBarButtonCopyRecord"))->isEnabled());
    }

private:
    // Binds the stream and the text as parameters, so raw bytes and line breaks need no quoting,
    // and commits at once so that the code under test can see them from its own transactions.
    void writeDocument(int id, const QByteArray &data, const QString &text)
    {
        fb::Transaction t(m->dm.connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement update(t,
                             QStringLiteral("update Diary set Diary_Data = :Data, Diary_Text = :Text where ID = :ID"));
        update.setParam(QStringLiteral("Data"), data);
        update.setParam(QStringLiteral("Text"), text);
        update.setParam(QStringLiteral("ID"), id);
        update.execute();
        t.commit();
    }
    // Stores 999 as the size whatever the data is, so that a test can tell a copied size from a
    // computed one. The Has_ flags of the owning entry are left to the caller.
    void addAttachment(int owner, int type, const QByteArray &data)
    {
        fb::Transaction t(m->dm.connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement insert(t,
                             QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, Name, Type, Info_1, Info_2, "
                                            "Att_Size, Description) VALUES (NEXT VALUE FOR G_ATTACHMENTS_ID, :Owner, "
                                            "'name', :Type, :Data, :Icon, 999, 'about it')"));
        insert.setParam(QStringLiteral("Owner"), owner);
        insert.setParam(QStringLiteral("Type"), type);
        insert.setParam(QStringLiteral("Data"), data);
        insert.setParam(QStringLiteral("Icon"), QByteArray("icon"));
        insert.execute();
        t.commit();
    }
    QList<int> column(const QString &sql) { return m->column(sql); }
    QList<int> ids() { return column(QStringLiteral("select ID from Diary order by ID")); }
    // A column name cannot be a bound parameter, so it is put into the SQL text as it stands. For
    // an ID without a row the checks on the result say nothing about the entry, so callers pass
    // IDs they know to exist.
    QVariant value(int id, const char *column)
    {
        return m->scalar(QStringLiteral("select %1 from Diary where ID = %2").arg(QLatin1String(column)).arg(id));
    }

    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestRecordClipboard)
#include "tst_recordclipboard.moc"
