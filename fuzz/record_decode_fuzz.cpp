// The decoders of the tournament files over any bytes: every 64-byte piece as a play-log record
// and the first 1200 bytes (zero-filled when shorter) as the all-time records file. A decoded
// name never reaches past its field, and encoding what was decoded and decoding it again gives
// back the same fields, so a damaged file read and written again keeps what it meant. The same
// bytes are also read as a game journal and as a record of a game's kept keys.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "records/game_keys.h"
#include "records/journal.h"
#include "records/record_codec.h"

namespace {

bool same_date(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The name as it lies in a 41-byte field: a length byte (above 40 reads as 40), then the bytes.
std::string raw_name(const uint8_t* field) {
  return std::string(reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], 40));
}

void check_play_record(const uint8_t* bytes) {
  const records::TPlayRecord record = records::decode_play_record(bytes);
  FUZZ_CHECK(record.PlayerName == raw_name(bytes));
  const records::PlayView view = records::view_play_record(bytes);
  FUZZ_CHECK(view.Name == record.PlayerName && same_date(view.PlayDate, record.PlayDate) &&
             view.Score == record.Score && view.LastFrame == record.LastFrame);

  const auto encoded = records::encode_play_record(record);
  const records::TPlayRecord again = records::decode_play_record(encoded.data());
  FUZZ_CHECK(again.PlayerName == record.PlayerName);
  FUZZ_CHECK(same_date(again.PlayDate, record.PlayDate));
  FUZZ_CHECK(again.Score == record.Score && again.LastFrame == record.LastFrame);
  // The meaningful bytes are kept exactly; only padding and bytes after the name may change.
  FUZZ_CHECK(std::memcmp(encoded.data() + 48, bytes + 48, 16) == 0);
  FUZZ_CHECK(records::encode_play_record(again) == encoded);
}

void check_all_time(const uint8_t* bytes) {
  const records::TAllTimeRecords decoded = records::decode_all_time_records(bytes);
  for (const auto& day : decoded.BestDays) FUZZ_CHECK(day.Name.size() <= records::kNameMax);
  for (std::size_t k = 0; k < 10; ++k) {
    FUZZ_CHECK(decoded.MonthNames[k] == raw_name(bytes + 168 + 41 * k));
    FUZZ_CHECK(decoded.LifeNames[k] == raw_name(bytes + 704 + 41 * k));
  }
  const auto encoded = records::encode_all_time_records(decoded);
  const records::TAllTimeRecords again = records::decode_all_time_records(encoded.data());
  FUZZ_CHECK(records::encode_all_time_records(again) == encoded);
  for (std::size_t k = 0; k < 3; ++k) {
    FUZZ_CHECK(again.BestDays[k].Name == decoded.BestDays[k].Name);
    FUZZ_CHECK(again.BestDays[k].Score == decoded.BestDays[k].Score);
    FUZZ_CHECK(same_date(again.BestDays[k].Date, decoded.BestDays[k].Date));
  }
  for (std::size_t k = 0; k < 10; ++k) {
    FUZZ_CHECK(again.MonthNames[k] == decoded.MonthNames[k]);
    FUZZ_CHECK(again.MonthTotals[k] == decoded.MonthTotals[k]);
    FUZZ_CHECK(same_date(again.MonthDates[k], decoded.MonthDates[k]));
    FUZZ_CHECK(again.LifeNames[k] == decoded.LifeNames[k]);
    FUZZ_CHECK(again.LifeTotals[k] == decoded.LifeTotals[k]);
    FUZZ_CHECK(again.LifeGames[k] == decoded.LifeGames[k]);
  }
}

// The fields a kept game shares with a play record; dates compare bit for bit, so a NaN read
// from a damaged file still equals itself.
template <class Game>
bool same_game_fields(const Game& a, const Game& b) {
  return a.PlayerName == b.PlayerName && same_date(a.PlayDate, b.PlayDate) && a.Score == b.Score &&
         a.LastFrame == b.LastFrame;
}
bool same_game(const records::JournalEntry& a, const records::JournalEntry& b) {
  return same_game_fields(a, b) && a.Sequence == b.Sequence;
}
bool same_game(const records::GameKeys& a, const records::GameKeys& b) {
  return same_game_fields(a, b) && a.Moves == b.Moves;
}

// A decoded game holds a name that fits its field and encodes to bytes that decode as the same
// game.
template <class Game, class Encode, class Decode>
void check_reencodes(const Game& game, Encode encode, Decode decode) {
  FUZZ_CHECK(game.PlayerName.size() <= records::kNameMax);
  const auto bytes = encode(game);
  const std::optional<Game> again = decode(bytes.data());
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(same_game(*again, game));
}

// The first two slots' worth of bytes as a game journal: a game read from it has a name that
// fits its field, and encoding it gives a slot that reads back as the same game.
void check_journal(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> bytes(data, data + std::min(size, records::kJournalFileSize));
  const std::optional<records::JournalEntry> game = records::decode_journal(bytes);
  if (game) check_reencodes(*game, records::encode_journal_slot, records::decode_journal_slot);
}

// The first record's worth of bytes (zero-filled when shorter) as a game's kept keys: a record
// that reads holds a name that fits its field and moves a game can make, and encodes to a record
// that reads back as the same game.
void check_game_keys(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> bytes(records::kGameKeysRecordSize, 0);
  if (size > 0) std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
  const std::optional<records::GameKeys> keys = records::decode_game_keys(bytes.data());
  if (!keys) return;
  FUZZ_CHECK(records::storable_moves(keys->Moves));
  check_reencodes(*keys, records::encode_game_keys, records::decode_game_keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + records::kPlayRecordSize <= size; at += records::kPlayRecordSize) {
    // A copy of exactly one record, so a read past it is caught.
    const std::vector<uint8_t> record(data + at, data + at + records::kPlayRecordSize);
    check_play_record(record.data());
  }
  std::vector<uint8_t> file(records::kRecordsFileSize, 0);
  if (size > 0) std::memcpy(file.data(), data, std::min(size, file.size()));
  check_all_time(file.data());
  check_journal(data, size);
  check_game_keys(data, size);
  return 0;
}
