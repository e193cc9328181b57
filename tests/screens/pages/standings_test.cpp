// The daily winners, monthly champions and recent champions pages.
#include <string>

#include "tests/screens/pages/page_fixture.h"

namespace pages_test {
namespace {

using std::string;

// The cast turns a negative n into a huge length, so callers must pass zero or more.
string Blanks(int n) { return string(static_cast<std::size_t>(n), ' '); }

// Longer than each page's name column, so it shows where a name is cut: after 20 characters
// ("...qrst") on the winners and monthly pages, after 14 ("...klmn") on the recent champions page.
constexpr const char* kLongName = "Abcdefghijklmnopqrstuvwxy";  // 25 characters

class StandingsTest : public PageTest {};

// Days 1 to 16 fill the left half from column 5 and the rest the right half from column 42, both
// starting on row 6. Day 16 is therefore on row 21, and day 31, the fifteenth on the right, on row
// 20.
TEST_F(StandingsTest, DailyWinnersOfA31DayMonthInTwoHalves) {
  // Must come before the plays: the short form of Play takes its year and month from today.
  today(2025, 8, 20);
  Play("Tester", 150, 1);
  Play("Bob", 120, 1);
  Play("Ann", 180, 2);
  Play("Tester", 180, 2);  // a tie that includes the caller
  Play("Ann", 99, 3);      // the caller has not played the 3rd
  Play("Tester", 77, 16);
  Play(kLongName, 200, 17);
  Play("Tester", 50, 17);
  Play("Tester", 5, 31);
  Play("Tester", 222, 2025, 7, 4);  // another month: not on this page
  // The single space shows that one key is enough: a page waiting for a second would end the
  // session and make run return false.
  ASSERT_TRUE(run(" ", screens::ShowDailyWinners));

  EXPECT_EQ(Text(1, 2, 80), "\u2551 " + Blanks(18) +
                                "=== DAILY WINNERS FOR August 2025 ===" + Blanks(21) + " \u2551");
  EXPECT_EQ(Attr(21, 2), 0x1F);
  EXPECT_EQ(Text(5, 4, 69),
            " Day   Winner              Score      Day   Winner              Score");
  EXPECT_EQ(Attr(5, 4), 0x0F);
  EXPECT_EQ(screen().at(5, 5).ch, U'\u2500');
  EXPECT_EQ(screen().at(78, 5).ch, U'\u2500');
  EXPECT_EQ(screen().at(79, 5).ch, U' ');
  EXPECT_EQ(Attr(78, 5), 0x07);

  // The date takes 7 cells, the name 20 and the score 4, right-aligned. The left half so ends at
  // column 35, and six blanks lead to the right half at 42.
  EXPECT_EQ(Text(5, 6, 68),
            " 8/ 1  Tester               150" + Blanks(6) + " 8/17  Abcdefghijklmnopqrst 200");
  const AttrAt cells[] = {
      {5, 6, 0x0E},  {11, 6, 0x0E},  // date
      {12, 6, 0x1E}, {31, 6, 0x1E},  // won by the caller: on blue
      {32, 6, 0x0A}, {35, 6, 0x0A},  // score
      {49, 6, 0x0F},                 // someone else's win
      {12, 7, 0x0F},                 // a tie, though the caller is in it
      {12, 8, 0x08},                 // not played by the caller
  };
  expect_attrs(screen(), cells);
  // A shared top score names nobody: the count of tied players takes the place of the name.
  EXPECT_EQ(Text(5, 7, 31), " 8/ 2  2 players tied       180");
  EXPECT_EQ(Text(5, 8, 31), " 8/ 3  DAY NOT PLAYED          ");
  EXPECT_EQ(Text(5, 21, 31), " 8/16  Tester                77");
  EXPECT_EQ(Text(42, 20, 31), " 8/31  Tester                 5");
  // A 31-day month leaves the sixteenth row of the right half empty.
  EXPECT_EQ(Text(42, 21, 31), Blanks(31));
  EXPECT_EQ(Text(25, 23, 28), "Press any key to continue...");
  EXPECT_EQ(Attr(25, 23), 0x0E);
}

TEST_F(StandingsTest, DailyWinnersOfFebruaryEndWithThe28thOnRow17) {
  today(2026, 2, 10);  // no play log at all
  ASSERT_TRUE(run(" ", screens::ShowDailyWinners));
  EXPECT_EQ(Text(5, 6, 29), " 2/ 1  DAY NOT PLAYED        ");
  EXPECT_EQ(Text(5, 21, 29), " 2/16  DAY NOT PLAYED        ");
  // The 28th is the twelfth day of the right half: 6 + 11 = row 17. The row below must stay blank,
  // as 2026 has no 29th.
  EXPECT_EQ(Text(42, 17, 29), " 2/28  DAY NOT PLAYED        ");
  EXPECT_EQ(Text(42, 18, 31), Blanks(31));
  EXPECT_EQ(Attr(12, 6), 0x08);
}

// Ranking goes by the month's total, not the best game: Tester's 100 + 150 = 250 beats a single
// game of 200. The 999 from August would lead the list if months were mixed.
TEST_F(StandingsTest, MonthlyChampionsWithFourPlayers) {
  Play("Tester", 100, 2);
  Play(kLongName, 200, 3);
  Play("Tester", 150, 4);
  Play("Ann", 180, 5);
  Play("Bob", 50, 6);
  Play("Zed", 999, 2025, 8, 1);  // last month
  ASSERT_TRUE(run(" ", screens::ShowMonthlyChampions));

  EXPECT_EQ(Text(25, 2, 36), "   === MONTHLY CHAMPIONS ===        ");
  EXPECT_EQ(Attr(25, 2), 0x1F);
  EXPECT_EQ(Text(10, 5, 31), "Current Month (September 2025):");
  EXPECT_EQ(Attr(10, 5), 0x0E);
  EXPECT_EQ(Text(10, 7, 52), "Rank  Player                Total Score  Days Played");
  expect_rows(10, 8,
              {" 1.   Tester                    250          2",
               " 2.   Abcdefghijklmnopqrst      200          1",
               " 3.   Ann                       180          1",
               " 4.   Bob                        50          1"});
  // The blue highlight covers the rank and name of the caller's line only; the total and the days
  // keep their green.
  EXPECT_EQ(Attr(10, 8), 0x1E);
  EXPECT_EQ(Attr(35, 8), 0x1E);
  EXPECT_EQ(Attr(10, 9), 0x07);
  EXPECT_EQ(Attr(40, 8), 0x0A);
  EXPECT_EQ(Attr(55, 8), 0x0A);
  // Ranks 5 to 10 would stand on these rows; with four players nothing may be drawn there.
  for (int row = 12; row <= 17; ++row) EXPECT_EQ(Text(1, row, 80), Blanks(80)) << row;
}

TEST_F(StandingsTest, MonthlyChampionsShowTheTopTenOfTwelve) {
  // Player i scores 10 * i on day i, so the order is the reverse of the order of play. Player3
  // with 30 is tenth, and Player2 and Player1 drop out.
  for (int i = 1; i <= 12; ++i) Play("Player" + std::to_string(i), 10 * i, i);
  ASSERT_TRUE(run(" ", screens::ShowMonthlyChampions));
  EXPECT_EQ(Text(10, 8, 46), " 1.   Player12                  120          1");
  EXPECT_EQ(Text(10, 17, 46), "10.   Player3                    30          1");
  EXPECT_EQ(Text(1, 18, 80), Blanks(80));
  // The caller has no play here, so even the first line has the plain colour.
  EXPECT_EQ(Attr(10, 8), 0x07);
}

// The three months before the current one are shown, newest first, in blocks five rows apart:
// headings on rows 6, 11 and 16, each with up to three places below. Counting back from January
// has to change the year as well.
TEST_F(StandingsTest, RecentChampionsInJanuaryReachIntoLastYear) {
  today(2026, 1, 15);
  Play("Ann", 300, 2025, 12, 1);
  Play("Bob", 200, 2025, 12, 2);
  Play("Cy", 100, 2025, 12, 3);
  Play("Di", 50, 2025, 12, 4);  // fourth: not shown
  Play(kLongName, 120, 2025, 11, 9);
  Play("Tester", 999, 2026, 1, 2);  // this month: not shown
  Play("Eve", 999, 2025, 9, 2);     // four months back: not shown
  ASSERT_TRUE(run(" ", screens::ShowRecentChampions));

  EXPECT_EQ(Text(20, 2, 43), "     === RECENT MONTHLY CHAMPIONS ===      ");
  EXPECT_EQ(Attr(20, 2), 0x1F);
  EXPECT_EQ(Text(25, 6, 13), "December 2025");
  EXPECT_EQ(Attr(25, 6), 0x0E);
  expect_rows(20, 7,
              {"1. Ann              300 pts", "2. Bob              200 pts",
               "3. Cy               100 pts"});
  // Row 10 is where a fourth place would go, so this is the check that Di is left out.
  EXPECT_EQ(Text(1, 10, 80), Blanks(80));
  EXPECT_EQ(Attr(20, 7), 0x0F);
  EXPECT_EQ(Attr(37, 7), 0x0A);
  EXPECT_EQ(Text(25, 11, 13), "November 2025");
  EXPECT_EQ(Text(20, 12, 27), "1. Abcdefghijklmn   120 pts");
  // A month without plays keeps its heading, with nothing under it.
  EXPECT_EQ(Text(25, 16, 12), "October 2025");
  EXPECT_EQ(Text(1, 17, 80), Blanks(80));
  EXPECT_EQ(Text(25, 23, 28), "Press any key to continue...");
}

// Here the change of year falls inside the list, between its second and third month, and today is
// the first day of a month.
TEST_F(StandingsTest, RecentChampionsInMarch) {
  today(2026, 3, 1);
  Play("Tester", 120, 2026, 2, 1);
  ASSERT_TRUE(run(" ", screens::ShowRecentChampions));
  EXPECT_EQ(Text(25, 6, 13), "February 2026");
  EXPECT_EQ(Text(20, 7, 27), "1. Tester           120 pts");
  EXPECT_EQ(Attr(20, 7), 0x0F);  // nobody is highlighted here
  EXPECT_EQ(Text(25, 11, 12), "January 2026");
  EXPECT_EQ(Text(25, 16, 13), "December 2025");
}

}  // namespace
}  // namespace pages_test
