// The board display: pins and cursor, the current card panel and the misses panel, read back
// from the terminal cell by cell.
#include "screens/play/board.h"

#include <gtest/gtest.h>

#include "screens/play/game.h"
#include "tests/screens/play/play_fixture.h"

namespace {

using engine::TSuit;
using play_test::Card;
using play_test::cells_are;
using play_test::PlayFixture;

using play_test::BoxMiddle;
using play_test::kBoxBottom;
using play_test::kBoxTop;

// The cursor is drawn after the board because it overwrites one cell of a pin's box.
TEST(DrawBoard, EmptyRackOfFrameOne) {
  PlayFixture f;
  engine::TPinvale game(engine::TDeck(42));
  screens::DrawBoard(f.door(), game);
  screens::DrawCursor(f.door(), game, 5, true);
  f.flush();
  const auto& s = f.screen();

  struct Pin {
    int pin, column, row;
    char label;
  };
  // Column and row are the top left corner of a box five cells wide and three high. Rows of pins
  // are four apart, which leaves one free line between boxes. Pin 10 is labelled 0, as there is
  // one cell for the label.
  const Pin pins[] = {{1, 37, 18, '1'}, {2, 33, 14, '2'}, {3, 41, 14, '3'}, {4, 29, 10, '4'},
                      {5, 37, 10, '5'}, {6, 45, 10, '6'}, {7, 25, 6, '7'},  {8, 33, 6, '8'},
                      {9, 41, 6, '9'},  {10, 49, 6, '0'}};
  for (const Pin& p : pins) {
    SCOPED_TRACE(p.pin);
    EXPECT_EQ(screens::PinPosition(p.pin).column, p.column);
    EXPECT_EQ(screens::PinPosition(p.pin).row, p.row);
    EXPECT_TRUE(cells_are(s, p.column, p.row, kBoxTop, 0x1E));
    // The cursor has replaced a cell in the middle line of pin 5, so that line is checked in
    // pieces below.
    if (p.pin != 5) {
      EXPECT_TRUE(cells_are(s, p.column, p.row + 1, BoxMiddle(p.label), 0x1E));
    }
    EXPECT_TRUE(cells_are(s, p.column, p.row + 2, kBoxBottom, 0x1E));
  }
  // The cursor block sits just left of pin 5's label, bright white on black.
  EXPECT_TRUE(cells_are(s, 37, 11, "\xB3", 0x1E));
  EXPECT_TRUE(cells_are(s, 38, 11, "\xDB", 0x0F));
  EXPECT_TRUE(cells_are(s, 39, 11, "5 \xB3", 0x1E));

  // The frame: double lines in grey on blue around a black inside.
  EXPECT_TRUE(cells_are(s, 20, 4, "\xC9" + std::string(38, '\xCD') + "\xBB", 0x17));
  EXPECT_TRUE(cells_are(s, 20, 21, "\xC8" + std::string(38, '\xCD') + "\xBC", 0x17));
  for (int row = 5; row <= 20; ++row) {
    EXPECT_TRUE(cells_are(s, 20, row, "\xBA", 0x17)) << row;
    EXPECT_TRUE(cells_are(s, 59, row, "\xBA", 0x17)) << row;
  }
  EXPECT_TRUE(cells_are(s, 21, 5, std::string(37, ' '), 0x07));
  // Pin 1's box reaches down to row 20 from column 37 on, so the blank run on that row stops at
  // column 36.
  EXPECT_TRUE(cells_are(s, 21, 20, std::string(16, ' '), 0x07));
}

// Turning the cursor off has to bring back what lies under it, which differs between a card and an
// empty pin; both cases are covered.
TEST(DrawCursor, OnAnOccupiedPinAndAwayAgain) {
  PlayFixture f;
  // The dealt seven is the current card until PlaceCard puts it on pin 5.
  engine::TPinvale game(engine::TDeck(42), play_test::Dealing({Card(TSuit::Hearts, 7)}));
  ASSERT_TRUE(game.PlaceCard(5));
  screens::DrawBoard(f.door(), game);
  f.flush();
  EXPECT_TRUE(cells_are(f.screen(), 37, 10, "7\x03   "));
  EXPECT_TRUE(cells_are(f.screen(), 37, 11, "  \x03  "));

  screens::DrawCursor(f.door(), game, 5, true);
  f.flush();
  EXPECT_TRUE(cells_are(f.screen(), 38, 11, "\xDB", 0x0F));

  // The old position is cleared before the new one is drawn, since drawing the cursor at pin 4
  // does not touch pin 5.
  screens::DrawCursor(f.door(), game, 5, false);
  screens::DrawCursor(f.door(), game, 4, true);
  f.flush();
  EXPECT_TRUE(cells_are(f.screen(), 37, 11, "  \x03  "));
  // A blank has no visible foreground, so only the background is compared. A black cell here would
  // be a hole in the card.
  EXPECT_EQ(f.screen().at(38, 11).bg, 7) << "restored as a blank on the card's grey";
  EXPECT_TRUE(cells_are(f.screen(), 30, 11, "\xDB", 0x0F));

  // Pin 4 is empty, so its numbered box comes back instead of a card face.
  screens::DrawCursor(f.door(), game, 4, false);
  f.flush();
  EXPECT_TRUE(cells_are(f.screen(), 29, 11, BoxMiddle('4'), 0x1E));
}

TEST(DrawCurrentCard, RankTexts) {
  struct Case {
    int rank;
    const char* text;
  };
  // The cases sit on both sides of each change in wording: the ace and the three court cards have
  // names, while 2 to 10 are plain numbers.
  const Case cases[] = {{1, "Ace (1)"},    {2, "Rank: 2"},     {9, "Rank: 9"},   {10, "Rank: 10"},
                        {11, "Jack (11)"}, {12, "Queen (12)"}, {13, "King (13)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(screens::rank_text(c.rank), c.text);
    // A fresh terminal for each case, so that no text of the previous rank can satisfy a check.
    PlayFixture f;
    engine::TPinvale game(engine::TDeck(42), play_test::Dealing({Card(TSuit::Spades, c.rank)}));
    screens::DrawCurrentCard(f.door(), game);
    f.flush();
    EXPECT_TRUE(cells_are(f.screen(), 3, 7, "Current Card:", 0x0F));
    // The card face has one cell for the rank, so a 10 must also come down to a single character
    // there; the full number appears only in the text below.
    EXPECT_TRUE(cells_are(
        f.screen(), 5, 9,
        std::string(1, engine::RankToChar(static_cast<uint8_t>(c.rank))) + "\x06   ", 0x70));
    EXPECT_TRUE(cells_are(f.screen(), 5, 13, c.text, 0x07));
  }
}

// A refresh draws over the old panel without clearing the screen, so it has to blank out the
// longer text itself.
TEST(RefreshCurrentCard, ShorterRankTextLeavesNoRemnant) {
  PlayFixture f;
  engine::TPinvale game(engine::TDeck(42),
                        play_test::Dealing({Card(TSuit::Hearts, 12), Card(TSuit::Clubs, 5)}));
  screens::DrawCurrentCard(f.door(), game);
  f.flush();
  ASSERT_TRUE(cells_are(f.screen(), 5, 13, "Queen (12)", 0x07));
  // Placing the queen makes the five of clubs the current card.
  ASSERT_TRUE(game.PlaceCard(5));
  screens::RefreshCurrentCard(f.door(), game);
  f.flush();
  // "Rank: 5" covers just seven of the ten characters of "Queen (12)"; without the padding the
  // line would read "Rank: 512)".
  EXPECT_TRUE(cells_are(f.screen(), 5, 13, "Rank: 5" + std::string(7, ' '), 0x07));
  EXPECT_TRUE(cells_are(f.screen(), 5, 9, "5\x05   ", 0x70));
  EXPECT_TRUE(cells_are(f.screen(), 3, 7, "Current Card:", 0x0F));
}

// Two misses use up a ball: with none or one taken the label is Ball 1, with two or three it is
// Ball 2. In a bonus roll the label no longer depends on that count.
TEST(DrawMisses, EachBallState) {
  struct Case {
    const char* what;
    int misses;        // misses taken in the current frame, with no pin placed
    bool bonus_spare;  // tenth frame, one bonus ball after a spare
    const char* label;
  };
  const Case cases[] = {
      {"fresh frame", 0, false, "Ball 1"},   {"one miss", 1, false, "Ball 1"},
      {"second ball", 2, false, "Ball 2"},   {"three misses", 3, false, "Ball 2"},
      {"bonus ball", 0, true, "Bonus Ball"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f;
    engine::TPinvale game(engine::TDeck(42), play_test::Dealing(play_test::RisingCards()));
    // The bonus state is set directly instead of playing ten frames. Frames counts from zero, so
    // the tenth frame is Frames[9].
    if (c.bonus_spare) {
      game.CurrentFrame = 10;
      game.BonusBalls = 1;
      game.Frames[9].Kind = engine::KindSpare;
    }
    for (int m = 0; m < c.misses; ++m) ASSERT_TRUE(game.TakeMiss());
    screens::DrawMisses(f.door(), game);
    f.flush();
    const auto& s = f.screen();
    EXPECT_TRUE(cells_are(s, 65, 7, "Misses:", 0x0F));
    EXPECT_TRUE(cells_are(s, 65, 17, c.label, 0x07));
    if (c.bonus_spare) {
      EXPECT_TRUE(cells_are(s, 65, 6, "BONUS ROLL!", 0x1E));
    } else {
      // Eleven blanks are the exact width of "BONUS ROLL!".
      EXPECT_TRUE(cells_are(s, 65, 6, std::string(11, ' '), 0x07));
    }
    // The slots fill from left to right, then on the lower line. A used slot shows the missed
    // card, a free one a dim box with its number from 1 to 4.
    const screens::ScreenPos slots[] = {{65, 9}, {71, 9}, {65, 13}, {71, 13}};
    for (int m = 0; m < 4; ++m) {
      const screens::ScreenPos p = slots[m];
      SCOPED_TRACE(m + 1);
      if (m < c.misses) {
        // The rising deal: the k-th miss is the Ace + k of clubs.
        const char rank = engine::RankToChar(static_cast<uint8_t>(m + 1));
        EXPECT_TRUE(cells_are(s, p.column, p.row, std::string(1, rank) + "\x05   ", 0x70));
      } else {
        EXPECT_TRUE(cells_are(s, p.column, p.row, kBoxTop, 0x08));
        EXPECT_TRUE(cells_are(s, p.column, p.row + 1, BoxMiddle(static_cast<char>('1' + m)), 0x08));
        EXPECT_TRUE(cells_are(s, p.column, p.row + 2, kBoxBottom, 0x08));
      }
    }
  }
}

// The last ball of a game redraws only the misses panel before the game-over box goes over the
// board: what the bonus balls wrote beside it must not stay on the final screen.
TEST(DrawMisses, GameOverAfterTenthFrameBonusLeavesNoStaleLabels) {
  struct Case {
    const char* what;
    int kind;
    int bonus_balls;
    // Two for each bonus ball, so one ball after a spare ends with 2 and two balls after a strike
    // with 4.
    int misses_to_end;  // misses that play out the bonus balls
  };
  const Case cases[] = {
      {"spare", engine::KindSpare, 1, 2},
      {"strike", engine::KindStrike, 2, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayFixture f;
    engine::TPinvale game(engine::TDeck(42), play_test::Dealing(play_test::RisingCards()));
    game.CurrentFrame = 10;
    game.Frames[9].Kind = c.kind;
    game.BonusBalls = c.bonus_balls;
    // The session works on this same game object, which is why its GameOver and TotalScore can be
    // read directly after the keys.
    screens::GameSession session{f.ctx, game, 5};
    screens::RedrawGame(session);
    f.flush();
    // Both labels must be on the screen first, otherwise the checks that they are gone would prove
    // nothing.
    ASSERT_TRUE(cells_are(f.screen(), 65, 6, "BONUS ROLL!", 0x1E));
    ASSERT_TRUE(cells_are(f.screen(), 65, 17, "Bonus Ball", 0x07));
    for (int m = 0; m < c.misses_to_end; ++m) {
      // One key is typed for each call, and each space costs one miss.
      f.fake.type(" ");
      screens::HandleGameKey(session);
    }
    ASSERT_TRUE(game.GameOver);
    // The box lies over the board and does not reach column 65, so it cannot hide a label left in
    // the misses panel.
    screens::draw_game_over_box(f.door(), game.TotalScore);
    f.flush();
    const auto& s = f.screen();
    EXPECT_TRUE(cells_are(s, 65, 6, std::string(11, ' '), 0x07));
    // The four trailing blanks matter: "Ball 2" written over "Bonus Ball" without them would leave
    // "Ball 2Ball".
    EXPECT_TRUE(cells_are(s, 65, 17, "Ball 2    ", 0x07));
    EXPECT_TRUE(cells_are(s, 25, 11, "\xBA       GAME COMPLETE!       \xBA"));
  }
}

}  // namespace
