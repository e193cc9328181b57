// The house games file, "pnvlhous.dat": the house player's game of each date, kept so that it is
// computed once per date and deal rather than on every look. Derived data: any record that is
// damaged, short, of another house player version, or that does not replay to its own score on
// its deal is dropped and computed again, so the file can be deleted at any time.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/calendar_date.h"
#include "engine/house_game.h"

namespace records {

inline constexpr const char* kHouseGamesName = "pnvlhous.dat";
// Never replaced, so its lock keeps the writers of the house games file in turn.
inline constexpr const char* kHouseGamesLockName = "pnvlhous.lck";
inline constexpr std::size_t kHouseRecordSize = 592;
// The most cards a game can deal: 44 in each of frames 1 to 9, the whole deck in the tenth.
inline constexpr std::size_t kHouseMovesMax = 9 * 44 + 52;
// The most records the file is read for or keeps: over 22 years of dates on one deal (about
// 4.8 MB). Of a longer file only the last this many records are read, so a huge or damaged file
// costs no more memory or time than a full one; a rewrite keeps the newest dates.
inline constexpr std::size_t kHouseRecordsMax = 8192;

struct HouseRecord {
  engine::CalendarDate date = 0;  // whole days
  int32_t site_value = 0;         // the site value the date was dealt with
  int32_t seed = 0;               // the date's seed for that site value
  uint32_t version = 0;           // the house player version that played it
  engine::HouseGame game;
};

// Byte layout of one record (docs/file_formats.md); the caller passes a game of at most
// kHouseMovesMax moves.
std::array<uint8_t, kHouseRecordSize> encode_house_record(const HouseRecord& record);
// Reads exactly kHouseRecordSize bytes; nothing when the bytes cannot be a record (wrong mark,
// a move count or move out of range, a date that is no whole day).
std::optional<HouseRecord> decode_house_record(const uint8_t* bytes);

// Whether a record is the one for (date, site value) and can be trusted: this house player's
// version, the seed of that deal, and its moves replay legally on the deal to exactly its
// frame scores and total.
bool house_record_sound(const HouseRecord& record, engine::CalendarDate date, int32_t site_value);

// Every record among the file's last kHouseRecordsMax that decodes, in file order; a missing
// file, or one that cannot be read, holds none. A partial last record is ignored.
std::vector<HouseRecord> read_house_records(const std::filesystem::path& data_dir);

// What plays a deal's house game from its seed: the engine's house player at full strength
// (screens/play/house_score.cpp). Tests pass a cheaper one: a kept record is judged by replaying
// it, not by who played it. The records only keep its results.
using HousePlayer = engine::HouseGame (*)(int32_t seed);

// The house game of a date dealt with a site value (the one the date is dealt with at this board:
// date_site_value in league/league_config.h): the kept one when the file holds a sound
// one, else computed now (once, under the file's lock, so that nodes asking at the same moment
// compute it once) and kept, the file being replaced whole with every other sound record.
// The file only saves work: when it cannot be locked or written the game is still computed and
// returned. Nothing for a value that is no date.
std::optional<engine::HouseGame> house_game_for(const std::filesystem::path& data_dir,
                                                engine::CalendarDate date, int32_t site_value,
                                                HousePlayer player);

}  // namespace records
