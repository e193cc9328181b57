// The tournament's questions answered the plain way, as the baseline the fast scans are measured
// against: every question reads the play log from its first record to its last, one 64-byte
// record at a time, decodes each record whole and compares dates by their "mm-dd-yyyy" texts;
// standings look players up by linear search and sort with the full exchange sort; a rebuild
// grows its tallies by linear search too. Results equal the tracker's (the records tests prove
// the tracker against their own literal copies); only the cost differs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/dailyplay.h"

namespace bench {

class LiteralTracker {
 public:
  explicit LiteralTracker(std::filesystem::path dir) : dir_(std::move(dir)) {}

  bool HasPlayed(std::string_view name, double date) const;
  std::string GetDailyWinner(double date, int32_t& score) const;
  void GetMonthlyStandings(int month, int year, std::vector<records::TStandingEntry>& entries,
                           int32_t& count) const;
  int32_t GetMonthTotal(std::string_view name, int month, int year) const;
  void GetLifetimeTotals(std::string_view name, int32_t& total, int32_t& games) const;
  // The day scores screen's own loop: the first `limit` records of the day in file order.
  std::vector<records::DayResult> DayResults(double date, std::size_t limit) const;
  // Reads the records file, enters one game with two more scans of the log, writes it back.
  void UpdateRecords(std::string_view name, int32_t score, double date) const;
  records::TAllTimeRecords Rebuild() const;

 private:
  std::filesystem::path log() const { return dir_ / records::kPlayLogName; }
  std::filesystem::path dir_;
};

}  // namespace bench
