// A table of door sessions shared by the processes of one server: the listening parent makes it
// before it forks, and a caller's process claims a place in it before its session starts. A place
// is held by a process id and is free again once that process has gone, however it ended, so
// nothing has to give it back.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>

namespace door {

class CallerSlots {
 public:
  // Room for `places` sessions, in memory shared with every process forked afterwards.
  explicit CallerSlots(int places);
  ~CallerSlots();
  CallerSlots(const CallerSlots&) = delete;
  CallerSlots& operator=(const CallerSlots&) = delete;

  // Takes a place for process `pid`; false when every place is held by a live process.
  bool claim(pid_t pid);
  int places() const { return places_; }

 private:
  std::atomic<pid_t>* pids_ = nullptr;
  int places_ = 0;
};

}  // namespace door
