// The save's two steps one at a time, for tests and benchmarks only: to build a play log game by
// game (duplicates of a name and day too, which record_game refuses) and to check how
// UpdateRecords enters one game. The program saves through TDailyTracker::record_game alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "records/dailyplay.h"

namespace records {

struct TrackerSteps {
  // Tracker: a TDailyTracker, named or a temporary (trackers hold no state between calls).
  template <class Tracker>
  static void RecordPlay(Tracker&& tracker, std::string_view name, int32_t score, CalendarDate date,
                         int32_t last_frame) {
    tracker.RecordPlay(name, score, date, last_frame);
  }
  template <class Tracker>
  static void UpdateRecords(Tracker&& tracker, std::string_view name, int32_t score,
                            CalendarDate date) {
    tracker.UpdateRecords(name, score, date);
  }
};

}  // namespace records
