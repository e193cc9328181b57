// ReadInput: the edited text, what the field shows, the colours around it, the line end.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_door.h"

namespace {

using test_support::FakeDoor;

// The other settings keep their defaults, among them the idle limit that ends an entry left
// without Enter.
door::DoorConfig QuietConfig() {
  door::DoorConfig c;
  c.echo_messages_to_stderr = false;
  return c;
}

struct Case {
  const char* name;
  const char* default_text;
  const char* allowed;
  char mask;
  int width;
  // Limits the text, not the keys: with the default "12" and a maximum of 2, the keys "345" give
  // "34", since the 3 replaces the default, the 4 is added and the 5 is refused.
  int maximum;
  // Some literals are split after \x19 so that a following 9 or B is not taken as part of the hex
  // escape.
  std::string keys;
  std::string result;
  // Can differ from the result: Esc returns the default "9" while the field goes on showing the
  // typed "12".
  std::string field;  // the `width` cells at the field after the entry
};

TEST(ReadInputTest, EditingTable) {
  const char* digits = "1234567890";
  // clang-format off
  const Case cases[] = {
      {"one digit", "", digits, 0, 2, 2, "7\r", "7", "7 "},
      {"stops at the maximum", "", digits, 0, 2, 2, "123\r", "12", "12"},
      {"keys not allowed are ignored", "", digits, 0, 2, 2, "a1-2\r", "12", "12"},
      {"Enter keeps the default", "5", digits, 0, 2, 2, "\r", "5", "5 "},
      {"Backspace erases the default", "5", digits, 0, 2, 2, "\b3\r", "3", "3 "},
      {"DEL is Backspace too", "", digits, 0, 2, 2, "12\x7f\r", "1", "1 "},
      {"Backspace on empty text", "", digits, 0, 2, 2, "\b\b4\r", "4", "4 "},
      {"Ctrl-Y clears", "", digits, 0, 4, 4, "123\x19" "9\r", "9", "9   "},
      {"Esc gives the default", "9", digits, 0, 2, 2, "\b12\x1b", "9", "12"},
      {"arrows change nothing", "", digits, 0, 2, 2, "1\x1b[D\x1b[A2\r", "12", "12"},
      {"mask hides the text", "", "", '*', 6, 6, "abc\r", "abc", "***   "},
      {"empty allowed takes any printable key", "", "", 0, 6, 6, "A b\x01|\r", "A b|", "A b|  "},
      {"CR LF is one Enter", "", digits, 0, 2, 2, "3\r\n", "3", "3 "},
      {"default cut to the maximum", "SYSOPS", "", 0, 5, 5, "\r", "SYSOP", "SYSOP"},
      // A name typed over the default replaces it; editing keys first edit the default.
      {"first key replaces the default", "SYSOP", "", 0, 8, 8, "Ann\r", "Ann", "Ann     "},
      {"Backspace then keys edit the default", "SYSOP", "", 0, 8, 8, "\bX\r", "SYSOX", "SYSOX   "},
      {"Ctrl-Y then keys", "SYSOP", "", 0, 8, 8, "\x19" "Bo\r", "Bo", "Bo      "},
      {"an arrow first keeps the default to add to", "SYSOP", "", 0, 8, 8, "\x1b[C2\r", "SYSOP2", "SYSOP2  "},
      {"a refused key leaves the default untouched", "12", digits, 0, 2, 2, "x3\r", "3", "3 "},
      {"the replacing key alone at the maximum", "12", digits, 0, 2, 2, "345\r", "34", "34"},
      {"Esc after replacing gives the default", "SYSOP", "", 0, 8, 8, "Ann\x1b", "SYSOP", "Ann     "},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDoor fake(QuietConfig());
    door::Door& d = fake.door();
    d.ClearScreen();
    d.SetAttr(0x0E);
    d.GotoXY(10, 5);
    fake.type(c.keys);
    // No case expects this word, so a ReadInput that failed to set the result would show up.
    std::string result = "untouched";
    d.ReadInput(c.default_text, c.allowed, c.mask, c.width, c.maximum, 0x1F, result);
    // One character tests two things: where the cursor was left and which colour is active after
    // the entry.
    d.WriteText("z");
    d.flush();
    auto& s = fake.screen();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(s.text(10, 5, c.width), c.field);
    // The whole width must have the field's colour, including the blank cells after a short text.
    for (int i = 0; i < c.width; ++i) EXPECT_EQ(s.at(10 + i, 5).attr(), 0x1F) << "cell " << i;
    // CR LF after the field, and the colour from before the field again.
    EXPECT_EQ(s.at(1, 6).ch, U'z');
    EXPECT_EQ(s.at(1, 6).attr(), 0x0E);
  }
}

TEST(ReadInputTest, BackspaceBlanksTheErasedCell) {
  FakeDoor fake(QuietConfig());
  door::Door& d = fake.door();
  d.GotoXY(1, 1);
  // The two Backspaces erase the c and then the b. Moving the cursor back without writing blanks
  // would leave "abc" on the screen.
  fake.type("abc\x08\x08");
  // Without Enter the entry goes on waiting; the fake clock runs into the idle limit.
  std::string result;
  // The screen is checked after the exception, so it shows the field as the last key left it.
  EXPECT_THROW(d.ReadInput("", "", 0, 5, 5, 0x1F, result), door::SessionEnded);
  EXPECT_EQ(fake.screen().text(1, 1, 5), "a    ");
}

TEST(ReadInputTest, NoEchoLeavesTheTypingToTheHost) {
  door::DoorConfig c = QuietConfig();
  c.echo_input = false;
  FakeDoor fake(c);
  fake.door().GotoXY(1, 1);
  fake.type("42\r");
  std::string result;
  fake.door().ReadInput("", "1234567890", 0, 2, 2, 0x1F, result);
  EXPECT_EQ(result, "42");
  // The result has the digits, yet the cells stay blank: with echo off the door must not draw them
  // itself, or a host that echoes would show them twice.
  EXPECT_EQ(fake.screen().text(1, 1, 2), "  ");
}

}  // namespace

