// The play-log record and the all-time records file as values and as bytes: their fields, their
// offsets, encode and decode, and a view of one play-log record that decodes without copying
// (the scans read millions of them).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/calendar_date.h"

namespace records {

using engine::CalendarDate;

inline constexpr std::size_t kPlayRecordSize = 64;
inline constexpr std::size_t kRecordsFileSize = 1200;
inline constexpr std::size_t kNameMax = 40;

struct TPlayRecord {
  std::string PlayerName;     // at most 40 characters
  CalendarDate PlayDate = 0;  // the tournament date whose deal was played
  int32_t Score = 0;
  int32_t LastFrame = 0;
};

// Byte layout of one play-log record; padding and bytes after the name are written as zeros.
std::array<uint8_t, kPlayRecordSize> encode_play_record(const TPlayRecord& record);
TPlayRecord decode_play_record(const uint8_t* bytes);  // reads exactly kPlayRecordSize bytes

struct TBestDay {
  std::string Name;
  int32_t Score = 0;
  CalendarDate Date = 0;
  friend bool operator==(const TBestDay&, const TBestDay&) = default;
};

struct TAllTimeRecords {
  std::array<TBestDay, 3> BestDays{};
  std::array<std::string, 10> MonthNames{};
  std::array<int32_t, 10> MonthTotals{};
  std::array<CalendarDate, 10> MonthDates{};  // first day of the month of each total
  std::array<std::string, 10> LifeNames{};
  std::array<int32_t, 10> LifeTotals{};
  std::array<int32_t, 10> LifeGames{};
  friend bool operator==(const TAllTimeRecords&, const TAllTimeRecords&) = default;
};

std::array<uint8_t, kRecordsFileSize> encode_all_time_records(const TAllTimeRecords& records);
TAllTimeRecords decode_all_time_records(const uint8_t* bytes);  // reads kRecordsFileSize bytes

// TPlayRecord: name 0-40, padding 41-47, PlayDate 48, Score 56, LastFrame 60.
inline constexpr std::size_t kPlayNameAt = 0;
inline constexpr std::size_t kPlayDateAt = 48;
inline constexpr std::size_t kPlayScoreAt = 56;
inline constexpr std::size_t kPlayLastFrameAt = 60;

// TAllTimeRecords and its TBestDay entries.
inline constexpr std::size_t kBestDaysAt = 0;
inline constexpr std::size_t kBestDaySize = 56;
inline constexpr std::size_t kBestDayScoreAt = 44;
inline constexpr std::size_t kBestDayDateAt = 48;
inline constexpr std::size_t kMonthNamesAt = 168;
inline constexpr std::size_t kMonthTotalsAt = 580;
inline constexpr std::size_t kMonthDatesAt = 624;
inline constexpr std::size_t kLifeNamesAt = 704;
inline constexpr std::size_t kLifeTotalsAt = 1116;
inline constexpr std::size_t kLifeGamesAt = 1156;

static_assert(kPlayRecordSize == 64);
static_assert(kPlayLastFrameAt + 4 == kPlayRecordSize);
static_assert(kRecordsFileSize == 1200);
static_assert(kBestDaysAt + 3 * kBestDaySize == kMonthNamesAt);
static_assert(kMonthNamesAt + 10 * 41 + 2 == kMonthTotalsAt);
static_assert(kMonthTotalsAt + 10 * 4 + 4 == kMonthDatesAt);
static_assert(kMonthDatesAt + 10 * 8 == kLifeNamesAt);
static_assert(kLifeNamesAt + 10 * 41 + 2 == kLifeTotalsAt);
static_assert(kLifeTotalsAt + 10 * 4 == kLifeGamesAt);
static_assert(kLifeGamesAt + 10 * 4 + 4 == kRecordsFileSize);

// One play-log record as it lies in a read buffer; Name points into that buffer.
struct PlayView {
  std::string_view Name;
  CalendarDate PlayDate = 0;
  int32_t Score = 0;
  int32_t LastFrame = 0;
};

PlayView view_play_record(const uint8_t* bytes);  // reads exactly kPlayRecordSize bytes

// Whether bytes are a records file as this program writes it: exactly kRecordsFileSize bytes, and
// each of its 23 name fields a length of at most 40 over characters without a control byte
// (below 0x20, or 0x7F). Anything else (a longer file, a name with BEL in it) is not ours, and is
// made again from the log rather than shown.
bool is_sound_records_file(std::span<const uint8_t> bytes);

}  // namespace records
