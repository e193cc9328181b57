#include "records/played_check.h"

#include <sys/stat.h>

#include <bit>
#include <cerrno>
#include <utility>

#include "records/date_filter.h"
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
  if (!asked_ || std::bit_cast<uint64_t>(date) != std::bit_cast<uint64_t>(date_)) {
    start_again(date);
  }
  const FileHandle log = open_log_for_reading(tracker_);
  if (!log.is_open()) {
    start_again(date);
    return false;
  }
  struct stat st {};
  if (::fstat(log.fd(), &st) != 0) throw_io_error(log.path(), errno);
  const uint64_t whole = static_cast<uint64_t>(st.st_size) / kPlayRecordSize;
  if (st.st_dev != device_ || st.st_ino != inode_ || whole < seen_) {
    start_again(date);
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  if (found_) return true;

  // Backward over the new records only: a game played today is among the latest of them.
  const NameMatch wanted(name_);
  const DateFilter day = DateFilter::OfDay(date);
  scan_play_log_backward(log, seen_, whole, [&](const uint8_t* records, std::size_t count) {
    records_read_ += count;
    for (std::size_t i = count; i-- > 0;) {
      const uint8_t* record = records + i * kPlayRecordSize;
      if (day.Matches(raw_play_date(record)) && wanted.Matches(record)) {
        found_ = true;
        return false;
      }
    }
    return true;
  });
  seen_ = whole;
  return found_;
}

}  // namespace records
