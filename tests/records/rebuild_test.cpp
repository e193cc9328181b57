// A rebuild runs only the first ten passes of the exchange sorts, over hashed tallies; these tests
// hold it to the procedure done literally (linear searches, full quadratic sorts) on generated
// logs with many players and many equal totals.
#include <gtest/gtest.h>

#include <random>

#include "records/dailyplay.h"
#include "records/exchange_sort.h"
#include "records/record_tables.h"
#include "tests/records/records_fixture.h"

namespace records_test {
namespace {

using records::TAllTimeRecords;

struct Entry {
  int Total;
  int id;  // the first-appearance position, to see where equal totals end up
  bool operator==(const Entry&) const = default;
};

template <class T>
void literal_exchange_sort(std::vector<T>& v) {
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      if (v[j].Total > v[i].Total) std::swap(v[i], v[j]);
    }
  }
}

TEST(ExchangeSort, TheFirstTenPassesPlaceTheFirstTenAsTheWholeSortDoes) {
  std::mt19937 gen(7);
  for (int round = 0; round < 300; ++round) {
    const int n = std::uniform_int_distribution<int>(0, 400)(gen);
    const int distinct = std::uniform_int_distribution<int>(1, 12)(gen);
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
      entries.push_back({std::uniform_int_distribution<int>(0, distinct)(gen) * 30, i});
    }
    std::vector<Entry> literal = entries;
    literal_exchange_sort(literal);
    std::vector<Entry> fast = entries;
    records::exchange_sort_by_total(fast, 10);
    const std::size_t kept = std::min<std::size_t>(10, entries.size());
    ASSERT_EQ(std::vector<Entry>(fast.begin(), fast.begin() + kept),
              std::vector<Entry>(literal.begin(), literal.begin() + kept))
        << "round " << round;
    records::exchange_sort_by_total(fast, entries.size());
    ASSERT_EQ(fast, literal) << "round " << round;
  }
}

// RebuildRecords done exactly as described.
TAllTimeRecords literal_rebuild(const std::vector<RawPlay>& plays) {
  struct Life {
    std::string Name;
    int32_t Total, Games;
  };
  struct Month {
    std::string Name;
    int Month, Year;
    int32_t Total;
  };
  TAllTimeRecords r;
  std::vector<Life> life;
  std::vector<Month> months;
  for (const RawPlay& play : plays) {
    records::enter_best_day(r, play.name, play.score, play.when);
    auto l =
        std::find_if(life.begin(), life.end(), [&](const Life& e) { return e.Name == play.name; });
    if (l != life.end()) {
      l->Total += play.score, l->Games += 1;
    } else {
      life.push_back({play.name, play.score, 1});
    }
    const engine::Ymd ymd = engine::DecodeDate(play.when);
    auto m = std::find_if(months.begin(), months.end(), [&](const Month& e) {
      return e.Name == play.name && e.Month == ymd.month && e.Year == ymd.year;
    });
    if (m != months.end()) {
      m->Total += play.score;
    } else {
      months.push_back({play.name, ymd.month, ymd.year, play.score});
    }
  }
  literal_exchange_sort(months);
  for (std::size_t k = 0; k < 10 && k < months.size(); ++k) {
    r.MonthNames[k] = months[k].Name;
    r.MonthTotals[k] = months[k].Total;
    r.MonthDates[k] = engine::EncodeDate(months[k].Year, months[k].Month, 1);
  }
  literal_exchange_sort(life);
  for (std::size_t k = 0; k < 10 && k < life.size(); ++k) {
    r.LifeNames[k] = life[k].Name;
    r.LifeTotals[k] = life[k].Total;
    r.LifeGames[k] = life[k].Games;
  }
  return r;
}

using Rebuild = RecordsTest;

TEST_F(Rebuild, GivesTheLiteralProcedureOnGeneratedLogs) {
  struct Case {
    std::size_t length;
    int names;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {9, 3}, {300, 4}, {3000, 40}, {5000, 900}};
  uint32_t seed = 100;
  for (const Case& c : cases) {
    for (int round = 0; round < 3; ++round, ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      const auto plays = random_log(seed, c.length, c.names, 6, 2025);
      write_log(log_path(), plays);
      tracker_.RebuildRecords();
      TAllTimeRecords rebuilt;
      tracker_.LoadRecords(rebuilt);
      EXPECT_EQ(rebuilt, literal_rebuild(plays));
    }
  }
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
  for (const RawPlay& play : plays) tracker_.RecordGame(play.name, play.score, play.when, 10);
  const Bytes updated = read_file(records_path());
  tracker_.RebuildRecords();
  EXPECT_EQ(read_file(records_path()), updated);
}

}  // namespace
}  // namespace records_test
