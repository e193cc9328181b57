// A whole game through the built door under a pseudo-terminal: from the menu's P key through
// placements, a refused placement and the quit prompt to the saved result and "(COMPLETED)";
// one caller on two nodes, who plays the day once; and a node killed mid-game, whose game the
// next call enters.
#include <gtest/gtest.h>

#include <csignal>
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

// 13 September 2025 as the files store it: days since 30 December 1899.
constexpr double kToday = 45913.0;

using test_support::read_file;

int32_t I32At(const std::string& bytes, std::size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  return static_cast<int32_t>(v);
}

double F64At(const std::string& bytes, std::size_t offset) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

std::string NameAt(const std::string& bytes, std::size_t offset) {
  const std::size_t length = static_cast<uint8_t>(bytes[offset]);
  return bytes.substr(offset + 1, length);
}

// A caller's data directory: the site value, the intro screen and a DOOR32.SYS for "Tester".
struct Board : test_support::CallerData {
  test_support::ProcessSetup Setup() const { return test_support::local_door(dir); }
  std::filesystem::path PlayLog() const { return dir.path() / "pnvlplay.dat"; }
};

// Starts the door and goes through the title screen to the menu, then into today's game.
::testing::AssertionResult StartGame(PtyProcess& p) {
  if (::testing::AssertionResult menu = test_support::reach_menu(p); !menu) return menu;
  return test_support::start_todays_game(p);
}

using test_support::shown_card;
using test_support::shown_rank;
using test_support::wait_for_new_card;

// The pin a card of `rank` may go on, by the placement rules, or 0 when none takes it.
int LegalPin(const int (&rack)[11], int rank) {
  for (int pin = 1; pin <= 10; ++pin)
    if (rack[pin] == rank) return pin;
  for (int pin = 1; pin <= 10; ++pin)
    if (test_support::free_pin_fits(rack, pin, rank)) return pin;
  return 0;
}

using test_support::keys_to_pin;

TEST(GameEndToEnd, PlayQuitSaveAndCompleted) {
  Board board;
  PtyProcess p(board.Setup());
  ASSERT_TRUE(StartGame(p));
  ASSERT_TRUE(p.wait_for_text("Frame 1/10"));

  int rack[11] = {};
  // The first card on pin 5, which always takes it.
  std::string card = shown_card(p);
  rack[5] = shown_rank(p);
  p.type("5");
  ASSERT_TRUE(wait_for_new_card(p, card));

  // A pin that refuses the next card: below pin 5 for a higher rank, above it for a lower one,
  // and any other pin for the same rank. Nothing on the screen changes.
  card = shown_card(p);
  const int refused = shown_rank(p) >= rack[5] ? 1 : 10;
  p.type(keys_to_pin(refused));
  p.pump(Ms(200));
  const std::string before = p.screen_text();
  p.type("5");
  p.pump(Ms(300));
  EXPECT_EQ(p.screen_text(), before);

  // Q then N: the prompt goes, the same card stays.
  p.type("Q");
  ASSERT_TRUE(p.wait_for_text("Really quit? (Y/N)"));
  p.type("N");
  p.pump(Ms(300));
  EXPECT_EQ(p.screen_text().find("Really quit?"), std::string::npos);
  EXPECT_EQ(shown_card(p), card);

  // The rest of frame 1: each card on a pin that takes it, else a miss.
  while (p.screen_text().find("Frame 1/10") != std::string::npos) {
    card = shown_card(p);
    const int rank = shown_rank(p);
    ASSERT_NE(rank, 0) << p.screen_text();
    const int pin = LegalPin(rack, rank);
    if (pin != 0) {
      rack[pin] = rank;
      p.type(keys_to_pin(pin) + "5");
    } else {
      p.type(" ");
    }
    ASSERT_TRUE(wait_for_new_card(p, card));
  }
  ASSERT_TRUE(p.wait_for_text("Frame 2/10"));

  ASSERT_TRUE(test_support::quit_game(p));
  const std::string score_row = p.screen().text(26, 12, 28);
  const int shown_score = std::stoi(score_row.substr(score_row.find(':') + 1));

  const std::string log = read_file(board.PlayLog());
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(NameAt(log, 0), "Tester");
  EXPECT_EQ(F64At(log, 48), kToday);
  EXPECT_EQ(I32At(log, 56), shown_score);
  EXPECT_EQ(I32At(log, 60), 2);

  const std::string records = read_file(board.dir.path() / "pnvlrec.dat");
  ASSERT_EQ(records.size(), 1200u);
  EXPECT_EQ(NameAt(records, 704), "Tester");  // first of the lifetime totals
  EXPECT_EQ(I32At(records, 1116), shown_score);
  EXPECT_EQ(I32At(records, 1156), 1);

  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("(COMPLETED)"));
  p.type("P");  // a completed day cannot be played again
  p.pump(Ms(300));
  EXPECT_EQ(p.screen_text().find("Frame 1/10"), std::string::npos);
  EXPECT_EQ(read_file(board.PlayLog()).size(), 64u);
  p.type("Q");
  EXPECT_EQ(p.wait_for_exit(Ms(10000)), 0);
}

