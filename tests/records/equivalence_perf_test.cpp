// The scans behind the screens test raw date bits against intervals, compare names as words, and
// tally through hash tables, one pass for several questions. These tests hold every one of them
// to the procedures done literally (every record decoded, dates compared by their "mm-dd-yyyy"
// texts, linear searches, full exchange sorts) on generated logs made to trip them: many equal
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

namespace records_test {
namespace {

using records::DailyWinner;
using records::DayResult;
using records::TAllTimeRecords;
using records::TStandingEntry;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Both names are needed at full length: a comparison that stopped after 39 characters would take
// two players for one.
const std::string kLongA = std::string(39, 'q') + "A";  // 40 characters
const std::string kLongB = std::string(39, 'q') + "B";  // differs from kLongA only at the end

// --- the literal procedures, over records decoded one by one ---

struct Play {
  std::string name;  // the first min(length byte, 40) bytes of the field
  double date = 0;
  int32_t score = 0;
  std::string key;  // DateKey of date
};

// Adds modulo 2^32, because the generated logs hold INT32_MAX and INT32_MIN and a plain signed
// overflow would be undefined. INT32_MAX plus 1 gives INT32_MIN here, and the totals under test
// have to wrap in the same way.
int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Two values count as the same day when their texts are equal. This also settles values that are
// no date: they belong together if FormatMmDdYyyy writes the same text for them.
std::string key_of(double date) { return engine::FormatMmDdYyyy(date); }

// The decoded fields are compared as they come, with no range check on the month asked for. Asking
// for month 13 is therefore allowed here and gives false for any value that does not decode to it.
bool in_month(double date, int month, int year) {
  const engine::Ymd ymd = engine::DecodeDate(date);
  return ymd.month == month && ymd.year == year;
}

// Applied to names passed in by a caller, since stored names are already limited to 40 bytes. It
// makes kLongA + "tail" equal to kLongA and leaves shorter names as they are.
std::string cut(std::string_view name) { return std::string(name.substr(0, 40)); }

// Reads records of 64 bytes: the length byte at 0, the name from 1, the date at 48 and the score
// at 56, both with their lowest byte first. This is written out by hand so that an error in the
// production decoding cannot hide in the expected values too.
std::vector<Play> decode_all(const Bytes& log) {
  std::vector<Play> plays;
  // The test against at + 64 drops a torn tail. With 700 records and 37 extra bytes the size is
  // 44837; at 44800 a whole record would need 44864, so the loop ends after 700.
  for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
    Play p;
    // A length byte of 255 is read as 40, which keeps the copy inside the name field.
    const std::size_t length = std::min<std::size_t>(log[at], 40);
    p.name.assign(reinterpret_cast<const char*>(&log[at + 1]), length);
    uint64_t bits = 0;
    uint32_t score = 0;
    // Each byte is widened to 64 bits before the shift, as shifting an int by 32 or more would be
    // undefined. Building the value by shifts also makes it independent of the machine's own byte
    // order.
    for (int i = 0; i < 8; ++i) bits |= uint64_t{log[at + 48 + i]} << (8 * i);
    for (int i = 0; i < 4; ++i) score |= uint32_t{log[at + 56 + i]} << (8 * i);
    // The bits are taken over unchanged, so NaN, the infinities and -0.0 arrive exactly as the log
    // holds them.
    p.date = std::bit_cast<double>(bits);
    p.score = static_cast<int32_t>(score);
    // The text is made once for each record because the literal procedures walk the same log again
    // for every date and name asked.
    p.key = key_of(p.date);
    plays.push_back(std::move(p));
  }
  return plays;
}

// Names are compared byte for byte, so "Ann", "ann" and "Ann " are three players. The date asked
// for is reduced to its text first, which makes its time of day irrelevant.
bool literal_has_played(const std::vector<Play>& log, std::string_view name, double date) {
  const std::string wanted = key_of(date);
  for (const Play& p : log) {
    if (p.name == cut(name) && p.key == wanted) return true;
  }
  return false;
}

// Follows the games of one day in log order, and the text depends on that order. Scores 90, 150,
// 150, 150 give the first name, then the second, then "2 players tied", then "3 players tied".
// Games are counted, not people: the same name with the same score twice is also a tie.
DailyWinner literal_winner(const std::vector<Play>& log, double date) {
  DailyWinner w;
  bool seen = false;
  int ties = 0;
  const std::string wanted = key_of(date);
  for (const Play& p : log) {
    if (p.key != wanted) continue;
    // The first game of the day is accepted whatever its score, so a day whose one score is -5
    // still has a winner. A higher score later on discards the tie count gathered so far.
    if (!seen || p.score > w.Score) {
      seen = true, w.Score = p.score, w.Text = p.name, ties = 1;
    } else if (p.score == w.Score) {
      w.Text = std::to_string(++ties) + " players tied";
    }
  }
  return w;
}

// This sort is not stable, and the order it leaves among equal totals is what the faster code has
// to reproduce. For A 90, B 90, C 150 the first pass swaps A with C, giving C, B, A: B now stands
// before A although A came first. Replacing it with std::sort or std::stable_sort would change the
// expected results.
template <class T>
void literal_exchange_sort(std::vector<T>& v) {
  // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty vector.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      // The comparison is strict: equal totals are not swapped with each other, and their order
      // changes only through swaps with larger ones.
      if (v[j].Total > v[i].Total) std::swap(v[i], v[j]);
    }
  }
}

