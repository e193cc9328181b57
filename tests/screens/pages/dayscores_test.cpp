// The scores of one date, and the all-time page with the recent champions after it.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/screens/pages/page_fixture.h"
#include "tests/screens/play/play_fixture.h"

namespace pages_test {
namespace {

using std::string;

string Blanks(int n) { return string(static_cast<std::size_t>(n), ' '); }

string Rule(int n) {
  string rule;
  for (int i = 0; i < n; ++i) rule += "\u2500";
  return rule;
}

class DayScoresTest : public PageTest {
 protected:
  bool RunDay(int day, const string& keys = " ") {
    const engine::CalendarDate date = engine::encode_date(year_, month_, day);
    // The page's house row shows a kept house game of a quick policy, not a look-ahead one.
    if (!fs::exists(dir_ / "strikes.cfg")) std::ofstream(dir_ / "strikes.cfg") << "12345\r\n";
    play_test::KeepQuickHouseGame(dir_, date, 12345);
    return run(keys, [date](screens::Context& ctx) { screens::ShowDayScores(ctx, date); });
  }
};

TEST_F(DayScoresTest, RanksByTheExchangeSortWithPlaceColours) {
  Play("A", 150, 5);
  Play("B", 150, 5);
  Play("C", 180, 5);
  Play("Tester", 100, 5);
  Play("E", 10, 5);
  Play("F", 300, 6);  // another date
  ASSERT_TRUE(RunDay(5));

  EXPECT_EQ(Text(25, 2, 39), "=== SCORES FOR Sep 05, 2025 ===        ");
  EXPECT_EQ(Attr(25, 2), 0x1F);
  EXPECT_EQ(Text(25, 7, 32), "Rank   Player              Score");
  EXPECT_EQ(Attr(25, 7), 0x0F);
  EXPECT_EQ(Text(25, 8, 33), Rule(32) + " ");
  EXPECT_EQ(Attr(25, 8), 0x07);

  struct Row {
    const char* text;
    int attr;
  };
  // 150, 150, 180 in file order A, B, C: the first pass swaps A and C, then B stays.
  const Row rows[] = {
      {" 1.   C                    180", 0x0E},
      {" 2.   B                    150", 0x0F},
      {" 3.   A                    150", 0x0F},
      {" 4.   Tester               100", 0x1E},  // the caller, whatever the place
      {" 5.   E                     10", 0x07},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(Text(25, 9 + i, 30), rows[i].text);
    EXPECT_EQ(Attr(25, 9 + i), rows[i].attr);
    EXPECT_EQ(Attr(50, 9 + i), rows[i].attr);
    EXPECT_EQ(Attr(51, 9 + i), 0x0A);
  }
  EXPECT_EQ(Text(1, 14, 80), Blanks(80));
  EXPECT_EQ(Text(1, 20, 80), Blanks(80));
  EXPECT_EQ(Text(26, 23, 28), "Press any key to continue...");
}

// Equal scores are never exchanged with each other directly; their order is the one the exchange
// sort gives from the file order.
TEST_F(DayScoresTest, EqualScoresKeepTheExchangeSortOrder) {
  struct Case {
    std::vector<std::pair<const char*, int>> file;
    std::vector<const char*> ranked;
  };
  const Case cases[] = {
      {{{"A", 150}, {"B", 150}, {"C", 180}}, {"C", "B", "A"}},
      {{{"A", 150}, {"B", 150}}, {"A", "B"}},
      {{{"A", 10}, {"B", 20}, {"C", 20}}, {"B", "C", "A"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& [name, score] : c.file) Play(name, score, 5);
    Play("Tester", 0, 5);  // the caller has played the date and stays last
    ASSERT_TRUE(RunDay(5));
    for (std::size_t i = 0; i < c.ranked.size(); ++i) {
      SCOPED_TRACE(testing::Message() << c.file.size() << " results, place " << i + 1);
      EXPECT_EQ(Text(31, 9 + static_cast<int>(i), 1), c.ranked[i]);
    }
  }
}

TEST_F(DayScoresTest, CountLineForResultsBeyondTheTopTen) {
  struct Case {
    int results;
    const char* count_line;
  };
  // Of 60 results only the first 50 in the file count: the count line gives 40.
  const Case cases[] = {{12, "(2 more players not shown)"}, {60, "(40 more players not shown)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.results);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Play("Tester", 250, 7);
    for (int i = 2; i <= c.results; ++i) {
      // The 55th result would top the table if it counted.
      const int score = i == 55 ? 300 : 100 + i;
      Play("P" + std::to_string(i), score, 7);
    }
    ASSERT_TRUE(RunDay(7));
    EXPECT_EQ(Text(25, 9, 30), " 1.   Tester               250");
    EXPECT_EQ(Attr(25, 9), 0x1E);
    EXPECT_EQ(Text(25, 18, 6), "10.   ");
    EXPECT_EQ(Text(25, 19, 15), "  \u25A0   The house");  // the house's own row, below the table
    const string line = c.count_line;
    EXPECT_EQ(Text(25, 20, static_cast<int>(line.size()) + 1), line + " ");
    EXPECT_EQ(Attr(25, 20), 0x08);
  }
}

TEST_F(DayScoresTest, DateNotPlayedByTheCallerIsRefused) {
  Play("Ann", 150, 5);
  ASSERT_TRUE(RunDay(5));
  EXPECT_EQ(Text(20, 12, 44), "You must play this day first to view scores!");
  EXPECT_EQ(Attr(20, 12), 0x0C);
  EXPECT_EQ(Text(26, 14, 28), "Press any key to continue...");
  EXPECT_EQ(Attr(26, 14), 0x0E);
  EXPECT_EQ(Text(1, 7, 80), Blanks(80));
  EXPECT_EQ(Text(1, 9, 80), Blanks(80));
}

TEST_F(DayScoresTest, AllTimePageWithTwoBestDaysThenRecentChampions) {
  auto play = [this](const string& name, int score, int year, int month, int day) {
    const engine::CalendarDate date = engine::encode_date(year, month, day);
    records::TDailyTracker day_tracker = tracker();
    records::TrackerSteps::RecordPlay(day_tracker, name, score, date, 10);
    records::TrackerSteps::UpdateRecords(day_tracker, name, score, date);
  };
  play("Abcdefghijklmnop", 150, 2025, 9, 13);  // 16 characters: cut to 13
  play("Al", 120, 2025, 8, 2);
  ASSERT_TRUE(run("xy", screens::ShowAllTimeChampions));

  // The recent champions page followed the all-time page's key and took the second key.
  EXPECT_EQ(Text(20, 2, 43), "     === RECENT MONTHLY CHAMPIONS ===      ");
  EXPECT_EQ(Text(25, 6, 11), "August 2025");
  EXPECT_EQ(Text(20, 7, 27), "1. Al               120 pts");

  auto page = ScreenAfter("Press any key to continue...");
  test_support::Terminal& s = *page;
  EXPECT_EQ(s.text(8, 2, 63),
            Blanks(12) + "=== ALL-TIME KEGMOOT PINVALE CHAMPIONS ===" + Blanks(9));
  EXPECT_EQ(s.at(8, 2).attr(), 0x1F);
  EXPECT_EQ(s.text(26, 4, 24), "  Best Single Day Scores");
  EXPECT_EQ(s.at(28, 4).attr(), 0x0E);

  EXPECT_EQ(s.text(7, 6, 45), "1) Abcdefghijklm 150" + Blanks(5) + "2) Al" + Blanks(12) + "120");
  EXPECT_EQ(s.text(55, 6, 26), Blanks(26));
  const AttrAt cells[] = {
      {7, 6, 0x0E},   {10, 6, 0x0F},  {22, 6, 0x0F},  {23, 6, 0x0A},
      {24, 6, 0x0A},  {32, 6, 0x07},  {35, 6, 0x0F},  // the second place's label is light grey
      {8, 12, 0x0F},  {25, 12, 0x0A}, {31, 12, 0x07}, {44, 12, 0x0F},
      {61, 12, 0x0A}, {67, 12, 0x07}, {8, 14, 0x08},  {44, 14, 0x08},
  };
  expect_attrs(s, cells);
  EXPECT_EQ(s.at(7, 8).ch, U'\u2500');
  EXPECT_EQ(s.at(74, 8).ch, U'\u2500');
  EXPECT_EQ(s.at(75, 8).ch, U' ');
  EXPECT_EQ(s.text(13, 10, 18), "TOP MONTHLY TOTALS");
  EXPECT_EQ(s.text(47, 10, 19), "TOP LIFETIME TOTALS");

  EXPECT_EQ(s.text(8, 12, 28), " 1. Abcdefghijklm  150 09-25");
  EXPECT_EQ(s.text(8, 13, 28), " 2. Al" + Blanks(13) + "120 08-25");
  EXPECT_EQ(s.text(44, 12, 26), " 1. Abcdefghijklm   150 1g");
  EXPECT_EQ(s.text(44, 13, 26), " 2. Al" + Blanks(14) + "120 1g");
  for (int i = 3; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const string empty = (i < 10 ? " " : "") + std::to_string(i) + ". --- empty ---";
    EXPECT_EQ(s.text(8, 11 + i, 17), empty);
    EXPECT_EQ(s.text(44, 11 + i, 17), empty);
  }
  EXPECT_EQ(s.text(27, 23, 28), "Press any key to continue...");
}

TEST_F(DayScoresTest, AllTimePageWithoutARecordsFile) {
  EXPECT_FALSE(run("x", screens::ShowAllTimeChampions));  // the recent page still waits
  auto page = ScreenAfter("Press any key to continue...");
  EXPECT_EQ(page->text(1, 6, 80), Blanks(80));
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    const string empty = (i < 10 ? " " : "") + std::to_string(i) + ". --- empty ---";
    EXPECT_EQ(page->text(8, 11 + i, 17), empty);
    EXPECT_EQ(page->at(8, 11 + i).attr(), 0x08);
    EXPECT_EQ(page->text(44, 11 + i, 17), empty);
  }
}

}  // namespace
}  // namespace pages_test
