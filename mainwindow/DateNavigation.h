#pragma once

#include <QDate>
#include <QPoint>

class QCalendarWidget;

// The same day and month one year later (+1) or earlier (-1); 29 February
// goes to 28 February in a year without it.
[[nodiscard]] QDate ShiftYear(const QDate &date, int years);
// The day of the calendar's cell at a point of its day grid's viewport;
// invalid over the headers or outside the grid.
[[nodiscard]] QDate CalendarDateAt(const QCalendarWidget *calendar, const QPoint &viewportPos);
