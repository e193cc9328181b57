// What the door sends: minimal colour changes, cursor moves only when needed, pipe codes,
// escape sequences passed through (and followed), never a byte 255, UTF-8 glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_door.h"
#include "tests/support/screen_checks.h"

namespace {

using test_support::FakeDoor;

door::DoorConfig Utf8Config() {
  door::DoorConfig c;
  c.encoding = door::Encoding::Utf8;
  return c;
}

// The bytes one call sends, on a door that has sent nothing else since the last call.
std::string Sent(FakeDoor& fake) {
  fake.door().flush();
  std::string s = fake.connection().sent();
  fake.connection().clear_sent();
  return s;
}

// Most cases write to one door of the default settings, fresh for each test.
class DoorOutputTest : public ::testing::Test {
 protected:
  FakeDoor fake;
  door::Door& d = fake.door();
};

TEST_F(DoorOutputTest, SetAttrSendsOnlyWhatChanges) {
  struct Step {
    uint8_t attr;
    const char* bytes;
  };
  const Step steps[] = {
      {0x1F, "\x1b[0;1;37;44m"},  // unknown at first: reset, then everything
      {0x1F, ""},
      {0x9F, ""},  // bit 7 has no effect
      {0x1E, "\x1b[33m"},
      {0x0E, "\x1b[40m"},
      {0x07, "\x1b[0;37;40m"},  // brightness off needs a reset
      {0x0F, "\x1b[1m"},
      {0x4C, "\x1b[31;41m"},
      {0x14, "\x1b[0;31;44m"},  // PC red is ANSI 31, PC blue ANSI 44
      {0x41, "\x1b[34;41m"},
      {0x36, "\x1b[33;46m"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.attr));
    fake.door().SetAttr(s.attr);
    fake.door().WriteText("x");
    EXPECT_EQ(Sent(fake), std::string(s.bytes) + "x");
    EXPECT_EQ(fake.screen().at(fake.screen().cursor_column() - 1, 1).attr(), s.attr & 0x7F);
  }
}

TEST_F(DoorOutputTest, ForegroundAndBackgroundKeepTheOtherColour) {
  d.SetAttr(0x1E);
  d.SetForeground(0);
  d.WriteText("a");
  d.SetBackground(2);
  d.WriteText("b");
  d.SetForeground(15);
  d.WriteText("c");
  d.flush();
  EXPECT_EQ(fake.screen().at(1, 1).attr(), 0x10);
  EXPECT_EQ(fake.screen().at(2, 1).attr(), 0x20);
  EXPECT_EQ(fake.screen().at(3, 1).attr(), 0x2F);
}

TEST_F(DoorOutputTest, ColoursFromUnknownPartsStillComeOut) {
  // With nothing known (start of session) a background alone, then a foreground alone.
  d.SetBackground(2);
  d.WriteText("a");
  d.SetForeground(0);
  d.WriteText("b");
  d.flush();
  EXPECT_EQ(fake.screen().at(1, 1).bg, 2);
  EXPECT_EQ(fake.screen().at(2, 1).attr(), 0x20);
}

TEST_F(DoorOutputTest, EmbeddedSgrIsFollowed) {
  d.SetAttr(0x0F);
  d.WriteText("\x1b[0m\x1b[31;47mA");  // a card face: red on white
  EXPECT_EQ(Sent(fake), "\x1b[0;1;37;40m\x1b[0m\x1b[31;47mA");
  d.SetAttr(0x74);
  EXPECT_EQ(Sent(fake), "");
  d.WriteText("\x1b[37;40m");
  d.SetAttr(0x07);
  EXPECT_EQ(Sent(fake), "\x1b[37;40m");
  // Something the door cannot follow (blink): the next colour starts from a reset.
  d.WriteText("\x1b[5m");
  d.SetAttr(0x07);
  d.WriteText("B");
  EXPECT_EQ(Sent(fake), "\x1b[5m\x1b[0;37;40mB");
  EXPECT_EQ(fake.screen().at(1, 1).attr(), 0x74);
}

TEST_F(DoorOutputTest, SplitEscapeSequencePassesUnchanged) {
  d.WriteText("\x1b");
  d.WriteText("[?7l");
  d.WriteText("\x1b[1;32");
  d.WriteText("m|0");  // "|0" without a second digit is text
  EXPECT_EQ(Sent(fake), "\x1b[?7l\x1b[1;32m|0");
  // Bright green was set over an unknown state, which may still hold reverse video: the
  // attribute starts with a reset.
  d.SetAttr(0x0A);
  d.WriteText("x");
  EXPECT_EQ(Sent(fake), "\x1b[0;1;32;40mx");
}

// A colour change waits for the next cell drawn or the next clear: changes that nothing shows
// cost no bytes, and changes in a row go out as one.
TEST_F(DoorOutputTest, ColourChangesWaitForWhatShowsThem) {
  d.SetAttr(0x1E);
  d.GotoXY(3, 2);
  d.SetBackground(0);
  d.SetAttr(0x07);
  EXPECT_EQ(Sent(fake), "\x1b[2;3H");
  d.WriteText("a");
  EXPECT_EQ(Sent(fake), "\x1b[0;37;40ma");
  d.SetForeground(14);
  d.SetBackground(1);
  d.ClearScreen();  // the clear takes the background in force
  EXPECT_EQ(Sent(fake), "\x1b[1;33;44m\x1b[2J\x1b[H");
  d.SetAttr(0x0C);
  d.SetAttr(0x1E);  // back to what is in force: nothing to send
  d.WriteText("b");
  EXPECT_EQ(Sent(fake), "b");
  EXPECT_EQ(fake.screen().at(1, 1).attr(), 0x1E);
}