// Room is given to names in order of first appearance, not by total. With capacity 2 and the games
// Ann 90, Bob 150, Cy 300, Ann 90 the result is Ann 180, Bob 150: Cy finds no room, while Ann,
// already listed, goes on collecting.
std::vector<TStandingEntry> literal_standings(const std::vector<Play>& log, int month, int year,
                                              std::size_t capacity, int32_t& count) {
  std::vector<TStandingEntry> found;
  for (const Play& p : log) {
    if (!in_month(p.date, month, year)) continue;
    auto e = std::find_if(found.begin(), found.end(),
                          [&](const TStandingEntry& x) { return x.Name == p.name; });
    if (e != found.end()) {
      e->Total = add32(e->Total, p.score), e->Days = add32(e->Days, 1);
    } else if (found.size() < capacity) {
      found.push_back({p.name, p.score, 1});
    }
  }
  literal_exchange_sort(found);
  // The count is taken before the resize, which fills the unused places with default entries.
  // Callers must therefore see those places cleared, not left as they were.
  count = static_cast<int32_t>(found.size());
  found.resize(capacity);
  return found;
}

// The games stay in log order, and a player with two games that day appears twice. The limit is
// checked before anything is added, so a limit of 0 gives an empty list.
std::vector<DayResult> literal_day_results(const std::vector<Play>& log, double date,
                                           std::size_t limit) {
  std::vector<DayResult> results;
  const std::string wanted = key_of(date);
  for (const Play& p : log) {
    if (results.size() >= limit) break;
    if (p.key == wanted) results.push_back({p.name, p.score});
  }
  return results;
}

int32_t literal_month_total(const std::vector<Play>& log, std::string_view name, int month,
                            int year) {
  int32_t total = 0;
  for (const Play& p : log) {
    if (p.name == cut(name) && in_month(p.date, month, year)) total = add32(total, p.score);
  }
  return total;
}

// Total and number of games come from the same walk, and a name without games gives zero for both.
std::pair<int32_t, int32_t> literal_lifetime(const std::vector<Play>& log, std::string_view name) {
  int32_t total = 0, games = 0;
  for (const Play& p : log) {
    if (p.name == cut(name)) total = add32(total, p.score), games = add32(games, 1);
  }
  return {total, games};
}

// Keeps three places in falling order, with the earlier game ahead on equal scores because each
// test is strict. With 150, 120, 90 standing, another 120 fails the first two tests and takes the
// third place. The shifts run from the bottom up; the other way round would copy one entry over
// both places below it.
void literal_best_day(TAllTimeRecords& r, const std::string& name, int32_t score, double date) {
  auto& b = r.BestDays;
  if (score > b[0].Score) {
    b[2] = b[1], b[1] = b[0], b[0] = {name, score, date};
  } else if (score > b[1].Score) {
    b[2] = b[1], b[1] = {name, score, date};
  } else if (score > b[2].Score) {
    b[2] = {name, score, date};
  }
}

