/*
 * Gives the house player's game for a date and site value, from a cache file when that holds one
 * that proves itself, and by playing it otherwise. house_game_for first reads the file without a
 * lock; on a miss it locks a separate file, reads again, plays the game and replaces the whole
 * cache. Decoding checks only the form of a record, while house_record_sound replays its moves on
 * the deal; a record from the file is returned or carried into a new file only after that replay.
 * An I/O failure in reading, locking or writing costs a recomputation, not the answer.
 */
#include "records/house_games.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "base/file_io.h"
#include "engine/daily_seed.h"
#include "engine/pinvale.h"
#include "engine/replay.h"
#include "records/byte_order.h"
#include "records/dailyplay.h"

namespace records {
namespace {

// Mark 0-3 "PVHG", version 4, date 8, site value 16, seed 20, total 24, frame scores 28-67
// (ten i32), move count 68 (u16), zeros 70-79, moves 80-591 (one byte each: pin 1-10, 0 a miss;
// zeros after the last).
constexpr uint8_t kMark[4] = {'P', 'V', 'H', 'G'};
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kDateAt = 8;
constexpr std::size_t kSiteAt = 16;
constexpr std::size_t kSeedAt = 20;
constexpr std::size_t kTotalAt = 24;
constexpr std::size_t kFramesAt = 28;
constexpr std::size_t kCountAt = 68;
constexpr std::size_t kMovesAt = 80;
static_assert(kFramesAt + 10 * 4 == kCountAt);
static_assert(kMovesAt + 512 == kHouseRecordSize);
static_assert(kHouseMovesMax <= 512);

// isfinite comes first so that decode_date is not given a NaN or an infinity; a value such as
// 45000.5 fails the trunc test.
bool whole_day(engine::CalendarDate date) {
  return std::isfinite(date) && date == std::trunc(date) && engine::decode_date(date).year != 0;
}

std::filesystem::path games_path(const std::filesystem::path& dir) { return dir / kHouseGamesName; }

bool same_key(const HouseRecord& r, engine::CalendarDate date, int32_t site_value) {
  return r.date == date && r.site_value == site_value;
}

std::optional<engine::HouseGame> find_sound(const std::vector<HouseRecord>& records,
                                            engine::CalendarDate date, int32_t site_value) {
  // The key is compared before the replay, which costs far more. An unsound record of the key does
  // not end the search, so a later sound copy can still serve.
  for (const HouseRecord& r : records)
    if (same_key(r, date, site_value) && house_record_sound(r, date, site_value)) return r.game;
  return std::nullopt;
}

bool date_order(const HouseRecord& a, const HouseRecord& b) {
  return a.date != b.date ? a.date < b.date : a.site_value < b.site_value;
}

// The file's new contents: every sound record of another key, the new one, in date order; when
// that would pass kHouseRecordsMax, the oldest dates other than the new one's are left out.
std::vector<uint8_t> file_with(const std::vector<HouseRecord>& old, const HouseRecord& added) {
  std::vector<HouseRecord> kept;
  std::set<std::pair<engine::CalendarDate, int32_t>> keys;  // the first sound one of a key stays
  for (const HouseRecord& r : old) {
    if (same_key(r, added.date, added.site_value)) continue;
    // The set lookup spares a duplicate its replay. A key enters the set only once a record of it
    // is sound, so a damaged first copy does not shut out a good second one. Decoded dates are
    // finite, so the set's ordering holds.
    if (keys.count({r.date, r.site_value}) == 0 && house_record_sound(r, r.date, r.site_value)) {
      keys.insert({r.date, r.site_value});
      kept.push_back(r);
    }
  }
  std::stable_sort(kept.begin(), kept.end(), date_order);
  // The sort puts the oldest at the front, where the cut is made. One place is left for the new
  // record: with 8192 kept, 8192 - 8191 = 1 goes, and the new one brings the count back to 8192.
  if (kept.size() >= kHouseRecordsMax) {
    kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kHouseRecordsMax - 1));
  }
  // Added after the cut, so it stays even when its date is older than all others; the second sort
  // then moves it to its place.
  kept.push_back(added);
  std::stable_sort(kept.begin(), kept.end(), date_order);
  std::vector<uint8_t> bytes;
  bytes.reserve(kept.size() * kHouseRecordSize);
  for (const HouseRecord& r : kept) {
    const auto one = encode_house_record(r);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

}  // namespace

std::array<uint8_t, kHouseRecordSize> encode_house_record(const HouseRecord& record) {
  std::array<uint8_t, kHouseRecordSize> out{};
  std::copy(std::begin(kMark), std::end(kMark), out.begin());
  put_u32_le(&out[kVersionAt], record.version);
  put_f64_le(&out[kDateAt], record.date);
  put_i32_le(&out[kSiteAt], record.site_value);
  put_i32_le(&out[kSeedAt], record.seed);
  put_i32_le(&out[kTotalAt], record.game.total);
  for (std::size_t f = 0; f < 10; ++f)
    put_i32_le(&out[kFramesAt + 4 * f], record.game.frame_scores[f]);
  const std::size_t count = std::min(record.game.moves.size(), kHouseMovesMax);
  base::put_u16_le(out.data() + kCountAt, static_cast<uint16_t>(count));
  for (std::size_t k = 0; k < count; ++k)
    out[kMovesAt + k] = static_cast<uint8_t>(record.game.moves[k]);
  return out;
}

std::optional<HouseRecord> decode_house_record(const uint8_t* bytes) {
  if (!std::equal(std::begin(kMark), std::end(kMark), bytes)) return std::nullopt;
  HouseRecord r;
  r.version = get_u32_le(bytes + kVersionAt);
  r.date = get_f64_le(bytes + kDateAt);
  if (!whole_day(r.date)) return std::nullopt;
  r.site_value = get_i32_le(bytes + kSiteAt);
  r.seed = get_i32_le(bytes + kSeedAt);
  r.game.total = get_i32_le(bytes + kTotalAt);
  for (std::size_t f = 0; f < 10; ++f)
    r.game.frame_scores[f] = get_i32_le(bytes + kFramesAt + 4 * f);
  const std::size_t count = base::get_u16_le(bytes + kCountAt);
  if (count > kHouseMovesMax) return std::nullopt;
  r.game.moves.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const uint8_t move = bytes[kMovesAt + k];
    if (move > 10) return std::nullopt;
    r.game.moves[k] = static_cast<int8_t>(move);
  }
  return r;
}

