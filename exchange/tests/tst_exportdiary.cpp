// Export to a new diary from the running main window: the new file read
// back through a second embedded attachment (folders and positions,
// recycle-bin marks, categories, attachments, entry links), the guard
// against the open diary under another spelling of its path, and the
// replacement of an existing file.

#include "ExportTestData.h"

#include "database/DatabaseEncryption.h"
#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "exchange/ExportForm.h"
#include "mainwindow/MainForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "records/TreeLoading.h"
#include "tests/support/RecordRows.h"

#include <firebird/Interface.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString Success = QStringLiteral("Operation completed successfully.");

// A Diary row of the copy. Its IDs are not assumed to match the source, so tests find rows by
// title and compare owners with the IDs read back; just 0 for the root and -1 for the recycle bin
// are fixed numbers.
struct Row
{
    int id = 0;
    int owner = 0;
    int sortNo = 0;
    bool deleted = false;
    QVariant deletedBy;
    QString category;
};

// Entry links of a stored document: each text with its tag (empty when the link was removed).
QStringList linkTexts(const QByteArray &data)
{
    QStringList links;
    // Texts that do not begin with "link to" are passed over, so the plain word "links" in the
    // test document is not counted. A removed link shows as "link to binned=" with nothing after
    // the sign.
    richtext::NativeStream::load(data).visitItems([&](const richtext::Item &item) {
        if (item.kind == richtext::ItemKind::Text && item.text.startsWith(QLatin1String("link to")))
            links.append(item.text + QLatin1Char('=') + item.tag);
    });
    return links;
}

} // namespace

