// The league's pages, reached from the menu's [L]eague: the daily winners of the month across
// the league, the players' standings and the boards' ranking, in the look of the board's own
// standings pages.
#pragma once

#include <vector>

#include "league/league_roster.h"
#include "league/league_tables.h"
#include "screens/screens.h"

namespace screens {

// What the three pages show: the month's tables, the roster that names the boards, and this
// board's number (its own players and its own line are highlighted).
struct LeagueView {
  int year = 0, month = 0;
  records::LeagueTables tables;
  std::vector<records::RosterEntry> roster;
  int own_board = 0;
};

// The current month's view from the data directory's league log, roster and league.cfg.
LeagueView load_league_view(const Context& ctx);

void show_league_winners(Context& ctx, const LeagueView& view);
void show_league_standings(Context& ctx, const LeagueView& view);
void show_boards_ranking(Context& ctx, const LeagueView& view);

}  // namespace screens
