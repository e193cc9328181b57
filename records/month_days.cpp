/*
 * Marks the days of one month that have a game by testing the raw date of each record in a single
 * scan of the play log.
 */
#include "records/month_days.h"

#include "records/date_filter.h"
#include "records/play_log.h"

namespace records {

std::array<bool, 32> days_with_games(const TDailyTracker& tracker, int month, int year) {
  std::array<bool, 32> days{};
  if (month < 1 || month > 12 || year < 1 || year > 9999) return days;
  const DateFilter of_month = DateFilter::of_month(month, year);
  if (of_month.matches_nothing()) return days;
  const base::FileHandle log = open_log_for_reading(tracker);
  if (!log.is_open()) return days;
  scan_play_log_blocks(log, [&](const uint8_t* block, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const double played = raw_play_date(block + i * kPlayRecordSize);
      if (!of_month.matches(played)) continue;
      // The day is the index itself, so entry 0 stays false, and further games on a day change
      // nothing.
      days[static_cast<std::size_t>(engine::decode_date(played).day)] = true;
    }
    return true;
  });
  return days;
}

}  // namespace records
