#pragma once
// Values between the server's text format (ISO dates, numbers as the server
// writes them) and the dataset's: numbers as doubles, dates as day numbers
// since 1899-12-30 with the time of day as the fraction.

#include <QByteArray>
#include <QtGlobal>

namespace db::postgresql {

// Julian day of day 0 (1899-12-30) of the dataset's day numbers.
inline constexpr qint64 kEpochJulian = 2415019;

// A number as the server writes it ("12", "-0.5", "1.5e+20", "NaN").
double numberOfText(const char* s, int length);

// A date or timestamp as the server writes it in the ISO style,
// "YYYY-MM-DD[ HH:MM:SS[.ffffff]][+HH[:MM]][ BC]" (a year may have more than
// four digits; a timestamptz's zone is the session's, its time already
// local), or "infinity": the day number; NaN for any other text.
double dayOfText(const char* s, int length);

// A day number as the server reads a timestamp ("YYYY-MM-DD HH:MM:SS"), the
// time dropped when dateOnly.
QByteArray textOfDay(double v, bool dateOnly);

}  // namespace db::postgresql
