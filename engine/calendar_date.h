// Calendar dates as the tournament stores them: a double counting days since 30 December 1899
// (whole days; any fraction is a time of day and is ignored by every day or month test).
// The proleptic Gregorian calendar of the standard library (<chrono>); no clock is read here.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

using CalendarDate = double;

struct Ymd {
  int year = 0;   // 1 to 9999; 0 for a value that is no date (NaN, infinite, out of range)
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// Whole-day value of the given date; the caller passes a real date (1 <= month <= 12 and so on).
CalendarDate encode_date(int year, int month, int day);

// The calendar day of a date value: the integer part, truncated toward zero, names the day.
// Values that are no date in years 1 to 9999 give Ymd{0, 0, 0}.
Ymd decode_date(CalendarDate date);

bool is_leap_year(int year);
int days_in_month(int year, int month);

// 0 = Sunday ... 6 = Saturday; 0 for a value that is no date (see decode_date).
int day_of_week(CalendarDate date);

const char* month_name(int month);        // "September"; "" outside 1..12
const char* short_month_name(int month);  // "Sep"

std::string format_mm_dd_yyyy(CalendarDate date);    // "09-13-2025" (the date separator is "-")
std::string format_mmm_dd_yyyy(CalendarDate date);   // "Sep 13, 2025"
std::string format_month_year(int year, int month);  // "September 2025"
std::string format_mm_yy(CalendarDate date);         // "09-25"
// ISO 8601, which sorts and parses everywhere: "2025-09-13" and "2025-09", or empty for a value
// that is no date (where the forms above would give zeros).
std::string format_yyyy_mm_dd(CalendarDate date);
std::string format_yyyy_mm(CalendarDate date);

}  // namespace engine
