#pragma once

#include <QDateTime>
#include <QTimeZone>

namespace vcl {

// Local time without asking the C library for every value: a Qt::LocalTime
// date goes through mktime()/localtime(), and glibc looks at /etc/localtime
// each time when TZ is unset. The system zone is taken once and taken again
// when TZ changes, or when /etc/localtime changes (looked at no more than
// once a second). Safe to use from any thread.

// The system's time zone; invalid when Qt's zone does not give the C
// library's offsets (TZ set to a rule Qt reads otherwise), and the
// functions below then fall back to Qt::LocalTime.
[[nodiscard]] QTimeZone LocalZone();

// The local wall-clock date and time, shown as QDateTime(date, time) shows
// them; in the hour that a clock change repeats, the zone picks the instant.
[[nodiscard]] QDateTime LocalDateTime(QDate date, QTime time);

// The first moment of the local day, as date.startOfDay() gives it.
[[nodiscard]] QDateTime LocalDayStart(QDate date);

// The same instant in the local zone. Values of the local zone compare
// without the C library; a Qt::LocalTime value asks it once here.
[[nodiscard]] QDateTime ToLocalZone(const QDateTime &value);

} // namespace vcl
