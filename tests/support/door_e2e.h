// What the end-to-end tests of a caller's session share: a caller's data directory with its
// drop file, and the keys that bring the game's cursor to a pin.
#pragma once

#include <string>
#include <string_view>

#include "tests/support/files/temp_dir.h"
#include "tests/support/pty_process.h"

namespace test_support {

// DOOR32.SYS for the caller "Tester": a local session (-X), an hour left, node 1.
inline constexpr char kTesterDoor32[] =
    "0\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nTest User\r\nTester\r\n10\r\n60\r\n1\r\n1\r\n";

// Writes a board's data into `dir`: the site value 12345 (strikes.cfg) and the sample intro
// screen.
void write_board_data(const TempDir& dir);
// write_board_data, and kTesterDoor32 as door32.sys.
void write_caller_data(const TempDir& dir);

// A data directory made by write_caller_data, removed at the end.
struct CallerData {
  TempDir dir{"e2e"};
  CallerData() { write_caller_data(dir); }
};

// The built door on the pty for the caller of `dir`'s door32.sys (-X -D), run in `dir`, its
// clock at `local_time` (FakeTimeEnv).
ProcessSetup local_door(const TempDir& dir, std::string_view local_time = "2025-09-13 12:00:00");

// From the title (any key) to the menu's prompt.
::testing::AssertionResult reach_menu(PtyProcess& door);

// Keys that bring the game's cursor to `pin` (1-10) from anywhere, arrows among them.
std::string keys_to_pin(int pin);
// The same with digit keys only: a jump, or a jump and one step. For key paths that take one
// byte at a time.
std::string digit_keys_to_pin(int pin);

}  // namespace test_support
