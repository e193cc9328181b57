// The game session: keys, cursor movement, what each move redraws, the miss message, the quit
// prompt, the game-over box, and whole PlayDay runs over a temporary data directory.
#include "screens/play/game.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "engine/daily_seed.h"
#include "engine/replay.h"
#include "records/dailyplay.h"
#include "records/game_keys.h"
#include "records/journal.h"
#include "screens/play/board.h"
#include "screens/play/house_score.h"
#include "tests/screens/play/play_fixture.h"
#include "tests/support/files/temp_dir.h"

namespace {

using engine::TSuit;
using play_test::Card;
using play_test::cells_are;
using play_test::PlayFixture;

// One arrow press is a sequence of three bytes (ESC, bracket, letter). The door has to join them
// into a single key before the game sees it, so the tests that type these also cover that step.
constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeft = "\x1b[D";

// A session over a game that deals Ace to King of clubs first in every frame.
struct SessionFixture : PlayFixture {
  // The default list holds all four suits, so the seed 42 decides nothing about which cards come
  // up first. Frame 2 begins with the Ace of clubs again, just as frame 1 did.
  explicit SessionFixture(std::vector<engine::TCard> cards = play_test::RisingCards())
      : game(engine::TDeck(42), play_test::Dealing(std::move(cards))) {}
  // The session is built from the game, so the game has to be declared first: members are
  // initialised in declaration order. The 5 is the starting CursorPin, which several tests below
  // count on.
  engine::TPinvale game;
  screens::GameSession session{ctx, game, 5};

