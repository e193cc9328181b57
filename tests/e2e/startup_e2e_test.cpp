// The built door started the ways boards and sysops start it: help, bad switches, missing and
// malformed drop files, no caller at all, and a caller handed over as a socket.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

// Start-up failures must be quick: a board waits on the door while the caller stares.
constexpr Ms kQuickExit(3000);

const char kDoor32[] =
    "2\r\n5\r\n38400\r\nTest BBS\r\n1\r\nReal Name\r\nSocketCaller\r\n10\r\n30\r\n1\r\n1\r\n";

ProcessSetup door_in(const TempDir& data, std::vector<std::string> args) {
  ProcessSetup setup = test_support::door_process(std::move(args), data.path());
  setup.separate_stderr = true;
  return setup;
}

// Help wins over every switch, a maintenance command given before it too: only the usage.
TEST(StartupE2E, HelpPrintsTheUsageOnStdoutAndExitsZero) {
  const std::vector<std::vector<std::string>> lines = {
      {"--help"}, {"/?"}, {"-?"}, {"-H"}, {"--write-bulletin", "--help"}};
  for (const std::vector<std::string>& line : lines) {
    SCOPED_TRACE(line.front() + (line.size() > 1 ? " " + line.back() : ""));
    TempDir data;
    PtyProcess p(door_in(data, line));
    EXPECT_EQ(p.wait_for_exit(kQuickExit), 0);
    // The usage is longer than the screen: its first line has scrolled off the top.
    EXPECT_EQ(p.output().rfind("Usage: ", 0), 0u) << p.output();
    EXPECT_NE(p.output().find("--dropfile"), std::string::npos) << p.output();
    EXPECT_EQ(p.stderr_output(), "");
    EXPECT_TRUE(data.entries().empty());
  }
}

struct FailureCase {
  const char* label;
  std::vector<std::string> args;  // "@" stands for the directory of drop files
  std::vector<std::pair<std::string, std::string>> drop_files;
  bool stdin_dev_null;
  std::string expected_in_stderr;  // "@" as above
};

std::string with_dir(std::string text, const TempDir& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, dir.path().string());
    at += dir.path().string().size();
  }
  return text;
}

