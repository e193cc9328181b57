// Whether the all-time records file says what the play log says. The door brings the file up to
// date game by game, and a rebuild computes it from the whole log; the two agree except in the
// order among equal totals (and which of several equal totals holds the last place), so a file
// that differs from a rebuild only there is sound, and only other differences are faults.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "records/record_codec.h"

namespace app {

// What the log holds, gathered in one pass: the games that could hold a best-day place, and
// every player's month and lifetime totals.
class LogTruth {
 public:
  void add(std::string_view name, int32_t score, records::CalendarDate date);

  // (name, value, extra) of a table slot -> how many such entries the log can account for.
  using Available = std::map<std::tuple<std::string, int32_t, uint64_t>, int>;
  Available best_day_candidates() const;
  Available month_entries() const;
  Available life_entries() const;

 private:
  Available best_days_;
  std::vector<int32_t> top_scores_;  // the three highest so far, highest first
  std::map<std::pair<std::string, uint64_t>, int32_t> months_;  // (name, first day) -> total
  std::map<std::string, std::pair<int32_t, int32_t>> lives_;    // name -> (total, games)
};

struct RecordsDifference {
  std::string where;  // "best day 1", "monthly entry 3", "lifetime entry 2"
  std::string holds;  // what the file holds there
  std::string gives;  // what a rebuild puts there
};

struct RecordsComparison {
  bool identical = false;                      // byte for byte the same as a rebuild
  std::vector<RecordsDifference> differences;  // empty when the file is sound
};

RecordsComparison compare_with_rebuild(const records::TAllTimeRecords& file,
                                       const records::TAllTimeRecords& rebuild,
                                       const LogTruth& truth);

}  // namespace app
