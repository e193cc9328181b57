// A real door::Door over a scripted connection and a fake clock. Every byte the door sends goes
// into a Terminal; keys are typed as bytes, exactly as a caller's terminal would send them.
// When the script runs dry the fake clock moves on with each wait, so a screen that wants more
// keys ends in door::SessionEnded (idle limit) instead of hanging. No test sleeps.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "door/door.h"
#include "tests/support/terminal.h"

namespace test_support {

class FakeClock : public door::Clock {
 public:
  int64_t MonotonicMs() override { return ms_; }
  door::LocalTime Now() override;  // now_ plus the time slept so far
  void SleepMs(int ms) override { ms_ += ms; }
  void Set(door::LocalTime now) {
    now_ = now;
    base_ms_ = ms_;
  }
  void Advance(int64_t ms) { ms_ += ms; }

 private:
  int64_t ms_ = 0;
  int64_t base_ms_ = 0;
  door::LocalTime now_{2025, 9, 13, 12, 0, 0, 0};
};

class FakeConnection : public door::Connection {
 public:
  FakeConnection(FakeClock& clock, Terminal& terminal, door::Encoding encoding);
  int Read(uint8_t* buffer, int size, int timeout_ms) override;
  bool Write(const uint8_t* data, std::size_t size) override;

  void Type(std::string_view bytes);  // queued for reading
  void Drop() { dropped_ = true; }    // the caller hangs up once the queue is read
  const std::string& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }

 private:
  FakeClock& clock_;
  Terminal& terminal_;
  door::Encoding encoding_;
  std::deque<char> input_;
  std::string sent_;
  bool dropped_ = false;
};

class FakeDoor {
 public:
  explicit FakeDoor(door::DoorConfig config = {},
                    door::TDoorDropInfo info = {"Tester", "Test User", 1});

  door::Door& door() { return door_; }
  Terminal& screen() { return terminal_; }
  FakeClock& clock() { return clock_; }
  FakeConnection& connection() { return connection_; }

  void Type(std::string_view keys) { connection_.Type(keys); }
  void SetNow(door::LocalTime now) { clock_.Set(now); }

 private:
  Terminal terminal_;
  FakeClock clock_;
  FakeConnection connection_;
  door::Door door_;
};

}  // namespace test_support
