// The Attachments Manager opened from the main window's File menu over a
// real diary: which rows each choice of kinds and each kind of user sees,
// finding, the keys, going to the owning entry, and the diary switch it
// holds off while it is open.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/MainForm.h"
#include "platform/fb/Fb.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/shell/ShellOpen.h"
#include "records/AttachmentsManagerForm.h"
#include "records/AttachmentStore.h"
#include "records/TreeLoading.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "platform/vcl/ProgramDir.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/RecordRows.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using Model = TAttachmentsManagerModel;

namespace {

// One row of the Attachments table as insertAttachment writes it. The stored bytes and the
// thumbnail are not listed here, because insertAttachment derives them from the name and the type.
struct AttachmentRow
{
    int id;
    // ID of the diary record the attachment hangs on. The cases below depend on that record's user
    // marker and bin state, so moving a row to another owner changes which choices list it.
    int owner;
    // 0 is a video recording, 1 an audio recording and 2 a file, the same numbers the kind
    // conditions of the SQL compare with.
    int type;
    const char *name;
    // An empty text is stored as NULL, any other with a line break added at its end.
    const char *description;
    // The size the grid shows and sorts by, independent of the bytes really stored: 101 claims
    // 20480 although its content, "bytes of annual report.pdf", is 26 bytes long.
    qint64 size;
};

// Anna (2) works; Ben (3) is another user. 15 and 16 lie in the recycle
// bin, 10 is a folder and 999 no longer exists.
const AttachmentRow Attachments[] = {
    {101, 11, 2, "annual report.pdf", "figures of the year", 20480},
    {102, 11, 1, "Voice memo", "read the REPORT aloud", 900},
    {103, 11, 0, "Trip video", "", 3000000},
    {104, 12, 2, "ben.txt", "", 10},
    {105, 14, 2, "anna.doc", "", 5000},
    {106, 15, 2, "binned.png", "", 700},
    {107, 16, 1, "ben binned voice", "", 800},
    {108, 999, 2, "orphan.zip", "", 100},
    {109, 10, 2, "folder file", "", 100},
};

// Takes the list by value, so the caller's order survives. The grid lists rows by name while the
// expected ids are written in ascending order, and sorting makes the two comparable.
QList<int> sortedInts(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Each test starts from the small diary that init builds, with entry 11 selected and Anna working,
// opens the manager through openManager and then drives its real buttons, keys and grid. Rows are
// addressed by attachment id, through focusId, focusedId and shownIds, because their positions
// change with the sorting. Message boxes are answered ahead of time, as a box would otherwise wait
// for a user. Rights have to be set with actAs before the window opens.
class TestAttachmentsManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each of its data rows, so no
    // test sees rows another one added or deleted.
    void init()
    {
        // An answer that an earlier test prepared but did not use would otherwise be taken by the
        // first box of this one.
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        const QString path = env->path(QStringLiteral("manager.qlrn"));
        QVERIFY(dm.CreateDatabase(QString(), QString(), path, false));
        diary = new TDatabaseObject;
        diary->Protocol = QStringLiteral("Local");
        diary->Database = path;
        dm.DatabaseList.append(diary);
        // The data module works with the main window through Host, so it is set before the diary
        // is opened, and cleanup clears it again before the window goes.
        dm.Host = window.get();
        InstallOpenPrompts();
        dm.OpenDatabase(diary, true, true, false);
        QVERIFY(dm.connection.diary.isConnected());
        fb::Connection &db = dm.connection.diary;
        InsertUser(db, 2, QStringLiteral("anna"));
        InsertUser(db, 3, QStringLiteral("ben"));
        dm.LoadUsersList();
        // The starting rights: Anna sees her own and the open entries and may change data. Tests
        // that need other rights call actAs again before they open the manager.
        actAs(false, true);
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("open")});
        // The last text is the record's user marker: "u3;" keeps the entry for Ben and "u2;" for
        // Anna, while entry 11 has none and is open to both. That is why Anna's plain list holds
        // 105 but not 104.
        InsertRecord(db, {12, 10, 1, QStringLiteral("ben only"), QStringLiteral("u3;\r\n")});
        InsertRecord(db, {14, 10, 1, QStringLiteral("anna only"), QStringLiteral("u2;\r\n")});
        // Binned records have the parent -1 and the deleted flag set. This one has no user marker,
        // so Anna gets its attachment 106 as soon as deleted rows are shown, unlike 107 in Ben's
        // entry 16.
        InsertRecord(db, {15, -1, 1, QStringLiteral("binned"), {}, true});
        InsertRecord(db, {16, -1, 1, QStringLiteral("binned, ben only"), QStringLiteral("u3;\r\n"), true});
        // Row 108 names owner 999, for which no record is inserted, so this loop relies on the
        // table accepting an attachment without an owner.
        for (const AttachmentRow &row : Attachments)
            insertAttachment(row);
        // The tree is read only after the records are in place, since the selection below and the
        // go-to test look up nodes 11 and 14 in it.
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        if (auto *app = vcl::Application())
            app->setMainWindow(window.get());
        window->show();
        // The tests click into the window and move the keyboard focus, which needs it to be really
        // on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Entry 11 is the starting point for the tests that follow: going to an owner must move
        // away from it, and AddAttachmentFile stores the new file under it.
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(QStringLiteral("11")));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
    }
    // Takes down in the reverse order of init: first the manager, which works on the open diary,
    // then the main window, the editing actions and at last the environment with the database.
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        CloseAttachmentsManager();
        // The data module outlives the window by two steps, so it must not keep a pointer to it.
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    // Ticks, rights and the ids they should list. With neither all users nor the bin, 104 drops
    // out as Ben's, 106 and 107 as binned, 108 for its missing owner and 109 because its owner is
    // a folder, leaving 101, 102, 103 and 105. Seeing all users adds only 104; 107, 108 and 109
    // need both choices together.
    void listsWhatTheChoiceAndTheUserAllow_data()
    {
        QTest::addColumn<bool>("seeAll");
        QTest::addColumn<bool>("showDeleted");
        QTest::addColumn<QString>("kinds"); // f files, a audio, v video
        QTest::addColumn<QString>("kindCondition");
        // In ascending order, because the test compares them with the sorted ids of the grid.
        QTest::addColumn<QList<int>>("ids");
        const struct
        {
            const char *name;
            bool seeAll;
            bool showDeleted;
            const char *kinds;
            const char *condition;
            QList<int> ids;
        } rows[] = {
            {"own and open entries", false, false, "fav", "(Type = 2 or Type = 1 or Type = 0)", {101, 102, 103, 105}},
            {"own and open, with the bin",
             false,
             true,
             "fav",
             "(Type = 2 or Type = 1 or Type = 0)",
             {101, 102, 103, 105, 106}},
            {"every user's, bin left out",
             true,
             false,
             "fav",
             "(Type = 2 or Type = 1 or Type = 0)",
             {101, 102, 103, 104, 105}},
            {"every row",
             true,
             true,
             "fav",
             "(Type = 2 or Type = 1 or Type = 0)",
             {101, 102, 103, 104, 105, 106, 107, 108, 109}},
            {"files only", true, true, "f", "(Type = 2)", {101, 104, 105, 106, 108, 109}},
            {"audio only", true, true, "a", "(Type = 1)", {102, 107}},
            {"video only", true, true, "v", "(Type = 0)", {103}},
            {"files and video", true, true, "fv", "(Type = 2 or Type = 0)", {101, 103, 104, 105, 106, 108, 109}},
            {"audio and video", false, true, "av", "(Type = 1 or Type = 0)", {102, 103}},
            {"files and audio", false, false, "fa", "(Type = 2 or Type = 1)", {101, 102, 105}},
            {"nothing ticked", true, true, "", "", {}},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.seeAll << row.showDeleted << QString::fromLatin1(row.kinds)
                                    << QString::fromLatin1(row.condition) << row.ids;
    }
    // Checks each choice twice: through the rows the grid really shows, and through the text of
    // the query that AttachmentsManagerSql builds for the same choice.
    void listsWhatTheChoiceAndTheUserAllow()
    {
        QFETCH(bool, seeAll);
        QFETCH(bool, showDeleted);
        QFETCH(QString, kinds);
        QFETCH(QString, kindCondition);
        QFETCH(QList<int>, ids);
        actAs(seeAll, true);
        TAttachmentsManagerFrm *manager = openManager();
        const std::pair<QCheckBox *, bool> boxes[] = {
            {manager->filesCheckBox, kinds.contains(QLatin1Char('f'))},
            {manager->audioCheckBox, kinds.contains(QLatin1Char('a'))},
            {manager->videoCheckBox, kinds.contains(QLatin1Char('v'))},
            {manager->showDeletedCheckBox, showDeleted},
        };
        // Only boxes that differ from the wanted state are clicked, so the case doesn't depend on
        // how the window starts. A click is used rather than setChecked so that the box acts as it
        // does for a user.
        for (const auto &[box, ticked] : boxes)
            if (box->isChecked() != ticked)
                box->click();

        QCOMPARE(sortedInts(shownIds(manager)), ids);
        // The values go in by position: files, audio, video, deleted rows, all users. Swapping two
        // of them would still compile, as all five are bool.
        const QString sql = AttachmentsManagerSql({kinds.contains(QLatin1Char('f')), kinds.contains(QLatin1Char('a')),
                                                   kinds.contains(QLatin1Char('v')), showDeleted, seeAll});
        // With no kind ticked there is no query at all. The case ends here, as the checks below
        // read the first row and this grid has none.
        if (kindCondition.isEmpty()) {
            QVERIFY(sql.isEmpty());
            return;
        }
        QVERIFY2(sql.contains(QStringLiteral("where ") + kindCondition), qPrintable(sql));
        // The refill reads the thumbnails, never the stored files.
        QVERIFY(sql.contains(QStringLiteral("Info_2")));
        QVERIFY(!sql.contains(QStringLiteral("Info_1"), Qt::CaseInsensitive));
        // The user's marker travels as a parameter.
        QCOMPARE(sql.contains(QStringLiteral(":User_Marker")), !seeAll);
        QVERIFY(!sql.contains(QStringLiteral("u2;")));
        // Sorted by name without regard to case; the first row is focused and selected.
        QStringList names;
        for (int row = 0; row < manager->attachmentsModel->rowCount(); ++row)
            names.append(manager->attachmentsModel->row(row).name);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(names, sorted);
        // The refill has to leave a current row as well as a selected one: the Open, Save As and
        // Delete commands of the later tests work on the focused row.
        QCOMPARE(manager->tvAttachments->currentIndex().row(), 0);
        QCOMPARE(manager->SelectedIds(), QStringList{manager->attachmentsModel->row(0).id});
    }

    // Unticking the last kind empties the grid and turns off the row commands; ticking one again
    // fills it. The count starts at 4 because Anna sees 101, 102, 103 and 105 and all three kinds
    // are ticked at the start.
    void noKindEmptiesAndOneAgainRefills()
    {
        TAttachmentsManagerFrm *manager = openManager();
        QCOMPARE(manager->attachmentsModel->rowCount(), 4);
        for (QCheckBox *box : {manager->filesCheckBox, manager->audioCheckBox, manager->videoCheckBox})
            box->click();
        QCOMPARE(manager->attachmentsModel->rowCount(), 0);
        QVERIFY(!manager->openButton->isEnabled());
        QVERIFY(!manager->deleteButton->isEnabled());
        manager->audioCheckBox->click();
        QCOMPARE(shownIds(manager), QList<int>{102});
        QVERIFY(manager->findButton->isEnabled());
        QVERIFY(manager->openButton->isEnabled());
        // A refill without rows leaves nothing to find in.
        Exec(env->dm->connection.diary, QStringLiteral("DELETE FROM Attachments where ID = 102"));
        // The row was deleted behind the window's back, so it takes two clicks to notice: the
        // first unticks audio, the second ticks it again and reads the table, where 102 was the
        // only audio row Anna could see.
        manager->audioCheckBox->click();
        manager->audioCheckBox->click();
        QCOMPARE(manager->attachmentsModel->rowCount(), 0);
        QVERIFY(!manager->findComboBox->isEnabled());
        QVERIFY(!manager->findButton->isEnabled());
        // Files bring back 101 and 105, so there is something to find in again.
        manager->filesCheckBox->click();
        QVERIFY(manager->findButton->isEnabled());
    }

    void rowsShowTheirTypeSizeAndDate()
    {
        TAttachmentsManagerFrm *manager = openManager();
        const Model &model = *manager->attachmentsModel;
        // Looks the row up by its id, as its position depends on the sorting.
        const auto cell = [&model](const QString &id, int column) {
            return model.index(model.findId(id), column).data(Qt::DisplayRole).toString();
        };
        QCOMPARE(cell(QStringLiteral("101"), Model::TypeColumn), QStringLiteral("PDF file"));
        QCOMPARE(cell(QStringLiteral("102"), Model::TypeColumn), QStringLiteral("Audio diary"));
        QCOMPARE(cell(QStringLiteral("103"), Model::TypeColumn), QStringLiteral("Video diary"));
        QCOMPARE(cell(QStringLiteral("101"), Model::SizeColumn), FormatFileSize(20480));
        // The date insertAttachment gives each row, in the short format of the current locale; the
        // time of 9:30 is not shown.
        QCOMPARE(cell(QStringLiteral("101"), Model::DateColumn),
                 QLocale().toString(QDate(2026, 3, 4), QLocale::ShortFormat));
        QCOMPARE(cell(QStringLiteral("101"), Model::DescriptionColumn), QStringLiteral("figures of the year"));
        // Files show their thumbnail, recordings the pictures of their kind.
        const Model::Column icon = Model::IconColumn;
        // The cell's value tells the picture apart: 0 or more for a file with a thumbnail, -2 for
        // audio and -1 for video.
        QVERIFY(model.index(model.findId(QStringLiteral("101")), icon).data(Model::ValueRole).toInt() >= 0);
        QCOMPARE(model.index(model.findId(QStringLiteral("102")), icon).data(Model::ValueRole).toInt(), -2);
        QCOMPARE(model.index(model.findId(QStringLiteral("103")), icon).data(Model::ValueRole).toInt(), -1);
        // One thumbnail for each listed file, here 101 and 105; the two recordings add none. The
        // stored pictures are 32 by 32 pixels and are scaled down to 16 by 16 for the list.
        QCOMPARE(manager->ImageListAttachments.size(), 2);
        QCOMPARE(manager->ImageListAttachments.first().size(), QSize(16, 16));
        // The ids are columns of the model so that rows can be found by them, but the user is not
        // shown them.
        QVERIFY(manager->tvAttachments->isColumnHidden(Model::IdColumn));
        QVERIFY(manager->tvAttachments->isColumnHidden(Model::OwnerIdColumn));
    }

    // The type text puts the extension, in capitals, in place of the first %s of a template.
    // "report.final.pdf" counts by its last dot and gives "PDF file"; "README" has no extension
    // and leaves " file" with its leading blank. A template without %s is dropped altogether and
    // the extension shown as written, "Png". Recordings ignore both the template and the name.
    void typeText_data()
    {
        QTest::addColumn<QString>("fileTypeText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pdf") << "%s file"
                             << "report.final.pdf" << 2 << "PDF file";
        QTest::newRow("no extension") << "%s file"
                                      << "README" << 2 << " file";
        QTest::newRow("only the first %s") << "%s (%s)"
                                           << "a.Png" << 2 << "PNG (%s)";
        QTest::newRow("no %s: the bare extension") << "Datei"
                                                   << "a.Png" << 2 << "Png";
        QTest::newRow("audio") << "%s file"
                               << "memo.wav" << 1 << "Audio diary";
        QTest::newRow("video") << "%s file"
                               << "trip.avi" << 0 << "Video diary";
        QTest::newRow("another type counts as a file") << "%s file"
                                                       << "x.mp3" << 7 << "MP3 file";
    }
    void typeText()
    {
        QFETCH(QString, fileTypeText);
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, expected);
        TAttachmentsManagerFrm *manager = openManager();
        // Replaces the template in the open window directly; in use it comes from the language
        // file, as followsALanguageChange shows.
        manager->FileTypeText = fileTypeText;
        // The cast lets the value 7 through, which is none of the three kinds, to check that it is
        // treated as a file.
        QCOMPARE(manager->TypeText(name, AttachmentType(type)), expected);
    }

    // A first click on a header sorts upwards, a second one on the same header downwards, and a
    // click on another header starts upwards again. All users' rows are used so that 104 with its
    // 10 bytes takes part.
    void sortsByTheClickedHeader()
    {
        actAs(true, true);
        TAttachmentsManagerFrm *manager = openManager();
        QHeaderView *header = manager->tvAttachments->horizontalHeader();
        // Clicks the middle of the section, away from its edges, where a press would resize the
        // column instead of sorting. The position is taken relative to the viewport, so a scrolled
        // header works too.
        const auto clickHeader = [header](int column) {
            const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        };
        // Sizes by their bytes, not by their text (10 B, 900 B, 4.88 KB, 20 KB, 2.86 MB).
        clickHeader(Model::SizeColumn);
        // Bytes 10, 900, 5000, 20480 and 3000000. Compared as text the sizes would come out as
        // 104, 103, 101, 105, 102, since "2.86 MB" stands before "20 KB" and "900 B" comes last.
        const QList<int> bySize{104, 102, 105, 101, 103};
        QCOMPARE(shownIds(manager), bySize);
        // The go-to column keeps the order.
        clickHeader(Model::GoToColumn);
        QCOMPARE(shownIds(manager), bySize);
        // The sort arrow must stay on the size column too, otherwise the next click there would
        // not count as the second one and would not turn the order round.
        QCOMPARE(header->sortIndicatorSection(), int(Model::SizeColumn));
        clickHeader(Model::SizeColumn);
        QCOMPARE(shownIds(manager), (QList<int>{103, 101, 105, 102, 104}));
        clickHeader(Model::NameColumn);
        QCOMPARE(shownIds(manager), (QList<int>{105, 101, 104, 103, 102}));
    }

    // The search starts in the row below the focus, goes on from the top after the last row and
    // tries the focused row last. From 101, "REPORT" passes over 103 and stops at 102, whose
    // description holds it. From 102, the last row, it wraps past 105 to 101. For "Trip" from 103
    // no other row matches, so it comes back to 103.
    void findsBelowTheFocusAndWraps_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // empty: not found
        // In name order: anna.doc, annual report.pdf, Trip video, Voice memo.
        QTest::newRow("name, any case") << "105"
                                        << "REPORT"
                                        << "101";
        QTest::newRow("description below the name match") << "101"
                                                          << "REPORT"
                                                          << "102";
        QTest::newRow("wraps to the first match above") << "102"
                                                        << "report"
                                                        << "101";
        QTest::newRow("the focused row is found last") << "103"
                                                       << "Trip"
                                                       << "103";
        QTest::newRow("blanks count") << "105"
                                      << "l r"
                                      << "101";
        QTest::newRow("nothing holds it") << "103"
                                          << "zebra"
                                          << "";
    }
    // A hit moves both the focus and the selection; a miss leaves them where they were and shows
    // one message.
    void findsBelowTheFocusAndWraps()
    {
        QFETCH(QString, from);
        QFETCH(QString, text);
        QFETCH(QString, found);
        TAttachmentsManagerFrm *manager = openManager();
        focusId(manager, from);
        // The count runs on through the whole program, so tests compare it with its value before
        // the action.
        const int shown = vcl::MessageBox::shownCount();
        // Prepared in every case, although only a miss shows a box. An answer left over is cleared
        // by cleanup.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        manager->findComboBox->setEditText(text);
        manager->findButton->click();

        QCOMPARE(focusedId(manager), found.isEmpty() ? from : found);
        QCOMPARE(manager->SelectedIds(), QStringList{found.isEmpty() ? from : found});
        QCOMPARE(vcl::MessageBox::shownCount() - shown, found.isEmpty() ? 1 : 0);
        if (found.isEmpty())
            QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Record not found."));
        // The flag that a box is open must be down again once the box is closed.
        QVERIFY(!vcl::MessageShowing);
        // The text is the program's find request and tops the shared history.
        QCOMPARE(actions->FindText, text);
        QCOMPARE(actions->SearchHistory.value(0), text);
        QCOMPARE(manager->findComboBox->itemText(0), text);
        QCOMPARE(manager->findComboBox->currentText(), text);
    }

    // A text of nothing but blanks is no search: no message, no entry in the history and no move
    // of the focus. Blanks inside a text do count, as the "l r" case above shows.
    void blankFindTextDoesNothing()
    {
        // Set before the window opens, so that its list of earlier searches already holds the
        // entry.
        actions->SearchHistory = {QStringLiteral("older")};
        TAttachmentsManagerFrm *manager = openManager();
        QCOMPARE(manager->findComboBox->itemText(0), QStringLiteral("older"));
        QVERIFY(manager->findComboBox->currentText().isEmpty());
        focusId(manager, QStringLiteral("101"));
        const int shown = vcl::MessageBox::shownCount();
        manager->findComboBox->setEditText(QStringLiteral("   "));
        manager->findButton->click();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(actions->SearchHistory, QStringList{QStringLiteral("older")});
        QCOMPARE(focusedId(manager), QStringLiteral("101"));
    }

    // Without the right to change data, opening and saving stay available while deleting is
    // refused. The refusal is silent: not even the question appears.
    void deleteKeyWithoutTheRightDoesNothing()
    {
        actAs(false, false);
        TAttachmentsManagerFrm *manager = openManager();
        focusId(manager, QStringLiteral("105"));
        QVERIFY(manager->openButton->isEnabled());
        QVERIFY(manager->saveAsButton->isEnabled());
        QVERIFY(!manager->deleteButton->isEnabled());
        const int shown = vcl::MessageBox::shownCount();
        // Should a box come up after all, it is answered with OK and the checks below report it,
        // instead of the test waiting on it.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        manager->tvAttachments->setFocus();
        QTest::keyClick(manager->tvAttachments, Qt::Key_Delete);
        // Called directly as well, past the disabled button and the key handling, so the method
        // itself has to check the right.
        manager->deleteFocused();
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(shownIds(manager).size(), 4);
        // The table is read too, since the grid alone would not show a row deleted only there.
        QCOMPARE(Scalar(env->dm->connection.diary, QStringLiteral("select count(*) from Attachments where ID = 105"))
                     .toInt(),
                 1);
    }

    // Only a plain left click on the arrow goes to the owner. Attachment 105 belongs to entry 14
    // while 11 is selected, so a jump can be told from standing still.
    void goToColumnSelectsTheOwningEntry()
    {
        TAttachmentsManagerFrm *manager = openManager();
        QTableView *grid = manager->tvAttachments;
        const int row = manager->attachmentsModel->findId(QStringLiteral("105"));
        // A click elsewhere in the row only focuses it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 1)).center());
        QCOMPARE(focusedId(manager), QStringLiteral("105"));
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        // With Ctrl the arrow does nothing either.
        const QPoint arrow = grid->visualRect(grid->model()->index(row, Model::GoToColumn)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, arrow);
        QCOMPARE(window->CurrentEntryID, QStringLiteral("11"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, arrow);
        QCOMPARE(window->CurrentEntryID, QStringLiteral("14"));
        // The tree's own focus is checked apart from CurrentEntryID, so that the entry shown and
        // the node marked cannot differ.
        QCOMPARE(QString::number(window->dxTreeDiary->FocusedNode()->Data.ID), QStringLiteral("14"));
    }

    // Another diary can't be opened while the manager works on this one. Both ways in are tried,
    // the check itself and a path passed to OpenDatabaseFile, and after closing the window the
    // check passes again.
    void holdsOffAnotherDiaryWhileOpen()
    {
        TDatabasesDM &dm = *env->dm;
        QVERIFY(dm.CheckOtherWindowsClosed());
        TAttachmentsManagerFrm *manager = openManager();
        // Minimized, the window would be easy to overlook when asked to close it, so the refusal
        // has to bring it back as well, which the window state shows below.
        manager->showMinimized();
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        QVERIFY(!dm.CheckOtherWindowsClosed());
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Before continuing, please close all")));
        QVERIFY(!(manager->windowState() & Qt::WindowMinimized));
        // A diary path sent by a second start is refused the same way.
        QFile other(env->path(QStringLiteral("other.qlrn")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const qsizetype known = dm.DatabaseList.size();
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        dm.OpenDatabaseFile(other.fileName());
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 2);
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Before continuing, please close all")));
        // A refused path must not enter the list of known diaries, nor may the open diary change.
        QCOMPARE(dm.DatabaseList.size(), known);
        QVERIFY(dm.IsActiveDatabase(diary));
        manager->close();
        // Read directly after close, without running the event loop, so the global pointer has to
        // be cleared during the close itself. The check below depends on it.
        QVERIFY(!AttachmentsManagerFrm);
        QVERIFY(dm.CheckOtherWindowsClosed());
    }

    void isAWindowOfItsOwnOpenedOnce()
    {
        TAttachmentsManagerFrm *manager = openManager();
        // No owner: the desktop gives it a taskbar entry of its own.
        QVERIFY(manager->isWindow());
        QVERIFY(!manager->parentWidget());
        QVERIFY(!manager->isModal());
        QCOMPARE(manager->minimumSize(), QSize(789, 469));
        QVERIFY(manager->windowState() == Qt::WindowNoState);
        // Choosing the menu item again must keep the same window instead of creating a second one
        // beside it.
        window->dxBarButtonAttachmentsManager->trigger();
        QCOMPARE(AttachmentsManagerFrm, manager);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void helpKeyWorksEverywhereInTheWindow()
    {
        TAttachmentsManagerFrm *manager = openManager();
        // Key presses reach the focused control only in an active window, and activation may take
        // the desktop a moment.
        QTRY_VERIFY(manager->isActiveWindow());
        // The grid and the edit line of the find box both handle keys of their own, so F1 is tried
        // in each of them.
        for (QWidget *target : {static_cast<QWidget *>(manager->tvAttachments),
                                static_cast<QWidget *>(manager->findComboBox->lineEdit())}) {
            target->setFocus();
            const int shown = vcl::MessageBox::shownCount();
            vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
            QTest::keyClick(target, Qt::Key_F1);
            QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
            // This message is the sign that F1 arrived at the help command.
            QCOMPARE(vcl::MessageBox::lastText(), QStringLiteral("Cannot open Help file."));
        }
    }

    // Calls the method that announces a newly stored attachment twice with the same id. The second
    // call must not add another row, and the user's focus and selection stay on 102 even though a
    // row is inserted above it.
    void addedRowAppearsOnceWithoutMovingTheFocus()
    {
        TAttachmentsManagerFrm *manager = openManager();
        focusId(manager, QStringLiteral("102"));
        QImage thumbnail(32, 32, QImage::Format_ARGB32);
        thumbnail.fill(Qt::red);
        for (int time = 0; time < 2; ++time)
            manager->AddAttachmentListItem(QStringLiteral("Best photo.jpg"), AttachmentType::File, thumbnail,
                                           QStringLiteral("120"), QStringLiteral("11"), QDateTime::currentDateTime(),
                                           1234);
        QCOMPARE(shownIds(manager).count(120), 1);
        QCOMPARE(focusedId(manager), QStringLiteral("102"));
        QCOMPARE(manager->SelectedIds(), QStringList{QStringLiteral("102")});
        // In its place of the name order.
        QCOMPARE(manager->attachmentsModel->row(2).name, QStringLiteral("Best photo.jpg"));
        QCOMPARE(manager->attachmentsModel->index(2, Model::TypeColumn).data().toString(), QStringLiteral("JPG file"));
    }

    // A name that an override disguises shows plainly in the grid, whether
    // read from the diary, added or changed.
    void disguisedNamesShowPlainly()
    {
        {
            // Inserted before the manager opens, so that this name takes the path of a row read
            // from the diary. The block ends the statement and the transaction before the window
            // runs its own query.
            fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::Snapshot);
            fb::Statement insert(t,
                                 QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, Type, Name, Att_Size, "
                                                "Att_Date) VALUES (110, 11, 2, :Name, 2, CURRENT_TIMESTAMP)"));
            // U+202E makes the text after it run from right to left, so this name would appear as
            // "Invoiceexe.pdf". Without the character the real ending shows, and the type column
            // says EXE.
            insert.setParam(QStringLiteral("Name"), QStringLiteral("Invoice\u202Efdp.exe"));
            insert.execute();
            t.commit();
        }
        TAttachmentsManagerFrm *manager = openManager();
        const Model &model = *manager->attachmentsModel;
        const auto name = [&model](const QString &id) {
            return model.index(model.findId(id), Model::NameColumn).data(Qt::DisplayRole).toString();
        };
        QCOMPARE(name(QStringLiteral("110")), QStringLiteral("Invoicefdp.exe"));
        QCOMPARE(model.row(model.findId(QStringLiteral("110"))).typeText, QStringLiteral("EXE file"));
        manager->AddAttachmentListItem(QStringLiteral("photo\u202Egpj.sh"), AttachmentType::File, QImage(),
                                       QStringLiteral("121"), QStringLiteral("11"), QDateTime::currentDateTime(), 1);
        QCOMPARE(name(QStringLiteral("121")), QStringLiteral("photogpj.sh"));
        QCOMPARE(model.row(model.findId(QStringLiteral("121"))).typeText, QStringLiteral("SH file"));
        // The change path is tried with another direction character, U+2067, which must vanish
        // from the shown name in the same way.
        manager->ChangeAttachmentListItem(QStringLiteral("121"), QStringLiteral("Bill\u2067.sh"), QString());
        QCOMPARE(name(QStringLiteral("121")), QStringLiteral("Bill.sh"));
    }

    // The manager is opened first, so the new texts have to reach a window that is already
    // showing.
    void followsALanguageChange()
    {
        TAttachmentsManagerFrm *manager = openManager();
        const QString file = vcl::ProgramPath(QStringLiteral("Language/Test.qlrk"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile language(file);
        QVERIFY(language.open(QIODevice::WriteOnly));
        // "Select attachment type" comes without a colon and "Text to find" with one, to show that
        // a colon is added only where needed. The "#n#r" in Name checks that the value is not
        // turned into line breaks.
        language.write("[Toolbars]\r\nAttachments Manager=Anlagen\r\nFind=Suchen\r\n"
                       "[Common]\r\nFile type=Datei (%s)\r\nName=Titel#n#r\r\n"
                       "[Databases]\r\nSelect attachment type=Art\r\n"
                       "[Find and Replace]\r\nText to find=Suchtext:\r\n");
        language.close();
        QVERIFY(LoadLanguageFile(file));

        QCOMPARE(manager->windowTitle(), QStringLiteral("Anlagen"));
        QCOMPARE(manager->findButton->text(), QStringLiteral("Suchen"));
        // A colon is added where the text has none; values are taken as stored.
        QCOMPARE(manager->kindLabel->text(), QStringLiteral("Art:"));
        QCOMPARE(manager->findLabel->text(), QStringLiteral("Suchtext:"));
        QCOMPARE(manager->attachmentsModel->headerData(Model::NameColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Titel#n#r"));
        // What the file lacks keeps its English text.
        QCOMPARE(manager->openButton->text(), QStringLiteral("Open"));
        // The template of the file is filled in like the English one: "Datei (%s)" becomes "Datei
        // (PDF)". The file has no text for audio, so the next check still expects the English one.
        QCOMPARE(manager->TypeText(QStringLiteral("a.pdf"), AttachmentType::File), QStringLiteral("Datei (PDF)"));
        QCOMPARE(manager->TypeText(QStringLiteral("a.wav"), AttachmentType::Audio), QStringLiteral("Audio diary"));
    }

    void drawsRowsInTheSchemeColours()
    {
        // The colours are shared by the whole program, so a copy is kept and put back at the end.
        // They are set before the window opens, which then draws with them.
        const TSchemeColors saved = SchemeColors;
        SchemeColors.GridContentColor = vcl::RGB(250, 250, 250);
        SchemeColors.GridContentTextColor = vcl::RGB(0, 0, 0);
        SchemeColors.SelectionColor = vcl::RGB(200, 30, 30);
        SchemeColors.SelectionTextColor = vcl::RGB(255, 255, 255);
        TAttachmentsManagerFrm *manager = openManager();
        QTableView *grid = manager->tvAttachments;
        focusId(manager, QStringLiteral("101"));
        const QImage shot = grid->viewport()->grab().toImage();
        // One pixel in from the top left corner of a cell shows the background, clear of the text,
        // the icon and the arrow.
        const auto corner = [grid, manager](const QString &id, int column) {
            return grid->visualRect(grid->model()->index(manager->attachmentsModel->findId(id), column)).topLeft()
                + QPoint(1, 1);
        };
        // 101 is focused and selected, 105 is not. An icon, a text and the arrow column are
        // sampled so that the selection is known to cover the whole row.
        for (const int column : {int(Model::IconColumn), int(Model::NameColumn), int(Model::GoToColumn)}) {
            QCOMPARE(shot.pixelColor(corner(QStringLiteral("101"), column)), QColor(200, 30, 30));
            QCOMPARE(shot.pixelColor(corner(QStringLiteral("105"), column)), QColor(250, 250, 250));
        }
        SchemeColors = saved;
    }

    void opensTheFocusedAttachment_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Open button") << "button";
        QTest::newRow("Enter in the grid") << "enter";
        QTest::newRow("double click") << "double click";
    }
    // The three ways to open must do the same: ask, write the stored bytes to a local file under
    // the attachment's own name, and hand that file to the desktop.
    void opensTheFocusedAttachment()
    {
        QFETCH(QString, how);
        TAttachmentsManagerFrm *manager = openManager();
        focusId(manager, QStringLiteral("101"));
        QList<QUrl> opened;
        // Stands in for the desktop, so no outside program starts; returning true reports the file
        // as opened. It writes into a local list, so it has to be removed before the list goes,
        // which is done below ahead of the checks, as a failed check leaves the function at once.
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // A local file is opened only after the question.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Yes);
        QTableView *grid = manager->tvAttachments;
        if (how == QLatin1String("button")) {
            manager->openButton->click();
        } else if (how == QLatin1String("enter")) {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            // The type column is used because a click in the go-to column would select the owning
            // entry instead.
            const QPoint cell = grid->visualRect(grid->currentIndex().siblingAtColumn(Model::TypeColumn)).center();
            // The press and release of the first click, then the second.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        }
        shell::SetDesktopOpenerForTesting({});
        // Exactly one: the single click that begins the double click must not open the file too.
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().isLocalFile());
        QFile file(opened.first().toLocalFile());
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("annual report.pdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("bytes of annual report.pdf"));
    }

    void saveAsWritesWhereTheUserChooses_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("chosen") << false;
        QTest::newRow("cancelled") << true;
    }
    // The file dialog is modal, so the click on Save As does not return until the dialog is
    // closed. A timer started beforehand answers it from within the dialog's own event loop.
    void saveAsWritesWhereTheUserChooses()
    {
        QFETCH(bool, cancel);
        TAttachmentsManagerFrm *manager = openManager();
        focusId(manager, QStringLiteral("102"));
        QTemporaryDir target;
        QString proposed;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            // Until the dialog is up there is no active modal file dialog, and the timer simply
            // tries again 10 ms later.
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the dialog is answered, so a further tick can't answer it a second
            // time.
            answer.stop();
            proposed = dialog->selectedFiles().value(0);
            if (cancel) {
                dialog->reject();
                return;
            }
            // A different ending is chosen on purpose: "memo.txt" must arrive as "memo.wav".
            ChooseInFileDialog(dialog, target.filePath(QStringLiteral("memo.txt")));
        });
        answer.start(10);
        manager->saveAsButton->click();
        // Ends the timer also when no dialog came up, as the local variables its handler uses are
        // about to go.
        answer.stop();
        // A recording is proposed under its name with the kind's extension,
        // which the saved file keeps.
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Voice memo.wav"));
        // The whole folder is compared, so a stray "memo.txt" beside the right file would be
        // noticed, and after a cancel the folder must be empty.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), cancel ? QStringList() : QStringList{"memo.wav"});
        if (cancel)
            return;
        QFile saved(target.filePath(QStringLiteral("memo.wav")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("bytes of Voice memo"));
    }

    void deleteAsksAndRemovesTheRow_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Delete key, OK") << true << true;
        QTest::newRow("Delete button, Cancel") << false << false;
    }
    // One question is asked by key and button alike. OK removes the row from the grid and from the
    // table; Cancel leaves both as they were.
    void deleteAsksAndRemovesTheRow()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, confirmed);
        // insertAttachment writes only to the Attachments table, so the owner's flag is set by
        // hand. 105 is the only attachment of entry 14, which makes its deletion the one that has
        // to clear the flag.
        Exec(env->dm->connection.diary, QStringLiteral("UPDATE Diary SET Has_Attachment = TRUE where ID = 14"));
        TAttachmentsManagerFrm *manager = openManager();
        focusId(manager, QStringLiteral("105"));
        QVERIFY(manager->deleteButton->isEnabled());
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(confirmed ? vcl::MsgResult::Ok : vcl::MsgResult::Cancel);
        if (byKey) {
            manager->tvAttachments->setFocus();
            QTest::keyClick(manager->tvAttachments, Qt::Key_Delete);
        } else {
            manager->deleteButton->click();
        }
        QCOMPARE(vcl::MessageBox::shownCount(), shown + 1);
        QVERIFY(vcl::MessageBox::lastText().startsWith(QStringLiteral("Are you sure")));
        QCOMPARE(shownIds(manager).contains(105), !confirmed);
        QCOMPARE(Scalar(env->dm->connection.diary, QStringLiteral("select count(*) from Attachments where ID = 105"))
                     .toInt(),
                 confirmed ? 0 : 1);
        // The owning entry's last file went: its flag follows.
        QCOMPARE(Scalar(env->dm->connection.diary, QStringLiteral("select Has_Attachment from Diary where ID = 14"))
                     .toBool(),
                 !confirmed);
    }

    // A file stored through the program's own command must appear in the open manager without a
    // refill by the user.
    void storedFileShowsAtOnce()
    {
        TAttachmentsManagerFrm *manager = openManager();
        focusId(manager, QStringLiteral("103"));
        QTemporaryDir source;
        QFile file(source.filePath(QStringLiteral("Budget.ods")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("numbers");
        file.close();
        // Goes to the entry selected in the main window, which init left at 11; the owner is
        // checked below.
        QVERIFY(AddAttachmentFile(file.fileName()));
        const Model &model = *manager->attachmentsModel;
        QCOMPARE(shownIds(manager).size(), 5);
        // The program chooses the new id, so it is read back by the file's name.
        const QString id
            = Scalar(env->dm->connection.diary, QStringLiteral("select ID from Attachments where Name = 'Budget.ods'"))
                  .toString();
        const int row = model.findId(id);
        QVERIFY(row >= 0);
        QCOMPARE(model.row(row).name, QStringLiteral("Budget.ods"));
        QCOMPARE(model.row(row).ownerId, QStringLiteral("11"));
        QCOMPARE(model.row(row).typeText, QStringLiteral("ODS file"));
        // The row the user was on keeps the focus, even though the new one is sorted in above it.
        QCOMPARE(focusedId(manager), QStringLiteral("103"));
    }

    void describedAttachmentShowsItsNewTexts()
    {
        TAttachmentsManagerFrm *manager = openManager();
        // The name is given without an ending and "Summary" comes out as "Summary.pdf", so the
        // stored ending is kept. The two lines of the description are shown joined by a line feed.
        QVERIFY(EditAttachmentInfo(QStringLiteral("101"), QStringLiteral("Summary"),
                                   {QStringLiteral("first line"), QStringLiteral("second line")}));
        const Model &model = *manager->attachmentsModel;
        const int row = model.findId(QStringLiteral("101"));
        QCOMPARE(model.row(row).name, QStringLiteral("Summary.pdf"));
        QCOMPARE(model.index(row, Model::DescriptionColumn).data().toString(),
                 QStringLiteral("first line\nsecond line"));
        // Found by its new texts.
        focusId(manager, QStringLiteral("105"));
        manager->findComboBox->setEditText(QStringLiteral("second LINE"));
        manager->findButton->click();
        QCOMPARE(focusedId(manager), QStringLiteral("101"));
    }

private:
    // Sets the rights as a login would leave them. The user is Anna in every test; only what she
    // may see and change differs. Call it before openManager, so that the list and the buttons are
    // made for these rights.
    void actAs(bool seeAll, bool changeData)
    {
        LoginRights &rights = env->dm->rights;
        rights.CurrentUserID = QStringLiteral("2");
        rights.CanSeeAllUsersData = seeAll;
        rights.CanChangeData = changeData;
    }

    // Writes one row straight into the table, past the program's own commands, so nothing else,
    // such as the owner's flag, is updated with it.
    void insertAttachment(const AttachmentRow &row)
    {
        fb::Transaction t(env->dm->connection.diary, fb::TransactionKind::Snapshot);
        t.start();
        fb::Statement insert(t,
                             QStringLiteral("INSERT INTO Attachments (ID, Owner_ID, Type, Name, Info_1, Info_2, "
                                            "Att_Size, Att_Date, Description) VALUES (:ID, :Owner, :Type, :Name, "
                                            ":Info_1, :Info_2, :Size, :Date, :Description)"));
        insert.setParam(QStringLiteral("ID"), row.id);
        insert.setParam(QStringLiteral("Owner"), row.owner);
        insert.setParam(QStringLiteral("Type"), row.type);
        insert.setParam(QStringLiteral("Name"), QString::fromLatin1(row.name));
        // The content names its attachment, which lets the open and save tests prove that they got
        // the bytes of the right row.
        insert.setParam(QStringLiteral("Info_1"), QByteArray(QByteArray("bytes of ") + row.name));
        QByteArray thumbnail;
        // Only files get a thumbnail, a blue PNG; recordings store NULL and are shown with the
        // picture of their kind.
        if (row.type == 2) {
            QImage picture(32, 32, QImage::Format_ARGB32);
            picture.fill(Qt::blue);
            // The buffer writes directly into the byte array, which therefore holds the finished
            // PNG after save.
            QBuffer buffer(&thumbnail);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        insert.setParam(QStringLiteral("Info_2"), thumbnail.isEmpty() ? QVariant() : QVariant(thumbnail));
        insert.setParam(QStringLiteral("Size"), row.size);
        insert.setParam(QStringLiteral("Date"), QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
        const QString description = QString::fromLatin1(row.description);
        // The added line break is part of the stored text but not of the shown one: the grid gives
        // "figures of the year" for 101.
        insert.setParam(QStringLiteral("Description"),
                        description.isEmpty() ? QVariant() : QVariant(description + QStringLiteral("\r\n")));
        insert.execute();
        t.commit();
    }

    // Opens the manager the way a user does, through the main window's command, and returns the
    // program's global pointer to it. The test doesn't own the window; cleanup closes it.
    TAttachmentsManagerFrm *openManager()
    {
        window->dxBarButtonAttachmentsManager->trigger();
        TAttachmentsManagerFrm *manager = AttachmentsManagerFrm;
        if (manager)
            static_cast<void>(QTest::qWaitForWindowExposed(manager));
        return manager;
    }

    // The ids in the order shown. Sorting by a header rearranges the model itself, so reading its
    // rows from the top is enough.
    static QList<int> shownIds(const TAttachmentsManagerFrm *manager)
    {
        QList<int> ids;
        for (int row = 0; row < manager->attachmentsModel->rowCount(); ++row)
            ids.append(manager->attachmentsModel->row(row).id.toInt());
        return ids;
    }

    // Makes the row current and selects all of it in one step, without a mouse click that could
    // trigger something else. The id must be among the shown rows.
    static void focusId(TAttachmentsManagerFrm *manager, const QString &id)
    {
        const int row = manager->attachmentsModel->findId(id);
        manager->tvAttachments->selectionModel()->setCurrentIndex(
            manager->attachmentsModel->index(row, Model::NameColumn),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Gives an empty text when no row is current, which no id equals.
    static QString focusedId(const TAttachmentsManagerFrm *manager)
    {
        const QModelIndex current = manager->tvAttachments->currentIndex();
        return current.isValid() ? manager->attachmentsModel->row(current.row()).id : QString();
    }

    // Declared in the order init creates them, so that even without cleanup the window would go
    // before the actions and the environment it works with.
    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
    // The list entry for the open diary, set anew by each init and used to check which diary is
    // active.
    TDatabaseObject *diary = nullptr;
};

// Supplies main with an application object for widgets. The moc output is included below it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestAttachmentsManager)
#include "tst_attachmentsmanager.moc"
