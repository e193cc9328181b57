// A data directory the door cannot write, or a play log it cannot add to: the door says so in
// one line to the caller and on stderr before the title or any card, and exits 1 having written
// nothing. Root ignores file permissions, so as root the directory (or the play log) is made
// read-only by a bind mount in a private mount namespace; otherwise by its permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Runs argv with `target` mounted read-only over itself, in the data directory `dir`.
std::vector<std::string> ReadOnlyMountCommand(const fs::path& target, const fs::path& dir,
                                              const std::vector<std::string>& argv) {
  std::vector<std::string> command = {
      "--mount",
      "--propagation",
      "private",
      "/bin/sh",
      "-c",
      "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" \"$0\" && cd \"$1\" && "
      "shift && exec \"$@\"",
      target.string(),
      dir.string()};
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

// Whether this process can make `target` read-only in a namespace of its own.
bool CanMountReadOnly(const TempDir& scratch) {
  const fs::path probe = scratch.path() / "probe";
  fs::create_directory(probe);
  std::string line = "/usr/bin/unshare";
  for (const std::string& arg :
       ReadOnlyMountCommand(probe, probe, {"/bin/sh", "-c", "! touch x 2>/dev/null"})) {
    line += " '" + arg + "'";
  }
  const bool works = std::system((line + " 2>/dev/null").c_str()) == 0;
  fs::remove_all(probe);
  return works;
}

using test_support::read_file;

struct Case {
  const char* name;
  bool whole_directory;   // else only the play log
  const char* on_screen;  // the start of what the caller is told
};

class UnwritableData : public ::testing::TestWithParam<Case> {};

TEST_P(UnwritableData, RefusedBeforeTheTitleWithOneLineAndExitOne) {
  const Case& c = GetParam();
  TempDir data;
  TempDir control;
  data.write("intro.ans", "intro\r\n");
  data.write("pnvlplay.dat", std::string(64, '\0'));
  const fs::path drop = control.write("door32.sys", test_support::kTesterDoor32);
  const fs::path target = c.whole_directory ? data.path() : data.path() / "pnvlplay.dat";
  const std::vector<std::string> door = {PINVALE_BINARY, "-X", "-D", drop.string()};

  ProcessSetup setup;
  setup.cwd = data.path();
  if (::geteuid() == 0) {
    if (!CanMountReadOnly(control)) GTEST_SKIP() << "no private mount namespace to work in";
    setup.program = "/usr/bin/unshare";
    setup.args = ReadOnlyMountCommand(target, data.path(), door);
  } else {
    ::chmod(target.c_str(), c.whole_directory ? 0555 : 0444);
    setup.program = door[0];
    setup.args.assign(door.begin() + 1, door.end());
  }
  const std::vector<std::string> before = data.entries();
  int code;
  std::string screen;
  {
    PtyProcess p(setup);
    EXPECT_TRUE(p.wait_for_text(c.on_screen, Ms(10000)));
    code = p.wait_for_exit(Ms(10000));
    screen = p.screen_text();
  }
  ::chmod(target.c_str(), c.whole_directory ? 0755 : 0644);

  EXPECT_EQ(code, 1);
  EXPECT_NE(screen.find(data.path().string()), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Press any key"), std::string::npos) << "the title was shown";
  // The sysop's line comes after the terminal is back in its normal mode: at a line's start.
  EXPECT_NE(screen.find("\npinvale: " + std::string(c.on_screen).substr(22)), std::string::npos)
      << screen;
  EXPECT_EQ(data.entries(), before) << "a file was made or left behind";
  EXPECT_EQ(read_file(data.path() / "pnvlplay.dat"), std::string(64, '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Data, UnwritableData,
    ::testing::Values(Case{"Directory", true, "Pinvale cannot start: the data directory"},
                      Case{"PlayLog", false, "Pinvale cannot start: the play log"}),
    [](const ::testing::TestParamInfo<Case>& param_info) { return param_info.param.name; });

}  // namespace
