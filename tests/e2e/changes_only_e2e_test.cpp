// The built door under two pseudo-terminals, one as it runs by default (only what changes on the
// caller's screen is sent) and one with --full-redraw, fed the same keys of the same game:
// moves, placements, misses that clear the rack, the redraw key. Both leave the same screen,
// cell for cell, and the default sends a fraction of the bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/fake_door.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;

// A caller's data directory: the site value, the intro screen and a DOOR32.SYS for "Tester".
struct Board : test_support::CallerData {
  test_support::ProcessSetup Setup(bool full_redraw) const {
    test_support::ProcessSetup setup;
    setup.program = PINVALE_BINARY;
    setup.args = {"-X", "-D", (dir.path() / "door32.sys").string()};
    if (full_redraw) setup.args.push_back("--full-redraw");
    setup.cwd = dir.path();
    setup.env = test_support::fake_time_env("2025-09-13 12:00:00");
    return setup;
  }
};

// Into today's game; returns the bytes received so far.
std::size_t StartGame(PtyProcess& p) {
  EXPECT_TRUE(p.wait_for_text("Press any key to continue"));
  p.type(" ");
  EXPECT_TRUE(p.wait_for_text("lay Today's Game"));
  p.type("P");
  EXPECT_TRUE(p.wait_for_text("[R]edraw  [S]cores  [H]elp  [Q]uit"));
  return p.output().size();
}

TEST(ChangesOnlyE2E, SameScreensAsAFullRedrawForAFractionOfTheBytes) {
  Board changes_board, full_board;
  PtyProcess changes(changes_board.Setup(false));
  PtyProcess full(full_board.Setup(true));
  const std::size_t changes_start = StartGame(changes);
  const std::size_t full_start = StartGame(full);
  ASSERT_EQ(test_support::first_difference(changes.screen(), full.screen()), "");

  // Moves and placements (some refused), the redraw key, four misses that end the frame and
  // clear the rack, then more of the next frame; the quit prompt shows when all are done.
  const std::string keys = "6545R25790    35651Q";
  for (PtyProcess* p : {&changes, &full}) {
    p->type(keys);
    ASSERT_TRUE(p->wait_for_text("Really quit? (Y/N)"));
  }
  EXPECT_EQ(test_support::first_difference(changes.screen(), full.screen()), "")
      << changes.screen_text();
  const std::size_t changes_bytes = changes.output().size() - changes_start;
  const std::size_t full_bytes = full.output().size() - full_start;
  EXPECT_LT(changes_bytes * 3, full_bytes) << changes_bytes << " against " << full_bytes;

  for (PtyProcess* p : {&changes, &full}) {
    p->type("Y");
    ASSERT_TRUE(p->wait_for_text("Final Score:"));
    ASSERT_TRUE(p->wait_for_text("The house's game on these cards"));  // drawn after the box
  }
  EXPECT_EQ(test_support::first_difference(changes.screen(), full.screen()), "");
  for (PtyProcess* p : {&changes, &full}) {
    p->type(" ");
    ASSERT_TRUE(p->wait_for_text("lay Today's Game"));
    p->type("Q");
    EXPECT_EQ(p->wait_for_exit(), 0);
  }
}

}  // namespace
