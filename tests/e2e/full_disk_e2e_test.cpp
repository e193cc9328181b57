// A data directory on a full disk, or on a read-only one: the door refuses before the title or
// any card. A board's caller reads the reason in one line, as the sysop does; a caller of the
// door's own server (anyone at all) reads only that the game is unavailable, and the reason,
// which names the data directory, goes to the log. The disk is a small tmpfs mounted over the
// data directory in a private mount namespace (as root, or as a user in a user namespace of
// its own), filled to the last block or made read-only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

constexpr test_support::PtyProcess::Ms kWait(10000);

// unshare's arguments that run `argv` in `dir`, with a tmpfs of 1 MiB mounted over `dir` that
// holds a board's site value and intro, and then is filled ("full") or made read-only ("ro").
std::vector<std::string> SmallDiskCommand(const fs::path& dir, const std::string& mode,
                                          const std::vector<std::string>& argv) {
  std::vector<std::string> command;
  if (::geteuid() != 0) command = {"--user", "--map-root-user"};
  const std::vector<std::string> rest = {
      "--mount",
      "--propagation",
      "private",
      "/bin/sh",
      "-c",
      "mount -t tmpfs -o size=1m tmpfs \"$0\" && printf '12345\\r\\n' >\"$0/strikes.cfg\" && "
      "printf 'intro\\r\\n' >\"$0/intro.ans\" && case \"$1\" in "
      "full) dd if=/dev/zero of=\"$0/filler\" bs=4k 2>/dev/null || true ;; "
      "ro) mount -o remount,ro \"$0\" ;; esac && cd \"$0\" && shift && exec \"$@\"",
      dir.string(),
      mode};
  command.insert(command.end(), rest.begin(), rest.end());
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

// Whether this machine lets the test mount a small disk of its own.
bool CanMountSmallDisk(const TempDir& scratch) {
  std::string line = "/usr/bin/unshare";
  for (const std::string& arg :
       SmallDiskCommand(scratch.path(), "full",
                        {"/bin/sh", "-c", "! dd if=/dev/zero of=x bs=4k count=1 2>/dev/null"})) {
    line += " '" + arg + "'";
  }
  return std::system((line + " >/dev/null 2>&1").c_str()) == 0;
}

struct Case {
  const char* name;
  const char* mode;       // "full" or "ro"
  bool own_server;        // --inetd, a caller on TCP; else a board's caller on the pty
  const char* on_screen;  // what the caller reads
  const char* reason;     // in the log line (and on a board's caller's screen)
};

class SmallDisk : public ::testing::TestWithParam<Case> {};

TEST_P(SmallDisk, RefusedBeforeTheTitleAndOnlyTheSysopReadsWhy) {
  const Case& c = GetParam();
  TempDir data;
  TempDir control;
  if (!CanMountSmallDisk(control)) GTEST_SKIP() << "no private mount namespace to work in";
  const fs::path drop = control.write("door32.sys", test_support::kTesterDoor32);
  std::vector<std::string> door = {PINVALE_BINARY, "--data", data.path().string()};
  if (c.own_server) {
    door.push_back("--inetd");
  } else {
    door.insert(door.end(), {"-X", "-D", drop.string()});
  }
  test_support::ProcessSetup setup;
  setup.program = "/usr/bin/unshare";
  setup.args = SmallDiskCommand(data.path(), c.mode, door);
  setup.separate_stderr = true;
  if (c.own_server) {
    setup.socket_fd = 0;
    setup.tcp = true;
  }
  test_support::PtyProcess p(setup);
  if (c.own_server) p.type("\xFF\xFD\x01\xFF\xFD\x03");
  EXPECT_TRUE(p.wait_for_text(c.on_screen, kWait)) << p.stderr_output();
  EXPECT_EQ(p.wait_for_exit(kWait), 1);
  const std::string screen = p.screen_text();
  EXPECT_EQ(screen.find("Press any key"), std::string::npos) << "the title was shown";
  EXPECT_EQ(screen.find("Name or handle"), std::string::npos) << "the sign-in was shown";
  const std::string& log = p.stderr_output();
  EXPECT_NE(log.find("pinvale: the data directory \"" + data.path().string() + "\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(c.reason), std::string::npos) << log;
  if (c.own_server) {
    EXPECT_EQ(screen.find(data.path().string()), std::string::npos) << screen;
    EXPECT_EQ(screen.find(c.reason), std::string::npos) << screen;
  } else {
    // The system's reason, at the end of the line (which runs on over the screen's edge).
    const std::string reason = c.reason;
    EXPECT_NE(screen.find(reason.substr(reason.find(": ") + 2)), std::string::npos) << screen;
  }
  EXPECT_TRUE(data.entries().empty()) << "the disk was only mounted over the directory";
}

INSTANTIATE_TEST_SUITE_P(
    DataDir, SmallDisk,
    ::testing::Values(Case{"FullForABoardsCaller", "full", false,
                           "Pinvale cannot start: the data directory",
                           "cannot take a game's files: No space left on device"},
                      Case{"FullOnTheOwnServer", "full", true,
                           "Sorry, the game is unavailable right now. Please call again later.",
                           "cannot take a game's files: No space left on device"},
                      Case{"ReadOnlyOnTheOwnServer", "ro", true,
                           "Sorry, the game is unavailable right now. Please call again later.",
                           "cannot be written: Read-only file system"}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

}  // namespace
