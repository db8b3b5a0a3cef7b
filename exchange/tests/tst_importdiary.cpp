// Import of a whole diary file through the Import dialog: categories merged,
// folders and entries numbered after what the open diary holds, the recycle
// bin, attachments with and without their description column, entry links
// rewritten, a link write that fails named in the results, an encrypted
// source, and sources that cannot be opened.

#include "database/tests/PasswordPrompts.h"

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "exchange/ExportForm.h"
#include "exchange/ImportForm.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/richtext/Item.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RichDocument.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryTree.h"
#include "records/TreeLoading.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <fcntl.h>

#include <functional>

namespace {

// The key makeEncryptedSource() encrypts the source with, and the one the tests hand to the
// password prompt when it should fit.
const QString Password = QStringLiteral("source key 42");

// Flattens a stored document to one "text=tag" string for each item that has text, in document
// order. A link reads as "to sub=ZedovAR-211", while plain text or a link that was removed ends in
// a bare "=", so a single list comparison checks text, order and targets.
QStringList tagsOf(const QByteArray &data)
{
    QStringList tags;
    richtext::NativeStream::load(data).visitItems([&tags](const richtext::Item &item) {
        if (!item.text.isEmpty())
            tags << item.text + QLatin1Char('=') + item.tag;
    });
    return tags;
}

} // namespace

