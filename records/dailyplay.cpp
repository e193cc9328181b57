/*
 * Appends finished games to the play log and answers questions about one player by scanning it.
 * Each question opens the log anew and tests raw records with NameMatch, and with DateFilter where
 * a date matters, so nothing is remembered between calls; a log that does not exist counts as no
 * games. A write opens or creates the log, locks it and only then appends, because the append
 * position is worked out from the file's size.
 */
#include "records/dailyplay.h"

#include <fcntl.h>

#include <new>
#include <utility>

#include "base/file_io.h"
#include "records/byte_order.h"
#include "records/date_filter.h"
#include "records/play_log.h"

namespace records {

std::filesystem::path play_log_path(const TDailyTracker& tracker) {
  // FileName is read at each call, so changing it redirects the next one; an absolute FileName
  // replaces dir altogether.
  return tracker.dir() / tracker.FileName;
}

base::FileHandle open_log_for_reading(const TDailyTracker& tracker) {
  return base::open_file(play_log_path(tracker), O_RDONLY, true, base::Links::Follow);
}

base::FileHandle open_log_for_writing(const TDailyTracker& tracker) {
  const std::filesystem::path path = play_log_path(tracker);
  base::FileHandle log = base::open_file(path, O_RDWR, true, base::Links::Follow);
  if (log.is_open()) return log;
  // A missing log is made new, never through a link: a link at the name that leads nowhere
  // (planted, or left from a file since removed) would have the door create a file wherever it
  // points. Another node making it at the same moment is fine: then it is opened as it is.
  base::create_new_file(path);
  // Opening again gives a read-write handle to the same log, whichever node made it.
  log = base::open_file(path, O_RDWR, true, base::Links::Follow);
  if (!log.is_open()) throw base::IoError(path.string(), "a link to a file that does not exist");
  return log;
}

ScanBuffer::ScanBuffer()
    : data_(static_cast<uint8_t*>(::operator new[](kScanBlockRecords* kPlayRecordSize,
                                                   std::align_val_t{kScanBufferAlign}))) {}

// The alignment must equal the one passed to operator new[]; a mismatch is undefined behavior.
ScanBuffer::~ScanBuffer() { ::operator delete[](data_, std::align_val_t{kScanBufferAlign}); }

// The caller must already hold the exclusive lock, or two nodes could compute the same offset and
// one game would overwrite the other.
void append_play_record(const base::FileHandle& log, const TPlayRecord& record) {
  // Division drops a partial record left at the end: with 64-byte records, 150 bytes give count 2,
  // and the write at 128 covers the 22 stray bytes.
  const uint64_t count = base::file_size(log) / kPlayRecordSize;
  const auto bytes = encode_play_record(record);
  base::write_at_durably(log, bytes, count * kPlayRecordSize);
}

TDailyTracker::TDailyTracker(TodayFn today, std::filesystem::path dir)
    : today_(std::move(today)), dir_(std::move(dir)) {}

// Does not look for an earlier game by this name on this date; record_game answers for that.
void TDailyTracker::RecordPlay(std::string_view name, int32_t score, CalendarDate date,
                               int32_t last_frame) {
  const base::FileHandle log = open_log_for_writing(*this);
  base::lock_whole_file(log, true);
  append_play_record(log, TPlayRecord{std::string(cut_name(name)), date, score, last_frame});
}

// Searches record indexes from first up to but not including end. The count is added to
// records_read, so the caller sets its starting value, and it grows by whole blocks, including the
// one holding the match.
bool played_between(const base::FileHandle& log, uint64_t first, uint64_t end,
                    std::string_view name, CalendarDate date, uint64_t* records_read) {
  const NameMatch wanted(name);
  // A value that is no date matches every stored value that is no date.
  const DateFilter day = DateFilter::of_day(date);
  bool found = false;
  scan_play_log_backward(log, first, end, [&](const uint8_t* records, std::size_t count) {
    if (records_read != nullptr) *records_read += count;
    for (std::size_t i = count; i-- > 0;) {
      const uint8_t* record = records + i * kPlayRecordSize;
      if (day.matches(raw_play_date(record)) && wanted.matches(record)) {
        found = true;
        return false;
      }
    }
    return true;
  });
  return found;
}

bool log_has_game(const base::FileHandle& log, std::string_view name, CalendarDate date) {
  return played_between(log, 0, base::file_size(log) / kPlayRecordSize, name, date);
}

bool TDailyTracker::HasPlayed(std::string_view name, CalendarDate date) const {
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return false;
  return log_has_game(log, name, date);
}

int32_t TDailyTracker::GetMonthTotal(std::string_view name, int month, int year) const {
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return 0;
  const NameMatch wanted(name);
  // Month 13 matches nothing and totals 0, while month 0 of year 0 selects the records without a
  // valid date.
  const DateFilter of_month = DateFilter::of_month(month, year);
  int32_t total = 0;
  scan_play_log_blocks(log, [&](const uint8_t* records, std::size_t count) {
    for (const uint8_t* record = records; record != records + count * kPlayRecordSize;
         record += kPlayRecordSize) {
      if (of_month.matches(raw_play_date(record)) && wanted.matches(record)) {
        total = wrap_add(total, raw_score(record));
      }
    }
    return true;
  });
  return total;
}

void TDailyTracker::GetLifetimeTotals(std::string_view name, int32_t& total, int32_t& games) const {
  total = 0;
  games = 0;
  const base::FileHandle log = open_log_for_reading(*this);
  if (!log.is_open()) return;
  const NameMatch wanted(name);
  int32_t sum = 0;
  int32_t count = 0;
  scan_play_log_blocks(log, [&](const uint8_t* records, std::size_t n) {
    for (const uint8_t* record = records; record != records + n * kPlayRecordSize;
         record += kPlayRecordSize) {
      if (wanted.matches(record)) {
        sum = wrap_add(sum, raw_score(record));
        count = wrap_add(count, 1);
      }
    }
    return true;
  });
  // Assigned only after the scan, so a read error that throws leaves both results at 0 instead of
  // partly summed.
  total = sum;
  games = count;
}

std::string TDailyTracker::DateKey(CalendarDate date) { return engine::format_mm_dd_yyyy(date); }

}  // namespace records
