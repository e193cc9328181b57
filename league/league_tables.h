// The league's tables for one month, worked out from the league log's games (every board's,
// this board's own among them): the daily winners, the players' standings and the boards'
// ranking. Pure functions of the games: every board that holds the same games shows the same
// tables, whatever order the games arrived in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_log.h"
#include "league/league_roster.h"
#include "records/name_key.h"

namespace records {

inline constexpr std::size_t kLeagueStandingsRows = 20;  // players in the monthly standings
inline constexpr std::size_t kBoardBestTotals = 3;       // players' totals that count for a board

// The best score of one date across the league. `winner` is the player's name, or the tie text
// ("2 players tied", "3 players tied", ...) when several share the best score, or "Nobody";
// `board` is the winner's board, 0 for a tie or nobody.
struct LeagueDayWinner {
  int day = 0;  // of the month, from 1
  std::string winner = "Nobody";
  int board = 0;
  int32_t score = 0;
  int32_t games = 0;  // games of the date across the league
  friend bool operator==(const LeagueDayWinner&, const LeagueDayWinner&) = default;
};

// One player's month: a player is a name at a board (the same name at two boards is two
// callers). `days` counts the player's games of the month, one per date played.
struct LeagueStanding {
  std::string name;
  int board = 0;
  int32_t total = 0;
  int32_t days = 0;
  friend bool operator==(const LeagueStanding&, const LeagueStanding&) = default;
};

// One board's month: the sum of its players' best `kBoardBestTotals` monthly totals.
struct BoardRanking {
  int board = 0;
  int32_t total = 0;
  int32_t players = 0;  // the board's players of the month (all of them, not only the best)
  friend bool operator==(const BoardRanking&, const BoardRanking&) = default;
};

struct LeagueTables {
  std::vector<LeagueDayWinner> winners;   // one per day of the month, in order
  std::vector<LeagueStanding> standings;  // the top kLeagueStandingsRows
  std::vector<BoardRanking> ranking;      // every board with a game in the month
  friend bool operator==(const LeagueTables&, const LeagueTables&) = default;
};

// Tallies the games of one month, given one at a time in any order, into the three tables.
// Holds one entry per player of the month, never the games themselves.
class LeagueMonthTally {
 public:
  LeagueMonthTally(int year, int month);
  // A game of another month, or whose date is no date, changes nothing.
  void add(const LeagueGame& game);
  LeagueTables finish(std::size_t standings_limit = kLeagueStandingsRows) const;

  // What the tally holds, so that it can be kept and carried on later with further games: the
  // tables then come out as if every game had been added to one tally. Each day is its winner
  // so far and the games on its best score; the players come in the order first met.
  struct Day {
    LeagueDayWinner winner;
    int32_t tied = 0;
  };
  std::vector<Day> days() const;
  std::size_t player_count() const { return players_.size(); }
  void for_each_player(const std::function<void(std::string_view name, int board, int32_t total,
                                                int32_t days)>& visit) const;

  // Puts back what days() and for_each_player gave, into a tally of no games: the days in any
  // order, then the players in theirs. False for what cannot be part of a tally of this month
  // (a day outside it, more ties than games, a player twice, a board outside 1-999, a name over
  // 40 bytes); the tally is then of no use.
  bool restore_day(const Day& day);
  void expect_players(std::size_t count);
  bool restore_player(std::string_view name, int board, int32_t total, int32_t days);

 private:
  double first_day_;  // the month's first day as a calendar date
  int days_;
  struct Totals {
    int32_t total = 0;
    int32_t days = 0;
  };
  std::vector<LeagueDayWinner> winners_;
  std::vector<int> tied_;    // per day: the games on the best score
  NameMap<Totals> players_;  // by board and name (player_key)
};

// Day 1 to the month's last: the best score of each date and who made it; ties as in the
// board's own daily winners. Games whose date is no date are left out.
std::vector<LeagueDayWinner> league_daily_winners(std::span<const LeagueGame> games, int year,
                                                  int month);

// The month's players by total, highest first; equal totals by board number, then by name (byte
// order), so the order never depends on the order the games arrived in. At most `limit` rows.
std::vector<LeagueStanding> league_standings(std::span<const LeagueGame> games, int year, int month,
                                             std::size_t limit = kLeagueStandingsRows);

// Every board with a game in the month, by the sum of its best kBoardBestTotals players' totals,
// highest first; equal sums by board number.
std::vector<BoardRanking> boards_ranking(std::span<const LeagueGame> games, int year, int month);

LeagueTables league_tables(std::span<const LeagueGame> games, int year, int month);

// The tables of one month from the league log of data_dir, read one game at a time.
LeagueTables league_tables_of_month(const std::filesystem::path& data_dir, int year, int month);

// How a board is named on the pages: its roster name, or "Board N" when the roster lacks it
// (or names it with nothing). The name is as the roster holds it; pages clean it for showing.
std::string league_board_name(std::span<const RosterEntry> roster, int board);

}  // namespace records