class TestExportDiary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a diary of nine rows open in a main window. Folder A (10) holds
    // folders B (20) and C (21) and entries 11 and 12; C holds entry 22; under owner -1 lie entry
    // 30 and folder 40 with entry 41.
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        env->openNewDiary(QStringLiteral("open.qlrn"), window.get());
        fb::Connection &db = env->dm->connection.diary;
        QVERIFY(db.isConnected());
        // Tests find categories by name, as the copy may number them differently from 5, 9 and 12.
        // No entry refers to 12: it shows that an unused category goes over as well.
        Exec(db, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (5, 'work', 255, 1)"));
        Exec(db, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (9, 'home', 65280, 2)"));
        Exec(db, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (12, 'unused', 0, 3)"));
        InsertRecord(db, {10, 0, 0, QStringLiteral("A"), QStringLiteral("u1;\r\n")});
        InsertRecord(db, {20, 10, 0, QStringLiteral("B")});
        InsertRecord(db, {21, 10, 0, QStringLiteral("C"), {}, false, {}, {}, {}, 2});
        // The category list names 9, 77 and 5. There is no category 77, so the copy is expected to
        // hold two marks, home before work, in the order given here.
        InsertRecord(db,
                     {11,
                      10,
                      1,
                      QStringLiteral("one"),
                      QStringLiteral("u1;\r\n"),
                      false,
                      {},
                      QStringLiteral("c9;\r\nc77;\r\nc5;\r\n")});
        InsertRecord(db, {12, 10, 1, QStringLiteral("two")});
        InsertRecord(db, {22, 21, 1, QStringLiteral("in C")});
        InsertRecord(db, {30, -1, 1, QStringLiteral("binned"), {}, true});
        InsertRecord(db, {40, -1, 0, QStringLiteral("old folder"), {}, true});
        InsertRecord(db, {41, 40, 1, QStringLiteral("old entry"), {}, true});
        // One link for each case: entry 11 lies in folder A, entry 30 lies in the recycle bin and
        // goes along with the root but not with folder A, and 0 is the root itself, which has no
        // row to be renumbered.
        richtext::RichDocument links;
        links.addText(QStringLiteral("links"));
        links.addText(QStringLiteral("link to one"), 4, 0, true, QStringLiteral("ZedovAR-11"));
        links.addText(QStringLiteral("link to binned"), 4, 0, true, QStringLiteral("ZedovAR-30"));
        links.addText(QStringLiteral("link to root"), 4, 0, true, QStringLiteral("ZedovAR-0"));
        StoreDocument(db, 12, links, QStringLiteral("links"));
        Exec(db, QStringLiteral("UPDATE Diary SET Has_Attachment = TRUE, Has_Multimedia = TRUE where ID = 11"));
        // QString::arg replaces each %1 in one call, so type 2 gives the name 'kind 2' and the
        // bytes 02 FF. FF is not valid in UTF-8, so a detour through text would damage the value
        // and show up.
        for (int type : {0, 1, 2})
            Exec(db,
                 QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, Name, Type, Info_1, Info_2, Att_Size, "
                                "Att_Date, Description) VALUES (%1, 11, 'kind %1', %1, x'0%1FF', NULL, 2, "
                                "'2026-03-01 10:00:00', 'about %1')")
                     .arg(type));
        // The rows were inserted by SQL, past the tree, so it is loaded here; the tests need its
        // nodes for FindTreeNodeById.
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        target = env->path(QStringLiteral("out/new.qlrn"));
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    }
    void cleanup()
    {
        // Cleanup runs after a failed test too. The hook is removed because it refers to locals of
        // the test that set it, and the new diary is closed before env goes, under whose path its
        // file lies.
        SetNewDiaryOpenedHookForTesting({});
        vcl::MessageBox::clearNextAnswer();
        newDiary.close();
        // Host is cleared while the window still exists; then window, actions and env go in the
        // reverse of the order in which init made them.
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    // The root with its subfolders: every folder at its tree position,
    // "Deleted Items" with its marks, categories and attachments, links to
    // the copies; forced writes on again, nothing left beside the file.
    void wholeDiaryFromTheMainWindow()
    {
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("0")));
        QCOMPARE(exportFromMainWindow(target, true), Success);
        QVERIFY(!ExportFrm);
        openNewDiary();
        const QHash<QString, int> category = categoryIds();
        QCOMPARE(category.keys().size(), 3);
        const QHash<QString, Row> rows = diaryRows();
        QCOMPARE(rows.size(), 9);
        const int a = rows.value("A").id;
        QCOMPARE(rows.value("A").owner, 0);
        QCOMPARE(rows.value("A").sortNo, 1);
        QCOMPARE(rows.value("B").owner, a);
        QCOMPARE(rows.value("B").sortNo, 1);
        QCOMPARE(rows.value("C").owner, a);
        QCOMPARE(rows.value("C").sortNo, 2);
        QCOMPARE(rows.value("in C").owner, rows.value("C").id);
        QCOMPARE(rows.value("one").owner, a);
        QCOMPARE(rows.value("one").category,
                 QStringLiteral("c%1;\r\nc%2;\r\n").arg(category.value("home")).arg(category.value("work")));
        QVERIFY(rows.value("two").category.isEmpty());
        // Rows directly in the bin keep owner -1, while "old entry" further down stays in its
        // folder: a deleted folder is copied as a branch and not flattened.
        for (const char *binned : {"binned", "old folder"}) {
            QCOMPARE(rows.value(binned).owner, -1);
            QVERIFY(rows.value(binned).deleted);
            QCOMPARE(rows.value(binned).deletedBy.toInt(), 1);
        }
        QCOMPARE(rows.value("old entry").owner, rows.value("old folder").id);
        QVERIFY(rows.value("A").deletedBy.isNull());
        // Counts the rows that break the rule, so 0 means that no row has Users filled or names a
        // user other than 1 as creator or modifier.
        QCOMPARE(
            scalar("Select COUNT(*) from Diary where Users is not null or Created_By <> 1 or Modified_By <> 1").toInt(),
            0);
        QCOMPARE(attachments(),
                 QStringList({QStringLiteral("0 kind 0 about 0 %1").arg(rows.value("one").id),
                              QStringLiteral("1 kind 1 about 1 %1").arg(rows.value("one").id),
                              QStringLiteral("2 kind 2 about 2 %1").arg(rows.value("one").id)}));
        QCOMPARE(scalar("Select Info_1 from Attachments where Type = 2").toByteArray(), QByteArray("\x02\xff"));
        // Links follow their entries to the new IDs, the one in the bin included, as the whole
        // root was exported. The root's link keeps its 0.
        QCOMPARE(linkTexts(scalar("Select Diary_Data from Diary where Title = 'two'").toByteArray()),
                 QStringList({QStringLiteral("link to one=ZedovAR-%1").arg(rows.value("one").id),
                              QStringLiteral("link to binned=ZedovAR-%1").arg(rows.value("binned").id),
                              QStringLiteral("link to root=ZedovAR-0")}));
        QVERIFY(forcedWrites());
        // Hidden files are listed too, so a leftover work file would fail the test whatever its
        // name.
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"new.qlrn"});
    }

    // The entries are read on an attachment of their own: a diary protected
    // by a password is read with its key, and the copy is complete.
    void passwordProtectedDiary()
    {
        TDatabasesDM &dm = *env->dm;
        QProgressBar bar;
        // Encryption may go on after this call returns; CryptTimer is active until it ends, which
        // the next line waits for, up to 30 seconds. The progress bar is passed by address and has
        // to live that long.
        dm.EncryptDatabase(QStringLiteral("s3cret pass"), &bar, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        // Without this check a diary that was not encrypted at all would pass the test just as
        // well.
        QVERIFY(ReadCryptProgress(dm.connection).encrypted());
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("0")));
        QCOMPARE(exportFromMainWindow(target, true), Success);
        // openNewDiary sets no key, just the path, so the copy has to open without being given the
        // source's password.
        openNewDiary();
        const QHash<QString, Row> rows = diaryRows();
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows.value("in C").owner, rows.value("C").id);
        QCOMPARE(attachments().size(), 3);
        QCOMPARE(linkTexts(scalar("Select Diary_Data from Diary where Title = 'two'").toByteArray()).size(), 3);
    }

    // One folder: it lands under the new root with position 1; a link to an
    // entry that was not copied loses its target but keeps its words.
    void folderLosesLinksToUncopied()
    {
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("10")));
        QCOMPARE(exportFromMainWindow(target, true), Success);
        openNewDiary();
        const QHash<QString, Row> rows = diaryRows();
        // The six rows of folder A's branch, with nothing from the recycle bin among them. They
        // are compared as sets because a QHash has no order to rely on.
        QCOMPARE(QSet<QString>(rows.keyBegin(), rows.keyEnd()), QSet<QString>({"A", "B", "C", "one", "two", "in C"}));
        QCOMPARE(rows.value("A").owner, 0);
        QCOMPARE(rows.value("A").sortNo, 1);
        QCOMPARE(linkTexts(scalar("Select Diary_Data from Diary where Title = 'two'").toByteArray()),
                 QStringList({QStringLiteral("link to one=ZedovAR-%1").arg(rows.value("one").id),
                              QStringLiteral("link to binned="), QStringLiteral("link to root=ZedovAR-0")}));
    }

    // A date the source leaves empty stays empty in the copy, and the dates
    // beside it are copied as they are.
    void emptyDatesStayEmpty_data()
    {
        // The first statement runs on the source and the second on the new diary; the third runs
        // on both and gives the date that has to match. The queries on the copy pick rows by type
        // or title, since IDs may differ there.
        QTest::addColumn<QString>("emptied");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("kept");
        QTest::newRow("an attachment's date") << "UPDATE Attachments SET Att_Date = NULL where Type = 1"
                                              << "Select Att_Date from Attachments where Type = 1"
                                              << "Select Att_Date from Attachments where Type = 2";
        QTest::newRow("an entry's date") << "UPDATE Diary SET Diary_Date = NULL where ID = 11"
                                         << "Select Diary_Date from Diary where Title = 'one'"
                                         << "Select Diary_Date from Diary where Title = 'two'";
    }
    void emptyDatesStayEmpty()
    {
        QFETCH(QString, emptied);
        QFETCH(QString, copied);
        QFETCH(QString, kept);
        fb::Connection &db = env->dm->connection.diary;
        Exec(db, emptied);
        const QDateTime keptBefore = Scalar(db, kept).toDateTime();
        // Two invalid dates would compare equal, so the source needs a real date here for the last
        // check to mean something.
        QVERIFY(keptBefore.isValid());
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("10")));
        QCOMPARE(exportFromMainWindow(target, true), Success);
        openNewDiary();
        // The rows are counted before the date is read, so that an empty date is known to come
        // from a row that was copied and not from one that is absent.
        QCOMPARE(scalar(QStringLiteral("Select COUNT(*) from Attachments")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("Select COUNT(*) from Diary where Title = 'one'")).toInt(), 1);
        QVERIFY(scalar(copied).isNull());
        QCOMPARE(scalar(kept).toDateTime(), keptBefore);
    }

    // The open diary is refused however its path is spelt; it stays open and unchanged.
    void openDiaryRefused_data()
    {
        QTest::addColumn<QString>("spelling");
        // Each spelling is completed by env->path and leads to the one open file. Comparing the
        // path texts would miss the second and the third; the file itself has to be compared.
        QTest::newRow("the same text") << "open.qlrn";
        QTest::newRow("through ..") << "out/../open.qlrn";
        QTest::newRow("through a link") << "link.qlrn";
    }
    void openDiaryRefused()
    {
        QFETCH(QString, spelling);
        const QString open = env->dm->CurrentDatabasePath;
        QVERIFY(QFile::link(open, env->path(QStringLiteral("link.qlrn"))));
        const QFileInfo before(open);
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("0")));
        QCOMPARE(exportFromMainWindow(env->path(spelling), false), QStringLiteral("Cannot export database to itself."));
        QVERIFY(env->dm->connection.diary.isConnected());
        QCOMPARE(Scalar(env->dm->connection.diary, QStringLiteral("Select COUNT(*) from Diary")).toInt(), 9);
        QCOMPARE(QFileInfo(open).size(), before.size());
    }

    // An existing file is replaced only after a Yes, and then only by the finished diary.
    void existingFileAskedFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps the file") << false;
        QTest::newRow("Yes replaces it") << true;
    }
    void existingFileAskedFirst()
    {
        QFETCH(bool, yes);
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("10")));
        // Meant for the question whether to replace the file, which comes up while the export
        // runs, so it has to be set beforehand. exportFromMainWindow adds an Ok of its own for the
        // closing message.
        vcl::MessageBox::setNextAnswer(yes ? vcl::MsgResult::Yes : vcl::MsgResult::No);
        const QString message = exportFromMainWindow(target, false);
        if (!yes) {
            QVERIFY2(message.contains(QStringLiteral("already exists")), qPrintable(message));
            // 13 is the length of "an older file", the bytes written above.
            QCOMPARE(QFile(target).size(), qint64(13));
            return;
        }
        QCOMPARE(message, Success);
        openNewDiary();
        QCOMPARE(diaryRows().size(), 6);
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"new.qlrn"});
    }

    // The rows are committed in batches: an entry that fails in the second
    // batch, in its own row or in its attachment, is undone alone and
    // reported, and every other row is in the finished diary.
    void failedRowUndoneAlone_data()
    {
        // The first column names the table whose insert is made to fail in the new diary, the
        // second tells whether entry 1500 is marked as having an attachment. In the third case the
        // entry itself is accepted and has to be taken back when its attachment fails.
        QTest::addColumn<QString>("refusedTable");
        QTest::addColumn<bool>("attached");
        QTest::newRow("an entry alone") << "Diary" << false;
        QTest::newRow("an entry with an attachment") << "Diary" << true;
        QTest::newRow("its attachment") << "Attachments" << true;
    }
    void failedRowUndoneAlone()
    {
        QFETCH(QString, refusedTable);
        QFETCH(bool, attached);
        constexpr int Entries = 2000;
        fb::Connection &db = env->dm->connection.diary;
        // Inserts the entries inside the server with one statement: entry i gets ID 1000 + i under
        // folder B (20), so "entry 1500" has ID 2500. The second argument picks the entry marked
        // with an attachment; 0 marks none, as i starts at 1.
        Exec(db,
             QStringLiteral("EXECUTE BLOCK AS DECLARE i INT = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                            "INSERT INTO Diary (ID, Owner_ID, \"TYPE\", Title, Diary_Date, Sort_No, "
                            "FImage_Index, Created, Modified, Has_Attachment) VALUES (1000 + :i, 20, 1, "
                            "'entry ' || :i, '2026-03-01', :i, 0, '2026-03-01', '2026-03-01', :i = %2); "
                            "i = i + 1; END END")
                 .arg(Entries)
                 .arg(attached ? 1500 : 0));
        // Belongs to entry 1500 by its ID 2500 and is inserted in all three cases. Its name is
        // what the trigger looks for in the third.
        Exec(db,
             QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, Name, Type, Att_Size, Att_Date) VALUES "
                            "(100, 2500, 'notes.txt', 0, 0, '2026-03-01')"));
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        const QString refused = refusedTable == QLatin1String("Diary") ? QStringLiteral("NEW.Title = 'entry 1500'")
                                                                       : QStringLiteral("NEW.Name = 'notes.txt'");
        // The hook gets the new diary's connection before the rows are copied, so the trigger
        // refuses one insert there and leaves the source alone. The lambda holds references to
        // locals, which outlive the export.
        SetNewDiaryOpenedHookForTesting([&](fb::Connection &newDiary) {
            Exec(newDiary, QStringLiteral("CREATE EXCEPTION ROW_REFUSED 'refused by the test'"));
            Exec(newDiary,
                 QStringLiteral("CREATE TRIGGER REFUSE_ONE FOR %1 BEFORE INSERT AS BEGIN "
                                "IF (%2) THEN EXCEPTION ROW_REFUSED; END")
                     .arg(refusedTable, refused));
        });
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("20")));
        const QString message = exportFromMainWindow(target, false);
        QVERIFY2(message.contains(QStringLiteral("could not be copied")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("entry 1500 (")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("refused by the test")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("entry 1499")), qPrintable(message));
        openNewDiary();
        QVERIFY(forcedWrites());
        const QHash<QString, Row> rows = diaryRows();
        // 2000 entries less the refused one, plus folder B, make 2000 rows again.
        QCOMPARE(rows.size(), Entries);
        QVERIFY(rows.contains(QStringLiteral("B")));
        QVERIFY(!rows.contains(QStringLiteral("entry 1500")));
        // The first, the last and both neighbours of the refused entry: undoing the whole batch,
        // or stopping at the error, would lose some of them.
        for (const char *title : {"entry 1", "entry 1499", "entry 1501", "entry 2000"})
            QCOMPARE(rows.value(title).owner, rows.value("B").id);
        // 0 in all three cases: a refused entry takes its attachment along, and a refused
        // attachment its entry.
        QCOMPARE(scalar("Select COUNT(*) from Attachments").toInt(), 0);
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"new.qlrn"});
    }

