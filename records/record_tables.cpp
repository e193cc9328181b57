#include "records/record_tables.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "engine/calendar_date.h"
#include "records/byte_order.h"
#include "records/exchange_sort.h"
#include "records/play_log.h"

namespace records {
namespace {

constexpr std::size_t kTablePlaces = 10;

bool same_month(CalendarDate a, const engine::Ymd& b) {
  const engine::Ymd ymd = engine::decode_date(a);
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
  return engine::encode_date(year, month, 1);
}

void enter_best_day(TAllTimeRecords& records, std::string_view name, int32_t score,
                    CalendarDate date) {
  auto& best = records.BestDays;
  // The entry is made only when the score enters, which a rebuild's games seldom do.
  auto entry = [&] { return TBestDay{std::string(cut_name(name)), score, date}; };
  if (score > best[0].Score) {
    best[2] = std::move(best[1]);
    best[1] = std::move(best[0]);
    best[0] = entry();
  } else if (score > best[1].Score) {
    best[2] = std::move(best[1]);
    best[1] = entry();
  } else if (score > best[2].Score) {
    best[2] = entry();
  }
}

void enter_month_total(TAllTimeRecords& records, std::string_view name, int32_t total,
                       CalendarDate date) {
  const std::string_view kept = cut_name(name);
  const engine::Ymd ymd = engine::decode_date(date);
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

void RecordsTally::add(std::string_view name, int32_t score, CalendarDate date) {
  const std::string_view kept = cut_name(name);
  const NameKey key = name_key_of(kept);
  add(key, hash_name_key(key), kept, score, date);
}

void RecordsTally::add_records(const uint8_t* records, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * kPlayRecordSize;
    const NameKey key = name_key_of_field(record + kPlayNameAt);
    add(key, hash_name_key(key), get_name_view(record + kPlayNameAt),
        get_i32_le(record + kPlayScoreAt), get_f64_le(record + kPlayDateAt));
  }
}

namespace {

// Distinct for distinct (month, year), 0 for a value that is no date, never negative.
int32_t month_code(const engine::Ymd& ymd) { return ymd.year * 16 + ymd.month; }

uint64_t month_key(uint32_t player, int32_t code) {
  return uint64_t{player} << 32 | static_cast<uint32_t>(code);
}

// A key's hash, every bit of it depending on every bit of the key: its low bits pick the slot
// a search starts at, its high half is the slot's tag.
uint64_t index_hash(uint64_t key) {
  uint64_t h = key * 0x9E3779B97F4A7C15ull;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

}  // namespace

void RecordsTally::index_month(uint64_t key, uint32_t tally) {
  if (2 * (months_.size() + 1) > month_index_.size()) {
    // Twice the room, every tally placed again: a tally costs a constant number of moves.
    std::size_t slots = month_index_.empty() ? 1024 : 2 * month_index_.size();
    while (slots < 2 * (months_.size() + 1)) slots *= 2;
    month_index_.assign(slots, IndexSlot{});
    for (uint32_t i = 0; i < months_.size(); ++i) {
      if (i != tally) index_month(month_key(months_[i].Player, months_[i].Code), i);
    }
  }
  const std::size_t mask = month_index_.size() - 1;
  const uint64_t hash = index_hash(key);
  std::size_t at = hash & mask;
  while (month_index_[at].Tally != kNoTally) at = (at + 1) & mask;
  month_index_[at] = IndexSlot{tally, static_cast<uint32_t>(hash >> 32)};
}

uint32_t RecordsTally::new_month_tally(uint32_t player, const engine::Ymd& ymd, uint64_t key) {
  const auto index = static_cast<uint32_t>(months_.size());
  months_.push_back(MonthTally{player, month_code(ymd), 0});
  if (month_index_made_) index_month(key, index);
  return index;
}

uint32_t RecordsTally::month_tally_of(uint32_t player, const engine::Ymd& ymd, int32_t code) {
  Player& p = players_.value(player);
  if (code == p.NewestCode) return p.NewestIndex;
  const uint64_t key = month_key(player, code);
  if (code > p.NewestCode) {
    // A month later than any of the player's: it has no tally yet.
    p.NewestCode = code;
    p.NewestIndex = new_month_tally(player, ymd, key);
    return p.NewestIndex;
  }
  if (!month_index_made_) {
    std::size_t slots = 1024;
    while (slots < 2 * (months_.size() + 1)) slots *= 2;
    month_index_.assign(slots, IndexSlot{});
    month_index_made_ = true;
    for (uint32_t i = 0; i < months_.size(); ++i) {
      index_month(month_key(months_[i].Player, months_[i].Code), i);
    }
  }
  const std::size_t mask = month_index_.size() - 1;
  const uint64_t hash = index_hash(key);
  const auto tag = static_cast<uint32_t>(hash >> 32);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const IndexSlot& slot = month_index_[at];
    if (slot.Tally == kNoTally) return new_month_tally(player, ymd, key);
    if (slot.Tag == tag && months_[slot.Tally].Player == player &&
        months_[slot.Tally].Code == code) {
      return slot.Tally;
    }
  }
}

const RecordsTally::DateSlot& RecordsTally::date_slot(CalendarDate date) {
  const uint64_t bits = std::bit_cast<uint64_t>(date);
  // For the dates of these centuries (2^15 to 2^16 days) one day is 2^37 units of the bits, so
  // the days of two months fall in different slots.
  DateSlot& slot = dates_[(bits >> 37) % dates_.size()];
  if (!slot.Used || slot.Bits != bits) {
    const engine::Ymd ymd = engine::decode_date(date);
    slot = DateSlot{bits, ymd, month_code(ymd), true};
  }
  return slot;
}

void RecordsTally::add(const NameKey& key, uint64_t hash, std::string_view name, int32_t score,
                       CalendarDate date) {
  // BestDays starts empty and only enter_best_day changes it, so it stays in descending order
  // and a score not above the third cannot enter.
  if (score > records_.BestDays[2].Score) enter_best_day(records_, name, score, date);

  uint32_t player = players_.find(key, hash);
  if (player == NameMap<Player>::kAbsent) player = players_.add(key, hash);
  Player& p = players_.value(player);
  p.Total = wrap_add(p.Total, score);
  p.Games = wrap_add(p.Games, 1);

  const DateSlot& when = date_slot(date);
  const uint32_t index =
      when.Code == p.NewestCode ? p.NewestIndex : month_tally_of(player, when.Ymd, when.Code);
  months_[index].Total = wrap_add(months_[index].Total, score);
}

namespace {

// The first ten places of the exchange sort of tallies by Total, as the indexes of the tallies.
template <class Tallies>
std::vector<uint32_t> first_places(const Tallies& tallies) {
  std::vector<int32_t> totals(tallies.size());
  std::vector<uint32_t> ids(tallies.size());
  for (std::size_t i = 0; i < tallies.size(); ++i) {
    totals[i] = tallies[i].Total;
    ids[i] = static_cast<uint32_t>(i);
  }
  exchange_sort_totals(totals, ids, kTablePlaces);
  ids.resize(std::min(ids.size(), kTablePlaces));
  return ids;
}

struct LifeTally {
  int32_t Total;
};

}  // namespace

TAllTimeRecords RecordsTally::finish() {
  const std::vector<uint32_t> months = first_places(months_);
  for (std::size_t k = 0; k < months.size(); ++k) {
    const MonthTally& m = months_[months[k]];
    records_.MonthNames[k] = name_of(players_.key(m.Player));
    records_.MonthTotals[k] = m.Total;
    records_.MonthDates[k] = first_day_of_month(m.Code % 16, m.Code / 16);
  }
  // Players are numbered in order of first appearance, the order the lifetime tally grows in.
  std::vector<LifeTally> life(players_.size());
  for (uint32_t i = 0; i < players_.size(); ++i) life[i].Total = players_.value(i).Total;
  const std::vector<uint32_t> lives = first_places(life);
  for (std::size_t k = 0; k < lives.size(); ++k) {
    records_.LifeNames[k] = name_of(players_.key(lives[k]));
    records_.LifeTotals[k] = players_.value(lives[k]).Total;
    records_.LifeGames[k] = players_.value(lives[k]).Games;
  }
  return records_;
}

}  // namespace records
