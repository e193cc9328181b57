// Daily winners, monthly standings, the play-ahead rule, and the month-at-a-time forms that
// answer a whole calendar page from one pass over the log.
#include <cmath>
#include <span>
#include <string>
#include <unordered_map>

#include "records/byte_order.h"
#include "records/dailyplay.h"
#include "records/exchange_sort.h"
#include "records/play_log.h"

namespace records {
namespace {

// The winner of one date as its records arrive in file order: a higher score takes over, an
// equal one makes (or grows) a tie, a lower one changes nothing.
class WinnerTally {
 public:
  void Add(std::string_view name, int32_t score) {
    if (!seen_ || score > winner_.Score) {
      seen_ = true;
      winner_.Score = score;
      winner_.Text = std::string(name);
      ties_ = 1;
    } else if (score == winner_.Score) {
      ++ties_;
      winner_.Text = std::to_string(ties_) + " players tied";
    }
  }
  const DailyWinner& winner() const { return winner_; }

 private:
  DailyWinner winner_;
  bool seen_ = false;
  int64_t ties_ = 0;
};

bool is_month(int month, int year) { return month >= 1 && month <= 12 && year >= 1; }

}  // namespace

std::string TDailyTracker::GetDailyWinner(CalendarDate date, int32_t& score) const {
  WinnerTally tally;
  const FileHandle log = open_log_for_reading(*this);
  if (log.is_open()) {
    const engine::Ymd day = engine::DecodeDate(date);
    scan_play_log(log, [&](const PlayView& record) {
      if (same_day(engine::DecodeDate(record.PlayDate), day)) tally.Add(record.Name, record.Score);
      return true;
    });
  }
  score = tally.winner().Score;
  return tally.winner().Text;
}

void TDailyTracker::GetMonthlyStandings(int month, int year, std::vector<TStandingEntry>& entries,
                                        int32_t& count) const {
  count = 0;
  for (TStandingEntry& entry : entries) entry = TStandingEntry{};
  const FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return;

  // Name to place among the entries found so far; the entries keep first-appearance order.
  std::unordered_map<std::string, std::size_t> place;
  std::size_t used = 0;
  scan_play_log(log, [&](const PlayView& record) {
    if (!in_month(engine::DecodeDate(record.PlayDate), month, year)) return true;
    std::string name(record.Name);
    if (const auto found = place.find(name); found != place.end()) {
      TStandingEntry& entry = entries[found->second];
      entry.Total = wrap_add(entry.Total, record.Score);
      entry.Days = wrap_add(entry.Days, 1);
    } else if (used < entries.size()) {
      entries[used] = TStandingEntry{name, record.Score, 1};
      place.emplace(std::move(name), used);
      ++used;
    }
    return true;
  });

  std::span<TStandingEntry> found(entries.data(), used);
  exchange_sort_by_total(found, used);
  count = static_cast<int32_t>(used);
}

bool TDailyTracker::CanPlayAhead(CalendarDate date) const {
  const CalendarDate today = today_();
  const engine::Ymd now = engine::DecodeDate(today);
  const engine::Ymd then = engine::DecodeDate(date);
  // Later means a later calendar day: a time of day on either value does not open today.
  return now.day > 20 && std::trunc(date) > std::trunc(today) && then.month == now.month &&
         then.year == now.year;
}

std::array<bool, 32> TDailyTracker::PlayedDaysOfMonth(std::string_view name, int month,
                                                      int year) const {
  std::array<bool, 32> played{};
  if (!is_month(month, year)) return played;
  const FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return played;
  const std::string_view wanted = cut_name(name);
  scan_play_log(log, [&](const PlayView& record) {
    if (record.Name != wanted) return true;
    const engine::Ymd ymd = engine::DecodeDate(record.PlayDate);
    if (in_month(ymd, month, year)) played[static_cast<std::size_t>(ymd.day)] = true;
    return true;
  });
  return played;
}

std::array<DailyWinner, 32> TDailyTracker::DailyWinnersOfMonth(int month, int year) const {
  std::array<WinnerTally, 32> tallies{};
  if (is_month(month, year)) {
    const FileHandle log = open_log_for_reading(*this);
    if (log.is_open()) {
      scan_play_log(log, [&](const PlayView& record) {
        const engine::Ymd ymd = engine::DecodeDate(record.PlayDate);
        if (in_month(ymd, month, year)) {
          tallies[static_cast<std::size_t>(ymd.day)].Add(record.Name, record.Score);
        }
        return true;
      });
    }
  }
  std::array<DailyWinner, 32> winners;
  for (std::size_t d = 0; d < winners.size(); ++d) winners[d] = tallies[d].winner();
  return winners;
}

std::vector<DayResult> TDailyTracker::DayResults(CalendarDate date, std::size_t limit) const {
  std::vector<DayResult> results;
  if (limit == 0) return results;
  const FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return results;
  const engine::Ymd day = engine::DecodeDate(date);
  scan_play_log(log, [&](const PlayView& record) {
    if (same_day(engine::DecodeDate(record.PlayDate), day)) {
      results.push_back(DayResult{std::string(record.Name), record.Score});
    }
    return results.size() < limit;
  });
  return results;
}

}  // namespace records
