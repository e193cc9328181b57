// The built door with its data kept elsewhere (--data DIR): it stays in the directory the board
// started it in, finds every data file under DIR (the intro screen, the play log, the bulletin,
// a relative sysop log), reads a drop file named relative to where it was started, and names a
// refused data file the way the sysop gave the directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

constexpr Ms kWait(10000);

constexpr const char* kDoor32 =
    "0\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nTest User\r\nTester\r\n10\r\n60\r\n1\r\n3\r\n";

// fast: the door's clocks (the monotonic one too) run ten times fast, so the three seconds a
// start-up failure stays on the caller's screen pass in a fraction of one.
ProcessSetup DoorFrom(const fs::path& cwd, std::vector<std::string> args, bool fast = false) {
  ProcessSetup setup = test_support::door_process(
      std::move(args), cwd,
      fast ? test_support::fast_time_env() : test_support::fake_time_env(test_support::kTestNow));
  setup.separate_stderr = true;
  return setup;
}

fs::path CwdOf(pid_t pid) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
}

TEST(DataDirGiven, TheDoorStaysWhereItWasStartedAndFindsEveryFileUnderTheDirectory) {
  TempDir board;
  TempDir data;
  board.write("node3/door32.sys", kDoor32);
  data.write("intro.ans", "\x1b[2J\x1b[1;1HINTRO KEPT IN THE DATA DIRECTORY");
  const std::vector<std::string> board_before = board.entries();

  PtyProcess p(DoorFrom(board.path(), {"--data", data.path().string(), "--log", "pinvale.log", "-D",
                                       "node3/door32.sys"}));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue", kWait)) << p.stderr_output();
  EXPECT_EQ(CwdOf(p.pid()), fs::canonical(board.path()));
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("INTRO KEPT IN THE DATA DIRECTORY", kWait)) << p.stderr_output();
  ASSERT_TRUE(test_support::play_todays_game(p));
  p.type("Q");
  ASSERT_EQ(p.wait_for_exit(kWait), 0) << p.stderr_output();
  EXPECT_EQ(p.stderr_output(), "");

  EXPECT_EQ(fs::file_size(data.path() / "pnvlplay.dat"), 64u);
  EXPECT_EQ(fs::file_size(data.path() / "pnvlrec.dat"), 1200u);
  EXPECT_TRUE(fs::exists(data.path() / "pnvlwin.ans"));
  EXPECT_TRUE(fs::exists(data.path() / "pnvlwin.asc"));
  EXPECT_GT(fs::file_size(data.path() / "pinvale.log"), 0u);  // a relative log is in the data
  EXPECT_EQ(board.entries(), board_before);
}

// A FIFO where the play log belongs: the door refuses it, naming it under the directory as the
// sysop gave it (none: the directory the board started it in).
TEST(DataDirGiven, ARefusedDataFileIsNamedAsTheDirectoryWasGiven) {
  TempDir board;
  const fs::path data = board.path() / "data";
  fs::create_directory(data);
  ASSERT_EQ(::mkfifo((data / "pnvlplay.dat").c_str(), 0644), 0) << std::strerror(errno);
  board.write("door32.sys", kDoor32);
  fs::copy_file(board.path() / "door32.sys", data / "door32.sys");
  struct Case {
    const char* what;
    fs::path cwd;
    std::vector<std::string> args;
    std::string named;
  };
  const Case cases[] = {
      {"started in the data directory", data, {"-D", "door32.sys"}, "./pnvlplay.dat"},
      {"a relative --data",
       board.path(),
       {"--data", "data", "-D", "door32.sys"},
       "data/pnvlplay.dat"},
      {"an absolute --data",
       board.path(),
       {"--data", data.string(), "-D", "door32.sys"},
       (data / "pnvlplay.dat").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProcess p(DoorFrom(c.cwd, c.args, true));
    EXPECT_EQ(p.wait_for_exit(kWait), 1);
    EXPECT_NE(p.stderr_output().find("pinvale: " + c.named + ": not a regular file (a FIFO)"),
              std::string::npos)
        << p.stderr_output();
  }
}

}  // namespace
