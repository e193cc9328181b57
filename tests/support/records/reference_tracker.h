// The tournament's questions answered the straightforward way, one full scan per question: every
// record decoded by hand from its bytes, dates compared by their "mm-dd-yyyy" texts, players
// found by linear search, tables ordered by the whole exchange sort. The records tests hold the
// fast scans and tallies to these answers, and the benchmarks time them as the baseline. It shares
// no code with the scans it checks beyond the plain value types and the records file's codec.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/record_codec.h"
#include "records/standings.h"

namespace reference {

// One whole record of the log: the first min(length byte, 40) bytes of the name field, the date
// and the score, and the date's "mm-dd-yyyy" text.
struct Play {
  std::string name;
  double date = 0;
  int32_t score = 0;
  std::string key;
};

// The whole records of a log's bytes in file order; a torn tail is left out.
std::vector<Play> decode_log(const std::vector<uint8_t>& bytes);

// The whole exchange sort by Total: for i from the first entry to the second-last, for j after
// it, entries i and j change places when j's Total is greater.
template <class T>
void exchange_sort(std::vector<T>& v) {
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      if (v[j].Total > v[i].Total) std::swap(v[i], v[j]);
    }
  }
}

// Enters one game into BestDays: below every score it only equals; 0 never enters.
void enter_best_day(records::TAllTimeRecords& r, const std::string& name, int32_t score,
                    double date);

class ReferenceTracker {
 public:
  // Over records held in memory.
  explicit ReferenceTracker(std::vector<Play> plays) : plays_(std::move(plays)) {}
  // Over a log file, read from its first record to its last at every question.
  explicit ReferenceTracker(std::filesystem::path log) : log_(std::move(log)) {}

  bool HasPlayed(std::string_view name, double date) const;
  records::DailyWinner winner(double date) const;
  // The month's standings with room for `capacity` players: the result has that size, the
  // places after the last player empty; count is the number of players placed.
  std::vector<records::TStandingEntry> standings(int month, int year, std::size_t capacity,
                                                 int32_t& count) const;
  // The first `limit` records of the day in file order.
  std::vector<records::DayResult> day_results(double date, std::size_t limit) const;
  int32_t month_total(std::string_view name, int month, int year) const;
  // Total and number of games.
  std::pair<int32_t, int32_t> lifetime(std::string_view name) const;
  // The records file made from the whole log.
  records::TAllTimeRecords rebuild() const;
  // Enters one game that is already in the log into r, the month and lifetime totals read with
  // a scan each.
  void update(records::TAllTimeRecords& r, std::string_view name, int32_t score, double date) const;
  // The same on a records file: read, entered, written back.
  void update_file(const std::filesystem::path& records_file, std::string_view name, int32_t score,
                   double date) const;

 private:
  // Calls on_play(const Play&) for each record in file order until it returns false.
  template <class OnPlay>
  void each(OnPlay&& on_play) const;

  std::vector<Play> plays_;
  std::filesystem::path log_;
};

}  // namespace reference
