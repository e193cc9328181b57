#include "league/league_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/calendar_date.h"
#include "league/league_months.h"

namespace records {
namespace {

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

// A player's month as finish() ranks it, the name left in the tally until it is shown.
struct PlayerRow {
  int32_t total = 0;
  int board = 0;
  uint32_t index = 0;  // in the tally's players
};

// Each board's best kBoardBestTotals totals, kept in one pass over the players: no sort of the
// players, whose number is the month's and far above the boards'.
std::vector<BoardRanking> rank_boards(std::span<const PlayerRow> players) {
  struct Board {
    BoardRanking ranking;
    std::array<int32_t, kBoardBestTotals> best{};
  };
  std::vector<Board> boards;
  // Board number to its entry: a table for the numbers every league file holds, a map for any
  // other a damaged file might give.
  constexpr std::size_t kNone = ~std::size_t{0};
  std::vector<std::size_t> numbered(kMaxBoard + 1, kNone);
  std::unordered_map<int, std::size_t> others;
  for (const PlayerRow& player : players) {
    std::size_t* const found = player.board >= 0 && player.board <= kMaxBoard
                                   ? &numbered[static_cast<std::size_t>(player.board)]
                                   : &others.try_emplace(player.board, kNone).first->second;
    if (*found == kNone) {
      *found = boards.size();
      boards.push_back(Board{BoardRanking{player.board, 0, 0}, {}});
    }
    Board& board = boards[*found];
    const auto kept = static_cast<std::size_t>(
        std::min<int32_t>(board.ranking.players, static_cast<int32_t>(kBoardBestTotals)));
    board.ranking.players += 1;
    // Insert into the best totals so far, highest first, dropping the lowest when full.
    std::size_t slot = kept;
    while (slot > 0 && board.best[slot - 1] < player.total) {
      if (slot < kBoardBestTotals) board.best[slot] = board.best[slot - 1];
      --slot;
    }
    if (slot < kBoardBestTotals) board.best[slot] = player.total;
  }
  std::vector<BoardRanking> ranking;
  ranking.reserve(boards.size());
  for (Board& board : boards) {
    const auto kept = static_cast<std::size_t>(
        std::min<int32_t>(board.ranking.players, static_cast<int32_t>(kBoardBestTotals)));
    for (std::size_t i = 0; i < kept; ++i) board.ranking.total += board.best[i];
    ranking.push_back(board.ranking);
  }
  std::sort(ranking.begin(), ranking.end(), [](const BoardRanking& a, const BoardRanking& b) {
    if (a.total != b.total) return a.total > b.total;
    return a.board < b.board;  // equal sums by board number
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

std::vector<LeagueMonthTally::Day> LeagueMonthTally::days() const {
  std::vector<Day> days;
  days.reserve(winners_.size());
  for (std::size_t d = 0; d < winners_.size(); ++d) days.push_back(Day{winners_[d], tied_[d]});
  return days;
}

void LeagueMonthTally::for_each_player(
    const std::function<void(std::string_view, int, int32_t, int32_t)>& visit) const {
  for (uint32_t i = 0; i < players_.size(); ++i) {
    const NameKey& key = players_.key(i);
    visit(name_of_player(key), board_of(key), players_.value(i).total, players_.value(i).days);
  }
}

bool LeagueMonthTally::restore_day(const Day& day) {
  const int at = day.winner.day - 1;
  if (at < 0 || at >= days_ || day.tied < 0 || day.winner.games < day.tied ||
      (day.tied == 0) != (day.winner.games == 0)) {
    return false;
  }
  winners_[static_cast<std::size_t>(at)] = day.winner;
  tied_[static_cast<std::size_t>(at)] = day.tied;
  return true;
}

void LeagueMonthTally::expect_players(std::size_t count) {
  if (players_.size() == 0) players_ = NameMap<Totals>(count);
}

bool LeagueMonthTally::restore_player(std::string_view name, int board, int32_t total,
                                      int32_t days) {
  if (board < 1 || board > kMaxBoard || name.size() >= kNameFieldSize) return false;
  const NameKey key = player_key(board, name);
  const uint64_t hash = hash_name_key(key);
  if (players_.find(key, hash) != NameMap<Totals>::kAbsent) return false;
  players_.add(key, hash, Totals{total, days});
  return true;
}

LeagueTables LeagueMonthTally::finish(std::size_t standings_limit) const {
  LeagueTables tables;
  tables.winners = winners_;
  std::vector<PlayerRow> players;
  players.reserve(players_.size());
  for (uint32_t i = 0; i < players_.size(); ++i) {
    players.push_back(PlayerRow{players_.value(i).total, board_of(players_.key(i)), i});
  }
  tables.ranking = rank_boards(players);
  // By total, highest first; equal totals by board number, then by name (byte order). The names
  // are made only for equal totals of one board, and for the rows shown.
  const auto before = [&](const PlayerRow& a, const PlayerRow& b) {
    if (a.total != b.total) return a.total > b.total;
    if (a.board != b.board) return a.board < b.board;
    return name_of_player(players_.key(a.index)) < name_of_player(players_.key(b.index));
  };
  const std::size_t shown = std::min(standings_limit, players.size());
  std::partial_sort(players.begin(), players.begin() + static_cast<std::ptrdiff_t>(shown),
                    players.end(), before);
  for (std::size_t i = 0; i < shown; ++i) {
    const PlayerRow& row = players[i];
    tables.standings.push_back(LeagueStanding{name_of_player(players_.key(row.index)), row.board,
                                              row.total, players_.value(row.index).days});
  }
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
