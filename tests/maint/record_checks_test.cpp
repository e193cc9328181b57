// The checks --verify and --repair make of each play-log record, and the comparison of the
// records file with a rebuild that tolerates the order among equal totals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/maint_compare.h"
#include "app/maint_log.h"
#include "tests/maint/maint_fixture.h"

namespace maint_test {
namespace {

using Problems = std::vector<std::string>;

TEST(RecordProblems, FlagsEveryValueTheDoorCouldNotHaveWritten) {
  // The latest date is passed in, so these cases do not depend on a clock. It is one month after
  // 13 September 2025, and the date itself is still accepted.
  const double latest = date(2025, 10, 13);
  Bytes long_length = raw_play_record("Ann", date(2025, 9, 13), 100);
  // One more than the 40 characters a name can hold. The byte is patched in afterwards, because
  // the name given to raw_play_record is only three letters long.
  long_length[0] = 41;
  Bytes late_nan = raw_play_record("Ann", std::nan(""), 100);
  // Each row gives one record and its full list of problems, in the order they are reported:
  // "several" expects the score before the frame. The row "edge values" sits on the lower bounds,
  // score 0, frame 1 and 1 January 2000, all of which are allowed. 13 September 2025 is day 45913,
  // so half a day more prints as 45913.5. Characters are counted from 1, which puts the escape
  // byte of "An\x1bn" at 3.
  const struct {
    const char* what;
    Bytes record;
    Problems want;
  } cases[] = {
      {"sound", raw_play_record("Ann", date(2025, 9, 13), 120), {}},
      {"edge values", raw_play_record("\x81lf", date(2000, 1, 1), 0, 1), {}},
      {"a month ahead", raw_play_record("Ann", latest, 300), {}},
      {"score high",
       raw_play_record("Ann", date(2025, 9, 13), 301),
       {"score 301 is outside 0 to 300"}},
      {"score low",
       raw_play_record("Ann", date(2025, 9, 13), -1),
       {"score -1 is outside 0 to 300"}},
      {"frame 0", raw_play_record("Ann", date(2025, 9, 13), 5, 0), {"frame 0 is outside 1 to 10"}},
      {"frame 11",
       raw_play_record("Ann", date(2025, 9, 13), 5, 11),
       {"frame 11 is outside 1 to 10"}},
      {"nan", late_nan, {"date is not a number"}},
      {"time of day",
       raw_play_record("Ann", date(2025, 9, 13) + 0.5, 5),
       {"date 45913.5 is not a whole day"}},
      {"before 2000",
       raw_play_record("Ann", date(1999, 12, 31), 5),
       {"date 1999-12-31 is before 2000"}},
      {"too late",
       raw_play_record("Ann", latest + 1, 5),
       {"date 2025-10-14 is later than 2025-10-13 (a month from today)"}},
      {"no date",
       raw_play_record("Ann", 1e300, 5),
       {"date 1.0000000000000001e+300 is no calendar date"}},
      {"length byte", long_length, {"name length byte is 41 (at most 40)"}},
      {"control byte",
       raw_play_record("An\x1bn", date(2025, 9, 13), 5),
       {"name has a control byte (0x1b at character 3)"}},
      {"several",
       raw_play_record("Ann", date(2025, 9, 13), 999, 0),
       {"score 999 is outside 0 to 300", "frame 0 is outside 1 to 10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(app::record_problems(c.record.data(), latest), c.want);
  }
}

TEST(RecordProblems, AMonthFromTodayKeepsToTheLaterMonthsLength) {
  // 31 January has no counterpart in February, so the day is cut to 28, or to 29 in the leap year
  // 2024. The December case checks that the year moves on as well.
  EXPECT_EQ(app::latest_plausible_date(date(2025, 1, 31)), date(2025, 2, 28));
  EXPECT_EQ(app::latest_plausible_date(date(2024, 1, 31)), date(2024, 2, 29));
  EXPECT_EQ(app::latest_plausible_date(date(2025, 12, 15)), date(2026, 1, 15));
}

TEST(RecordProblems, DescriptionShowsAControlledNameSafely) {
  const Bytes record = raw_play_record("Ann\x1b[31m", date(2025, 9, 13), 5);
  // The number is printed as it was passed in. The escape byte comes out as the four characters
  // \x1b, so the terminal would show "[31m" as text instead of changing colour.
  EXPECT_EQ(app::describe_record(7, record.data()), "record 7 (\"Ann\\x1b[31m\", 2025-09-13)");
}

// Tables built by hand: the truth is fed the games, the rebuild is what RecordsTally gives.
class CompareTest : public ::testing::Test {
 protected:
  // Feeds the log's side of the comparison only; the rebuild's tables have to be filled to match
  // by hand.
  void game(const std::string& name, int32_t score, double day) { truth_.add(name, score, day); }
  static void month_entry(records::TAllTimeRecords& r, std::size_t k, const std::string& name,
                          int32_t total) {
    r.MonthNames[k] = name;
    r.MonthTotals[k] = total;
    r.MonthDates[k] = date(2025, 9, 1);
  }
  // Counts one game for each entry, which holds for players who appear once, as in four_players().
  static void life_entry(records::TAllTimeRecords& r, std::size_t k, const std::string& name,
                         int32_t total) {
    r.LifeNames[k] = name;
    r.LifeTotals[k] = total;
    r.LifeGames[k] = 1;
  }
  // A 20, B 10, C 20, D 30 in September: a rebuild's order is D, C, A, B.
  void four_players() {
    game("A", 20, date(2025, 9, 1));
    game("B", 10, date(2025, 9, 2));
    game("C", 20, date(2025, 9, 3));
    game("D", 30, date(2025, 9, 4));
    const char* order[] = {"D", "C", "A", "B"};
    const int32_t totals[] = {30, 20, 20, 10};
    // Each player has a single game and all of them fall in September, so the monthly and lifetime
    // tables get the same names and totals.
    for (std::size_t k = 0; k < 4; ++k) {
      month_entry(rebuild_, k, order[k], totals[k]);
      life_entry(rebuild_, k, order[k], totals[k]);
    }
    // Equal scores stand here by date, A on the 1st before C on the 3rd, while equal totals above
    // put C before A.
    rebuild_.BestDays[0] = {"D", 30, date(2025, 9, 4)};
    rebuild_.BestDays[1] = {"A", 20, date(2025, 9, 1)};
    rebuild_.BestDays[2] = {"C", 20, date(2025, 9, 3)};
  }

  app::LogTruth truth_;
  records::TAllTimeRecords rebuild_;
};

TEST_F(CompareTest, IdenticalFileIsIdentical) {
  four_players();
  const app::RecordsComparison cmp = app::compare_with_rebuild(rebuild_, rebuild_, truth_);
  EXPECT_TRUE(cmp.identical);
  EXPECT_TRUE(cmp.differences.empty());
}

TEST_F(CompareTest, EqualTotalsInAnotherOrderAreSound) {
  four_players();
  records::TAllTimeRecords file = rebuild_;
  // Swapping the names alone moves the whole entry, since both have total 20, the same month and
  // one game. Best days carry their own dates, so there the complete entries are swapped.
  std::swap(file.MonthNames[1], file.MonthNames[2]);  // A above C, as updates leave them
  std::swap(file.LifeNames[1], file.LifeNames[2]);
  std::swap(file.BestDays[1], file.BestDays[2]);
  const app::RecordsComparison cmp = app::compare_with_rebuild(file, rebuild_, truth_);
  // The two results are separate: the tables are not identical, yet nothing counts as a
  // difference.
  EXPECT_FALSE(cmp.identical);
  EXPECT_TRUE(cmp.differences.empty());
}

TEST_F(CompareTest, FaultsAreNamedBySlot) {
  four_players();
  // Each row damages one slot. Slots are counted from 0 in the arrays and from 1 in the report, so
  // MonthTotals[0] is "monthly entry 1". In "one entry twice" the name C is true to the log with
  // 20 points, and only its second appearance, in entry 3, is reported.
  const struct {
    const char* what;
    void (*damage)(records::TAllTimeRecords&);
    std::string where;
    std::string holds;
  } cases[] = {
      {"wrong total", [](records::TAllTimeRecords& r) { r.MonthTotals[0] = 31; }, "monthly entry 1",
       "\"D\" 31 in 2025-09"},
      {"name the log does not know", [](records::TAllTimeRecords& r) { r.LifeNames[3] = "Zed"; },
       "lifetime entry 4", "\"Zed\" 10 in 1 game"},
      {"one entry twice", [](records::TAllTimeRecords& r) { r.MonthNames[2] = r.MonthNames[1]; },
       "monthly entry 3", "\"C\" 20 in 2025-09"},
      {"a slot that should be empty", [](records::TAllTimeRecords& r) { r.LifeNames[5] = "B"; },
       "lifetime entry 6", "\"B\" 0 in 0 games"},
      {"best day of another date",
       [](records::TAllTimeRecords& r) { r.BestDays[0].Date = date(2025, 9, 5); }, "best day 1",
       "\"D\" 30 on 2025-09-05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row, so that damage does not add up and the count of one difference
    // stays exact.
    records::TAllTimeRecords file = rebuild_;
    c.damage(file);
    const app::RecordsComparison cmp = app::compare_with_rebuild(file, rebuild_, truth_);
    // Stops the test when the list is empty, since the next lines read its first element.
    ASSERT_EQ(cmp.differences.size(), 1u);
    EXPECT_EQ(cmp.differences[0].where, c.where);
    EXPECT_EQ(cmp.differences[0].holds, c.holds);
  }
}

TEST_F(CompareTest, BestDayTiesNeedAGameOfThatScore) {
  // Three games of 150: any two may hold places 2 and 3, but not a 150 nobody scored.
  game("A", 200, date(2025, 9, 1));
  game("B", 150, date(2025, 9, 2));
  game("C", 150, date(2025, 9, 3));
  game("D", 150, date(2025, 9, 4));
  // Four games compete for three places: the 200 has the first one for certain, and B, C and D
  // share the score for the other two.
  rebuild_.BestDays = {records::TBestDay{"A", 200, date(2025, 9, 1)},
                       records::TBestDay{"B", 150, date(2025, 9, 2)},
                       records::TBestDay{"C", 150, date(2025, 9, 3)}};
  records::TAllTimeRecords file = rebuild_;
  // D did score 150 on 4 September, so the file may name D where the rebuild chose C.
  file.BestDays[2] = {"D", 150, date(2025, 9, 4)};
  EXPECT_TRUE(app::compare_with_rebuild(file, rebuild_, truth_).differences.empty());
  // Same score and date, but E was not fed to the truth, so the tie does not excuse it.
  file.BestDays[2] = {"E", 150, date(2025, 9, 4)};
  EXPECT_EQ(app::compare_with_rebuild(file, rebuild_, truth_).differences.size(), 1u);
}

}  // namespace
}  // namespace maint_test
