// The league's pages: daily winners with the winner's board, the top twenty in two halves and
// the boards' ranking, in the colours of the board's own standings pages.
#include "screens/pages/league.h"

#include <fstream>
#include <string>
#include <vector>

#include "league/league_log.h"
#include "tests/screens/pages/page_fixture.h"

namespace pages_test {
namespace {

using records::LeagueGame;
using std::string;

string Blanks(int n) { return string(static_cast<std::size_t>(n), ' '); }
// The width of a winner, a blank, a board and a score: an unplayed date's text covers them all.
string NameField29(const string& text) { return text + Blanks(29 - static_cast<int>(text.size())); }

class LeaguePageTest : public PageTest {
 protected:
  // September 2025 at board 2 ("Tester" plays here), with a roster naming boards 1 and 2.
  screens::LeagueView View(const std::vector<LeagueGame>& games) {
    screens::LeagueView view;
    view.year = 2025;
    view.month = 9;
    view.tables = records::league_tables(games, 2025, 9);
    view.roster = {{1, "Hub|Central BBS", "21:1/100", {}}, {2, "Second\x1b[2J", "21:1/102", {}}};
    view.own_board = 2;
    return view;
  }
  static LeagueGame Game(int board, const char* name, int day, int32_t score) {
    return LeagueGame{board, name, engine::encode_date(2025, 9, day), score, 10};
  }
};

TEST_F(LeaguePageTest, DailyWinnersShowTheBoardAndHideUnplayedDates) {
  Play("Tester", 10, 1);
  Play("Tester", 10, 2);
  Play("Tester", 10, 17);
  const auto view = View({
      Game(2, "Tester", 1, 250), Game(1, "Abcdefghijklmnopqrstuvwxy", 17, 200),
      Game(2, "Tester", 2, 180), Game(3, "Cy", 2, 180),  // a tie across boards
      Game(1, "Ann", 3, 290),                            // the caller has not played the 3rd
  });
  ASSERT_TRUE(run(" ", [&](screens::Context& ctx) { screens::show_league_winners(ctx, view); }));

  EXPECT_NE(screen().row(2).find("=== LEAGUE DAILY WINNERS FOR September 2025 ==="), string::npos);
  EXPECT_EQ(Attr(40, 2), 0x1F);
  const string half = " Day   Winner          Board    Score";
  EXPECT_EQ(Text(5, 4, 74), half + half);
  EXPECT_EQ(Attr(5, 4), 0x0F);
  EXPECT_EQ(Attr(78, 5), 0x07);

  EXPECT_EQ(Text(5, 6, 73), " 9/ 1  Tester          Second?[2 250" + Blanks(1) +
                                " 9/17  Abcdefghijklmno Hub\u2502Centr 200");
  EXPECT_EQ(Text(5, 7, 36), " 9/ 2  2 players tied            180");
  EXPECT_EQ(Text(5, 8, 36), " 9/ 3  " + NameField29("DAY NOT PLAYED"));
  const AttrAt cells[] = {
      {5, 6, 0x0E},  {11, 6, 0x0E},  // date
      {12, 6, 0x1E}, {26, 6, 0x1E},  // the caller's own win at this board: on blue
      {28, 6, 0x0B}, {36, 6, 0x0B},  // the board, cyan
      {37, 6, 0x0A}, {40, 6, 0x0A},  // score
      {49, 6, 0x0F},                 // someone else's win
      {12, 7, 0x0F},                 // a tie, though the caller is in it
      {12, 8, 0x08},                 // not played by the caller
  };
  expect_attrs(screen(), cells);
  EXPECT_EQ(Text(25, 23, 28), "Press any key to continue...");
  EXPECT_EQ(Attr(25, 23), 0x0E);
}

TEST_F(LeaguePageTest, SameNameAtAnotherBoardIsNotTheCaller) {
  Play("Tester", 10, 1);
  const auto view = View({Game(1, "Tester", 1, 250)});
  ASSERT_TRUE(run(" ", [&](screens::Context& ctx) { screens::show_league_winners(ctx, view); }));
  EXPECT_EQ(Text(12, 6, 15), "Tester         ");
  EXPECT_EQ(Attr(12, 6), 0x0F);
}

TEST_F(LeaguePageTest, StandingsShowTheTopTwentyInTwoHalves) {
  std::vector<LeagueGame> games;
  for (int i = 1; i <= 22; ++i) games.push_back(Game(1, ("P" + std::to_string(i)).c_str(), 1, i));
  games.push_back(Game(2, "Tester", 1, 150));
  games.push_back(Game(2, "Tester", 2, 150));
  games.push_back(Game(5, "Long|Name Of Some Player", 3, 290));
  const auto view = View(games);
  ASSERT_TRUE(run(" ", [&](screens::Context& ctx) { screens::show_league_standings(ctx, view); }));

  EXPECT_NE(screen().row(2).find("=== LEAGUE STANDINGS FOR September 2025 ==="), string::npos);
  const string half = "No. Player        Board     Total Days";
  EXPECT_EQ(Text(2, 4, 77), half + " " + half);
  EXPECT_EQ(Text(2, 6, 77), " 1. Tester        Second?[2J  300    2 " +
                                string("11. P14           Hub\u2502Centra   14    1"));
  EXPECT_EQ(Text(2, 7, 38), " 2. Long\u2502Name Of  Board 5     290    1");
  EXPECT_EQ(Text(2, 15, 38), "10. P15           Hub\u2502Centra   15    1");
  EXPECT_EQ(Text(41, 15, 38), "20. P5            Hub\u2502Centra    5    1");
  EXPECT_EQ(Text(1, 16, 80), Blanks(80));  // P4 and below are not shown
  const AttrAt cells[] = {
      {2, 6, 0x1E},  {18, 6, 0x1E},  // the caller's line
      {20, 6, 0x0B}, {29, 6, 0x0B},  // board
      {30, 6, 0x0A}, {39, 6, 0x0A},  // total and days
      {2, 7, 0x07},  {41, 6, 0x07},  // others
  };
  expect_attrs(screen(), cells);
}

TEST_F(LeaguePageTest, BoardsRankingHighlightsThisBoardAlsoBelowTheShownRows) {
  std::vector<LeagueGame> games;
  for (int board = 3; board <= 20; ++board) games.push_back(Game(board, "A", 1, 100 + board));
  games.push_back(Game(2, "Tester", 1, 20));
  games.push_back(Game(2, "Bob", 1, 30));
  const auto view = View(games);
  ASSERT_TRUE(run(" ", [&](screens::Context& ctx) { screens::show_boards_ranking(ctx, view); }));

  EXPECT_NE(screen().row(2).find("=== LEAGUE BOARDS FOR September 2025 ==="), string::npos);
  EXPECT_EQ(Text(10, 4, 57), "Rank  Board" + Blanks(25) + "Best 3 Total  Players");
  EXPECT_EQ(Text(10, 6, 57), "  1.  Board 20" + Blanks(22) + "         120        1");
  EXPECT_EQ(Text(10, 21, 57), " 16.  Board 5" + Blanks(23) + "         105        1");
  EXPECT_EQ(Text(10, 22, 57), " 19.  Second?[2J" + Blanks(20) + "          50        2");
  EXPECT_EQ(Attr(10, 6), 0x07);
  EXPECT_EQ(Attr(10, 22), 0x1E);
  EXPECT_EQ(Attr(50, 22), 0x0A);
}

TEST_F(LeaguePageTest, EmptyLeagueShowsOnlyTheFixedTexts) {
  Play("Tester", 10, 1);
  const auto view = View({});
  ASSERT_TRUE(run("   ", [&](screens::Context& ctx) {
    screens::show_league_winners(ctx, view);
    EXPECT_EQ(Text(5, 6, 36), " 9/ 1  Nobody" + Blanks(22) + "0");
    screens::show_league_standings(ctx, view);
    EXPECT_EQ(Text(1, 6, 80), Blanks(80));
    screens::show_boards_ranking(ctx, view);
    EXPECT_EQ(Text(1, 6, 80), Blanks(80));
  }));
}

// From the data directory: the league log's games of this month, this board from league.cfg,
// boards without a roster named by number; the three pages in turn, one key each.
TEST_F(LeaguePageTest, LeagueReadsTheLogAndShowsThePagesInTurn) {
  std::ofstream(dir_ / "league.cfg")
      << "League 7\nBoard 2\nSiteValue 5\nStart 2025-01\nInbound in\nOutbound out\n";
  {
    records::LeagueLogWriter log(dir_);
    log.append_packet(2, 1, {Game(2, "Tester", 1, 120), Game(2, "Tester", 2, 80)});
    log.append_packet(
        3, 1, {Game(3, "Ann", 1, 150), {3, "Ann", engine::encode_date(2025, 8, 31), 300, 10}});
  }
  Play("Tester", 120, 1);
  screens::Context ctx = Ctx();
  const screens::LeagueView view = screens::load_league_view(ctx);
  EXPECT_EQ(view.own_board, 2);
  EXPECT_EQ(view.tables,
            records::league_tables(std::vector{Game(2, "Tester", 1, 120), Game(2, "Tester", 2, 80),
                                               Game(3, "Ann", 1, 150)},
                                   2025, 9));

  ASSERT_TRUE(run("   ", screens::show_league));
  const auto winners = ScreenAfter("Press any key to continue...", 1);
  EXPECT_EQ(winners->text(5, 6, 36), " 9/ 1  Ann             Board 3   150");
  const auto standings = ScreenAfter("Press any key to continue...", 2);
  EXPECT_EQ(standings->text(2, 6, 38), " 1. Tester        Board 2     200    2");
  EXPECT_EQ(standings->at(2, 6).attr(), 0x1E);
  EXPECT_EQ(standings->text(2, 7, 38), " 2. Ann           Board 3     150    1");
  EXPECT_EQ(Text(10, 6, 57), "  1.  Board 2" + Blanks(23) + "         200        1");
  EXPECT_EQ(Text(10, 7, 57), "  2.  Board 3" + Blanks(23) + "         150        1");
}

}  // namespace
}  // namespace pages_test
