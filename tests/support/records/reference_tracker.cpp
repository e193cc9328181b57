/*
 * Answers each question by passing a lambda to each(), which decodes the log's records one at a
 * time, from memory or from the file, and stops when the lambda returns false. No tallies are kept
 * between calls, so an answer reflects the log as it stands at that moment. rebuild() derives the
 * all-time tables from the whole log, while update() enters a single game into existing tables and
 * takes its sums from month_total() and lifetime(). That game must therefore be in the log before
 * update() runs.
 */
#include "tests/support/records/reference_tracker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <fstream>

#include "engine/calendar_date.h"

namespace reference {
namespace {

using records::DailyWinner;
using records::DayResult;
using records::TAllTimeRecords;
using records::TStandingEntry;

constexpr std::size_t kRecordSize = 64;
constexpr std::size_t kPlaces = 10;

// Sums wrap at 32 bits as the tracker's do, so hostile scores give defined totals.
int32_t add32(int32_t a, int32_t b) {
  // Unsigned addition wraps by definition where signed overflow would be undefined: 2147483647
  // plus 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Two dates count as the same day when these texts are equal, even if the doubles differ.
std::string key_of(double date) { return engine::format_mm_dd_yyyy(date); }

bool in_month(double date, int month, int year) {
  const engine::Ymd ymd = engine::decode_date(date);
  return ymd.month == month && ymd.year == year;
}

double first_of_month(double date) {
  const engine::Ymd ymd = engine::decode_date(date);
  // A date that decodes to year 0 gives 0 and is not passed to encode_date().
  return ymd.year == 0 ? 0 : engine::encode_date(ymd.year, ymd.month, 1);
}

// Swaps two places of a table kept as one array per column.
template <class... Columns>
void swap_places(std::size_t a, std::size_t b, Columns&... columns) {
  (std::swap(columns[a], columns[b]), ...);
}

// Enters a total into a ten-place table kept highest first. The player's own entry (the first
// place where `is_theirs` holds) takes the total by `set` and moves up past smaller totals; with
// no entry, the total takes the first place that is empty or holds less, the places below it
// moving down one and the tenth falling off.
template <class IsTheirs, class Swap, class Set>
void enter_total(const std::array<int32_t, kPlaces>& totals, int32_t total, IsTheirs is_theirs,
                 Swap swap, Set set) {
  // `totals` refers to the very array that `set` and `swap` change, so the comparisons see the new
  // total at once. With 50, 40, 30 and the third entry raised to 45, it passes 40 and stops below
  // 50. Equal totals are not passed, and an entry whose total fell stays where it is.
  for (std::size_t k = 0; k < kPlaces; ++k) {
    if (is_theirs(k)) {
      set(k);
      for (std::size_t j = k; j >= 1 && totals[j - 1] < totals[j]; --j) swap(j - 1, j);
      return;
    }
  }
  // A total of 0 marks an empty place. An equal total does not stop the search, so a newcomer
  // lands below those it ties with, and a full table with nothing smaller is left unchanged.
  std::size_t k = 0;
  while (k < kPlaces && !(totals[k] == 0 || totals[k] < total)) ++k;
  if (k < kPlaces) {
    // Swapping upwards from the bottom carries the tenth entry to place k, where `set` overwrites
    // it. For k = 7 the swaps are 8 with 9, then 7 with 8, which moves the old entries 7 and 8
    // down one.
    for (std::size_t j = kPlaces - 1; j > k; --j) swap(j - 1, j);
    set(k);
  }
}

// Names asked about are cut to the 40 characters a record can hold.
std::string cut(std::string_view name) { return std::string(name.substr(0, 40)); }

// Reads the length at byte 0, the name from byte 1, the date at 48 to 55 and the score at 56 to
// 59. `at` must point to a whole record of kRecordSize bytes.
Play decode(const uint8_t* at) {
  Play p;
  // A length byte of 200 still yields 40 characters, so the name never runs past its field.
  const std::size_t length = std::min<std::size_t>(at[0], 40);
  p.name.assign(reinterpret_cast<const char*>(at + 1), length);
  uint64_t bits = 0;
  uint32_t score = 0;
  // Assembled lowest byte first by shifting, so the result does not depend on the host's byte
  // order. Score bytes 44, 1, 0, 0 give 44 + 256 = 300.
  for (int i = 0; i < 8; ++i) bits |= uint64_t{at[48 + i]} << (8 * i);
  for (int i = 0; i < 4; ++i) score |= uint32_t{at[56 + i]} << (8 * i);
  p.date = std::bit_cast<double>(bits);
  p.score = static_cast<int32_t>(score);
  p.key = key_of(p.date);
  return p;
}

}  // namespace

std::vector<Play> decode_log(const std::vector<uint8_t>& bytes) {
  std::vector<Play> plays;
  // 130 bytes give records at 0 and 64; the last two bytes do not fill a record and are skipped.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    plays.push_back(decode(&bytes[at]));
  }
  return plays;
}

void enter_best_day(TAllTimeRecords& r, const std::string& name, int32_t score, double date) {
  auto& b = r.BestDays;
  // Each shift starts from the lowest place, so an entry is copied down before it is overwritten.
  // Scores 90, 80, 70 with a new 85 become 90, 85, 80.
  if (score > b[0].Score) {
    b[2] = b[1], b[1] = b[0], b[0] = {name, score, date};
  } else if (score > b[1].Score) {
    b[2] = b[1], b[1] = {name, score, date};
  } else if (score > b[2].Score) {
    b[2] = {name, score, date};
  }
}

template <class OnPlay>
void ReferenceTracker::each(OnPlay&& on_play) const {
  // An empty path means the tracker was built over records in memory.
  if (log_.empty()) {
    for (const Play& p : plays_) {
      if (!on_play(p)) return;
    }
    return;
  }
  std::FILE* in = std::fopen(log_.c_str(), "rb");
  // A log that cannot be opened counts as one without records, so the questions return their empty
  // results.
  if (in == nullptr) return;
  std::array<uint8_t, kRecordSize> bytes{};
  // Asking for one item of the full record size makes fread() return 1 only for a whole record, so
  // a torn tail ends the loop.
  while (std::fread(bytes.data(), bytes.size(), 1, in) == 1) {
    if (!on_play(decode(bytes.data()))) break;
  }
  std::fclose(in);
}

bool ReferenceTracker::HasPlayed(std::string_view name, double date) const {
  const std::string wanted = key_of(date);
  const std::string who = cut(name);
  bool found = false;
  each([&](const Play& p) {
    found = p.name == who && p.key == wanted;
    return !found;
  });
  return found;
}

DailyWinner ReferenceTracker::winner(double date) const {
  DailyWinner w;
  bool seen = false;
  int ties = 0;
  const std::string wanted = key_of(date);
  each([&](const Play& p) {
    if (p.key != wanted) return true;
    // `seen` lets the day's first record in whatever its score, even a negative one. Scores 70,
    // 90, 90 give "2 players tied"; a following 95 puts a single name back and restarts the count
    // at 1.
    if (!seen || p.score > w.Score) {
      seen = true, w.Score = p.score, w.Text = p.name, ties = 1;
    } else if (p.score == w.Score) {
      w.Text = std::to_string(++ties) + " players tied";
    }
    return true;
  });
  return w;
}

std::vector<TStandingEntry> ReferenceTracker::standings(int month, int year, std::size_t capacity,
                                                        int32_t& count) const {
  std::vector<TStandingEntry> found;
  each([&](const Play& p) {
    if (!in_month(p.date, month, year)) return true;
    auto e = std::find_if(found.begin(), found.end(),
                          [&](const TStandingEntry& x) { return x.Name == p.name; });
    if (e != found.end()) {
      e->Total = add32(e->Total, p.score), e->Days = add32(e->Days, 1);
    } else if (found.size() < capacity) {
      found.push_back({p.name, p.score, 1});
    }
    return true;
  });
  // The order of equal totals is part of the result, and another sort could change it: A 5, B 5, C
  // 9 comes out as C, B, A because C changes places with A.
  exchange_sort(found);
  // Taken before resize() pads the list with empty entries.
  count = static_cast<int32_t>(found.size());
  found.resize(capacity);
  return found;
}

std::vector<DayResult> ReferenceTracker::day_results(double date, std::size_t limit) const {
  std::vector<DayResult> results;
  const std::string wanted = key_of(date);
  each([&](const Play& p) {
    // Tested before adding, so a limit of 0 gives an empty result, and a full list ends the scan
    // at the next record.
    if (results.size() >= limit) return false;
    if (p.key == wanted) results.push_back({p.name, p.score});
    return true;
  });
  return results;
}

int32_t ReferenceTracker::month_total(std::string_view name, int month, int year) const {
  const std::string who = cut(name);
  int32_t total = 0;
  each([&](const Play& p) {
    if (p.name == who && in_month(p.date, month, year)) total = add32(total, p.score);
    return true;
  });
  return total;
}

std::pair<int32_t, int32_t> ReferenceTracker::lifetime(std::string_view name) const {
  const std::string who = cut(name);
  int32_t total = 0, games = 0;
  each([&](const Play& p) {
    if (p.name == who) total = add32(total, p.score), games = add32(games, 1);
    return true;
  });
  return {total, games};
}

TAllTimeRecords ReferenceTracker::rebuild() const {
  struct Life {
    std::string Name;
    int32_t Total, Games;
  };
  struct Month {
    std::string Name;
    int Month, Year;
    int32_t Total;
    double First;
  };
  TAllTimeRecords r;
  std::vector<Life> life;
  std::vector<Month> months;
  each([&](const Play& p) {
    enter_best_day(r, p.name, p.score, p.date);
    auto l =
        std::find_if(life.begin(), life.end(), [&](const Life& e) { return e.Name == p.name; });
    if (l != life.end()) {
      l->Total = add32(l->Total, p.score), l->Games = add32(l->Games, 1);
    } else {
      life.push_back({p.name, p.score, 1});
    }
    const engine::Ymd ymd = engine::decode_date(p.date);
    // One sum per player and calendar month, so the same player can hold several places in the
    // month table.
    auto m = std::find_if(months.begin(), months.end(), [&](const Month& e) {
      return e.Name == p.name && e.Month == ymd.month && e.Year == ymd.year;
    });
    if (m != months.end()) {
      m->Total = add32(m->Total, p.score);
    } else {
      months.push_back({p.name, ymd.month, ymd.year, p.score, first_of_month(p.date)});
    }
    return true;
  });
  // Both lists are sorted in full before the first ten are taken, since a late newcomer may have
  // the highest total.
  exchange_sort(months);
  exchange_sort(life);
  // With fewer than ten entries, the remaining places keep the values TAllTimeRecords starts with.
  for (std::size_t k = 0; k < kPlaces && k < months.size(); ++k) {
    r.MonthNames[k] = months[k].Name;
    r.MonthTotals[k] = months[k].Total;
    r.MonthDates[k] = months[k].First;
  }
  for (std::size_t k = 0; k < kPlaces && k < life.size(); ++k) {
    r.LifeNames[k] = life[k].Name;
    r.LifeTotals[k] = life[k].Total;
    r.LifeGames[k] = life[k].Games;
  }
  return r;
}

void ReferenceTracker::update(TAllTimeRecords& r, std::string_view asked, int32_t score,
                              double date) const {
  const std::string name = cut(asked);
  enter_best_day(r, name, score, date);
  const engine::Ymd when = engine::decode_date(date);
  // The scan already includes this game, so adding `score` to the sum would count it twice.
  const int32_t month_sum = month_total(name, when.month, when.year);
  const double first = first_of_month(date);
  enter_total(
      r.MonthTotals, month_sum,
      [&](std::size_t k) {
        // The name alone is not enough: an entry from another month is a separate one and must
        // stay as it is.
        return r.MonthNames[k] == name && in_month(r.MonthDates[k], when.month, when.year);
      },
      [&](std::size_t a, std::size_t b) {
        swap_places(a, b, r.MonthNames, r.MonthTotals, r.MonthDates);
      },
      [&](std::size_t k) {
        r.MonthNames[k] = name, r.MonthTotals[k] = month_sum, r.MonthDates[k] = first;
      });

  const auto [total, games] = lifetime(name);
  enter_total(
      r.LifeTotals, total, [&](std::size_t k) { return r.LifeNames[k] == name; },
      [&](std::size_t a, std::size_t b) {
        swap_places(a, b, r.LifeNames, r.LifeTotals, r.LifeGames);
      },
      [&](std::size_t k) {
        r.LifeNames[k] = name, r.LifeTotals[k] = total, r.LifeGames[k] = games;
      });
}

void ReferenceTracker::update_file(const std::filesystem::path& records_file, std::string_view name,
                                   int32_t score, double date) const {
  std::array<uint8_t, records::kRecordsFileSize> bytes{};
  {
    // The zeroed buffer covers a missing or short file, whose unread bytes stay 0. The inner scope
    // closes the input before the same path is opened for truncation.
    std::ifstream in(records_file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  }
  TAllTimeRecords r = records::decode_all_time_records(bytes.data());
  update(r, name, score, date);
  const auto out = records::encode_all_time_records(r);
  std::ofstream file(records_file, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace reference
