// The rules that enter games and totals into the all-time tables, and the tally a rebuild makes
// from the whole log. Pure: no files here.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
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

// A rebuild: every record of the log, in file order, goes through add; finish gives the tables.
// The month tallies must come out in the order their first games appear in the log, which the
// tie order of the sort depends on; only the first ten passes of that sort are run, since they
// alone decide the ten places kept.
//
// A player's name, lifetime tally and newest month share one cache line, and a game of that
// month or a later one is tallied at once: a log in playing order costs one lookup in a table of
// names per game. A game older than its player's newest month (an imported history whose months
// come in any order, or a catch-up play across the month's end) would need a (player, month)
// table of megabytes, and a cache miss for each such game; it is filed under its month instead,
// and finish tallies the filed games one month at a time over a table of the players small
// enough for the cache. Only the tallies that can take a place (a total at or above the tenth
// largest) are then put in first-game order and sorted. Each stage reads and writes memory in
// order. Memory: the players and the player-months, and twelve bytes for each filed game until
// finish.
class RecordsTally {
 public:
  void add(std::string_view name, int32_t score, CalendarDate date);
  // The same for `count` 64-byte play-log records one after another in a read buffer.
  void add_records(const uint8_t* records, std::size_t count);
  // The tables, once, after the last game: the filed games are let go.
  TAllTimeRecords finish();

 private:
  static constexpr uint32_t kNone = ~uint32_t{0};
  struct Player {
    int32_t Total = 0;
    int32_t Games = 0;
    int32_t NewestMonth = -1;  // the latest month (see month_number) of the player's games
    uint32_t NewestTally = 0;  // its tally in tallies_
  };
  struct MonthTally {
    uint32_t FirstGame;  // the number of the tally's first game in the log, from 0
    uint32_t Player;
    int32_t Month;
    int32_t Total;
  };
  // A filed game: its player's number, its score and its number in the log.
  struct Game {
    uint32_t Player;
    int32_t Score;
    uint32_t Number;
  };
  // The filed games of one calendar month in log order, in blocks that double in size up to a
  // limit, so that they are never copied and a month with a single one costs little.
  struct MonthGames {
    Game* Next = nullptr;  // where the next game goes in the last block
    Game* End = nullptr;   // the end of the last block
    std::vector<std::unique_ptr<Game[]>> Blocks;
    std::vector<std::size_t> Sizes;  // the games each block has room for
    void push_back(const Game& game) {
      if (Next == End) add_block();
      *Next++ = game;
    }
    void add_block();
    bool empty() const { return Blocks.empty(); }
    template <class OnGame>
    void for_each(OnGame&& on_game) const;
  };

  uint32_t count_game(const NameKey& key, uint64_t hash, std::string_view name, int32_t score,
                      CalendarDate date);
  void tally_game(uint32_t player, int32_t month, int32_t score);
  MonthGames& filed_of(int32_t month);
  struct TenLargest;  // the ten largest totals met: the least that can take a place
  std::vector<MonthTally> tally_filed_games(TenLargest& largest);

  TAllTimeRecords records_;
  NameMap<Player> players_{1024};
  // Every player-month's tally: first those made as the log was read, then those made from
  // filed games.
  std::vector<MonthTally> tallies_;
  std::vector<MonthGames> filed_;  // filed_[k] holds the games of month filed_first_ + k
  int32_t filed_first_ = 0;
  uint32_t games_ = 0;

  // The months of the days met lately, a slot per day for 8,192 days in a row, so that a log of
  // up to 22 years finds every day again whatever the order of its games.
  struct DaySlot {
    int32_t Day = std::numeric_limits<int32_t>::min();  // no day a slot is asked for
    int32_t Month = 0;
  };
  int32_t month_of(CalendarDate date);
  std::vector<DaySlot> days_ = std::vector<DaySlot>(8192);
};

}  // namespace records
