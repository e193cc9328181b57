// What the standings questions answer (defined in standings.cpp): a month's table, a day's
// winner and results, a calendar page. The questions themselves are TDailyTracker's.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace records {

struct TStandingEntry {
  std::string Name;
  int32_t Total = 0;
  int32_t Days = 0;
  friend bool operator==(const TStandingEntry&, const TStandingEntry&) = default;
};

struct DailyWinner {
  std::string Text = "Nobody";  // a name, "Nobody", "2 players tied", "3 players tied", ...
  int32_t Score = 0;
  friend bool operator==(const DailyWinner&, const DailyWinner&) = default;
};

struct DayResult {
  std::string Name;
  int32_t Score = 0;
  friend bool operator==(const DayResult&, const DayResult&) = default;
};

// One month's standings, for get_monthly_standings_of_months.
struct MonthStandings {
  int Month = 0;  // 1 to 12
  int Year = 0;
  std::vector<TStandingEntry> Entries;  // its size is the capacity, as for GetMonthlyStandings
  int32_t Count = 0;
};

// A calendar page's answers, for played_days_and_winners_of_month.
struct MonthDays {
  std::array<bool, 32> Played{};          // as played_days_of_month
  std::array<DailyWinner, 32> Winners{};  // as daily_winners_of_month
};

}  // namespace records