  // Types the keys and carries out one of them.
  void Key(std::string_view keys) {
    // All the keys are queued, but HandleGameKey is called once. Keys beyond the first are there
    // for whatever that one call asks next, as with "QN", where the N answers the quit prompt.
    fake.type(keys);
    screens::HandleGameKey(session);
  }
};

// PinPosition gives the top left corner of a pin's box, and the cursor is a full block one cell in
// and one cell down. For pin 5 the corner is (37, 10), so the block is looked for at (38, 11).
// Callers flush first, or the terminal may still lack the latest output.
bool CursorShownAt(const test_support::Terminal& s, int pin) {
  const screens::ScreenPos p = screens::PinPosition(pin);
  return s.at(p.column + 1, p.row + 1).ch == U'\u2588';
}

TEST(GameKey, ArrowsBecomeDigitsAndLettersUpperCase) {
  struct Case {
    char key;
    bool extended;
    char expected;
  };
  // H, P, K and M are also the second byte of the PC keyboard's arrow codes, so only the extended
  // flag tells an arrow from a letter. Without it H stays H, and an extended key with no mapping,
  // such as the semicolon, passes through unchanged.
  const Case cases[] = {
      {'H', true, '8'},  {'P', true, '2'},  {'K', true, '4'},  {'M', true, '6'},
      {'H', false, 'H'}, {'K', false, 'K'}, {'h', false, 'H'}, {'q', false, 'Q'},
      {';', true, ';'},  {'5', false, '5'}, {13, false, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + (c.extended ? " extended" : ""));
    EXPECT_EQ(screens::game_key(c.key, c.extended), c.expected);
  }
}

TEST(MoveTarget, WrapsWithinRowsAndAcrossTheRack) {
  struct Case {
    char key;
    int from, to;
  };
  // The rack's rows are 7 to 10, 4 to 6, 2 and 3, and 1 alone. Left from 7 wraps to 10 and left
  // from 4 wraps to 6, while pin 1 has no neighbour and stays put. Up from the back row lands on
  // 1, and down from 1 goes to 8. The last case shows that a key that is no direction returns the
  // pin it was given.
  const Case cases[] = {
      {'8', 1, 2}, {'8', 2, 4},  {'8', 6, 9},  {'8', 7, 1},  {'8', 10, 1}, {'2', 1, 8},
      {'2', 3, 1}, {'2', 6, 3},  {'2', 10, 6}, {'4', 7, 10}, {'4', 4, 6},  {'4', 2, 3},
      {'4', 1, 1}, {'6', 10, 7}, {'6', 6, 4},  {'6', 3, 2},  {'6', 5, 6},  {'5', 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " from " + std::to_string(c.from));
    EXPECT_EQ(screens::move_target(c.key, c.from), c.to);
  }
}

TEST(HandleGameKey, CursorKeysMoveExactlyLikeDigits) {
  const std::pair<const char*, const char*> keys[] = {
      {kUp, "8"}, {kDown, "2"}, {kLeft, "4"}, {kRight, "6"}};
  // All ten pins are tried with all four directions, each on a fresh session, so that neither the
  // cursor nor the screen of one case can leak into the next.
  for (int from = 1; from <= 10; ++from) {
    for (const auto& [arrow, digit] : keys) {
      SCOPED_TRACE(std::string(digit) + " from " + std::to_string(from));
      SessionFixture f;
      f.session.CursorPin = from;
      screens::RedrawGame(f.session);
      f.Key(arrow);
      const int by_arrow = f.session.CursorPin;
      f.flush();
      EXPECT_TRUE(CursorShownAt(f.screen(), by_arrow));
      // Left and right from pin 1 lead back to pin 1. There the cursor must still be on view at
      // the old pin, so its absence is only required when it really moved.
      if (by_arrow != from) {
        EXPECT_FALSE(CursorShownAt(f.screen(), from));
      }
      // The pin is set back by hand without a redraw, so the screen no longer matches it. From
      // here on only CursorPin is compared.
      f.session.CursorPin = from;
      f.Key(digit);
      EXPECT_EQ(f.session.CursorPin, by_arrow);
      EXPECT_EQ(by_arrow, screens::move_target(digit[0], from));
    }
  }
}

TEST(HandleGameKey, JumpKeys) {
  // The digit 5 is missing because it places the card, and the even digits because they move the
  // cursor; 0 stands for pin 10. No target is pin 5, the starting pin, so the check below that the
  // cursor has left it holds for each case.
  const std::pair<char, int> jumps[] = {{'1', 1}, {'3', 3}, {'7', 7}, {'9', 9}, {'0', 10}};
  for (const auto& [key, pin] : jumps) {
    SCOPED_TRACE(key);
    SessionFixture f;
    screens::RedrawGame(f.session);
    f.Key(std::string(1, key));
    f.flush();
    EXPECT_EQ(f.session.CursorPin, pin);
    EXPECT_TRUE(CursorShownAt(f.screen(), pin));
    EXPECT_FALSE(CursorShownAt(f.screen(), 5));
  }
}

TEST(HandleGameKey, LettersOfTheArrowCodesDoNothing) {
  // K, M and P would be arrows if they came as extended keys. H is left out since as a plain
  // letter it opens the help page.
  for (const char* key : {"K", "M", "P", "k", "x", "\x1b"}) {
    SCOPED_TRACE(key);
    SessionFixture f;
    screens::RedrawGame(f.session);
    // SentSize flushes before it counts, so output still waiting from the redraw is already in
    // this figure and cannot be mistaken for a response to the key.
    const std::size_t before = f.SentSize();
    // A lone ESC is only taken as a key once the door's wait for a sequence has run out.
    f.Key(key);
    EXPECT_EQ(f.SentSize(), before);
    EXPECT_EQ(f.session.CursorPin, 5);
    EXPECT_FALSE(f.game.GameOver);
  }
}

TEST(HandleGameKey, RefusedPlacementChangesNothing) {
  SessionFixture f;  // Ace, then 2 of clubs
  f.Key("1");
  f.Key("5");  // the Ace on pin 1
  ASSERT_EQ(f.game.CurrentCard.Rank, 2);
  f.Key("1");  // back to pin 1: the 2 may not cover the Ace
  // The full redraw brings the caller's screen up to date before the count is taken, so any byte
  // after it could only come from the refused key.
  screens::RedrawGame(f.session);
  const std::size_t before = f.SentSize();
  f.Key("5");
  EXPECT_EQ(f.SentSize(), before) << "a refused placement sends nothing";
  EXPECT_EQ(f.game.CurrentCard.Rank, 2);
  // The count of one is the Ace's. A refused card must neither add to it nor be used up, which is
  // why the 2 is still the current card.
  EXPECT_EQ(f.game.GetFrame(1).PinsDown, 1);
}

TEST(HandleGameKey, PlacementRedrawsOnlyWhatChanged) {
  SessionFixture f;
  screens::RedrawGame(f.session);
  const std::size_t start = f.DrawnSize();
  // The second redraw is there to be measured: the difference between the two totals is the cost
  // of one full screen with nothing else mixed in.
  screens::RedrawGame(f.session);
  const std::size_t full_redraw = f.DrawnSize() - start;

  const std::size_t before = f.DrawnSize();
  f.Key("5");  // the Ace of clubs on pin 5
  const std::size_t placement = f.DrawnSize() - before;
  // The factor of three leaves room for small layout changes while still failing if a placement
  // goes back to drawing the whole board.
  EXPECT_LT(placement * 3, full_redraw) << placement << " bytes against " << full_redraw;

  const auto& s = f.screen();
  // Byte 5 is the club sign in CP437. The card's top row is checked here, and the cursor one row
  // lower, because the cursor covers a cell of the card and must be drawn after it.
  EXPECT_TRUE(cells_are(s, 37, 10, "A\x05   ", 0x70));
  EXPECT_TRUE(cells_are(s, 38, 11, "\xDB", 0x0F)) << "the cursor is drawn over the new card";
  EXPECT_TRUE(cells_are(s, 5, 9, "2\x05   ", 0x70));
  EXPECT_TRUE(cells_are(s, 5, 13, "Rank: 2", 0x07));
  EXPECT_TRUE(cells_are(s, 2, 23, "Frame 1/10", 0x07));
}

TEST(HandleGameKey, MissShowsTheCardInItsSlot) {
  SessionFixture f;
  screens::RedrawGame(f.session);
  // Space and Enter both take a miss, so one of each is used. The Ace goes to the first slot at
  // column 65, the 2 to the second at column 71, and the 3 becomes the card to play.
  f.Key(" ");
  f.Key("\r");
  f.flush();
  const auto& s = f.screen();
  EXPECT_TRUE(cells_are(s, 65, 9, "A\x05   ", 0x70));
  EXPECT_TRUE(cells_are(s, 71, 9, "2\x05   ", 0x70));
  EXPECT_TRUE(cells_are(s, 65, 17, "Ball 2", 0x07));
  EXPECT_TRUE(cells_are(s, 5, 13, "Rank: 3", 0x07));
  // Pin 5 must still be an empty box after the two misses. Only its top edge is compared, as the
  // cursor sits in the row below.
  EXPECT_TRUE(cells_are(s, 37, 10, play_test::kBoxTop, 0x1E));
}

// Collects the text of all 25 rows for a before and after comparison. Colours are not part of it,
// so tests that care about them check cells as well.
std::vector<std::string> ScreenRows(const test_support::Terminal& s) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(s.row(row));
  return rows;
}