bool house_record_sound(const HouseRecord& record, engine::CalendarDate date, int32_t site_value) {
  if (!same_key(record, date, site_value) || record.version != engine::kHousePlayerVersion ||
      record.seed != engine::DailySeed(date, site_value))
    return false;
  engine::TPinvale game(engine::TDeck{record.seed});
  std::size_t k = 0;
  // k counts the moves applied, and the game itself says when it is over. Moves running out
  // earlier, a refused move, or moves left afterwards all fail: if the game ends after 200 moves
  // and the record holds 201, k stops at 200 and the test below rejects it.
  for (; !game.GameOver; ++k) {
    if (k == record.game.moves.size()) return false;
    if (!engine::apply_move(game, record.game.moves[k])) return false;
  }
  if (k != record.game.moves.size() || game.TotalScore != record.game.total) return false;
  for (std::size_t f = 0; f < 10; ++f)
    if (game.Frames[f].FrameScore != record.game.frame_scores[f]) return false;
  return true;
}

std::vector<HouseRecord> read_house_records(const std::filesystem::path& data_dir) {
  // Read a block of records at a time, so that only the records that decode are held.
  constexpr std::size_t kBlockRecords = 128;
  std::vector<HouseRecord> records;
  try {
    const base::FileHandle file = base::open_file(games_path(data_dir), O_RDONLY, true);
    if (!file.is_open()) return records;
    const uint64_t size = base::file_size(file);
    const uint64_t whole = size - size % kHouseRecordSize;
    constexpr uint64_t kMaxBytes = uint64_t{kHouseRecordsMax} * kHouseRecordSize;
    // Both whole and kMaxBytes are multiples of the record size, so the start and each full block
    // fall on record boundaries.
    uint64_t at = whole > kMaxBytes ? whole - kMaxBytes : 0;
    std::vector<uint8_t> block(kBlockRecords * kHouseRecordSize);
    while (at < whole) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<uint64_t>(block.size(), whole - at));
      const std::size_t got = base::read_at(file, block.data(), want, at);
      for (std::size_t k = 0; k + kHouseRecordSize <= got; k += kHouseRecordSize)
        if (auto r = decode_house_record(block.data() + k)) records.push_back(std::move(*r));
      if (got < want) break;  // the file shrank meanwhile
      at += got;
    }
  } catch (const base::IoError&) {
    // Derived data: a file that cannot be read is computed again, and replaced when kept.
    records.clear();
  }
  return records;
}

std::optional<engine::HouseGame> house_game_for(const std::filesystem::path& data_dir,
                                                engine::CalendarDate date, int32_t site_value,
                                                HousePlayer player) {
  if (!std::isfinite(date)) return std::nullopt;
  date = std::trunc(date);
  if (!whole_day(date)) return std::nullopt;
  // Reading without the lock works because the file is replaced by a rename, so a reader sees the
  // old or the new one whole.
  if (auto kept = find_sound(read_house_records(data_dir), date, site_value)) return kept;

  const int32_t seed = engine::DailySeed(date, site_value);
  const auto play = [&] { return player(seed); };
  // Declared outside the try block so that the lock lasts until the function returns, through the
  // playing and the rewrite.
  base::FileHandle lock;
  try {
    lock = base::open_file(data_dir / kHouseGamesLockName, O_RDWR | O_CREAT, false);
    base::lock_whole_file(lock, true);
  } catch (const base::IoError&) {
    return play();  // cannot be kept now; computed all the same
  }
  // Another node may have kept it while this one waited for the lock.
  const std::vector<HouseRecord> old = read_house_records(data_dir);
  if (auto kept = find_sound(old, date, site_value)) return kept;
  HouseRecord added{date, site_value, seed, engine::kHousePlayerVersion, play()};
  try {
    base::remove_stale_temporaries(games_path(data_dir));
    // Built from old, which was read under the lock; the list from the first look could lack a
    // record another node kept since, and the rewrite would lose it.
    base::replace_file(games_path(data_dir), file_with(old, added));
  } catch (const base::IoError&) {
    // Not kept: the next look computes it again.
  }
  return added.game;
}

}  // namespace records