TEST(StartupE2E, StartUpFailuresSayWhyExitTwoAndWriteNothing) {
  const FailureCase cases[] = {
      {"unknown switch", {"--bogus"}, {}, false, "unknown switch \"--bogus\""},
      {"bad node", {"-N", "zero"}, {}, false, "-N: \"zero\" is not a number"},
      {"missing drop file", {"-D", "@/door32.sys"}, {}, false, "@/door32.sys"},
      {"bare path to a missing drop file", {"@/nowhere/door.sys"}, {}, false, "@/nowhere/door.sys"},
      {"short DOOR32.SYS",
       {"-D", "@/door32.sys"},
       {{"door32.sys", "2\r\n5\r\n38400\r\nTest BBS\r\n1\r\nReal Name\r\n"}},
       false,
       "@/door32.sys, line 7: the alias line is missing"},
      {"malformed DOOR.SYS found in a directory",
       {"-D", "@"},
       {{"DOOR.SYS", "COM1:\r\n38400\r\n8\r\nnode\r\n"}},
       false,
       "@/DOOR.SYS, line 4: the node number \"node\" is not a number"},
      {"binary garbage",
       {"@/door32.sys"},
       {{"door32.sys", std::string("\0\0\x01\x02", 4)}},
       false,
       "@/door32.sys, line 1: the comm type line holds binary data (a NUL byte)"},
      {"empty directory", {"-D", "@"}, {}, false, "@: no drop file in this directory"},
      // DOOR32.SYS type 2 with handle -1 names no socket; with stdin at /dev/null there is
      // no caller anywhere.
      {"no socket behind comm type 2",
       {"-D", "@/door32.sys"},
       {{"door32.sys", "2\r\n-1\r\n0\r\nBBS\r\n1\r\nReal\r\nAlias\r\n10\r\n30\r\n1\r\n1\r\n"}},
       true,
       ""},
      {"no drop file, no -L, stdin /dev/null", {}, {}, true, ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir data;
    TempDir drops;
    for (const auto& [name, text] : c.drop_files) drops.write(name, text);
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(with_dir(arg, drops));
    ProcessSetup setup = door_in(data, args);
    setup.stdin_dev_null = c.stdin_dev_null;
    PtyProcess p(setup);

    EXPECT_EQ(p.wait_for_exit(kQuickExit), 2);
    const std::string expected = with_dir(c.expected_in_stderr, drops);
    EXPECT_NE(p.stderr_output().find(expected), std::string::npos) << p.stderr_output();
    EXPECT_FALSE(p.stderr_output().empty());
    // The reason comes first, on a line of its own, before any usage text.
    const std::string first_line = p.stderr_output().substr(0, p.stderr_output().find('\n'));
    EXPECT_GT(first_line.size(), 10u) << p.stderr_output();
    EXPECT_EQ(first_line.find("Usage"), std::string::npos) << p.stderr_output();
    EXPECT_EQ(p.output().find("Usage"), std::string::npos) << "usage on stdout:\n" << p.output();
    EXPECT_TRUE(data.entries().empty());
  }
}

TEST(StartupE2E, UnknownSwitchIsFollowedByTheUsageOnStderr) {
  TempDir data;
  PtyProcess p(door_in(data, {"/Z"}));
  EXPECT_EQ(p.wait_for_exit(kQuickExit), 2);
  EXPECT_NE(p.stderr_output().find("unknown switch \"/Z\""), std::string::npos)
      << p.stderr_output();
  EXPECT_NE(p.stderr_output().find("Usage: "), std::string::npos) << p.stderr_output();
  EXPECT_NE(p.stderr_output().find("--dropfile"), std::string::npos) << p.stderr_output();
}

// A board hands the caller over as an inherited socket named on DOOR32.SYS line 2; the door's
// stdin is /dev/null. The title comes over the socket, and a hang-up ends the door with 0.
TEST(StartupE2E, CallerOnAnInheritedSocketSeesTheTitleAndHangingUpEndsTheDoor) {
  TempDir data;
  TempDir drops;
  drops.write("door32.sys", kDoor32);
  ProcessSetup setup = door_in(data, {"-D", (drops.path() / "door32.sys").string()});
  setup.stdin_dev_null = true;
  setup.socket_fd = 5;
  PtyProcess p(setup);
  EXPECT_TRUE(p.wait_for_text("Press any key to continue", Ms(10000)));
  EXPECT_TRUE(p.wait_for_text("Pinvale v2025.9.13"));
  p.hang_up();
  EXPECT_EQ(p.wait_for_exit(Ms(10000)), 0);
}

// Local mode on the sysop's console: the door asks for a name, then shows the title (the local
// console is written in UTF-8).
TEST(StartupE2E, LocalModeAsksForANameThenShowsTheTitle) {
  TempDir data;
  ProcessSetup setup = door_in(data, {"-L"});
  setup.utf8 = true;
  PtyProcess p(setup);
  ASSERT_TRUE(p.wait_for_text("Name or handle", Ms(10000)));
  p.type("Local Tester\r");
  EXPECT_TRUE(p.wait_for_text("Press any key to continue", Ms(10000)));
  EXPECT_TRUE(p.wait_for_text("╔══════"));
}

// The console still shows the shell's last lines when the door starts: the name prompt comes on
// a cleared screen, at its top.
TEST(StartupE2E, LocalModeClearsTheScreenBeforeTheNamePrompt) {
  TempDir data;
  ProcessSetup setup = door_in(
      data, {"-c", "printf 'sysop@bbs:~$ run the door\\n'; exec \"$0\" -L", PINVALE_BINARY});
  setup.program = "/bin/sh";
  setup.utf8 = true;
  PtyProcess p(setup);
  ASSERT_TRUE(p.wait_for_text("Name or handle", Ms(10000)));
  p.pump(Ms(100));
  EXPECT_EQ(p.screen_text().rfind("Name or handle: ", 0), 0u) << p.screen_text();
  EXPECT_EQ(p.screen_text().find("sysop@bbs"), std::string::npos) << p.screen_text();
}

// With a drop file the local prompt offers the board's name for the caller; a name typed over
// it replaces it, so the game goes into the play log under the typed name alone.
TEST(StartupE2E, LocalNameTypedOverTheDefaultReplacesIt) {
  TempDir data;
  data.write("intro.ans", "");
  data.write("door32.sys",
             "0\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nSYSOP\r\nSYSOP\r\n10\r\n30\r\n1\r\n1\r\n");
  ProcessSetup setup = door_in(data, {"-L", "-D", (data.path() / "door32.sys").string()});
  setup.utf8 = true;
  PtyProcess p(setup);
  ASSERT_TRUE(p.wait_for_text("Name or handle: SYSOP", Ms(10000)));
  p.type("Ann\r");
  ASSERT_TRUE(test_support::reach_menu(p));
  ASSERT_TRUE(test_support::play_todays_game(p));
  p.type("Q");
  EXPECT_EQ(p.wait_for_exit(Ms(10000)), 0);

  std::ifstream log(data.path() / "pnvlplay.dat", std::ios::binary);
  const std::string record(std::istreambuf_iterator<char>(log), {});
  ASSERT_EQ(record.size(), 64u) << "one game in the play log";
  EXPECT_EQ(record.substr(0, 4), std::string("\x03"
                                             "Ann"));
}

}  // namespace