// init() gives each test an open diary that already holds categories and records, and a path where
// the test builds or copies its source. The tests then drive the dialog through the global
// ImportFrm, which runImport() leaves alive so that results() and the checks can still read its
// widgets. Results are read back with SQL from whichever diary is open in the program at that
// moment, so a test that opens another diary also changes what scalar() sees.
class TestImportDiary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        m_destination = env->openNewDiary(QStringLiteral("open.qlrn"), window.get());
        QVERIFY(env->dm->connection.diary.isConnected());
        fb::Connection &db = env->dm->connection.diary;
        // Work has the same name and colour as a category of makeSource() and must merge with it.
        // The next one, home, differs from the source's Home only in letter case and must stay
        // separate.
        Exec(db, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (5, 'Work', 255, 1)"));
        Exec(db, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (6, 'home', 65280, 2)"));
        // The rows here are inserted with IDs of their own, which leave the generators behind.
        // Moving both generators past them keeps a generated ID from colliding with an existing
        // one, and lets wholeDiary() tell new categories by an ID above 10.
        Exec(db, QStringLiteral("SET GENERATOR G_CATEGORIES_ID TO 10"));
        Exec(db, QStringLiteral("SET GENERATOR G_DIARY_ID TO 5000"));
        // The rows went in by plain SQL, so the data module's own category list has to be read
        // again before an import uses it.
        env->dm->LoadCategories();
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        // The last value is the sort number. Entries under the root end at 4 here and the recycle
        // bin ends at 2, so the first copied entry is expected at 5 and the first recycled one at
        // 3.
        InsertRecord(db, {11, 0, 1, QStringLiteral("Here before"), {}, false, {}, {}, {}, 4});
        InsertRecord(db, {12, -1, 1, QStringLiteral("Binned before"), {}, true, {}, {}, {}, 2});
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        // The root is the selected node, and the tests expect the top-level records of the source
        // under it, with Owner_ID 0.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("0")));
        m_source = env->path(QStringLiteral("source.qlrn"));
    }

    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        // The dialog is a child of the window and has to go before it. Host is cleared through
        // env, so env is the last to be destroyed, after the window and the actions that init()
        // made on top of it.
        delete ImportFrm;
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    void wholeDiary_data()
    {
        QTest::addColumn<bool>("withDescription");
        // The second row drops the column from the source, so the copy has to manage with an
        // Attachments table that lacks it.
        QTest::newRow("current schema") << true;
        QTest::newRow("no DESCRIPTION column") << false;
    }

    void wholeDiary()
    {
        QFETCH(bool, withDescription);
        makeSource(withDescription);
        QCOMPARE(runImport(m_source), QStringLiteral("Operation completed successfully."));
        QCOMPARE(results(),
                 (QStringList{QStringLiteral("source.qlrn|Done"), QStringLiteral("Analysing hyperlinks|Done")}));
        // Two steps for each of the eight source records; oldFormatDiary() expects the same ratio
        // with eleven.
        QCOMPARE(ImportFrm->progressBar->maximum(), 2 * 8);
        QVERIFY(!env->dm->connection.otherDiary.isConnected());

        // The same name and colour is the same category; letter case makes another.
        QCOMPARE(scalar("Select COUNT(*) from Categories where Name = 'Work'").toInt(), 1);
        const int home = scalar("Select ID from Categories where Name = 'Home'").toInt();
        const int travel = scalar("Select ID from Categories where Name = 'Travel'").toInt();
        QVERIFY(home > 10 && travel > 10 && home != travel);
        // The categories here use R_No 1 and 2, so the first new one continues with 3.
        QCOMPARE(scalar("Select R_No from Categories where Name = 'Home'").toInt(), 3);
        // The source stores c1, c2 and c3. Work merges into the existing 5, while Home and Travel
        // get the IDs they were given here; the order and the line format stay as they were.
        QCOMPARE(scalar("Select Category from Diary where Title = 'e210'").toString(),
                 QStringLiteral("c5;\r\nc%1;\r\nc%2;\r\n").arg(home).arg(travel));
        // Work and home from before, plus the new Home and Travel: the list in memory has to
        // follow the table.
        QCOMPARE(env->dm->categories.ids.size(), 4);

        // After the siblings already there, in the order the source reads them.
        QCOMPARE(scalar("Select Sort_No from Diary where Title = 'Trips'").toInt(), 2);
        // Folders and entries are numbered apart: Trips gets 2 even though an entry under the same
        // root already has 4.
        QCOMPARE(scalar("Select Owner_ID from Diary where Title = 'Trips'").toInt(), 0);
        // The source numbers these 5, 1 and 3, and none of that is carried over. The copies
        // continue from 4 in the order they are read, which gives 5, 6 and 7.
        for (const auto &[title, sortNo] : {std::pair{"e200", 5}, {"e201", 6}, {"e202", 7}})
            QCOMPARE(scalar(QStringLiteral("Select Sort_No from Diary where Title = '%1'").arg(QLatin1String(title)))
                         .toInt(),
                     sortNo);
        // The copies have new IDs, so the tree is checked by looking up each parent's new ID: Sub
        // must hang under the copied Trips and e211 under the copied Sub, not under the old 100
        // and 101.
        const int trips = scalar("Select ID from Diary where Title = 'Trips'").toInt();
        const int sub = scalar("Select ID from Diary where Title = 'Sub'").toInt();
        QCOMPARE(scalar("Select Owner_ID from Diary where Title = 'Sub'").toInt(), trips);
        QCOMPARE(scalar("Select Owner_ID from Diary where Title = 'e211'").toInt(), sub);
        QCOMPARE(scalar("Select Created_By from Diary where Title = 'e211'").toInt(), 1);

        // The recycle bin: after the entry there, its own stamp, the current user.
        QCOMPARE(scalar("Select Owner_ID from Diary where Title = 'Recycled'").toInt(), -1);
        QCOMPARE(scalar("Select Sort_No from Diary where Title = 'Recycled'").toInt(), 3);
        // The time of deletion comes from the source, where makeSource() read it; it is not the
        // time of the import.
        QCOMPARE(scalar("Select Deleted from Diary where Title = 'Recycled'").toDateTime(), m_deletedAt);
        QCOMPARE(scalar("Select Deleted_By from Diary where Title = 'Recycled'").toInt(), 1);
        QVERIFY(scalar("Select Deleted_By from Diary where Title = 'e200'").isNull());

        const int e210 = scalar("Select ID from Diary where Title = 'e210'").toInt();
        QCOMPARE(scalar(QStringLiteral("Select COUNT(*) from Attachments where Owner_ID = %1").arg(e210)).toInt(), 2);
        QCOMPARE(
            scalar(QStringLiteral("Select Info_1 from Attachments where Owner_ID = %1 and Name = 'a.bin'").arg(e210))
                .toByteArray(),
            QByteArray("\x00\x01payload", 9));
        // A source without the column must leave NULL here, not an empty text, which is why
        // isNull() is compared before the value.
        const QVariant description = scalar(
            QStringLiteral("Select Description from Attachments where Owner_ID = %1 and Name = 'a.bin'").arg(e210));
        QCOMPARE(description.isNull(), !withDescription);
        if (withDescription)
            QCOMPARE(description.toString(), QStringLiteral("the file"));

        // Links to copied records (the recycle bin's too) follow them; the root
        // stays; a record that was not copied loses its link.
        const int e211 = scalar("Select ID from Diary where Title = 'e211'").toInt();
        // The bin's record is copied last, yet e200, copied near the start, links to it. Its new
        // ID still has to end up in the link.
        const int recycled = scalar("Select ID from Diary where Title = 'Recycled'").toInt();
        QCOMPARE(tagsOf(scalar("Select Diary_Data from Diary where Title = 'e200'").toByteArray()),
                 (QStringList{QStringLiteral("to sub=ZedovAR-%1").arg(e211),
                              QStringLiteral("to the bin=ZedovAR-%1").arg(recycled),
                              QStringLiteral("to the root=ZedovAR-0"), QStringLiteral("to nowhere=")}));
    }

    // Cancel in the progress window stops the copy: the record being copied
    // leaves no row (nor attachment), those before it stay and their links
    // are remapped.
    void cancelLeavesNoRowOfTheRecord()
    {
        makeSource(true);
        const int before = scalar("Select COUNT(*) from Diary").toInt();
        // Stays -1 until the button has been pressed, which keeps the timer from cancelling twice
        // and lets the test see that it cancelled at all.
        int cancelledAt = -1;
        // With an interval of 0 the timer fires whenever events are handled, also from inside the
        // copy while the progress window is up. That is the only way in, since runImport() does
        // not return before the import has ended.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *progress
                = ImportFrm ? ImportFrm->findChild<QProgressDialog *>(QStringLiteral("ImportProgressDialog")) : nullptr;
            if (progress && cancelledAt < 0 && progress->value() >= 250) {
                cancelledAt = progress->value();
                const QString folder = QStringLiteral(IMPORT_SCREENSHOT_DIR);
                // The picture is a by-product: if the folder cannot be made, the test goes on
                // without it.
                if (QDir().mkpath(folder))
                    progress->grab().save(folder + QStringLiteral("/import-progress-diary.png"));
                progress->cancel();
            }
        });
        watch.start(0);
        const QString shown = runImport(m_source);
        // Eight records, 125 per mille each: the second one was being copied.
        QCOMPARE(cancelledAt, 250);
        // Cancelling stops only the copy. The pass over the links still runs for what was
        // committed and reports Done.
        QCOMPARE(results(),
                 (QStringList{QStringLiteral("source.qlrn|Cancelled"), QStringLiteral("Analysing hyperlinks|Done")}));
        QVERIFY(shown.contains(QStringLiteral("source.qlrn")));
        // One record, the first, was complete when the second was cancelled.
        QCOMPARE(scalar("Select COUNT(*) from Diary").toInt(), before + 1);
        QCOMPARE(scalar("Select COUNT(*) from Attachments").toInt(), 0);
        // An active transaction left behind would keep the half-copied record pending in the open
        // diary.
        QVERIFY(!env->dm->connection.diaryTransaction.isActive());
        QVERIFY(!env->dm->connection.attachmentsTransaction.isActive());
        QVERIFY(!env->dm->connection.otherDiary.isConnected());
    }

    // A document whose rewritten links cannot be stored keeps links that may
    // name unrelated entries here: the pass is marked failed and each entry
    // named as the tree shows it, by its title with its date, or by its date.
    void failedLinkWriteIsNamed()
    {
        makeSource(true);
        const QDateTime untitledDate(QDate(2021, 6, 5), QTime());
        {
            fb::Connection source;
            source.open(env->dm->connection.LocalParams(m_source));
            // A ninth record, without a title, so that its failure can be named only by its date.
            // It gets a link to e200 below, because an entry without links would give the closing
            // pass nothing to rewrite.
            InsertRecord(source, {230, 0, 1, QString(), {}, false, {}, {}, untitledDate});
            richtext::RichDocument links;
            links.addText(QStringLiteral("to e200"), 0, 0, true, QStringLiteral("ZedovAR-200"));
            fb::Transaction t(source, fb::TransactionKind::Snapshot);
            t.start();
            fb::Statement update(t, QStringLiteral("UPDATE Diary SET Diary_Data = :Data where ID = 230"));
            update.setParam(QStringLiteral("Data"), richtext::NativeStream::save(links));
            update.execute();
            t.commit();
        }
        // The trigger is added over a second connection to the open diary's file, which is closed
        // again before the import starts.
        fb::Connection ddl;
        ddl.open(env->dm->connection.LocalParams(m_destination->Database));
        Exec(ddl, QStringLiteral("CREATE EXCEPTION E_NO_WRITE 'refused'"));
        // BEFORE UPDATE lets the copy insert its rows and refuses only later changes to them, such
        // as rewritten links. COALESCE makes the test hold for a missing title as well as an empty
        // one, since a comparison with NULL is never true in SQL.
        Exec(ddl,
             QStringLiteral("CREATE TRIGGER DIARY_NO_WRITE FOR DIARY BEFORE UPDATE AS BEGIN IF (NEW.TITLE = "
                            "'e200' OR COALESCE(NEW.TITLE, '') = '') THEN EXCEPTION E_NO_WRITE; END"));
        ddl.close();
        const QString shown = runImport(m_source);
        // Diary_Date is read from the copy after the import, so the expected caption is built from
        // the same value the dialog had.
        const QString e200
            = QStringLiteral("e200 (%1)")
                  .arg(EntryDateCaption(scalar("Select Diary_Date from Diary where Title = 'e200'").toDateTime()));
        const QString untitled = EntryDateCaption(untitledDate);
        QCOMPARE(results(),
                 (QStringList{QStringLiteral("source.qlrn|Done"), QStringLiteral("Analysing hyperlinks|Failed"),
                              e200 + QStringLiteral("|Failed"), untitled + QStringLiteral("|Failed")}));
        // The source file is absent from the list because its own row is Done; only the pass and
        // the two entries failed.
        QCOMPARE(shown,
                 QStringLiteral("The import did not complete. These items failed:\nAnalysing hyperlinks\n") + e200
                     + QLatin1Char('\n') + untitled);
        // The records themselves stay.
        QCOMPARE(scalar("Select COUNT(*) from Diary where Title = 'e211'").toInt(), 1);
    }

    // A record that cannot be written stops the copy: its row fails, the
    // engine's reason is shown, then the failure names the source file.
    void copyErrorShowsItsReason()
    {
        makeSource(true);
        fb::Connection ddl;
        ddl.open(env->dm->connection.LocalParams(m_destination->Database));
        Exec(ddl, QStringLiteral("CREATE EXCEPTION E_NO_COPY 'no room for e211'"));
        // BEFORE INSERT refuses the record itself, in contrast to failedLinkWriteIsNamed(), where
        // the row gets in and only its update fails.
        Exec(ddl,
             QStringLiteral("CREATE TRIGGER DIARY_NO_COPY FOR DIARY BEFORE INSERT AS BEGIN IF (NEW.TITLE = "
                            "'e211') THEN EXCEPTION E_NO_COPY; END"));
        ddl.close();
        // The dialog is driven by hand because runImport() prepares one answer and returns only
        // the last text, while this test needs the texts of both boxes in order.
        ImportFrm = new TImportFrm(window.get());
        ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::DiaryFile);
        ImportFrm->pathButtonEdit->setText(m_source);
        ImportFrm->pathEdited();
        const QStringList boxes = answerBoxes([] { ImportFrm->runImport(); });
        // One row only: after a failed copy the link pass gets no row, unlike after a cancelled
        // one.
        QCOMPARE(results(), QStringList{QStringLiteral("source.qlrn|Failed")});
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.at(0).contains(QLatin1String("no room for e211")), qPrintable(boxes.at(0)));
        QCOMPARE(boxes.at(1), QStringLiteral("The import did not complete. These items failed:\nsource.qlrn"));
        // What was committed before stays; the entry's own row is gone with its transaction.
        QCOMPARE(scalar("Select COUNT(*) from Diary where Title = 'Sub'").toInt(), 1);
        QCOMPARE(scalar("Select COUNT(*) from Diary where Title = 'e211'").toInt(), 0);
        QVERIFY(!env->dm->connection.diaryTransaction.isActive());
        QVERIFY(!env->dm->connection.otherDiary.isConnected());
    }

    // An import that stops part way without its closing pass (the process
    // killed, or a record the engine refuses) leaves no link that names an
    // unrelated record: every document is stored with its links naming the
    // copies. Here the receiving diary holds records with the source's IDs,
    // which links that kept the source's IDs would name.
    void stoppedImportLeavesNoWrongLink_data()
    {
        // The title at which a trigger stops the copy, empty for a copy that runs to its end; the
        // second column lists the titles that must have arrived by then.
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("stopped after the linking entry") << "e201" << QStringList{"Trips", "e200"};
        // The lists follow the order of the copy: the folder Trips, the entries under the root,
        // then Sub with its contents, and the recycle bin last.
        QTest::newRow("stopped before the recycle bin")
            << "Recycled" << QStringList{"Trips", "e200", "e201", "e202", "Sub", "e210", "e211"};
        QTest::newRow("whole copy") << QString()
                                    << QStringList{"Trips", "e200", "e201", "e202", "Sub", "e210", "e211", "Recycled"};
    }
    void stoppedImportLeavesNoWrongLink()
    {
        QFETCH(QString, refused);
        QFETCH(QStringList, copied);
        makeSource(true);
        fb::Connection &db = env->dm->connection.diary;
        // In the source 211 is e211 and 220 is Recycled, the targets of two links in e200. A link
        // that kept the number 211 would open this unrelated entry, and the title check below
        // would catch it.
        InsertRecord(db, {211, 0, 1, QStringLiteral("Unrelated 211")});
        InsertRecord(db, {220, 0, 1, QStringLiteral("Unrelated 220")});
        if (!refused.isEmpty()) {
            fb::Connection ddl;
            ddl.open(env->dm->connection.LocalParams(m_destination->Database));
            Exec(ddl, QStringLiteral("CREATE EXCEPTION E_STOP 'stopped here'"));
            Exec(ddl,
                 QStringLiteral("CREATE TRIGGER DIARY_STOP FOR DIARY BEFORE INSERT AS BEGIN IF (NEW.TITLE = "
                                "'%1') THEN EXCEPTION E_STOP; END")
                     .arg(refused));
            ddl.close();
        }
        ImportFrm = new TImportFrm(window.get());
        ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::DiaryFile);
        ImportFrm->pathButtonEdit->setText(m_source);
        ImportFrm->pathEdited();
        (void)answerBoxes([] { ImportFrm->runImport(); });
        // Checks absence as well as presence, so the copy must have stopped exactly at the refused
        // record.
        for (const char *title : {"Trips", "e200", "e201", "e202", "Sub", "e210", "e211", "Recycled"})
            QCOMPARE(scalar(QStringLiteral("Select COUNT(*) from Diary where Title = '%1'").arg(QLatin1String(title)))
                         .toInt(),
                     copied.contains(QLatin1String(title)) ? 1 : 0);

        // Each link names its own target's copy, the root, or no record at all.
        const QHash<QString, QString> targets{{QStringLiteral("to sub"), QStringLiteral("e211")},
                                              {QStringLiteral("to the bin"), QStringLiteral("Recycled")}};
        const QStringList links = tagsOf(scalar("Select Diary_Data from Diary where Title = 'e200'").toByteArray());
        // A link may lose its target but its text has to stay, so four items are expected wherever
        // the copy stopped.
        QCOMPARE(links.size(), 4);
        for (const QString &link : links) {
            const QString text = link.section(QLatin1Char('='), 0, 0);
            const QString tag = link.section(QLatin1Char('='), 1);
            // An empty tag is a link turned into text, and the root exists in both diaries under
            // the same number; neither can name a wrong record.
            if (tag.isEmpty() || tag == QLatin1String("ZedovAR-0"))
                continue;
            QVERIFY2(tag.startsWith(QLatin1String("ZedovAR-")), qPrintable(link));
            // "ZedovAR-" is eight characters long, so mid(8) leaves the bare record ID.
            const QVariant named
                = scalar(QStringLiteral("Select Title from Diary where ID = %1").arg(tag.mid(8).toLongLong()));
            // A null title means that no record has this ID, which is allowed for a target the
            // copy never reached. Stopped at e201, for example, "to sub" may name nothing, but it
            // may not name "Unrelated 211".
            QVERIFY2(named.isNull() || named.toString() == targets.value(text),
                     qPrintable(link + u" names " + named.toString()));
            // A copied target is linked, not left as text.
            if (copied.contains(targets.value(text)))
                QVERIFY2(!named.isNull(), qPrintable(link));
        }
        QVERIFY(!links.contains(QStringLiteral("to nowhere=ZedovAR-999")));
    }

    // The prompt comes back until the key fits: cancelled, nothing happens;
    // a wrong key shows the wrong-password state on the second prompt.
    void encryptedSource()
    {
        makeEncryptedSource();
        // makeEncryptedSource() leaves the source open as the program's diary, so the receiving
        // diary has to be opened again, and its tree loaded, before anything can be imported into
        // it.
        env->dm->OpenDatabase(m_destination, true, true, false);
        QVERIFY(env->dm->IsActiveDatabase(m_destination));
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));

        {
            // The null string stands for a cancelled prompt. The block ends this set of answers
            // before the second set is created.
            PasswordPrompts cancelled({QString()});
            runImport(m_source);
            QCOMPARE(cancelled.wrongPasswordShown, QList<bool>{false});
            QCOMPARE(ImportFrm->pageControl->currentWidget(), ImportFrm->optionsTabSheet);
            // No row at all, not a failed one: the import never began.
            QCOMPARE(ImportFrm->tvResults->rowCount(), 0);
            delete ImportFrm;
        }
        PasswordPrompts prompts({QStringLiteral("not the key"), Password});
        QCOMPARE(runImport(m_source), QStringLiteral("Operation completed successfully."));
        // One value for each prompt: the first opens in its normal state, the second reports that
        // "not the key" was wrong.
        QCOMPARE(prompts.wrongPasswordShown, (QList<bool>{false, true}));
        QCOMPARE(scalar("Select COUNT(*) from Diary where Title = 'secret entry'").toInt(), 1);
    }

    // What the Export dialog writes comes back: a folder exported as RTF,
    // HTML, text and a new diary, imported into another diary.
    void exportedFolderComesBack()
    {
        TDatabasesDM &dm = *env->dm;
        fb::Connection &db = dm.connection.diary;
        InsertRecord(db,
                     {13, 10, 1, QStringLiteral("first"), {}, false, {}, {}, QDateTime(QDate(2021, 4, 1), QTime())});
        InsertRecord(db,
                     {14, 10, 1, QStringLiteral("second"), {}, false, {}, {}, QDateTime(QDate(2021, 4, 2), QTime())});
        richtext::RichDocument first;
        // The Cyrillic word shows whether each format keeps characters outside Latin-1 on the way
        // out and back.
        first.addText(QStringLiteral("Round trip ") + QStringLiteral("дневник"));
        // Points at the other entry of the same folder. Through the exported diary this link must
        // come out naming the second entry's newest copy.
        first.addText(QStringLiteral("to the second"), 0, 0, true, QStringLiteral("ZedovAR-14"));
        richtext::RichDocument second;
        second.addText(QStringLiteral("The second entry"));
        for (const auto &[id, document] : {std::pair{13, &first}, std::pair{14, &second}}) {
            fb::Transaction t(db, fb::TransactionKind::Snapshot);
            t.start();
            fb::Statement update(
                t, QStringLiteral("UPDATE Diary SET Diary_Data = :Data, Diary_Text = :Text where ID = :ID"));
            update.setParam(QStringLiteral("Data"), richtext::NativeStream::save(*document));
            // The plain text is a separate column and is not derived by this UPDATE, so it is
            // written along with the document.
            update.setParam(QStringLiteral("Text"), richtext::PlainText::text(*document));
            update.setParam(QStringLiteral("ID"), id);
            update.execute();
            t.commit();
        }
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("10"));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("10")));

        const QString exported = env->path(QStringLiteral("exported.qlrn"));
        const QStringList folders{QStringLiteral("rtf"), QStringLiteral("htm"), QStringLiteral("txt")};
        // 0 to 2 are RTF, HTML and text, each into a folder of its own; 3 writes a new diary,
        // whose target is a file and therefore gets no folder made.
        for (int format = 0; format < 4; ++format) {
            const QString target = format < 3 ? env->path(folders.at(format)) : exported;
            if (format < 3)
                QVERIFY(QDir().mkpath(target));
            auto *exportForm = new TExportFrm(window.get());
            exportForm->formatComboBox->setCurrentIndex(format);
            exportForm->pathButtonEdit->clear();
            // Typing emits textEdited(), which setText() does not. The import side uses setText()
            // and so calls pathEdited() itself.
            QTest::keyClicks(exportForm->pathButtonEdit, target);
            exportForm->selectedFolderRadioButton->click();
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            exportForm->exportButtonClick();
            QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Operation completed successfully."));
            delete exportForm;
        }

        // Another diary receives the files and the new diary.
        TDatabaseObject *receiving = env->openNewDiary(QStringLiteral("receiving.qlrn"), window.get());
        QVERIFY(dm.IsActiveDatabase(receiving));
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        for (int format = 0; format < 3; ++format) {
            ImportFrm = new TImportFrm(window.get());
            ImportFrm->sourceFormatComboBox->setCurrentIndex(format);
            ImportFrm->pathButtonEdit->setText(env->path(folders.at(format)));
            ImportFrm->pathEdited();
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            ImportFrm->runImport();
            QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Operation completed successfully."));
            delete ImportFrm;
        }
        QCOMPARE(runImport(exported), QStringLiteral("Operation completed successfully."));
        // Three copies, one for each file format, all directly under the root. The fourth, from
        // the exported diary, sits in its folder Notes and is left out by Owner_ID = 0.
        QCOMPARE(scalar("Select COUNT(*) from Diary where Owner_ID = 0 and Type = 1 and Diary_Date = '2021-04-01' "
                        "and Diary_Text CONTAINING 'Round trip дневник'")
                     .toInt(),
                 3);
        QCOMPARE(scalar("Select COUNT(*) from Diary where Owner_ID = 0 and Type = 1 and Diary_Date = '2021-04-02' "
                        "and Diary_Text CONTAINING 'The second entry'")
                     .toInt(),
                 3);
        const int notes = scalar("Select ID from Diary where Type = 0 and Title = 'Notes'").toInt();
        QVERIFY(notes > 0);
        // The ID the link must name: two diaries have renumbered the entry since it was 14, so it
        // has to be looked up.
        const int copied
            = scalar(QStringLiteral("Select ID from Diary where Owner_ID = %1 and Title = 'second'").arg(notes))
                  .toInt();
        QVERIFY(copied > 0);
        QCOMPARE(tagsOf(scalar(QStringLiteral("Select Diary_Data from Diary where Owner_ID = %1 and Title = 'first'")
                                   .arg(notes))
                            .toByteArray()),
                 (QStringList{QStringLiteral("Round trip дневник="),
                              QStringLiteral("to the second=ZedovAR-%1").arg(copied)}));
    }

    // The import hands the source's key to the client; once the dialog has
    // closed the open diary's key is back, so another attachment of the open
    // diary gets in.
    void keyOfTheOpenDiaryComesBack()
    {
        TDatabasesDM &dm = *env->dm;
        makeEncryptedSource();
        dm.OpenDatabase(m_destination, true, true, false);
        dm.EncryptDatabase(QStringLiteral("open key"), nullptr, dm.CryptTimer);
        // Encryption goes on after EncryptDatabase() returns, and CryptTimer stays active until it
        // has finished. Importing earlier would run against a diary that is still being encrypted.
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("0")));

        // Only the source's key is supplied. The open diary must not ask for its own again, which
        // the single value checked below confirms.
        PasswordPrompts prompts({Password});
        QString shown;
        // The command below opens the dialog and returns only once it is closed, so the work is
        // queued beforehand and runs inside the dialog's event loop. If no dialog is there, shown
        // stays empty and the first comparison fails.
        QTimer::singleShot(0, this, [this, &shown] {
            if (!ImportFrm)
                return;
            ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::DiaryFile);
            ImportFrm->pathButtonEdit->setText(m_source);
            ImportFrm->pathEdited();
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            ImportFrm->runImport();
            shown = vcl::MessageBox::lastText();
            ImportFrm->cancelButton->click();
        });
        window->Command(QStringLiteral("dxBarButtonImport"))->trigger();
        QCOMPARE(shown, QStringLiteral("Operation completed successfully."));
        QCOMPARE(prompts.wrongPasswordShown, QList<bool>{false});
        QCOMPARE(scalar("Select COUNT(*) from Diary where Title = 'secret entry'").toInt(), 1);
        // A second attachment in the same process needs the key the client holds at this moment.
        // Had the source's key stayed in place, open() would throw.
        fb::Connection other;
        try {
            other.open(dm.connection.LocalParams(m_destination->Database));
        } catch (const fb::Error &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // An old-format diary is appended after the records here: categories
    // merged, the recycle bin's records into Deleted Items, no favorites,
    // and the old file only read.
    void oldFormatDiary()
    {
        const QString old = env->path(QStringLiteral("newer.qlrv"));
        // The import gets a copy in the test's own folder, and the bytes read here are compared
        // with the file afterwards to show that not one of them changed.
        QVERIFY(QFile::copy(QStringLiteral(OLD_FIXTURES_DIR "/newer.qlrv"), old));
        QFile before(old);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        // The root is 0 and the recycle bin -1, so ID > 0 counts only real records.
        const int records = scalar("Select COUNT(*) from Diary where ID > 0").toInt();
        QCOMPARE(runImport(old), QStringLiteral("Operation completed successfully."));
        QCOMPARE(results(),
                 (QStringList{QStringLiteral("newer.qlrv|Done"), QStringLiteral("Analysing hyperlinks|Done")}));
        QCOMPARE(ImportFrm->progressBar->maximum(), 2 * 11);
        QCOMPARE(scalar("Select COUNT(*) from Diary where ID > 0").toInt(), records + 11);
        // After the folder and the entry here, whatever the old numbers.
        QCOMPARE(scalar("Select Sort_No from Diary where Title = 'Work'").toInt(),
                 scalar("Select Sort_No from Diary where Title = 'Notes'").toInt() + 1);
        // Here before has 4, so the first entry that follows gets 5.
        QCOMPARE(scalar("Select Sort_No from Diary where Title = 'Links'").toInt(), 5);
        QCOMPARE(scalar("Select Owner_ID from Diary where Title = 'Thrown away'").toInt(), -1);
        QCOMPARE(scalar("Select COUNT(*) from Favorites").toInt(), 0);
        const int arrival = scalar("Select ID from Diary where Title = 'Arrival'").toInt();
        QCOMPARE(tagsOf(scalar("Select Diary_Data from Diary where Title = 'Links'").toByteArray()).last(),
                 QStringLiteral("see there=ZedovAR-%1").arg(arrival));
        QVERIFY(!env->dm->OldDatabase);
        QFile after(old);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }

    // Files the dialog cannot take: the dialog stays on its options, with
    // nothing attached. A diary that another process holds is in use; a
    // damaged one (empty, cut short, not a diary at all) is shown with the
    // engine's reason, never as in use.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("name");
        // %1 stands for the full path, which is known only once the test's folder exists;
        // refusedFiles() fills it in.
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing.qlrn"
                                 << "File not found.";
        QTest::newRow("damaged old format")
            << "old.qlrv"
            << "The file %1 is damaged or is not a diary of the older format (no database header).";
        // The path differs as text from the one the diary was opened with, so comparing strings
        // would miss that it is the same file.
        QTest::newRow("the open diary, another spelling")
            << "./open.qlrn"
            << "This diary is open in the program. Choose another diary to import.";
        QTest::newRow("empty")
            << "empty.qlrn"
            << "I/O error during \"read\" operation for file \"%1\"\n-File size is less than expected";
        QTest::newRow("cut short")
            << "cut.qlrn"
            << "I/O error during \"read\" operation for file \"%1\"\n-File size is less than expected";
        QTest::newRow("random bytes") << "random.qlrn"
                                      << "file %1 is not a valid database";
        QTest::newRow("held by a second process")
            << "held.qlrn"
            << "Database is already opened by another user. Only one user can access the local database at a time.";
    }

    void refusedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString path = env->path(name);
        // A failed check inside the lambda leaves only the lambda, not the test. The same goes for
        // holdInAnotherProcess(), hence the look at currentTestFailed() before the import.
        const auto write = [&path](const QByteArray &bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        };
        // Declared outside the branches so that the second process still holds the file while the
        // import tries to open it.
        QProcess holder;
        if (name == QLatin1String("old.qlrv")) {
            write("Standard Jet DB");
        } else if (name == QLatin1String("empty.qlrn")) {
            write({});
        } else if (name == QLatin1String("cut.qlrn")) {
            QVERIFY(env->dm->CreateDatabase(QString(), QString(), path, false));
            // A real diary first, then cut to 20000 bytes: the start of the file is genuine and
            // the engine fails only when it reads past the end.
            QVERIFY(QFile::resize(path, 20000));
        } else if (name == QLatin1String("random.qlrn")) {
            QByteArray bytes(65536, Qt::Uninitialized);
            // A fixed seed gives the same bytes on each run, so the engine's answer cannot vary.
            // The loop overwrites every byte, which is why the array may start uninitialized.
            quint32 state = 12345;
            for (char &byte : bytes) {
                state = state * 1103515245u + 12345u;
                byte = char(state >> 24);
            }
            write(bytes);
        } else if (name == QLatin1String("held.qlrn")) {
            QVERIFY(env->dm->CreateDatabase(QString(), QString(), path, false));
            holdInAnotherProcess(holder, path);
        }
        if (QTest::currentTestFailed())
            return;
        // arg() is used only where the message has a place for the path; without one it would
        // print a warning and change nothing.
        QCOMPARE(runImport(path), message.contains(QLatin1String("%1")) ? message.arg(path) : message);
        QCOMPARE(ImportFrm->pageControl->currentWidget(), ImportFrm->optionsTabSheet);
        QVERIFY(!env->dm->connection.otherDiary.isConnected());
        if (holder.state() != QProcess::NotRunning) {
            // isql ends when its input closes. Waiting for it releases the file before cleanup()
            // takes the environment down.
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
        }
    }

