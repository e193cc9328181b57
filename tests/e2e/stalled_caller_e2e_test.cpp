// A caller whose terminal stops taking output: the built door on a pty that is never read, so
// its writes fill the line and wait. The board's SIGHUP or SIGTERM still ends it within 3 s,
// and a caller that takes nothing for 30 s is treated as gone; either way the door exits 0 as
// for a lost carrier and leaves the terminal as it found it (mode and blocking flag).
//
// The door's clocks run ten times fast through libfaketime for the stall, so its 30 s pass in 3.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

using test_support::read_file;

// An intro screen well past what a pty holds unread (about 20 KiB), so the first menu cannot
// be written whole to a terminal that does not read.
std::string LargeIntro() {
  std::string intro;
  for (int line = 0; intro.size() < 48 * 1024; ++line) {
    intro += "\x1b[1;3" + std::to_string(line % 8) + "m" +
             std::string(70, static_cast<char>('a' + line % 26)) + "\r\n";
  }
  return intro;
}

enum class Ending { Sigterm, Sighup, Stall };

void PrintTo(Ending ending, std::ostream* os) {
  static const char* const kNames[] = {"Sigterm", "Sighup", "Stall"};
  *os << kNames[static_cast<int>(ending)];
}

class StalledCaller : public ::testing::TestWithParam<Ending> {
 protected:
  StalledCaller() {
    data_.write("strikes.cfg", "12345\r\n");
    data_.write("intro.ans", LargeIntro());
    control_.write("door32.sys", test_support::kTesterDoor32);
  }

  // The door under a shell that notes the terminal's mode and the blocking flag of the open
  // pty before and after it.
  ProcessSetup Setup(Ending ending) const {
    control_.write("faketime", ending == Ending::Stall ? "@2025-09-13 12:00:00 x10\n"
                                                       : "@2025-09-13 12:00:00\n");
    const auto note = [this](const char* name) {
      const std::string file = (control_.path() / name).string();
      return "stty -g > '" + file + ".mode'; grep flags /proc/self/fdinfo/0 > '" + file + ".flags'";
    };
    return test_support::door_in_shell({"-X", "-D", (control_.path() / "door32.sys").string()},
                                       data_.path(), control_.path() / "faketime", note("before"),
                                       note("after"));
  }

  TempDir data_;
  TempDir control_;
};

// The door started by the shell: its only child.
pid_t DoorPid(pid_t shell) {
  const std::string path =
      "/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children";
  return static_cast<pid_t>(std::atol(read_file(path).c_str()));
}

TEST_P(StalledCaller, EndsSoonExitsZeroAndRestoresTheTerminal) {
  PtyProcess p(Setup(GetParam()));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue", Ms(10000)));
  const pid_t door = DoorPid(p.pid());
  ASSERT_GT(door, 0);
  p.stop_reading();
  p.type(" ");  // the menu, with its long intro screen, now fills the line
  // The pty reports at most about 4 KiB unread however much waits behind it. The title's slow
  // animation alone takes seconds to write that much, the menu a moment: once it is there the
  // door is writing the menu and cannot finish.
  bool full = false;
  for (int tries = 0; tries < 100 && !full; ++tries) {
    std::this_thread::sleep_for(Ms(50));
    full = p.pending_on_pty() >= 4000;
  }
  ASSERT_TRUE(full) << "the door did not fill the line";
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(Ms(500));
  ASSERT_TRUE(p.running()) << "the door ended before its output was taken";

  switch (GetParam()) {
    case Ending::Sigterm:
      ::kill(door, SIGTERM);
      break;
    case Ending::Sighup:
      ::kill(door, SIGHUP);
      break;
    case Ending::Stall:
      break;  // the door's clocks run ten times fast: its 30 s are 3 s of the test's
  }
  // A signal ends the door at once. A stalled caller is a lost carrier, whose message stays its
  // 2.5 s (a quarter of a second here) before the door exits.
  const Ms limit = GetParam() == Ending::Stall ? Ms(10000) : Ms(3000);
  const auto signalled = std::chrono::steady_clock::now();
  const int code = p.wait_for_exit(limit);
  const auto end = std::chrono::steady_clock::now();
  EXPECT_EQ(code, 0);
  EXPECT_LT(end - signalled, limit);
  std::printf("%s: ended %.2f s after the line was full, %.2f s after the signal\n",
              ::testing::PrintToString(GetParam()).c_str(),
              std::chrono::duration<double>(end - start).count(),
              std::chrono::duration<double>(end - signalled).count());

  const std::string mode = read_file(control_.path() / "before.mode");
  ASSERT_FALSE(mode.empty());
  EXPECT_EQ(read_file(control_.path() / "after.mode"), mode) << "the terminal was left raw";
  const std::string flags = read_file(control_.path() / "before.flags");
  ASSERT_FALSE(flags.empty());
  EXPECT_EQ(read_file(control_.path() / "after.flags"), flags) << "the pty was left non-blocking";
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, StalledCaller,
                         ::testing::Values(Ending::Sigterm, Ending::Sighup, Ending::Stall),
                         [](const ::testing::TestParamInfo<Ending>& param_info) {
                           return ::testing::PrintToString(param_info.param);
                         });

}  // namespace
