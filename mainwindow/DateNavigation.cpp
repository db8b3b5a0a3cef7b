/*
 * Ties the month calendar of the main window to the diary entries: choosing a day loads that day's
 * entry, and entries dragged from the tree onto a day are re-dated. SetUpCalendar wires the
 * signals, the event filter and the menu commands, all of which end in the TMainFrm methods below
 * it. SelectedDate is the shared state. SetCalendarDate changes it and the widget silently, so a
 * command that jumps to a day must call calendarSelectionChanged afterwards to save the open entry
 * and load the new one.
 */
#include "mainwindow/DateNavigation.h"

#include "mainwindow/GoToDateForm.h"
#include "mainwindow/MainForm.h"

#include "shell/ComponentTexts.h"

#include "database/Databases.h"
#include "records/MoveRecords.h"
#include "records/Navigation.h"
#include "records/OpenEntry.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QBoxLayout>
#include <QTableView>
#include <QToolButton>

namespace {

// Looks up the table inside the calendar by Qt's internal object name, which is no public
// interface, so callers must handle a null result.
QTableView *dayGrid(const QCalendarWidget *calendar)
{
    return calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
}

// Typed characters never reach the calendar; drags from the tree re-date entries.
class CalendarEvents final : public QObject
{
public:
    CalendarEvents(TMainFrm *window, QCalendarWidget *calendar)
        : QObject(calendar)
        , m_window(window)
        , m_calendar(calendar)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // A "5" or a Shift+A counts as a character. Arrow keys carry no text and Enter carries
            // a control character, so both still reach the calendar for moving and choosing.
            const bool character = !key->text().isEmpty() && key->text().at(0).isPrint()
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (character && event->type() == QEvent::KeyPress)
                return true;
            return false;
        }
        case QEvent::DragEnter:
            // Accepting the entry keeps the moves coming; each move decides.
            static_cast<QDragEnterEvent *>(event)->acceptProposedAction();
            return true;
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            const QDate day = CalendarDateAt(m_calendar, drag->position().toPoint());
            if (m_window->cxDateNavigator1DragOver(drag->source(), day,
                                                   drag->modifiers().testFlag(Qt::ControlModifier))) {
                // Set explicitly because accept() keeps this action, while acceptProposedAction()
                // would put back whatever the drag source proposed.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            // Handled in both cases, otherwise the table view's own drag code would run next and
            // could overturn the decision.
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            m_window->cxDateNavigator1DragDrop(drop->source(), CalendarDateAt(m_calendar, drop->position().toPoint()),
                                               drop->modifiers().testFlag(Qt::ControlModifier));
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    TMainFrm *m_window;
    QCalendarWidget *m_calendar;
};

} // namespace

// For example, 29 February 2024 plus one year gives 28 February 2025, and going back from there
// gives 28 February 2024, not the 29th.
QDate ShiftYear(const QDate &date, int years)
{
    // A day the target year lacks (29 February) becomes the month's last day.
    return date.addYears(years);
}

// Works out the date under a point given in the coordinates of the grid's viewport. A cell shows
// only a day number, so the month is inferred from its row. Headers, empty space and a missing
// grid give an invalid date, which callers must test for.
QDate CalendarDateAt(const QCalendarWidget *calendar, const QPoint &viewportPos)
{
    const QTableView *grid = dayGrid(calendar);
    if (!grid)
        return {};
    const QModelIndex index = grid->indexAt(viewportPos);
    // Visible headers are ordinary cells in row 0 and column 0 of the table. Without this offset a
    // week number such as 23 would be read as a day.
    const int firstRow = calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const int firstColumn = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    if (!index.isValid() || index.row() < firstRow || index.column() < firstColumn)
        return {};
    const int day = index.data(Qt::DisplayRole).toInt();
    if (day < 1)
        return {};
    // The grid's six weeks begin in the month before and end in the one after.
    const int week = index.row() - firstRow;
    QDate month(calendar->yearShown(), calendar->monthShown(), 1);
    // In the first two weeks the shown month has not passed the 14th, and from the fifth week on
    // it is at least at the 22nd, so the two tests cannot hit its own days. With March 2024 shown,
    // 29 in week 0 is 29 February, and 3 in week 5 is 3 April.
    if (week <= 1 && day > 15)
        month = month.addMonths(-1);
    else if (week >= 4 && day < 15)
        month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
}

