// Daily winners, monthly standings, the play-ahead rule, and the month-at-a-time forms that
// answer a whole calendar page from one pass over the log. Every scan tests the raw date field
// of a record first; names are compared or copied only for the records of the day or month asked
// about, and no memory is allocated per record.
#include <algorithm>
#include <cmath>
#include <string>

#include "records/byte_order.h"
#include "records/dailyplay.h"
#include "records/date_filter.h"
#include "records/exchange_sort.h"
#include "records/name_key.h"
#include "records/play_log.h"

namespace records {
namespace {

// The winner of one date as its records arrive in file order: a higher score takes over, an
// equal one makes (or grows) a tie, a lower one changes nothing. The leader's name is kept as
// its bytes, so following a date's records allocates nothing.
class WinnerTally {
 public:
  void add(const uint8_t* record) {
    const int32_t score = raw_score(record);
    if (!seen_ || score > score_) {
      seen_ = true;
      score_ = score;
      std::memcpy(leader_, record + kPlayNameAt, kNameFieldSize);
      ties_ = 1;
    } else if (score == score_) {
      ++ties_;
    }
  }

  DailyWinner winner() const {
    DailyWinner winner;  // "Nobody", 0
    if (!seen_) return winner;
    winner.Score = score_;
    winner.Text =
        ties_ == 1 ? std::string(get_name_view(leader_)) : std::to_string(ties_) + " players tied";
    return winner;
  }

 private:
  bool seen_ = false;
  int32_t score_ = 0;
  int64_t ties_ = 0;  // the players on score_ since the last higher score
  uint8_t leader_[kNameFieldSize] = {};
};

// One month's standings as its records arrive in file order: players are found by name key and
// keep their first-appearance places in the caller's array; a new player is dropped once the
// array is full. Memory grows with the players of the month, not with the log.
class StandingsTally {
 public:
  explicit StandingsTally(std::vector<TStandingEntry>& entries)
      : entries_(entries), names_(std::min<std::size_t>(entries.size(), 128)) {
    for (TStandingEntry& entry : entries_) entry = TStandingEntry{};
  }

  void add(const uint8_t* record) {
    const NameKey key = name_key_of_field(record + kPlayNameAt);
    const uint64_t hash = hash_name_key(key);
    const uint32_t at = names_.find(key, hash);
    if (at != NameTable::kAbsent) {
      TStandingEntry& entry = entries_[at];
      entry.Total = wrap_add(entry.Total, raw_score(record));
      entry.Days = wrap_add(entry.Days, 1);
    } else if (names_.size() < entries_.size()) {
      entries_[names_.add(key, hash)] =
          TStandingEntry{std::string(get_name_view(record + kPlayNameAt)), raw_score(record), 1};
    }
  }

  // Sorts the entries found with the exchange sort, whose tie order is part of the result. The
  // sort looks at totals only and exchanges whole entries, so it runs over the totals and the
  // entries' places, and each entry is then moved once to where the places say.
  int32_t finish() {
    const std::size_t n = names_.size();
    std::vector<int32_t> totals(n);
    std::vector<uint32_t> places(n);
    for (std::size_t i = 0; i < n; ++i) {
      totals[i] = entries_[i].Total;
      places[i] = static_cast<uint32_t>(i);
    }
    exchange_sort_totals(totals, places, n);
    std::vector<TStandingEntry> sorted;
    sorted.reserve(n);
    for (const uint32_t place : places) sorted.push_back(std::move(entries_[place]));
    std::move(sorted.begin(), sorted.end(), entries_.begin());
    return static_cast<int32_t>(n);
  }

