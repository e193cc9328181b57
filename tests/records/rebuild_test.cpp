// A rebuild runs only the first ten passes of the exchange sorts, over hashed tallies; these tests
// hold it to the reference rebuild (linear searches, full quadratic sorts) on generated logs with
// many players and many equal totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>

#include "records/dailyplay.h"
#include "records/exchange_sort.h"
#include "records/record_tables.h"
#include "tests/records/records_fixture.h"
#include "tests/support/records/reference_tracker.h"

namespace records_test {
namespace {

using records::TAllTimeRecords;

struct Entry {
  int Total;
  int id;  // the first-appearance position, to see where equal totals end up
  bool operator==(const Entry&) const = default;
};

TEST(ExchangeSort, TheFirstTenPassesPlaceTheFirstTenAsTheWholeSortDoes) {
  std::mt19937 gen(7);
  for (int round = 0; round < 300; ++round) {
    const int n = std::uniform_int_distribution<int>(0, 400)(gen);
    const int distinct = std::uniform_int_distribution<int>(1, 12)(gen);
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
      entries.push_back({std::uniform_int_distribution<int>(0, distinct)(gen) * 30, i});
    }
    std::vector<Entry> reference = entries;
    reference::exchange_sort(reference);
    std::vector<Entry> fast = entries;
    records::exchange_sort_by_total(fast, 10);
    const std::size_t kept = std::min<std::size_t>(10, entries.size());
    ASSERT_EQ(std::vector<Entry>(fast.begin(), fast.begin() + kept),
              std::vector<Entry>(reference.begin(), reference.begin() + kept))
        << "round " << round;
    records::exchange_sort_by_total(fast, entries.size());
    ASSERT_EQ(fast, reference) << "round " << round;
    // The first ten places come out the same from the entries whose totals are at or above the
    // tenth largest alone, kept in their order: a rebuild sorts only those.
    if (!entries.empty()) {
      std::vector<int> totals;
      for (const Entry& e : entries) totals.push_back(e.Total);
      std::sort(totals.begin(), totals.end(), std::greater<>());
      std::vector<Entry> leading;
      std::copy_if(entries.begin(), entries.end(), std::back_inserter(leading),
                   [&](const Entry& e) { return e.Total >= totals[kept - 1]; });
      records::exchange_sort_by_total(leading, 10);
      ASSERT_EQ(std::vector<Entry>(leading.begin(), leading.begin() + kept),
                std::vector<Entry>(reference.begin(), reference.begin() + kept))
          << "round " << round;
    }
  }
}

class Rebuild : public RecordsTest {
 protected:
  // Writes the log, rebuilds the records file and holds it to the reference rebuild of the log.
  void expect_reference_rebuild(const std::vector<RawPlay>& plays) {
    write_log(log_path(), plays);
    tracker_.RebuildRecords();
    TAllTimeRecords rebuilt;
    tracker_.LoadRecords(rebuilt);
    EXPECT_EQ(rebuilt, reference::ReferenceTracker(log_path()).rebuild());
  }
};

TEST_F(Rebuild, GivesTheReferenceRebuildOnGeneratedLogs) {
  struct Case {
    std::size_t length;
    int names;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {9, 3}, {300, 4}, {3000, 40}, {5000, 900}};
  uint32_t seed = 100;
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round, ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      expect_reference_rebuild(random_log(seed, c.length, c.names, 6, 2025));
    }
  }
}

TEST_F(Rebuild, MonthsInAnyOrderGiveTheReferenceRebuild) {
  // Imported histories: each player's months newest first, two games a month, then shuffled
  // among players, with enough player-months (3,600) that the month index grows several times.
  std::vector<RawPlay> plays;
  for (int player = 0; player < 60; ++player) {
    for (int back = 0; back < 60; ++back) {
      const int month = 1 + (120 - back) % 12, year = 2010 + (120 - back) / 12;
      for (const int day : {1 + player % 28, 28}) {
        plays.push_back({"P" + std::to_string(player), date(year, month, day),
                         30 * ((player * 7 + back * 3 + day) % 11)});
      }
    }
  }
  for (const uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<RawPlay> shuffled = plays;
    if (seed == 2) std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    expect_reference_rebuild(shuffled);
  }
}

TEST_F(Rebuild, EqualMonthTotalsRankByTheirFirstGamesWhateverTheOrderOfMonths) {
  // Games older than their player's latest month, among games in playing order: Ann's January
  // tally starts after her February one but before Bob's January one, and her second February
  // game joins the February tally made before it.
  const std::vector<RawPlay> plays = {
      {"Ann", date(2025, 2, 3), 60},   {"Ann", date(2025, 1, 30), 120},
      {"Bob", date(2025, 1, 31), 120}, {"Ann", date(2025, 3, 1), 120},
      {"Ann", date(2025, 2, 27), 60},  {"Cy", date(2025, 3, 2), 120},
      {"Bob", date(2024, 12, 5), 120},
  };
  write_log(log_path(), plays);
  tracker_.RebuildRecords();
  TAllTimeRecords rebuilt;
  tracker_.LoadRecords(rebuilt);
  EXPECT_EQ(rebuilt, reference::ReferenceTracker(log_path()).rebuild());
  const std::vector<std::string> names(rebuilt.MonthNames.begin(), rebuilt.MonthNames.begin() + 6);
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Ann", "Bob", "Ann", "Cy", "Bob"}));
  const std::vector<double> months(rebuilt.MonthDates.begin(), rebuilt.MonthDates.begin() + 6);
  EXPECT_EQ(months, (std::vector<double>{date(2025, 2, 1), date(2025, 1, 1), date(2025, 1, 1),
                                         date(2025, 3, 1), date(2025, 3, 1), date(2024, 12, 1)}));
}

TEST_F(Rebuild, EqualsGameByGameUpdatesWhenNoTotalsTie) {
  // Distinct powers of two as scores make every total of a different set of games different.
  std::vector<RawPlay> plays;
  std::mt19937 gen(3);
  for (int i = 0; i < 30; ++i) {
    const int player = std::uniform_int_distribution<int>(1, 14)(gen);
    const int month = std::uniform_int_distribution<int>(1, 3)(gen);
    plays.push_back({"P" + std::to_string(player), date(2025, month, 1 + i % 28), 1 << i});
  }
  for (const RawPlay& play : plays) tracker_.record_game(play.name, play.score, play.when, 10);
  const Bytes updated = read_bytes(records_path());
  tracker_.RebuildRecords();
  EXPECT_EQ(read_bytes(records_path()), updated);
}

}  // namespace
}  // namespace records_test
