/*
 * Keeps each game's moves as fixed 336-byte records appended to one file, and finds them again by
 * player and day. record_game_with_keys drives the writing: it locks the play log, saves the game
 * there, then hands the moves to append_game_keys, which encodes and writes one record.
 * find_game_keys takes no lock; it walks the file backwards in blocks and lets decode_game_keys
 * decide whether a candidate is sound. Encoder and decoder share the offsets below, so a change to
 * the layout has to reach both.
 */
#include "records/game_keys.h"

#include <fcntl.h>

#include <algorithm>

#include "records/byte_order.h"
#include "records/crc32.h"
#include "records/date_filter.h"
#include "records/play_log.h"

namespace records {
namespace {

// One record: tag 0-3, name 4-44, padding 45-47, PlayDate 48, Score 56, LastFrame 60, move
// count 64 (16 bits), moves 66-325 (two to a byte, the earlier move in the low half), reserved
// 326-331, checksum 332 (CRC-32 of bytes 0-331).
constexpr std::array<uint8_t, 4> kTag{'P', 'N', 'K', '1'};
constexpr std::size_t kNameAt = 4;
constexpr std::size_t kDateAt = 48;
constexpr std::size_t kScoreAt = 56;
constexpr std::size_t kLastFrameAt = 60;
constexpr std::size_t kCountAt = 64;
constexpr std::size_t kMovesAt = 66;
constexpr std::size_t kMovesSize = kMaxGameMoves / 2;
constexpr std::size_t kChecksumAt = 332;
// The asserts tie the offsets together: 66 + 260 bytes of moves + 6 reserved gives 332, and 4 more
// for the checksum gives 336.
static_assert(kNameAt + kNameFieldSize + 3 == kDateAt);
static_assert(kMovesAt + kMovesSize + 6 == kChecksumAt);
static_assert(kChecksumAt + 4 == kGameKeysRecordSize);

constexpr std::size_t kScanRecords = 512;

}  // namespace

bool storable_moves(std::span<const int8_t> moves) {
  if (moves.size() > kMaxGameMoves) return false;
  for (const int8_t move : moves) {
    if (move < 0 || move > 10) return false;
  }
  return true;
}

std::array<uint8_t, kGameKeysRecordSize> encode_game_keys(const GameKeys& keys) {
  // Zeroed first, because the move loop ORs halves into place and the checksum also covers the
  // padding and reserved bytes.
  std::array<uint8_t, kGameKeysRecordSize> bytes{};
  std::copy(kTag.begin(), kTag.end(), bytes.begin());
  put_name(&bytes[kNameAt], keys.PlayerName);
  put_f64_le(&bytes[kDateAt], keys.PlayDate);
  put_i32_le(&bytes[kScoreAt], keys.Score);
  put_i32_le(&bytes[kLastFrameAt], keys.LastFrame);
  const std::size_t count = std::min(keys.Moves.size(), kMaxGameMoves);
  base::put_u16_le(bytes.data() + kCountAt, static_cast<uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    // Moves 3 then 10 share one byte as 0xA3. With an odd count the last high half stays 0, which
    // would read as a miss, so the stored count decides where the moves end.
    const auto nibble = static_cast<uint8_t>(keys.Moves[i] & 0x0F);
    bytes[kMovesAt + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? nibble : nibble << 4);
  }
  put_u32_le(&bytes[kChecksumAt], crc32(bytes.data(), kChecksumAt));
  return bytes;
}

std::optional<GameKeys> decode_game_keys(const uint8_t* bytes) {
  if (!std::equal(kTag.begin(), kTag.end(), bytes)) return std::nullopt;
  if (get_u32_le(bytes + kChecksumAt) != crc32(bytes, kChecksumAt)) return std::nullopt;
  if (bytes[kNameAt] > kNameMax) return std::nullopt;
  const std::size_t count = base::get_u16_le(bytes + kCountAt);
  if (count > kMaxGameMoves) return std::nullopt;
  GameKeys keys;
  keys.PlayerName = get_name(bytes + kNameAt);
  keys.PlayDate = get_f64_le(bytes + kDateAt);
  keys.Score = get_i32_le(bytes + kScoreAt);
  keys.LastFrame = get_i32_le(bytes + kLastFrameAt);
  keys.Moves.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t pair = bytes[kMovesAt + i / 2];
    const auto move = static_cast<int8_t>(i % 2 == 0 ? pair & 0x0F : pair >> 4);
    // Four bits can hold 11 to 15, which are no pins, so a matching checksum alone does not make a
    // record sound.
    if (move > 10) return std::nullopt;
    keys.Moves.push_back(move);
  }
  return keys;
}

