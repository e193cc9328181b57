// The built door under a pty: a caller plays today's game to its end, then from the day scores
// page watches it again (the best game of the day, being the only one) and looks back on it
// against the house's game. The replay ends on exactly the board the game ended on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "engine/daily_seed.h"
#include "engine/deck.h"
#include "engine/pinvale.h"
#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;

using test_support::read_file;

// Rows 1 to 24 as the caller's terminal shows them, cell by cell.
std::vector<test_support::Cell> Board(PtyProcess& p) {
  std::vector<test_support::Cell> cells;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) cells.push_back(p.screen().at(column, row));
  }
  return cells;
}

::testing::AssertionResult SameBoard(const std::vector<test_support::Cell>& played,
                                     const std::vector<test_support::Cell>& replayed) {
  for (std::size_t i = 0; i < played.size(); ++i) {
    const test_support::Cell& a = played[i];
    const test_support::Cell& b = replayed[i];
    if (a.ch != b.ch || a.fg != b.fg || a.bg != b.bg) {
      return ::testing::AssertionFailure()
             << "cell (" << i % 80 + 1 << ", " << i / 80 + 1 << ") differs from the game's";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(ReplayEndToEnd, AGamePlayedIsWatchedAgainCardForCardAndLookedBackOn) {
  const test_support::CallerData caller;
  const test_support::TempDir& dir = caller.dir;

  // The whole game, worked out on the same deal: each card on the first pin that takes it.
  engine::TPinvale game{engine::TDeck(engine::DailySeed(engine::encode_date(2025, 9, 13), 12345))};
  std::string keys;
  int moves = 0;
  while (!game.GameOver) {
    int pin = 1;
    while (pin <= 10 && !game.CanPlace(pin)) ++pin;
    if (pin <= 10) {
      keys += test_support::digit_keys_to_pin(pin) + "5";
      game.PlaceCard(pin);
    } else {
      keys += " ";
      game.TakeMiss();
    }
    ++moves;
  }

  PtyProcess p(test_support::local_door(dir));
  ASSERT_TRUE(test_support::reach_menu(p));
  ASSERT_TRUE(test_support::start_todays_game(p));
  p.type(keys);
  ASSERT_TRUE(p.wait_for_text("Final Score:", PtyProcess::Ms(15000)));
  ASSERT_TRUE(p.wait_for_text("The house's game on these cards: "));
  const std::vector<test_support::Cell> ended = Board(p);
  const std::string house_line = p.screen().row(25);
  const std::size_t at = house_line.find(": ") + 2;
  const int house_total = std::stoi(house_line.substr(at));
  EXPECT_EQ(read_file(dir.path() / "pnvlkeys.dat").size(), 336u);

  // The day scores page: the caller's row, the house's row below the table, the replay keys.
  ASSERT_TRUE(test_support::take_steps(p, {{" ", "Your choice:"},
                                           {"V", "Enter day to view (1-31):"},
                                           {"13\r", "[W]atch the best game"}}));
  EXPECT_EQ(p.screen().text(25, 9, 30), " 1.   Tester               " +
                                            std::string(game.TotalScore < 100 ? " " : "") +
                                            std::to_string(game.TotalScore));
  EXPECT_NE(p.screen().row(19).find("The house"), std::string::npos) << p.screen_text();
  EXPECT_NE(p.screen().row(19).find(std::to_string(house_total)), std::string::npos);

  // Watched with a key per card: it ends on the board the game ended on, box and all.
  p.type("W");
  ASSERT_TRUE(p.wait_for_text("Replay: Tester's"));
  p.type(std::string(static_cast<std::size_t>(moves), ' '));
  ASSERT_TRUE(p.wait_for_text("GAME COMPLETE!", PtyProcess::Ms(15000)));
  p.pump(PtyProcess::Ms(200));
  EXPECT_TRUE(SameBoard(ended, Board(p))) << p.screen_text();

  // Back on the scores page, then the look back: the caller's total against the house's.
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("[W]atch the best game"));
  p.type("L");
  ASSERT_TRUE(p.wait_for_text("=== LOOK BACK: Sep 13, 2025 ==="));
  ASSERT_TRUE(p.wait_for_text("Total"));
  const std::string totals = p.screen().text(23, 20, 20);
  EXPECT_NE(totals.find(std::to_string(game.TotalScore)), std::string::npos) << totals;
  EXPECT_NE(totals.find(std::to_string(house_total)), std::string::npos) << totals;
  EXPECT_NE(p.screen().text(23, 18, 35).find(std::to_string(game.TotalScore)), std::string::npos)
      << p.screen_text();  // the running total after the tenth frame is the game's
  ASSERT_TRUE(test_support::take_steps(p, {{" ", "[W]atch the best game"}, {" ", "Your choice:"}}));
  p.type("Q");
  EXPECT_EQ(p.wait_for_exit(), 0);
}

}  // namespace
