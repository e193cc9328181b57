#include "door/caller_slots.h"

#include <signal.h>
#include <sys/mman.h>

#include <cerrno>
#include <new>

namespace door {
namespace {

// A process that no longer exists (kill with signal 0 finds no such process). A zombie still
// holds its place until its parent has reaped it, which the web connection's process does as
// soon as its door ends.
bool gone(pid_t pid) { return pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH); }

}  // namespace

CallerSlots::CallerSlots(int places) : places_(places > 0 ? places : 0) {
  static_assert(std::atomic<pid_t>::is_always_lock_free, "shared between processes");
  if (places_ == 0) return;
  void* memory = mmap(nullptr, sizeof(std::atomic<pid_t>) * static_cast<std::size_t>(places_),
                      PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  pids_ = static_cast<std::atomic<pid_t>*>(memory);
  for (int i = 0; i < places_; ++i) new (&pids_[i]) std::atomic<pid_t>(0);
}

CallerSlots::~CallerSlots() {
  if (pids_ != nullptr) {
    munmap(pids_, sizeof(std::atomic<pid_t>) * static_cast<std::size_t>(places_));
  }
}

bool CallerSlots::claim(pid_t pid) {
  for (int i = 0; i < places_; ++i) {
    pid_t held = pids_[i].load();
    if (!gone(held)) continue;
    if (pids_[i].compare_exchange_strong(held, pid)) return true;
  }
  return false;
}

}  // namespace door
