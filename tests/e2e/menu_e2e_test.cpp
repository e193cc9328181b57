// The built door under a pty: the menu's "(COMPLETED)" marker follows games saved by another
// node while the caller sits in the menu, and a log cut back by a repair is read again.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;

constexpr const char* kDoor32 =
    "2\r\n0\r\n38400\r\nTest BBS\r\n1\r\nTest User\r\nTester\r\n10\r\n60\r\n1\r\n1\r\n";
constexpr double kToday = 45913;  // 13 September 2025, days from 30 December 1899

// One 64-byte play-log record, laid out by hand.
std::string Record(const std::string& name, double date, int32_t score) {
  std::string r(64, '\0');
  r[0] = static_cast<char>(name.size());
  r.replace(1, name.size(), name);
  const auto bits = std::bit_cast<uint64_t>(date);
  for (int i = 0; i < 8; ++i) r[48 + i] = static_cast<char>(bits >> (8 * i));
  for (int i = 0; i < 4; ++i)
    r[56 + i] = static_cast<char>(static_cast<uint32_t>(score) >> (8 * i));
  r[60] = 10;
  return r;
}

void Append(const fs::path& log, const std::string& bytes) {
  std::ofstream(log, std::ios::binary | std::ios::app) << bytes;
}

// Shows the About page and comes back, which draws the menu again.
::testing::AssertionResult RedrawMenu(PtyProcess& door) {
  door.Type("A");
  if (auto shown = door.WaitForText("Press any key to continue..."); !shown) return shown;
  door.Type(" ");
  return door.WaitForText("Your choice:");
}

TEST(MenuEndToEnd, CompletedMarkerFollowsGamesSavedWhileTheCallerIsInTheMenu) {
  TempDir dir;
  dir.write("door32.sys", kDoor32);
  dir.write("intro.ans", "INTRO\r\n");
  std::string log;
  for (int i = 0; i < 300; ++i) log += Record("Other" + std::to_string(i % 40), kToday, 100 + i);
  log += Record("Tester", kToday - 1, 150);  // yesterday's game does not count
  const fs::path log_path = dir.write("pnvlplay.dat", log);

  ProcessSetup setup;
  setup.program = PINVALE_BINARY;
  setup.args = {"-X", "-D", "door32.sys"};
  setup.cwd = dir.path();
  setup.env = test_support::FakeTimeEnv("2025-09-13 12:00:00");
  PtyProcess door(setup);
  ASSERT_TRUE(door.WaitForText("...Press any key to continue..."));
  door.Type(" ");
  ASSERT_TRUE(door.WaitForText("Your choice:"));
  EXPECT_EQ(door.ScreenText().find("(COMPLETED)"), std::string::npos) << door.ScreenText();

  // Another node saves a game of this caller's, with more games after it.
  Append(log_path, Record("Tester", kToday, 180));
  for (int i = 0; i < 5; ++i) Append(log_path, Record("Late", kToday, 90));
  ASSERT_TRUE(RedrawMenu(door));
  EXPECT_NE(door.ScreenText().find("[P]lay Today's Game (COMPLETED)"), std::string::npos)
      << door.ScreenText();

  // A repair cuts the log back to its first records: today's game is gone again.
  fs::resize_file(log_path, 100 * 64);
  ASSERT_TRUE(RedrawMenu(door));
  EXPECT_EQ(door.ScreenText().find("(COMPLETED)"), std::string::npos) << door.ScreenText();

  door.Type("Q");
  EXPECT_EQ(door.WaitForExit(), 0);
}

}  // namespace