private:
    // The main window's Export command with the fourth format, the path and
    // "Selected folder"; the text of the last message.
    QString exportFromMainWindow(const QString &path, bool expectClosed)
    {
        bool ran = false;
        // Queued before the command is clicked, since the click does not return while the dialog
        // is open; the dialog's own event loop runs the lambda. A failed QVERIFY inside returns
        // from the lambda alone, so ran stays false and the caller gets a text that says so.
        QTimer::singleShot(0, window.get(), [&] {
            QVERIFY(ExportFrm);
            ExportFrm->formatComboBox->setCurrentIndex(3);
            ExportFrm->pathButtonEdit->clear();
            QTest::keyClicks(ExportFrm->pathButtonEdit, path);
            ExportFrm->selectedFolderRadioButton->click();
            ExportFrm->includeSubfoldersCheckBox->setChecked(true);
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            QTest::mouseClick(ExportFrm->exportButton, Qt::LeftButton);
            ran = true;
            // The pointer is null once the export has closed the dialog. One that is still open is
            // rejected, or the command below would not return.
            if (ExportFrm && ExportFrm->isVisible())
                ExportFrm->reject();
        });
        vcl::ClickCommand(window.get(), QStringLiteral("dxBarButtonExport"));
        if (!ran)
            return QStringLiteral("<the dialog did not open>");
        if (expectClosed && ExportFrm)
            return QStringLiteral("<the dialog stayed open> ") + vcl::MessageBox::lastText();
        return vcl::MessageBox::lastText();
    }
    void openNewDiary()
    {
        fb::ConnectionParams params;
        params.database = target;
        newDiary.open(params);
    }
    QVariant scalar(const QString &sql) { return Scalar(newDiary, sql); }
    // Keyed by title, so two rows of one title would become one; the row counts in the tests
    // reveal that. Deleted is reduced to whether the column is filled.
    QHash<QString, Row> diaryRows()
    {
        fb::Transaction t(newDiary, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement query(t,
                            QStringLiteral("Select ID, Owner_ID, Sort_No, Deleted, Deleted_By, Category, Title "
                                           "from Diary"));
        query.open();
        QHash<QString, Row> rows;
        while (query.next())
            rows.insert(query.value(QStringLiteral("Title")).toString(),
                        {query.value(QStringLiteral("ID")).toInt(), query.value(QStringLiteral("Owner_ID")).toInt(),
                         query.value(QStringLiteral("Sort_No")).toInt(), !query.isNull(QStringLiteral("Deleted")),
                         query.value(QStringLiteral("Deleted_By")),
                         query.value(QStringLiteral("Category")).toString()});
        return rows;
    }
    QHash<QString, int> categoryIds()
    {
        fb::Transaction t(newDiary, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement query(t, QStringLiteral("Select ID, Name, Color, R_No from Categories"));
        query.open();
        QHash<QString, int> ids;
        // Name to colour and R_No, as init wrote them. A category that differs empties the whole
        // result, which the caller's count of 3 turns into a failure.
        const QHash<QString, QPair<int, int>> expected{{"work", {255, 1}}, {"home", {65280, 2}}, {"unused", {0, 3}}};
        while (query.next()) {
            const QString name = query.value(1).toString();
            if (expected.value(name) != qMakePair(query.value(2).toInt(), query.value(3).toInt()))
                return {};
            ids.insert(name, query.value(0).toInt());
        }
        return ids;
    }
    QStringList attachments()
    {
        fb::Transaction t(newDiary, fb::TransactionKind::ReadCommittedReadOnly);
        fb::Statement query(t,
                            QStringLiteral("Select Type, Name, Description, Owner_ID from Attachments order by Type"));
        query.open();
        QStringList rows;
        while (query.next())
            rows.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(query.value(0).toInt())
                            .arg(query.value(1).toString(), query.value(2).toString())
                            .arg(query.value(3).toInt()));
        return rows;
    }
    bool forcedWrites()
    {
        // Firebird answers with the item's code, two bytes of length, then the value with its low
        // byte first. Byte 3 is thus the start of the value, and 1 there means on. A reply of
        // fewer than four bytes counts as off.
        const QByteArray answer = newDiary.info(QByteArray(1, char(isc_info_forced_writes)));
        return answer.size() >= 4 && quint8(answer.at(0)) == isc_info_forced_writes && answer.at(3) == 1;
    }

    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
    fb::Connection newDiary;
    QString target;
};

QTEST_MAIN(TestExportDiary)
#include "tst_exportdiary.moc"
