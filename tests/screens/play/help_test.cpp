// The instructions and about pages: every row in its place and colour, one key each.
#include <gtest/gtest.h>

#include "tests/screens/play/play_fixture.h"

namespace {

using play_test::cells_are;
using play_test::PlayFixture;

TEST(ShowHelp, EveryRow) {
  PlayFixture f;
  f.fake.type("x");
  screens::ShowHelp(f.ctx);
  f.flush();
  const auto& s = f.screen();
  // Each entry gives column, row, text and attribute. Row 8 is left out because it changes colour
  // inside the line and is checked piece by piece below.
  const test_support::TextAt lines[] = {
      {5, 5, "HOW TO PLAY KEGMOOT PINVALE", 0x1F},
      {5, 7, "1. Cards must be placed in ascending order (Ace=1, King=13)", 0x0F},
      {5, 9, "3. Once placed, a card sets ordering constraints:", 0x0F},
      {7, 10, "- Lower positions must have LOWER or EQUAL ranks", 0x0E},
      {7, 11, "- Higher positions must have HIGHER or EQUAL ranks", 0x0E},
      {5, 13, "CONTROLS:", 0x0A},
      {7, 14, "- 2/4/6/8: Move cursor (numpad style)", 0x0A},
      {7, 16, "- Enter: Take a strategic miss/ball", 0x0A},
      {7, 17, "- R: Redraw screen  H: This help", 0x0A},
      {5, 19, "SCORING:", 0x0B},
      {7, 20, "- Strike: All 10 pins 1/2 frame (10 + next 2 balls)", 0x0B},
      {7, 21, "- Spare: All 10 pins in frame (10 + next ball)", 0x0B},
      {7, 22, "- Open: Less than 10 pins (just pin count)", 0x0B},
      {25, 24, "Press any key to continue...", 0x0F},
  };
  test_support::expect_cells(s, lines);
  // Row 8: white text with the two suit signs in light red.
  const std::string lead = "2. You can cover cards of the same rank (e.g., 7";
  // The column is worked out from the text before the sign. That lead is 48 cells long, so the
  // heart stands in column 53, the five cells of the next piece in 54 to 58, the diamond in 59 and
  // the bracket in 60.
  const int heart = 5 + static_cast<int>(lead.size());
  EXPECT_TRUE(cells_are(s, 5, 8, lead, 0x0F));
  EXPECT_TRUE(cells_are(s, heart, 8, "\x03", 0x0C));
  EXPECT_TRUE(cells_are(s, heart + 1, 8, " on 7", 0x0F));
  EXPECT_TRUE(cells_are(s, heart + 6, 8, "\x04", 0x0C));
  EXPECT_TRUE(cells_are(s, heart + 7, 8, ")", 0x0F));
  // Row 15, between the control lines on rows 14 and 16, is expected to be blank across its full
  // width.
  EXPECT_EQ(s.row(15), std::string(80, ' '));
  EXPECT_TRUE(cells_are(s, 35, 2, "P I N V A L E", 0x1E)) << "the framed header";
}

TEST(ShowAbout, RowsAndColours) {
  PlayFixture f;
  // The contact text has to be set before the page is drawn; it is looked for on row 22 at the
  // end.
  f.ctx.contact = "Netmail 1:234/56 or the board's feedback area";
  f.fake.type("x");
  screens::ShowAbout(f.ctx);
  f.flush();
  const auto& s = f.screen();
  EXPECT_TRUE(cells_are(s, 18, 2, "        === ABOUT KEGMOOT PINVALE ===                 ", 0x1F));
  EXPECT_TRUE(cells_are(s, 5, 5, "Version 2025.9.13 by Quillmore", 0x0E));
  EXPECT_TRUE(cells_are(s, 5, 13, "Players compete to have the best game every day.", 0x0F));
  EXPECT_TRUE(
      cells_are(s, 5, 15, "Daily winners and monthly winners determined by most pins", 0x0A));
  EXPECT_TRUE(cells_are(s, 5, 16, "dropped in a month.", 0x0A));
  EXPECT_TRUE(cells_are(s, 25, 25, "Press any key to continue...", 0x0F));

  // The free rows: our own text from column 5, in the colour of their block, within the screen.
  const std::pair<int, int> free_rows[] = {{7, 0x0F},  {8, 0x0F},  {9, 0x0F}, {11, 0x0F},
                                           {12, 0x0F}, {18, 0x0B}, {19, 0x0B}};
  // The exact wording of these rows is left open. Just the start column, the colour and the right
  // margin are fixed here, and a few key phrases are looked for afterwards, so the text can be
  // reworded without touching the layout checks.
  for (const auto& [row, attr] : free_rows) {
    SCOPED_TRACE(row);
    EXPECT_NE(s.at(5, row).ch, U' ');
    EXPECT_EQ(s.at(5, row).attr(), attr);
    // A character in column 80 can make a terminal wrap to the next row, so the last column is
    // kept free.
    EXPECT_EQ(s.at(80, row).ch, U' ') << "no line runs into the last column";
  }
  EXPECT_NE(s.row(7).find("patience game"), std::string::npos);
  EXPECT_NE(s.row(8).find("ten-pin bowling"), std::string::npos);
  EXPECT_NE(s.row(11).find("daily tournament"), std::string::npos);
  EXPECT_NE(s.row(12).find("same set of cards"), std::string::npos);

  // Contact rows: a yellow label of 11 cells, then white text; the sysop's text on row 22.
  for (int row : {21, 22}) {
    // The label takes columns 5 to 15, so the text beside it must start in column 16 on both rows,
    // even if a label is shorter than its 11 cells.
    SCOPED_TRACE(row);
    EXPECT_NE(s.at(5, row).ch, U' ');
    EXPECT_EQ(s.at(5, row).attr(), 0x0E);
    EXPECT_NE(s.at(16, row).ch, U' ');
    EXPECT_EQ(s.at(16, row).attr(), 0x0F);
  }
  EXPECT_NE(s.row(22).find("Netmail 1:234/56 or the board's feedback area"), std::string::npos);
}

TEST(ShowAbout, ContactLineWithoutASetting) {
  PlayFixture f;
  // The contact field is left as the fixture made it, so the page has to fall back on a sentence
  // of its own instead of an empty line.
  f.fake.type("x");
  screens::ShowAbout(f.ctx);
  f.flush();
  EXPECT_NE(f.screen().row(22).find("ask the sysop of this board"), std::string::npos);
}

TEST(ShowAbout, ContactTextCannotMoveTheCursorOrWrap) {
  PlayFixture f;
  // The text holds three kinds of trouble at once: a sequence that clears the screen, a line break
  // that would move on to row 23, and 200 letters that do not fit in the row.
  f.ctx.contact = "Call\x1b[2J\r\nme" + std::string(200, 'z');
  f.fake.type("x");
  screens::ShowAbout(f.ctx);
  f.flush();
  const auto& s = f.screen();
  // The readable start must survive; dropping the whole setting because of a few control
  // characters would not pass.
  EXPECT_NE(s.row(22).find("Call"), std::string::npos);
  EXPECT_EQ(s.row(23), std::string(80, ' ')) << "the long text is cut, not wrapped";
  EXPECT_EQ(s.at(80, 22).ch, U' ');
  // The version line stands far above the contact row, so it would be gone if the clearing
  // sequence had reached the terminal.
  EXPECT_TRUE(cells_are(s, 5, 5, "Version 2025.9.13 by Quillmore", 0x0E)) << "nothing was cleared";
}

TEST(HelpAndAbout, EachWaitsForExactlyOneKey) {
  // Both pages take the session context alone, so one loop can run them through the same check.
  for (auto page : {screens::ShowHelp, screens::ShowAbout}) {
    PlayFixture f;
    f.fake.type("ab");
    page(f.ctx);
    // With two keys queued, a page that waited for none would leave the a to be read here, and one
    // that took both would leave nothing. Just one key per page lets the b come next.
    EXPECT_EQ(f.door().ReadKey(), 'b');
  }
}

}  // namespace