TEST_F(DoorOutputTest, GotoXYOnlyWhenTheCursorIsElsewhere) {
  d.ClearScreen();
  EXPECT_EQ(Sent(fake), "\x1b[2J\x1b[H");
  d.GotoXY(1, 1);
  EXPECT_EQ(Sent(fake), "");
  d.GotoXY(5, 3);
  d.WriteText("abc");
  d.GotoXY(8, 3);
  EXPECT_EQ(Sent(fake), "\x1b[3;5Habc");
  d.WriteText("\x1b[?7h");  // a mode change does not move the cursor
  d.GotoXY(8, 3);
  EXPECT_EQ(Sent(fake), "\x1b[?7h");

  struct Uncertain {
    const char* text;
  };
  const Uncertain cases[] = {{"\r\n"},
                             {"\x1b[2C"},
                             {"\x1b[u"},
                             {"\x1b"
                              "7"},
                             {"\t"}};
  for (const Uncertain& c : cases) {
    SCOPED_TRACE(c.text);
    d.GotoXY(8, 3);
    Sent(fake);
    d.WriteText(c.text);
    d.GotoXY(8, 3);
    const std::string sent = Sent(fake);
    EXPECT_EQ(sent.substr(sent.size() - 6), "\x1b[3;8H");
  }
  // The last column: terminals differ on wrapping, so the next move is always sent.
  d.GotoXY(80, 10);
  d.WriteText("z");
  Sent(fake);
  d.GotoXY(1, 11);
  EXPECT_EQ(Sent(fake), "\x1b[11;1H");
  // Out-of-range positions are clamped, as a terminal would.
  d.GotoXY(0, 99);
  EXPECT_EQ(Sent(fake), "\x1b[25;1H");
}

TEST_F(DoorOutputTest, PipeCodes) {
  d.ClearScreen();
  d.WriteText("|1Fab|0e|zz|1|");
  d.flush();
  auto& s = fake.screen();
  EXPECT_EQ(s.text(1, 1, 8), "ab|zz|1|");
  const test_support::AttrAt cells[] = {{1, 1, 0x1F}, {2, 1, 0x1F}, {3, 1, 0x0E}, {8, 1, 0x0E}};
  test_support::expect_attrs(s, cells);
  EXPECT_EQ(s.cursor_column(), 9);
}

TEST_F(DoorOutputTest, NeverSendsByte255) {
  for (door::Encoding e : {door::Encoding::Cp437, door::Encoding::Utf8}) {
    door::DoorConfig c;
    c.encoding = e;
    FakeDoor door_of_set(c);
    door_of_set.door().WriteText(
        "a\xff"
        "b\x1b[\xff"
        "c");
    door_of_set.door().WriteCentered("\xff");
    door_of_set.door().flush();
    EXPECT_EQ(door_of_set.connection().sent().find('\xff'), std::string::npos);
  }
}

TEST_F(DoorOutputTest, Utf8EncodingMapsGlyphsAndKeepsControls) {
  FakeDoor utf8(Utf8Config());
  door::Door& u = utf8.door();
  u.ClearScreen();
  u.SetAttr(0x4F);
  u.WriteText("\xC9\xCD\x03\x7F\x1b[1;36mA\r\n\x10");
  u.flush();
  const std::string& sent = utf8.connection().sent();
  EXPECT_NE(sent.find("\u2554\u2550\u2665\u2302\x1b[1;36mA\r\n\u25BA"), std::string::npos);
  auto& s = utf8.screen();
  EXPECT_EQ(s.text(1, 1, 5), "\u2554\u2550\u2665\u2302A");
  EXPECT_EQ(s.at(1, 1).attr(), 0x4F);
  EXPECT_EQ(s.at(5, 1).attr(), 0x4B);
  EXPECT_EQ(s.at(1, 2).ch, U'\u25BA');
}

TEST_F(DoorOutputTest, WriteCenteredCountsEveryCharacter) {
  struct Case {
    std::string text;
    int column;      // where the text starts
    char32_t first;  // the first character shown
  };
  const Case cases[] = {
      {"abcd", 38, U'a'},
      {"abcde", 37, U'a'},  // (80 - 5) div 2
      {"|0Eab", 37, U'a'},  // pipe codes count as characters
      {std::string(80, 'x'), 1, U'x'},
      {std::string(95, 'x'), 1, U'x'},  // never left of column 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeDoor fresh;
    fresh.door().GotoXY(1, 24);
    fresh.door().WriteCentered(c.text);
    fresh.door().flush();
    EXPECT_EQ(fresh.screen().at(c.column, 24).ch, c.first);
    if (c.column > 1) {
      EXPECT_EQ(fresh.screen().at(c.column - 1, 24).ch, U' ');
    }
  }
}

TEST_F(DoorOutputTest, WriteCenteredOnARowTheDoorLostTrackOf) {
  fake.door().WriteText("\x1b[7;3Hq");  // a move the door does not follow
  fake.door().WriteCentered("abcd");
  fake.door().flush();
  EXPECT_EQ(fake.screen().text(38, 7, 4), "abcd");
}

TEST_F(DoorOutputTest, BytesSentCountsEverythingHandedOut) {
  fake.door().WriteText("hello");
  EXPECT_EQ(fake.door().bytes_sent(), 5u);
  fake.door().flush();
  fake.door().GotoXY(2, 2);
  EXPECT_EQ(fake.door().bytes_sent(), 5u + 6u);
}

}  // namespace
