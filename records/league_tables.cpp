/*
 * Turns league games into the tables of one month: the best score of each day, the players by
 * month total, and the boards by the sum of their best players' totals. The player and board
 * tables share one tally per player, while the daily table reads the games directly. Games need no
 * filtering or sorting beforehand, and nothing is kept between calls.
 */
#include "records/league_tables.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "engine/calendar_date.h"

namespace records {
namespace {

bool in_month(const LeagueGame& game, int year, int month) {
  const engine::Ymd day = engine::DecodeDate(game.date);
  return day.year == year && day.month == month;
}

// The same name on two boards makes two players. The name is only a view, so a key must not
// outlive the game it was made from.
struct PlayerKey {
  int board;
  std::string_view name;
  friend bool operator==(const PlayerKey&, const PlayerKey&) = default;
};

struct PlayerKeyHash {
  std::size_t operator()(const PlayerKey& key) const {
    return std::hash<std::string_view>{}(key.name) * 1000003u ^ static_cast<std::size_t>(key.board);
  }
};

// Every player of the month with the month's total and games, in no particular order.
std::vector<LeagueStanding> month_players(std::span<const LeagueGame> games, int year, int month) {
  std::vector<LeagueStanding> players;
  std::unordered_map<PlayerKey, std::size_t, PlayerKeyHash> index;
  for (const LeagueGame& game : games) {
    if (!in_month(game, year, month)) continue;
    // players.size() is the position a new player is about to take; a known key keeps its stored
    // one. Positions stay right when push_back moves the entries, as pointers would not.
    const auto [at, added] = index.try_emplace(PlayerKey{game.board, game.name}, players.size());
    if (added) players.push_back(LeagueStanding{game.name, game.board, 0, 0});
    LeagueStanding& player = players[at->second];
    player.total += game.score;
    player.days += 1;
  }
  // The keys view the games' names, which outlive the map; the entries own copies.
  return players;
}

// No two tallied entries share both board and name, so this order leaves no ties, and
// partial_sort, which is not stable, still gives one definite result.
bool standing_before(const LeagueStanding& a, const LeagueStanding& b) {
  if (a.total != b.total) return a.total > b.total;
  if (a.board != b.board) return a.board < b.board;
  return a.name < b.name;
}

std::string tie_text(int count) { return std::to_string(count) + " players tied"; }

}  // namespace

std::vector<LeagueDayWinner> league_daily_winners(std::span<const LeagueGame> games, int year,
                                                  int month) {
  const int days = engine::DaysInMonth(year, month);
  std::vector<LeagueDayWinner> winners(static_cast<std::size_t>(days));
  std::vector<int> tied(static_cast<std::size_t>(days), 0);  // games on the best score
  for (int d = 0; d < days; ++d) winners[static_cast<std::size_t>(d)].day = d + 1;
  for (const LeagueGame& game : games) {
    const engine::Ymd day = engine::DecodeDate(game.date);
    if (day.year != year || day.month != month) continue;
    const auto at = static_cast<std::size_t>(day.day - 1);
    LeagueDayWinner& winner = winners[at];
    // A zero count marks a day with no game yet, so its first game is taken even at a score of 0
    // or less. Scores 50, 70, 70, 90 in turn give the 50, the 70, "2 players tied" with board 0,
    // then the 90 with the count back at 1.
    if (tied[at] == 0 || game.score > winner.score) {
      winner.winner = game.name;
      winner.board = game.board;
      winner.score = game.score;
      tied[at] = 1;
    } else if (game.score == winner.score) {
      tied[at] += 1;
      winner.winner = tie_text(tied[at]);
      winner.board = 0;
    }
  }
  return winners;
}

std::vector<LeagueStanding> league_standings(std::span<const LeagueGame> games, int year, int month,
                                             std::size_t limit) {
  std::vector<LeagueStanding> players = month_players(games, year, month);
  // The middle iterator must lie inside the range, so a limit above the number of players shows
  // them all.
  const std::size_t shown = std::min(limit, players.size());
  std::partial_sort(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(shown),
                    players.end(), standing_before);
  players.resize(shown);
  return players;
}

std::vector<BoardRanking> boards_ranking(std::span<const LeagueGame> games, int year, int month) {
  std::vector<LeagueStanding> players = month_players(games, year, month);
  // By board, and within a board by total, highest first.
  std::sort(players.begin(), players.end(), [](const LeagueStanding& a, const LeagueStanding& b) {
    if (a.board != b.board) return a.board < b.board;
    return a.total > b.total;
  });
  std::vector<BoardRanking> ranking;
  for (std::size_t i = 0; i < players.size();) {
    BoardRanking board{players[i].board, 0, 0};
    for (; i < players.size() && players[i].board == board.board; ++i) {
      // board.players does not include this player yet, so it is the rank within the board, from
      // 0. Later players are still counted but add nothing to the total.
      if (static_cast<std::size_t>(board.players) < kBoardBestTotals)
        board.total += players[i].total;
      board.players += 1;
    }
    ranking.push_back(board);
  }
  std::stable_sort(ranking.begin(), ranking.end(),
                   [](const BoardRanking& a, const BoardRanking& b) {
                     return a.total > b.total;  // equal sums keep board order
                   });
  return ranking;
}

LeagueTables league_tables(std::span<const LeagueGame> games, int year, int month) {
  return LeagueTables{league_daily_winners(games, year, month),
                      league_standings(games, year, month), boards_ranking(games, year, month)};
}

std::vector<LeagueGame> league_games_of_month(const std::filesystem::path& data_dir, int year,
                                              int month) {
  std::vector<LeagueGame> games;
  scan_league_log(data_dir, [&](const LeagueGame& game) {
    if (in_month(game, year, month)) games.push_back(game);
  });
  return games;
}

std::string league_board_name(std::span<const RosterEntry> roster, int board) {
  // An entry with an empty name is passed over, so board 7 without a name comes out as "Board 7".
  for (const RosterEntry& entry : roster) {
    if (entry.number == board && !entry.name.empty()) return entry.name;
  }
  return "Board " + std::to_string(board);
}

}  // namespace records