TEST(HandleGameKey, FrameEndRedrawsTheWholeScreen) {
  SessionFixture f;
  screens::RedrawGame(f.session);
  // The cursor is moved off its starting pin first; otherwise a frame change that put it back on 5
  // would look the same as one that left it alone.
  f.Key("3");
  for (int m = 0; m < 4; ++m) f.Key(" ");  // the fourth miss ends frame 1
  f.flush();
  const auto& s = f.screen();
  EXPECT_EQ(f.game.CurrentFrame, 2);
  EXPECT_FALSE(f.game.RackReset) << "the loop clears it when it redraws";
  EXPECT_TRUE(cells_are(s, 2, 23, "Frame 2/10", 0x07));
  EXPECT_TRUE(cells_are(s, 65, 9, play_test::kBoxTop, 0x08)) << "the new frame's misses are free";
  EXPECT_TRUE(cells_are(s, 65, 17, "Ball 1", 0x07));
  // No pin fell in frame 1, so its box on the score sheet shows a dash for each of the two balls.
  EXPECT_TRUE(cells_are(s, 20, 2, " -", 0x70));
  EXPECT_TRUE(cells_are(s, 22, 2, "- ", 0x0F));
  EXPECT_EQ(f.session.CursorPin, 3) << "a frame change leaves the cursor where it was";
  EXPECT_TRUE(CursorShownAt(s, 3));
  EXPECT_TRUE(cells_are(s, 20, 24, "[R]edraw  [S]cores  [H]elp  [Q]uit", 0x06));
}

TEST(HandleGameKey, RefusedMissShowsTheMessageForOneSecond) {
  SessionFixture f;
  // The tenth frame's bonus ball after a spare may only use slots 1 and 2; both are taken.
  f.game.CurrentFrame = 10;
  // The position is set up by hand instead of being played out. Frames counts from zero, so index
  // 9 is the tenth frame, and MissTaken and MissCards are filled together to keep slots and cards
  // in agreement.
  f.game.BonusBalls = 1;
  f.game.Frames[9].Kind = engine::KindSpare;
  f.game.Frames[9].MissTaken = {true, true, false, false};
  f.game.Frames[9].MissCards[0] = Card(TSuit::Hearts, 4);
  f.game.Frames[9].MissCards[1] = Card(TSuit::Hearts, 9);
  const engine::TCard card = f.game.CurrentCard;
  screens::RedrawGame(f.session);
  f.flush();
  const std::vector<std::string> before = ScreenRows(f.screen());
  // Clearing the record means that the search for the message below sees only what the Space key
  // caused to be sent.
  f.fake.connection().clear_sent();
  const int64_t start_ms = f.fake.clock().monotonic_ms();

  f.Key(" ");
  f.flush();
  // The message is gone from the screen by the time the key has been handled, so it is looked for
  // in the bytes sent and not in the terminal's cells.
  EXPECT_NE(f.fake.connection().sent().find("Already 4 misses!"), std::string::npos);
  EXPECT_GE(f.fake.clock().monotonic_ms() - start_ms, 1000);
  // The trailing blanks matter: the text is 18 cells wide and reaches column 19, just short of the
  // key help at column 20. A leftover tail of the 17-character message would show up there.
  EXPECT_TRUE(cells_are(f.screen(), 2, 23, "Frame 10/10       ", 0x07));
  EXPECT_EQ(ScreenRows(f.screen()), before)
      << "only the message came and went; the key help from column 20 is whole";
  EXPECT_EQ(f.game.CurrentCard, card);
  EXPECT_FALSE(f.game.GameOver);
}

