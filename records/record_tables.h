// The rules that enter games and totals into the all-time tables, and the tally a rebuild makes
// from the whole log. Pure: no files here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/calendar_date.h"
#include "records/name_key.h"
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
// ten places kept. A player's name, lifetime tally and newest month share one cache line, and a
// game of that month or a later one finds or makes its month tally from there, so a log in
// playing order costs one table lookup per record. Only a game older than its player's newest
// month needs a (player, month) index, which is then made once and kept up: a flat table of
// 8-byte slots naming tallies, so that a log whose months come in any order (an imported
// history) still costs one lookup per record and a few words per tally. Memory grows with the
// players and player-months met, never with the number of games.
class RecordsTally {
 public:
  void add(std::string_view name, int32_t score, CalendarDate date);
  // The same for `count` 64-byte play-log records one after another in a read buffer.
  void add_records(const uint8_t* records, std::size_t count);
  TAllTimeRecords finish();

 private:
  struct Player {
    int32_t Total = 0;
    int32_t Games = 0;
    int32_t NewestCode = -1;   // the latest month the player has a tally for, -1 before any
    uint32_t NewestIndex = 0;  // that tally in months_
  };
  struct MonthTally {
    uint32_t Player = 0;
    int32_t Code = 0;  // the month, as month_code gives it
    int32_t Total = 0;
  };

  void add(const NameKey& key, uint64_t hash, std::string_view name, int32_t score,
           CalendarDate date);
  uint32_t month_tally_of(uint32_t player, const engine::Ymd& ymd, int32_t code);
  uint32_t new_month_tally(uint32_t player, const engine::Ymd& ymd, uint64_t key);

  TAllTimeRecords records_;
  NameMap<Player> players_{1024};
  std::vector<MonthTally> months_;  // in first-appearance order
  // (player, month) to tally, made only when a game comes before the player's newest month: a
  // log in playing order never needs it. Open addressing at a load of at most one half.
  struct IndexSlot {
    uint32_t Tally = kNoTally;
    uint32_t Tag = 0;  // the high half of the key's hash, so most mismatches read no tally
  };
  static constexpr uint32_t kNoTally = ~uint32_t{0};
  void index_month(uint64_t key, uint32_t tally);
  std::vector<IndexSlot> month_index_;
  bool month_index_made_ = false;
  // Dates met lately and their day, month and year: a log in playing order has the same few
  // dates many times over.
  struct DateSlot {
    uint64_t Bits = 0;
    engine::Ymd Ymd{};
    int32_t Code = 0;  // see month_code
    bool Used = false;
  };
  const DateSlot& date_slot(CalendarDate date);
  std::array<DateSlot, 64> dates_{};
};

}  // namespace records
