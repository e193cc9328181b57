#include "records/date_filter.h"

#include <cmath>
#include <limits>

namespace records {
namespace {

// Day values of 0001-01-01 and 9999-12-31, the range decode_date accepts.
constexpr int64_t kFirstValidDay = -693593;
constexpr int64_t kLastValidDay = 2958465;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

DateFilter DateFilter::Days(int64_t first, int64_t last) {
  // trunc(v) >= first: for a first day above 0 that is v >= first, else v > first - 1 (the
  // fraction of a negative value is cut toward zero). trunc(v) <= last: for a last day of 0 or
  // more, v < last + 1, else v <= last. Each bound becomes an exclusive one.
  const auto lo = static_cast<double>(first);
  const auto hi = static_cast<double>(last);
  const double above = first > 0 ? std::nextafter(lo, -kInfinity) : lo - 1;
  const double below = last >= 0 ? hi + 1 : std::nextafter(hi, kInfinity);
  return DateFilter(above, below, false, first, last);
}

DateFilter DateFilter::of_day(engine::CalendarDate date) {
  const engine::Ymd ymd = engine::decode_date(date);
  if (ymd.year == 0) {
    // No date: it has the same DateKey as every other value that is no date.
    DateFilter valid = Days(kFirstValidDay, kLastValidDay);
    return DateFilter(valid.above_, valid.below_, true, 0, 0);
  }
  const auto day = static_cast<int64_t>(std::trunc(date));
  return Days(day, day);
}

DateFilter DateFilter::of_month(int month, int year) {
  if (month == 0 && year == 0) return of_day(std::numeric_limits<double>::quiet_NaN());
  if (month < 1 || month > 12 || year < 1 || year > 9999) {
    return DateFilter(kInfinity, -kInfinity, false, 0, 0);
  }
  const auto first = static_cast<int64_t>(engine::encode_date(year, month, 1));
  return Days(first, first + engine::days_in_month(year, month) - 1);
}

}  // namespace records
