// The attachments page of the main window on a real diary: the buttons and
// boxes by selection and rights, the gestures a user without the right may
// not use, dropped files, the details panel's header and splitter, and
// renaming from the name box.

#include "database/Databases.h"
#include "database/tests/DiaryTestEnv.h"
#include "editor/RichTextActions.h"
#include "mainwindow/AttachmentsPage.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/SaveConfirmationForm.h"
#include "platform/richtext/RichEditor.h"
#include "platform/shell/ShellOpen.h"
#include "platform/vcl/MessageBox.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "records/OpenEntry.h"
#include "records/TreeLoading.h"
#include "settings/MainWindowSettings.h"
#include "settings/Registry_functions.h"
#include "settings/ProgramOptions.h"
#include "tests/support/RecordRows.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

// Drives one main window over a newly made diary through simulated mouse, key and drop events,
// then reads the outcome from the widgets and, by SQL, from the database. Qt Test runs init and
// cleanup around each data row, so a row starts with entry 11 open, its file notes.txt selected
// and the save question turned off. Private helpers open entries, switch the right, drop files and
// answer dialogs. Typed names and descriptions are stored when their box loses the focus, so the
// tests move the focus to a list before they compare.
class TestAttachmentsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The message box keeps its prepared answer in static state shared by all tests. Clearing
        // it here and in cleanup stops an answer that one test left unused from replying to a
        // question in the next.
        vcl::MessageBox::clearNextAnswer();
        env = std::make_unique<DiaryTestEnv>();
        actions = std::make_unique<TRichTextActionsDM>();
        window = std::make_unique<TMainFrm>();
        TDatabasesDM &dm = *env->dm;
        env->openNewDiary(QStringLiteral("files.qlrn"), window.get());
        QVERIFY(dm.connection.diary.isConnected());
        fb::Connection &db = dm.connection.diary;
        // Entries 11 and 12 are the two cases the tests switch between: 11 gets two files below,
        // 12 gets none. Later checks count from these numbers, so another file for 11 here would
        // break the expected totals of 1, 2 and 3.
        InsertRecord(db, {10, 0, 0, QStringLiteral("Notes")});
        InsertRecord(db, {11, 10, 1, QStringLiteral("with files")});
        InsertRecord(db, {12, 10, 1, QStringLiteral("without files")});
        // Att_Size is the byte length of Info_1: '%PDF-1.4' has 8 characters and 'notes' has 5.
        // Keep the two in step when changing the content.
        Exec(db,
             QStringLiteral("insert into Attachments (ID, Owner_ID, Name, Type, Info_1, Att_Size) values "
                            "(500, 11, 'report.pdf', 2, '%PDF-1.4', 8)"));
        Exec(db,
             QStringLiteral("insert into Attachments (ID, Owner_ID, Name, Type, Info_1, Att_Size) values "
                            "(501, 11, 'notes.txt', 2, 'notes', 5)"));
        // The rows come from plain SQL, so the entry's flag has to be set by hand as well. Both
        // are in place before the tree is loaded and the entry opened.
        Exec(db, QStringLiteral("update Diary set Has_Attachment = TRUE where ID = 11"));
        LoadDiaryTree(QStringLiteral("0"), QStringLiteral("0"));
        settings::Options().saveConfirmation = false;
        // The window is really shown because isVisible() is true only when all the parents are
        // visible too, and the tests also move the focus and click at positions taken from the
        // laid out list.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The attachments page has to be the current one before the visibility checks; on a page
        // that is not current, its widgets would count as hidden whatever the selection.
        window->PBTextButtonClick(window->PBAttachmentsButton);
        QCOMPARE(window->entryPageControl->currentWidget(), window->attachmentsTabSheet);
        page = window->AttachmentsPage;
        list = window->findChild<QListWidget *>(QStringLiteral("cxListView1"));
        QVERIFY(list);
        open(QStringLiteral("11"));
    }
    // Host is cleared while the window still exists. The window, the actions and the environment
    // then go in the reverse order of their creation, so the window is gone before the data module
    // and the diary it worked on.
    void cleanup()
    {
        vcl::MessageBox::clearNextAnswer();
        env->dm->Host = nullptr;
        window.reset();
        actions.reset();
        env.reset();
    }

    void buttonsFollowSelectionAndRights_data()
    {
        QTest::addColumn<bool>("mayChange");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("attach");
        QTest::addColumn<bool>("openSave");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("details");
        QTest::newRow("right, a file selected") << true << "11" << true << true << true << true;
        QTest::newRow("right, no file") << true << "12" << true << false << false << false;
        QTest::newRow("no right, a file selected") << false << "11" << false << true << false << true;
        QTest::newRow("no right, no file") << false << "12" << false << false << false << false;
    }
    // Opening an entry with files selects one of them, so the entry number alone decides whether a
    // file is selected. Open, save and the details depend only on that selection, attach only on
    // the right, and remove on both: without the right, entry 11 still gives openSave and details
    // but not remove.
    void buttonsFollowSelectionAndRights()
    {
        QFETCH(bool, mayChange);
        QFETCH(QString, entry);
        QFETCH(bool, attach);
        QFETCH(bool, openSave);
        QFETCH(bool, remove);
        QFETCH(bool, details);
        setRight(mayChange);
        open(entry);
        QCOMPARE(button("cxButton7")->isEnabled(), attach);
        QCOMPARE(button("cxButton8")->isEnabled(), openSave);
        QCOMPARE(button("cxButton9")->isEnabled(), openSave);
        QCOMPARE(button("cxButton10")->isEnabled(), remove);
        QCOMPARE(window->findChild<QWidget *>(QStringLiteral("MyDrawPanel16"))->isVisible(), details);
        QCOMPARE(page->detailsSplitter->handle(1)->isVisible(), details);
        QCOMPARE(window->attachmentNameEdit->isReadOnly(), !mayChange);
        QCOMPARE(window->attachmentDescriptionMemo->isReadOnly(), !mayChange);
        // The right taken away while the entry is open follows at once.
        setRight(!mayChange);
        // In all four rows attach equals mayChange, so turning the right round must turn the
        // attach button round too. The entry is not opened again in between.
        QCOMPARE(button("cxButton7")->isEnabled(), !attach);
        QCOMPARE(window->attachmentNameEdit->isReadOnly(), mayChange);
    }

    // Deselecting the file (Ctrl and a click) disables what needs one and
    // hides the details.
    void deselectingHidesTheDetails()
    {
        QVERIFY(button("cxButton8")->isEnabled());
        // The header shows the selected file's details as its caption.
        QVERIFY(window->attachmentDetailsPaintBox->Hint.startsWith(QStringLiteral("TXT file;  Size: ")));
        // visualItemRect answers in the viewport's coordinates, so the click goes to the viewport
        // and not to the list itself.
        const QRect item = list->visualItemRect(list->currentItem());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, item.center());
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!button("cxButton8")->isEnabled());
        QVERIFY(!button("cxButton10")->isEnabled());
        QVERIFY(!page->detailsDrawPanel->isVisible());
    }

    // Without the right to change data the keys, the double click on an
    // empty spot and dropped files do nothing: no question, no dialog, no row.
    void gesturesWithoutTheRightDoNothing_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("Delete key") << "delete";
        QTest::newRow("Insert key") << "insert";
        QTest::newRow("double click on an empty spot") << "double click";
        QTest::newRow("dropped file") << "drop";
    }
    // The counter and the last text are taken before the gesture and compared afterwards, since
    // both are shared by the whole program and may hold values from earlier tests. The two files
    // of entry 11 must remain both in the table and in the list.
    void gesturesWithoutTheRightDoNothing()
    {
        QFETCH(QString, gesture);
        setRight(false);
        // The file really exists with content, so the drop can only be refused for want of the
        // right and not because the file cannot be read.
        const QString file = env->path(QStringLiteral("dropped.txt"));
        writeFile(file, "dropped");
        const int shown = vcl::MessageBox::shownCount();
        const QString lastText = vcl::MessageBox::lastText();
        list->setFocus();
        if (gesture == QLatin1String("delete"))
            QTest::keyClick(list, Qt::Key_Delete);
        else if (gesture == QLatin1String("insert"))
            QTest::keyClick(list, Qt::Key_Insert);
        else if (gesture == QLatin1String("double click"))
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, emptySpot());
        else
            QVERIFY(!drop({file}));
        QCOMPARE(vcl::MessageBox::shownCount(), shown);
        QCOMPARE(vcl::MessageBox::lastText(), lastText);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(attachmentCount(11), 2);
        QCOMPARE(list->count(), 2);
    }

    // A click on the header folds the panel up to the header and hides the
    // boxes; a second click gives the panel back the height it had. The
    // state is what the window settings store and bring back.
    void headerFoldsAndTheStateIsSaved()
    {
        widgets::PaintBox *header = window->attachmentDetailsPaintBox;
        QCOMPARE(header->objectName(), QStringLiteral("PaintBox5"));
        // The open height is measured rather than written as a number, so the second click can be
        // checked against exactly what was there before folding.
        const int open = page->detailsDrawPanel->height();
        QVERIFY(open > 100);
        QTest::mouseClick(header, Qt::LeftButton);
        // Tag is the header's own record of the state, 1 for folded and 0 for open. It has to
        // agree with AttachmentsMinimized after clicks and after a restored placement alike.
        QCOMPARE(header->Tag, 1);
        QVERIFY(window->AttachmentsMinimized);
        QCOMPARE(page->detailsDrawPanel->height(), TAttachmentsPage::HeaderHeight);
        QVERIFY(!window->attachmentNameEdit->isVisible());
        QVERIFY(!window->attachmentDescriptionMemo->isVisible());
        QVERIFY(!page->nameLabel->isVisible());

        SaveSessionSettings(SettingsInRegistry());
        // The flag is set to the opposite of what was just saved. If it stayed true, the check
        // after ApplyWindowPlacement would pass even when the value was never read back from the
        // store.
        window->AttachmentsMinimized = false;
        window->ApplyWindowPlacement(LoadWindowPlacement(SettingsInRegistry()), QRect(0, 0, 1280, 1024));
        QVERIFY(window->AttachmentsMinimized);
        QCOMPARE(header->Tag, 1);
        QCOMPARE(page->detailsDrawPanel->height(), TAttachmentsPage::HeaderHeight);

        QTest::mouseClick(header, Qt::LeftButton);
        QCOMPARE(header->Tag, 0);
        QVERIFY(!window->AttachmentsMinimized);
        QCOMPARE(page->detailsDrawPanel->height(), open);
        QVERIFY(window->attachmentDescriptionMemo->isVisible());
        // The memo keeps the same margin below as at its right.
        const QWidget *memo = window->attachmentDescriptionMemo;
        // QRect::bottom() and right() lie one pixel inside the true edge, so both sides come out
        // one too large and the comparison still holds. A memo from 60 to 99 in a panel 104 high
        // gives 5 for a gap of 4 pixels, and the right side is counted in the same way.
        QCOMPARE(page->detailsDrawPanel->height() - memo->geometry().bottom(),
                 page->detailsDrawPanel->width() - memo->geometry().right());

        // Saved a second time now that the panel is open, so the store has to replace the folded
        // state written earlier and also carry the height to use.
        SaveSessionSettings(SettingsInRegistry());
        const settings::WindowPlacement stored = LoadWindowPlacement(SettingsInRegistry());
        QVERIFY(!stored.AttachmentsMinimized);
        QCOMPARE(stored.AttachmentsHeight, window->AttachmentsHeight);
    }

    // Dragging the handle: the list never becomes lower than 100 pixels, a
    // panel of 100 pixels or less folds up, and a folded panel dragged up
    // opens to at least 100 pixels.
    void splitterRules_data()
    {
        QTest::addColumn<bool>("foldedFirst");
        QTest::addColumn<int>("panel"); // the panel's height the drag asks for
        QTest::addColumn<bool>("folded");
        QTest::addColumn<int>("height"); // 0: as high as the list's minimum allows
        QTest::addColumn<int>("remembered");
        QTest::newRow("open, taller") << false << 160 << false << 160 << 160;
        QTest::newRow("open, to 101") << false << 101 << false << 101 << 101;
        // The limit lies between this row and the one before: 101 stays open, 100 folds. The
        // remembered height becomes 100 here and also for a drag to 40, so opening the panel later
        // never gives less than 100.
        QTest::newRow("open, to 100: folds") << false << 100 << true << 20 << 100;
        QTest::newRow("open, to 40: folds") << false << 40 << true << 20 << 100;
        QTest::newRow("open, list squeezed") << false << 5000 << false << 0 << 0;
        QTest::newRow("folded, a little up") << true << 60 << false << 100 << 100;
        QTest::newRow("folded, far up") << true << 150 << false << 150 << 150;
        // A folded panel that is not dragged up keeps the height remembered from before, the
        // starting 104, and not the 20 it is folded to.
        QTest::newRow("folded, not up") << true << 20 << true << 20 << 104;
    }
    // Rows that ask for 0 get their expected value worked out at run time, because the largest
    // panel depends on how high the splitter came out in this window. The drag to 5000 asks for a
    // handle position above the top, and the panel must stop where the list still has its minimum.
    void splitterRules()
    {
        QFETCH(bool, foldedFirst);
        QFETCH(int, panel);
        QFETCH(bool, folded);
        QFETCH(int, height);
        QFETCH(int, remembered);
        // The rows rest on this starting height: the last one expects 104 to survive. It fails
        // here, before any dragging, if the default changes or a stored height slips in.
        QCOMPARE(window->AttachmentsHeight, 104);
        if (foldedFirst)
            page->detailsHeaderClick();
        const int area = page->detailsSplitter->height();
        const int highest = area - TAttachmentsPage::SplitterHeight - TAttachmentsPage::ListMinHeight;
        if (height == 0)
            height = highest;
        if (remembered == 0)
            remembered = highest;
        // The handle's position is the height of the list above it, so the wanted panel height is
        // subtracted from the area together with the handle. With an area of 400 and a handle of
        // 4, a panel of 160 would need position 236.
        page->detailsSplitter->moveHandle(area - TAttachmentsPage::SplitterHeight - panel);
        QCOMPARE(window->AttachmentsMinimized, folded);
        QCOMPARE(page->detailsDrawPanel->height(), height);
        QCOMPARE(window->AttachmentsHeight, remembered);
        QVERIFY(page->listDrawPanel->height() >= TAttachmentsPage::ListMinHeight);
    }

    // An emptied name shows "Untitled" at once.
    void emptiedNameBecomesUntitled()
    {
        QLineEdit *name = window->attachmentNameEdit;
        QCOMPARE(name->text(), QStringLiteral("notes"));
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        // Moving the focus away is what makes the box notice that it is empty; until then the text
        // stays empty.
        list->setFocus();
        QCOMPARE(name->text(), QStringLiteral("Untitled"));
    }

    // Attach File stores a changed entry first (asking as the options say)
    // and a new one without asking, then offers the file dialog; Cancel on
    // the question stops before the dialog.
    void attachStoresTheEntryFirst_data()
    {
        QTest::addColumn<bool>("newEntry");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("stored entry, unchanged") << false << false << "" << false << false << true;
        QTest::newRow("changed, Yes") << false << true << "Yes" << true << true << true;
        QTest::newRow("changed, Cancel") << false << true << "Cancel" << true << false << false;
        QTest::newRow("new entry: stored without asking") << true << false << "" << false << true << true;
        QTest::newRow("new entry typed in, Yes") << true << true << "Yes" << true << true << true;
    }
    // Typing is what brings the question, also for a new entry: the untouched new one is stored
    // silently, the one typed in asks first. The expected state after the click follows from the
    // row: an entry is still new, or still changed, only if it was so before and was not stored.
    void attachStoresTheEntryFirst()
    {
        QFETCH(bool, newEntry);
        QFETCH(bool, changed);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, stored);
        QFETCH(bool, dialog);
        // Turns on the question that init switches off; the next row's init switches it off again.
        settings::Options().saveConfirmation = true;
        if (newEntry) {
            LoadEntry(QString(), QDate(2026, 5, 5));
            QVERIFY(window->IsNewEntry);
        }
        const QString typed = QStringLiteral("typed");
        if (changed) {
            window->entryEditor->moveCursor(QTextCursor::End);
            QTest::keyClicks(window->entryEditor, typed);
            QVERIFY(EntryHasUnsavedChanges());
        }
        const int entries = Scalar(env->dm->connection.diary, QStringLiteral("select count(*) from Diary")).toInt();
        // The helper has to exist before the click. The click returns only after the modal dialogs
        // it opens are closed, and the helper's timer closes them from inside their event loops.
        Prompts prompts(answer);
        QTest::mouseClick(button("cxButton7"), Qt::LeftButton);
        QCOMPARE(prompts.asked, asked);
        QCOMPARE(prompts.dialogs, dialog ? QStringList{QStringLiteral("OpenDialogAttachment")} : QStringList());
        QCOMPARE(window->IsNewEntry, newEntry && !stored);
        QCOMPARE(EntryHasUnsavedChanges(), changed && !stored);
        // Only a new entry that gets stored adds a row. A changed entry updates the row it has, so
        // the count stays the same and the typed text is looked up under the current ID instead.
        QCOMPARE(Scalar(env->dm->connection.diary, QStringLiteral("select count(*) from Diary")).toInt(),
                 entries + (newEntry && stored ? 1 : 0));
        if (changed && stored)
            QVERIFY(Scalar(env->dm->connection.diary,
                           QStringLiteral("select Diary_Text from Diary where ID = %1").arg(window->CurrentEntryID))
                        .toString()
                        .contains(typed));
    }

    // Three files dropped, the second of which cannot be read: the first is
    // attached, the failure is told, and the third is not tried.
    void dropStopsAtTheFirstFailure()
    {
        const QString first = env->path(QStringLiteral("first.txt"));
        const QString third = env->path(QStringLiteral("third.txt"));
        writeFile(first, "one");
        writeFile(third, "three");
        const int shown = vcl::MessageBox::shownCount();
        // The answer is prepared before the drop, because the failure message comes up while the
        // drop event is still being handled.
        vcl::MessageBox::setNextAnswer(vcl::MsgResult::Ok);
        // The second path is never written to disk, which makes it the unreadable one. The drop
        // still counts as accepted, since taking the files and attaching each of them are separate
        // matters.
        QVERIFY(drop({first, env->path(QStringLiteral("gone.txt")), third}));
        QCOMPARE(vcl::MessageBox::shownCount() - shown, 1);
        // Two files from init and first.txt make 3; a total of 4 would mean that third.txt had
        // been tried after the failure.
        QCOMPARE(attachmentCount(11), 3);
        QCOMPARE(Scalar(env->dm->connection.diary,
                        QStringLiteral("select count(*) from Attachments where Owner_ID = 11 and Name = 'first.txt'"))
                     .toInt(),
                 1);
        QCOMPARE(list->count(), 3);
        QVERIFY(list->currentItem()->text().startsWith(QStringLiteral("first.txt (")));
    }

    // A long path, deeper than the old 260-character limit, arrives whole.
    void dropTakesLongPathsWhole()
    {
        QString folder = env->path(QString());
        // Each round adds 26 characters, so the folder ends between 300 and 325 of them. Many
        // short levels are used because file systems also limit the length of a single name,
        // commonly to 255.
        while (folder.size() < 300)
            folder += QStringLiteral("/a-rather-long-folder-name");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/deep.txt");
        writeFile(file, "deep");
        QVERIFY(drop({file}));
        QCOMPARE(Scalar(env->dm->connection.diary,
                        QStringLiteral("select count(*) from Attachments where Owner_ID = 11 and Name = 'deep.txt'"))
                     .toInt(),
                 1);
    }

    // The Delete key and button ask first; OK deletes the selected file.
    void deleteKeyAsksAndDeletes_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel keeps the file") << false;
        QTest::newRow("OK deletes it") << true;
    }
    // Both rows must ask exactly once; only the answer decides whether entry 11 goes from two
    // files to one. The table and the list are both counted, so a row deleted in one but left in
    // the other is noticed.
    void deleteKeyAsksAndDeletes()
    {
        QFETCH(bool, ok);
        const int shown = vcl::MessageBox::shownCount();
        vcl::MessageBox::setNextAnswer(ok ? vcl::MsgResult::Ok : vcl::MsgResult::Cancel);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(vcl::MessageBox::shownCount() - shown, 1);
        QCOMPARE(attachmentCount(11), ok ? 1 : 2);
        QCOMPARE(list->count(), ok ? 1 : 2);
    }

    // A double click on a file opens it with the desktop's program; F2
    // starts no renaming in the list.
    void doubleClickOpensAndNoRenamingInPlace()
    {
        QList<QUrl> opened;
        // The opener replaces the desktop's, so no outside program starts. It holds a reference to
        // the local list, and is therefore taken out again before the first check: a failing
        // QCOMPARE leaves the method at once and would leave the reference behind.
        shell::SetDesktopOpenerForTesting([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // The user answers yes to the question before a file is opened.
        shell::SetOpenPrompts({[](const QString &) { return true; }, {}});
        // The list has notes.txt first and report.pdf second, so index 1 is the file that was not
        // selected. The opened file must be the one under the mouse.
        const QRect item = list->visualItemRect(list->item(1));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
        shell::SetDesktopOpenerForTesting({});
        shell::SetOpenPrompts({});
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().fileName(), QStringLiteral("report.pdf"));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        // A rename in place would show itself as a line edit created inside the list or as an open
        // editor on the current item, so both are ruled out.
        QVERIFY(!list->findChild<QLineEdit *>());
        QVERIFY(!list->isPersistentEditorOpen(list->currentItem()));
    }

    // What the name and description boxes store when they lose the focus.
    void nameAndDescriptionAreStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedDescription");
        // The box shows the name without its extension, and storing adds the extension back:
        // "Untitled" on screen is "Untitled.txt" in the table.
        QTest::newRow("emptied: Untitled") << ""
                                           << ""
                                           << "Untitled"
                                           << "Untitled.txt"
                                           << "";
        QTest::newRow("renamed, keeps its kind") << "summary"
                                                 << ""
                                                 << "summary"
                                                 << "summary.txt"
                                                 << "";
        // Each line is stored with a carriage return and line feed, the last one included: "a" and
        // "b" typed on two lines become "a\r\nb\r\n".
        QTest::newRow("two lines") << "notes"
                                   << "a\nb"
                                   << "notes"
                                   << "notes.txt"
                                   << "a\r\nb\r\n";
    }
    void nameAndDescriptionAreStored()
    {
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, shown);
        QFETCH(QString, storedName);
        QFETCH(QString, storedDescription);
        QLineEdit *nameBox = window->attachmentNameEdit;
        QPlainTextEdit *memo = window->attachmentDescriptionMemo;
        nameBox->setFocus();
        nameBox->selectAll();
        QTest::keyClick(nameBox, Qt::Key_Backspace);
        QTest::keyClicks(nameBox, name);
        // This focus change ends the editing of the name; the later one to the list ends that of
        // the description. Each box is thus left once before the table is read.
        memo->setFocus();
        // An empty description gives no lines at all, so nothing is typed. Return is pressed only
        // between lines, which leaves the final line break to the storing code.
        const QStringList lines = description.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(memo, Qt::Key_Return);
            QTest::keyClicks(memo, lines.at(i));
        }
        list->setFocus();
        QCOMPARE(nameBox->text(), shown);
        QCOMPARE(
            Scalar(env->dm->connection.diary, QStringLiteral("select Name from Attachments where ID = 501")).toString(),
            storedName);
        // toString() turns a NULL into an empty string, so the rows without a description accept
        // either form in the table.
        QCOMPARE(Scalar(env->dm->connection.diary, QStringLiteral("select Description from Attachments where ID = 501"))
                     .toString(),
                 storedDescription);
        // The list has to follow the stored name, extension included, and not the shorter text in
        // the box.
        QVERIFY(list->currentItem()->text().startsWith(storedName + QStringLiteral(" (")));
    }

    // Save As offers the save dialog for the selected file.
    void saveAsOffersTheSaveDialog()
    {
        // The save question is off here, so the answer is left empty and the helper serves only to
        // note and close the save dialog.
        Prompts prompts{QString()};
        QTest::mouseClick(button("cxButton9"), Qt::LeftButton);
        QCOMPARE(prompts.dialogs, QStringList{QStringLiteral("SaveDialogAttachment")});
    }

    // The voice page's name box stores through the same handler: a
    // recording keeps the name as typed, without a file's extension rule.
    void recordingNameSharesTheHandler_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("renamed") << "Trip"
                                 << "Trip";
        QTest::newRow("emptied: Untitled") << ""
                                           << "Untitled";
    }
    // The old name has a dot on purpose. Under the rule for files, "Trip 2.5" would show as "Trip
    // 2" and a new name would get ".5" added; here the box shows the whole name, and "Trip" is
    // stored as just "Trip".
    void recordingNameSharesTheHandler()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        fb::Connection &db = env->dm->connection.diary;
        Exec(db,
             QStringLiteral("insert into Attachments (ID, Owner_ID, Name, Type, Info_1, Att_Size) values "
                            "(502, 11, 'Trip 2.5', 1, 'RIFF', 4)"));
        Exec(db, QStringLiteral("update Diary set Has_Multimedia = TRUE where ID = 11"));
        // The recording was inserted by SQL after the entry was opened, so the entry is loaded
        // again to bring it to the window.
        LoadEntry(QStringLiteral("11"), {});
        window->PBTextButtonClick(window->PBVoiceButton);
        QLineEdit *name = window->recordingNameEdit;
        QCOMPARE(name->text(), QStringLiteral("Trip 2.5"));
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, typed);
        window->recordingsListView->setFocus();
        QCOMPARE(name->text(), stored);
        QCOMPARE(Scalar(db, QStringLiteral("select Name from Attachments where ID = 502")).toString(), stored);
    }

    // Without the right the boxes take no typing and nothing is stored.
    void boxesAreReadOnlyWithoutTheRight()
    {
        setRight(false);
        QLineEdit *nameBox = window->attachmentNameEdit;
        nameBox->setFocus();
        QTest::keyClicks(nameBox, QStringLiteral("x"));
        window->attachmentDescriptionMemo->setFocus();
        QTest::keyClicks(window->attachmentDescriptionMemo, QStringLiteral("y"));
        list->setFocus();
        QCOMPARE(nameBox->text(), QStringLiteral("notes"));
        QCOMPARE(
            Scalar(env->dm->connection.diary, QStringLiteral("select Name from Attachments where ID = 501")).toString(),
            QStringLiteral("notes.txt"));
        // A real NULL is expected, not an empty string: leaving the memo must not write even an
        // empty description.
        QVERIFY(Scalar(env->dm->connection.diary, QStringLiteral("select Description from Attachments where ID = 501"))
                    .isNull());
    }

