// Card faces: the exact escape bytes of each row, what the terminal shows, and no output at all
// for a value that is not one of the 52 cards.
#include "screens/play/cards.h"

#include <gtest/gtest.h>

#include "tests/screens/play/play_fixture.h"

namespace {

using engine::TSuit;
using play_test::Card;
using play_test::cells_are;
using play_test::PlayFixture;

// The first row opens with a full reset (`0m`), so brightness or colour left by earlier output
// cannot leak into the face; the other two rows set just their own colours. A red face switches
// back to black ink (`30m`) after each sign that blanks follow, while a black face needs no switch
// at all. Each row ends in grey on black, so text written after a card does not inherit its white
// ground.
TEST(CardFaceRows, RedAndBlackFacesAreExactByteStreams) {
  const auto red = screens::card_face_rows('A', '\x04', true);
  EXPECT_EQ(red[0], "\x1b[0m\x1b[31;47mA\x04\x1b[30m   \x1b[37;40m");
  EXPECT_EQ(red[1], "\x1b[30;47m  \x1b[31m\x04\x1b[30m  \x1b[37;40m");
  // The literal is split because A is a hex digit: written in one piece, `\x04A` would be read as
  // a single escape and not as a suit sign followed by a letter. T, J, Q and K are not hex digits
  // and need no split.
  EXPECT_EQ(red[2],
            "\x1b[30;47m   \x1b[31m\x04"
            "A\x1b[37;40m");

  const auto black = screens::card_face_rows('T', '\x06', false);
  EXPECT_EQ(black[0], "\x1b[0m\x1b[30;47mT\x06   \x1b[37;40m");
  EXPECT_EQ(black[1], "\x1b[30;47m  \x06  \x1b[37;40m");
  EXPECT_EQ(black[2], "\x1b[30;47m   \x06T\x1b[37;40m");
}

TEST(DrawCard, SendsEachRowWhole) {
  PlayFixture f;
  f.flush();
  // What the fixture itself has drawn is flushed out and dropped first, so the search below sees
  // just the card.
  f.fake.clear_drawn();
  screens::DrawCard(f.door(), Card(TSuit::Diamonds, 1), 10, 5);
  f.flush();
  const std::string& sent = f.fake.drawn();
  // Each row arrives in one piece, in order, after whatever the door sends to move the cursor.
  std::size_t at = 0;
  // Each search starts where the last match ended, so a row that is missing, broken up by other
  // bytes or sent out of order is not found.
  for (const std::string& row : screens::card_face_rows('A', '\x04', true)) {
    const std::size_t found = sent.find(row, at);
    ASSERT_NE(found, std::string::npos) << "row missing or out of order";
    at = found + row.size();
  }
  EXPECT_EQ(sent.size() - at, 0u) << "nothing follows the last row";
  EXPECT_TRUE(cells_are(f.screen(), 10, 5, "A\x04   ", -1));
  EXPECT_TRUE(cells_are(f.screen(), 10, 6, "  \x04  "));
  EXPECT_TRUE(cells_are(f.screen(), 10, 7,
                        "   \x04"
                        "A"));
}

TEST(DrawCard, FaceCellsShowRankSuitAndColour) {
  struct Case {
    engine::TCard card;
    std::string top, middle, bottom;
    int ink;  // PC foreground of rank and suit signs: 4 red, 0 black
  };
  const Case cases[] = {
      {Card(TSuit::Hearts, 5), "5\x03   ", "  \x03  ",
       "   \x03"
       "5",
       4},
      {Card(TSuit::Spades, 10), "T\x06   ", "  \x06  ", "   \x06T", 0},
      {Card(TSuit::Clubs, 13), "K\x05   ", "  \x05  ", "   \x05K", 0},
      {Card(TSuit::Diamonds, 12), "Q\x04   ", "  \x04  ", "   \x04Q", 4},
      {Card(TSuit::Clubs, 11), "J\x05   ", "  \x05  ", "   \x05J", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    PlayFixture f;
    screens::DrawCard(f.door(), c.card, 30, 10);
    // The face fills columns 30 to 34, so after the bottom row the cursor stands in column 35 of
    // row 12. The x lands there and shows which colour the card left behind.
    f.door().WriteText("x");  // the colour after a face is grey on black
    f.flush();
    EXPECT_TRUE(cells_are(f.screen(), 30, 10, c.top));
    EXPECT_TRUE(cells_are(f.screen(), 30, 11, c.middle));
    EXPECT_TRUE(cells_are(f.screen(), 30, 12, c.bottom));
    for (int row = 10; row <= 12; ++row) {
      // The ink is checked on blanks too. On a red card the rank and suit cells must have
      // foreground 4 and the blanks 0, which catches a face that never goes back to black ink.
      for (int col = 30; col <= 34; ++col) {
        const test_support::Cell cell = f.screen().at(col, row);
        EXPECT_EQ(cell.bg, 7) << col << "," << row;
        EXPECT_EQ(cell.fg, cell.ch == U' ' ? 0 : c.ink) << col << "," << row;
      }
    }
    EXPECT_EQ(f.screen().at(35, 12).attr(), 0x07);
  }
}

TEST(DrawCard, NoCardSendsNothingAndLeavesTheCursor) {
  const engine::TCard not_cards[] = {
      engine::TCard{},                                // the all-zero "no card"
      engine::TCard{TSuit::Hearts, 0, 'A'},           // rank 0
      engine::TCard{TSuit::Hearts, 14, 'K'},          // rank past the King
      engine::TCard{static_cast<TSuit>(4), 5, '5'},   // suit 4
      engine::TCard{static_cast<TSuit>(-1), 5, '5'},  // negative suit
  };
  for (const engine::TCard& card : not_cards) {
    SCOPED_TRACE(static_cast<int>(card.Rank));
    PlayFixture f;
    f.door().GotoXY(7, 7);
    f.flush();
    // Dropping what the cursor move sent leaves the connection empty, so even a bare colour or
    // cursor sequence from DrawCard would fail the comparison below.
    f.fake.connection().clear_sent();
    screens::DrawCard(f.door(), card, 20, 10);
    f.flush();
    EXPECT_EQ(f.fake.connection().sent(), "");
    EXPECT_EQ(f.screen().cursor_column(), 7);
    EXPECT_EQ(f.screen().cursor_row(), 7);
  }
}

TEST(DrawCard, FaceOverAnEmptyBoxReplacesItCompletely) {
  PlayFixture f;
  // The box is yellow on blue, background 1. One cell of it left standing among the fifteen would
  // fail the background check for 7 at the end.
  f.door().SetAttr(0x1E);
  for (int row = 10; row <= 12; ++row) {
    f.door().GotoXY(40, row);
    f.door().WriteText("\xDA\xC4\xC4\xC4\xBF");
  }
  screens::DrawCard(f.door(), Card(TSuit::Spades, 2), 40, 10);
  f.flush();
  EXPECT_TRUE(cells_are(f.screen(), 40, 10, "2\x06   ", -1));
  for (int row = 10; row <= 12; ++row)
    for (int col = 40; col <= 44; ++col) EXPECT_EQ(f.screen().at(col, row).bg, 7);
}

}  // namespace