// Day and time of day are dropped. A decoded year of 0 means the value is no date, and 0 is stored
// for it instead of asking EncodeDate for such a month.
double first_of_month(double date) {
  const engine::Ymd ymd = engine::DecodeDate(date);
  return ymd.year == 0 ? 0 : engine::EncodeDate(ymd.year, ymd.month, 1);
}

// Collects everything in one walk over the log, then sorts and copies the top ten. Lifetime
// entries are kept per name, month entries per name, month and year, so one player can hold
// several month places. Both lists must enter the sort in order of first appearance, since that
// order decides how ties end up.
TAllTimeRecords literal_rebuild(const std::vector<Play>& log) {
  struct Life {
    std::string Name;
    int32_t Total, Games;
  };
  struct Month {
    std::string Name;
    int Month, Year;
    int32_t Total;
    // Set from the first game of the month; later games in it would give the same value, as it
    // depends on month and year alone.
    double First;
  };
  TAllTimeRecords r;
  std::vector<Life> life;
  std::vector<Month> months;
  for (const Play& p : log) {
    literal_best_day(r, p.name, p.score, p.date);
    auto l =
        std::find_if(life.begin(), life.end(), [&](const Life& e) { return e.Name == p.name; });
    if (l != life.end()) {
      l->Total = add32(l->Total, p.score), l->Games = add32(l->Games, 1);
    } else {
      life.push_back({p.name, p.score, 1});
    }
    const engine::Ymd ymd = engine::DecodeDate(p.date);
    auto m = std::find_if(months.begin(), months.end(), [&](const Month& e) {
      return e.Name == p.name && e.Month == ymd.month && e.Year == ymd.year;
    });
    if (m != months.end()) {
      m->Total = add32(m->Total, p.score);
    } else {
      months.push_back({p.name, ymd.month, ymd.year, p.score, first_of_month(p.date)});
    }
  }
  // The whole lists are sorted, not just ten places, so the shortcut of stopping after ten passes
  // is held to the full procedure.
  literal_exchange_sort(months);
  literal_exchange_sort(life);
  // With fewer than ten entries the remaining places keep the defaults of TAllTimeRecords.
  for (std::size_t k = 0; k < 10 && k < months.size(); ++k) {
    r.MonthNames[k] = months[k].Name;
    r.MonthTotals[k] = months[k].Total;
    r.MonthDates[k] = months[k].First;
  }
  for (std::size_t k = 0; k < 10 && k < life.size(); ++k) {
    r.LifeNames[k] = life[k].Name;
    r.LifeTotals[k] = life[k].Total;
    r.LifeGames[k] = life[k].Games;
  }
  return r;
}