void TMainFrm::SetUpCalendar(QMenu *records)
{
    QCalendarWidget *calendar = navigatorCalendar;
    // Weeks from Monday, numbered so that the first week holds four days of the new year.
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar->setDateEditEnabled(false);
    {
        const QSignalBlocker blocker(calendar);
        calendar->setSelectedDate(SelectedDate);
    }
    // The signal carries no date, so it is read back from the widget.
    connect(calendar, &QCalendarWidget::selectionChanged, this,
            [this] { calendarSelectionChanged(navigatorCalendar->selectedDate()); });
    if (QTableView *grid = dayGrid(calendar)) {
        // One filter serves both objects: keys arrive at the grid, drags at its viewport. The
        // calendar owns it and deletes it.
        auto *events = new CalendarEvents(this, calendar);
        grid->installEventFilter(events);
        grid->viewport()->installEventFilter(events);
        grid->viewport()->setAcceptDrops(true);
    }

    for (const char *name : {"cxButtonFirst", "cxButtonPrev", "cxButtonNext", "cxButtonLast"}) {
        QAction *action = Command(QLatin1String(name));
        records->addAction(action);
        // Capturing the bare pointer is fine because the names are string literals, which outlive
        // the loop.
        connect(action, &QAction::triggered, this, [this, name] { cxButtonFirstClick(QLatin1String(name)); });
    }
    records->addSeparator();
    const auto command = [this, records](QAction *&action, const char *name, const QString &caption, auto handler) {
        action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        records->addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    command(dxBarButtonGoToToday, "dxBarButtonGoToToday", QStringLiteral("&Go to Today"),
            &TMainFrm::dxBarButtonGoToTodayClick);
    command(dxBarButtonGoToDate, "dxBarButtonGoToDate", QStringLiteral("G&o to Date..."),
            &TMainFrm::dxBarButtonGoToDateClick);
    command(dxBarButtonNextYear, "dxBarButtonNextYear", QStringLiteral("Next Year"),
            &TMainFrm::dxBarButtonNextYearClick);
    command(dxBarButtonPreviousYear, "dxBarButtonPreviousYear", QStringLiteral("Previous Year"),
            &TMainFrm::dxBarButtonPreviousYearClick);
    // The calendar's own Today button, at the right of its month bar.
    if (auto *bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))) {
        // If the bar or its box layout is not found, the button is left out and the menu command
        // still offers the jump.
        if (auto *row = qobject_cast<QBoxLayout *>(bar->layout())) {
            auto *today = new QToolButton(bar);
            today->setObjectName(QStringLiteral("cxDateNavigator1TodayButton"));
            today->setText(ComponentText(QStringLiteral("Today")));
            today->setAutoRaise(true);
            row->addWidget(today);
            connect(today, &QToolButton::clicked, this, &TMainFrm::dxBarButtonGoToTodayClick);
        }
    }
}

// Moves the calendar without loading anything. With signals blocked, the caller's own call to
// calendarSelectionChanged is the only load, and it also happens when the date was already
// selected, where the widget would emit nothing.
void TMainFrm::SetCalendarDate(const QDate &date)
{
    SelectedDate = date;
    const QSignalBlocker blocker(navigatorCalendar);
    navigatorCalendar->setSelectedDate(date);
}