private:
    // Answers the save question and closes every other dialog that comes
    // up, noting each by its name.
    struct Prompts
    {
        explicit Prompts(const QString &answer)
        {
            // The save question is looked for first; otherwise the second branch would reject it
            // and list it among the dialogs. Any answer other than "Yes" presses Cancel. The timer
            // repeats, so a file dialog that follows the question is met at a later tick.
            QObject::connect(&timer, &QTimer::timeout, &timer, [this, answer] {
                if (SaveConfirmationFrm && SaveConfirmationFrm->isVisible()) {
                    asked = true;
                    (answer == QLatin1String("Yes") ? SaveConfirmationFrm->yesButton
                                                    : SaveConfirmationFrm->cancelButton)
                        ->click();
                } else if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                    dialogs.append(dialog->objectName());
                    dialog->reject();
                }
            });
            timer.start(20);
        }
        QTimer timer;
        bool asked = false;
        // Names in the order the dialogs came up. Comparing the whole list also catches a dialog
        // too many, not only a missing one.
        QStringList dialogs;
    };

    // Selecting the node loads the entry through the tree, as a user's click would, and the check
    // makes sure that it is loaded before the caller goes on.
    void open(const QString &id)
    {
        window->dxTreeDiary->SelectOnly(FindTreeNodeById(id));
        QCOMPARE(window->CurrentEntryID, id);
    }
    // Changing the flag alone leaves the widgets as they were; ApplyUserRightsToUI carries it to
    // the buttons and boxes.
    void setRight(bool mayChange)
    {
        env->dm->rights.CanChangeData = mayChange;
        env->dm->ApplyUserRightsToUI();
    }
    QPushButton *button(const char *name) const
    {
        auto *b = window->findChild<QPushButton *>(QLatin1String(name));
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // value. The lambda gives it a void function to leave, and the failure is still recorded
        // for the running test. emptySpot does the same.
        [&] { QVERIFY(b); }();
        return b;
    }
    QPoint emptySpot() const
    {
        // Five pixels in from the lower right corner, which is free as long as the few rows do not
        // fill the list; the check fails if they ever do.
        const QPoint spot(list->viewport()->width() - 5, list->viewport()->height() - 5);
        [&] { QVERIFY(!list->itemAt(spot)); }();
        return spot;
    }
    // Drops the files on the list as the desktop does; true when the list took them.
    bool drop(const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        const QPointF at = emptySpot();
        // Both events are sent directly and handled before sendEvent returns, so the data can live
        // on the stack. The drop is sent even if the enter was refused, so the drop handler is
        // tested for the right as well.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(list->viewport(), &dropped);
        return enter.isAccepted() && dropped.isAccepted();
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    int attachmentCount(int entry) const
    {
        return Scalar(env->dm->connection.diary,
                      QStringLiteral("select count(*) from Attachments where Owner_ID = %1").arg(entry))
            .toInt();
    }

    std::unique_ptr<DiaryTestEnv> env;
    std::unique_ptr<TRichTextActionsDM> actions;
    std::unique_ptr<TMainFrm> window;
    // Page and list belong to the window and are only borrowed; init sets them anew for each row,
    // and they are not to be used after cleanup has destroyed the window.
    TAttachmentsPage *page = nullptr;
    QListWidget *list = nullptr;
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(TestAttachmentsPage)
#include "tst_attachmentspage.moc"