TEST(HandleGameKey, QuitPrompt) {
  struct Case {
    const char* answer;
    bool quits;
  };
  // Only Y in either case quits. N is not special: x, or any other key tried here, declines just
  // as well.
  const Case cases[] = {{"N", false}, {"n", false}, {"x", false}, {"Y", true}, {"y", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SessionFixture f;
    screens::RedrawGame(f.session);
    f.Key("5");
    const engine::TCard card = f.game.CurrentCard;
    f.flush();
    f.fake.connection().clear_sent();
    // One call to HandleGameKey takes both keys, the Q and then the answer to the prompt it opens.
    f.Key(std::string("Q") + c.answer);
    f.flush();
    EXPECT_NE(f.fake.connection().sent().find("Really quit? (Y/N)"), std::string::npos);
    EXPECT_EQ(f.game.GameOver, c.quits);
    EXPECT_EQ(f.game.CurrentCard, card);
    if (c.quits) {
      // After a yes the prompt stays on the screen, since the game is over and nothing redraws the
      // board. After a no its row has to be blank again, and the card on offer must be untouched.
      EXPECT_TRUE(cells_are(f.screen(), 30, 22, "Really quit? (Y/N)", 0x0E));
    } else {
      EXPECT_TRUE(cells_are(f.screen(), 20, 22, std::string(40, ' ')));
      EXPECT_TRUE(cells_are(f.screen(), 5, 9, "2\x05   ", 0x70)) << "the same card to play";
    }
  }
}

TEST(HandleGameKey, HelpThenTheBoardAgain) {
  SessionFixture f;
  screens::RedrawGame(f.session);
  f.Key("9");
  f.Key("5");
  f.fake.type("Hz4");  // H opens the help page, which takes exactly one key (z)
  screens::HandleGameKey(f.session);
  f.flush();
  EXPECT_TRUE(cells_are(f.screen(), 2, 23, "Frame 1/10", 0x07)) << "the board is drawn again";
  EXPECT_TRUE(cells_are(f.screen(), 41, 6, "A\x05   ", 0x70));
  EXPECT_EQ(f.session.CursorPin, 9);
  EXPECT_TRUE(CursorShownAt(f.screen(), 9));
  // The 4 typed earlier is still queued, and this second call picks it up and moves left from 9 to
  // 8. Had the help page swallowed more than one key, the cursor would have stayed on 9.
  screens::HandleGameKey(f.session);
  EXPECT_EQ(f.session.CursorPin, 8) << "the key after the help page's one reaches the game";
}

TEST(HandleGameKey, RedrawKeysDrawTheWholeScreen) {
  for (const char* key : {"R", "r", "S", "s"}) {
    SCOPED_TRACE(key);
    SessionFixture f;
    // Text is written straight to the door in places the board leaves blank, and no board is drawn
    // beforehand. The key alone must therefore both clear the old text and produce everything
    // checked below.
    f.door().GotoXY(1, 12);
    f.door().WriteText("junk");
    f.door().GotoXY(1, 25);
    f.door().WriteText("more junk");
    f.Key(key);
    f.flush();
    EXPECT_TRUE(cells_are(f.screen(), 1, 12, "    "));
    EXPECT_TRUE(cells_are(f.screen(), 1, 25, "         "));
    EXPECT_TRUE(cells_are(f.screen(), 20, 23, "[2468] Move  [5] Place  [Space/Enter] Miss", 0x0E));
    EXPECT_TRUE(CursorShownAt(f.screen(), 5));
  }
}

TEST(DrawGameOverBox, FinalScores) {
  // The score is right-aligned in three cells, so the box keeps its width for one, two or three
  // digits.
  const std::pair<int, const char*> cases[] = {{300, "300"}, {95, " 95"}, {0, "  0"}};
  for (const auto& [score, text] : cases) {
    SCOPED_TRACE(score);
    PlayFixture f;
    screens::draw_game_over_box(f.door(), score);
    f.flush();
    const auto& s = f.screen();
    EXPECT_TRUE(cells_are(s, 25, 10, "\xC9" + std::string(28, '\xCD') + "\xBB", 0x1F));
    EXPECT_TRUE(cells_are(s, 25, 11, "\xBA", 0x1F));
    EXPECT_TRUE(cells_are(s, 26, 11, "       GAME COMPLETE!       ", 0x0F));
    EXPECT_TRUE(cells_are(s, 54, 11, "\xBA", 0x1F));
    EXPECT_TRUE(cells_are(s, 26, 12, "      Final Score: ", 0x0F));
    // The inside of the box is 28 cells wide: 19 for the label from column 26, then 3 for the
    // score and 6 blanks from column 45. That ends at column 53, right before the border at 54.
    EXPECT_TRUE(cells_are(s, 45, 12, std::string(text) + "      ", 0x0E));
    EXPECT_TRUE(cells_are(s, 54, 12, "\xBA", 0x1F));
    EXPECT_TRUE(cells_are(s, 26, 13, "  Press any key to continue ", 0x07));
    EXPECT_TRUE(cells_are(s, 25, 14, "\xC8" + std::string(28, '\xCD') + "\xBC", 0x1F));
  }
}

// --- whole PlayDay runs ---

const engine::CalendarDate kToday = engine::encode_date(2025, 9, 13);
// Part of the seed of each day's deal together with the date. The shadow games below must use the
// same value as the configuration file, or they would be dealt other cards than the session.
constexpr int32_t kSiteValue = 12345;

void WriteSiteValue(const std::filesystem::path& dir) {
  std::ofstream(dir / "strikes.cfg") << kSiteValue << "\r\n";
}

using test_support::read_file;

// Keys that bring the cursor to a pin from anywhere, mixing jumps, digits and arrows.
std::string KeysTo(int pin) {
  // Each path starts with a jump key, which is why the cursor's present place does not matter. For
  // pin 5, "38" jumps to 3 and moves up; for pin 6, "92" jumps to 9 and moves down; for pin 8, 7
  // is followed by a step to the right.
  switch (pin) {
    case 2:
      return std::string("1") + kUp;
    case 4:
      return std::string("7") + kDown;
    case 5:
      return "38";
    case 6:
      return "92";
    case 8:
      return std::string("7") + kRight;
    case 10:
      return "0";
    default:
      return std::to_string(pin);
  }
}

// Plays the shadow game's next move as the session will and returns its keys: the card on the
// first pin that takes it (that pin then in `*placed` when given, where the cursor stays), else a
// miss, taken with `miss_key`.
std::string NextMoveKeys(engine::TPinvale& shadow, const std::string& miss_key,
                         int* placed = nullptr) {
  // Pins are tried from 1 upwards, so the choice depends on the position alone and the same deal
  // gives the same keys in each run. The shadow really makes the move, so calls must follow the
  // order in which the keys will be typed.
  int pin = 1;
  while (pin <= 10 && !shadow.CanPlace(pin)) ++pin;
  if (pin > 10) {
    shadow.TakeMiss();
    return miss_key;
  }
  shadow.PlaceCard(pin);
  if (placed != nullptr) *placed = pin;
  return KeysTo(pin) + "5";
}

// The keys that play the shadow game up to `frame`, misses taken with Space and Enter in turn.
std::string PlayUntilFrame(engine::TPinvale& shadow, int frame) {
  std::string keys;
  bool enter = false;
  // Asking for frame 11 plays the game to its end: CurrentFrame does not get that far, so GameOver
  // is what stops the loop.
  while (!shadow.GameOver && shadow.CurrentFrame < frame) {
    const std::string miss = enter ? "\r" : " ";
    const std::string move = NextMoveKeys(shadow, miss);
    // A placement's keys end in 5, so a move equal to the miss key can only be a miss. The two
    // miss keys thus alternate from miss to miss, not from move to move.
    if (move == miss) enter = !enter;
    keys += move;
  }
  return keys;
}

// The keys for the next `moves` moves of the shadow game, misses taken with Space.
std::string PlayUntilFrameMoves(engine::TPinvale& shadow, int moves) {
  std::string keys;
  // Stops early when the game ends, so asking for more moves than are left is harmless.
  for (int i = 0; i < moves && !shadow.GameOver; ++i) keys += NextMoveKeys(shadow, " ");
  return keys;
}

// The keys kept for Tester's game of `date` replay to exactly the game the shadow played: every
// frame, card for card, and the total.
::testing::AssertionResult KeysReplayTo(const std::filesystem::path& dir, engine::CalendarDate date,
                                        const engine::TPinvale& shadow) {
  const std::optional<records::GameKeys> keys = records::find_game_keys(dir, "Tester", date);
  if (!keys) return ::testing::AssertionFailure() << "no keys kept";
  // The replay starts from the date's own deal and is given nothing but the kept moves. Comparing
  // the current card too catches a missing last move that happened to leave the score the same.
  engine::TPinvale replay(engine::TDeck(engine::DailySeed(date, kSiteValue)));
  if (!engine::apply_moves(replay, keys->Moves)) {
    return ::testing::AssertionFailure() << "a kept move is refused";
  }
  if (replay.Frames != shadow.Frames || replay.TotalScore != shadow.TotalScore ||
      replay.CurrentCard != shadow.CurrentCard || keys->Score != shadow.TotalScore) {
    return ::testing::AssertionFailure() << "the replay is another game";
  }
  return ::testing::AssertionSuccess();
}

struct DayFixture : PlayFixture {
  DayFixture() {
    WriteSiteValue(dir.path());
    // The 5th and the 13th are the two dates the tests below play, so each of them already has a
    // house game when the end of PlayDay asks for its score.
    for (const int day : {5, 13}) {
      play_test::KeepQuickHouseGame(dir.path(), engine::encode_date(2025, 9, day), kSiteValue);
    }
  }
  std::filesystem::path PlayLog() const { return dir.path() / records::kPlayLogName; }
};

TEST(PlayDay, ScriptedGameIsSavedWithTheDatePlayed) {
  DayFixture f;
  const engine::CalendarDate played = engine::encode_date(2025, 9, 5);  // not today
  engine::TPinvale shadow(engine::TDeck(engine::DailySeed(played, kSiteValue)));

  std::string keys = KeysTo(5) + "5";
  ASSERT_TRUE(shadow.PlaceCard(5));
  // Searches for a pin that will not take the second card, to get a refused placement into the
  // script. The shadow is not told of it, because a refused placement must leave the game as it
  // was.
  int refused = 1;
  while (shadow.CanPlace(refused)) ++refused;
  ASSERT_LE(refused, 10) << "after one card some pin always refuses the next";
  keys += KeysTo(refused) + "5";  // refused: nothing happens
  keys += "QN";                   // not quitting: the same card stays
  keys += PlayUntilFrame(shadow, 2);
  ASSERT_EQ(shadow.CurrentFrame, 2);
  // The shadow has stopped at the start of frame 2, and the session quits at that same point. Its
  // score and frame are therefore what the saved record must hold.
  keys += "QY";
  keys += "x";  // dismisses the game-over box
  f.fake.type(keys);

  screens::PlayDay(f.ctx, played);

  const std::string log = read_file(f.PlayLog());
  // The log is a plain run of records of fixed size, so a length of exactly one record shows that
  // the game was saved once and not twice.
  ASSERT_EQ(log.size(), records::kPlayRecordSize);
  const records::TPlayRecord saved =
      records::decode_play_record(reinterpret_cast<const uint8_t*>(log.data()));
  EXPECT_EQ(saved.PlayerName, "Tester");
  EXPECT_EQ(saved.Score, shadow.TotalScore);
  EXPECT_EQ(saved.PlayDate, played);
  EXPECT_EQ(saved.LastFrame, 2);
  EXPECT_TRUE(std::filesystem::exists(f.dir.path() / records::kRecordsName));
  EXPECT_TRUE(KeysReplayTo(f.dir.path(), played, shadow));  // the refused placement is no move

  records::TDailyTracker tracker = f.ctx.tracker();
  EXPECT_TRUE(tracker.HasPlayed("Tester", played));
  EXPECT_FALSE(tracker.HasPlayed("Tester", kToday));

  f.flush();
  EXPECT_NE(f.fake.drawn().find("Playing for: Sep 05, 2025"), std::string::npos);
  EXPECT_TRUE(cells_are(f.screen(), 26, 11, "       GAME COMPLETE!       ", 0x0F));
  EXPECT_TRUE(cells_are(f.screen(), 45, 12, screens::fmt("%3d", shadow.TotalScore), 0x0E));
  EXPECT_TRUE(cells_are(f.screen(), 2, 23, "Frame 2/10", 0x07));
}

TEST(PlayDay, AWholeGamePlayedToItsEndIsScoredAndSaved) {
  DayFixture f;
  engine::TPinvale shadow(engine::TDeck(engine::DailySeed(kToday, kSiteValue)));
  std::string keys = PlayUntilFrame(shadow, 11);  // every frame, the tenth's bonus balls too
  ASSERT_TRUE(shadow.GameOver);
  f.fake.type(keys + "x");

  screens::PlayDay(f.ctx, kToday);

  const std::string log = read_file(f.PlayLog());
  ASSERT_EQ(log.size(), records::kPlayRecordSize);
  const records::TPlayRecord saved =
      records::decode_play_record(reinterpret_cast<const uint8_t*>(log.data()));
  EXPECT_EQ(saved.Score, shadow.TotalScore);
  EXPECT_EQ(saved.LastFrame, 10);
  EXPECT_EQ(shadow.GetFrame(10).RunningTotal, shadow.TotalScore);
  EXPECT_TRUE(KeysReplayTo(f.dir.path(), kToday, shadow));

  f.flush();
  // The score sheet's last running total, in the tenth frame's six-cell box, is the final score.
  const int total = shadow.TotalScore;
  // The running total takes one leading blank with three digits and two with fewer, and the rest
  // of the six cells is padded. A total of 95 gives two blanks, 95, two blanks; 120 gives one
  // blank, 120, two blanks.
  const std::string box = total < 100 ? "  " + std::to_string(total) : " " + std::to_string(total);
  EXPECT_TRUE(cells_are(f.screen(), 74, 3, box + std::string(6 - box.size(), ' '), 0x70));
  EXPECT_TRUE(cells_are(f.screen(), 45, 12, screens::fmt("%3d", total), 0x0E));
  EXPECT_TRUE(cells_are(f.screen(), 2, 23, "Frame 10/10", 0x07));
}

TEST(PlayDay, AfterTheGameTheHousesScoreTakesRow25AndNothingElseChanges) {
  DayFixture f;
  engine::TPinvale shadow(engine::TDeck(engine::DailySeed(kToday, kSiteValue)));
  std::string keys;
  // Follows where the session's cursor will end up. It starts on 5 like the session's, changes
  // with each placement and stays as it is on a miss, so the reference board can show the cursor
  // on the right pin.
  int cursor = 5;
  while (!shadow.GameOver) keys += NextMoveKeys(shadow, " ", &cursor);
  f.fake.type(keys + "x");
  screens::PlayDay(f.ctx, kToday);
  f.flush();

  // The last board with the game-over box over it, as the game drew it before the house came.
  PlayFixture reference;
  screens::GameSession board{reference.ctx, shadow, cursor};
  screens::RedrawGame(board);
  screens::draw_game_over_box(reference.door(), shadow.TotalScore);
  reference.flush();
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const test_support::Cell was = reference.screen().at(column, row);
      const test_support::Cell is = f.screen().at(column, row);
      // The foreground colour of a blank cell cannot be seen, so a difference there is no change.
      // The character and the background must always agree.
      const bool same = was.ch == is.ch && was.bg == is.bg && (was.ch == U' ' || was.fg == is.fg);
      ASSERT_TRUE(same) << "cell (" << column << ", " << row << ") changed";
    }
  }
  ASSERT_EQ(reference.screen().row(25), std::string(80, ' '));
  const std::optional<screens::HouseScore> house = screens::house_score_for(f.ctx, kToday);
  ASSERT_TRUE(house.has_value());
  const std::string line = screens::house_line_text(house->total);
  EXPECT_TRUE(cells_are(f.screen(), 20, 25, line, 0x0B));
  // Columns 20 to 80 are 61 cells, so whatever the line does not use must be blank. A line of 30
  // characters would leave 31 cells from column 50 on.
  EXPECT_EQ(
      f.screen().text(20 + static_cast<int>(line.size()), 25, 61 - static_cast<int>(line.size())),
      std::string(61 - line.size(), ' '));
  EXPECT_EQ(f.screen().text(1, 25, 19), std::string(19, ' '));
}

