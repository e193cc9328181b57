// --log FILE with the real door on a pty: a saved game and the session's end each append one
// line, with the node from the drop file and the way the session ended.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

constexpr Ms kWait(10000);

std::vector<std::string> lines_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a line says after its time stamp and node, for the caller "üla" (in UTF-8).
std::string game_line(const std::string& date) {
  return "game \"\xC3\xBCla\" played " + date + " score 0 frame 1$";
}
std::string session_line(const std::string& reason) {
  return "session \"\xC3\xBCla\" ended: " + reason + "$";
}

class SysopLogE2E : public ::testing::Test {
 protected:
  SysopLogE2E() {
    // DOOR32.SYS for node 3, the alias "\x81la" (CP437: "üla").
    board_.write(
        "door32.sys",
        "2\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nUla Real\r\n\x81la\r\n10\r\n30\r\n1\r\n3\r\n");
    data_.write("intro.ans", "");
  }
  PtyProcess Start() {
    test_support::ProcessSetup setup =
        test_support::door_process({"--data", data_.path().string(), "--log", log_.string(), "-D",
                                    (board_.path() / "door32.sys").string()});
    setup.separate_stderr = true;
    return PtyProcess(setup);
  }
  // The log holds one line for each of `said`, in order, each stamped with today's date and
  // node 3.
  void ExpectLog(const std::vector<std::string>& said) const {
    const std::vector<std::string> lines = lines_of(log_);
    ASSERT_EQ(lines.size(), said.size());
    for (std::size_t i = 0; i < said.size(); ++i) {
      EXPECT_TRUE(
          std::regex_search(lines[i], std::regex("^2025-09-13 12:\\d\\d:\\d\\d node 3 " + said[i])))
          << lines[i];
    }
  }

  TempDir data_;
  TempDir board_;
  TempDir logs_;
  const std::filesystem::path log_ = logs_.path() / "pinvale.log";
};

TEST_F(SysopLogE2E, AGameAndTheSessionEachAppendALine) {
  {
    PtyProcess p = Start();
    ASSERT_TRUE(test_support::reach_menu(p));
    ASSERT_TRUE(test_support::play_todays_game(p));
    p.type("Q");
    ASSERT_EQ(p.wait_for_exit(kWait), 0) << p.stderr_output();
    EXPECT_EQ(p.stderr_output(), "");
  }
  {
    // The caller comes back on another day's game and drops carrier in the middle of it: the
    // dealt game is saved, and logged, before the session's line.
    PtyProcess p = Start();
    ASSERT_TRUE(test_support::reach_menu(p));
    ASSERT_TRUE(test_support::take_steps(p, {{"C", "Enter day to play"}, {"12\r", "[Q]uit"}}));
    p.hang_up();
    EXPECT_EQ(p.wait_for_exit(kWait), 0);
  }
  ExpectLog({game_line("2025-09-13"), session_line("quit"), game_line("2025-09-12"),
             session_line("carrier lost")});
}

TEST_F(SysopLogE2E, AKilledNodesGameIsLoggedWhenTheNextCallEntersIt) {
  {
    PtyProcess p = Start();
    ASSERT_TRUE(test_support::reach_menu(p));
    p.type("P");
    ASSERT_TRUE(p.wait_for_text("Frame 1/10", kWait));
    ::kill(p.pid(), SIGKILL);
    EXPECT_EQ(p.wait_for_exit(kWait), 128 + SIGKILL);
  }
  EXPECT_FALSE(std::filesystem::exists(log_)) << "the killed node logged nothing itself";
  {
    PtyProcess p = Start();
    ASSERT_TRUE(p.wait_for_text("Press any key to continue", kWait)) << p.stderr_output();
    p.type(" ");
    ASSERT_TRUE(p.wait_for_text("(COMPLETED)", kWait));
    p.type("Q");
    ASSERT_EQ(p.wait_for_exit(kWait), 0) << p.stderr_output();
  }
  ExpectLog({game_line("2025-09-13"), session_line("quit")});
}

TEST_F(SysopLogE2E, ALogThatCannotBeWrittenIsReportedAndThePlayGoesOn) {
  std::filesystem::create_directory(log_);  // a directory where the log should be
  PtyProcess p = Start();
  ASSERT_TRUE(test_support::reach_menu(p));
  p.type("Q");
  EXPECT_EQ(p.wait_for_exit(kWait), 0);
  EXPECT_NE(p.stderr_output().find("pinvale: could not write the sysop log: " + log_.string()),
            std::string::npos)
      << p.stderr_output();
}

}  // namespace