 private:
  std::vector<TStandingEntry>& entries_;
  NameTable names_;
};

bool is_month(int month, int year) { return month >= 1 && month <= 12 && year >= 1; }

// Calls on_record(record) for every record of the log that the filter lets through.
template <class OnRecord>
void each_record_of(const base::FileHandle& log, const DateFilter& filter, OnRecord&& on_record) {
  scan_play_log_blocks(log, [&](const uint8_t* records, std::size_t count) {
    const uint8_t* const end = records + count * kPlayRecordSize;
    for (const uint8_t* record = records; record != end; record += kPlayRecordSize) {
      if (filter.matches(raw_play_date(record))) on_record(record);
    }
    return true;
  });
}

// The day of the month (1 to 31) of a record that passed a month's filter.
std::size_t day_in_month(const uint8_t* record, const DateFilter& month) {
  return static_cast<std::size_t>(static_cast<int64_t>(raw_play_date(record)) - month.first_day() +
                                  1);
}

}  // namespace

std::string TDailyTracker::GetDailyWinner(CalendarDate date, int32_t& score) const {
  WinnerTally tally;
  const base::FileHandle log = open_log_for_reading(*this);
  if (log.is_open()) {
    each_record_of(log, DateFilter::of_day(date),
                   [&](const uint8_t* record) { tally.add(record); });
  }
  const DailyWinner winner = tally.winner();
  score = winner.Score;
  return winner.Text;
}

void TDailyTracker::GetMonthlyStandings(int month, int year, std::vector<TStandingEntry>& entries,
                                        int32_t& count) const {
  count = 0;
  StandingsTally tally(entries);
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return;
  const DateFilter of_month = DateFilter::of_month(month, year);
  if (!of_month.matches_nothing()) {
    each_record_of(log, of_month, [&](const uint8_t* record) { tally.add(record); });
  }
  count = tally.finish();
}

void TDailyTracker::get_monthly_standings_of_months(std::vector<MonthStandings>& months) const {
  std::vector<StandingsTally> tallies;
  std::vector<DateFilter> filters;
  tallies.reserve(months.size());
  filters.reserve(months.size());
  for (MonthStandings& m : months) {
    m.Count = 0;
    tallies.emplace_back(m.Entries);
    filters.push_back(DateFilter::of_month(m.Month, m.Year));
  }
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return;
  // The days from the earliest month's first to the latest month's last, tested before the
  // months one by one; a month that is no month at all (whose records are those that are no
  // date) sends every record to the months' own tests.
  bool scan = false, all_runs = true, have_span = false;
  int64_t first = 0, last = 0;
  for (const DateFilter& f : filters) {
    if (f.matches_nothing()) continue;
    scan = true;
    if (!f.is_day_run()) {
      all_runs = false;
      continue;
    }
    first = have_span ? std::min(first, f.first_day()) : f.first_day();
    last = have_span ? std::max(last, f.last_day()) : f.last_day();
    have_span = true;
  }
  if (scan) {
    const DateFilter span = all_runs ? DateFilter::Days(first, last) : DateFilter::of_month(0, 0);
    scan_play_log_blocks(log, [&](const uint8_t* records, std::size_t count) {
      const uint8_t* const end = records + count * kPlayRecordSize;
      for (const uint8_t* record = records; record != end; record += kPlayRecordSize) {
        const double when = raw_play_date(record);
        if (all_runs && !span.matches(when)) continue;
        for (std::size_t k = 0; k < filters.size(); ++k) {
          if (filters[k].matches(when)) tallies[k].add(record);
        }
      }
      return true;
    });
  }
  for (std::size_t k = 0; k < months.size(); ++k) months[k].Count = tallies[k].finish();
}

bool TDailyTracker::CanPlayAhead(CalendarDate date) const {
  const CalendarDate today = today_();
  const engine::Ymd now = engine::decode_date(today);
  const engine::Ymd then = engine::decode_date(date);
  // Later means a later calendar day: a time of day on either value does not open today.
  return now.day > 20 && std::trunc(date) > std::trunc(today) && then.month == now.month &&
         then.year == now.year;
}

std::array<bool, 32> TDailyTracker::played_days_of_month(std::string_view name, int month,
                                                         int year) const {
  std::array<bool, 32> played{};
  if (!is_month(month, year)) return played;
  const DateFilter of_month = DateFilter::of_month(month, year);
  if (of_month.matches_nothing()) return played;
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return played;
  const NameMatch wanted(name);
  each_record_of(log, of_month, [&](const uint8_t* record) {
    if (wanted.matches(record)) played[day_in_month(record, of_month)] = true;
  });
  return played;
}

std::array<DailyWinner, 32> TDailyTracker::daily_winners_of_month(int month, int year) const {
  std::array<WinnerTally, 32> tallies{};
  const DateFilter of_month = DateFilter::of_month(month, year);
  if (is_month(month, year) && !of_month.matches_nothing()) {
    const base::FileHandle log = open_log_for_reading(*this);
    if (log.is_open()) {
      each_record_of(log, of_month, [&](const uint8_t* record) {
        tallies[day_in_month(record, of_month)].add(record);
      });
    }
  }
  std::array<DailyWinner, 32> winners;
  for (std::size_t d = 0; d < winners.size(); ++d) winners[d] = tallies[d].winner();
  return winners;
}

MonthDays TDailyTracker::played_days_and_winners_of_month(std::string_view name, int month,
                                                          int year) const {
  MonthDays days;
  std::array<WinnerTally, 32> tallies{};
  const DateFilter of_month = DateFilter::of_month(month, year);
  if (is_month(month, year) && !of_month.matches_nothing()) {
    const base::FileHandle log = open_log_for_reading(*this);
    if (log.is_open()) {
      const NameMatch wanted(name);
      each_record_of(log, of_month, [&](const uint8_t* record) {
        const std::size_t d = day_in_month(record, of_month);
        tallies[d].add(record);
        if (wanted.matches(record)) days.Played[d] = true;
      });
    }
  }
  for (std::size_t d = 0; d < days.Winners.size(); ++d) days.Winners[d] = tallies[d].winner();
  return days;
}

std::vector<DayResult> TDailyTracker::day_results(CalendarDate date, std::size_t limit) const {
  std::vector<DayResult> results;
  if (limit == 0) return results;
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return results;
  const DateFilter day = DateFilter::of_day(date);
  scan_play_log_blocks(log, [&](const uint8_t* records, std::size_t count) {
    const uint8_t* const end = records + count * kPlayRecordSize;
    for (const uint8_t* record = records; record != end; record += kPlayRecordSize) {
      if (!day.matches(raw_play_date(record))) continue;
      results.push_back(
          DayResult{std::string(get_name_view(record + kPlayNameAt)), raw_score(record)});
      if (results.size() >= limit) return false;
    }
    return true;
  });
  return results;
}

}  // namespace records
