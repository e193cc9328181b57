/*
 * Draws three full-screen text pages for one month of the league: the winner of each date, the
 * leading players and the ranking of the boards. show_league loads a single LeagueView and hands
 * it unchanged to the three pages in turn, so they agree on month, tables and roster. Each page
 * clears the screen, writes at fixed rows and columns, and ends by waiting for a key. The winners
 * page also asks the caller's own tracker which dates they have played, because it hides the other
 * winners.
 */
#include "screens/pages/league.h"

#include <string>

#include "league/league_config.h"
#include "league/league_log.h"
#include "screens/pages/page_text.h"
#include "screens/palette.h"

namespace screens {
namespace {

// Where two halves share a row (winners, standings), names and board names are cut to these.
// A winner's field holds a tie text up to "99 players tied".
constexpr int kWinnerWidth = 15;
// With 7 columns for the date, 15 for the winner, a space, 9 here and 5 for the score heading, a
// half is 37 wide. The right half therefore starts at column 5 + 37 = 42, and the rule is 74 long.
constexpr int kWinnersBoardWidth = 9;
// Rank 4, name 13, a space, board 10 and numbers 10 make 38 columns. With a one-column gap the
// right half starts at 2 + 39 = 41, so a changed width moves that column and the rule's length of
// 77.
constexpr int kStandingsNameWidth = 13;
constexpr int kStandingsBoardWidth = 10;
// Boards shown on the ranking page: rows 6 to 21.
constexpr int kRankingRows = 16;

std::string board_field(const LeagueView& view, int board, int width) {
  return name_field(records::league_board_name(view.roster, board), width);
}

// Both parts must match, so a player of the same name on another board is not highlighted.
bool own_player(const LeagueView& view, const Context& ctx, const std::string& name, int board) {
  return board == view.own_board && name == ctx.player();
}

// The heading on row 2 over the header's title, as on the board's own pages.
void draw_page_top(Context& ctx, const std::string& heading) {
  door::Door& door = ctx.door;
  door.ClearScreen();
  DrawHeader(door);
  CenterAt(door, 2, palette::kWhiteOnBlue, heading);
}

std::string month_heading(const LeagueView& view) {
  return engine::format_month_year(view.year, view.month);
}

}  // namespace

LeagueView load_league_view(const Context& ctx) {
  LeagueView view;
  const engine::Ymd today = engine::decode_date(ctx.today());
  // The month is settled here, so a date change while a page waits for its key does not mix two
  // months.
  view.year = today.year;
  view.month = today.month;
  view.tables = records::league_tables_of_month(ctx.data_dir, view.year, view.month);
  view.roster = records::read_roster(ctx.data_dir);
  const records::LeagueConfigResult config = records::read_league_config(ctx.data_dir);
  // Without a usable config own_board keeps its default of 0, and the pages are still shown.
  if (config.config) view.own_board = config.config->board;
  return view;
}

void show_league_winners(Context& ctx, const LeagueView& view) {
  door::Door& door = ctx.door;
  draw_page_top(ctx, "=== LEAGUE DAILY WINNERS FOR " + month_heading(view) + " ===");
  const std::string half = " Day   " + name_field("Winner", kWinnerWidth) + " " +
                           name_field("Board", kWinnersBoardWidth) + "Score";
  write_at(door, 5, 4, palette::kWhite, half + half);
  write_at(door, 5, 5, palette::kGrey, std::string(74, kThinHorizontal));

  // As on the board's own page, a date's winner stays hidden until the caller has played it.
  const records::MonthDays month =
      ctx.tracker().played_days_and_winners_of_month(ctx.player(), view.month, view.year);
  // Only dates with an entry in the table get a row; the others stay blank.
  for (const records::LeagueDayWinner& winner : view.tables.winners) {
    const int d = winner.day;
    const int column = d <= 16 ? 5 : 42;
    // Day 16 lands on row 21 of the left half, day 17 on row 6 of the right.
    const int row = d <= 16 ? d + 5 : d - 11;
    write_at(door, column, row, palette::kYellow, fmt("%2d/", view.month) + fmt("%2d  ", d));
    if (!month.Played[static_cast<std::size_t>(d)]) {
      door.SetAttr(palette::kDarkGrey);
      // Padded to 15 + 1 + 9 + 4 = 29 columns, the same span as winner, board and score.
      door.WriteText(name_field("DAY NOT PLAYED", kWinnerWidth + 1 + kWinnersBoardWidth + 4));
      continue;
    }
    door.SetAttr(own_player(view, ctx, winner.winner, winner.board) ? palette::kYellowOnBlue
                                                                    : palette::kWhite);
    door.WriteText(name_field(winner.winner, kWinnerWidth));
    door.SetAttr(palette::kLightCyan);
    // An entry with board 0 gets blanks instead of a roster lookup, which keeps the score in its
    // column.
    door.WriteText(" " + (winner.board == 0 ? std::string(kWinnersBoardWidth, ' ')
                                            : board_field(view, winner.board, kWinnersBoardWidth)));
    door.SetAttr(palette::kLightGreen);
    door.WriteText(fmt(" %3d", winner.score));
  }
  press_any_key(door, 25, 23);
}

void show_league_standings(Context& ctx, const LeagueView& view) {
  door::Door& door = ctx.door;
  draw_page_top(ctx, "=== LEAGUE STANDINGS FOR " + month_heading(view) + " ===");
  const std::string half = "No. " + name_field("Player", kStandingsNameWidth) + " " +
                           name_field("Board", kStandingsBoardWidth) + "Total Days";
  write_at(door, 2, 4, palette::kWhite, half + " " + half);
  write_at(door, 2, 5, palette::kGrey, std::string(77, kThinHorizontal));
  // Ranks 1 to 10 on the left half, 11 to 20 on the right.
  const auto& standings = view.tables.standings;
  for (std::size_t i = 0; i < standings.size() && i < records::kLeagueStandingsRows; ++i) {
    const records::LeagueStanding& entry = standings[i];
    const int rank = static_cast<int>(i) + 1;
    const int column = rank <= 10 ? 2 : 41;
    // Rank 10 gives 5 + 9 + 1 = row 15, and rank 11 starts again on row 6.
    const int row = 5 + (rank - 1) % 10 + 1;
    write_at(
        door, column, row,
        own_player(view, ctx, entry.name, entry.board) ? palette::kYellowOnBlue : palette::kGrey,
        fmt("%2d. ", rank) + name_field(entry.name, kStandingsNameWidth));
    door.SetAttr(palette::kLightCyan);
    door.WriteText(" " + board_field(view, entry.board, kStandingsBoardWidth));
    door.SetAttr(palette::kLightGreen);
    door.WriteText(fmt(" %4d", entry.total) + fmt("  %3d", entry.days));
  }
  press_any_key(door, 25, 23);
}

void show_boards_ranking(Context& ctx, const LeagueView& view) {
  door::Door& door = ctx.door;
  draw_page_top(ctx, "=== LEAGUE BOARDS FOR " + month_heading(view) + " ===");
  write_at(door, 10, 4, palette::kWhite,
           "Rank  Board" + std::string(25, ' ') + "Best 3 Total  Players");
  write_at(door, 10, 5, palette::kGrey, std::string(57, kThinHorizontal));
  const auto& ranking = view.tables.ranking;
  auto draw_row = [&](std::size_t i, int row) {
    const records::BoardRanking& board = ranking[i];
    write_at(door, 10, row, board.board == view.own_board ? palette::kYellowOnBlue : palette::kGrey,
             fmt("%3d.  ", static_cast<int>(i) + 1) + board_field(view, board.board, 30));
    door.SetAttr(palette::kLightGreen);
    door.WriteText(fmt("     %7d", board.total) + fmt("     %4d", board.players));
  };
  // The size is no valid index, so it stands for "own board not in the ranking".
  std::size_t own_at = ranking.size();
  for (std::size_t i = 0; i < ranking.size(); ++i) {
    // The loop goes on past the shown rows, because the own board's place may lie further down: at
    // index 19 it is drawn on row 22 as number 20.
    if (static_cast<int>(i) < kRankingRows) draw_row(i, 6 + static_cast<int>(i));
    if (ranking[i].board == view.own_board) own_at = i;
  }
  // A board below the shown rows still sees where it stands.
  if (own_at < ranking.size() && static_cast<int>(own_at) >= kRankingRows) draw_row(own_at, 22);
  press_any_key(door, 25, 23);
}

void show_league(Context& ctx) {
  const LeagueView view = load_league_view(ctx);
  show_league_winners(ctx, view);
  show_league_standings(ctx, view);
  show_boards_ranking(ctx, view);
}

}  // namespace screens