// On a UTF-8 terminal each character typed is the CP437 letter that draws it, shown as typed; one
// that CP437 cannot draw, or a broken sequence, is left out and noted for the screen to tell.
TEST(ReadInputTest, OnAUtf8TerminalEachCharacterTypedIsItsCp437Letter) {
  struct Utf8Case {
    const char* name;
    std::string keys;
    std::string result;
    bool refused;
    std::string field;  // as the terminal shows it, in UTF-8
  };
  const Utf8Case cases[] = {
      {"a letter of two bytes", "Chlo\xc3\xa9\r", "Chlo\x82", false, "Chlo\xc3\xa9  "},
      {"e with diaeresis", "Zo\xc3\xab\r", "Zo\x89", false, "Zo\xc3\xab    "},
      {"three bytes", "\xe2\x96\x91\r", "\xb0", false, "\xe2\x96\x91      "},
      {"Backspace takes the whole letter", "\xc3\xa9\b\r", "", false, "       "},
      {"no CP437 letter",
       "A\xe2\x82\xac"
       "B\r",
       "AB", true, "AB     "},
      {"four bytes", "\xf0\x9f\x98\x80x\r", "x", true, "x      "},
      {"a sequence broken off",
       "\xc3"
       "B\r",
       "B", true, "B      "},
      {"a continuation byte alone", "\xa9x\r", "x", true, "x      "},
      {"overlong", "\xe0\x81\x81\xc0\xa9y\r", "y", true, "y      "},
      {"a control glyph is no text", "\xe2\x98\xba\r", "", true, "       "},
  };
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE(c.name);
    door::DoorConfig config = QuietConfig();
    config.encoding = door::Encoding::Utf8;
    FakeDoor fake(config);
    door::Door& d = fake.door();
    d.GotoXY(1, 1);
    fake.type(c.keys);
    std::string result;
    d.ReadInput("", "", 0, 7, 7, 0x1F, result);
    d.flush();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(d.typed_unshowable(), c.refused);
    EXPECT_EQ(fake.screen().text(1, 1, 7), c.field);
  }
  // A CP437 terminal's bytes are its letters as they are.
  FakeDoor cp437(QuietConfig());
  cp437.type("Chlo\x82\r");
  std::string result;
  cp437.door().ReadInput("", "", 0, 7, 7, 0x1F, result);
  EXPECT_EQ(result, "Chlo\x82");
  EXPECT_FALSE(cp437.door().typed_unshowable());
}
