// The league's tables over games built here: daily winners with ties as on the board's own
// page, standings and boards' ranking whose order never depends on the order the games came in.
#include "league/league_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/records/records_fixture.h"

namespace records {
namespace {

using records_test::date;

// Checks the monthly tables on small lists of games whose results can be worked out by hand. The
// helper builds a game in 2025, in September unless a month is given, and the tests pass such
// lists to the daily winners, the standings and the ranking of boards. A last group shuffles
// several hundred games to show that the combined tables do not depend on their order, and checks
// the name shown for a board.
LeagueGame game(int board, const char* name, int day, int32_t score, int month = 9) {
  return LeagueGame{board, name, date(2025, month, day), score, 10};
}

TEST(LeagueDailyWinners, BestScorePerDateWithTiesAsOnTheBoardsPage) {
  struct Case {
    const char* label;
    std::vector<LeagueGame> games;  // all on 13 September
    // A tie has board 0 and the number of tied players as its name. The last value counts all
    // games of the day, not just the tied ones: in TwoTied, 150, 180 and 180 give two players and
    // three games. A higher score ends a tie, as 200 does after two of 180.
    LeagueDayWinner expected;       // day, winner, board, score, games
  } const cases[] = {
      {"Nobody", {}, {13, "Nobody", 0, 0}},
      {"One", {game(2, "Ann", 13, 150)}, {13, "Ann", 2, 150, 1}},
      {"LowerLaterChangesNothing",
       {game(2, "Ann", 13, 180), game(3, "Bob", 13, 150)},
       {13, "Ann", 2, 180, 2}},
      {"TwoTied",
       {game(1, "Ann", 13, 150), game(2, "Bob", 13, 180), game(3, "Cy", 13, 180)},
       {13, "2 players tied", 0, 180, 3}},
      {"ThreeTied",
       {game(2, "Bob", 13, 180), game(3, "Cy", 13, 180), game(1, "Di", 13, 180)},
       {13, "3 players tied", 0, 180, 3}},
      {"HigherAfterATie",
       {game(2, "Bob", 13, 180), game(3, "Cy", 13, 180), game(4, "Ed", 13, 200)},
       {13, "Ed", 4, 200, 3}},
      {"SameNameTwoBoardsTie",
       {game(2, "Ann", 13, 90), game(3, "Ann", 13, 90)},
       {13, "2 players tied", 0, 90, 2}},
      {"ZeroScoreStillWins", {game(5, "Zed", 13, 0)}, {13, "Zed", 5, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto winners = league_daily_winners(c.games, 2025, 9);
    // An entry for each day, played or not, so day 13 is at index 12. ASSERT guards the indexing
    // below.
    ASSERT_EQ(winners.size(), 30u);  // September
    EXPECT_EQ(winners[12], c.expected);
    // The day before must remain empty, so a game counted one day off would show here.
    EXPECT_EQ(winners[11], (LeagueDayWinner{12, "Nobody", 0, 0}));
  }
}

TEST(LeagueDailyWinners, OtherMonthsAndYearsAndNonDatesAreLeftOut) {
  // The three games that must be left out score 300, 299 and 298 against 10 for the valid one, so
  // any that slipped in would win the day.
  const std::vector<LeagueGame> games{
      game(1, "Aug", 13, 300, 8),
      {1, "LastYear", date(2024, 9, 13), 299, 10},
      {1, "NoDate", std::numeric_limits<double>::quiet_NaN(), 298, 10},
      game(1, "Sep", 13, 10),
  };
  const auto winners = league_daily_winners(games, 2025, 9);
  EXPECT_EQ(winners[12], (LeagueDayWinner{13, "Sep", 1, 10, 1}));
  EXPECT_EQ(league_daily_winners(games, 2024, 2).size(), 29u);  // a leap-year February
}

TEST(LeagueStandings, PlayersAreNamesAtBoardsTotalledOverTheMonth) {
  // A player is a name together with a board. Ann at board 1 has 100 + 50 = 150 from two games, as
  // her 300 was scored in October; Ann at board 2 stands apart with 120.
  const std::vector<LeagueGame> games{
      game(1, "Ann", 1, 100), game(2, "Ann", 1, 120), game(1, "Ann", 2, 50),
      game(1, "ann", 3, 10),  game(2, "Bob", 1, 80),  game(1, "Ann", 4, 300, 10),
  };
  const auto standings = league_standings(games, 2025, 9);
  const std::vector<LeagueStanding> expected{
      {"Ann", 1, 150, 2},
      {"Ann", 2, 120, 1},
      {"Bob", 2, 80, 1},
      {"ann", 1, 10, 1},  // letter case makes another player, as on the board's own tables
  };
  EXPECT_EQ(standings, expected);
}

TEST(LeagueStandings, EqualTotalsGoByBoardThenNameAndTheTopTwentyAreKept) {
  std::vector<LeagueGame> games;
  for (int i = 0; i < 30; ++i) {
    // i % 3 and i % 2 together give six pairs of board and name, each met five times in 30 games:
    // 5 * 100 = 500 points. The days run from 1 to 30, all within September.
    games.push_back(game(1 + i % 3, i % 2 ? "Odd" : "Even", 1 + i, 100));  // 6 players tied
  }
  // P0 to P24 score 0 to 24, all below the tied six.
  for (int i = 0; i < 25; ++i) games.push_back(game(9, ("P" + std::to_string(i)).c_str(), 5, i));
  const auto standings = league_standings(games, 2025, 9);
  ASSERT_EQ(standings.size(), 20u);
  const std::vector<LeagueStanding> top{
      {"Even", 1, 500, 5}, {"Odd", 1, 500, 5},  {"Even", 2, 500, 5},
      {"Odd", 2, 500, 5},  {"Even", 3, 500, 5}, {"Odd", 3, 500, 5},
  };
  EXPECT_EQ(std::vector(standings.begin(), standings.begin() + 6), top);
  EXPECT_EQ(standings[6], (LeagueStanding{"P24", 9, 24, 1}));
  // Six tied players leave 14 of the 20 places, which go to P24 down to P11.
  EXPECT_EQ(standings[19], (LeagueStanding{"P11", 9, 11, 1}));
}

TEST(BoardsRanking, EachBoardsThreeBestTotalsSummed) {
  const std::vector<LeagueGame> games{
      // Board 4: four players, the weakest does not count.
      game(4, "A", 1, 100),
      game(4, "A", 2, 100),
      game(4, "B", 1, 150),
      game(4, "C", 1, 120),
      game(4, "D", 1, 90),
      // Board 2: one strong player.
      game(2, "Solo", 1, 300),
      game(2, "Solo", 2, 300),
      // Board 7: the same sum as board 2.
      game(7, "X", 1, 600),
      // Board 9 played only in October.
      game(9, "Late", 1, 300, 10),
  };
  // Board 4 sums its players' monthly totals: A 200, B 150 and C 120 make 470. D's 90 is left out
  // of the sum, but D still counts among the four players. Boards 2 and 7 tie at 600, so the lower
  // number goes first, and board 9 without a September game is missing rather than listed with 0.
  const std::vector<BoardRanking> expected{{2, 600, 1}, {7, 600, 1}, {4, 470, 4}};
  EXPECT_EQ(boards_ranking(games, 2025, 9), expected);
}

// Every board applies the same packets in its own order: the tables must come out the same.
TEST(LeagueTables, OrderOfTheGamesChangesNothing) {
  std::vector<LeagueGame> games;
  // A fixed seed makes the generator give the same numbers on each run, so a failure can be
  // repeated.
  std::mt19937 random(7);
  const char* names[] = {"Ann", "Bob", "Cy", "Di"};
  for (int i = 0; i < 400; ++i) {
    // Just 20 players and scores of 0 to 39 over 400 games make ties frequent, and ties are where
    // the order of the games could show through.
    games.push_back(game(1 + static_cast<int>(random() % 5), names[random() % 4],
                         1 + static_cast<int>(random() % 30), static_cast<int32_t>(random() % 40)));
  }
  const LeagueTables first = league_tables(games, 2025, 9);
  for (int round = 0; round < 5; ++round) {
    // Each round shuffles the already shuffled list again, while the comparison stays with the
    // tables of the first order.
    std::shuffle(games.begin(), games.end(), random);
    EXPECT_EQ(league_tables(games, 2025, 9), first);
  }
}

TEST(LeagueBoardName, RosterNameOrBoardNumber) {
  const std::vector<RosterEntry> roster{{1, "Hub BBS", "21:1/100", {}}, {3, "", "21:1/103", {}}};
  EXPECT_EQ(league_board_name(roster, 1), "Hub BBS");
  // Board 2 is not in the roster, so its number stands in for the name.
  EXPECT_EQ(league_board_name(roster, 2), "Board 2");
  EXPECT_EQ(league_board_name(roster, 3), "Board 3");
  EXPECT_EQ(league_board_name({}, 999), "Board 999");
}

}  // namespace
}  // namespace records
