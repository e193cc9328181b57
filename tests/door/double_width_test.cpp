// Text that makes a line double width (ESC # 3, 4 or 6; a sysop's ANSI art may) leaves that line
// only half the columns, and the cursor stops at its last one. The door must not take a move
// past it as made: it would leave out the next move and draw on the wrong row.
#include <gtest/gtest.h>

#include "tests/support/fake_door.h"

namespace {

using test_support::FakeDoor;

struct DoubleWidthCase {
  const char* name;
  const char* first;   // written through the door on row 1...
  const char* second;  // ...and then this, as a separate write
};

// clang-format off
const DoubleWidthCase kDoubleWidthCases[] = {
    {"double width", "\x1b#6", ""},
    {"double height, top half", "art\x1b#3", ""},
    {"double height, bottom half", "\x1b#4", "art"},
    {"split across writes", "\x1b#", "6"},
    {"a control amid the escape", "\x1b#\r", "6"},
};
// clang-format on

TEST(DoubleWidthTest, TheDoorStillDrawsOnTheRowItMeans) {
  for (const DoubleWidthCase& c : kDoubleWidthCases) {
    SCOPED_TRACE(c.name);
    FakeDoor fake;
    door::Door& d = fake.door();
    const test_support::Terminal& screen = fake.screen();
    d.ClearScreen();
    d.WriteText(c.first);
    d.WriteText(c.second);
    // Row 1 has 40 columns now: the cursor stops at 40, "b" wraps onto row 2, and the move
    // back to row 1 must be sent.
    d.GotoXY(67, 1);
    d.WriteText("ab");
    d.GotoXY(69, 1);
    d.WriteText("X");
    d.flush();
    EXPECT_EQ(screen.at(40, 1).ch, U'X');
    EXPECT_EQ(screen.text(1, 2, 3), "b  ");
    EXPECT_EQ(screen.cursor_row(), 1);

    // A clear screen makes every line single width again, and the whole width counts.
    d.ClearScreen();
    d.GotoXY(70, 1);
    d.WriteText("ZW");
    d.flush();
    EXPECT_EQ(screen.text(70, 1, 2), "ZW");
    EXPECT_EQ(screen.cursor_column(), 72);
  }
}

}  // namespace
