// A league board through the built door: [L]eague in the menu opens the league's pages over the
// league log, and leaving the door writes the league bulletin beside the board's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;
using Ms = PtyProcess::Ms;

constexpr double kSep13 = 45913.0;  // 13 September 2025, days since 30 December 1899

using test_support::read_file;

void Put32(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// The first 64 bytes as in the play log: name, padding, date, score, last frame.
std::string GameBytes(const std::string& name, double date, int32_t score, std::size_t size) {
  std::string record(size, '\0');
  record[0] = static_cast<char>(name.size());
  std::memcpy(&record[1], name.data(), name.size());
  std::memcpy(&record[48], &date, sizeof date);
  Put32(record, 56, static_cast<uint32_t>(score));
  Put32(record, 60, 10);
  return record;
}

// One league-log record: a packet of one game from `board`, its sequence `sequence`.
std::string LeagueRecord(int board, uint32_t sequence, const std::string& name, int32_t score) {
  std::string record = GameBytes(name, kSep13, score, 80);
  Put32(record, 64, static_cast<uint32_t>(board));
  Put32(record, 68, sequence);
  Put32(record, 72, 0);  // index 0 of
  Put32(record, 76, 1);  // a packet of one game
  return record;
}

TEST(LeaguePagesEndToEnd, LeagueChoiceShowsThePagesAndLeavingWritesTheLeagueBulletin) {
  test_support::TempDir dir;
  test_support::write_caller_data(dir);
  dir.write("league.cfg",
            "League 7\r\nBoard 2\r\nSiteValue 58213\r\nStart 2025-01\r\nInbound in\r\n"
            "Outbound out\r\n");
  dir.write("pnvlplay.dat", GameBytes("Tester", kSep13, 120, 64));
  dir.write("pnvlleag.dat", LeagueRecord(3, 1, "Ann", 150) + LeagueRecord(2, 1, "Tester", 120));

  PtyProcess p(test_support::local_door(dir, test_support::fast_time_env()));

  ASSERT_TRUE(p.wait_for_text("Press any key to continue"));
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("[L]eague"));
  EXPECT_EQ(p.screen().text(24, 16, 29), "[M]onthly Champions  [L]eague");
  EXPECT_EQ(p.screen().text(24, 19, 23), "[Q]uit to BBS   [A]bout");

  p.type("l");
  ASSERT_TRUE(p.wait_for_text("=== LEAGUE DAILY WINNERS FOR September 2025 ==="));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue..."));
  EXPECT_EQ(p.screen().text(5, 18, 36), " 9/13  Ann             Board 3   150");

  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("=== LEAGUE STANDINGS FOR September 2025 ==="));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue..."));
  EXPECT_EQ(p.screen().text(2, 6, 38), " 1. Ann           Board 3     150    1");
  EXPECT_EQ(p.screen().text(2, 7, 38), " 2. Tester        Board 2     120    1");
  EXPECT_EQ(p.screen().at(2, 7).attr(), 0x1E);  // the caller, at this board

  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("=== LEAGUE BOARDS FOR September 2025 ==="));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue..."));
  EXPECT_EQ(p.screen().text(10, 7, 13), "  2.  Board 2");
  EXPECT_EQ(p.screen().at(10, 7).attr(), 0x1E);

  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("Your choice:"));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(Ms(10000)), 0);

  const std::string bulletin = read_file(dir.path() / "pnvllwin.asc");
  EXPECT_NE(bulletin.find("=== LEAGUE 7 STANDINGS ==="), std::string::npos) << bulletin;
  EXPECT_NE(bulletin.find(" 1.  Ann                     Board 3"), std::string::npos) << bulletin;
  EXPECT_NE(read_file(dir.path() / "pnvllwin.ans").find("\x1b[1;33m"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "pnvlwin.asc"));
}

}  // namespace
