/*
 * Runs the folder operations against a database and a tree view, and checks after each call that
 * the Diary row and, where it matters, the tree node have changed as expected. A new environment
 * is built for each test, with user 2 as the current user. A test adds its rows first and then
 * calls reload, because the operations work on nodes and a row gets its node only when the tree is
 * read. value() reads single columns back from the table, so a change made only in memory does not
 * pass.
 */
#include "RecordsTestEnv.h"

#include "platform/fb/Fb.h"
#include "platform/vcl/MessageBox.h"
#include "records/FolderOperations.h"
#include "records/MarkerList.h"
#include "records/TreeLoading.h"
#include "shell/Drawing.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Users: 1 SYSDBA, 2 anna, 3 ben; the current user is anna.
class TestFolderOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The prepared message box answer is static and outlives a test, so it is cleared here before
    // the environment is built. Seeing all users' data lets the tree also hold rows that do not
    // name user 2, such as folder 30 in createFolder, whose list names user 9 alone.
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        m->addUser(2, QStringLiteral("anna"));
        m->addUser(3, QStringLiteral("ben"));
        m->dm.rights.CurrentUserID = QStringLiteral("2");
        m->dm.rights.CanSeeAllUsersData = true;
    }
    void cleanup() { m.reset(); }

    // The focus column is the ID, as text, of the node focused before the call. The other columns
    // describe the new row: its Owner_ID, whether it carries the deletion marks, and its exact
    // Users text.
    void createFolder_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("users");
        QTest::newRow("in the root: open to everyone") << "0" << 0 << false << QString();
        QTest::newRow("in the recycle bin: marked deleted") << "-1" << -1 << true << QString();
        // The bin is not the direct parent here: folder 20 lies in it, and a folder made inside 20
        // must still be marked deleted.
        QTest::newRow("below a folder of the bin") << "20" << 20 << true << QString();
        // The user who no longer exists is not copied.
        QTest::newRow("below a restricted folder: its users")
            << "10" << 10 << false << QStringLiteral("u2;\r\nu3;\r\n");
        // Restricted to users who are all gone: the new folder names nobody
        // rather than being open to everyone.
        QTest::newRow("below a folder of gone users: nobody") << "30" << 30 << false << NobodyUserList();
    }
    void createFolder()
    {
        QFETCH(QString, focus);
        QFETCH(int, owner);
        QFETCH(bool, deleted);
        QFETCH(QString, users);
        // User 9 was never added, so u2, u9, u3 must come out as u2, u3, with the order of the
        // remaining users kept.
        m->add({10, 0, 0, QStringLiteral("shared"), QStringLiteral("u2;\r\nu9;\r\nu3;\r\n")});
        // The sibling has sort number 4, the highest in folder 10, so the new folder is expected
        // at 4 + 1 = 5 when it is created there.
        m->add({11, 10, 0, QStringLiteral("sibling"), {}, false, {}, {}, {}, 4});
        m->add({20, -1, 0, QStringLiteral("binned"), {}, true});
        m->add({30, 0, 0, QStringLiteral("gone users"), QStringLiteral("u9;\r\n")});
        m->reload(focus);
        // The focus handler is called directly and CurrentDiaryID is checked before anything is
        // created, so a wrong starting folder fails here and not in the row checks further down.
        view().dxTreeDiaryFocusedNodeChanged();
        QCOMPARE(view().CurrentDiaryID, owner);

        CreateFolder(QStringLiteral("New Folder"));
        // The tree is not asked for the ID, so the row is found independently of the node. With no
        // such row max(ID) is null, which toInt turns into 0, and the next check fails.
        const int id = m->scalar(QStringLiteral("select max(ID) from Diary where Title = 'New Folder'")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(value(id, "Owner_ID").toInt(), owner);
        QCOMPARE(value(id, "Type").toInt(), 0);
        QCOMPARE(value(id, "FImage_Index").toInt(), 1);
        // Deleted and Deleted_By go together: both are set for a folder made in the bin, and both
        // stay null elsewhere.
        QCOMPARE(!value(id, "Deleted").isNull(), deleted);
        QCOMPARE(!value(id, "Deleted_By").isNull(), deleted);
        QCOMPARE(value(id, "Users").toString(), users);
        QCOMPARE(value(id, "Created").toDateTime(), value(id, "Modified").toDateTime());
        if (owner == 10)
            QCOMPARE(value(id, "Sort_No").toInt(), 5);

        // The test does not reload after CreateFolder, so the operation itself must have put the
        // node into the tree below the right parent and given it the focus.
        TDiaryTreeNode *node = view().dxTreeDiary->FocusedNode();
        QVERIFY(node);
        QCOMPARE(node->Data.ID, id);
        QCOMPARE(node->Caption, QStringLiteral("New Folder"));
        QCOMPARE(node->ImageIndex, 1);
        QCOMPARE(node->Parent()->Data.ID, owner);
    }

    // State is a list of user markers, one for each user who has the folder open. User 3's marker
    // is there from the start and must survive: opening appends u2 once, although it is called
    // twice, and closing takes off u2 alone.
    void expandedStateIsWrittenOnce()
    {
        m->add({10, 0, 0, QStringLiteral("folder"), {}, false, QStringLiteral("u3;\r\n")});
        m->reload();
        TDiaryTreeNode *node = FindTreeNodeById(QStringLiteral("10"));
        SetFolderExpanded(view().dxTreeDiary, node);
        SetFolderExpanded(view().dxTreeDiary, node);
        QCOMPARE(value(10, "State").toString(), QStringLiteral("u3;\r\nu2;\r\n"));
        ClearFolderExpanded(view().dxTreeDiary, node);
        QCOMPARE(value(10, "State").toString(), QStringLiteral("u3;\r\n"));
        // Nothing to take off: not even the modification stamp moves.
        m->exec(QStringLiteral("update Diary set Modified = '2020-01-01 00:00:00'"));
        ClearFolderExpanded(view().dxTreeDiary, node);
        QCOMPARE(value(10, "Modified").toDateTime(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        // The root and the recycle bin have no row to write.
        SetFolderExpanded(view().dxTreeDiary, view().dxTreeDiary->Root());
        SetFolderExpanded(view().dxTreeDiary, FindTreeNodeById(QStringLiteral("-1")));
        // While the tree is rebuilt nothing is stored.
        view().dxTreeDiary->Tag = 1;
        // Without the Tag this call would add u2 again, as it did at the start of the test; the
        // State read below must still name user 3 alone.
        SetFolderExpanded(view().dxTreeDiary, node);
        view().dxTreeDiary->Tag = 0;
        QCOMPARE(value(10, "State").toString(), QStringLiteral("u3;\r\n"));
    }

    // The written column is both the expected return value and whether the row is touched at all.
    // The title column is what the table holds afterwards, and caption is the text handed back for
    // the tree.
    void renameRecord_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // "<date>" stands for the entry's date caption
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::newRow("folder renamed") << 0 << "old"
                                        << "new" << true << "new"
                                        << "new";
        QTest::newRow("folder unchanged") << 0 << "old"
                                          << "old" << false << "old"
                                          << "old";
        QTest::newRow("entry titled") << 1 << ""
                                      << "Trip" << true << "Trip"
                                      << "Trip";
        // An untitled entry already shows its date, so typing that date is no change: the title
        // stays empty and nothing is written.
        QTest::newRow("untitled entry given its date") << 1 << ""
                                                       << "<date>" << false << ""
                                                       << "<date>";
        // Here the same text does change something: the title "Trip" is removed, so that the entry
        // shows its date again.
        QTest::newRow("titled entry given its date") << 1 << "Trip"
                                                     << "<date>" << true << ""
                                                     << "<date>";
        QTest::newRow("entry emptied shows the date") << 1 << "Trip"
                                                      << "" << true << ""
                                                      << "<date>";
    }
    void renameRecord()
    {
        QFETCH(int, type);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, written);
        QFETCH(QString, title);
        QFETCH(QString, caption);
        const QDateTime date(QDate(2026, 3, 1), QTime());
        // The expected caption comes from the same function that captions entries, so the test
        // does not depend on the date format.
        const QString dateText = EntryDateCaption(date);
        typed.replace(QLatin1String("<date>"), dateText);
        caption.replace(QLatin1String("<date>"), dateText);
        m->add({10, 0, type, stored, {}, false, {}, {}, date});
        // The stamp is set far into the past so that a write shows: Modified lies after the start
        // of 2021 only if RenameRecord updated the row.
        m->exec(QStringLiteral("update Diary set Modified = '2020-01-01 00:00:00'"));
        m->reload(QStringLiteral("10"));
        TDiaryTreeNode *node = FindTreeNodeById(QStringLiteral("10"));
        // RenameRecord takes the typed text by reference and replaces it with the caption to show,
        // so a copy is passed and compared afterwards.
        QString text = typed;
        QCOMPARE(RenameRecord(view().dxTreeDiary, node, text), written);
        QCOMPARE(value(10, "Title").toString(), title);
        QCOMPARE(value(10, "Modified").toDateTime() > QDateTime(QDate(2021, 1, 1), QTime()), written);
        if (written)
            QCOMPARE(text, caption);
    }

    // The row is deleted after the reload, so the node still exists while its record does not, as
    // when another user deletes it in the meantime. The rename must then return false and show the
    // warning, for which an answer is prepared beforehand.
    void renamingAGoneRecordWarns()
    {
        m->add({10, 0, 0, QStringLiteral("folder")});
        m->reload();
        TDiaryTreeNode *node = FindTreeNodeById(QStringLiteral("10"));
        m->exec(QStringLiteral("delete from Diary where ID = 10"));
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QString text = QStringLiteral("other");
        QVERIFY(!RenameRecord(view().dxTreeDiary, node, text));
        QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("This record has been deleted by another user."));
    }

    void folderPictureFromFile()
    {
        m->add({10, 0, 0, QStringLiteral("folder")});
        m->reload(QStringLiteral("10"));
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("pic.png"));
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(good));

        // This names the file for the SetFolderPicture call that follows. A picture of the
        // folder's own is stored in FImage as a BMP scaled to FolderPictureSize, whatever the
        // file's format and size (here a 40 x 20 PNG), and the index -1 goes with it in both row
        // and node.
        SetNextPictureFileName(good);
        SetFolderPicture(view().dxTreeDiary);
        QCOMPARE(value(10, "FImage_Index").toInt(), -1);
        QImage stored;
        QVERIFY(stored.loadFromData(value(10, "FImage").toByteArray(), "BMP"));
        QCOMPARE(stored.size(), FolderPictureSize);
        TDiaryTreeNode *node = FindTreeNodeById(QStringLiteral("10"));
        QCOMPARE(node->ImageIndex, -1);
        QVERIFY(node->Data.Picture);

        // A file that is no picture changes nothing.
        const QString bad = dir.filePath(QStringLiteral("bad.png"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        // The row is first put into a state that differs from the result of a successful call, so
        // an index still at 3 and a null FImage prove that nothing was written.
        m->exec(QStringLiteral("update Diary set FImage_Index = 3, FImage = NULL where ID = 10"));
        SetNextPictureFileName(bad);
        SetFolderPicture(view().dxTreeDiary);
        QCOMPARE(value(10, "FImage_Index").toInt(), 3);
        QVERIFY(value(10, "FImage").isNull());
    }

private:
    TDiaryView &view() { return m->view; }
    // The column name is put into the statement as text because SQL parameters can stand for
    // values but not for column names. A null column comes back as a null variant, which the
    // callers test with isNull.
    QVariant value(int id, const char *column)
    {
        return m->scalar(QStringLiteral("select %1 from Diary where ID = %2").arg(QLatin1String(column)).arg(id));
    }

    std::unique_ptr<RecordsTestEnv> m;
};

QTEST_MAIN(TestFolderOperations)
#include "tst_folderoperations.moc"
