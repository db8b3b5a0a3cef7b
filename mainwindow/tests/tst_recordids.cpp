// Record IDs beyond what 32 bits hold, in the main window on a real diary:
// the ID columns are BIGINT, and the generators may be anywhere in their
// range (the owner restarted one, another login pushed it on), so every
// entry, folder and attachment the program makes and finds keeps its whole
// ID through the tree, the saves, the links, the record clipboard and the
// moves of a drag.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "records/AttachmentLists.h"
#include "records/AttachmentStore.h"
#include "records/FolderOperations.h"
#include "records/MoveRecords.h"
#include "records/OpenEntry.h"
#include "records/RecordClipboard.h"
#include "records/TreeLoading.h"
#include "settings/ProgramOptions.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFile>
#include <QListWidget>
#include <QTest>

class TestRecordIds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        ClearRecordClipboard();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        env->openNewDiary(QStringLiteral("ids.qlrn"), window.get());
        QVERIFY(env->dm->connection.diary.isConnected());
        fb::Connection &db = env->dm->connection.diary;
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("linking entry")});
        InsertRecord(db, {20, 0, 0, QStringLiteral("Elsewhere")});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("10"));
        settings::Options().saveConfirmation = false;
        settings::Options().deleteConfirmation = false;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup()
    {
        ClearRecordClipboard();
        vcl::MessageBox::clearNextAnswer();
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    void recordsBeyond32Bits_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::newRow("the last 32-bit ID") << qint64(2147483647LL);
        QTest::newRow("the first ID beyond 32 bits") << qint64(2147483648LL);
        QTest::newRow("beyond 32 bits, cut down to 5") << qint64(4294967301LL);
    }
    void recordsBeyond32Bits()
    {
        QFETCH(qint64, id);
        const QString idText = QString::number(id);
        TDatabasesDM &dm = *env->dm;
        fb::Connection &db = dm.connection.diary;
        // The next entry and the next attachment get that ID.
        Exec(db, QStringLiteral("ALTER SEQUENCE G_DIARY_ID RESTART WITH %1").arg(id - 1));
        Exec(db, QStringLiteral("ALTER SEQUENCE G_ATTACHMENTS_ID RESTART WITH %1").arg(id - 1));
        // A message is counted, not waited for.
        for (int i = 0; i < 12; ++i)
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Cancel);
        const int shown = vcl::MessageBox::shownCount();

        // A new entry of the folder, saved twice: the second save finds the row.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("10")));
        window->navigatorCalendar->setSelectedDate(QDate(2026, 3, 2));
        window->entryEditor->insertText(QStringLiteral("first words"));
        window->dxBarButtonSave->trigger();
        QCOMPARE(window->CurrentEntryID, idText);
        window->entryEditor->moveCursor(QTextCursor::End);
        window->entryEditor->insertText(QStringLiteral(", second words"));
        window->dxBarButtonSave->trigger();
        QVERIFY2(vcl::MessageBox::shownCount() == shown, qPrintable(vcl::MessageBox::lastText()));
        QCOMPARE(window->CurrentEntryID, idText);
        QVERIFY(!EntryHasUnsavedChanges());
        QVERIFY(!RecordModifiedElsewhere());
        QCOMPARE(Scalar(db, QStringLiteral("select count(*) from Diary where Type = 1")).toLongLong(), qint64(2));
        QCOMPARE(
            Scalar(db, QStringLiteral("select Diary_Text from Diary where ID = %1").arg(idText)).toString().trimmed(),
            QStringLiteral("first words, second words"));

        // The tree loader shows it under its whole ID, and the calendar knows it.
        ReloadDiaryTree();
        const TDiaryTreeNode *node = FindTreeNodeById(idText);
        QVERIFY(node);
        QCOMPARE(qint64(node->Data.ID), id);
        QCOMPARE(node->Parent()->Data.ID, 10);
        QVERIFY(window->calendarStorage.Find(idText));
        QCOMPARE(window->CurrentEntryID, idText);

        // Its attachment is listed, selected and read back under its ID.
        QFile file(env->path(QStringLiteral("note.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("attached");
        file.close();
        QVERIFY(AddAttachmentFile(file.fileName()));
        QCOMPARE(window->attachmentsListView->count(), 1);
        QCOMPARE(window->attachmentsListView->item(0)->data(Qt::UserRole).toLongLong(), id);
        QCOMPARE(qint64(SelectedAttachmentId(window->attachmentsListView)), id);
        QString extracted;
        QVERIFY(ExtractAttachment(SelectedAttachmentId(window->attachmentsListView), extracted, false));
        QFile back(extracted);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("attached"));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);

        // A link to it, followed from another entry, opens it.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        Q_EMIT window->entryEditor->jumped(QStringLiteral("ZedovAR-") + idText, {});
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(window->CurrentEntryID, idText);

        // Copied and pasted into another folder: the copy is the next ID.
        const QString copyId = QString::number(id + 1);
        QAction *copy = window->Command(QStringLiteral("dxBarButtonCopyRecord"));
        QAction *cut = window->Command(QStringLiteral("dxBarButtonCutRecord"));
        QAction *paste = window->Command(QStringLiteral("dxBarButtonPasteRecord"));
        copy->trigger();
        QCOMPARE(RecordClipboard.size(), size_t(1));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("20")));
        paste->trigger();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        const TDiaryTreeNode *pasted = FindTreeNodeById(copyId);
        QVERIFY(pasted);
        QCOMPARE(pasted->Parent()->Data.ID, 20);
        QCOMPARE(Scalar(db, QStringLiteral("select Owner_ID from Diary where ID = %1").arg(copyId)).toLongLong(),
                 qint64(20));
        QCOMPARE(
            Scalar(db, QStringLiteral("select count(*) from Attachments where Owner_ID = %1").arg(copyId)).toLongLong(),
            qint64(1));

        // Cut and pasted: the cut entry leaves the recycle bin with the paste.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(idText));
        cut->trigger();
        QCOMPARE(RecordClipboard.front()->CutFromID, id);
        QVERIFY(IsInRecycleBin(FindTreeNodeById(idText)));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("20")));
        paste->trigger();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QVERIFY(!FindTreeNodeById(idText));
        QCOMPARE(Scalar(db, QStringLiteral("select count(*) from Diary where ID = %1").arg(idText)).toLongLong(),
                 qint64(0));
        const QString movedId = QString::number(id + 2);
        QVERIFY(FindTreeNodeById(movedId));

        // A new folder gets the next ID, and a drag moves the paste into it.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("10")));
        CreateFolder(QStringLiteral("Beyond"));
        const QString folderId = QString::number(id + 3);
        TDiaryTreeNode *folder = FindTreeNodeById(folderId);
        QVERIFY(folder);
        QCOMPARE(Scalar(db, QStringLiteral("select Title from Diary where ID = %1").arg(folderId)).toString(),
                 QStringLiteral("Beyond"));
        MoveTreeNodes({FindTreeNodeById(movedId)}, folder);
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(Scalar(db, QStringLiteral("select Owner_ID from Diary where ID = %1").arg(movedId)).toString(),
                 folderId);
        ReloadDiaryTree();
        const TDiaryTreeNode *moved = FindTreeNodeById(movedId);
        QVERIFY(moved);
        QCOMPARE(QString::number(moved->Parent()->Data.ID), folderId);

        // The next save into that folder keeps its whole owner ID.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(folderId));
        window->navigatorCalendar->setSelectedDate(QDate(2026, 3, 5));
        window->entryEditor->insertText(QStringLiteral("in the folder"));
        window->dxBarButtonSave->trigger();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        const QString lastId = QString::number(id + 4);
        QCOMPARE(window->CurrentEntryID, lastId);
        QCOMPARE(window->CurrentEntryOwnerID, folderId);
        QCOMPARE(Scalar(db, QStringLiteral("select Owner_ID from Diary where ID = %1").arg(lastId)).toString(),
                 folderId);
    }

private:
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
};

QTEST_MAIN(TestRecordIds)
#include "tst_recordids.moc"
