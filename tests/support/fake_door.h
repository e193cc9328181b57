// A real door::Door over a scripted connection and a fake clock. Every byte the door sends goes
// into a Terminal; keys are typed as bytes, exactly as a caller's terminal would send them.
// When the script runs dry the fake clock moves on with each wait, so a screen that wants more
// keys ends in door::SessionEnded (idle limit) instead of hanging. No test sleeps.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "door/door.h"
#include "tests/support/terminal.h"

namespace test_support {

class FakeClock : public door::Clock {
 public:
  int64_t monotonic_ms() override { return ms_; }
  door::LocalTime now() override;  // now_ plus the time slept so far
  void sleep_ms(int ms) override { ms_ += ms; }
  void set(door::LocalTime now) {
    now_ = now;
    base_ms_ = ms_;
  }
  void advance(int64_t ms) { ms_ += ms; }

 private:
  int64_t ms_ = 0;
  int64_t base_ms_ = 0;
  door::LocalTime now_{2025, 9, 13, 12, 0, 0, 0};
};

class FakeConnection : public door::Connection {
 public:
  FakeConnection(FakeClock& clock, Terminal& terminal, door::Encoding encoding);
  int read(uint8_t* buffer, int size, int timeout_ms) override;
  bool write(const uint8_t* data, std::size_t size) override;

  void type(std::string_view bytes);  // queued for reading
  void drop() { dropped_ = true; }    // the caller hangs up once the queue is read
  void on_keys_taken(std::function<void()> hook) { on_keys_taken_ = std::move(hook); }
  const std::string& sent() const { return sent_; }
  void clear_sent() { sent_.clear(); }

 private:
  FakeClock& clock_;
  Terminal& terminal_;
  door::Encoding encoding_;
  std::deque<char> input_;
  std::string sent_;
  bool dropped_ = false;
  std::function<void()> on_keys_taken_;
};

// Unless the config asks for full redraws, the door sends only what changes; the stream it
// would send in full is fed into a second terminal, and before every key is read (and at the
// end) the two screens must be the same, cell for cell and the cursor too, or the test fails.
class FakeDoor {
 public:
  explicit FakeDoor(door::DoorConfig config = {},
                    door::TDoorDropInfo info = {"Tester", "Test User", 1});
  ~FakeDoor();
  FakeDoor(const FakeDoor&) = delete;
  FakeDoor& operator=(const FakeDoor&) = delete;

  door::Door& door() { return door_; }
  Terminal& screen() { return terminal_; }
  FakeClock& clock() { return clock_; }
  FakeConnection& connection() { return connection_; }
  // The screen the full stream gives, and that stream (every byte as drawn, --full-redraw's).
  Terminal& full_screen() { return full_terminal_; }
  const std::string& drawn() const { return drawn_; }
  void clear_drawn() { drawn_.clear(); }
  // Empty while the two screens are the same; else where they first differed.
  const std::string& screen_mismatch() const { return mismatch_; }
  void compare_screens();
  // Clears the screen in grey on black and forgets what was sent, so that what follows is drawn
  // over a screen the door knows, as every page after a session's first is (the first screen
  // itself goes out as drawn: the terminal's colours are not known then).
  void start_from_a_clear_screen();

  void type(std::string_view keys) { connection_.type(keys); }
  void set_now(door::LocalTime now) { clock_.set(now); }

 private:
  Terminal terminal_;
  Terminal full_terminal_;
  std::string drawn_;
  std::string mismatch_;
  door::Encoding encoding_;
  FakeClock clock_;
  FakeConnection connection_;
  door::Door door_;
};

// Where two screens first differ (glyph, colours, blink; then the cursor), or empty.
std::string first_difference(const Terminal& a, const Terminal& b);

}  // namespace test_support
