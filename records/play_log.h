// Reading and appending the play log. A scan streams the file in large blocks of whole records,
// so memory stays the same however long the log grows; a partial record at the end (a write cut
// short by a crash) is not a record and is skipped. The scans behind every screen work on the
// raw bytes of a block: they test the date field first (DateFilter) and look at the name only
// for the records that pass, so a year-long log costs little more than reading it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/file_io.h"
#include "engine/calendar_date.h"
#include "records/byte_order.h"
#include "records/dailyplay.h"
#include "records/record_codec.h"

namespace records {

inline constexpr std::size_t kScanBlockRecords = 4096;  // 256 KiB per read
inline constexpr std::size_t kScanBufferAlign = 4096;

// A scan's read buffer of kScanBlockRecords records, aligned to a page: the kernel copies out of
// the page cache several times faster into a destination that lines up with its pages than into
// one a few bytes off, as plain heap blocks of this size are. Each scan has its own.
class ScanBuffer {
 public:
  ScanBuffer();
  ~ScanBuffer();
  ScanBuffer(const ScanBuffer&) = delete;
  ScanBuffer& operator=(const ScanBuffer&) = delete;
  uint8_t* get() const { return data_; }

 private:
  uint8_t* data_;
};

// Calls on_block(const uint8_t* records, std::size_t count) with the log's whole records in file
// order, a block at a time, until it returns false. The bytes are reused for the next block. A
// scan reads until the file ends, so records appended meanwhile are seen too.
template <class OnBlock>
void scan_play_log_blocks(const base::FileHandle& log, OnBlock&& on_block) {
  const ScanBuffer buffer;
  constexpr std::size_t block = kScanBlockRecords * kPlayRecordSize;
  for (uint64_t offset = 0;; offset += block) {
    // read_at stops short only at the end of the file.
    const std::size_t got = base::read_at(log, buffer.get(), block, offset);
    const std::size_t whole = got / kPlayRecordSize;
    if (whole > 0 && !on_block(static_cast<const uint8_t*>(buffer.get()), whole)) return;
    if (got < block) return;  // end of file; any remainder is a torn tail
  }
}

// The same from the last whole record back to the first, each block's records still in file
// order, for the questions whose answer does not depend on the order and is found soonest among
// the latest games. The first blocks are small and each is twice the one before, up to the
// usual size, so a game of the last few days is found after reading little. Only the records
// numbered first to end - 1 are read, so a caller that has seen the first ones already can skip
// them.
template <class OnBlock>
void scan_play_log_backward(const base::FileHandle& log, uint64_t first, uint64_t end,
                            OnBlock&& on_block) {
  const ScanBuffer buffer;
  constexpr std::size_t block_records = kScanBlockRecords;
  std::size_t step = 128;
  while (end > first) {
    const uint64_t count = end - first < step ? end - first : step;
    step = 2 * step < block_records ? 2 * step : block_records;
    const uint64_t start = end - count;
    const std::size_t wanted = static_cast<std::size_t>(count) * kPlayRecordSize;
    const std::size_t got = base::read_at(log, buffer.get(), wanted, start * kPlayRecordSize);
    if (got < wanted) {
      // The file shrank under us, which an append-only log never does; what was read counts.
      const std::size_t whole = got / kPlayRecordSize;
      if (whole > 0) on_block(static_cast<const uint8_t*>(buffer.get()), whole);
      return;
    }
    if (!on_block(static_cast<const uint8_t*>(buffer.get()), static_cast<std::size_t>(count))) {
      return;
    }
    end = start;
  }
}

// The whole log backward, from the records it holds when the scan begins: records appended
// after that are not seen.
template <class OnBlock>
void scan_play_log_backward(const base::FileHandle& log, OnBlock&& on_block) {
  scan_play_log_backward(log, 0, base::file_size(log) / kPlayRecordSize,
                         std::forward<OnBlock>(on_block));
}

// The fields of one record in a read buffer, for the scans that test millions of records: the
// date is tested first, and the name only for the few records that pass.
inline double raw_play_date(const uint8_t* record) { return get_f64_le(record + kPlayDateAt); }
inline int32_t raw_score(const uint8_t* record) { return get_i32_le(record + kPlayScoreAt); }

// A name compared with stored names by length byte and bytes, with no string built.
class NameMatch {
 public:
  explicit NameMatch(std::string_view name) : name_(cut_name(name)) {}
  bool matches(const uint8_t* record) const {
    const std::size_t length = record[kPlayNameAt] < 41 ? record[kPlayNameAt] : 40;
    return length == name_.size() &&
           std::memcmp(record + kPlayNameAt + 1, name_.data(), name_.size()) == 0;
  }

 private:
  std::string_view name_;
};

// Whether the log's records numbered first to end - 1 hold a game of name on the calendar day of
// date. The search runs from the last of them back: a date being asked about is nearly always a
// recent one, so a game that is there is found among the latest blocks, and one that is not
// costs a read of the whole range. records_read, when given, is raised by the records read.
bool played_between(const base::FileHandle& log, uint64_t first, uint64_t end,
                    std::string_view name, CalendarDate date, uint64_t* records_read = nullptr);

// Appends one record after the last whole record, over any torn tail, and flushes it. The caller
// holds the exclusive lock on the log.
void append_play_record(const base::FileHandle& log, const TPlayRecord& record);

// Whether the log holds a game of this name (on its first 40 characters) on this calendar day.
bool log_has_game(const base::FileHandle& log, std::string_view name, CalendarDate date);

// record_game for a caller that already holds the exclusive lock on the log.
bool record_game_locked(const TDailyTracker& tracker, const base::FileHandle& log,
                        std::string_view name, int32_t score, CalendarDate date,
                        int32_t last_frame);

// The play log of a tracker, and its opening for a scan (closed handle when it does not exist)
// or for writing (created when missing).
std::filesystem::path play_log_path(const TDailyTracker& tracker);
base::FileHandle open_log_for_reading(const TDailyTracker& tracker);
base::FileHandle open_log_for_writing(const TDailyTracker& tracker);

// Score sums wrap at 32 bits instead of overflowing, so a damaged log cannot cause undefined
// behaviour; every real total is far below the limit and comes out the same.
inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace records
