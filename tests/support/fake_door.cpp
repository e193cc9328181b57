// The fake clock and scripted connection behind FakeDoor.
#include "tests/support/fake_door.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace test_support {

// Carries the time slept upwards from hundredths to hours. Set to 12:00:00.00 and 61230 ms later,
// it has 6123 hundredths, which leave 23 and carry 61 seconds, which leave 1 and carry 1 minute:
// 12:01:01.23.
door::LocalTime FakeClock::now() {
  // Time of day moves with the time slept since set(); the date stays (tests never cross midnight).
  door::LocalTime t = now_;
  // Only the time since the last set() counts. now_ itself is not changed, so the rounding to
  // hundredths does not add up over many calls.
  const int64_t elapsed_ms = ms_ - base_ms_;
  int64_t hundredths = t.hundredths + elapsed_ms / 10;
  int64_t seconds = t.seconds + hundredths / 100;
  int64_t minutes = t.minutes + seconds / 60;
  int64_t hours = t.hours + minutes / 60;
  t.hundredths = static_cast<int>(hundredths % 100);
  t.seconds = static_cast<int>(seconds % 60);
  t.minutes = static_cast<int>(minutes % 60);
  t.hours = static_cast<int>(hours % 24);
  return t;
}

FakeConnection::FakeConnection(FakeClock& clock, Terminal& terminal, door::Encoding encoding)
    : clock_(clock), terminal_(terminal), encoding_(encoding) {}

// Returns the number of bytes taken, 0 when the wait ran out, or -1 once the caller has hung up
// and the queue is empty.
int FakeConnection::read(uint8_t* buffer, int size, int timeout_ms) {
  if (input_.empty()) {
    if (dropped_) return -1;
    // Nothing was typed: the wait runs out, and the fake clock moves on by the whole wait.
    clock_.advance(std::max(timeout_ms, 0));
    return 0;
  }
  // Runs while the keys are still queued, so FakeDoor compares its screens as they stood before
  // the door saw the next key.
  if (on_keys_taken_) on_keys_taken_();
  int n = 0;
  while (n < size && !input_.empty()) {
    buffer[n++] = static_cast<uint8_t>(input_.front());
    input_.pop_front();
  }
  return n;
}

// Reports success even after drop(); a hang-up shows only in read().
bool FakeConnection::write(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sent_.append(bytes);
  if (encoding_ == door::Encoding::Utf8) {
    terminal_.feed_utf8(bytes);
  } else {
    terminal_.feed(bytes);
  }
  return true;
}

void FakeConnection::type(std::string_view bytes) {
  input_.insert(input_.end(), bytes.begin(), bytes.end());
}

// The connection holds references to the clock and the terminal, and the door is built on the
// connection. Members are initialised in the order the class declares them, so door_ must stay
// last there.
FakeDoor::FakeDoor(door::DoorConfig config, door::TDoorDropInfo info)
    : encoding_(config.encoding),
      connection_(clock_, terminal_, config.encoding),
      door_(connection_, clock_, config, std::move(info)) {
  door_.set_full_stream_tap([this](std::string_view bytes) {
    drawn_.append(bytes);
    if (encoding_ == door::Encoding::Utf8) {
      full_terminal_.feed_utf8(bytes);
    } else {
      full_terminal_.feed(bytes);
    }
  });
  // The telnet greeting went out before the tap was set.
  full_terminal_.feed(connection_.sent());
  // Both records start from the same bytes; without this the first comparison would lack the
  // greeting on one side.
  drawn_ = connection_.sent();
  connection_.on_keys_taken([this] { compare_screens(); });
}

FakeDoor::~FakeDoor() {
  try {
    // Sends what the door still holds back, so that the last comparison sees finished screens. An
    // exception leaving a destructor would end the whole test program, hence the catch.
    door_.flush();
  } catch (...) {
  }
  compare_screens();
}

void FakeDoor::start_from_a_clear_screen() {
  door_.SetAttr(0x07);
  door_.ClearScreen();
  // The flush must come before the records are emptied, or the bytes of the clear itself would
  // turn up in what the test looks at next.
  door_.flush();
  connection_.clear_sent();
  drawn_.clear();
}

void FakeDoor::compare_screens() {
  // The first mismatch is kept and ends all later comparisons, so one fault gives one failure and
  // not one for every key after it.
  if (!mismatch_.empty()) return;
  mismatch_ = first_difference(terminal_, full_terminal_);
  if (!mismatch_.empty()) {
    ADD_FAILURE() << "the changes sent give another screen than the full stream: " << mismatch_;
  }
}

// Goes row by row from the top left and returns at the first cell that differs. The cursor is
// compared only when all cells agree.
std::string first_difference(const Terminal& a, const Terminal& b) {
  char buf[160];
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell x = a.at(column, row);
      const Cell y = b.at(column, row);
      if (x.ch == y.ch && x.fg == y.fg && x.bg == y.bg && x.blink == y.blink) continue;
      std::snprintf(buf, sizeof buf,
                    "cell (%d, %d): U+%04X fg %d bg %d blink %d against U+%04X fg %d bg %d "
                    "blink %d",
                    column, row, static_cast<unsigned>(x.ch), x.fg, x.bg, x.blink ? 1 : 0,
                    static_cast<unsigned>(y.ch), y.fg, y.bg, y.blink ? 1 : 0);
      return buf;
    }
  }
  if (a.cursor_column() != b.cursor_column() || a.cursor_row() != b.cursor_row()) {
    std::snprintf(buf, sizeof buf, "cursor at (%d, %d) against (%d, %d)", a.cursor_column(),
                  a.cursor_row(), b.cursor_column(), b.cursor_row());
    return buf;
  }
  return {};
}

}  // namespace test_support
