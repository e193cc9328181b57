/*
 * Converts between civil dates and day counts by way of a calendar whose year starts in March, so
 * a leap day falls at the year's end and needs no special case. Every formatter that takes a
 * CalendarDate splits it with decode_date first, and the checks there decide what they print for a
 * value that is no date. No state is kept between calls.
 */
#include "engine/calendar_date.h"

#include <cmath>
#include <cstdio>

namespace engine {
namespace {

// Days from 0001-01-01 (day 0) with the usual civil-from-days arithmetic (Howard Hinnant's
// algorithm), shifted so that 1899-12-30 is day 0 of the tournament's calendar.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the previous March-based year.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is lowered first to get the floor: year -1
  // belongs to era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: for 13 September the month index is 6, (153 * 6 + 2) / 5 = 184, and 184 +
  // 13 - 1 = 196.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

constexpr int64_t kEpoch1899 = -25569;  // 1899-12-30 in days since 1970-01-01

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Day values of 0001-01-01 and 9999-12-31.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

}  // namespace

CalendarDate encode_date(int year, int month, int day) {
  return static_cast<double>(
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch1899);
}

Ymd decode_date(CalendarDate date) {
  // Both checks must come before the cast to an integer, which is undefined for NaN or a value out
  // of range.
  if (!std::isfinite(date)) return {};
  const double whole = std::trunc(date);
  if (whole < kFirstDay || whole > kLastDay) return {};
  // Moves day 0 to 0000-03-01, the start of an era of 146097 days.
  int64_t z = static_cast<int64_t>(whole) + kEpoch1899 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The divisions take out leap days so that 365 divides evenly. The last term matters on an era's
  // final day: for doe 146096 the sum is 145999 and the year 399, where without it 146000 / 365
  // would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March-based year: January and February belong to the next civil year.
  return Ymd{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

int day_of_week(CalendarDate date) {
  // A value that is no date has no weekday; Sunday keeps the result a valid index, and the
  // conversion below would be undefined for NaN or an out-of-range value.
  if (decode_date(date).year == 0) return 0;
  // 1899-12-30 was a Saturday (6).
  const int64_t d = static_cast<int64_t>(std::trunc(date));
  // The remainder of a negative number is negative, hence the second step: d = -7 gives -1, then
  // 6, a Saturday again.
  return static_cast<int>(((d + 6) % 7 + 7) % 7);
}

const char* month_name(int month) {
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
}

const char* short_month_name(int month) {
  return month >= 1 && month <= 12 ? kShortMonthNames[month - 1] : "";
}

std::string format_mm_dd_yyyy(CalendarDate date) {
  const Ymd ymd = decode_date(date);
  char buf[16];
  // A value that is no date prints as 00-00-0000.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", ymd.month, ymd.day, ymd.year);
  return buf;
}

std::string format_mmm_dd_yyyy(CalendarDate date) {
  const Ymd ymd = decode_date(date);
  char buf[24];
  std::snprintf(buf, sizeof buf, "%s %02d, %04d", short_month_name(ymd.month), ymd.day, ymd.year);
  return buf;
}

std::string format_month_year(int year, int month) {
  return std::string(month_name(month)) + " " + std::to_string(year);
}

std::string format_mm_yy(CalendarDate date) {
  const Ymd ymd = decode_date(date);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d", ymd.month, ymd.year % 100);
  return buf;
}

std::string format_yyyy_mm_dd(CalendarDate date) {
  const Ymd ymd = decode_date(date);
  if (ymd.year == 0) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", ymd.year, ymd.month, ymd.day);
  return buf;
}

std::string format_yyyy_mm(CalendarDate date) {
  const Ymd ymd = decode_date(date);
  if (ymd.year == 0) return "";
  char buf[12];
  std::snprintf(buf, sizeof buf, "%04d-%02d", ymd.year, ymd.month);
  return buf;
}

}  // namespace engine