TEST(PlayDay, QuitBeforeAnyMoveSavesZeroInFrameOne) {
  DayFixture f;
  f.fake.type("qyx");
  screens::PlayDay(f.ctx, kToday);
  const std::string log = read_file(f.PlayLog());
  ASSERT_EQ(log.size(), records::kPlayRecordSize);
  const records::TPlayRecord saved =
      records::decode_play_record(reinterpret_cast<const uint8_t*>(log.data()));
  EXPECT_EQ(saved.Score, 0);
  EXPECT_EQ(saved.LastFrame, 1);
  EXPECT_EQ(saved.PlayDate, kToday);
  f.flush();
  // The label and the number have different colours, so this check over the whole row passes -1 to
  // compare the text only.
  EXPECT_TRUE(cells_are(f.screen(), 26, 12, "      Final Score:   0      ", -1));
  // The first card of the date's deal is still the one to play.
  engine::TPinvale shadow(engine::TDeck(engine::DailySeed(kToday, kSiteValue)));
  EXPECT_EQ(f.screen().text(5, 9, 1), std::string(1, engine::RankToChar(shadow.CurrentCard.Rank)));
}

// The names of the files in a directory that are game journals.
std::vector<std::string> Journals(const std::filesystem::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can only match at the very start of the name, which
    // makes this a prefix test.
    if (name.rfind(records::kJournalPrefix, 0) == 0) found.push_back(name);
  }
  return found;
}

