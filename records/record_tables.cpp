#include "records/record_tables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <stdexcept>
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

// Enters a total into a table of ten: the entry `held` finds (the same player, and for the month
// table the same month) is set to it and moves up past smaller totals; else the total takes the
// first place that is empty or holds less, the entries below move down one and the last drops
// off, and a total smaller than all ten enters nowhere.
template <class Held, class Set, class Swap>
void enter_total(std::array<int32_t, 10>& totals, int32_t total, Held held, Set set_entry,
                 Swap swap_entries) {
  for (std::size_t k = 0; k < kTablePlaces; ++k) {
    if (held(k)) {
      set_entry(k);
      move_up(totals, k, swap_entries);
      return;
    }
  }
  const std::size_t k = insertion_place(totals, total);
  if (k == kTablePlaces) return;
  for (std::size_t j = kTablePlaces - 1; j > k; --j) swap_entries(j - 1, j);
  set_entry(k);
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
  enter_total(
      records.MonthTotals, total,
      [&](std::size_t k) {
        return records.MonthNames[k] == kept && same_month(records.MonthDates[k], ymd);
      },
      [&](std::size_t k) {
        records.MonthNames[k] = std::string(kept);
        records.MonthTotals[k] = total;
        records.MonthDates[k] = first_day;
      },
      [&](std::size_t a, std::size_t b) { swap_month_entries(records, a, b); });
}

void enter_life_total(TAllTimeRecords& records, std::string_view name, int32_t total,
                      int32_t games) {
  const std::string_view kept = cut_name(name);
  enter_total(
      records.LifeTotals, total, [&](std::size_t k) { return records.LifeNames[k] == kept; },
      [&](std::size_t k) {
        records.LifeNames[k] = std::string(kept);
        records.LifeTotals[k] = total;
        records.LifeGames[k] = games;
      },
      [&](std::size_t a, std::size_t b) { swap_life_entries(records, a, b); });
}

namespace {

// Calendar months numbered one after another: year * 12 + month, 13 for January of year 1, and
// 0 for a value that is no date (decode_date gives year 0 and month 0 for it), which is then a
// month of its own.
int32_t month_number(const engine::Ymd& ymd) { return ymd.year * 12 + ymd.month; }

CalendarDate first_day_of_month_number(int32_t month) {
  return month == 0 ? 0 : first_day_of_month((month - 1) % 12 + 1, (month - 1) / 12);
}

// A month's first block of filed games, and the size the blocks double up to.
constexpr std::size_t kFirstBlockGames = 8;
constexpr std::size_t kBlockGames = 1024;

}  // namespace

void RecordsTally::add(std::string_view name, int32_t score, CalendarDate date) {
  const std::string_view kept = cut_name(name);
  const NameKey key = name_key_of(kept);
  tally_game(count_game(key, hash_name_key(key), kept, score, date), month_of(date), score);
}

void RecordsTally::add_records(const uint8_t* records, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * kPlayRecordSize;
    const NameKey key = name_key_of_field(record + kPlayNameAt);
    const int32_t score = get_i32_le(record + kPlayScoreAt);
    const CalendarDate date = get_f64_le(record + kPlayDateAt);
    const uint32_t player =
        count_game(key, hash_name_key(key), get_name_view(record + kPlayNameAt), score, date);
    tally_game(player, month_of(date), score);
  }
}

uint32_t RecordsTally::count_game(const NameKey& key, uint64_t hash, std::string_view name,
                                  int32_t score, CalendarDate date) {
  // Games are numbered in 32 bits: a log of 2^32 games would be 256 GiB.
  if (games_ == kNone) throw std::length_error("play log: too many games to tally");
  // BestDays starts empty and only enter_best_day changes it, so it stays in descending order
  // and a score not above the third cannot enter.
  if (score > records_.BestDays[2].Score) enter_best_day(records_, name, score, date);

  uint32_t player = players_.find(key, hash);
  if (player == NameMap<Player>::kAbsent) player = players_.add(key, hash);
  Player& p = players_.value(player);
  p.Total = wrap_add(p.Total, score);
  p.Games = wrap_add(p.Games, 1);
  return player;
}

