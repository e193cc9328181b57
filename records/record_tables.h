// The rules that enter games and totals into the all-time tables, and the tally a rebuild makes
// from the whole log. Pure: no files here.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "records/dailyplay.h"
#include "records/record_codec.h"

namespace records {

// The first day of a month as a date value; 0 (the empty slot's date) for a month that is no
// real month, as only a damaged log can give.
CalendarDate first_day_of_month(int month, int year);

// Enters one game into BestDays: it goes below every score it only equals, and 0 never enters.
void enter_best_day(TAllTimeRecords& records, std::string_view name, int32_t score,
                    CalendarDate date);

// Sets a player's total for the month of date (total already includes the new game): raises
// their entry and moves it up past smaller totals, or inserts it above the first smaller or
// empty slot.
void enter_month_total(TAllTimeRecords& records, std::string_view name, int32_t total,
                       CalendarDate date);

// The same for the lifetime table, with the player's number of games.
void enter_life_total(TAllTimeRecords& records, std::string_view name, int32_t total,
                      int32_t games);

// A rebuild: every record of the log, in file order, goes through Add; Finish gives the tables.
// Tallies are looked up by hash but kept in first-appearance order, which the tie order of the
// sort depends on; only the first ten passes of that sort are run, since they alone decide the
// ten places kept.
class RecordsTally {
 public:
  void Add(std::string_view name, int32_t score, CalendarDate date);
  TAllTimeRecords Finish();

 private:
  struct LifeTally {
    std::string Name;
    int32_t Total = 0;
    int32_t Games = 0;
  };
  struct MonthTally {
    std::string Name;
    int32_t Month = 0;
    int32_t Year = 0;
    int32_t Total = 0;
  };
  struct MonthKey {
    std::string_view name;
    int32_t month;
    int32_t year;
    bool operator==(const MonthKey&) const = default;
  };
  struct MonthKeyHash {
    std::size_t operator()(const MonthKey& key) const;
  };

  TAllTimeRecords records_;
  // Deques keep their elements in place as they grow, so the keys can view the names they hold.
  std::deque<LifeTally> life_;
  std::deque<MonthTally> months_;
  std::unordered_map<std::string_view, std::size_t> life_index_;
  std::unordered_map<MonthKey, std::size_t, MonthKeyHash> month_index_;
};

}  // namespace records
