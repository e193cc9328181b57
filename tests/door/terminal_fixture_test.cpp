// The test terminal itself: CP437 glyphs, colours read back in PC numbers, escape sequences
// untouched by the CP437 conversion, and FakeDoor's clock and connection.
#include <gtest/gtest.h>

#include "tests/support/fake_door.h"
#include "tests/support/terminal.h"

namespace {

using test_support::Cell;
using test_support::Terminal;

TEST(TerminalFixture, BoxDrawingAndSuitSignsKeepTheirColours) {
  Terminal t;
  // Bright white on blue double corner, then a red heart on white, then a bright yellow club.
  t.feed("\x1b[1;1H\x1b[0;1;37;44m\xC9\x1b[0;31;47m\x03\x1b[1;33;40m\x05");
  const Cell corner = t.at(1, 1);
  EXPECT_EQ(corner.ch, U'\u2554');
  EXPECT_EQ(corner.attr(), 0x1F);
  const Cell heart = t.at(2, 1);
  EXPECT_EQ(heart.ch, U'\u2665');
  EXPECT_EQ(heart.fg, 4);
  EXPECT_EQ(heart.bg, 7);
  const Cell club = t.at(3, 1);
  EXPECT_EQ(club.ch, U'\u2663');
  EXPECT_EQ(club.attr(), 0x0E);
  EXPECT_EQ(t.cursor_column(), 4);
  EXPECT_EQ(t.cursor_row(), 1);
}

TEST(TerminalFixture, EveryPcColourReadsBack) {
  // ANSI order black red green yellow blue magenta cyan white is PC 0 4 2 6 1 5 3 7.
  const int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  Terminal t;
  for (int ansi = 0; ansi < 8; ++ansi) {
    t.feed("\x1b[0;3" + std::to_string(ansi) + ";4" + std::to_string(7 - ansi) + "mX");
    t.feed("\x1b[1mX");
  }
  for (int ansi = 0; ansi < 8; ++ansi) {
    SCOPED_TRACE(ansi);
    const Cell dim = t.at(1 + 2 * ansi, 1);
    const Cell bright = t.at(2 + 2 * ansi, 1);
    EXPECT_EQ(dim.fg, pc_of_ansi[ansi]);
    EXPECT_EQ(dim.bg, pc_of_ansi[7 - ansi]);
    EXPECT_EQ(bright.fg, pc_of_ansi[ansi] + 8);
    EXPECT_EQ(bright.bg, pc_of_ansi[7 - ansi]);
  }
}

TEST(TerminalFixture, DefaultColoursAreLightGreyOnBlack) {
  Terminal t;
  t.feed("A");
  EXPECT_EQ(t.at(1, 1).attr(), 0x07);
  EXPECT_EQ(t.at(5, 5).attr(), 0x07);
  EXPECT_EQ(t.at(5, 5).ch, U' ');
}

TEST(TerminalFixture, ControlsActAndGlyphBytesDraw) {
  Terminal t;
  // 0x7F, 0x1A and 0x10 draw; CR LF move; bytes inside an escape sequence are not glyphs.
  t.feed("\x7F\x1A\x10\r\nB\x1b[3;5HC\xFF");
  EXPECT_EQ(t.text(1, 1, 3), "\u2302\u2192\u25BA");
  EXPECT_EQ(t.at(1, 2).ch, U'B');
  EXPECT_EQ(t.at(5, 3).ch, U'C');
  EXPECT_EQ(t.at(6, 3).ch, U'\u00A0');
}

TEST(TerminalFixture, EscapeSequenceSplitAcrossFeeds) {
  Terminal t;
  t.feed("\x1b");
  t.feed("[2;");
  t.feed("3H\xDB");
  EXPECT_EQ(t.at(3, 2).ch, U'\u2588');
}

TEST(TerminalFixture, OverlongArgumentListsAreCutNotFatal) {
  // libvterm itself corrupts memory past 16 arguments; the fixture keeps the first 16.
  std::string many = "\x1b[1;31";
  for (int i = 0; i < 40; ++i) many += ";9";
  for (bool utf8 : {false, true}) {
    Terminal t;
    if (utf8) {
      t.feed_utf8(many + "mX");
    } else {
      t.feed(many + "mX");
    }
    EXPECT_EQ(t.at(1, 1).ch, U'X');
    EXPECT_EQ(t.at(1, 1).fg, 12);
  }
}

TEST(TerminalFixture, Utf8FeedAndRowText) {
  Terminal t;
  t.feed_utf8("\x1b[2;1H\u2554\u2550ok");
  EXPECT_EQ(t.row(2).substr(0, 8), "\u2554\u2550ok");
  EXPECT_EQ(test_support::cp437_to_utf8("\xC9\xCDok"), "\u2554\u2550ok");
  EXPECT_EQ(test_support::cp437_glyph(0x04), U'\u2666');
}

TEST(FakeClockTest, NowMovesWithSleepsAndRollsOver) {
  test_support::FakeClock clock;
  clock.set({2025, 9, 13, 23, 59, 58, 50});
  clock.sleep_ms(1560);  // 1.56 s
  const door::LocalTime t = clock.now();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 6);
  EXPECT_EQ(t.day, 13);  // days do not roll
}

TEST(FakeConnectionTest, ReadsTypedBytesThenTimesOutThenDrops) {
  test_support::FakeClock clock;
  Terminal t;
  test_support::FakeConnection c(clock, t, door::Encoding::Cp437);
  c.type("ab");
  uint8_t buf[8];
  EXPECT_EQ(c.read(buf, 8, 100), 2);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(c.read(buf, 8, 250), 0);
  EXPECT_EQ(clock.monotonic_ms(), 250);
  c.drop();
  EXPECT_EQ(c.read(buf, 8, 250), -1);
  const uint8_t out[] = {'h', 0xC4};
  EXPECT_TRUE(c.write(out, 2));
  EXPECT_EQ(c.sent(), "h\xC4");
  EXPECT_EQ(t.text(1, 1, 2), "h\u2500");
}

TEST(FakeDoorTest, DoorOutputReachesTheScreen) {
  test_support::FakeDoor fake;
  door::Door& d = fake.door();
  d.ClearScreen();
  d.GotoXY(10, 5);
  d.SetAttr(0x4E);
  d.WriteText("\x06 ok");
  d.flush();
  EXPECT_EQ(fake.screen().at(10, 5).ch, U'\u2660');
  EXPECT_EQ(fake.screen().at(10, 5).attr(), 0x4E);
  EXPECT_EQ(fake.screen().text(10, 5, 4), "\u2660 ok");
}

}  // namespace
