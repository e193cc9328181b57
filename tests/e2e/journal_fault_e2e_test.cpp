// A game's journal that cannot be written once the game is dealt (a preloaded library makes
// every write to it after the first two fail, as a failing disk would): the game goes on, the
// sysop is told in the log, and the save enters the game as the session knows it, not as the
// journal last held it (score 0, frame 1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;

TEST(JournalFault, TheGameGoesOnAndIsSavedAsTheSessionKnowsIt) {
  test_support::CallerData data;
  std::vector<std::string> env = test_support::fake_time_env(test_support::kTestNow);
  for (std::string& var : env) {
    if (var.rfind("LD_PRELOAD=", 0) == 0) var += std::string(":") + JOURNAL_FAULT_LIBRARY;
  }
  // The claim's two writes (both slots) go through; every later one fails.
  env.push_back("PINVALE_TEST_JOURNAL_WRITES=2");
  test_support::ProcessSetup setup = test_support::local_door(data.dir, env);
  setup.args.insert(setup.args.end(), {"--log", "sysop.log"});
  PtyProcess p(setup);
  ASSERT_TRUE(test_support::reach_menu(p));
  ASSERT_TRUE(test_support::start_todays_game(p));
  // Four misses end the first frame: the state the journal fails to take.
  for (int miss = 0; miss < 4; ++miss) {
    const std::string card = test_support::shown_card(p);
    p.type(" ");
    ASSERT_TRUE(test_support::wait_for_new_card(p, card)) << "miss " << miss;
  }
  ASSERT_TRUE(p.wait_for_text("Frame 2/10"));
  ASSERT_TRUE(test_support::quit_game(p));
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("(COMPLETED)"));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0);

  const std::string log = test_support::read_file(data.dir.path() / "pnvlplay.dat");
  ASSERT_EQ(log.size(), 64u);
  // The name, then score 0 and frame 2 (bytes 56-63), as the session had it.
  const std::string expected = test_support::play_record("Tester", test_support::kTestDate, 0, 2);
  EXPECT_EQ(log.substr(0, 41), expected.substr(0, 41));
  EXPECT_EQ(log.substr(56, 8), expected.substr(56, 8));
  EXPECT_EQ(test_support::journal_files(data.dir.path()), std::vector<std::string>{});
  const std::string sysop = test_support::read_file(data.dir.path() / "sysop.log");
  EXPECT_NE(sysop.find("journal \"Tester\" playing 2025-09-13 not kept: "), std::string::npos)
      << sysop;
  EXPECT_NE(sysop.find("Input/output error"), std::string::npos) << sysop;
  EXPECT_NE(sysop.find("game \"Tester\" played 2025-09-13 score 0 frame 2"), std::string::npos)
      << sysop;
}

}  // namespace
