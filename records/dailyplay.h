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
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "engine/calendar_date.h"
#include "records/record_codec.h"
#include "records/standings.h"

namespace records {

inline constexpr const char* kPlayLogName = "pnvlplay.dat";
inline constexpr const char* kRecordsName = "pnvlrec.dat";

// Today's date, from the door's clock (injected so tests run at any date).
using TodayFn = std::function<CalendarDate()>;

// The tracker's questions and its one way to save a game. Its members are defined beside the
// concept each belongs to: the play log's in dailyplay.cpp, the standings' in standings.cpp, the
// all-time records' and the save's in all_time.cpp.
class TDailyTracker {
 public:
  // dir: where the data files live; today: the system date.
  explicit TDailyTracker(TodayFn today, std::filesystem::path dir);

  std::string FileName = kPlayLogName;

  // --- play log (dailyplay.cpp) ---
  bool HasPlayed(std::string_view name, CalendarDate date) const;
  int32_t GetMonthTotal(std::string_view name, int month, int year) const;
  void GetLifetimeTotals(std::string_view name, int32_t& total, int32_t& games) const;
  static std::string DateKey(CalendarDate date);  // "mm-dd-yyyy"

  // --- daily winners and monthly standings (standings.cpp) ---
  std::string GetDailyWinner(CalendarDate date, int32_t& score) const;
  // entries.size() is the capacity; every entry is cleared first.
  void GetMonthlyStandings(int month, int year, std::vector<TStandingEntry>& entries,
                           int32_t& count) const;
  bool CanPlayAhead(CalendarDate date) const;
  // One pass over the log for a whole month (the same answers as the per-day questions).
  // Index d (1 to 31) tells whether HasPlayed(name, that day of the month) is true.
  std::array<bool, 32> played_days_of_month(std::string_view name, int month, int year) const;
  // Index d (1 to 31) holds GetDailyWinner of that day of the month.
  std::array<DailyWinner, 32> daily_winners_of_month(int month, int year) const;
  // The first `limit` results of a calendar day, in file order.
  std::vector<DayResult> day_results(CalendarDate date, std::size_t limit) const;
  // played_days_of_month and daily_winners_of_month together, from one pass instead of two.
  MonthDays played_days_and_winners_of_month(std::string_view name, int month, int year) const;
  // GetMonthlyStandings for each element (its Month, Year and Entries, whose size is the
  // capacity), all from one pass over the log; each gets exactly what a call of its own gives.
  void get_monthly_standings_of_months(std::vector<MonthStandings>& months) const;

  // --- saving a game and the all-time records (all_time.cpp) ---
  // The only way to save a game: under one lock on the log it leaves the save mark
  // (pnvlrec.dat.pending), appends the game (RecordPlay), enters it into the records file
  // (UpdateRecords) and removes the mark, so that with several nodes ending games at once the
  // records file is always what RebuildRecords makes from the log, and a save cut short between
  // its steps is found and mended at the next start. False, with nothing written, when the log
  // already holds a game of this name (on its first 40 characters) on this calendar day: one
  // game per name and date counts.
  bool record_game(std::string_view name, int32_t score, CalendarDate date, int32_t last_frame);
  void RebuildRecords();  // does nothing without a play log
  // Whether start-up must rebuild the records file: the play log exists and the records file is
  // missing or not one UpdateRecords would use (see is_sound_records_file), or a node died
  // between a game's append and its records rewrite (a cheap check: the log is not read).
  bool records_may_lag() const;
  // Never throws: out is all zeros unless the file is a sound records file.
  void LoadRecords(TAllTimeRecords& out) const;
  // Throws NotRegularFile when the play log, the records file or the save mark is there but is
  // not a regular file (the log and the records file may be symbolic links to one). Nothing is
  // opened: a FIFO at a name would block an open.
  void check_file_kinds() const;

  const std::filesystem::path& dir() const { return dir_; }

 private:
  // The save's two steps one at a time, each under a lock of its own and without the save mark,
  // so a node dying between them would leave a records file that misses a game with nothing to
  // tell start-up. record_game does both safely; TrackerSteps (test support) reaches these to
  // build logs and to check each step alone.
  friend struct TrackerSteps;
  // Appends one record (the name cut to 40 characters); defined in dailyplay.cpp.
  void RecordPlay(std::string_view name, int32_t score, CalendarDate date, int32_t last_frame);
  // Precondition: the game is already in the play log. A missing, empty, short, overlong,
  // damaged (a name with a control byte) or unreadable records file is made again from the whole
  // log instead.
  void UpdateRecords(std::string_view name, int32_t score, CalendarDate date);

  TodayFn today_;
  std::filesystem::path dir_;
};

}  // namespace records
