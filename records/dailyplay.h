// The tournament's files and every question asked of them: the play log "pnvlplay.dat" (64-byte
// records, append-only), the daily winners and monthly standings worked out from it, and the
// all-time records file "pnvlrec.dat" (one 1200-byte record). Several nodes may run at once in
// one directory, so appends and rewrites are locked and whole; a tracker holds no open file and
// no cached data between calls. File failures throw IoError carrying the file name and reason.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calendar_date.h"

namespace records {

using engine::CalendarDate;

inline constexpr std::size_t kPlayRecordSize = 64;
inline constexpr std::size_t kRecordsFileSize = 1200;
inline constexpr std::size_t kNameMax = 40;
inline constexpr const char* kPlayLogName = "pnvlplay.dat";
inline constexpr const char* kRecordsName = "pnvlrec.dat";

class IoError : public std::runtime_error {
 public:
  IoError(const std::string& file, const std::string& reason);
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

// Something other than a regular file (a FIFO, device, socket, directory, or a refused symbolic
// link) at a data file's name.
class NotRegularFile : public IoError {
 public:
  using IoError::IoError;
};

// A lock wait given up: held by another process too long, or the program was told to stop.
class LockNotTaken : public IoError {
 public:
  using IoError::IoError;
};

struct TPlayRecord {
  std::string PlayerName;     // at most 40 characters
  CalendarDate PlayDate = 0;  // the tournament date whose deal was played
  int32_t Score = 0;
  int32_t LastFrame = 0;
};

// Byte layout of one play-log record; padding and bytes after the name are written as zeros.
std::array<uint8_t, kPlayRecordSize> encode_play_record(const TPlayRecord& record);
TPlayRecord decode_play_record(const uint8_t* bytes);  // reads exactly kPlayRecordSize bytes

struct TStandingEntry {
  std::string Name;
  int32_t Total = 0;
  int32_t Days = 0;
  friend bool operator==(const TStandingEntry&, const TStandingEntry&) = default;
};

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

struct DailyWinner {
  std::string Text = "Nobody";  // a name, "Nobody", "2 players tied", "3 players tied", ...
  int32_t Score = 0;
  friend bool operator==(const DailyWinner&, const DailyWinner&) = default;
};

struct DayResult {
  std::string Name;
  int32_t Score = 0;
  friend bool operator==(const DayResult&, const DayResult&) = default;
};

// One month's standings, for GetMonthlyStandingsOfMonths.
struct MonthStandings {
  int Month = 0;  // 1 to 12
  int Year = 0;
  std::vector<TStandingEntry> Entries;  // its size is the capacity, as for GetMonthlyStandings
  int32_t Count = 0;
};

// A calendar page's answers, for PlayedDaysAndWinnersOfMonth.
struct MonthDays {
  std::array<bool, 32> Played{};          // as PlayedDaysOfMonth
  std::array<DailyWinner, 32> Winners{};  // as DailyWinnersOfMonth
};

// Today's date, from the door's clock (injected so tests run at any date).
using TodayFn = std::function<CalendarDate()>;

class TDailyTracker {
 public:
  // dir: where the data files live (the program passes "."); today: the system date.
  explicit TDailyTracker(TodayFn today, std::filesystem::path dir = ".");

  std::string FileName = kPlayLogName;

  // --- play log ---
  void RecordPlay(std::string_view name, int32_t score, CalendarDate date, int32_t last_frame);
  bool HasPlayed(std::string_view name, CalendarDate date) const;
  int32_t GetMonthTotal(std::string_view name, int month, int year) const;
  void GetLifetimeTotals(std::string_view name, int32_t& total, int32_t& games) const;
  static std::string DateKey(CalendarDate date);  // "mm-dd-yyyy"

  // --- daily winners and monthly standings ---
  std::string GetDailyWinner(CalendarDate date, int32_t& score) const;
  // entries.size() is the capacity; every entry is cleared first.
  void GetMonthlyStandings(int month, int year, std::vector<TStandingEntry>& entries,
                           int32_t& count) const;
  bool CanPlayAhead(CalendarDate date) const;

  // --- all-time records ---
  // Precondition: the game is already in the play log (RecordPlay came first). A missing, empty,
  // short, overlong, damaged (a name with a control byte) or unreadable records file is made
  // again from the whole log instead.
  void UpdateRecords(std::string_view name, int32_t score, CalendarDate date);
  // RecordPlay then UpdateRecords under one lock on the log, so that with several nodes ending
  // games at once the records file is always what RebuildRecords makes from the log. The game
  // session saves a result with this. False, with nothing written, when the log already holds a
  // game of this name (on its first 40 characters) on this calendar day: one game per name and
  // date counts.
  bool RecordGame(std::string_view name, int32_t score, CalendarDate date, int32_t last_frame);
  void RebuildRecords();  // does nothing without a play log
  // Whether start-up must rebuild the records file: the play log exists and the records file is
  // missing or not one UpdateRecords would use (see is_sound_records_file), or a node died
  // between a game's append and its records rewrite (a cheap check: the log is not read).
  bool RecordsMayLag() const;
  // Never throws: out is all zeros unless the file is a sound records file.
  void LoadRecords(TAllTimeRecords& out) const;
  // Throws NotRegularFile when the play log, the records file or the save mark is there but is
  // not a regular file (the log and the records file may be symbolic links to one). Nothing is
  // opened: a FIFO at a name would block an open.
  void CheckFileKinds() const;

  // --- one pass over the log for a whole month (the same answers as the per-day questions) ---
  // Index d (1 to 31) tells whether HasPlayed(name, that day of the month) is true.
  std::array<bool, 32> PlayedDaysOfMonth(std::string_view name, int month, int year) const;
  // Index d (1 to 31) holds GetDailyWinner of that day of the month.
  std::array<DailyWinner, 32> DailyWinnersOfMonth(int month, int year) const;
  // The first `limit` results of a calendar day, in file order.
  std::vector<DayResult> DayResults(CalendarDate date, std::size_t limit) const;
  // PlayedDaysOfMonth and DailyWinnersOfMonth together, from one pass instead of two.
  MonthDays PlayedDaysAndWinnersOfMonth(std::string_view name, int month, int year) const;
  // GetMonthlyStandings for each element (its Month, Year and Entries, whose size is the
  // capacity), all from one pass over the log; each gets exactly what a call of its own gives.
  void GetMonthlyStandingsOfMonths(std::vector<MonthStandings>& months) const;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  TodayFn today_;
  std::filesystem::path dir_;
};

}  // namespace records
