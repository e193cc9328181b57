// /standings: the page made from the export's data shows every table, escapes what callers
// typed, and on a league board adds the league's tables by board name.
#include <gtest/gtest.h>

#include <string>

#include "app/maint_commands.h"

namespace {

// The month both tests start from, with no league set. Only the first slot of the best days and of
// the lifetime lists is filled, and the best months are left as they start, so the page has one
// empty table to report on.
app::ExportData september() {
  app::ExportData data;
  data.month = 9;
  data.year = 2025;
  data.generated = door::LocalTime{2025, 9, 13, 12, 0, 0, 0, -4 * 3600};
  data.standings = {{"Ann", 420, 3}, {"<b>Bob</b>", 300, 2}};
  // The winner's name is shown as it stands, so a tie is just a row whose name reads "2 players
  // tied".
  data.daily_winners = {{engine::encode_date(2025, 9, 1), {"Ann", 180}},
                        {engine::encode_date(2025, 9, 2), {"2 players tied", 150}}};
  data.all_time.BestDays[0] = {"Ann", 180, engine::encode_date(2025, 9, 1)};
  data.all_time.LifeNames[0] = "Ann";
  data.all_time.LifeTotals[0] = 420;
  data.all_time.LifeGames[0] = 3;
  return data;
}

TEST(StandingsPage, ShowsEveryTableAndEscapesNames) {
  const std::string page = app::standings_page(september());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("Pinvale standings, September 2025"), std::string::npos);
  // The cells run rank, name, total, games; the rank 1 is not in the data but comes from Ann's
  // place in the list.
  EXPECT_NE(page.find("<td class=\"n\">1</td><td>Ann</td><td class=\"n\">420</td>"
                      "<td class=\"n\">3</td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("&lt;b&gt;Bob&lt;/b&gt;"), std::string::npos);
  // Finding the escaped name is not enough, since the page could also carry the raw one in another
  // table.
  EXPECT_EQ(page.find("<b>Bob"), std::string::npos);
  EXPECT_NE(page.find("<td>2025-09-02</td><td>2 players tied</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>Ann</td><td class=\"n\">180</td><td>2025-09-01</td>"),
            std::string::npos);
  // An empty table says so instead of showing a bare header.
  EXPECT_NE(page.find("Best months of all time</h2>\r\n<p class=\"none\">"), std::string::npos);
  EXPECT_EQ(page.find("League"), std::string::npos);
}

TEST(StandingsPage, ALeagueBoardAddsTheLeaguesTablesByBoardName) {
  app::ExportData data = september();
  app::LeagueExport league;
  league.league = 7;
  league.board = 1;
  // The tables below refer to boards by number, and the roster turns that number into a name: Cy's
  // board 2 is shown as Far Board.
  league.roster = {{1, "Hub <BBS>", "2:1/1", {}, 0}, {2, "Far Board", "2:1/2", {}, 1}};
  league.tables.winners = {{1, "Cy", 2, 199, 4}, {2, "Nobody", 0, 0, 0}};
  league.tables.standings = {{"Cy", 2, 199, 1}};
  league.tables.ranking = {{2, 199, 1}, {1, 180, 1}};
  data.league = league;
  const std::string page = app::standings_page(data);
  EXPECT_NE(page.find("<td>2025-09-01</td><td>Cy</td><td>Far Board</td><td class=\"n\">199</td>"),
            std::string::npos)
      << page;
  // Day 2 has no league winner (board 0, score 0). The first cell with that date must therefore be
  // the board's own tied row, not a league row for Nobody.
  EXPECT_EQ(page.find("<td>2025-09-02</td>"), page.find("<td>2025-09-02</td><td>2 players"));
  EXPECT_NE(page.find("<td class=\"n\">2</td><td>Hub &lt;BBS&gt;</td><td class=\"n\">180</td>"),
            std::string::npos);
}

}  // namespace
