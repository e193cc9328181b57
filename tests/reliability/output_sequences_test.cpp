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
      writer.cursor_left(10);
    }
    // A score of digits, then the cursor goes back over it and overwrites its first cell.
    writer.WriteText("300");
    writer.GotoXY(10, 5);
    writer.WriteText("X");
    screen.feed(writer.pending());
    EXPECT_EQ(screen.text(10, 5, 3), "X00");
  }
}

}  // namespace

namespace {

// CAN and SUB cancel a sequence in the middle (the terminal shows what follows as text), so an
// SGR after them never took effect and the colour must still be sent.
TEST(UnfinishedSequence, ACancelledSequenceSetsNoColour) {
  const char* cancelled[] = {"\x1b\x1a[1;33;44m", "\x1b\x18[1;33;44m", "\x1b[1\x18;33;44m"};
  for (const char* text : cancelled) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    door::AnsiWriter writer(door::Encoding::Cp437);
    test_support::Terminal screen;
    writer.ClearScreen();
    writer.SetAttr(0x07);
    writer.WriteText(text);
    writer.GotoXY(10, 5);
    writer.SetAttr(0x1E);
    writer.WriteText("Y");
    screen.feed(writer.pending());
    EXPECT_EQ(screen.at(10, 5).ch, U'Y');
    EXPECT_EQ(screen.at(10, 5).attr(), 0x1E);
  }
}

}  // namespace

namespace {

// Text that turns on reverse video or blinking leaves the colour unknown. Setting the colour one
// part at a time from there (foreground, then background) must not end with the door believing
// in a colour the terminal shows reversed.
TEST(UnfollowedSgr, ColoursSetPartByPartAfterReverseVideoShowAsSet) {
  const char* left_on[] = {"\x1b[7m",        "\x1b[5m",         "\x1b[1;7;44m",     "\x1b[8m",
                           "\x1b[7m\x1b[1m", "\x1b[7m\x1b[22m", "\x1b[7m\x1b[1;35m"};
  for (const char* text : left_on) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    door::AnsiWriter writer(door::Encoding::Cp437);
    test_support::Terminal screen;
    writer.ClearScreen();
    writer.WriteText(text);
    writer.SetForeground(0x0E);
    writer.SetBackground(1);
    writer.GotoXY(10, 5);
    writer.WriteText("Y");
    writer.SetForeground(0x07);  // the door may now believe nothing more needs sending
    writer.SetBackground(0);
    writer.WriteText("Z");
    screen.feed(writer.pending());
    EXPECT_EQ(screen.at(10, 5).attr(), 0x1E);
    EXPECT_EQ(screen.at(11, 5).attr(), 0x07);
  }
}

}  // namespace
