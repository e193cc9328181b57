// The league's deal through the built door: two boards with different strikes.cfg values and
// the same league.cfg show the same cards on a date from the league's Start month, and their
// own different cards before it; a board that joined later keeps its own cards until the day
// it joined. A malformed league.cfg stops the door before anything is
// shown or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;
using Ms = PtyProcess::Ms;

constexpr const char* kLeague =
    "League 7\r\nBoard 2\r\nSiteValue 58213\r\nStart 2025-10\r\nInbound in\r\nOutbound out\r\n";

// A board's data directory with its own site value and, when given, a league.cfg.
struct Board {
  test_support::TempDir dir;
  explicit Board(const std::string& site_value, const std::string& league = kLeague) {
    test_support::write_caller_data(dir);
    dir.write("strikes.cfg", site_value + "\r\n");
    if (!league.empty()) dir.write("league.cfg", league);
  }
  test_support::ProcessSetup Setup(const char* now) const {
    // The door's clocks run ten times fast, so the title screen's animation passes quickly.
    test_support::ProcessSetup setup =
        test_support::local_door(dir, test_support::fast_time_env(now));
    setup.separate_stderr = true;
    setup.answer_requests = true;  // the terminal answers the door's probe, so it need not wait
    return setup;
  }
};

// Every cell of the screen: glyph and colour.
std::vector<std::string> cells(PtyProcess& p) {
  std::vector<std::string> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto cell = p.screen().at(column, row);
      cells.push_back(p.screen().text(column, row, 1) + "/" + std::to_string(cell.attr()));
    }
  }
  return cells;
}

// Reads until the screen has changed from `before` and then stays the same for a moment.
void WaitForRedraw(PtyProcess& p, const std::string& before) {
  for (int i = 0; i < 250 && p.screen_text() == before; ++i) p.pump(Ms(20));
  std::string last;
  do {
    last = p.screen_text();
    p.pump(Ms(80));
  } while (p.screen_text() != last);
}

// Today's game on the board at `now`: the screen after the deal and after each of three misses
// (the misses panel keeps the missed cards, so the last screen shows the frame's first four),
// each screen as all of its cells.
std::vector<std::vector<std::string>> DealtScreens(const Board& board, const char* now) {
  PtyProcess p(board.Setup(now));
  std::vector<std::vector<std::string>> screens;
  EXPECT_TRUE(p.wait_for_text("Press any key to continue"));
  p.type(" ");
  EXPECT_TRUE(p.wait_for_text("lay Today's Game"));
  std::string before = p.screen_text();
  p.type("P");
  EXPECT_TRUE(p.wait_for_text("[R]edraw  [S]cores  [H]elp  [Q]uit"));
  WaitForRedraw(p, before);
  screens.push_back(cells(p));
  for (int miss = 0; miss < 3; ++miss) {
    before = p.screen_text();
    p.type(" ");
    WaitForRedraw(p, before);
    screens.push_back(cells(p));
  }
  return screens;
}

TEST(LeagueDealEndToEnd, SameCardsOnEveryBoardFromStartOwnCardsBefore) {
  // October 2025 is the league's Start month: both deal by its SiteValue.
  const auto first_league = DealtScreens(Board("11111"), "2025-10-13 12:00:00");
  const auto second_league = DealtScreens(Board("22222"), "2025-10-13 12:00:00");
  ASSERT_EQ(first_league.size(), 4u);
  EXPECT_TRUE(first_league == second_league);

  // September is before it: each board deals by its own strikes.cfg.
  const auto first_own = DealtScreens(Board("11111"), "2025-09-13 12:00:00");
  const auto second_own = DealtScreens(Board("22222"), "2025-09-13 12:00:00");
  ASSERT_EQ(first_own.size(), 4u);
  EXPECT_FALSE(first_own == second_own);
}

TEST(LeagueDealEndToEnd, ABoardThatJoinedLateKeepsItsOwnCardsBeforeTheDayItJoined) {
  const std::string joined = std::string(kLeague) + "Joined 2025-10-20\r\n";
  // Before the day it joined: the cards of its own strikes.cfg, as when it played alone.
  EXPECT_TRUE(DealtScreens(Board("22222", joined), "2025-10-13 12:00:00") ==
              DealtScreens(Board("22222", ""), "2025-10-13 12:00:00"));
  // From that day on: the league's cards, as every board of the league deals them.
  EXPECT_TRUE(DealtScreens(Board("22222", joined), "2025-10-20 12:00:00") ==
              DealtScreens(Board("11111"), "2025-10-20 12:00:00"));
}

TEST(LeagueDealEndToEnd, MalformedLeagueCfgStopsTheDoorWithTheLinesError) {
  const Board board("11111", "League 7\r\nBoard 2\r\nSiteValue 58213\r\nStart 2025-13\r\n");
  const std::vector<std::string> before = board.dir.entries();
  PtyProcess p(board.Setup("2025-10-13 12:00:00"));
  EXPECT_EQ(p.wait_for_exit(Ms(15000)), 1);
  const std::string error = "league.cfg line 4: Start \"2025-13\" is not a month written YYYY-MM";
  EXPECT_NE(p.stderr_output().find(error), std::string::npos) << p.stderr_output();
  EXPECT_NE(p.screen().row(23).find("Pinvale cannot start: " + error.substr(0, 50)),
            std::string::npos);
  EXPECT_EQ(p.screen().at(1, 23).fg, 12);  // light red
  EXPECT_EQ(board.dir.entries(), before);  // no play log, no records file, no bulletin
}

}  // namespace
