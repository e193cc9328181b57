// The built door under a pty at a fixed date: a date picked from the calendar is played and
// saved with that date, the bulletin is written when the caller quits, and the about page shows
// the sysop's --contact line.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;

using test_support::read_file;

// The door for Tester at `local_time`.
ProcessSetup DoorAt(const TempDir& dir, const char* local_time) {
  test_support::write_caller_data(dir);
  return test_support::local_door(dir, test_support::fake_time_env(local_time));
}

using test_support::reach_menu;

TEST(PagesEndToEnd, DatePickedFromTheCalendarIsSavedWithThatDate) {
  TempDir dir;
  ProcessSetup setup = DoorAt(dir, "2025-08-20 12:00:00");
  // The game's title line is cleared again at once by the board: only a full redraw sends it.
  setup.args.push_back("--full-redraw");
  PtyProcess door(setup);
  ASSERT_TRUE(reach_menu(door));
  door.type("C");
  ASSERT_TRUE(door.wait_for_text("Enter day to play (1-31) or 0 to return:"));
  door.type("05\r");
  ASSERT_TRUE(door.wait_for_text("Current Card:"));
  EXPECT_NE(door.output().find("Playing for: Aug 05, 2025"), std::string::npos);
  ASSERT_TRUE(test_support::quit_game(door));
  door.type(" ");
  // Back at the menu, not the calendar; today's game is still to play.
  ASSERT_TRUE(door.wait_for_text("[P]lay Today's Game"));
  EXPECT_EQ(door.screen_text().find("(COMPLETED)"), std::string::npos) << door.screen_text();
  door.type("Q");
  EXPECT_EQ(door.wait_for_exit(), 0);

  // One 64-byte record: the name "Tester" and the date 5 August 2025 (day 45874 counted from
  // 30 December 1899), not today.
  const std::string log = read_file(dir.path() / "pnvlplay.dat");
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(log[0], 6);
  EXPECT_EQ(log.substr(1, 6), "Tester");
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<uint8_t>(log[48 + i]);
  EXPECT_EQ(std::bit_cast<double>(bits), 45874.0);

  const std::string plain = read_file(dir.path() / "pnvlwin.asc");
  EXPECT_NE(plain.find("Current Month: August 2025"), std::string::npos) << plain;
  EXPECT_NE(plain.find(" 1.  Tester "), std::string::npos) << plain;
}

TEST(PagesEndToEnd, BulletinIsWrittenWhenTheCallerQuits) {
  TempDir dir;
  PtyProcess door(DoorAt(dir, test_support::kTestNow));
  ASSERT_TRUE(reach_menu(door));
  door.type("Q");
  EXPECT_EQ(door.wait_for_exit(), 0);
  const std::string ansi = read_file(dir.path() / "pnvlwin.ans");
  const std::string plain = read_file(dir.path() / "pnvlwin.asc");
  EXPECT_NE(ansi.find("\x1b[1;33m"), std::string::npos);
  EXPECT_NE(ansi.find("KEGMOOT PINVALE"), std::string::npos);
  EXPECT_NE(plain.find("Current Month: September 2025"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("1."), std::string::npos) << plain;  // nobody has played this month
  EXPECT_EQ(plain.substr(plain.size() - 4), "\r\n\r\n");
}

TEST(PagesEndToEnd, AboutPageShowsTheContactLineGivenOnTheCommandLine) {
  TempDir dir;
  ProcessSetup setup = DoorAt(dir, test_support::kTestNow);
  setup.args.insert(setup.args.begin(), {"--contact", "Mail sysop@example.org"});
  PtyProcess door(setup);
  ASSERT_TRUE(reach_menu(door));
  door.type("A");
  EXPECT_TRUE(door.wait_for_text("Contact:   Mail sysop@example.org")) << door.screen_text();
}

}  // namespace
