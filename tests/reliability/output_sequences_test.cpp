// Text that stops inside an escape sequence (an ANSI screen cut short, a line of it ending
// mid-sequence) followed by the door's own drawing: the terminal drops the unfinished sequence
// when the next one starts, and the writer must too, or it takes the following text for
// parameters, loses count of the cursor and leaves out moves that were needed.
#include <gtest/gtest.h>

#include <string>

#include "door/ansi_writer.h"
#include "tests/support/terminal.h"

namespace {

TEST(UnfinishedSequence, TheDoorsNextDrawingStillLandsWhereItShould) {
  struct Case {
    const char* cut;
    const char* then;  // the door's own drawing after the cut text
  };
  const Case cases[] = {
      {"\x1b", "goto"},   {"\x1b[", "goto"},      {"\x1b[1;3", "goto"},
      {"\x1b[", "clear"}, {"\x1b[1;3", "colour"}, {"\x1b[", "left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("cut text \\e") + (c.cut + 1) + ", then " + c.then);
    door::AnsiWriter writer(door::Encoding::Cp437);
    test_support::Terminal screen;
    writer.ClearScreen();
    writer.GotoXY(30, 7);
    writer.WriteText(c.cut);
    const std::string then = c.then;
    if (then == "goto") writer.GotoXY(10, 5);
    if (then == "clear") {
      writer.ClearScreen();
      writer.GotoXY(10, 5);
    }
    if (then == "colour") {
      writer.GotoXY(10, 5);
      writer.SetAttr(0x1E);
    }
    if (then == "left") {
      writer.GotoXY(20, 5);
      writer.CursorLeft(10);
    }
    // A score of digits, then the cursor goes back over it and overwrites its first cell.
    writer.WriteText("300");
    writer.GotoXY(10, 5);
    writer.WriteText("X");
    screen.Feed(writer.Pending());
    EXPECT_EQ(screen.Text(10, 5, 3), "X00");
  }
}

}  // namespace
