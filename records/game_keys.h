// The keys of each saved game, kept beside the play log in "pnvlkeys.dat" so that a game can be
// replayed move by move (the day's best game watched again, a game looked back on against the
// house's). Append-only, fixed-size records with a checksum; a record is written whole, under
// the play log's lock, at the moment its game is saved. The play log itself does not change, and
// games saved before this file existed (or entered from a killed node's journal, which holds no
// keys) simply have no record here.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/dailyplay.h"

namespace records {

inline constexpr const char* kGameKeysName = "pnvlkeys.dat";
inline constexpr std::size_t kGameKeysRecordSize = 336;
// The most cards a game can deal: every card of the ten frames' decks (frames 1 to 9 end at the
// latest when their deck runs out, and the tenth frame's bonus balls draw from its own deck).
inline constexpr std::size_t kMaxGameMoves = 520;
// A move: the pin (1 to 10) the dealt card was placed on, or kMissMove for a miss.
inline constexpr int8_t kMissMove = 0;

struct GameKeys {
  std::string PlayerName;     // at most 40 characters
  CalendarDate PlayDate = 0;  // the tournament date played
  int32_t Score = 0;          // as saved in the play log
  int32_t LastFrame = 0;
  std::vector<int8_t> Moves;  // one per card dealt, in order
  friend bool operator==(const GameKeys&, const GameKeys&) = default;
};

// Whether keys can be stored: at most kMaxGameMoves moves, each 0 to 10.
bool storable_moves(std::span<const int8_t> moves);

// One record's bytes. Precondition: storable_moves(keys.Moves); the name is cut to 40.
std::array<uint8_t, kGameKeysRecordSize> encode_game_keys(const GameKeys& keys);
// nullopt when the bytes are not a sound record (tag, checksum, a length or move out of range).
std::optional<GameKeys> decode_game_keys(const uint8_t* bytes);

std::filesystem::path game_keys_path(const std::filesystem::path& data_dir);

// Appends one record after the last whole record of the file, over any torn tail, and flushes
// it; creates the file when it is missing (never through a link at its name). The caller holds
// the exclusive lock on the play log, which keeps every other writer out. Throws IoError.
// Precondition: storable_moves(keys.Moves).
void append_game_keys(const std::filesystem::path& data_dir, const GameKeys& keys);

// The keys kept for the game of name (compared on its first 40 characters) on the calendar day
// of date: the last sound record for them, searched from the end of the file. nullopt when there
// is none or no file; records that are not sound, and a partial record at the end, are skipped.
// Throws IoError when the file is there but cannot be read.
std::optional<GameKeys> find_game_keys(const std::filesystem::path& data_dir, std::string_view name,
                                       CalendarDate date);

// What a save with keys did.
struct SavedWithKeys {
  bool saved = false;      // record_game's answer: false when the log held the game already
  std::string keys_error;  // why the keys could not be kept, when they could not; else empty
};

// record_game, and when it saved the game, its keys appended under the same lock. The game counts
// once it is in the play log: a failure to keep its keys (a full disk, moves that cannot be
// stored) loses only the replay, and is handed back rather than thrown. Throws what record_game
// throws.
SavedWithKeys record_game_with_keys(const TDailyTracker& tracker, const GameKeys& keys);

}  // namespace records
