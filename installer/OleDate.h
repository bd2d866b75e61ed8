// OLE Automation dates: the form in which the installation moment is kept in the registry.
#pragma once

#include <optional>

// A calendar date and time of day, with milliseconds.
struct DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday; filled by FromOleDate, ignored by ToOleDate
};

// Days since 1899-12-30 00:00 with the time of day as the fraction. Before that day the integer
// part counts back while the fraction still counts forward (-1.25 is 1899-12-29 06:00).
// Empty for an invalid calendar entry or a year outside 100..9999, the range such dates cover.
std::optional<double> ToOleDate(const DateTime& t);
// The calendar fields, rounded to the nearest millisecond; empty when the value is no such date.
std::optional<DateTime> FromOleDate(double value);

// A time of day that a date text leaves out: 00:00:00, whatever the milliseconds.
bool IsMidnight(const DateTime& t);
