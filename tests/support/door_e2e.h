// What the end-to-end tests of the built door share: a caller's data directory with its drop
// file, the door started on it, the keys and screens that take a caller from the title to the
// menu and through a game, and the keys that bring the game's cursor to a pin.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files/record_bytes.h"
#include "tests/support/files/temp_dir.h"
#include "tests/support/pty_process.h"

namespace test_support {

// The moment the door's clock is set to unless a test needs another: 13 September 2025, noon.
inline constexpr char kTestNow[] = "2025-09-13 12:00:00";

// kTestNow's date as the data files store it: days since 30 December 1899.
inline constexpr double kTestDate = 45913.0;

// DOOR32.SYS for the caller "Tester": a local session (-X), an hour left, node 1.
inline constexpr char kTesterDoor32[] =
    "0\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nTest User\r\nTester\r\n10\r\n60\r\n1\r\n1\r\n";

// Writes a board's data into `dir`: the site value 12345 (strikes.cfg) and the sample intro
// screen.
void write_board_data(const TempDir& dir);
// write_board_data, and kTesterDoor32 as door32.sys.
void write_caller_data(const TempDir& dir);

// One 64-byte play-log record laid out byte by byte (raw_play_record), as a string for
// TempDir::write.
std::string play_record(std::string_view name, double play_date, int32_t score,
                        int32_t last_frame = 10);

// A data directory made by write_caller_data, removed at the end.
struct CallerData {
  TempDir dir{"e2e"};
  CallerData() { write_caller_data(dir); }
};

// The child's environment with every clock of its own, the monotonic one too, running ten
// times fast from `local_time`: a bound of 30 s passes in 3, a pause of 3 s in a fraction of one.
std::vector<std::string> fast_time_env(std::string_view local_time = kTestNow);

// Every entry of a directory by name: a regular file with its content, anything else (a link, a
// FIFO, a directory) as "(not a regular file)". Two of them compared show what a run wrote.
std::map<std::string, std::string> dir_contents(const std::filesystem::path& dir);
// The names of the game journals (pnvljrn...) in a data directory: one while a game is on, none
// once it is saved.
std::vector<std::string> journal_files(const std::filesystem::path& dir);

// The built door with `args`, started in `cwd` (empty: this process's own directory), with `env`
// added to the environment (by default its clock at kTestNow).
ProcessSetup door_process(std::vector<std::string> args, std::filesystem::path cwd = {},
                          std::vector<std::string> env = fake_time_env(kTestNow));

// The built door on the pty for the caller of `dir`'s door32.sys (-X -D), run in `dir`, with
// `env` (by default its clock at kTestNow).
ProcessSetup local_door(const std::filesystem::path& dir,
                        std::vector<std::string> env = fake_time_env(kTestNow));
ProcessSetup local_door(const TempDir& dir, std::vector<std::string> env = fake_time_env(kTestNow));

// For a door whose clock the test moves: the door preloads libfaketime, which reads the time
// from `timestamp_file` on every call ("@2025-09-13 12:00:00 x10" runs ten times fast from then).
std::vector<std::string> moved_time_env(const std::filesystem::path& timestamp_file);

// The built door with `args`, run in `cwd` by /bin/sh between the shell commands `before` and
// `after` (which note the terminal's state around it), exiting with the door's code. The clock
// is moved_time_env's: only the door runs under libfaketime, which leaves shared memory behind
// after a shell.
ProcessSetup door_in_shell(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::filesystem::path& timestamp_file, const std::string& before,
                           const std::string& after);

// The built door as a listening server (--serve, --ssh) on `data` with `args` added, on ports
// the system picks (the arguments give 127.0.0.1:0); its log (stderr) tells which.
class ListeningServer {
 public:
  ListeningServer(const TempDir& data, std::vector<std::string> args,
                  std::vector<std::string> env = fake_time_env(kTestNow));
  // The port of the log's "listening on 127.0.0.1:PORT" line with `label` after it ("for SSH"),
  // or without one when empty; empty when the server did not say so within a few seconds.
  std::string port(std::string_view label = "");
  PtyProcess& process() { return *process_; }
  // Reads the log until it holds `text`; false after `timeout`.
  bool log_shows(std::string_view text, PtyProcess::Ms timeout = PtyProcess::Ms(10000));

 private:
  std::unique_ptr<PtyProcess> process_;
};

// How long each screen of the sequences below may take to show: generous for a loaded machine.
inline constexpr PtyProcess::Ms kScreenWait(10000);

// Keys the caller types (none: only wait) and a text that shows they were taken.
struct Step {
  std::string keys;
  std::string shown;
};

// Each step in turn: types its keys and waits for its text. Stops at the first text that does
// not show, and says which.
::testing::AssertionResult take_steps(PtyProcess& door, const std::vector<Step>& steps,
                                      PtyProcess::Ms timeout = kScreenWait);

// From the title (any key) to the menu's prompt.
::testing::AssertionResult reach_menu(PtyProcess& door);
// From the menu into today's game, to the game's line of keys.
::testing::AssertionResult start_todays_game(PtyProcess& door);
// In a game: quits it (Q, then Y at the prompt), to the game-over box.
::testing::AssertionResult quit_game(PtyProcess& door);
// From the menu: today's game started and quit at once, its box closed, and back at the menu,
// which marks the day "(COMPLETED)".
::testing::AssertionResult play_todays_game(PtyProcess& door);

// The card to play as the current card panel shows it: rank and suit ("T" plus a suit glyph),
// and its rank alone, 1 (ace) to 13 (king), 0 when no card is shown.
std::string shown_card(PtyProcess& door);
int shown_rank(PtyProcess& door);
// Reads until the card to play is no longer `old`: every card of a frame's deck is different,
// so a new face means the door has carried out the move.
::testing::AssertionResult wait_for_new_card(PtyProcess& door, const std::string& old);

// The placement rule as a caller reads it off the board, `rack` holding the rank on each pin
// (1-10; 0 for a free pin): whether `pin` is free and a card of `rank` there keeps every lower
// pin at or below it and every higher pin at or above it. (A card may also cover its own rank.)
bool free_pin_fits(const int (&rack)[11], int pin, int rank);

// Keys that bring the game's cursor to `pin` (1-10) from anywhere, arrows among them.
std::string keys_to_pin(int pin);
// The same with digit keys only: a jump, or a jump and one step. For key paths that take one
// byte at a time.
std::string digit_keys_to_pin(int pin);

}  // namespace test_support
