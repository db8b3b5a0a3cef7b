/*
 * Drives the main window's diary tree, sort buttons and calendar, mainly by calling the window's
 * handlers directly, then checks the widgets, the window's fields and the Diary table. Qt Test
 * runs init before each test and each data row, so every case starts from a new window and the
 * same seven records. The tree drag tests keep the order of a real drag: select nodes, hover,
 * which sets DropTargetNode, then drop, which uses it. Functions ending in _data supply the rows
 * for the test of the same name.
 */
#include "../../records/tests/RecordsTestEnv.h"

#include "mainwindow/DateNavigation.h"
#include "mainwindow/GoToDateForm.h"
#include "mainwindow/MainForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/Navigation.h"
#include "records/TreeLoading.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

// 10 "Home" with entries 11 and 12 and the folder 13 (entry 14 inside);
// 20 "Work" with the entry 21; the main window shows the diary.
class TestDiaryTreePane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // An answer left queued by an earlier case must not carry over into this one.
        vcl::MessageBox::clearNextAnswer();
        m = std::make_unique<RecordsTestEnv>();
        window = std::make_unique<TMainFrm>();
        m->dm.Host = window.get();
        // The first three values are the ID, the owner's ID (0 for the top level) and 0 for a
        // folder or 1 for an entry.
        m->add({10, 0, 0, QStringLiteral("Home")});
        // The entry dates run from 2 to 5 March 2026, one day each. The sort and calendar tests
        // rely on them, and on no entry lying on 20 March.
        m->add({11, 10, 1, QStringLiteral("eleven"), {}, false, {}, {}, MarchDay(2), 1});
        m->add({12, 10, 1, QStringLiteral("twelve"), {}, false, {}, {}, MarchDay(3), 2});
        m->add({13, 10, 0, QStringLiteral("Sub")});
        m->add({14, 13, 1, QStringLiteral("fourteen"), {}, false, {}, {}, MarchDay(4), 1});
        m->add({20, 0, 0, QStringLiteral("Work")});
        m->add({21, 20, 1, QStringLiteral("twenty-one"), {}, false, {}, {}, MarchDay(5), 1});
        m->reload();
        m->dm.rights.CanChangeData = true;
        tree = window->dxTreeDiary;
    }
    void cleanup()
    {
        // The window goes first because the record environment's dm still holds it as Host.
        window.reset();
        m.reset();
    }

    void dragOverRules_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<bool>("fromTree");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("canChange");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("entry moved") << 11 << true << false << true << true;
        QTest::newRow("entry copied") << 11 << true << true << true << true;
        QTest::newRow("folder moved") << 13 << true << false << true << true;
        // Ctrl asks for a copy, which is open to entries only; the same folder is accepted in the
        // row above without Ctrl.
        QTest::newRow("folder copied") << 13 << true << true << true << false;
        // Here the source is a plain QObject instead of the tree, with all else as in the first
        // accepted row.
        QTest::newRow("from another control") << 11 << false << false << true << false;
        QTest::newRow("user may not change data") << 11 << true << false << false << false;
    }
    void dragOverRules()
    {
        QFETCH(int, focused);
        QFETCH(bool, fromTree);
        QFETCH(bool, ctrl);
        QFETCH(bool, canChange);
        QFETCH(bool, accepted);
        // Overrides the right that init granted, so it has to be set before the hover.
        m->dm.rights.CanChangeData = canChange;
        tree->SelectOnly(TreeNode(focused));
        QObject other;
        QCOMPARE(window->dxTreeDiaryDragOver(fromTree ? static_cast<QObject *>(tree) : &other, TreeNode(20), ctrl),
                 accepted);
        // A refused hover leaves no target behind, since the drop takes its node from this field.
        QCOMPARE(window->DropTargetNode, accepted ? TreeNode(20) : nullptr);
    }

    // sourceOwner is the folder that holds the dragged record after the drop; copies counts the
    // other records with its title in folder 20.
    void dropMovesOrCopies_data()
    {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<int>("sourceOwner");
        QTest::addColumn<int>("copies");
        QTest::newRow("entry without Ctrl moves") << 11 << false << 20 << 0;
        // The original stays in folder 10 and one new record with the same title appears in folder
        // 20.
        QTest::newRow("entry with Ctrl copies") << 11 << true << 10 << 1;
        QTest::newRow("folder with Ctrl still moves") << 13 << true << 20 << 0;
    }
    void dropMovesOrCopies()
    {
        QFETCH(int, dragged);
        QFETCH(bool, ctrl);
        QFETCH(int, sourceOwner);
        QFETCH(int, copies);
        tree->SelectOnly(TreeNode(dragged));
        // The target is the entry 21, not a folder, so the records land in its owner, 20. Ctrl is
        // false here even for the Ctrl rows: a folder hovered with Ctrl would be refused and leave
        // no target, and the last row needs one to reach the drop.
        window->dxTreeDiaryDragOver(tree, TreeNode(21), false);
        window->dxTreeDiaryDragDrop(tree, ctrl);
        QCOMPARE(m->scalar(QStringLiteral("select Owner_ID from Diary where ID = ") + QString::number(dragged)).toInt(),
                 sourceOwner);
        const QString title = TreeNode(dragged)->Caption;
        // Leaving out the dragged ID keeps a plain move at 0: entry 11 itself is then in folder 20
        // but is not a copy. The replace works on the literal alone, before the title is appended.
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where Owner_ID = 20 and ID <> :ID and Title = '")
                               .replace(QStringLiteral(":ID"), QString::number(dragged))
                           + title + QLatin1Char('\''))
                     .toInt(),
                 copies);
        // The focus road ran again: the calendar shows the focused record's folder.
        QCOMPARE(window->CurrentDiaryID, GetCurrentFolderNode()->Data.ID);
    }

    void severalEntriesMoveTogether()
    {
        tree->SelectOnly(TreeNode(11));
        tree->AddToSelection(TreeNode(12));
        // Makes sure both entries are selected, so that a failure further down points at the drop
        // and not at the selection.
        QCOMPARE(tree->SelectedNodes().size(), 2);
        window->dxTreeDiaryDragOver(tree, TreeNode(20), false);
        window->dxTreeDiaryDragDrop(tree, false);
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where Owner_ID = 20 and ID in (11, 12)")).toInt(),
                 2);
    }

    void aDropBelowTheLastNodeGoesToTheLastHovered()
    {
        tree->SelectOnly(TreeNode(11));
        window->dxTreeDiaryDragOver(tree, TreeNode(20), false);
        // A null node stands for the space below the last node. It keeps the target from the hover
        // before, here 20, instead of clearing it.
        window->dxTreeDiaryDragOver(tree, nullptr, false);
        QCOMPARE(window->DropTargetNode, TreeNode(20));
        window->dxTreeDiaryDragDrop(tree, false);
        QCOMPARE(m->scalar(QStringLiteral("select Owner_ID from Diary where ID = 11")).toInt(), 20);
        // A drop with nothing hovered does nothing.
        window->DropTargetNode = nullptr;
        // Entry 12 is still in folder 10, so an unchanged owner shows that the drop had no effect.
        tree->SelectOnly(TreeNode(12));
        window->dxTreeDiaryDragDrop(tree, false);
        QCOMPARE(m->scalar(QStringLiteral("select Owner_ID from Diary where ID = 12")).toInt(), 10);
    }

    void hoveringExpandsACollapsedFolderOnce()
    {
        // Entry 21 lies outside folder 10, so the selected node is not inside the branch that
        // collapses next.
        tree->SelectOnly(TreeNode(21));
        tree->Collapse(TreeNode(10));
        window->dxTreeDiaryDragOver(tree, TreeNode(10), false);
        QVERIFY(window->ExpandNodeTimer->isActive());
        QCOMPARE(window->ExpandNodeTimer->interval(), 500);
        // Hovering on elsewhere stops it; coming back arms it again.
        window->dxTreeDiaryDragOver(tree, TreeNode(20), false);
        QVERIFY(!window->ExpandNodeTimer->isActive());
        window->dxTreeDiaryDragOver(tree, TreeNode(10), false);
        // Calls the timer's handler directly instead of waiting for the interval. It opens folder
        // 10 only, not the folder 13 inside it, and leaves the timer stopped.
        window->ExpandNodeTimerTimer();
        QVERIFY(tree->IsExpanded(TreeNode(10)));
        QVERIFY(!tree->IsExpanded(TreeNode(13)));
        QVERIFY(!window->ExpandNodeTimer->isActive());
        // Moving on to another node does not close the folder that hovering opened.
        window->dxTreeDiaryDragOver(tree, TreeNode(21), false);
        QVERIFY(tree->IsExpanded(TreeNode(10)));
        window->dxTreeDiaryEndDrag();
        QVERIFY(!window->ExpandNodeTimer->isActive());
    }

    void theDropTargetLeavesWithItsNode()
    {
        tree->SelectOnly(TreeNode(11));
        // The target is the entry 14, but the node deleted next is its folder 13. The target must
        // be cleared for a node that goes with its parent too, or the field would point at a
        // deleted node.
        window->dxTreeDiaryDragOver(tree, TreeNode(14), false);
        tree->DeleteNode(TreeNode(13));
        QCOMPARE(window->DropTargetNode, nullptr);
    }

    // selected is the size of the selection after the second node is offered: 2 if it joined, 1 if
    // the two cannot be selected together.
    void aMultiSelectionHoldsEntriesOfOneFolder_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("selected");
        QTest::newRow("entries of one folder") << 11 << 12 << 2;
        // Both are entries, but 11 belongs to folder 10 and 21 to folder 20, so the selection
        // stays at one node.
        QTest::newRow("entries of two folders") << 11 << 21 << 1;
        QTest::newRow("an entry and a folder") << 11 << 13 << 1;
        QTest::newRow("a folder and an entry") << 13 << 11 << 1;
    }
    void aMultiSelectionHoldsEntriesOfOneFolder()
    {
        QFETCH(int, first);
        QFETCH(int, added);
        QFETCH(int, selected);
        tree->SelectOnly(TreeNode(first));
        tree->AddToSelection(TreeNode(added));
        QCOMPARE(tree->SelectedNodes().size(), selected);
        // Multiple selection stays switched on even in the rows where the two nodes could not be
        // combined.
        QVERIFY(tree->MultiSelect());
    }

    void theRootStaysExpanded()
    {
        tree->Collapse(tree->Root());
        QVERIFY(tree->IsExpanded(tree->Root()));
        // The same call does close an ordinary folder, so the check on the root cannot pass merely
        // because Collapse does nothing.
        tree->Collapse(TreeNode(10));
        QVERIFY(!tree->IsExpanded(TreeNode(10)));
    }

    void rootAndBinKeepTheirCaptions()
    {
        const auto editable = [this](int id) {
            // Qt's item views look at this flag before they open an editor, so a node without it
            // cannot be renamed in place.
            return tree->Model()->flags(tree->Model()->indexOf(TreeNode(id))).testFlag(Qt::ItemIsEditable);
        };
        // ID 0 is the root and -1 is the bin.
        QVERIFY(!editable(0));
        QVERIFY(!editable(-1));
        QVERIFY(editable(10));
        QVERIFY(editable(11));
    }

    // One group is the direction, the other the sort field (Title, Date or Manual). A click in one
    // group leaves the choice in the other alone: Date is still checked after the click on
    // Descending.
    void sortButtonsFormTwoGroups()
    {
        window->dxBarButtonFTitleClick(QStringLiteral("dxBarButtonFDescending"));
        QVERIFY(window->Command(QStringLiteral("dxBarButtonFDescending"))->isChecked());
        QVERIFY(!window->Command(QStringLiteral("dxBarButtonFAscending"))->isChecked());
        QVERIFY(window->Command(QStringLiteral("dxBarButtonFDate"))->isChecked());
        // Under Date, folders stay by caption ascending; the bin comes last.
        const TDiaryTreeNode *root = tree->Root();
        QCOMPARE(root->Item(0), TreeNode(10));
        QCOMPARE(root->Item(1), TreeNode(20));
        QCOMPARE(root->Item(2), TreeNode(-1));
        // The folder 13 comes before the entries, so they start at index 1. Descending by date
        // puts 12 (3 March) ahead of 11 (2 March).
        QCOMPARE(TreeNode(10)->Item(1), TreeNode(12)); // later entry first
        window->dxBarButtonFTitleClick(QStringLiteral("dxBarButtonFTitle"));
        QVERIFY(!window->Command(QStringLiteral("dxBarButtonFDate"))->isChecked());
        // Under Title the direction applies to folders as well, so "Work" now precedes "Home",
        // while the bin keeps the last place.
        QCOMPARE(root->Item(0), TreeNode(20));
        QCOMPARE(root->Item(2), TreeNode(-1));
        // Move Up and Down only under Manual, never on the root or the bin.
        tree->SelectOnly(TreeNode(12));
        QVERIFY(!window->Command(QStringLiteral("dxBarButtonFMoveUp"))->isEnabled());
        window->dxBarButtonFTitleClick(QStringLiteral("dxBarButtonFManual"));
        QVERIFY(window->Command(QStringLiteral("dxBarButtonFMoveUp"))->isEnabled());
        window->dxBarButtonFMoveUpClick();
        QCOMPARE(TreeNode(10)->Item(1), TreeNode(12));
        // The new position is saved in the table, not just shown in the tree.
        QCOMPARE(m->scalar(QStringLiteral("select Sort_No from Diary where ID = 12")).toInt(), 1);
        // Manual is still chosen here, so it is the bin itself that disables the command.
        tree->SelectOnly(TreeNode(-1));
        QVERIFY(!window->Command(QStringLiteral("dxBarButtonFMoveDown"))->isEnabled());
    }

    void focusingARecordMakesItsFolderCurrent()
    {
        tree->SelectOnly(TreeNode(14));
        QCOMPARE(window->CurrentDiaryID, 13);
        // Only the current folder's own entries mark days: 14 on 4 March, and not 11, 12 or 21
        // from the other folders.
        QCOMPARE(window->calendarStorage.EventDays(), QList<QDate>{QDate(2026, 3, 4)});
        // A focused folder becomes current itself, whereas the entry 14 above made its owner 13
        // current.
        tree->SelectOnly(TreeNode(20));
        QCOMPARE(window->CurrentDiaryID, 20);
    }

    void calendarDropRules_data()
    {
        QTest::addColumn<int>("focused");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("onADay");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("entries on a day") << 11 << false << true << true;
        QTest::newRow("with Ctrl") << 11 << true << true << false;
        QTest::newRow("a folder") << 13 << false << true << false;
        QTest::newRow("not over a day") << 11 << false << false << false;
    }
    void calendarDropRules()
    {
        QFETCH(int, focused);
        QFETCH(bool, ctrl);
        QFETCH(bool, onADay);
        QFETCH(bool, accepted);
        tree->SelectOnly(TreeNode(focused));
        // An invalid date stands for a mouse position that is not on a day.
        const QDate target = onADay ? QDate(2026, 3, 20) : QDate();
        QCOMPARE(window->cxDateNavigator1DragOver(tree, target, ctrl), accepted);
        // The drop is called even when the hover was refused, so it has to apply the same rules
        // itself. The count starts at 0 because no loaded entry lies on 20 March.
        window->cxDateNavigator1DragDrop(tree, target, ctrl);
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where Diary_Date = '2026-03-20'")).toInt(),
                 accepted ? 1 : 0);
    }

    void droppedEntriesTakeTheDay()
    {
        tree->SelectOnly(TreeNode(11));
        tree->AddToSelection(TreeNode(12));
        // No hover is needed first: this drop is given its day as an argument, unlike the tree's
        // drop, which depends on DropTargetNode.
        window->cxDateNavigator1DragDrop(tree, QDate(2026, 3, 20), false);
        QCOMPARE(m->scalar(QStringLiteral("select count(*) from Diary where Diary_Date = '2026-03-20'")).toInt(), 2);
        // The loaded node must change along with the table. An invalid QTime next to a valid date
        // gives midnight.
        QCOMPARE(TreeNode(12)->Data.Date, QDateTime(QDate(2026, 3, 20), QTime()));
    }

    void theDayUnderTheMouse()
    {
        window->SetCalendarDate(QDate(2026, 3, 10));
        // The grid must be laid out before visualRect can give real cell positions.
        window->show();
        // This is the object name of the view inside QCalendarWidget, which has no public accessor
        // for it.
        auto *grid = window->navigatorCalendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(grid);
        // Row 0 names the days, column 0 holds the week numbers.
        QCOMPARE(CalendarDateAt(window->navigatorCalendar, grid->visualRect(grid->model()->index(0, 3)).center()),
                 QDate());
        QCOMPARE(CalendarDateAt(window->navigatorCalendar, grid->visualRect(grid->model()->index(2, 0)).center()),
                 QDate());
        // March 2026 starts on a Sunday: the first week runs from 23 February.
        QCOMPARE(CalendarDateAt(window->navigatorCalendar, grid->visualRect(grid->model()->index(1, 1)).center()),
                 QDate(2026, 2, 23));
        QCOMPARE(CalendarDateAt(window->navigatorCalendar, grid->visualRect(grid->model()->index(1, 7)).center()),
                 QDate(2026, 3, 1));
        // Row 6 is five weeks below row 1, so its Sunday is 1 March plus 35 days, 5 April.
        QCOMPARE(CalendarDateAt(window->navigatorCalendar, grid->visualRect(grid->model()->index(6, 7)).center()),
                 QDate(2026, 4, 5));
    }

    void weekNumbers_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("week");
        // The first week of a year is the first with four days in it.
        QTest::newRow("1 January 2021 (Friday) is in week 53") << QDate(2021, 1, 1) << 53;
        // This is a Monday. The week before has only three days in 2021, 1 to 3 January, so it
        // still counts as week 53 of 2020.
        QTest::newRow("4 January 2021 opens week 1") << QDate(2021, 1, 4) << 1;
        QTest::newRow("1 January 2026 (Thursday) is in week 1") << QDate(2026, 1, 1) << 1;
        // This Monday's week runs to 4 January 2026 and so has exactly four days in the new year,
        // enough to be its week 1.
        QTest::newRow("29 December 2025 is in week 1 of 2026") << QDate(2025, 12, 29) << 1;
        QTest::newRow("1 January 2023 (Sunday) is in week 52") << QDate(2023, 1, 1) << 52;
    }
    void weekNumbers()
    {
        QFETCH(QDate, date);
        QFETCH(int, week);
        QCalendarWidget *calendar = window->navigatorCalendar;
        window->SetCalendarDate(date);
        auto *grid = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        // Looks for the cell that shows the date, starting at 1 to skip the day names in row 0 and
        // the week numbers in column 0.
        for (int row = 1; row < grid->model()->rowCount(); ++row)
            for (int column = 1; column < grid->model()->columnCount(); ++column) {
                const QModelIndex index = grid->model()->index(row, column);
                // The grid also shows days of the neighbouring months, so a day number can occur
                // twice. High numbers in row 1 belong to the month before and low ones in rows 5
                // and 6 to the month after: for 29 December 2025, a 29 in row 1 would be 29
                // November.
                if (index.data().toInt() != date.day() || (row == 1 && date.day() > 15) || (row > 4 && date.day() < 15))
                    continue;
                QCOMPARE(grid->model()->index(row, 0).data().toInt(), week);
                return;
            }
        QFAIL("day not shown");
    }

    void yearSteps_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("years");
        QTest::addColumn<QDate>("to");
        // 2025 has no 29 February, so the step falls back to the 28th.
        QTest::newRow("next year from 29 February") << QDate(2024, 2, 29) << 1 << QDate(2025, 2, 28);
        QTest::newRow("previous year from 29 February") << QDate(2024, 2, 29) << -1 << QDate(2023, 2, 28);
        QTest::newRow("29 February four years on stays") << QDate(2024, 2, 29) << 4 << QDate(2028, 2, 29);
        // The day number is kept: the last day of February 2023 does not become the last day of
        // February 2024.
        QTest::newRow("28 February into a leap year") << QDate(2023, 2, 28) << 1 << QDate(2024, 2, 28);
        QTest::newRow("31 December") << QDate(2025, 12, 31) << 1 << QDate(2026, 12, 31);
    }
    void yearSteps()
    {
        QFETCH(QDate, from);
        QFETCH(int, years);
        QFETCH(QDate, to);
        QCOMPARE(ShiftYear(from, years), to);
        // The commands step by a single year, so the four-year row tests ShiftYear alone.
        if (years != 1 && years != -1)
            return;
        // The commands move the calendar there and open that day.
        window->SetCalendarDate(from);
        if (years == 1)
            window->dxBarButtonNextYearClick();
        else
            window->dxBarButtonPreviousYearClick();
        QCOMPARE(window->navigatorCalendar->selectedDate(), to);
        // The window keeps its own date beside the calendar widget's, and the two must agree after
        // a step.
        QCOMPARE(window->SelectedDate, to);
    }

    void typedCharactersDoNotMoveTheCalendar()
    {
        window->SetCalendarDate(QDate(2026, 3, 10));
        auto *grid = window->navigatorCalendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        // By default QCalendarWidget starts editing a date when a digit is typed into its grid;
        // here typing must leave the selected day alone.
        QTest::keyClick(grid, Qt::Key_5);
        QTest::keyClick(grid, Qt::Key_A);
        QCOMPARE(window->navigatorCalendar->selectedDate(), QDate(2026, 3, 10));
        // The arrow key still works, which shows that key events reach the grid and that the two
        // typed keys were really ignored.
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(window->navigatorCalendar->selectedDate(), QDate(2026, 3, 11));
        // The arrow ran the day road.
        QCOMPARE(window->SelectedDate, QDate(2026, 3, 11));
    }

    void goToDateMovesTheCalendar()
    {
        window->SetCalendarDate(QDate(2026, 3, 10));
        // Must be queued before the command is called: the dialog is modal, so the call returns
        // only once it is closed. The lambda runs inside the dialog's event loop and closes it
        // with OK.
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<TGoToDateFrm *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->dateEdit->date(), QDate(2026, 3, 10));
            // The flag is set while the dialog is open and must be cleared again once it is gone,
            // as the last check tests.
            QVERIFY(vcl::MessageShowing);
            dialog->dateEdit->setDate(QDate(2025, 7, 4));
            dialog->okButton->click();
        });
        window->dxBarButtonGoToDateClick();
        QCOMPARE(window->navigatorCalendar->selectedDate(), QDate(2025, 7, 4));
        QCOMPARE(window->SelectedDate, QDate(2025, 7, 4));
        // Deferred deletion normally waits for the event loop, which does not run again within
        // this test. Sending the events here destroys the dialog now, so that GoToDateFrm can be
        // checked for null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(GoToDateFrm, nullptr);
        QVERIFY(!vcl::MessageShowing);
    }

private:
    // Declared before window, so that even without cleanup the window would be destroyed first.
    std::unique_ptr<RecordsTestEnv> m;
    std::unique_ptr<TMainFrm> window;
    // Taken anew from the window in each init, since every case has its own window.
    TDiaryTree *tree = nullptr;
};

// Supplies main with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDiaryTreePane)
#include "tst_diarytreepane.moc"
