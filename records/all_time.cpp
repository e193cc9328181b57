// The all-time records file: entering one game, rebuilding from the log, and reading it back.
// Every change is made while holding a lock on the play log, which is never replaced (a lock on
// the records file would be lost with the file each time it is renamed over), and the file is
// replaced whole, so a crash leaves either the old or the new records, never a torn mix.
#include <fcntl.h>

#include "records/byte_order.h"
#include "records/dailyplay.h"
#include "records/date_filter.h"
#include "records/play_log.h"
#include "records/record_codec.h"
#include "records/record_tables.h"

namespace records {
namespace {

std::filesystem::path records_path(const TDailyTracker& tracker) {
  return tracker.dir() / kRecordsName;
}

// Reads the records file into out. False for a missing, empty, short, overlong, damaged or
// unreadable file, which leaves out all zeros: nothing is thrown, since the log holds everything
// needed to make the file again. Something that is not a regular file at the name is not a
// damaged records file but a hostile directory, and throws NotRegularFile.
bool read_records_file(const std::filesystem::path& path, TAllTimeRecords& out) {
  out = TAllTimeRecords{};
  try {
    const base::FileHandle file = base::open_file(path, O_RDONLY, true, base::Links::Follow);
    std::array<uint8_t, kRecordsFileSize> bytes{};
    if (!file.is_open() || !base::read_exact_file(file, bytes)) return false;
    if (!is_sound_records_file(bytes)) return false;
    out = decode_all_time_records(bytes.data());
    return true;
  } catch (const base::NotRegularFile&) {
    throw;
  } catch (const base::IoError&) {
    return false;
  }
}

TAllTimeRecords rebuild_from_log(const base::FileHandle& log) {
  RecordsTally tally;
  scan_play_log_blocks(log, [&](const uint8_t* records, std::size_t count) {
    tally.add_records(records, count);
    return true;
  });
  return tally.finish();
}

void write_records_file(const std::filesystem::path& path, const TAllTimeRecords& records) {
  const auto bytes = encode_all_time_records(records);
  base::replace_file(path, bytes);
}

// A game is saved in two steps, the append to the log and the rewrite of the records file. This
// mark is made (and on the disk) before the append and removed after the rewrite, so a mark
// found under the lock means a node died between the two and the records file may be missing a
// game of the log. A mark left by a node that died before its append only costs a rebuild.
std::filesystem::path pending_mark_path(const TDailyTracker& tracker) {
  return tracker.dir() / (std::string(kRecordsName) + ".pending");
}

// A player's month and lifetime totals, both in one pass (GetMonthTotal and GetLifetimeTotals
// would read the log twice), and whether the player has a game on the date's day.
struct PlayerTotals {
  int32_t month_total = 0;
  int32_t life_total = 0;
  int32_t games = 0;
  bool played_day = false;
};

PlayerTotals player_totals(const base::FileHandle& log, std::string_view name, CalendarDate date) {
  const NameMatch is_player(name);
  const engine::Ymd when = engine::decode_date(date);
  const DateFilter of_month = DateFilter::of_month(when.month, when.year);
  const DateFilter of_day = DateFilter::of_day(date);
  PlayerTotals totals;
  scan_play_log_blocks(log, [&](const uint8_t* block, std::size_t count) {
    const uint8_t* const end = block + count * kPlayRecordSize;
    for (const uint8_t* record = block; record != end; record += kPlayRecordSize) {
      if (!is_player.matches(record)) continue;
      const int32_t score_of_game = raw_score(record);
      totals.life_total = wrap_add(totals.life_total, score_of_game);
      totals.games = wrap_add(totals.games, 1);
      const double played = raw_play_date(record);
      if (of_month.matches(played))
        totals.month_total = wrap_add(totals.month_total, score_of_game);
      if (of_day.matches(played)) totals.played_day = true;
    }
    return true;
  });
  return totals;
}

// Enters one game whose record is already in the log; the caller holds the exclusive lock.
// with_game: the player's totals including this game, when the caller has them already.
void update_records_locked(const TDailyTracker& tracker, const base::FileHandle& log,
                           std::string_view name, int32_t score, CalendarDate date,
                           const PlayerTotals* with_game = nullptr) {
  const std::filesystem::path path = records_path(tracker);
  TAllTimeRecords records;
  if (!read_records_file(path, records)) {
    // Without a whole records file the history would be lost by entering this one game into
    // zeros; the log already holds this game, so the file is made again from all of it. For the
    // first game ever both ways give the same file.
    write_records_file(path, rebuild_from_log(log));
    return;
  }
  const std::string_view wanted = cut_name(name);
  const PlayerTotals totals = with_game != nullptr ? *with_game : player_totals(log, wanted, date);
  enter_best_day(records, wanted, score, date);
  enter_month_total(records, wanted, totals.month_total, date);
  enter_life_total(records, wanted, totals.life_total, totals.games);
  write_records_file(path, records);
}

}  // namespace

void TDailyTracker::UpdateRecords(std::string_view name, int32_t score, CalendarDate date) {
  // The log is created if it is missing, so that there is always something to lock.
  const base::FileHandle log = open_log_for_writing(*this);
  base::lock_whole_file(log, true);
  update_records_locked(*this, log, name, score, date);
}

bool record_game_locked(const TDailyTracker& tracker, const base::FileHandle& log,
                        std::string_view name, int32_t score, CalendarDate date,
                        int32_t last_frame) {
  // One game per name and date: a second one (two nodes, a journal entered after its session
  // saved) would count twice in every total. The same pass gives the totals the records need.
  PlayerTotals totals = player_totals(log, cut_name(name), date);
  if (totals.played_day) return false;
  const engine::Ymd when = engine::decode_date(date);
  if (DateFilter::of_month(when.month, when.year).matches(date)) {
    totals.month_total = wrap_add(totals.month_total, score);
  }
  totals.life_total = wrap_add(totals.life_total, score);
  totals.games = wrap_add(totals.games, 1);
  const std::filesystem::path path = records_path(tracker);
  // Rewrites cut short by a crash left their temporary files; no one else is writing now.
  base::remove_stale_temporaries(path);
  const std::filesystem::path mark = pending_mark_path(tracker);
  std::error_code error;
  const bool lagging = std::filesystem::exists(mark, error) || error;
  base::create_durably(mark);
  append_play_record(log, TPlayRecord{std::string(cut_name(name)), date, score, last_frame});
  if (lagging) {
    // Entering one game into a records file that misses an earlier one would make the loss
    // permanent; the log holds every game, so the file is made again from all of it.
    write_records_file(path, rebuild_from_log(log));
  } else {
    update_records_locked(tracker, log, name, score, date, &totals);
  }
  // Both steps are done. Should this removal itself be lost, the next game merely rebuilds.
  base::discard_file(mark);
  return true;
}

bool TDailyTracker::record_game(std::string_view name, int32_t score, CalendarDate date,
                                int32_t last_frame) {
  const base::FileHandle log = open_log_for_writing(*this);
  base::lock_whole_file(log, true);
  return record_game_locked(*this, log, name, score, date, last_frame);
}

bool TDailyTracker::records_may_lag() const {
  std::error_code error;
  const bool logged = std::filesystem::exists(dir() / FileName, error);
  if (!logged) return false;  // no play log: nothing to rebuild from
  if (std::filesystem::exists(pending_mark_path(*this), error)) return true;
  TAllTimeRecords records;
  try {
    return !read_records_file(records_path(*this), records);
  } catch (const base::NotRegularFile&) {
    return false;  // no rebuild replaces it: check_file_kinds refuses it
  }
}

void TDailyTracker::RebuildRecords() {
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return;
  // A shared lock keeps every writer out while the log is read. Two rebuilds may run at once:
  // they read the same log and write the same bytes.
  base::lock_whole_file(log, false);
  write_records_file(records_path(*this), rebuild_from_log(log));
  // No game can be half saved while this shared lock is held, so a mark of one is stale and
  // the file just written holds every game.
  base::discard_file(pending_mark_path(*this));
}

void TDailyTracker::LoadRecords(TAllTimeRecords& out) const {
  try {
    read_records_file(records_path(*this), out);
  } catch (const base::NotRegularFile&) {
    out = TAllTimeRecords{};
  }
}

void TDailyTracker::check_file_kinds() const {
  base::refuse_non_regular(dir() / FileName, base::Links::Follow);
  base::refuse_non_regular(records_path(*this), base::Links::Follow);
  base::refuse_non_regular(pending_mark_path(*this), base::Links::Refuse);
}

}  // namespace records
