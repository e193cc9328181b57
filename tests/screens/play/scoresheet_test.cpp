// The score sheet: the cell texts of each frame's marks and running total as tables, and the
// three rows as the terminal shows them for hand-set and played games.
#include "screens/play/scoresheet.h"

#include <gtest/gtest.h>

#include <span>

#include "tests/screens/play/play_fixture.h"

namespace {

using engine::KindOpen;
using engine::KindSpare;
using engine::KindStrike;
using engine::TFrameRecord;
using play_test::PlayFixture;
using screens::frame_marks;
using screens::FrameMarkTexts;

// PinsDown counts both balls, so an open frame's second mark is a difference: Frame(KindOpen, 0,
// 4) gives 4 - 0 and shows "4 ". Kind 0 stands for a frame that has not ended.
TFrameRecord Frame(int kind, int first_ball, int pins_down, int running_total = 0) {
  TFrameRecord r;
  r.Kind = kind;
  r.FirstBallPins = first_ball;
  r.PinsDown = pins_down;
  r.RunningTotal = running_total;
  return r;
}

// PinsDown stays 0 here, so the tenth frame's marks have to come from RegularPins, which leaves
// the bonus balls out. For 3 then 5 the record holds first_ball 3 and regular 8, and the second
// mark is 8 - 3 = 5.
TFrameRecord Tenth(int kind, int first_ball, int regular, int bonus1, int bonus2) {
  TFrameRecord r = Frame(kind, first_ball, 0);
  r.RegularPins = regular;
  r.Bonus1Pins = bonus1;
  r.Bonus2Pins = bonus2;
  return r;
}

struct MarksCase {
  const char* what;
  int frame;
  TFrameRecord record;
  int current;
  int bonus_balls;  // bonus balls of the tenth frame still in play
  FrameMarkTexts expected;
};

void expect_marks(std::initializer_list<MarksCase> cases) {
  for (const MarksCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(frame_marks(c.frame, c.record, c.current, c.bonus_balls), c.expected);
  }
}

// A strike leaves the first pair of cells blank and puts its X in the second. In the frame in
// play, 4 pins down with FirstBallPins 0 show nothing, while 7 down after a first ball of 5 show
// the 5 but not yet the other 2.
TEST(FrameMarks, FramesOneToNine) {
  expect_marks({
      {"strike", 3, Frame(KindStrike, 10, 10), 4, 0, {"  ", " X", "  "}},
      {"open 7 then 0", 4, Frame(KindOpen, 7, 7), 5, 0, {" 7", "- ", "  "}},
      {"open 0 then 4", 2, Frame(KindOpen, 0, 4), 3, 0, {" -", "4 ", "  "}},
      {"open 0 then 0", 2, Frame(KindOpen, 0, 0), 3, 0, {" -", "- ", "  "}},
      {"spare after 6", 5, Frame(KindSpare, 6, 10), 6, 0, {" 6", " /", "  "}},
      {"spare after 0", 5, Frame(KindSpare, 0, 10), 6, 0, {" -", " /", "  "}},
      {"first ball of the frame in play", 6, Frame(0, 5, 7), 6, 0, {" 5", "  ", "  "}},
      {"first ball still rolling", 6, Frame(0, 0, 4), 6, 0, {"  ", "  ", "  "}},
      {"a later frame shows nothing", 7, Frame(KindStrike, 10, 10), 6, 0, {"  ", "  ", "  "}},
      {"an earlier unfinished frame", 2, Frame(0, 3, 3), 6, 0, {"  ", "  ", "  "}},
  });
}

// bonus_balls keeps unfinished marks off the sheet. With 2 left after a strike both stay blank
// although Bonus1Pins already holds 4. With 1 left after a spare only the slash appears, since the
// stored 0 would otherwise read as a finished miss, "/- ".
TEST(FrameMarks, TenthFrame) {
  expect_marks({
      {"not reached yet", 10, Tenth(KindStrike, 10, 10, 10, 10), 9, 0, {"  ", "   ", " "}},
      {"strike, bonus 10 and 3", 10, Tenth(KindStrike, 10, 10, 10, 3), 10, 0, {" X", "X3 ", " "}},
      {"strike, bonus 4 and 6", 10, Tenth(KindStrike, 10, 10, 4, 6), 10, 0, {" X", "4/ ", " "}},
      {"strike, bonus balls in play",
       10,
       Tenth(KindStrike, 10, 10, 4, 0),
       10,
       2,
       {" X", "   ", " "}},
      {"spare after 6, bonus 10", 10, Tenth(KindSpare, 6, 10, 10, 0), 10, 0, {" 6", "/X ", " "}},
      {"spare after 6, bonus 5", 10, Tenth(KindSpare, 6, 10, 5, 0), 10, 0, {" 6", "/5 ", " "}},
      {"spare after 0, bonus 0", 10, Tenth(KindSpare, 0, 10, 0, 0), 10, 0, {" -", "/- ", " "}},
      {"spare, bonus ball in play", 10, Tenth(KindSpare, 6, 10, 0, 0), 10, 1, {" 6", "/  ", " "}},
      {"open 3 then 5", 10, Tenth(KindOpen, 3, 8, 0, 0), 10, 0, {" 3", "5  ", " "}},
      {"open 0 then 0", 10, Tenth(KindOpen, 0, 0, 0, 0), 10, 0, {" -", "-  ", " "}},
      {"first ball of 4 ended", 10, Tenth(0, 4, 0, 0, 0), 10, 0, {" 4", "   ", " "}},
      {"first ball rolling", 10, Tenth(0, 0, 0, 0, 0), 10, 0, {"  ", "   ", " "}},
  });
}

TEST(TenthStrikeBonusText, EveryRule) {
  struct Case {
    int b1, b2;
    const char* expected;
  };
  // After a first bonus ball of 10 the second is judged by itself, so 10 and 3 give X3. Otherwise
  // a sum of ten gives a slash, as 4 + 6 does, except that 0 and 10 give -X, unlike an ordinary
  // spare after 0, which keeps its slash.
  const Case cases[] = {
      {10, 10, "XX "}, {10, 3, "X3 "}, {10, 0, "X- "}, {4, 6, "4/ "}, {9, 1, "9/ "},
      {4, 5, "45 "},   {4, 0, "4- "},  {0, 10, "-X "}, {0, 7, "-7 "}, {0, 0, "-- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.b1) + "," + std::to_string(c.b2));
    EXPECT_EQ(screens::tenth_strike_bonus_text(c.b1, c.b2), c.expected);
  }
}

TEST(RunningTotalText, ShownOnlyWhenSettled) {
  const TFrameRecord unplayed;
  struct Case {
    const char* what;
    int frame;
    TFrameRecord record;
    TFrameRecord next;
    int current;
    const char* expected;
  };
  // A strike waits for the next frame to have a first ball with pins or to have ended, so an ended
  // frame of 0 pins settles it too. A spare waits only until the game has moved on, and an open
  // frame does not wait. The tenth shows its total while it is still the current frame, in 6 cells
  // instead of 4.
  const Case cases[] = {
      {"strike, next frame not started", 3, Frame(KindStrike, 10, 10, 30), unplayed, 4, "    "},
      {"strike, next frame's first ball had pins", 3, Frame(KindStrike, 10, 10, 30), Frame(0, 3, 5),
       4, " 30 "},
      {"strike, next frame ended with nothing", 3, Frame(KindStrike, 10, 10, 30),
       Frame(KindOpen, 0, 0), 5, " 30 "},
      {"strike in the current frame", 3, Frame(KindStrike, 10, 10, 30), Frame(0, 3, 5), 3, "    "},
      {"strike with no total yet", 3, Frame(KindStrike, 10, 10, 0), Frame(0, 3, 5), 4, "    "},
      {"spare once a later frame runs", 2, Frame(KindSpare, 6, 10, 15), unplayed, 3, " 15 "},
      {"spare in the current frame", 2, Frame(KindSpare, 6, 10, 15), unplayed, 2, "    "},
      {"open frame at once", 1, Frame(KindOpen, 4, 7, 7), unplayed, 1, " 7  "},
      {"three digits fill from the left", 9, Frame(KindOpen, 4, 5, 105), unplayed, 10, "105 "},
      {"unfinished frame never", 5, Frame(0, 4, 5, 50), unplayed, 6, "    "},
      {"later frame never", 7, Frame(KindOpen, 4, 5, 50), unplayed, 6, "    "},
      {"tenth, three digits", 10, Frame(KindStrike, 10, 10, 105), unplayed, 10, " 105  "},
      {"tenth, 300", 10, Frame(KindStrike, 10, 10, 300), unplayed, 10, " 300  "},
      {"tenth, two digits", 10, Frame(KindOpen, 3, 8, 27), unplayed, 10, "  27  "},
      {"tenth, one digit", 10, Frame(KindOpen, 3, 8, 8), unplayed, 10, "  8   "},
      {"tenth, no total", 10, Frame(KindSpare, 6, 10, 0), unplayed, 10, "      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(screens::running_total_text(c.frame, c.record, c.next, c.current), c.expected);
  }
}

// A game whose sheet is set by hand: frames 1 to 8 open with 2 + 3 pins, frame 9 open with 105.
void HandSet(engine::TPinvale& game) {
  // The sheet prints stored totals, so they need not add up: this loop leaves frame 8 at 40, and
  // frame 9 below jumps to 105.
  for (int i = 0; i < 8; ++i)
    game.Frames[static_cast<std::size_t>(i)] = Frame(KindOpen, 2, 5, 5 * (i + 1));
  game.Frames[2] = Frame(KindStrike, 10, 10, 0);  // frame 3: a strike whose total is not shown
  game.Frames[8] = Frame(KindOpen, 7, 7, 105);
  game.CurrentFrame = 10;
  game.Frames[9] = Tenth(KindStrike, 10, 10, 10, 3);
  // Tenth() takes no total, so it is set afterwards. The same 105 as in frame 9 shows both
  // layouts, "105 " and " 105  ".
  game.Frames[9].RunningTotal = 105;
}

// Draws the game's score sheet on a fresh screen and checks the listed runs of cells.
void expect_sheet(const engine::TPinvale& game, std::span<const test_support::TextAt> runs) {
  // A new fixture for each call means that cells left by an earlier drawing cannot satisfy a later
  // check.
  PlayFixture f;
  screens::DrawScoreSheet(f.door(), game);
  f.flush();
  test_support::expect_cells(f.screen(), runs);
}

// Frame n starts at column 20 + 6 * (n - 1), so frame 3 is at 32, frame 9 at 68 and frame 10 at
// 74.
TEST(DrawScoreSheet, RowsAndColours) {
  engine::TPinvale game(engine::TDeck(1));
  HandSet(game);
  const test_support::TextAt cases[] = {
      {2, 1, "\xB3 Frame Number \xB3", 0x1F},
      {2, 2, "\xB3 Frame  Score \xB3", 0x1F},
      {2, 3, "\xB3 Running  Tot \xB3", 0x1F},
      {20, 1, "  1   ", 0x1E},
      {68, 1, "  9   ", 0x1E},
      {74, 1, "  10  ", 0x1E},
      // frame 1: open 2 then 3
      {20, 2, " 2", 0x70},
      {22, 2, "3 ", 0x0F},
      {24, 2, "  ", 0x07},
      {20, 3, " 5  ", 0x70},
      {24, 3, "  ", 0x07},
      // frame 3: strike, running total blank (0)
      {32, 2, "  ", 0x70},
      {34, 2, " X", 0x0F},
      {36, 2, "  ", 0x07},
      {32, 3, "    ", 0x70},
      // frame 9: open 7 then 0, total 105
      {68, 2, " 7", 0x70},
      {70, 2, "- ", 0x0F},
      {68, 3, "105 ", 0x70},
      // frame 10: strike, bonus 10 and 3, total 105
      {74, 2, " X", 0x70},
      {76, 2, "X3 ", 0x0F},
      {79, 2, " ", 0x70},
      {74, 3, " 105  ", 0x70},
  };
  expect_sheet(game, cases);
}

// Places the dealt cards of ranks 1 to n on pins 1 to n, then takes `misses` misses.
void PlayRising(engine::TPinvale& game, int n, int misses) {
  // Needs a game at the start of a frame. A failed ASSERT leaves only this helper, not the calling
  // test, so it is the caller's check of CurrentFrame that stops the test.
  for (int pin = 1; pin <= n; ++pin) ASSERT_TRUE(game.PlaceCard(pin));
  for (int m = 0; m < misses; ++m) ASSERT_TRUE(game.TakeMiss());
}

TEST(DrawScoreSheet, PlayedStrikeThenOpenFrame) {
  // Every frame deals Ace to King of clubs first, so the rising cards fill the pins in order.
  engine::TPinvale game(engine::TDeck(7), play_test::Dealing(play_test::RisingCards()));
  PlayRising(game, 10, 0);  // frame 1: a strike
  ASSERT_EQ(game.CurrentFrame, 2);
  const test_support::TextAt after_the_strike[] = {
      {20, 2, "  ", 0x70},
      {22, 2, " X", 0x0F},
      {20, 3, "    ", 0x70},  // the strike is not settled yet
  };
  expect_sheet(game, after_the_strike);
  PlayRising(game, 7, 4);  // frame 2: 7 pins by the second miss, none in the second ball
  ASSERT_EQ(game.CurrentFrame, 3);
  // The strike is worth 10 plus the next two balls, 7 and 0, so frame 1 settles at 17 and frame 2
  // at 17 + 7 = 24.
  const test_support::TextAt after_the_open_frame[] = {
      {20, 3, " 17 ", 0x70}, {26, 2, " 7", 0x70}, {28, 2, "- ", 0x0F},
      {26, 3, " 24 ", 0x70}, {32, 2, "    ", -1},  // frame 3 not started
  };
  expect_sheet(game, after_the_open_frame);
}

}  // namespace
