/*
 * Answers questions about players, days, months and records by reading the play log from its start
 * at each call, with nothing kept in memory between calls. A shared reader decodes one record at a
 * time and hands it to the method's lambda, which gathers the answer and says whether to read on.
 * Ranked lists are gathered in full and then put in order by a plain exchange sort. UpdateRecords
 * is the one method here that writes, and it takes its totals from the same scans.
 */
#include "bench/literal_procedures.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <utility>

#include "records/record_tables.h"

namespace bench {
namespace {

// Calls on_record(const TPlayRecord&) for each whole record in file order until it says stop.
template <class OnRecord>
void each_record(const std::filesystem::path& path, OnRecord&& on_record) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  // With no log to open, the callback never runs and the callers return their starting values,
  // such as "Nobody" or 0.
  if (in == nullptr) return;
  std::array<uint8_t, records::kPlayRecordSize> bytes{};
  // A partial record at the end of the file makes fread return 0, so it ends the loop undecoded.
  while (std::fread(bytes.data(), bytes.size(), 1, in) == 1) {
    if (!on_record(records::decode_play_record(bytes.data()))) break;
  }
  std::fclose(in);
}

// Sorts by Total, highest first. Equal totals are not swapped with each other, yet they can change
// order: A 5, B 5, C 9 becomes C, B, A, because C trades places with A.
template <class T>
void exchange_sort(std::vector<T>& v) {
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    for (std::size_t j = i + 1; j < v.size(); ++j) {
      if (v[j].Total > v[i].Total) std::swap(v[i], v[j]);
    }
  }
}

// Two dates count as the same day when their keys are equal, so the methods compare keys and not
// the raw doubles.
std::string key(double date) { return records::TDailyTracker::DateKey(date); }

}  // namespace

bool LiteralTracker::HasPlayed(std::string_view name, double date) const {
  const std::string wanted = key(date);
  bool found = false;
  each_record(log(), [&](const records::TPlayRecord& r) {
    // Each record overwrites found, so the scan has to stop at the first match or a later record
    // would clear it.
    found = r.PlayerName == name && key(r.PlayDate) == wanted;
    return !found;
  });
  return found;
}

std::string LiteralTracker::GetDailyWinner(double date, int32_t& score) const {
  std::string winner = "Nobody";
  score = 0;
  bool seen = false;
  int ties = 0;
  const std::string wanted = key(date);
  each_record(log(), [&](const records::TPlayRecord& r) {
    if (key(r.PlayDate) != wanted) return true;
    // Without seen, a first score of 0 would equal the starting score and be reported as a tie.
    // Scores 150, 180, 180 give "2 players tied"; a following 200 puts a single name back and
    // restarts the count at 1.
    if (!seen || r.Score > score) {
      seen = true, score = r.Score, winner = r.PlayerName, ties = 1;
    } else if (r.Score == score) {
      ++ties;
      winner = std::to_string(ties) + " players tied";
    }
    return true;
  });
  return winner;
}

// The caller's vector sets how many players fit. Its size never changes: the first count entries
// are the standings and the rest are blank.
void LiteralTracker::GetMonthlyStandings(int month, int year,
                                         std::vector<records::TStandingEntry>& entries,
                                         int32_t& count) const {
  count = 0;
  for (auto& e : entries) e = records::TStandingEntry{};
  std::size_t used = 0;
  each_record(log(), [&](const records::TPlayRecord& r) {
    const engine::Ymd ymd = engine::DecodeDate(r.PlayDate);
    if (ymd.month != month || ymd.year != year) return true;
    std::size_t i = 0;
    while (i < used && entries[i].Name != r.PlayerName) ++i;
    if (i < used) {
      entries[i].Total += r.Score, entries[i].Days += 1;
    } else if (used < entries.size()) {
      // Places go to names in log order. Once they are full a new name is passed over, while
      // players already listed keep adding up: with two places and plays by A, B, C, A, the second
      // A still counts.
      entries[used++] = records::TStandingEntry{r.PlayerName, r.Score, 1};
    }
    return true;
  });
  // Only the filled part is sorted, so the blank entries stay behind it.
  std::vector<records::TStandingEntry> found(entries.begin(), entries.begin() + used);
  exchange_sort(found);
  std::copy(found.begin(), found.end(), entries.begin());
  count = static_cast<int32_t>(used);
}

