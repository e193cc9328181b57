// The month calendar: grid layout, the five cell states, the prompt row, the two refusals, and
// play of a picked date.
#include <string>

#include "records/journal.h"
#include "tests/screens/pages/page_fixture.h"

namespace pages_test {
namespace {

class CalendarTest : public PageTest {
 protected:
  bool RunCalendar(const std::string& keys) { return run(keys, screens::ShowCalendar); }
  bool Played(int day) {
    return tracker().HasPlayed("Tester", engine::encode_date(year_, month_, day));
  }
};

struct CellCase {
  int day, column, row;
  const char* text;
  int attr;
};

void ExpectCells(test_support::Terminal& screen, const CellCase* begin, const CellCase* end) {
  for (const CellCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->day);
    const int length = static_cast<int>(std::string(c->text).size());
    EXPECT_EQ(screen.text(c->column, c->row, length), c->text);
    for (int i = 0; i < length; ++i) EXPECT_EQ(screen.at(c->column + i, c->row).attr(), c->attr);
  }
}

// August 2025 begins on a Friday: 5 + 31 >= 35, so the 31st needs a sixth week row.
TEST_F(CalendarTest, MonthFromFridayFillsSixWeekRowsWithThePromptOnRow21) {
  today(2025, 8, 20);
  Play("Tester", 120, 3);
  Play("Someone Else", 99, 5);  // another caller's game marks nothing
  ASSERT_TRUE(RunCalendar("0\r"));

  EXPECT_EQ(Text(31, 5, 19), "=== August 2025 ===");
  EXPECT_EQ(Attr(31, 5), 0x1F);
  EXPECT_EQ(Text(26, 7, 33), "Sun  Mon  Tue  Wed  Thu  Fri  Sat");
  EXPECT_EQ(Attr(26, 7), 0x0F);

  const CellCase cells[] = {
      {1, 51, 9, " 1", 0x0A},    // earlier, open
      {3, 26, 11, " 3*", 0x08},  // played
      {5, 36, 11, " 5", 0x0A},   // played by someone else only: still open
      {20, 41, 15, "20", 0x1E},  // today
      {21, 46, 15, "21", 0x08},  // later, locked before the 21st
      {31, 26, 19, "31", 0x08},
  };
  ExpectCells(screen(), std::begin(cells), std::end(cells));
  EXPECT_EQ(Text(26, 9, 32), std::string(25, ' ') + " 1   " + " 2");
  EXPECT_EQ(Text(26, 11, 32), " 3*   4    5    6    7    8    9");

  EXPECT_EQ(Text(21, 21, 41), "Enter day to play (1-31) or 0 to return: ");
  EXPECT_EQ(Attr(21, 21), 0x0E);
  EXPECT_EQ(Text(21, 19, 5), "     ");
}

// February 2026 begins on a Sunday and has 28 days: four week rows, the prompt on row 19.
TEST_F(CalendarTest, FebruaryFromSundayFillsFourWeekRowsWithThePromptOnRow19) {
  today(2026, 2, 10);
  ASSERT_TRUE(RunCalendar("0\r"));
  const CellCase cells[] = {
      {1, 26, 9, " 1", 0x0A},
      {10, 36, 11, "10", 0x1E},
      {28, 56, 15, "28", 0x08},
  };
  ExpectCells(screen(), std::begin(cells), std::end(cells));
  EXPECT_EQ(Text(26, 15, 32), "22   23   24   25   26   27   28");
  EXPECT_EQ(Text(26, 17, 35), std::string(35, ' '));
  EXPECT_EQ(Text(21, 19, 41), "Enter day to play (1-28) or 0 to return: ");
  EXPECT_EQ(Text(21, 21, 41), std::string(41, ' '));
}

// The sixth week row is needed exactly when the first weekday plus the month's days reach 35.
TEST_F(CalendarTest, PromptRowFollowsTheWeeksTheMonthNeeds) {
  struct Case {
    int year, month;
    int prompt_row;
  };
  const Case cases[] = {
      {2026, 1, 21},   // 31 days from a Thursday: 4 + 31 = 35, the 31st ends row 17
      {2025, 10, 19},  // 31 days from a Wednesday
      {2026, 5, 21},   // 31 days from a Friday
      {2026, 4, 19},   // 30 days from a Wednesday
      {2025, 11, 21},  // 30 days from a Saturday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
    today(c.year, c.month, 1);
    ASSERT_TRUE(RunCalendar("0\r"));
    const int other_row = c.prompt_row == 21 ? 19 : 21;
    EXPECT_EQ(Text(21, c.prompt_row, 21), "Enter day to play (1-");
    EXPECT_NE(Text(21, other_row, 21), "Enter day to play (1-");
  }
}

TEST_F(CalendarTest, LaterDatesOpenFromThe21st) {
  struct Case {
    int today;
    int today_column;
    int attr_22nd;
  };
  // August 2025: the 20th at column 41, the 21st at 46, the 22nd at 51, all on row 15.
  const Case cases[] = {{20, 41, 0x08}, {21, 46, 0x0A}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.today);
    today(2025, 8, c.today);
    ASSERT_TRUE(RunCalendar("0\r"));
    EXPECT_EQ(Text(51, 15, 2), "22");
    EXPECT_EQ(Attr(51, 15), c.attr_22nd);
    EXPECT_EQ(Attr(c.today_column, 15), 0x1E);
    EXPECT_EQ(Text(53, 15, 1), " ");  // no star on a date nobody played
  }
}

