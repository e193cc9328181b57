// The real clock: CLOCK_MONOTONIC for limits and timeouts, the local time of day, nanosleep.
#include <time.h>

#include <cerrno>

#include "door/open_door.h"

namespace door {
namespace {

class SystemClock : public Clock {
 public:
  int64_t monotonic_ms() override {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
  }

  LocalTime now() override {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    const time_t seconds = ts.tv_sec;
    ::localtime_r(&seconds, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hours = local.tm_hour;
    t.minutes = local.tm_min;
    t.seconds = local.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    t.utc_offset_seconds = local.tm_gmtoff;
    return t;
  }

  void sleep_ms(int ms) override {
    if (ms <= 0) return;
    timespec want{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    timespec left{};
    // A signal (hang-up) cuts the sleep short; the rest is slept so pauses keep their length.
    while (::nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
  }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

}  // namespace door
