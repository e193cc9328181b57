#include "records/record_tables.h"

#include <functional>
#include <utility>

#include "engine/calendar_date.h"
#include "records/byte_order.h"
#include "records/exchange_sort.h"
#include "records/play_log.h"

namespace records {
namespace {

constexpr std::size_t kTablePlaces = 10;

bool same_month(CalendarDate a, const engine::Ymd& b) {
  const engine::Ymd ymd = engine::DecodeDate(a);
  return ymd.month == b.month && ymd.year == b.year;
}

void swap_month_entries(TAllTimeRecords& r, std::size_t a, std::size_t b) {
  std::swap(r.MonthNames[a], r.MonthNames[b]);
  std::swap(r.MonthTotals[a], r.MonthTotals[b]);
  std::swap(r.MonthDates[a], r.MonthDates[b]);
}

void swap_life_entries(TAllTimeRecords& r, std::size_t a, std::size_t b) {
  std::swap(r.LifeNames[a], r.LifeNames[b]);
  std::swap(r.LifeTotals[a], r.LifeTotals[b]);
  std::swap(r.LifeGames[a], r.LifeGames[b]);
}

// Moves entry k up while the entry above holds a smaller total; an equal total stops it.
template <class Swap>
void move_up(std::array<int32_t, 10>& totals, std::size_t k, Swap swap_entries) {
  for (std::size_t j = k; j >= 1; --j) {
    if (totals[j - 1] >= totals[j]) break;
    swap_entries(j - 1, j);
  }
}

// The place a new total takes: the first slot that is empty (total 0) or holds less.
std::size_t insertion_place(const std::array<int32_t, 10>& totals, int32_t total) {
  for (std::size_t k = 0; k < kTablePlaces; ++k) {
    if (totals[k] == 0 || totals[k] < total) return k;
  }
  return kTablePlaces;
}

}  // namespace

CalendarDate first_day_of_month(int month, int year) {
  if (month < 1 || month > 12 || year < 1 || year > 9999) return 0;
  return engine::EncodeDate(year, month, 1);
}

void enter_best_day(TAllTimeRecords& records, std::string_view name, int32_t score,
                    CalendarDate date) {
  auto& best = records.BestDays;
  const TBestDay entry{std::string(cut_name(name)), score, date};
  if (score > best[0].Score) {
    best[2] = std::move(best[1]);
    best[1] = std::move(best[0]);
    best[0] = entry;
  } else if (score > best[1].Score) {
    best[2] = std::move(best[1]);
    best[1] = entry;
  } else if (score > best[2].Score) {
    best[2] = entry;
  }
}

void enter_month_total(TAllTimeRecords& records, std::string_view name, int32_t total,
                       CalendarDate date) {
  const std::string_view kept = cut_name(name);
  const engine::Ymd ymd = engine::DecodeDate(date);
  const CalendarDate first_day = first_day_of_month(ymd.month, ymd.year);
  for (std::size_t k = 0; k < kTablePlaces; ++k) {
    if (records.MonthNames[k] == kept && same_month(records.MonthDates[k], ymd)) {
      records.MonthNames[k] = std::string(kept);
      records.MonthTotals[k] = total;
      records.MonthDates[k] = first_day;
      move_up(records.MonthTotals, k,
              [&](std::size_t a, std::size_t b) { swap_month_entries(records, a, b); });
      return;
    }
  }
  const std::size_t k = insertion_place(records.MonthTotals, total);
  if (k == kTablePlaces) return;
  for (std::size_t j = kTablePlaces - 1; j > k; --j) swap_month_entries(records, j - 1, j);
  records.MonthNames[k] = std::string(kept);
  records.MonthTotals[k] = total;
  records.MonthDates[k] = first_day;
}

void enter_life_total(TAllTimeRecords& records, std::string_view name, int32_t total,
                      int32_t games) {
  const std::string_view kept = cut_name(name);
  for (std::size_t k = 0; k < kTablePlaces; ++k) {
    if (records.LifeNames[k] == kept) {
      records.LifeTotals[k] = total;
      records.LifeGames[k] = games;
      move_up(records.LifeTotals, k,
              [&](std::size_t a, std::size_t b) { swap_life_entries(records, a, b); });
      return;
    }
  }
  const std::size_t k = insertion_place(records.LifeTotals, total);
  if (k == kTablePlaces) return;
  for (std::size_t j = kTablePlaces - 1; j > k; --j) swap_life_entries(records, j - 1, j);
  records.LifeNames[k] = std::string(kept);
  records.LifeTotals[k] = total;
  records.LifeGames[k] = games;
}

std::size_t RecordsTally::MonthKeyHash::operator()(const MonthKey& key) const {
  const std::size_t h = std::hash<std::string_view>{}(key.name);
  const auto when = static_cast<std::size_t>(static_cast<uint32_t>(key.year) * 16u +
                                             static_cast<uint32_t>(key.month));
  return h ^ (when + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

void RecordsTally::Add(std::string_view name, int32_t score, CalendarDate date) {
  const std::string_view kept = cut_name(name);
  enter_best_day(records_, kept, score, date);

  if (const auto found = life_index_.find(kept); found != life_index_.end()) {
    LifeTally& tally = life_[found->second];
    tally.Total = wrap_add(tally.Total, score);
    tally.Games = wrap_add(tally.Games, 1);
  } else {
    life_.push_back(LifeTally{std::string(kept), score, 1});
    life_index_.emplace(life_.back().Name, life_.size() - 1);
  }

  const engine::Ymd ymd = engine::DecodeDate(date);
  if (const auto found = month_index_.find(MonthKey{kept, ymd.month, ymd.year});
      found != month_index_.end()) {
    MonthTally& tally = months_[found->second];
    tally.Total = wrap_add(tally.Total, score);
  } else {
    months_.push_back(MonthTally{std::string(kept), ymd.month, ymd.year, score});
    month_index_.emplace(MonthKey{months_.back().Name, ymd.month, ymd.year}, months_.size() - 1);
  }
}

TAllTimeRecords RecordsTally::Finish() {
  // Sorting moves the names the indexes view; they are not needed any more.
  life_index_.clear();
  month_index_.clear();

  exchange_sort_by_total(months_, kTablePlaces);
  for (std::size_t k = 0; k < kTablePlaces && k < months_.size(); ++k) {
    records_.MonthNames[k] = months_[k].Name;
    records_.MonthTotals[k] = months_[k].Total;
    records_.MonthDates[k] = first_day_of_month(months_[k].Month, months_[k].Year);
  }
  exchange_sort_by_total(life_, kTablePlaces);
  for (std::size_t k = 0; k < kTablePlaces && k < life_.size(); ++k) {
    records_.LifeNames[k] = life_[k].Name;
    records_.LifeTotals[k] = life_[k].Total;
    records_.LifeGames[k] = life_[k].Games;
  }
  return records_;
}

}  // namespace records