private:
    // Eight records: two folders, five entries (one with two attachments and
    // three categories, one with links), one entry in the recycle bin.
    void makeSource(bool withDescription)
    {
        TDatabasesDM &dm = *env->dm;
        QVERIFY(dm.CreateDatabase(QString(), QString(), m_source, false));
        fb::Connection source;
        source.open(dm.connection.LocalParams(m_source));
        // Against the categories of init(), Work merges, Home differs from home by case, and
        // Travel is new, so the three cover each way a category can go.
        Exec(source, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (1, 'Work', 255, 1)"));
        Exec(source, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (2, 'Home', 65280, 2)"));
        Exec(source, QStringLiteral("INSERT INTO Categories (ID, Name, Color, R_No) VALUES (3, 'Travel', 123, 3)"));
        InsertRecord(source, {100, 0, 0, QStringLiteral("Trips")});
        InsertRecord(source, {101, 100, 0, QStringLiteral("Sub")});
        // The sort numbers 5, 1 and 3 deliberately disagree with the order of the IDs, so a copy
        // that kept them would be noticed.
        InsertRecord(source, {200, 0, 1, QStringLiteral("e200"), {}, false, {}, {}, {}, 5});
        InsertRecord(source, {201, 0, 1, QStringLiteral("e201"), {}, false, {}, {}, {}, 1});
        InsertRecord(source, {202, 0, 1, QStringLiteral("e202"), {}, false, {}, {}, {}, 3});
        InsertRecord(source,
                     {210, 100, 1, QStringLiteral("e210"), {}, false, {}, QStringLiteral("c1;\r\nc2;\r\nc3;\r\n")});
        InsertRecord(source, {211, 101, 1, QStringLiteral("e211")});
        InsertRecord(source, {220, -1, 1, QStringLiteral("Recycled"), {}, true});
        // InsertRecord() is told only that the record is deleted, so the time is read back for
        // wholeDiary() to compare.
        m_deletedAt = Scalar(source, QStringLiteral("Select Deleted from Diary where ID = 220")).toDateTime();

        // One link for each case: a record copied later than e200, one in the recycle bin, the
        // root, and an ID that exists nowhere in the source.
        richtext::RichDocument links;
        links.addText(QStringLiteral("to sub"), 0, 0, true, QStringLiteral("ZedovAR-211"));
        links.addText(QStringLiteral("to the bin"), 0, 0, true, QStringLiteral("ZedovAR-220"));
        links.addText(QStringLiteral("to the root"), 0, 0, true, QStringLiteral("ZedovAR-0"));
        links.addText(QStringLiteral("to nowhere"), 0, 0, true, QStringLiteral("ZedovAR-999"));
        fb::Transaction t(source, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement update(t, QStringLiteral("UPDATE Diary SET Diary_Data = :Data where ID = 200"));
        update.setParam(QStringLiteral("Data"), richtext::NativeStream::save(links));
        update.execute();
        fb::Statement flags(
            t, QStringLiteral("UPDATE Diary SET Has_Attachment = TRUE, Has_Multimedia = TRUE where ID = 210"));
        flags.execute();
        fb::Statement attachment(t,
                                 QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, \"TYPE\", Name, Info_1, "
                                                "Att_Size, Att_Date, Description) VALUES (:ID, 210, :Type, "
                                                ":Name, :Info, :Size, :Date, :Description)"));
        attachment.setParam(QStringLiteral("ID"), 1);
        attachment.setParam(QStringLiteral("Type"), 2);
        attachment.setParam(QStringLiteral("Name"), QStringLiteral("a.bin"));
        // The length is given because the data starts with a zero byte; without it QByteArray
        // would stop there and be empty. Two bytes and the seven of "payload" make 9, the same as
        // the size below.
        attachment.setParam(QStringLiteral("Info"), QByteArray("\x00\x01payload", 9));
        attachment.setParam(QStringLiteral("Size"), 9);
        attachment.setParam(QStringLiteral("Date"), QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        attachment.setParam(QStringLiteral("Description"), QStringLiteral("the file"));
        attachment.execute();
        // Parameters keep their values between executions, so the second attachment reuses the
        // data, size and date of the first. Its description is set to NULL explicitly, or it would
        // inherit "the file".
        attachment.setParam(QStringLiteral("ID"), 2);
        attachment.setParam(QStringLiteral("Type"), 1);
        attachment.setParam(QStringLiteral("Name"), QStringLiteral("voice.wav"));
        attachment.setParam(QStringLiteral("Description"), QVariant());
        attachment.execute();
        t.commit();
        // Dropped only after the commit, because the INSERT above names the column.
        if (!withDescription)
            Exec(source, QStringLiteral("ALTER TABLE Attachments DROP Description"));
        source.close();
    }

    // A source diary with one entry, encrypted with Password; the source is
    // left open as the program's diary.
    void makeEncryptedSource()
    {
        TDatabasesDM &dm = *env->dm;
        QVERIFY(dm.CreateDatabase(QString(), QString(), m_source, false));
        {
            fb::Connection source;
            source.open(dm.connection.LocalParams(m_source));
            InsertRecord(source, {300, 0, 1, QStringLiteral("secret entry")});
        }
        // A member and not a local, since OpenDatabase() gets its address and the diary is still
        // open when this method returns.
        m_sourceDb.Protocol = QStringLiteral("Local");
        m_sourceDb.Database = m_source;
        dm.OpenDatabase(&m_sourceDb, true, true, false);
        QVERIFY(dm.IsActiveDatabase(&m_sourceDb));
        dm.EncryptDatabase(Password, nullptr, dm.CryptTimer);
        QTRY_VERIFY_WITH_TIMEOUT(!dm.CryptTimer->isActive(), 30000);
    }

    // Runs a diary import from a new dialog and returns the text of the last message box. The
    // answer is set just before the run so that the closing box does not wait for a user. The
    // dialog is not deleted here: callers read its rows and pages, and cleanup() or the test
    // removes it.
    QString runImport(const QString &path)
    {
        ImportFrm = new TImportFrm(window.get());
        ImportFrm->sourceFormatComboBox->setCurrentIndex(TImportFrm::DiaryFile);
        ImportFrm->pathButtonEdit->setText(path);
        ImportFrm->pathEdited();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        ImportFrm->runImport();
        return vcl::MessageBox::lastText();
    }

    // isql, a second process on the same lock folder, keeps the diary open
    // until its input closes.
    static void holdInAnotherProcess(QProcess &holder, const QString &path)
    {
        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty())
            QFAIL("isql-fb is not installed (scripts/install-deps.sh installs it)");
        // The engine's descriptors of the open diary (and their file locks)
        // must not live on in the holder.
        holder.setChildProcessModifier([] {
            // Runs in the child before isql is loaded. The flag closes a descriptor at that moment
            // and not sooner; 0 to 2 are left out because they are the pipes the test talks
            // through. Numbers that are not open just make fcntl() fail, which does no harm.
            for (int fd = 3; fd < 4096; ++fd)
                ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        });
        // isql inherits FIREBIRD and FIREBIRD_LOCK, which the client set in this process.
        holder.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
        QVERIFY(holder.waitForStarted());
        // The answer can come back only if isql has attached to the diary, so seeing the word
        // proves that the file is held. A started process alone would not.
        holder.write("SELECT 'holding' FROM RDB$DATABASE;\n");
        QByteArray output;
        // Output may arrive in pieces, so it is collected until the word appears or nothing comes
        // for ten seconds.
        while (!output.contains("holding") && holder.waitForReadyRead(10000))
            output += holder.readAllStandardOutput();
        QVERIFY2(output.contains("holding"), QByteArray(output + holder.readAllStandardError()).constData());
    }

    // Runs the work while the message boxes it opens are shown, reading and
    // closing each of them; their texts in order.
    static QStringList answerBoxes(const std::function<void()> &work)
    {
        QStringList texts;
        QTimer timer;
        timer.setInterval(20);
        // A modal box runs its own event loop, in which this timer goes on firing even though
        // work() is blocked. Other modal windows, such as the progress window, fail the cast and
        // are left alone.
        QObject::connect(&timer, &QTimer::timeout, [&texts] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        timer.start();
        // A prepared answer left over from before could reply in place of the first box, and its
        // text would then be missing from the list.
        vcl::MessageBox::clearNextAnswer();
        work();
        return texts;
    }

    // One "item|state" string for each row of the dialog's result table, such as
    // "source.qlrn|Done". ImportFrm must still exist.
    QStringList results() const
    {
        QStringList rows;
        for (int row = 0; row < ImportFrm->tvResults->rowCount(); ++row)
            rows << ImportFrm->tvResults->item(row, 0)->text() + QLatin1Char('|')
                    + ImportFrm->tvResults->item(row, 1)->text();
        return rows;
    }

    QVariant scalar(const QString &sql) const { return Scalar(env->dm->connection.diary, sql); }
    // Decodes as UTF-8, which the queries with Cyrillic text need.
    QVariant scalar(const char *sql) const { return scalar(QString::fromUtf8(sql)); }

    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
    // The diary init() opened. Tests that open another one in between use it to come back, and its
    // Database path to add triggers.
    TDatabaseObject *m_destination = nullptr;
    QString m_source;
    QDateTime m_deletedAt;
    TDatabaseObject m_sourceDb;
};

QTEST_MAIN(TestImportDiary)
#include "tst_importdiary.moc"