struct RefusalCase {
  const char* name;
  int played_day;  // 0: none
  const char* pick;
  const char* message;
  int column;
};

class CalendarRefusalTest : public CalendarTest,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CalendarRefusalTest, ShowsTwoSecondsOnRow20ThenRedraws) {
  const RefusalCase& c = GetParam();
  today(2025, 8, 20);
  if (c.played_day != 0) Play("Tester", 100, c.played_day);
  const int64_t start_ms = fake_.clock().monotonic_ms();
  ASSERT_TRUE(RunCalendar(std::string(c.pick) + "\r0\r"));

  const std::string message = c.message;
  auto shown = ScreenAfter(message);
  EXPECT_EQ(shown->text(c.column, 20, static_cast<int>(message.size())), message);
  EXPECT_EQ(shown->at(c.column, 20).attr(), 0x0C);
  EXPECT_EQ(fake_.clock().monotonic_ms() - start_ms, 2000);
  EXPECT_EQ(TimesSent("=== August 2025 ==="), 2);    // drawn again after the message
  EXPECT_EQ(Text(1, 20, 80), std::string(80, ' '));  // and the redraw cleared it
  EXPECT_EQ(tracker().day_results(engine::encode_date(2025, 8, 25), 50).size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Calendar, CalendarRefusalTest,
    ::testing::Values(
        RefusalCase{"AdvanceBeforeThe21st", 0, "25", "Advance play available after the 20th!", 21},
        RefusalCase{"TodayAlreadyPlayed", 20, "20", "Already played that day!", 28},
        RefusalCase{"EarlierDateAlreadyPlayed", 3, "03", "Already played that day!", 28}),
    [](const ::testing::TestParamInfo<RefusalCase>& p) { return std::string(p.param.name); });

TEST_F(CalendarTest, TodaysPlayedCellShowsTheStarInDarkGrey) {
  today(2025, 8, 20);
  Play("Tester", 100, 20);
  ASSERT_TRUE(RunCalendar("0\r"));
  EXPECT_EQ(Text(41, 15, 3), "20*");
  EXPECT_EQ(Attr(41, 15), 0x08);
  EXPECT_EQ(Attr(43, 15), 0x08);
}

TEST_F(CalendarTest, ZeroEmptyOrEscLeavesWithoutPlaying) {
  struct Case {
    const char* keys;
    bool key_left_over;
  };
  // After Esc the door waits to see whether a sequence follows, so nothing is typed after it.
  const Case cases[] = {{"0\r", true}, {"00\r", true}, {"\r", true}, {"\x1b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    today(2025, 8, 20);
    ASSERT_TRUE(RunCalendar(std::string(c.keys) + (c.key_left_over ? "X" : "")));
    if (c.key_left_over) {
      EXPECT_EQ(fake_.door().ReadKey(), 'X');
    }
    EXPECT_FALSE(fs::exists(dir_ / records::kPlayLogName));
  }
}

TEST_F(CalendarTest, NumberPastTheMonthRedrawsSilently) {
  struct Case {
    int month, day;
    const char* pick;
    const char* heading;
  };
  // On 25 September the 31st, were it taken for 1 October, would pass every test.
  const Case cases[] = {{8, 20, "32", "=== August 2025 ==="},
                        {9, 25, "31", "=== September 2025 ==="},
                        {9, 25, "99", "=== September 2025 ==="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    fake_.clear_drawn();
    today(2025, c.month, c.day);
    const int64_t start_ms = fake_.clock().monotonic_ms();
    ASSERT_TRUE(RunCalendar(std::string(c.pick) + "\r0\r"));
    EXPECT_EQ(TimesSent(c.heading), 2);
    EXPECT_EQ(TimesSent("Already played"), 0);
    EXPECT_EQ(TimesSent("Advance play"), 0);
    EXPECT_EQ(fake_.clock().monotonic_ms(), start_ms);
    EXPECT_FALSE(fs::exists(dir_ / records::kPlayLogName));
  }
}

struct PickCase {
  const char* name;
  int today;
  const char* pick;
  int played;
};

class CalendarPickTest : public CalendarTest, public ::testing::WithParamInterface<PickCase> {};

// Q and Y end the game at once; the next key closes the game-over box. The calendar then ends
// without drawing itself again: the menu is next.
TEST_P(CalendarPickTest, PlaysThePickedDateAndSavesItWithThatDate) {
  const PickCase& c = GetParam();
  today(2025, 8, c.today);
  ASSERT_TRUE(RunCalendar(std::string(c.pick) + "\rQY "));
  EXPECT_TRUE(Played(c.played));
  EXPECT_FALSE(Played(c.today));
  EXPECT_EQ(tracker().day_results(engine::encode_date(2025, 8, c.played), 50).size(), 1u);
  EXPECT_EQ(TimesSent("=== August 2025 ==="), 1);
}

INSTANTIATE_TEST_SUITE_P(Calendar, CalendarPickTest,
                         ::testing::Values(PickCase{"EarlierWithLeadingZero", 20, "05", 5},
                                           PickCase{"TheFirst", 13, "1", 1},
                                           PickCase{"AdvanceFromThe21st", 21, "25", 25}),
                         [](const ::testing::TestParamInfo<PickCase>& p) {
                           return std::string(p.param.name);
                         });

// The caller is playing the date on another node: the pick is refused before a card is dealt,
// and the calendar ends as after a game, back to the menu.
TEST_F(CalendarTest, ADatePlayedOnAnotherNodeIsRefused) {
  records::TDailyTracker day_tracker = tracker();
  records::ClaimResult other =
      records::claim_day(day_tracker, "Tester", engine::encode_date(2025, 9, 13));
  ASSERT_TRUE(other.journal);
  const int64_t start_ms = fake_.clock().monotonic_ms();
  ASSERT_TRUE(RunCalendar("13\r"));
  const auto shown = ScreenAfter("You are already playing this day on another node.");
  EXPECT_EQ(shown->text(15, 22, 49), "You are already playing this day on another node.");
  EXPECT_EQ(shown->at(15, 22).attr(), 0x0C);
  EXPECT_EQ(fake_.clock().monotonic_ms() - start_ms, 2000);
  EXPECT_EQ(TimesSent("Playing for:"), 0);
  EXPECT_EQ(TimesSent("=== September 2025 ==="), 1);
  EXPECT_FALSE(Played(13));
}

}  // namespace
}  // namespace pages_test