int32_t LiteralTracker::GetMonthTotal(std::string_view name, int month, int year) const {
  int32_t total = 0;
  each_record(log(), [&](const records::TPlayRecord& r) {
    const engine::Ymd ymd = engine::DecodeDate(r.PlayDate);
    if (r.PlayerName == name && ymd.month == month && ymd.year == year) total += r.Score;
    return true;
  });
  return total;
}

void LiteralTracker::GetLifetimeTotals(std::string_view name, int32_t& total,
                                       int32_t& games) const {
  total = 0, games = 0;
  each_record(log(), [&](const records::TPlayRecord& r) {
    if (r.PlayerName == name) total += r.Score, games += 1;
    return true;
  });
}

// Results stay in log order, not score order, and reading ends as soon as limit of them are held.
std::vector<records::DayResult> LiteralTracker::DayResults(double date, std::size_t limit) const {
  std::vector<records::DayResult> results;
  const std::string wanted = key(date);
  each_record(log(), [&](const records::TPlayRecord& r) {
    if (key(r.PlayDate) == wanted) results.push_back({r.PlayerName, r.Score});
    return results.size() < limit;
  });
  return results;
}

// Reads the records file, enters this play's day, month and lifetime figures, and rewrites the
// file whole. The two totals are summed from the log, so this play counts in them only if its
// record has already been added there.
void LiteralTracker::UpdateRecords(std::string_view name, int32_t score, double date) const {
  const std::filesystem::path path = dir_ / records::kRecordsName;
  // The buffer starts as zeros, and that is what gets decoded when there is no file to read.
  std::array<uint8_t, records::kRecordsFileSize> bytes{};
  {
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  }
  records::TAllTimeRecords r = records::decode_all_time_records(bytes.data());
  records::enter_best_day(r, name, score, date);
  const engine::Ymd ymd = engine::DecodeDate(date);
  records::enter_month_total(r, name, GetMonthTotal(name, ymd.month, ymd.year), date);
  int32_t total = 0, games = 0;
  GetLifetimeTotals(name, total, games);
  records::enter_life_total(r, name, total, games);
  const auto out_bytes = records::encode_all_time_records(r);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(out_bytes.data()), out_bytes.size());
}

// Works the records out from the log alone, without reading or writing the records file. Best days
// can be entered record by record, but month and lifetime totals are final only after the last
// record, so they are ranked after the scan.
records::TAllTimeRecords LiteralTracker::Rebuild() const {
  struct Life {
    std::string Name;
    int32_t Total, Games;
  };
  struct Month {
    std::string Name;
    int Month, Year;
    int32_t Total;
  };
  records::TAllTimeRecords r;
  std::vector<Life> life;
  std::vector<Month> months;
  each_record(log(), [&](const records::TPlayRecord& p) {
    records::enter_best_day(r, p.PlayerName, p.Score, p.PlayDate);
    std::size_t i = 0;
    while (i < life.size() && life[i].Name != p.PlayerName) ++i;
    if (i < life.size()) {
      life[i].Total += p.Score, life[i].Games += 1;
    } else {
      life.push_back({p.PlayerName, p.Score, 1});
    }
    const engine::Ymd ymd = engine::DecodeDate(p.PlayDate);
    std::size_t j = 0;
    // A month's total belongs to name, month and year together, so one player can hold several
    // places in the month list but only one in the lifetime list.
    while (j < months.size() && !(months[j].Name == p.PlayerName && months[j].Month == ymd.month &&
                                  months[j].Year == ymd.year)) {
      ++j;
    }
    if (j < months.size()) {
      months[j].Total += p.Score;
    } else {
      months.push_back({p.PlayerName, ymd.month, ymd.year, p.Score});
    }
    return true;
  });
  exchange_sort(months);
  // With fewer than ten totals, the remaining places keep what a new TAllTimeRecords holds.
  for (std::size_t k = 0; k < 10 && k < months.size(); ++k) {
    r.MonthNames[k] = months[k].Name;
    r.MonthTotals[k] = months[k].Total;
    r.MonthDates[k] = records::first_day_of_month(months[k].Month, months[k].Year);
  }
  exchange_sort(life);
  for (std::size_t k = 0; k < 10 && k < life.size(); ++k) {
    r.LifeNames[k] = life[k].Name;
    r.LifeTotals[k] = life[k].Total;
    r.LifeGames[k] = life[k].Games;
  }
  return r;
}

}  // namespace bench