void RecordsTally::tally_game(uint32_t player, int32_t month, int32_t score) {
  const uint32_t number = games_++;
  Player& p = players_.value(player);
  if (month == p.NewestMonth) {
    tallies_[p.NewestTally].Total = wrap_add(tallies_[p.NewestTally].Total, score);
  } else if (month > p.NewestMonth) {
    // A month later than any of the player's: it has no tally yet.
    p.NewestMonth = month;
    p.NewestTally = static_cast<uint32_t>(tallies_.size());
    tallies_.push_back(MonthTally{number, player, month, score});
  } else {
    filed_of(month).push_back(Game{player, score, number});
  }
}

int32_t RecordsTally::month_of(CalendarDate date) {
  // The month depends on the whole day alone (decode_date truncates toward zero); NaN, the
  // infinities and values far outside every calendar are no date and skip the cache.
  if (!(std::abs(date) < 2147483648.0)) return month_number(engine::decode_date(date));
  const auto day = static_cast<int32_t>(date);
  DaySlot& slot = days_[static_cast<uint32_t>(day) % days_.size()];
  if (slot.Day != day) slot = DaySlot{day, month_number(engine::decode_date(date))};
  return slot.Month;
}

RecordsTally::MonthGames& RecordsTally::filed_of(int32_t month) {
  if (filed_.empty()) filed_first_ = month;
  if (month < filed_first_) {
    // The months before, and as many again to spare, so that months met from the newest back
    // cost few moves of the list.
    const int32_t first =
        std::max(0, std::min(month, filed_first_ - static_cast<int32_t>(filed_.size())));
    std::vector<MonthGames> filed(static_cast<std::size_t>(filed_first_ - first) + filed_.size());
    std::move(filed_.begin(), filed_.end(), filed.begin() + (filed_first_ - first));
    filed_ = std::move(filed);
    filed_first_ = first;
  }
  const auto at = static_cast<std::size_t>(month - filed_first_);
  if (at >= filed_.size()) filed_.resize(std::max(at + 1, filed_.size() + filed_.size() / 2));
  return filed_[at];
}

void RecordsTally::MonthGames::add_block() {
  const std::size_t size =
      Sizes.empty() ? kFirstBlockGames : std::min(kBlockGames, 2 * Sizes.back());
  Blocks.push_back(std::make_unique_for_overwrite<Game[]>(size));
  Sizes.push_back(size);
  Next = Blocks.back().get();
  End = Next + size;
}

template <class OnGame>
void RecordsTally::MonthGames::for_each(OnGame&& on_game) const {
  for (std::size_t b = 0; b < Blocks.size(); ++b) {
    const Game* const end = b + 1 == Blocks.size() ? Next : Blocks[b].get() + Sizes[b];
    for (const Game* game = Blocks[b].get(); game != end; ++game) on_game(*game);
  }
}

// The ten largest totals offered, counting equal ones; the least int32 stands for none. The
// exchange sort's first ten passes, which decide the ten places kept, give the same places when
// run over only the totals at or above the tenth largest, in the same order: a pass carries to
// its place the first largest total it meets and exchanges only entries that beat the one held,
// so once it holds a total at or above that one the smaller totals are not touched, and those it
// moved before then only go to later places. Every pass thus moves the larger totals among
// themselves as it would without the smaller ones, and ten of them fill the ten places.
struct RecordsTally::TenLargest {
  std::array<int32_t, kTablePlaces> totals;  // in descending order
  TenLargest() { totals.fill(std::numeric_limits<int32_t>::min()); }
  void offer(int32_t total) {
    if (total <= totals.back()) return;
    std::size_t k = totals.size() - 1;
    for (; k > 0 && totals[k - 1] < total; --k) totals[k] = totals[k - 1];
    totals[k] = total;
  }
  int32_t least() const { return totals.back(); }
};

