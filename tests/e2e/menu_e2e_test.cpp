// The built door under a pty: the menu's "(COMPLETED)" marker follows games saved by another
// node while the caller sits in the menu, and a log cut back by a repair is read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::PtyProcess;
using test_support::TempDir;

using test_support::kTestDate;
using test_support::play_record;

using test_support::append_file;

// Shows the About page and comes back, which draws the menu again.
::testing::AssertionResult RedrawMenu(PtyProcess& door) {
  return test_support::take_steps(door,
                                  {{"A", "Press any key to continue..."}, {" ", "Your choice:"}});
}

TEST(MenuEndToEnd, CompletedMarkerFollowsGamesSavedWhileTheCallerIsInTheMenu) {
  const test_support::CallerData caller;
  const TempDir& dir = caller.dir;
  std::string log;
  for (int i = 0; i < 300; ++i)
    log += play_record("Other" + std::to_string(i % 40), kTestDate, 100 + i);
  log += play_record("Tester", kTestDate - 1, 150);  // yesterday's game does not count
  const fs::path log_path = dir.write("pnvlplay.dat", log);

  PtyProcess door(test_support::local_door(dir));
  ASSERT_TRUE(test_support::reach_menu(door));
  EXPECT_EQ(door.screen_text().find("(COMPLETED)"), std::string::npos) << door.screen_text();

  // Another node saves a game of this caller's, with more games after it.
  append_file(log_path, play_record("Tester", kTestDate, 180));
  for (int i = 0; i < 5; ++i) append_file(log_path, play_record("Late", kTestDate, 90));
  ASSERT_TRUE(RedrawMenu(door));
  EXPECT_NE(door.screen_text().find("[P]lay Today's Game (COMPLETED)"), std::string::npos)
      << door.screen_text();

  // A repair cuts the log back to its first records: today's game is gone again.
  fs::resize_file(log_path, 100 * 64);
  ASSERT_TRUE(RedrawMenu(door));
  EXPECT_EQ(door.screen_text().find("(COMPLETED)"), std::string::npos) << door.screen_text();

  door.type("Q");
  EXPECT_EQ(door.wait_for_exit(), 0);
}

}  // namespace
