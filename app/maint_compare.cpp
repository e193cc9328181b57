/*
 * Decides whether the stored all-time tables can be explained by the play log, treating entries
 * with equal totals as interchangeable. LogTruth takes the log's games through add first;
 * compare_with_rebuild then turns both sides' tables into lists of Slot and passes each pair to
 * compare_table with the matching entries from LogTruth. The rebuild fixes the value each place
 * must have, while LogTruth tells which names and dates may stand there. Both must form name,
 * value and extra alike, since lookups match all three exactly.
 */
#include "app/maint_compare.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "app/maint_text.h"
#include "records/byte_order.h"
#include "records/play_log.h"
#include "records/record_tables.h"

namespace app {
namespace {

// One place of a table: the name, the number it is ranked by, and what goes with it (a date's
// bits, or a number of games).
struct Slot {
  std::string name;
  int32_t value = 0;
  uint64_t extra = 0;
  bool empty() const { return name.empty() && value == 0 && extra == 0; }
  bool operator==(const Slot&) const = default;
};

// The exact bit pattern serves as a map key, so two dates match only if every bit does.
uint64_t bits(double date) { return std::bit_cast<uint64_t>(date); }

using Describe = std::function<std::string(const Slot&)>;

void compare_table(const char* label, const std::vector<Slot>& file,
                   const std::vector<Slot>& rebuild, LogTruth::Available available,
                   const Describe& describe, std::vector<RecordsDifference>& out) {
  const auto text = [&](const Slot& s) { return s.empty() ? "nothing" : describe(s); };
  for (std::size_t k = 0; k < file.size(); ++k) {
    const Slot& held = file[k];
    const Slot& wanted = rebuild[k];
    bool sound;
    if (wanted.empty()) {
      sound = held == wanted;
    } else {
      // Any entry the log accounts for may hold a place whose total it shares.
      const auto found = available.find({held.name, held.value, held.extra});
      // The value check keeps the ranking, and the count keeps an entry from being used twice. If
      // the rebuild gives A 50, B 40, C 40, a file with C second and B third is sound; with B in
      // both places, the second lookup finds a count of 0 and place 3 is reported.
      sound = held.value == wanted.value && found != available.end() && found->second > 0;
      if (sound) --found->second;
    }
    if (!sound) {
      out.push_back({std::string(label) + " " + std::to_string(k + 1), text(held), text(wanted)});
    }
  }
}

std::vector<Slot> best_day_slots(const records::TAllTimeRecords& r) {
  std::vector<Slot> slots;
  for (const records::TBestDay& day : r.BestDays)
    slots.push_back({day.Name, day.Score, bits(day.Date)});
  return slots;
}

std::vector<Slot> month_slots(const records::TAllTimeRecords& r) {
  std::vector<Slot> slots;
  for (std::size_t k = 0; k < r.MonthNames.size(); ++k) {
    slots.push_back({r.MonthNames[k], r.MonthTotals[k], bits(r.MonthDates[k])});
  }
  return slots;
}

std::vector<Slot> life_slots(const records::TAllTimeRecords& r) {
  std::vector<Slot> slots;
  for (std::size_t k = 0; k < r.LifeNames.size(); ++k) {
    // Going through uint32_t stops sign extension: -1 becomes 0xFFFFFFFF, not 64 set bits.
    // life_entries must convert the same way for the keys to match.
    slots.push_back({r.LifeNames[k], r.LifeTotals[k],
                     static_cast<uint64_t>(static_cast<uint32_t>(r.LifeGames[k]))});
  }
  return slots;
}

double date_of(const Slot& s) { return std::bit_cast<double>(s.extra); }

}  // namespace

void LogTruth::add(std::string_view name, int32_t score, records::CalendarDate date) {
  // Names that cut to the same key share their totals.
  const std::string key(records::cut_name(name));
  // A game can hold a best-day place only if it reaches the third-highest score seen when it is
  // read, as every later threshold is at least as high; equal scores are kept for ties.
  if (score > 0 && (top_scores_.size() < 3 || score >= top_scores_.back())) {
    ++best_days_[{key, score, bits(date)}];
    // Keeps the list highest first: 90, 70, 50 plus 70 becomes 90, 70, 70 once the last is
    // dropped. The game with 50 stays in best_days_, which is harmless because compare_table also
    // demands the rebuild's value.
    top_scores_.insert(
        std::upper_bound(top_scores_.begin(), top_scores_.end(), score, std::greater<int32_t>()),
        score);
    if (top_scores_.size() > 3) top_scores_.pop_back();
  }
  const engine::Ymd ymd = engine::decode_date(date);
  int32_t& month = months_[{key, bits(records::first_day_of_month(ymd.month, ymd.year))}];
  month = records::wrap_add(month, score);
  auto& life = lives_[key];
  life.first = records::wrap_add(life.first, score);
  life.second = records::wrap_add(life.second, 1);
}

LogTruth::Available LogTruth::best_day_candidates() const { return best_days_; }

LogTruth::Available LogTruth::month_entries() const {
  Available out;
  // Name and month are unique in months_, so each count is 1 and a repeated entry is reported.
  for (const auto& [key, total] : months_) ++out[{key.first, total, key.second}];
  return out;
}

LogTruth::Available LogTruth::life_entries() const {
  Available out;
  for (const auto& [name, life] : lives_) {
    ++out[{name, life.first, static_cast<uint64_t>(static_cast<uint32_t>(life.second))}];
  }
  return out;
}

RecordsComparison compare_with_rebuild(const records::TAllTimeRecords& file,
                                       const records::TAllTimeRecords& rebuild,
                                       const LogTruth& truth) {
  RecordsComparison result;
  // Differing bytes alone are no fault: identical can be false while differences stays empty.
  result.identical =
      records::encode_all_time_records(file) == records::encode_all_time_records(rebuild);
  if (result.identical) return result;

  compare_table(
      "best day", best_day_slots(file), best_day_slots(rebuild), truth.best_day_candidates(),
      [](const Slot& s) {
        return quoted_name(s.name) + " " + std::to_string(s.value) + " on " + date_text(date_of(s));
      },
      result.differences);
  compare_table(
      "monthly entry", month_slots(file), month_slots(rebuild), truth.month_entries(),
      [](const Slot& s) {
        // Without a month text the full date is shown instead.
        const std::string month = iso_month(date_of(s));
        return quoted_name(s.name) + " " + std::to_string(s.value) + " in " +
               (month.empty() ? date_text(date_of(s)) : month);
      },
      result.differences);
  compare_table(
      "lifetime entry", life_slots(file), life_slots(rebuild), truth.life_entries(),
      [](const Slot& s) {
        const auto games = static_cast<int32_t>(s.extra);
        return quoted_name(s.name) + " " + std::to_string(s.value) + " in " +
               std::to_string(games) + (games == 1 ? " game" : " games");
      },
      result.differences);
  return result;
}

}  // namespace app
