// The scans behind the screens test raw date bits against intervals, compare names as words, and
// tally through hash tables, one pass for several questions. These tests hold every one of them
// to the reference procedures (tests/support/records: every record decoded, dates compared by
// their "mm-dd-yyyy" texts, linear searches, full exchange sorts) on generated logs made to trip
// them: many equal
// scores and totals, names that differ only in letter case or in their 40th character, length
// bytes above 40, bytes after the name that are not zero, times of day, the same month of other
// years, dates around day 0 and values that are no date, logs longer than a read block and a torn
// last record.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "engine/calendar_date.h"
#include "records/byte_order.h"
#include "records/dailyplay.h"
#include "records/date_filter.h"
#include "records/exchange_sort.h"
#include "records/name_key.h"
#include "records/play_log.h"
#include "records/record_tables.h"
#include "tests/records/records_fixture.h"
#include "tests/support/records/reference_tracker.h"
#include "tests/support/records/tracker_steps.h"

namespace records_test {
namespace {

using records::DailyWinner;
using records::DayResult;
using records::TAllTimeRecords;
using records::TStandingEntry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const std::string kLongA = std::string(39, 'q') + "A";  // 40 characters
const std::string kLongB = std::string(39, 'q') + "B";  // differs from kLongA only at the end

using reference::Play;
using reference::ReferenceTracker;

std::string key_of(double date) { return engine::format_mm_dd_yyyy(date); }

bool in_month(double date, int month, int year) {
  const engine::Ymd ymd = engine::decode_date(date);
  return ymd.month == month && ymd.year == year;
}

// --- generated logs ---

struct LogShape {
  const char* label;  // the test case's name
  uint32_t seed;
  std::size_t length;
  bool hostile;  // damaged length bytes, garbage after names, values that are no date, torn tail
};

const std::vector<std::string>& pool() {
  static const std::vector<std::string> names = {"Ann", "ann", "ANN",  "Ann ", "Bob", "bob",
                                                 "Cy",  "",    kLongA, kLongB, "Zed", "Di"};
  return names;
}

// Days around the tournament's month (September 2025), the same month of other years, and
// December 1899 to January 1900, where day values change sign.
double pick_date(std::mt19937& gen, bool hostile) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  static const double kOdd[] = {kNaN, kInf, -kInf, 1e300,     -1e300,    -0.0,      -0.5,
                                -1.0, -1.5, 0.999, 2958465.5, 2958466.0, -693593.5, -693594.0};
  static const double kFractions[] = {0.0, 0.0, 0.0, 0.25, 0.5, 0.999};
  const double fraction = kFractions[pick(0, 5)];
  switch (pick(0, 11)) {
    case 0:
      return engine::encode_date(2025, 8, pick(28, 31)) + fraction;
    case 1:
      return engine::encode_date(2025, 10, pick(1, 3)) + fraction;
    case 2:
      return engine::encode_date(pick(2023, 2027), 9, pick(1, 30)) + fraction;
    case 3: {
      const double day = pick(-32, 33);  // December 1899 to early February 1900
      return day < 0 ? day - fraction : day + fraction;
    }
    case 4:
      if (hostile) return kOdd[pick(0, static_cast<int>(std::size(kOdd)) - 1)];
      [[fallthrough]];
    default:
      return engine::encode_date(2025, 9, pick(1, 30)) + fraction;
  }
}

Bytes make_log(const LogShape& setup) {
  std::mt19937 gen(setup.seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  static const int32_t kScores[] = {0, 90, 90, 150, 150, 150, 180, 300};
  Bytes log;
  for (std::size_t i = 0; i < setup.length; ++i) {
    const std::string& name = pool()[static_cast<std::size_t>(pick(0, 11))];
    int32_t score = kScores[pick(0, 7)];
    if (setup.hostile && pick(0, 30) == 0) {
      static const int32_t kOddScores[] = {-5, INT32_MAX, INT32_MIN, 1};
      score = kOddScores[pick(0, 3)];
    }
    Bytes record = raw_play_record(name, pick_date(gen, setup.hostile), score, pick(1, 10));
    if (setup.hostile) {
      // Bytes after the name and in the padding carry no meaning.
      for (std::size_t b = 1 + name.size(); b < 48; ++b) {
        if (pick(0, 3) == 0) record[b] = static_cast<uint8_t>(pick(0, 255));
      }
      // A length byte above 40 reads as 40.
      if (name.size() == 40 && pick(0, 2) == 0) record[0] = static_cast<uint8_t>(pick(41, 255));
    }
    log.insert(log.end(), record.begin(), record.end());
  }
  if (setup.hostile) log.insert(log.end(), 37, 0x5A);  // a torn last record
  return log;
}

const LogShape kLogs[] = {
    {"Empty", 1, 0, false},         {"OneRecord", 2, 1, false},
    {"SixtyRecords", 3, 60, false}, {"HostileUnderABlock", 4, 700, true},
    {"TwoBlocks", 5, 9000, false},  {"HostileTwoBlocks", 6, 9000, true},
};

// The names a caller may ask about: every stored name, names nobody has, and names longer than
// a field, which are cut to 40 characters as every comparison does.
std::vector<std::string> asked_names() {
  std::vector<std::string> names = pool();
  names.push_back("Nobody here");
  names.push_back(kLongA + "tail");
  names.push_back("an");
  return names;
}

std::vector<double> asked_dates() {
  std::vector<double> dates;
  for (int d = 1; d <= 30; ++d) dates.push_back(engine::encode_date(2025, 9, d));
  for (const double d : {-33.0, -31.0, -30.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0, 31.0, 33.0}) {
    dates.push_back(d);
  }
  dates.push_back(engine::encode_date(2025, 9, 13) + 0.75);
  dates.push_back(engine::encode_date(2024, 9, 13));
  dates.push_back(kNaN);
  dates.push_back(kInf);
  dates.push_back(-1e300);
  return dates;
}

struct AskedMonth {
  int month, year;
};

const AskedMonth kMonths[] = {{9, 2025}, {8, 2025},  {10, 2025}, {9, 2024},  {12, 1899},
                              {1, 1900}, {2, 1900},  {0, 0},     {13, 2025}, {9, 0},
                              {0, 2025}, {12, 9999}, {1, 1},     {9, 10000}};

TEST(DateFilter, MatchesExactlyTheValuesDecodeDatePutsOnTheDayOrMonth) {
  std::vector<double> values = {kNaN, kInf, -kInf, 1e300, -1e300, 0.0, -0.0};
  for (const double day : {-693594.0, -693593.0, -33.0, -31.0, -30.0, -29.0, -1.0, 0.0, 1.0, 2.0,
                           31.0, 32.0, 45900.0, 45930.0, 2958465.0, 2958466.0}) {
    for (const double v : {day, day + 0.5, day - 0.5, std::nextafter(day, -kInf),
                           std::nextafter(day, kInf), day + 0.999999}) {
      values.push_back(v);
    }
  }
  for (const double day : values) {
    SCOPED_TRACE("asked day " + std::to_string(day));
    const records::DateFilter filter = records::DateFilter::of_day(day);
    for (const double v : values) {
      ASSERT_EQ(filter.matches(v), key_of(v) == key_of(day)) << "value " << v;
    }
  }
  for (const AskedMonth& m : kMonths) {
    SCOPED_TRACE("month " + std::to_string(m.month) + "/" + std::to_string(m.year));
    const records::DateFilter filter = records::DateFilter::of_month(m.month, m.year);
    for (const double v : values) {
      ASSERT_EQ(filter.matches(v), in_month(v, m.month, m.year)) << "value " << v;
    }
  }
}

TEST(NameKey, KeysAreEqualExactlyWhenTheStoredNamesAre) {
  std::mt19937 gen(11);
  auto byte = [&] { return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(gen)); };
  std::vector<Bytes> fields;
  for (int i = 0; i < 400; ++i) {
    Bytes field(41);
    for (uint8_t& b : field) b = byte();
    // Few distinct lengths and contents, so that equal names are common.
    field[0] = static_cast<uint8_t>(std::vector<int>{0, 1, 7, 8, 9, 39, 40, 41, 255}[byte() % 9]);
    for (std::size_t k = 1; k <= 40; ++k) {
      if (byte() % 4 != 0) field[k] = static_cast<uint8_t>('a' + byte() % 2);
    }
    fields.push_back(field);
  }
  for (const Bytes& a : fields) {
    const records::NameKey key = records::name_key_of_field(a.data());
    const std::string_view name = records::get_name_view(a.data());
    ASSERT_EQ(records::name_of(key), name);
    ASSERT_EQ(records::name_key_of(name), key);
    for (const Bytes& b : fields) {
      ASSERT_EQ(key == records::name_key_of_field(b.data()),
                name == records::get_name_view(b.data()));
    }
  }
}

TEST(ExchangeSort, PassesOverTotalsPlaceTheFirstTenAsTheWholeSortDoes) {
  struct Entry {
    int32_t Total;
    uint32_t id;
    bool operator==(const Entry&) const = default;
  };
  std::mt19937 gen(5);
  for (int round = 0; round < 400; ++round) {
    const int n = std::uniform_int_distribution<int>(0, round < 300 ? 60 : 3000)(gen);
    const int distinct = std::uniform_int_distribution<int>(1, 20)(gen);
    std::vector<Entry> reference;
    std::vector<int32_t> totals;
    std::vector<uint32_t> ids;
    for (int i = 0; i < n; ++i) {
      const int32_t total = std::uniform_int_distribution<int32_t>(-2, distinct)(gen) * 30;
      reference.push_back({total, static_cast<uint32_t>(i)});
      totals.push_back(total);
      ids.push_back(static_cast<uint32_t>(i));
    }
    reference::exchange_sort(reference);
    records::exchange_sort_totals(totals, ids, 10);
    for (std::size_t k = 0; k < std::min<std::size_t>(10, reference.size()); ++k) {
      ASSERT_EQ((Entry{totals[k], ids[k]}), reference[k]) << "round " << round << " place " << k;
    }
    // All passes sort the whole array exactly as the whole sort does.
    records::exchange_sort_totals(totals, ids, totals.size());
    for (std::size_t k = 0; k < reference.size(); ++k) {
      ASSERT_EQ((Entry{totals[k], ids[k]}), reference[k]) << "round " << round << " place " << k;
    }
  }
}

// One generated log, written to the tracker's directory and decoded for the reference.
class Equivalence : public RecordsTest, public ::testing::WithParamInterface<LogShape> {
 protected:
  Equivalence() {
    const Bytes bytes = make_log(GetParam());
    write_bytes(log_path(), bytes);
    plays_ = reference::decode_log(bytes);
    reference_ = ReferenceTracker(plays_);
  }
  std::vector<Play> plays_;
  ReferenceTracker reference_{std::vector<Play>{}};
};

// Test names and failure messages show the log by its label.
void PrintTo(const LogShape& shape, std::ostream* out) { *out << shape.label; }

INSTANTIATE_TEST_SUITE_P(Logs, Equivalence, ::testing::ValuesIn(kLogs),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_P(Equivalence, DayQuestionsGiveTheReferenceAnswers) {
  for (const double day : asked_dates()) {
    SCOPED_TRACE("date " + std::to_string(day));
    int32_t score = -1;
    const std::string text = tracker_.GetDailyWinner(day, score);
    EXPECT_EQ((DailyWinner{text, score}), reference_.winner(day));
    for (const std::size_t limit : {0, 1, 3, 50, 100000}) {
      EXPECT_EQ(tracker_.day_results(day, limit), reference_.day_results(day, limit));
    }
    for (const std::string& name : asked_names()) {
      EXPECT_EQ(tracker_.HasPlayed(name, day), reference_.HasPlayed(name, day)) << name;
    }
  }
}

TEST_P(Equivalence, NameAndMonthQuestionsGiveTheReferenceAnswers) {
  for (const std::string& name : asked_names()) {
    SCOPED_TRACE("name '" + name + "'");
    int32_t total = -1, games = -1;
    tracker_.GetLifetimeTotals(name, total, games);
    EXPECT_EQ(std::make_pair(total, games), reference_.lifetime(name));
  }
  for (const AskedMonth& m : kMonths) {
    SCOPED_TRACE("month " + std::to_string(m.month) + "/" + std::to_string(m.year));
    // A month page: played days and winners, on their own and from one pass.
    const bool real_month = m.month >= 1 && m.month <= 12 && m.year >= 1 && m.year <= 9999;
    const int days = real_month ? engine::days_in_month(m.year, m.month) : 0;
    std::array<DailyWinner, 32> winners{};
    for (int d = 1; d <= days; ++d) {
      winners[static_cast<std::size_t>(d)] =
          reference_.winner(engine::encode_date(m.year, m.month, d));
    }
    EXPECT_EQ(tracker_.daily_winners_of_month(m.month, m.year), winners);
    for (const std::string& name : asked_names()) {
      SCOPED_TRACE("name '" + name + "'");
      EXPECT_EQ(tracker_.GetMonthTotal(name, m.month, m.year),
                reference_.month_total(name, m.month, m.year));
      std::array<bool, 32> played{};
      for (int d = 1; d <= days; ++d) {
        played[static_cast<std::size_t>(d)] =
            reference_.HasPlayed(name, engine::encode_date(m.year, m.month, d));
      }
      EXPECT_EQ(tracker_.played_days_of_month(name, m.month, m.year), played);
      const records::MonthDays both =
          tracker_.played_days_and_winners_of_month(name, m.month, m.year);
      EXPECT_EQ(both.Played, played);
      EXPECT_EQ(both.Winners, winners);
    }
  }
}

TEST_P(Equivalence, StandingsGiveTheReferenceTieOrderAndCapacity) {
  std::vector<records::MonthStandings> several;
  std::vector<std::vector<TStandingEntry>> expected;
  std::vector<int32_t> expected_counts;
  for (const std::size_t capacity : {0, 1, 2, 5, 100, 1000}) {
    for (const AskedMonth& m : kMonths) {
      SCOPED_TRACE("capacity " + std::to_string(capacity) + ", month " + std::to_string(m.month) +
                   "/" + std::to_string(m.year));
      int32_t reference_count = -1;
      const auto reference = reference_.standings(m.month, m.year, capacity, reference_count);
      std::vector<TStandingEntry> entries(capacity, TStandingEntry{"stale", 9, 9});
      int32_t count = -1;
      tracker_.GetMonthlyStandings(m.month, m.year, entries, count);
      EXPECT_EQ(count, reference_count);
      EXPECT_EQ(entries, reference);

      several.push_back(
          {m.month, m.year, std::vector<TStandingEntry>(capacity, {"old", 1, 1}), -1});
      expected.push_back(reference);
      expected_counts.push_back(reference_count);
    }
  }
  // Every month of the list at once, from one pass, the same month more than once among them.
  tracker_.get_monthly_standings_of_months(several);
  for (std::size_t k = 0; k < several.size(); ++k) {
    SCOPED_TRACE("month list entry " + std::to_string(k));
    EXPECT_EQ(several[k].Count, expected_counts[k]);
    EXPECT_EQ(several[k].Entries, expected[k]);
  }
}

TEST_P(Equivalence, RebuildWritesTheReferenceRecordsFile) {
  const TAllTimeRecords reference = reference_.rebuild();
  tracker_.RebuildRecords();
  const auto expected = records::encode_all_time_records(reference);
  EXPECT_EQ(read_bytes(records_path()), Bytes(expected.begin(), expected.end()));

  // The tally fed names as strings (as the maintenance commands do) agrees with the one fed
  // raw records.
  records::RecordsTally by_name;
  for (const Play& p : plays_) by_name.add(p.name, p.score, p.date);
  EXPECT_EQ(by_name.finish(), reference);
}

using Updates = RecordsTest;

TEST_F(Updates, GameByGameUpdatesWriteTheReferenceRecordsFile) {
  // Names of at most 40 characters, as games are saved; totals that tie again and again.
  std::mt19937 gen(21);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  static const int32_t kScores[] = {0, 30, 30, 60, 90, 90, 120};
  TAllTimeRecords reference;
  std::vector<Play> log;
  for (int game = 0; game < 250; ++game) {
    SCOPED_TRACE("game " + std::to_string(game));
    const std::string name = pool()[static_cast<std::size_t>(pick(0, 11))];
    const int32_t score = kScores[pick(0, 6)];
    const double date = pick_date(gen, false);
    // RecordPlay then UpdateRecords, one step each. (record_game may rebuild instead, when it
    // cannot tell that the records file holds the log's last game.)
    records::TrackerSteps::RecordPlay(tracker_, name, score, date, 10);
    records::TrackerSteps::UpdateRecords(tracker_, name, score, date);
    log.push_back(Play{name, date, score, key_of(date)});
    ReferenceTracker(log).update(reference, name, score, date);
    const auto expected = records::encode_all_time_records(reference);
    ASSERT_EQ(read_bytes(records_path()), Bytes(expected.begin(), expected.end()));
  }
  // UpdateRecords alone, for a game the log already holds, reads the same totals.
  records::TrackerSteps::UpdateRecords(tracker_, log.back().name, log.back().score,
                                       log.back().date);
  ReferenceTracker(log).update(reference, log.back().name, log.back().score, log.back().date);
  const auto expected = records::encode_all_time_records(reference);
  EXPECT_EQ(read_bytes(records_path()), Bytes(expected.begin(), expected.end()));
}

TEST_F(Updates, BackwardAndForwardScansSeeTheSameWholeRecords) {
  // Lengths around the read block, with and without a torn tail.
  for (const std::size_t n : {records::kScanBlockRecords - 1, records::kScanBlockRecords,
                              records::kScanBlockRecords + 1, 2 * records::kScanBlockRecords + 5}) {
    for (const std::size_t torn : {0, 1, 63}) {
      SCOPED_TRACE(std::to_string(n) + " records, " + std::to_string(torn) + " torn bytes");
      Bytes log;
      for (std::size_t i = 0; i < n; ++i) {
        const Bytes r = raw_play_record("P" + std::to_string(i % 13),
                                        date(2025, 9, static_cast<int>(1 + i % 30)),
                                        static_cast<int32_t>(i), 10);
        log.insert(log.end(), r.begin(), r.end());
      }
      log.insert(log.end(), torn, 0x77);
      write_bytes(log_path(), log);
      const base::FileHandle file = records::open_log_for_reading(tracker_);
      std::vector<int32_t> forward, backward;
      records::scan_play_log_blocks(file, [&](const uint8_t* block, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
          forward.push_back(records::raw_score(block + 64 * i));
        return true;
      });
      std::vector<std::vector<int32_t>> blocks;
      records::scan_play_log_backward(file, [&](const uint8_t* block, std::size_t count) {
        blocks.emplace_back();
        for (std::size_t i = 0; i < count; ++i)
          blocks.back().push_back(records::raw_score(block + 64 * i));
        return true;
      });
      for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
        backward.insert(backward.end(), b->begin(), b->end());
      }
      std::vector<int32_t> expected(n);
      for (std::size_t i = 0; i < n; ++i) expected[i] = static_cast<int32_t>(i);
      EXPECT_EQ(forward, expected);
      EXPECT_EQ(backward, expected);
      // The last record is found by the backward search, the first one too.
      EXPECT_TRUE(tracker_.HasPlayed("P" + std::to_string((n - 1) % 13),
                                     date(2025, 9, static_cast<int>(1 + (n - 1) % 30))));
      EXPECT_TRUE(tracker_.HasPlayed("P0", date(2025, 9, 1)));
    }
  }
}

}  // namespace
}  // namespace records_test
