// Which play dates fall on a given day or month, decided on the raw double with two comparisons,
// so that a scan decodes no date that cannot match. The set of values that decode_date puts on a
// run of whole days is one interval (it truncates toward zero), and its complement within the
// valid years is what decode_date calls no date; both are tested exactly, NaN included.
#pragma once

#include <cstdint>

#include "engine/calendar_date.h"

namespace records {

class DateFilter {
 public:
  // The values whose decode_date is the same calendar day as `date` (the same DateKey text).
  static DateFilter of_day(engine::CalendarDate date);
  // The values whose decode_date has this month number and year.
  static DateFilter of_month(int month, int year);
  // The values decode_date puts on whole days first to last (day values, first <= last, both
  // within years 1 to 9999).
  static DateFilter Days(int64_t first, int64_t last);

  bool matches(double value) const { return (value > above_ && value < below_) != outside_; }
  // True when no value can match (a month that is no month): a scan can be skipped.
  bool matches_nothing() const { return !outside_ && !(above_ < below_); }
  // True when the filter is a run of whole days, first_day() being the first of them.
  bool is_day_run() const { return !outside_ && above_ < below_; }
  int64_t first_day() const { return first_; }
  int64_t last_day() const { return last_; }

 private:
  DateFilter(double above, double below, bool outside, int64_t first, int64_t last)
      : above_(above), below_(below), outside_(outside), first_(first), last_(last) {}

  double above_;
  double below_;
  bool outside_;  // matches the values outside (above, below): those that are no date
  int64_t first_;
  int64_t last_;
};

}  // namespace records
