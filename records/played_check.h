// Whether one player has a game of a given day, asked again and again (the menu asks on every
// redraw until the caller has played today). The answer is kept with the number of whole records
// it was worked out from, and the next question reads only the records appended since: the log
// only grows, by whole records. A log that got shorter, or another file now at its name, is read
// again from the start.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "records/dailyplay.h"

namespace records {

class PlayedCheck {
 public:
  // tracker names the log; it is copied, so the check may outlive it.
  PlayedCheck(TDailyTracker tracker, std::string_view name);

  // The same answer as TDailyTracker::HasPlayed(name, date). A new date starts the count again.
  bool HasPlayed(CalendarDate date);

  // Whole records read so far by all the questions since the last start again, for the tests.
  uint64_t records_read() const { return records_read_; }

 private:
  void start_again(CalendarDate date);

  TDailyTracker tracker_;
  std::string name_;
  CalendarDate date_ = 0;
  bool asked_ = false;  // date_ holds the date of the answer kept
  bool found_ = false;  // a game of date_ was among the records seen
  uint64_t seen_ = 0;   // whole records of the log already looked at
  dev_t device_ = 0;    // the file they were read from
  ino_t inode_ = 0;
  uint64_t records_read_ = 0;
};

}  // namespace records
