// Reading and appending the play log. A scan streams the file in large blocks of whole records,
// so memory stays the same however long the log grows; a partial record at the end (a write cut
// short by a crash) is not a record and is skipped.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/calendar_date.h"
#include "records/dailyplay.h"
#include "records/file_io.h"
#include "records/record_codec.h"

namespace records {

inline constexpr std::size_t kScanBlockRecords = 1024;  // 64 KiB per read

// Calls on_record(const PlayView&) for every whole record in file order until it returns false.
// The views point into a buffer that is reused for the next block.
template <class OnRecord>
void scan_play_log(const FileHandle& log, OnRecord&& on_record) {
  constexpr std::size_t kBlock = kScanBlockRecords * kPlayRecordSize;
  const auto buffer = std::make_unique<uint8_t[]>(kBlock);
  uint64_t offset = 0;
  for (;;) {
    const std::size_t got = read_at(log, buffer.get(), kBlock, offset);
    const std::size_t whole = got / kPlayRecordSize;
    for (std::size_t i = 0; i < whole; ++i) {
      if (!on_record(view_play_record(buffer.get() + i * kPlayRecordSize))) return;
    }
    if (got < kBlock) return;  // end of file; any remainder is a torn tail
    offset += kBlock;
  }
}

// Appends one record after the last whole record, over any torn tail, and flushes it. The caller
// holds the exclusive lock on the log.
void append_play_record(const FileHandle& log, const TPlayRecord& record);

// The play log of a tracker, and its opening for a scan (closed handle when it does not exist)
// or for writing (created when missing).
std::filesystem::path play_log_path(const TDailyTracker& tracker);
FileHandle open_log_for_reading(const TDailyTracker& tracker);
FileHandle open_log_for_writing(const TDailyTracker& tracker);

// Whole calendar days: equal exactly when the DateKey texts are equal, without formatting.
inline bool same_day(const engine::Ymd& a, const engine::Ymd& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

inline bool in_month(const engine::Ymd& ymd, int month, int year) {
  return ymd.month == month && ymd.year == year;
}

// Score sums wrap at 32 bits instead of overflowing, so a damaged log cannot cause undefined
// behaviour; every real total is far below the limit and comes out the same.
inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace records
