/*
 * Answers whether a name has a game on a date by keeping the last result and scanning just the
 * log's new tail. Each question reopens the log and checks device, inode and length before the
 * kept result is used.
 */
#include "records/played_check.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <utility>

#include "records/play_log.h"

namespace records {

PlayedCheck::PlayedCheck(TDailyTracker tracker, std::string_view name)
    : tracker_(std::move(tracker)), name_(cut_name(name)) {}

void PlayedCheck::start_again(CalendarDate date) {
  date_ = date;
  asked_ = true;
  found_ = false;
  seen_ = 0;
  records_read_ = 0;
}

bool PlayedCheck::HasPlayed(CalendarDate date) {
  // Comparing bits lets a NaN date match itself, so repeating it does not discard the kept count.
  if (!asked_ || std::bit_cast<uint64_t>(date) != std::bit_cast<uint64_t>(date_)) {
    start_again(date);
  }
  const base::FileHandle log = open_log_for_reading(tracker_);
  if (!log.is_open()) {
    start_again(date);
    return false;
  }
  struct stat st {};
  if (::fstat(log.fd(), &st) != 0) base::throw_io_error(log.path(), errno);
  const uint64_t whole = static_cast<uint64_t>(st.st_size) / kPlayRecordSize;
  if (st.st_dev != device_ || st.st_ino != inode_ || whole < seen_) {
    start_again(date);
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  if (found_) return true;

  // Only the records appended since the last question, from the latest back.
  found_ = played_between(log, seen_, whole, name_, date, &records_read_);
  // Moved on only after the scan returns, so records are looked at again if it throws.
  seen_ = whole;
  return found_;
}

}  // namespace records