// Enters the filed games into the tallies one month at a time: the month's tallies made as the
// log was read take their players' games, and the first game of a player without one opens the
// player's tally. Each month's games are let go once tallied. The tallies opened here are
// offered to `largest`, and only those that may still take a place, a total at or above the
// tenth largest so far, are kept and returned.
std::vector<RecordsTally::MonthTally> RecordsTally::tally_filed_games(TenLargest& largest) {
  // The tallies made as the log was read, under the filed months they belong to.
  std::vector<std::vector<uint32_t>> made_before(filed_.size());
  for (uint32_t i = 0; i < tallies_.size(); ++i) {
    const auto k = static_cast<std::size_t>(tallies_[i].Month - filed_first_);
    if (tallies_[i].Month >= filed_first_ && k < filed_.size() && !filed_[k].empty()) {
      made_before[k].push_back(i);
    }
  }
  std::vector<MonthTally> kept;
  // The month's tallies (those made before first, in the order of made_before), and each
  // player's among them, kNone for a player without one.
  std::vector<MonthTally> month_tallies;
  std::vector<uint32_t> tally_of(players_.size(), kNone);
  for (std::size_t k = 0; k < filed_.size(); ++k) {
    if (filed_[k].empty()) continue;
    const int32_t month = filed_first_ + static_cast<int32_t>(k);
    month_tallies.clear();
    for (const uint32_t i : made_before[k]) {
      tally_of[tallies_[i].Player] = static_cast<uint32_t>(month_tallies.size());
      month_tallies.push_back(tallies_[i]);
    }
    filed_[k].for_each([&](const Game& game) {
      uint32_t& at = tally_of[game.Player];
      if (at == kNone) {
        at = static_cast<uint32_t>(month_tallies.size());
        month_tallies.push_back(MonthTally{game.Number, game.Player, month, 0});
      }
      month_tallies[at].Total = wrap_add(month_tallies[at].Total, game.Score);
    });
    filed_[k] = MonthGames{};
    for (std::size_t j = 0; j < month_tallies.size(); ++j) {
      const MonthTally& tally = month_tallies[j];
      tally_of[tally.Player] = kNone;
      if (j < made_before[k].size()) {
        tallies_[made_before[k][j]].Total = tally.Total;
        continue;
      }
      largest.offer(tally.Total);
      if (tally.Total >= largest.least()) kept.push_back(tally);
    }
  }
  filed_.clear();
  return kept;
}

TAllTimeRecords RecordsTally::finish() {
  // Only the tallies that can take a place are put in first-game order and sorted.
  TenLargest largest;
  std::vector<MonthTally> months = tally_filed_games(largest);
  for (const MonthTally& m : tallies_) largest.offer(m.Total);
  const int32_t least_month = largest.least();
  std::erase_if(months, [&](const MonthTally& m) { return m.Total < least_month; });
  std::copy_if(tallies_.begin(), tallies_.end(), std::back_inserter(months),
               [&](const MonthTally& m) { return m.Total >= least_month; });
  std::sort(months.begin(), months.end(),
            [](const MonthTally& a, const MonthTally& b) { return a.FirstGame < b.FirstGame; });
  exchange_sort_by_total(months, kTablePlaces);
  for (std::size_t k = 0; k < std::min(months.size(), kTablePlaces); ++k) {
    records_.MonthNames[k] = name_of(players_.key(months[k].Player));
    records_.MonthTotals[k] = months[k].Total;
    records_.MonthDates[k] = first_day_of_month_number(months[k].Month);
  }
  // Players are numbered in order of first appearance, the order the lifetime tallies grow in.
  struct LifeTally {
    int32_t Total;
    uint32_t Player;
  };
  TenLargest largest_life;
  for (uint32_t i = 0; i < players_.size(); ++i) largest_life.offer(players_.value(i).Total);
  std::vector<LifeTally> lives;
  for (uint32_t i = 0; i < players_.size(); ++i) {
    if (players_.value(i).Total >= largest_life.least())
      lives.push_back({players_.value(i).Total, i});
  }
  exchange_sort_by_total(lives, kTablePlaces);
  for (std::size_t k = 0; k < std::min(lives.size(), kTablePlaces); ++k) {
    records_.LifeNames[k] = name_of(players_.key(lives[k].Player));
    records_.LifeTotals[k] = lives[k].Total;
    records_.LifeGames[k] = players_.value(lives[k].Player).Games;
  }
  return records_;
}

}  // namespace records