// UpdateRecords for one game already in the log, step by step as described.
void literal_update(TAllTimeRecords& r, const std::vector<Play>& log, const std::string& name,
                    int32_t score, double date) {
  literal_best_day(r, name, score, date);
  const engine::Ymd when = engine::DecodeDate(date);
  // The total is summed afresh from the log, not added to the stored one. The log must therefore
  // already hold this game, and a repeated call for the same game finds the same total.
  const int32_t month_total = literal_month_total(log, name, when.month, when.year);
  const double first = first_of_month(date);
  auto swap_month = [&](std::size_t a, std::size_t b) {
    std::swap(r.MonthNames[a], r.MonthNames[b]);
    std::swap(r.MonthTotals[a], r.MonthTotals[b]);
    std::swap(r.MonthDates[a], r.MonthDates[b]);
  };
  bool found = false;
  for (std::size_t k = 0; k < 10 && !found; ++k) {
    if (r.MonthNames[k] == name && in_month(r.MonthDates[k], when.month, when.year)) {
      found = true;
      r.MonthTotals[k] = month_total, r.MonthDates[k] = first;
      // The entry moves up past strictly smaller totals and stops below an equal one, so whoever
      // reached a total first stays ahead. It is not moved down here, even if its new total is
      // lower.
      for (std::size_t j = k; j >= 1 && r.MonthTotals[j - 1] < r.MonthTotals[j]; --j) {
        swap_month(j - 1, j);
      }
    }
  }
  if (!found) {
    // A total of 0 marks a free place. With 180, 90, 0 and a new total of 90, the search passes
    // 180 and the equal 90 and stops at the third place. If all ten totals are nonzero and none is
    // smaller, k reaches 10 and nothing is entered.
    std::size_t k = 0;
    while (k < 10 && !(r.MonthTotals[k] == 0 || r.MonthTotals[k] < month_total)) ++k;
    if (k < 10) {
      // The swaps carry the last entry up to place k and push the entries from k on down by one.
      // The carried entry is then overwritten, so the former tenth place drops out.
      for (std::size_t j = 9; j > k; --j) swap_month(j - 1, j);
      r.MonthNames[k] = name, r.MonthTotals[k] = month_total, r.MonthDates[k] = first;
    }
  }

  const auto [total, games] = literal_lifetime(log, name);
  auto swap_life = [&](std::size_t a, std::size_t b) {
    std::swap(r.LifeNames[a], r.LifeNames[b]);
    std::swap(r.LifeTotals[a], r.LifeTotals[b]);
    std::swap(r.LifeGames[a], r.LifeGames[b]);
  };
  // The flag is used again for the lifetime list and has to be cleared, or a match in the month
  // list would keep the search below from starting.
  found = false;
  for (std::size_t k = 0; k < 10 && !found; ++k) {
    // Lifetime places are matched by name alone; there is no month to tell two entries of one
    // player apart.
    if (r.LifeNames[k] == name) {
      found = true;
      r.LifeTotals[k] = total, r.LifeGames[k] = games;
      for (std::size_t j = k; j >= 1 && r.LifeTotals[j - 1] < r.LifeTotals[j]; --j) {
        swap_life(j - 1, j);
      }
    }
  }
  if (!found) {
    std::size_t k = 0;
    while (k < 10 && !(r.LifeTotals[k] == 0 || r.LifeTotals[k] < total)) ++k;
    if (k < 10) {
      for (std::size_t j = 9; j > k; --j) swap_life(j - 1, j);
      r.LifeNames[k] = name, r.LifeTotals[k] = total, r.LifeGames[k] = games;
    }
  }
}

// --- generated logs ---

struct LogShape {
  // Seeds the one generator behind the whole log, so a failing log can be made again from the seed
  // shown in the trace.
  uint32_t seed;
  // Counts whole records; the torn tail of a hostile log comes on top.
  std::size_t length;
  bool hostile;  // damaged length bytes, garbage after names, values that are no date, torn tail
};

// The callers draw an index from 0 to 11, so a change in the number of names has to be carried
// over to those draws.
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
  // Half of the draws give a date without a time of day, the others place the game somewhere
  // within the day.
  static const double kFractions[] = {0.0, 0.0, 0.0, 0.25, 0.5, 0.999};
  const double fraction = kFractions[pick(0, 5)];
  // Seven of the twelve cases, or eight when the log is not hostile, fall through to September
  // 2025. That crowds many games onto thirty days and so produces tied scores.
  switch (pick(0, 11)) {
    case 0:
      return engine::EncodeDate(2025, 8, pick(28, 31)) + fraction;
    case 1:
      return engine::EncodeDate(2025, 10, pick(1, 3)) + fraction;
    case 2:
      return engine::EncodeDate(pick(2023, 2027), 9, pick(1, 30)) + fraction;
    case 3: {
      const double day = pick(-32, 33);  // December 1899 to early February 1900
      // Before day 0 the fraction is subtracted so that the whole part stays the same: -5 with
      // 0.25 gives -5.25. Adding it would give -4.75, which has a whole part of -4 and would move
      // the game to another day.
      return day < 0 ? day - fraction : day + fraction;
    }
    case 4:
      if (hostile) return kOdd[pick(0, static_cast<int>(std::size(kOdd)) - 1)];
      [[fallthrough]];
    default:
      return engine::EncodeDate(2025, 9, pick(1, 30)) + fraction;
  }
}