// Node 2 of the same board, for the same caller, over a socket as a board hands one over.
test_support::ProcessSetup SocketNode(const Board& board) {
  board.dir.write(
      "node2.sys",
      "2\r\n5\r\n38400\r\nTest BBS\r\n1\r\nTest User\r\nTester\r\n10\r\n60\r\n1\r\n2\r\n");
  test_support::ProcessSetup setup = board.Setup();
  setup.args = {"-D", (board.dir.path() / "node2.sys").string()};
  setup.stdin_dev_null = true;
  setup.socket_fd = 5;
  return setup;
}

// Reads until no screen row shows `text` (a message whose pause is over) or the time is up.
::testing::AssertionResult WaitUntilGone(PtyProcess& p, const std::string& text) {
  for (int i = 0; i < 250; ++i) {
    if (p.screen_text().find(text) == std::string::npos) return ::testing::AssertionSuccess();
    p.pump(Ms(20));
  }
  return ::testing::AssertionFailure() << "still shown: " << text << "\n" << p.screen_text();
}

std::size_t Journals(const Board& board) {
  return test_support::journal_files(board.dir.path()).size();
}

TEST(GameEndToEnd, OneCallerOnTwoNodesPlaysTheDayOnce) {
  Board board;
  PtyProcess first(board.Setup());
  ASSERT_TRUE(StartGame(first));
  const std::string card = shown_card(first);
  first.type("5");
  ASSERT_TRUE(wait_for_new_card(first, card));

  PtyProcess second(SocketNode(board));
  ASSERT_TRUE(test_support::reach_menu(second));
  second.type("P");
  ASSERT_TRUE(second.wait_for_text("You are already playing this day on another node."));
  EXPECT_EQ(second.screen().text(15, 22, 49), "You are already playing this day on another node.");
  // The menu comes back; no card was dealt on this node.
  ASSERT_TRUE(WaitUntilGone(second, "on another node"));
  ASSERT_TRUE(second.wait_for_text("Your choice:"));
  EXPECT_EQ(second.output().find("[R]edraw"), std::string::npos);

  ASSERT_TRUE(test_support::quit_game(first));
  first.type(" ");
  ASSERT_TRUE(first.wait_for_text("(COMPLETED)"));
  first.type("Q");
  EXPECT_EQ(first.wait_for_exit(Ms(10000)), 0);

  second.type("A");  // the about page, and back: the menu is drawn afresh
  ASSERT_TRUE(second.wait_for_text("ABOUT KEGMOOT PINVALE"));
  second.type(" ");
  ASSERT_TRUE(second.wait_for_text("(COMPLETED)"));
  second.type("Q");
  EXPECT_EQ(second.wait_for_exit(Ms(10000)), 0);

  const std::string log = read_file(board.PlayLog());
  ASSERT_EQ(log.size(), 64u) << "one game of one caller on one date";
  EXPECT_EQ(NameAt(log, 0), "Tester");
  EXPECT_EQ(Journals(board), 0u);
}

TEST(GameEndToEnd, AKilledNodesGameCountsAtTheNextCall) {
  Board board;
  {
    PtyProcess killed(board.Setup());
    ASSERT_TRUE(StartGame(killed));
    std::string card = shown_card(killed);
    killed.type("5");
    ASSERT_TRUE(wait_for_new_card(killed, card));
    killed.pump(Ms(200));
    EXPECT_EQ(Journals(board), 1u);
    ::kill(killed.pid(), SIGKILL);
    EXPECT_EQ(killed.wait_for_exit(Ms(5000)), 128 + SIGKILL);
  }
  EXPECT_FALSE(std::filesystem::exists(board.PlayLog()) &&
               std::filesystem::file_size(board.PlayLog()) > 0)
      << "nothing was saved by the killed node itself";

  PtyProcess next(board.Setup());
  ASSERT_TRUE(next.wait_for_text("Press any key to continue"));
  next.type(" ");
  ASSERT_TRUE(next.wait_for_text("(COMPLETED)"));
  next.type("P");  // a played day cannot be played again
  next.pump(Ms(300));
  EXPECT_EQ(next.screen_text().find("Frame 1/10"), std::string::npos);
  next.type("C");
  ASSERT_TRUE(next.wait_for_text("or 0 to return:"));
  EXPECT_EQ(next.screen().text(56, 11, 3), "13*");  // Saturday the 13th: the played mark
  next.type("0\r");
  ASSERT_TRUE(next.wait_for_text("Your choice:"));
  next.type("Q");
  EXPECT_EQ(next.wait_for_exit(Ms(10000)), 0);

  const std::string log = read_file(board.PlayLog());
  ASSERT_EQ(log.size(), 64u);
  EXPECT_EQ(NameAt(log, 0), "Tester");
  EXPECT_EQ(F64At(log, 48), kToday);
  EXPECT_EQ(I32At(log, 56), 0);  // one card placed: no frame scored yet
  EXPECT_EQ(I32At(log, 60), 1);
  EXPECT_EQ(Journals(board), 0u);
  EXPECT_EQ(read_file(board.dir.path() / "pnvlrec.dat").size(), 1200u);
}

}  // namespace
