/*
 * Converts between day-count doubles and calendar dates through std::chrono, shifting by
 * kEpoch1899 because sys_days counts from 1970. The date formatters and day_of_week rely on
 * decode_date to reject values that are no date, and its year 0 is the marker they can test. No
 * state is kept between calls, so their order doesn't matter.
 */
#include "engine/calendar_date.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace engine {
namespace {

namespace chrono = std::chrono;

// 1899-12-30, day 0 of the tournament's calendar, in days since 1970-01-01.
constexpr int64_t kEpoch1899 = -25569;
static_assert(chrono::sys_days{chrono::year{1899} / 12 / 30}.time_since_epoch().count() ==
              kEpoch1899);

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Day values of 0001-01-01 and 9999-12-31.
constexpr double kFirstDay = -693593.0;
// The limits are compared with the truncated value, so 2958465.75 still falls on the last day.
constexpr double kLastDay = 2958465.0;

}  // namespace

CalendarDate encode_date(int year, int month, int day) {
  const chrono::year_month_day ymd{chrono::year{year}, chrono::month{static_cast<unsigned>(month)},
                                   chrono::day{static_cast<unsigned>(day)}};
  // Subtracting the negative epoch adds 25569: 2025-09-13 is day 20344 since 1970 and becomes
  // 45913.
  return static_cast<double>(chrono::sys_days{ymd}.time_since_epoch().count() - kEpoch1899);
}

Ymd decode_date(CalendarDate date) {
  // NaN compares false with both limits below, so without this test it would reach the integer
  // cast, which is undefined for it.
  if (!std::isfinite(date)) return {};
  // Truncation moves negative values up: -1.25 becomes -1, which is 1899-12-29.
  const double whole = std::trunc(date);
  if (whole < kFirstDay || whole > kLastDay) return {};
  const chrono::year_month_day ymd{
      chrono::sys_days{chrono::days{static_cast<int64_t>(whole) + kEpoch1899}}};
  return Ymd{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
             static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

bool is_leap_year(int year) { return chrono::year{year}.is_leap(); }

int days_in_month(int year, int month) {
  // Also keeps a negative month from wrapping to a large number in the unsigned cast.
  if (month < 1 || month > 12) return 0;
  const chrono::year_month_day_last last{
      chrono::year{year}, chrono::month_day_last{chrono::month{static_cast<unsigned>(month)}}};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

int day_of_week(CalendarDate date) {
  // A value that is no date has no weekday; Sunday keeps the result a valid index, and the
  // conversion below would be undefined for NaN or an out-of-range value.
  if (decode_date(date).year == 0) return 0;
  const chrono::sys_days day{chrono::days{static_cast<int64_t>(std::trunc(date)) + kEpoch1899}};
  // c_encoding counts from Sunday as 0; 45913 (2025-09-13) gives 6, a Saturday.
  return static_cast<int>(chrono::weekday{day}.c_encoding());
}

const char* month_name(int month) {
  // Month 0, as decode_date gives for no date, yields "" instead of reading index -1.
  return month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
}

const char* short_month_name(int month) {
  return month >= 1 && month <= 12 ? kShortMonthNames[month - 1] : "";
}

std::string format_mm_dd_yyyy(CalendarDate date) {
  const Ymd ymd = decode_date(date);
  char buf[16];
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
  // The century is lost: 1925 and 2025 both print 25.
  std::snprintf(buf, sizeof buf, "%02d-%02d", ymd.month, ymd.year % 100);
  return buf;
}

std::string format_yyyy_mm_dd(CalendarDate date) {
  const Ymd ymd = decode_date(date);
  // Year 0 can't be a real result, since decode_date accepts only years 1 to 9999.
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