Bytes make_log(const LogShape& setup) {
  std::mt19937 gen(setup.seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  // The repeated values are weights: three draws in eight give 150 and two give 90, which makes
  // ties frequent.
  static const int32_t kScores[] = {0, 90, 90, 150, 150, 150, 180, 300};
  Bytes log;
  for (std::size_t i = 0; i < setup.length; ++i) {
    const std::string& name = pool()[static_cast<std::size_t>(pick(0, 11))];
    int32_t score = kScores[pick(0, 7)];
    if (setup.hostile && pick(0, 30) == 0) {
      // The two extreme values push totals past the 32-bit range, and -5 checks that a negative
      // score is not mistaken for no score.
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
  // Fewer than 64 bytes, so they must not be counted as a game.
  if (setup.hostile) log.insert(log.end(), 37, 0x5A);  // a torn last record
  return log;
}

const LogShape kLogs[] = {
    {1, 0, false}, {2, 1, false}, {3, 60, false}, {4, 700, true}, {5, 9000, false}, {6, 9000, true},
};

// The names a caller may ask about: every stored name, names nobody has, and names longer than
// a field, which are cut to 40 characters as every comparison does.
std::vector<std::string> asked_names() {
  std::vector<std::string> names = pool();
  names.push_back("Nobody here");
  names.push_back(kLongA + "tail");
  // "an" is a prefix of the stored "ann", which catches a comparison that leaves out the length.
  names.push_back("an");
  return names;
}

std::vector<double> asked_dates() {
  std::vector<double> dates;
  for (int d = 1; d <= 30; ++d) dates.push_back(engine::EncodeDate(2025, 9, d));
  for (const double d : {-33.0, -31.0, -30.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0, 31.0, 33.0}) {
    dates.push_back(d);
  }
  // The same day as one of the dates above but with a time of day, so its answers have to agree
  // with those for September 13.
  dates.push_back(engine::EncodeDate(2025, 9, 13) + 0.75);
  dates.push_back(engine::EncodeDate(2024, 9, 13));
  dates.push_back(kNaN);
  dates.push_back(kInf);
  dates.push_back(-1e300);
  return dates;
}

struct AskedMonth {
  int month, year;
};

// Months 0 and 13 and years 0 and 10000 are included on purpose: callers may ask for them, and the
// fast code must answer as the literal walk does.
const AskedMonth kMonths[] = {{9, 2025}, {8, 2025},  {10, 2025}, {9, 2024},  {12, 1899},
                              {1, 1900}, {2, 1900},  {0, 0},     {13, 2025}, {9, 0},
                              {0, 2025}, {12, 9999}, {1, 1},     {9, 10000}};

using Equivalence = RecordsTest;

TEST(DateFilter, MatchesExactlyTheValuesDecodeDatePutsOnTheDayOrMonth) {
  std::vector<double> values = {kNaN, kInf, -kInf, 1e300, -1e300, 0.0, -0.0};
  for (const double day : {-693594.0, -693593.0, -33.0, -31.0, -30.0, -29.0, -1.0, 0.0, 1.0, 2.0,
                           31.0, 32.0, 45900.0, 45930.0, 2958465.0, 2958466.0}) {
    // The neighbours from nextafter are the closest doubles on either side of a whole day, so an
    // interval that is open where it should be closed shows up at once.
    for (const double v : {day, day + 0.5, day - 0.5, std::nextafter(day, -kInf),
                           std::nextafter(day, kInf), day + 0.999999}) {
      values.push_back(v);
    }
  }
  for (const double day : values) {
    SCOPED_TRACE("asked day " + std::to_string(day));
    // Every value is also used as the day asked for, including NaN and the infinities, and each
    // filter is tried on the whole list.
    const records::DateFilter filter = records::DateFilter::OfDay(day);
    for (const double v : values) {
      ASSERT_EQ(filter.Matches(v), key_of(v) == key_of(day)) << "value " << v;
    }
  }
  for (const AskedMonth& m : kMonths) {
    SCOPED_TRACE("month " + std::to_string(m.month) + "/" + std::to_string(m.year));
    const records::DateFilter filter = records::DateFilter::OfMonth(m.month, m.year);
    for (const double v : values) {
      ASSERT_EQ(filter.Matches(v), in_month(v, m.month, m.year)) << "value " << v;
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
      // About three bytes in four become 'a' or 'b'; the rest stay random over the full byte
      // range. Bytes beyond the length are filled as well and must not affect the key.
      if (byte() % 4 != 0) field[k] = static_cast<uint8_t>('a' + byte() % 2);
    }
    fields.push_back(field);
  }
  for (const Bytes& a : fields) {
    const records::NameKey key = records::name_key_of_field(a.data());
    const std::string_view name = records::get_name_view(a.data());
    // The key has to give back the name, and the name has to give the same key, whether it came
    // from a raw field or from a string.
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
    // The position at the start, which tells entries with equal totals apart; without it a wrong
    // order among ties would go unnoticed.
    uint32_t id;
    bool operator==(const Entry&) const = default;
  };
  std::mt19937 gen(5);
  for (int round = 0; round < 400; ++round) {
    // The first 300 rounds stay small to try many tie patterns, the last 100 go up to 3000
    // entries.
    const int n = std::uniform_int_distribution<int>(0, round < 300 ? 60 : 3000)(gen);
    const int distinct = std::uniform_int_distribution<int>(1, 20)(gen);
    std::vector<Entry> literal;
    std::vector<int32_t> totals;
    std::vector<uint32_t> ids;
    for (int i = 0; i < n; ++i) {
      // Gives few different totals, some of them negative. With distinct at 1 they are -60, -30, 0
      // and 30.
      const int32_t total = std::uniform_int_distribution<int32_t>(-2, distinct)(gen) * 30;
      literal.push_back({total, static_cast<uint32_t>(i)});
      totals.push_back(total);
      ids.push_back(static_cast<uint32_t>(i));
    }
    literal_exchange_sort(literal);
    records::exchange_sort_totals(totals, ids, 10);
    for (std::size_t k = 0; k < std::min<std::size_t>(10, literal.size()); ++k) {
      ASSERT_EQ((Entry{totals[k], ids[k]}), literal[k]) << "round " << round << " place " << k;
    }
    // All passes sort the whole array exactly as the literal sort does.
    records::exchange_sort_totals(totals, ids, totals.size());
    for (std::size_t k = 0; k < literal.size(); ++k) {
      ASSERT_EQ((Entry{totals[k], ids[k]}), literal[k]) << "round " << round << " place " << k;
    }
  }
}

TEST_F(Equivalence, DayAndMonthQuestionsGiveTheLiteralAnswers) {
  for (const LogShape& setup : kLogs) {
    SCOPED_TRACE("log seed " + std::to_string(setup.seed));
    const Bytes bytes = make_log(setup);
    write_file(log_path(), bytes);
    const std::vector<Play> log = decode_all(bytes);

    for (const double day : asked_dates()) {
      SCOPED_TRACE("date " + std::to_string(day));
      // The starting value of -1 is there to be overwritten, so a call that leaves the score alone
      // on a day without games is noticed.
      int32_t score = -1;
      const std::string text = tracker_.GetDailyWinner(day, score);
      EXPECT_EQ((DailyWinner{text, score}), literal_winner(log, day));
      // Covers no results at all, limits that cut the list short, and one larger than any log
      // here.
      for (const std::size_t limit : {0, 1, 3, 50, 100000}) {
        EXPECT_EQ(tracker_.DayResults(day, limit), literal_day_results(log, day, limit));
      }
      for (const std::string& name : asked_names()) {
        EXPECT_EQ(tracker_.HasPlayed(name, day), literal_has_played(log, name, day)) << name;
      }
    }

    for (const std::string& name : asked_names()) {
      SCOPED_TRACE("name '" + name + "'");
      int32_t total = -1, games = -1;
      tracker_.GetLifetimeTotals(name, total, games);
      EXPECT_EQ(std::make_pair(total, games), literal_lifetime(log, name));
      for (const AskedMonth& m : kMonths) {
        SCOPED_TRACE("month " + std::to_string(m.month) + "/" + std::to_string(m.year));
        EXPECT_EQ(tracker_.GetMonthTotal(name, m.month, m.year),
                  literal_month_total(log, name, m.month, m.year));

        // A month page: played days and winners, on their own and from one pass.
        const bool real_month = m.month >= 1 && m.month <= 12 && m.year >= 1 && m.year <= 9999;
        // Indexed by day of the month, so place 0 stays unused, as do the days a short month
        // lacks. For a month that does not exist both arrays keep their defaults, which is the
        // answer expected from the tracker.
        std::array<bool, 32> played{};
        std::array<DailyWinner, 32> winners{};
        if (real_month) {
          for (int d = 1; d <= engine::DaysInMonth(m.year, m.month); ++d) {
            const double when = engine::EncodeDate(m.year, m.month, d);
            played[static_cast<std::size_t>(d)] = literal_has_played(log, name, when);
            winners[static_cast<std::size_t>(d)] = literal_winner(log, when);
          }
        }
        EXPECT_EQ(tracker_.PlayedDaysOfMonth(name, m.month, m.year), played);
        EXPECT_EQ(tracker_.DailyWinnersOfMonth(m.month, m.year), winners);
        const records::MonthDays both = tracker_.PlayedDaysAndWinnersOfMonth(name, m.month, m.year);
        EXPECT_EQ(both.Played, played);
        EXPECT_EQ(both.Winners, winners);
      }
    }
  }
}

TEST_F(Equivalence, StandingsGiveTheLiteralTieOrderAndCapacity) {
  for (const LogShape& setup : kLogs) {
    SCOPED_TRACE("log seed " + std::to_string(setup.seed));
    const Bytes bytes = make_log(setup);
    write_file(log_path(), bytes);
    const std::vector<Play> log = decode_all(bytes);

    std::vector<records::MonthStandings> several;
    std::vector<std::vector<TStandingEntry>> expected;
    std::vector<int32_t> expected_counts;
    for (const std::size_t capacity : {0, 1, 2, 5, 100, 1000}) {
      for (const AskedMonth& m : kMonths) {
        SCOPED_TRACE("capacity " + std::to_string(capacity) + ", month " + std::to_string(m.month) +
                     "/" + std::to_string(m.year));
        int32_t literal_count = -1;
        const auto literal = literal_standings(log, m.month, m.year, capacity, literal_count);
        // Filled with old content to show that the call clears the places beyond the count as well
        // as writing the ones it uses.
        std::vector<TStandingEntry> entries(capacity, TStandingEntry{"stale", 9, 9});
        int32_t count = -1;
        tracker_.GetMonthlyStandings(m.month, m.year, entries, count);
        EXPECT_EQ(count, literal_count);
        EXPECT_EQ(entries, literal);

        // Collects 84 requests, 6 capacities times 14 months, so each month occurs six times with
        // different room. Entries for the same month must not share or limit each other's lists.
        several.push_back(
            {m.month, m.year, std::vector<TStandingEntry>(capacity, {"old", 1, 1}), -1});
        expected.push_back(literal);
        expected_counts.push_back(literal_count);
      }
    }
    // Every month of the list at once, from one pass, the same month more than once among them.
    tracker_.GetMonthlyStandingsOfMonths(several);
    for (std::size_t k = 0; k < several.size(); ++k) {
      SCOPED_TRACE("month list entry " + std::to_string(k));
      EXPECT_EQ(several[k].Count, expected_counts[k]);
      EXPECT_EQ(several[k].Entries, expected[k]);
    }
  }
}

TEST_F(Equivalence, RebuildWritesTheLiteralRecordsFile) {
  for (const LogShape& setup : kLogs) {
    SCOPED_TRACE("log seed " + std::to_string(setup.seed));
    const Bytes bytes = make_log(setup);
    write_file(log_path(), bytes);
    const std::vector<Play> log = decode_all(bytes);
    const TAllTimeRecords literal = literal_rebuild(log);

    tracker_.RebuildRecords();
    const auto expected = records::encode_all_time_records(literal);
    // The whole file is compared byte for byte, which covers unused places and padding too.
    EXPECT_EQ(read_file(records_path()), Bytes(expected.begin(), expected.end()));

    // The tally fed names as strings (as the maintenance commands do) agrees with the one fed
    // raw records.
    records::RecordsTally by_name;
    for (const Play& p : log) by_name.Add(p.name, p.score, p.date);
    EXPECT_EQ(by_name.Finish(), literal);
  }
}

TEST_F(Equivalence, GameByGameUpdatesWriteTheLiteralRecordsFile) {
  // Names of at most 40 characters, as games are saved; totals that tie again and again.
  std::mt19937 gen(21);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  static const int32_t kScores[] = {0, 30, 30, 60, 90, 90, 120};
  // These two stand for the records file and the log on disk and must be carried along game by
  // game with them.
  TAllTimeRecords literal;
  std::vector<Play> log;
  for (int game = 0; game < 250; ++game) {
    SCOPED_TRACE("game " + std::to_string(game));
    const std::string name = pool()[static_cast<std::size_t>(pick(0, 11))];
    const int32_t score = kScores[pick(0, 6)];
    const double date = pick_date(gen, false);
    // RecordPlay then UpdateRecords, the order the description gives. (RecordGame may rebuild
    // instead, when it cannot tell that the records file holds the log's last game.)
    tracker_.RecordPlay(name, score, date, 10);
    tracker_.UpdateRecords(name, score, date);
    // The game has to be in the log before literal_update runs, because the totals there are
    // summed from it.
    log.push_back(Play{name, date, score, key_of(date)});
    literal_update(literal, log, name, score, date);
    const auto expected = records::encode_all_time_records(literal);
    // Stops at the first difference, since each later state builds on this one and would only
    // repeat the failure.
    ASSERT_EQ(read_file(records_path()), Bytes(expected.begin(), expected.end()));
  }
  // UpdateRecords alone, for a game the log already holds, reads the same totals.
  tracker_.UpdateRecords(log.back().name, log.back().score, log.back().date);
  // The month and lifetime totals stay as they were, but the score is offered to the best days a
  // second time and may take another place there. The literal side has to repeat the call for that
  // reason.
  literal_update(literal, log, log.back().name, log.back().score, log.back().date);
  const auto expected = records::encode_all_time_records(literal);
  EXPECT_EQ(read_file(records_path()), Bytes(expected.begin(), expected.end()));
}

TEST_F(Equivalence, BackwardAndForwardScansSeeTheSameWholeRecords) {
  // Lengths around the read block, with and without a torn tail.
  for (const std::size_t n : {records::kScanBlockRecords - 1, records::kScanBlockRecords,
                              records::kScanBlockRecords + 1, 2 * records::kScanBlockRecords + 5}) {
    // From no tail at all to one that is a single byte short of a record.
    for (const std::size_t torn : {0, 1, 63}) {
      SCOPED_TRACE(std::to_string(n) + " records, " + std::to_string(torn) + " torn bytes");
      Bytes log;
      for (std::size_t i = 0; i < n; ++i) {
        // The score is the record's position in the log, so a record skipped, repeated or read out
        // of order shows directly in the list of scores.
        const Bytes r = raw_play_record("P" + std::to_string(i % 13),
                                        date(2025, 9, static_cast<int>(1 + i % 30)),
                                        static_cast<int32_t>(i), 10);
        log.insert(log.end(), r.begin(), r.end());
      }
      log.insert(log.end(), torn, 0x77);
      write_file(log_path(), log);
      const records::FileHandle file = records::open_log_for_reading(tracker_);
      std::vector<int32_t> forward, backward;
      records::scan_play_log_blocks(file, [&](const uint8_t* block, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
          forward.push_back(records::raw_score(block + 64 * i));
        return true;
      });
      // Going backward, the blocks arrive last one first, but the records inside each are still in
      // file order. The blocks are therefore kept apart and joined in reverse afterwards;
      // reversing the single scores would give the wrong sequence.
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