TEST(PlayDay, ASessionEndingMidGameSavesTheGameAsItStands) {
  struct Case {
    const char* name;
    bool drop;  // the caller hangs up after the keys; otherwise the idle limit ends it
    int frame;  // the frame the keys reach
  };
  const Case cases[] = {
      {"dropped before any move", true, 1},
      {"dropped in frame 3", true, 3},
      {"idle in frame 2", false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayFixture f;
    engine::TPinvale shadow(engine::TDeck(engine::DailySeed(kToday, kSiteValue)));
    // For frame 1 this gives no keys at all, since the shadow is already there; that is the case
    // of a caller who leaves before any move.
    std::string keys = PlayUntilFrame(shadow, c.frame);
    // A card into the reached frame, so the frame in progress is not yet scored.
    if (c.frame > 1) keys += PlayUntilFrameMoves(shadow, 1);
    f.fake.type(keys);
    if (c.drop) f.fake.connection().drop();

    // The exception has to go on to the caller of PlayDay after the game is saved, so that the
    // rest of the door ends as well. The checks below look at what was stored on the way.
    EXPECT_THROW(screens::PlayDay(f.ctx, kToday), door::SessionEnded);

    const std::string log = read_file(f.PlayLog());
    ASSERT_EQ(log.size(), records::kPlayRecordSize);
    const records::TPlayRecord saved =
        records::decode_play_record(reinterpret_cast<const uint8_t*>(log.data()));
    EXPECT_EQ(saved.PlayerName, "Tester");
    EXPECT_EQ(saved.PlayDate, kToday);
    EXPECT_EQ(saved.Score, shadow.TotalScore);
    EXPECT_EQ(saved.LastFrame, c.frame);
    EXPECT_TRUE(std::filesystem::exists(f.dir.path() / records::kRecordsName));
    EXPECT_TRUE(f.ctx.saved_a_game);
    EXPECT_TRUE(KeysReplayTo(f.dir.path(), kToday, shadow));
    // Once the game is in the log its journal must be gone; one left behind would still stand for
    // a game in progress.
    EXPECT_EQ(Journals(f.dir.path()), std::vector<std::string>{});
    // The caller is gone: no game-over box.
    f.flush();
    EXPECT_EQ(f.fake.connection().sent().find("GAME COMPLETE!"), std::string::npos);
  }
}

TEST(PlayDay, ADateTakenForThisNameIsRefusedBeforeAnyCardIsDealt) {
  struct Case {
    const char* name;
    bool live_journal;  // another session is playing it; otherwise the log holds a game
    const char* message;
  };
  const Case cases[] = {
      {"playing on another node", true, "You are already playing this day on another node."},
      {"saved meanwhile", false, "You have already played this day."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayFixture f;
    records::TDailyTracker tracker = f.ctx.tracker();
    // Declared outside the branch so that the claim lives until PlayDay has returned. Inside it,
    // the journal object would be destroyed before the day was tried.
    std::optional<records::GameJournal> other;
    if (c.live_journal) {
      other = records::claim_day(tracker, "Tester", kToday).journal;
      ASSERT_TRUE(other.has_value());
    } else {
      ASSERT_TRUE(tracker.record_game("Tester", 77, kToday, 10));
    }
    const std::string log_before = read_file(f.PlayLog());
    f.fake.type("5QYx");
    const int64_t start_ms = f.fake.clock().monotonic_ms();

    screens::PlayDay(f.ctx, kToday);

    f.flush();
    const std::string message = c.message;
    // The message is centred on 80 columns with the half rounded down: the 33 characters of the
    // second message start at column 23.
    const int column = (80 - static_cast<int>(message.size())) / 2;
    EXPECT_TRUE(cells_are(f.screen(), column, 22, message, 0x0C));
    // Time is read from the fake clock, so the two seconds the message stays up can be compared
    // exactly.
    EXPECT_EQ(f.fake.clock().monotonic_ms() - start_ms, 2000);
    EXPECT_EQ(f.fake.connection().sent().find("Playing for:"), std::string::npos);
    EXPECT_EQ(f.screen().row(23).find("Frame"), std::string::npos);
    EXPECT_EQ(read_file(f.PlayLog()), log_before);
    EXPECT_FALSE(f.ctx.saved_a_game);
    // Not a key was read: they are all still there for the screen that called.
    EXPECT_EQ(f.door().ReadKey(), '5');
  }
}

TEST(PlayDay, SaveFailurePassesUpWithoutTheGameOverBox) {
  DayFixture f;
  // A directory under the log's name makes opening it fail on each platform without touching
  // permissions, which would not stop a test run as root.
  std::filesystem::create_directory(f.PlayLog());  // the log cannot be opened as a file
  f.fake.type("QYx");
  EXPECT_THROW(screens::PlayDay(f.ctx, kToday), base::IoError);
  f.flush();
  EXPECT_EQ(f.screen().row(11).find("GAME COMPLETE!"), std::string::npos);
}

}  // namespace
