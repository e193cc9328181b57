#include "league/league_tables.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/calendar_date.h"
#include "league/league_months.h"

namespace records {
namespace {

bool standing_before(const LeagueStanding& a, const LeagueStanding& b) {
  if (a.total != b.total) return a.total > b.total;
  if (a.board != b.board) return a.board < b.board;
  return a.name < b.name;
}

std::string tie_text(int count) { return std::to_string(count) + " players tied"; }

// A player is a name at a board. The key is the name's, with the board (1 to 999, as every
// league file holds) in the high bits of its length (at most 40), so one probe of one table
// finds the player: at league scale the tally is bound by memory lookups, not by arithmetic.
NameKey player_key(int board, std::string_view name) {
  NameKey key = name_key_of(name);
  key.length |= static_cast<uint32_t>(board) << 8;
  return key;
}

int board_of(const NameKey& key) { return static_cast<int>(key.length >> 8); }

std::string name_of_player(const NameKey& key) {
  NameKey name = key;
  name.length &= 0xFF;
  return name_of(name);
}

std::vector<BoardRanking> rank_boards(std::vector<LeagueStanding> players) {
  // By board, and within a board by total, highest first.
  std::sort(players.begin(), players.end(), [](const LeagueStanding& a, const LeagueStanding& b) {
    if (a.board != b.board) return a.board < b.board;
    return a.total > b.total;
  });
  std::vector<BoardRanking> ranking;
  for (std::size_t i = 0; i < players.size();) {
    BoardRanking board{players[i].board, 0, 0};
    for (; i < players.size() && players[i].board == board.board; ++i) {
      if (static_cast<std::size_t>(board.players) < kBoardBestTotals) {
        board.total += players[i].total;
      }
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

}  // namespace

LeagueMonthTally::LeagueMonthTally(int year, int month)
    : first_day_(engine::encode_date(year, month, 1)),
      days_(engine::days_in_month(year, month)),
      winners_(static_cast<std::size_t>(days_)),
      tied_(static_cast<std::size_t>(days_), 0) {
  for (int d = 0; d < days_; ++d) winners_[static_cast<std::size_t>(d)].day = d + 1;
}

void LeagueMonthTally::add(const LeagueGame& game) {
  // The calendar day is the date's integer part, truncated toward zero, as everywhere else.
  if (!std::isfinite(game.date)) return;
  const double offset = std::trunc(game.date) - first_day_;
  if (offset < 0 || offset >= days_) return;
  const auto at = static_cast<std::size_t>(offset);

  LeagueDayWinner& winner = winners_[at];
  winner.games += 1;
  if (tied_[at] == 0 || game.score > winner.score) {
    winner.winner = game.name;
    winner.board = game.board;
    winner.score = game.score;
    tied_[at] = 1;
  } else if (game.score == winner.score) {
    tied_[at] += 1;
    winner.winner = tie_text(tied_[at]);
    winner.board = 0;
  }

  const NameKey key = player_key(game.board, game.name);
  const uint64_t hash = hash_name_key(key);
  uint32_t index = players_.find(key, hash);
  if (index == NameMap<Totals>::kAbsent) index = players_.add(key, hash);
  Totals& player = players_.value(index);
  player.total += game.score;
  player.days += 1;
}

LeagueTables LeagueMonthTally::finish(std::size_t standings_limit) const {
  LeagueTables tables;
  tables.winners = winners_;
  std::vector<LeagueStanding> standings;
  standings.reserve(players_.size());
  for (uint32_t i = 0; i < players_.size(); ++i) {
    const NameKey& key = players_.key(i);
    standings.push_back(LeagueStanding{name_of_player(key), board_of(key), players_.value(i).total,
                                       players_.value(i).days});
  }
  tables.ranking = rank_boards(standings);
  const std::size_t shown = std::min(standings_limit, standings.size());
  std::partial_sort(standings.begin(), standings.begin() + static_cast<std::ptrdiff_t>(shown),
                    standings.end(), standing_before);
  standings.resize(shown);
  tables.standings = std::move(standings);
  return tables;
}

LeagueTables league_tables(std::span<const LeagueGame> games, int year, int month) {
  LeagueMonthTally tally(year, month);
  for (const LeagueGame& game : games) tally.add(game);
  return tally.finish();
}

std::vector<LeagueDayWinner> league_daily_winners(std::span<const LeagueGame> games, int year,
                                                  int month) {
  return league_tables(games, year, month).winners;
}

std::vector<LeagueStanding> league_standings(std::span<const LeagueGame> games, int year, int month,
                                             std::size_t limit) {
  LeagueMonthTally tally(year, month);
  for (const LeagueGame& game : games) tally.add(game);
  return tally.finish(limit).standings;
}

std::vector<BoardRanking> boards_ranking(std::span<const LeagueGame> games, int year, int month) {
  return league_tables(games, year, month).ranking;
}

LeagueTables league_tables_of_month(const std::filesystem::path& data_dir, int year, int month) {
  // The months file answers when it was made from the log as it stands; the log's lock, held
  // across both, keeps the exchange from changing either in between.
  std::optional<LeagueTables> stored;
  LeagueMonthTally tally(year, month);
  scan_league_log_if(
      data_dir,
      [&](const LeagueLogMark& mark) {
        stored = stored_league_month(data_dir, mark, year, month);
        return !stored;
      },
      [&](const LeagueGame& game) { tally.add(game); });
  return stored ? std::move(*stored) : tally.finish();
}

std::string league_board_name(std::span<const RosterEntry> roster, int board) {
  for (const RosterEntry& entry : roster) {
    if (entry.number == board && !entry.name.empty()) return entry.name;
  }
  return "Board " + std::to_string(board);
}

}  // namespace records
