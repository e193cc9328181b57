// Daily winners, monthly standings, the play-ahead rule, and the month-at-a-time forms.
#include <gtest/gtest.h>

#include "records/dailyplay.h"
#include "tests/records/records_fixture.h"
#include "tests/support/records/reference_tracker.h"

namespace records_test {
namespace {

using records::DailyWinner;
using records::TStandingEntry;
using Standings = RecordsTest;

// The log grows step by step within a run, so an answer depends on the plays before it. A higher
// score takes the day, a lower one changes nothing, and an equal one turns the name into a count.
// In the first run Bob's 180 is matched by Cy and then Di, giving 2 and 3 tied, until Ed's 200
// wins alone and drops the tie. The last run shows that a score of 0 still wins and ties, so it
// must not be taken for an unplayed day.
TEST_F(Standings, DailyWinnerFollowsHigherScoresAndCountsTies) {
  struct Step {
    const char* name;
    int32_t score;
    const char* winner;
    int32_t top;
  };
  const std::vector<std::vector<Step>> runs = {
      {{"Ann", 150, "Ann", 150},
       {"Bob", 180, "Bob", 180},
       {"Cy", 180, "2 players tied", 180},
       {"Di", 180, "3 players tied", 180},
       {"Ed", 200, "Ed", 200}},
      {{"Ann", 180, "Ann", 180}, {"Bob", 150, "Ann", 180}},
      {{"Ann", 0, "Ann", 0}, {"Bob", 0, "2 players tied", 0}},
  };
  const double day = date(2025, 9, 13);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    std::filesystem::remove(log_path());
    // Starting at -1 shows that the call itself writes the 0 when nobody has played.
    int32_t score = -1;
    EXPECT_EQ(tracker_.GetDailyWinner(day, score), "Nobody");
    EXPECT_EQ(score, 0);
    // At 299 this play beats the scores in all the runs, so it would win at once if the date were
    // ignored.
    append_raw(raw_play_record("Other", day + 1, 299, 10));  // other days never count
    for (const Step& step : runs[r]) {
      SCOPED_TRACE("run " + std::to_string(r) + " after " + step.name);
      // The play is stored a quarter of a day later than the value asked for, so the match must go
      // by whole day.
      append_raw(raw_play_record(step.name, day + 0.25, step.score, 10));
      EXPECT_EQ(tracker_.GetDailyWinner(day, score), step.winner);
      EXPECT_EQ(score, step.top);
    }
  }
}

// The expected rows cover just the filled part of the result; the test pads them to the capacity
// before comparing.
struct StandingsCase {
  const char* label;
  std::vector<std::pair<const char*, int32_t>> plays;  // in file order, all in September 2025
  std::size_t capacity;
  std::vector<TStandingEntry> expected;
};

// Equal totals do not stay in file order. With A 20, B 10, C 20, D 30, swapping whenever a later
// total is greater first gives D B C A, then D C B A, then D C A B; a stable sort would give D A C
// B. The capacity limits which names are collected, before any sorting: with room for two, A and B
// fill the table, C is dropped despite its 300, and A's later 15 is still added to make 25.
TEST_F(Standings, MonthlyStandingsKeepTheExchangeSortTieOrderAndTheCapacity) {
  const StandingsCase cases[] = {
      {"equal totals change places",
       {{"A", 20}, {"B", 10}, {"C", 20}, {"D", 30}},
       100,
       {{"D", 30, 1}, {"C", 20, 1}, {"A", 20, 1}, {"B", 10, 1}}},
      {"B C A", {{"A", 10}, {"B", 20}, {"C", 20}}, 100, {{"B", 20, 1}, {"C", 20, 1}, {"A", 10, 1}}},
      {"three games",
       {{"A", 100}, {"B", 50}, {"A", 120}, {"A", 30}},
       100,
       {{"A", 250, 3}, {"B", 50, 1}}},
      {"capacity two",
       {{"A", 10}, {"B", 20}, {"C", 300}, {"A", 15}},
       2,
       {{"A", 25, 2}, {"B", 20, 1}}},
  };
  for (const StandingsCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(log_path());
    // The three Z plays score 500, more than any expected total, so a month or year wrongly let in
    // would show at the top.
    append_raw(raw_play_record("Z", date(2025, 8, 31), 500, 10));  // the month before
    append_raw(raw_play_record("Z", date(2024, 9, 10), 500, 10));  // the same month a year ago
    int day = 1;
    for (const auto& [name, score] : c.plays) {
      append_raw(raw_play_record(name, date(2025, 9, day++), score, 10));
    }
    append_raw(raw_play_record("Z", date(2025, 10, 1), 500, 10));  // the month after

    // Stale rows and a count of -1 reveal any entry or count that the call leaves unwritten.
    std::vector<TStandingEntry> entries(c.capacity, TStandingEntry{"stale", 9, 9});
    int32_t count = -1;
    tracker_.GetMonthlyStandings(9, 2025, entries, count);
    ASSERT_EQ(count, static_cast<int32_t>(c.expected.size()));
    std::vector<TStandingEntry> expected = c.expected;
    expected.resize(c.capacity);  // entries beyond count are cleared
    EXPECT_EQ(entries, expected);
  }
}

TEST_F(Standings, MissingLogGivesNoStandingsAndClearsTheArray) {
  std::vector<TStandingEntry> entries(5, TStandingEntry{"stale", 1, 1});
  int32_t count = -1;
  tracker_.GetMonthlyStandings(9, 2025, entries, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(entries, std::vector<TStandingEntry>(5));
}

// A day is open only if today is the 21st or later and the day asked for lies ahead in the same
// month and year. Whole days are compared, so 0.9 asked at 0.5 of the same date is not ahead, and
// 1 January is closed on 31 December although it is the next day.
TEST_F(Standings, CanPlayAheadOpensTheRestOfTheMonthFromTheTwentyFirst) {
  struct Case {
    double today;
    double when;
    bool open;
  };
  const Case cases[] = {
      {date(2025, 9, 20), date(2025, 9, 21), false},
      {date(2025, 9, 20), date(2025, 9, 30), false},
      {date(2025, 9, 21), date(2025, 9, 22), true},
      {date(2025, 9, 21), date(2025, 9, 30), true},
      {date(2025, 9, 21), date(2025, 9, 21), false},
      {date(2025, 9, 21), date(2025, 9, 10), false},
      {date(2025, 9, 21), date(2025, 10, 1), false},
      {date(2025, 9, 21), date(2026, 9, 25), false},
      {date(2025, 9, 21) + 0.5, date(2025, 9, 21) + 0.9, false},
      {date(2025, 12, 31), date(2026, 1, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(records::TDailyTracker::DateKey(c.today) + " asks " +
                 records::TDailyTracker::DateKey(c.when));
    today_ = c.today;
    EXPECT_EQ(tracker_.CanPlayAhead(c.when), c.open);
  }
}

TEST_F(Standings, GeneratedLogsGiveTheReferenceStandings) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const auto plays = random_log(seed, 600, seed % 2 ? 150 : 12, 9, 2025);
    write_log(log_path(), plays);
    // The small capacity needs its own comparison, since its result need not be the first five
    // rows of the large one: names that come too late in the file are left out whatever they
    // total.
    for (std::size_t capacity : {std::size_t{100}, std::size_t{5}}) {
      std::vector<TStandingEntry> entries(capacity);
      int32_t count = 0;
      tracker_.GetMonthlyStandings(9, 2025, entries, count);
      int32_t reference_count = 0;
      EXPECT_EQ(
          entries,
          reference::ReferenceTracker(log_path()).standings(9, 2025, capacity, reference_count));
      // The reference count is filled in by the call above, so this check has to follow it.
      EXPECT_EQ(count, reference_count);
    }
  }
}

// The month forms return arrays indexed by day of the month, so slot 0 and the slots past the
// month's end must stay at their defaults.
TEST_F(Standings, MonthAtATimeFormsAgreeWithThePerDayQuestions) {
  int tied_days = 0;  // the generated logs must exercise ties, or the comparison proves little
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Odd seeds give February and even ones December, so day 29 is a real day for seeds 1 and 3
    // but lies past the end for seed 5.
    const int month = seed % 2 ? 2 : 12;
    const int year = seed <= 3 ? 2024 : 2025;  // February of a leap year and of a common one
    const auto plays = random_log(seed, 400, 6, month, year);
    write_log(log_path(), plays);

    const auto winners = tracker_.daily_winners_of_month(month, year);
    const auto played = tracker_.played_days_of_month("P3", month, year);
    EXPECT_EQ(winners[0], DailyWinner{});
    EXPECT_FALSE(played[0]);
    for (int d = 1; d <= 31; ++d) {
      SCOPED_TRACE("day " + std::to_string(d));
      const auto index = static_cast<std::size_t>(d);
      if (d > engine::days_in_month(year, month)) {
        EXPECT_EQ(winners[index], DailyWinner{});
        EXPECT_FALSE(played[index]);
        continue;
      }
      const double day = date(year, month, d);
      DailyWinner expected;
      expected.Text = tracker_.GetDailyWinner(day, expected.Score);
      EXPECT_EQ(winners[index], expected);
      tied_days += expected.Text.ends_with(" players tied");
      EXPECT_EQ(played[index], tracker_.HasPlayed("P3", day));

      // The expected list is built directly from the generated plays: the first seven of that date
      // in file order, with the time of day ignored.
      std::vector<records::DayResult> first;
      for (const RawPlay& play : plays) {
        if (first.size() < 7 &&
            records::TDailyTracker::DateKey(play.when) == records::TDailyTracker::DateKey(day)) {
          first.push_back({play.name, play.score});
        }
      }
      EXPECT_EQ(tracker_.day_results(day, 7), first);
    }
  }
  EXPECT_GT(tied_days, 10);
}

TEST_F(Standings, MonthAtATimeFormsOfAMissingLogAreEmpty) {
  const auto winners = tracker_.daily_winners_of_month(9, 2025);
  for (const DailyWinner& w : winners) EXPECT_EQ(w, DailyWinner{});
  EXPECT_EQ(tracker_.played_days_of_month("Ann", 9, 2025), (std::array<bool, 32>{}));
  EXPECT_TRUE(tracker_.day_results(date(2025, 9, 13), 50).empty());
}

// The two days alternate in the log, so the limit must count matching plays and not records read:
// P49, the fiftieth match, is the 99th record. A limit of 0 means no results, not unlimited ones.
TEST_F(Standings, DayResultsStopsAtTheLimitInFileOrder) {
  for (int i = 0; i < 60; ++i) {
    append_raw(raw_play_record("P" + std::to_string(i), date(2025, 9, 13), i, 10));
    append_raw(raw_play_record("Q" + std::to_string(i), date(2025, 9, 14), i, 10));
  }
  const auto results = tracker_.day_results(date(2025, 9, 13) + 0.5, 50);
  ASSERT_EQ(results.size(), 50u);
  EXPECT_EQ(results.front(), (records::DayResult{"P0", 0}));
  EXPECT_EQ(results.back(), (records::DayResult{"P49", 49}));
  EXPECT_TRUE(tracker_.day_results(date(2025, 9, 13), 0).empty());
}

}  // namespace
}  // namespace records_test