void TMainFrm::calendarSelectionChanged(const QDate &date)
{
    StopMultimedia();
    // Saving comes before any load. If it does not succeed, the calendar returns to the day of the
    // open entry; SelectedDate cannot serve for that, since the jump commands have already
    // overwritten it.
    if (EntryHasUnsavedChanges() && !SaveCurrentEntry(QString(), true, true)) {
        SetCalendarDate(EntryDate.date());
        return;
    }
    SelectedDate = date;
    TDiaryTree &tree = *dxTreeDiary;
    TDiaryTreeNode *folder = GetCurrentFolderNode();
    if (!folder) {
        LoadEntry(QString(), date);
        return;
    }
    bool focusFolder = true;
    TDiaryTreeNode *entry = DayHasEntries() ? FindEntryNodeByDate(date) : nullptr;
    if (entry) {
        // An existing entry is loaded by its ID with a null date; a day without one passes an
        // empty ID and the date instead.
        LoadEntry(QString::number(entry->Data.ID), {});
        // In a collapsed folder the entry's node is hidden, so the folder takes the focus and
        // stays collapsed.
        if (tree.IsExpanded(folder)) {
            // The focus road must not run again for the entry just loaded.
            tree.Tag = 1;
            tree.SelectOnly(entry);
            tree.Tag = 0;
            focusFolder = false;
        }
    } else {
        LoadEntry(QString(), date);
    }
    if (focusFolder && tree.FocusedNode() != folder)
        tree.SelectOnly(folder);
    calendarStorage.FullRefresh();
    UpdateNavigationButtons();
}

// Runs on every drag move and again on the drop, so it must stay free of side effects. Only the
// focused node is tested here; the rest of the selection is sorted out on the drop.
bool TMainFrm::cxDateNavigator1DragOver(QObject *source, const QDate &day, bool ctrl)
{
    if (!DatabasesDM || !DatabasesDM->rights.CanChangeData || source != dxTreeDiary || ctrl || !day.isValid())
        return false;
    const TDiaryTreeNode *primary = dxTreeDiary->FocusedNode();
    return primary && primary->IsEntry();
}

void TMainFrm::cxDateNavigator1DragDrop(QObject *source, const QDate &day, bool ctrl)
{
    if (!cxDateNavigator1DragOver(source, day, ctrl))
        return;
    QList<TDiaryTreeNode *> entries;
    // The selection may mix folders and entries: with one folder and three entries selected, three
    // nodes are re-dated.
    for (TDiaryTreeNode *node : dxTreeDiary->SelectedNodes())
        if (node->IsEntry())
            entries.append(node);
    if (!entries.isEmpty())
        SetEntriesDate(entries, day);
}

void TMainFrm::dxBarButtonGoToTodayClick()
{
    const QDate today = QDate::currentDate();
    SetCalendarDate(today);
    calendarSelectionChanged(today);
}

void TMainFrm::dxBarButtonGoToDateClick()
{
    // The result is not stored here, so the constructor has to set GoToDateFrm, which is read
    // next. Later calls reuse the dialog.
    if (!GoToDateFrm)
        new TGoToDateFrm(this);
    TGoToDateFrm *dialog = GoToDateFrm;
    dialog->adjustSize();
    // A hidden main window offers nothing to centre over, so the screen's free area is used.
    // move() takes the top left corner, hence half the dialog's size is subtracted.
    if (isVisible())
        centerOverMainWindow(dialog);
    else if (QScreen *screen = this->screen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());
    // Must be set before exec(), which blocks until the dialog closes.
    dialog->GoToDate = [this](const QDate &day) {
        SetCalendarDate(day);
        calendarSelectionChanged(day);
    };
    dialog->dateEdit->setDate(SelectedDate);
    dialog->exec();
}

void TMainFrm::dxBarButtonNextYearClick()
{
    const QDate day = ShiftYear(SelectedDate, 1);
    SetCalendarDate(day);
    calendarSelectionChanged(day);
}

void TMainFrm::dxBarButtonPreviousYearClick()
{
    const QDate day = ShiftYear(SelectedDate, -1);
    SetCalendarDate(day);
    calendarSelectionChanged(day);
}

void TMainFrm::cxButtonFirstClick(const QString &buttonName)
{
    // A changed attachment name or description is stored before the move:
    // leaving the box posts it.
    for (const char *name : {"cxTextEdit1", "cxMemo1", "cxTextEdit2", "cxMemo2"})
        if (auto *box = qobject_cast<QWidget *>(FindControl(QLatin1String(name))); box && box->hasFocus()) {
            // Focus-out is delivered within this call, so the change is posted before
            // NavigateEntries runs. Only one widget can hold the focus, so the search ends here.
            box->clearFocus();
            break;
        }
    NavigateEntries(buttonName);
}