std::filesystem::path game_keys_path(const std::filesystem::path& data_dir) {
  return data_dir / kGameKeysName;
}

void append_game_keys(const std::filesystem::path& data_dir, const GameKeys& keys) {
  const std::filesystem::path path = game_keys_path(data_dir);
  base::FileHandle file = base::open_file(path, O_RDWR, true);
  if (!file.is_open()) {
    base::create_new_file(path);
    file = base::open_file(path, O_RDWR, true);
    if (!file.is_open()) throw base::IoError(path.string(), "the file vanished as it was made");
  }
  // The division drops a partial record: a file of 1000 bytes counts 2 records, so the new one
  // goes to offset 672 and overwrites the 328 leftover bytes.
  const uint64_t count = base::file_size(file) / kGameKeysRecordSize;
  const auto bytes = encode_game_keys(keys);
  base::write_at_durably(file, bytes, count * kGameKeysRecordSize);
}

std::optional<GameKeys> find_game_keys(const std::filesystem::path& data_dir, std::string_view name,
                                       CalendarDate date) {
  const base::FileHandle file = base::open_file(game_keys_path(data_dir), O_RDONLY, true);
  if (!file.is_open()) return std::nullopt;
  const std::string_view wanted = cut_name(name);
  const DateFilter day = DateFilter::of_day(date);
  // From the last whole record back: the game asked about is nearly always of this month, so it
  // is found among the latest records, and the first sound match is the last one written.
  std::vector<uint8_t> block(kScanRecords * kGameKeysRecordSize);
  uint64_t end = base::file_size(file) / kGameKeysRecordSize;
  while (end > 0) {
    // With 1000 records the first pass reads 488 to 999 and the second 0 to 487.
    const uint64_t count = std::min<uint64_t>(end, kScanRecords);
    const uint64_t start = end - count;
    const std::size_t wanted_bytes = static_cast<std::size_t>(count) * kGameKeysRecordSize;
    const std::size_t got =
        base::read_at(file, block.data(), wanted_bytes, start * kGameKeysRecordSize);
    for (std::size_t i = got / kGameKeysRecordSize; i-- > 0;) {
      const uint8_t* record = block.data() + i * kGameKeysRecordSize;
      // The cheap tests first: most records are of other days or other players.
      if (!day.matches(get_f64_le(record + kDateAt))) continue;
      if (get_name_view(record + kNameAt) != wanted) continue;
      // The date and name were compared on unchecked bytes, so the whole record is verified here;
      // a damaged one is passed over and the search goes on to older records.
      if (auto keys = decode_game_keys(record)) return keys;
    }
    if (got < wanted_bytes) return std::nullopt;  // the file shrank, which appends never do
    end = start;
  }
  return std::nullopt;
}

SavedWithKeys record_game_with_keys(const TDailyTracker& tracker, const GameKeys& keys) {
  const base::FileHandle log = open_log_for_writing(tracker);
  // Held until log goes out of scope at return, so it covers both the save and the append.
  base::lock_whole_file(log, true);
  SavedWithKeys result;
  result.saved =
      record_game_locked(tracker, log, keys.PlayerName, keys.Score, keys.PlayDate, keys.LastFrame);
  if (!result.saved) return result;
  if (!storable_moves(keys.Moves)) {
    result.keys_error = std::string(kGameKeysName) + ": the game's moves cannot be stored";
    return result;
  }
  GameKeys stored = keys;
  // find_game_keys cuts the name it looks for in the same way, so a longer name still matches.
  stored.PlayerName = std::string(cut_name(keys.PlayerName));
  try {
    append_game_keys(tracker.dir(), stored);
  } catch (const base::IoError& error) {
    result.keys_error = error.what();
  }
  return result;
}

}  // namespace records
