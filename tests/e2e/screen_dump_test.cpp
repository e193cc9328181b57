// The screen dumper behind the screenshots: CP437 bytes back from the glyphs, SGR only where the
// colour changes, and rows a viewer lays out as the terminal showed them.
#include "tests/support/screen_dump.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/terminal.h"

namespace {

using test_support::cp437_byte;
using test_support::dump_ansi;
using test_support::looks_alike;
using test_support::Terminal;

TEST(ScreenDump, GlyphsMapBackToBytesAViewerDraws) {
  const struct {
    char32_t glyph;
    uint8_t byte;
  } cases[] = {
      {U'A', 'A'},       {U' ', 0x20},      {U'\u2550', 0xCD},  // ═
      {U'\u2660', 0x06}, {U'\u2665', 0x03}, {U'\u2588', 0xDB},  // ♠ ♥ █
      {U'\u20AC', '?'},                                         // € is not in CP437
      {U'\u2192', '?'},  {U'\u25D8', '?'},                      // → is 0x1A, ◘ is BS
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.glyph));
    EXPECT_EQ(cp437_byte(c.glyph), c.byte);
  }
}

// A 10x4 screen: a short coloured row with a box char, a suit sign and a blank in another
// foreground; a full row; a blank row right after it; a short last row.
TEST(ScreenDump, WritesColourChangesAndRowsThatViewersLayOutAlike) {
  Terminal screen(10, 4);
  screen.feed(
      "\x1b[1;33m\xC9\xCD"
      "\x1b[0;31;44m\x03"
      "\x1b[0mo\x1b[1;36m \x1b[0mk"  // a cyan blank shows as any other
      "\x1b[2;1H0123456789"
      "\x1b[4;1Hx");
  const std::string dump = dump_ansi(screen, 10, 4);
  EXPECT_EQ(dump,
            "\x1b[0m"
            "\x1b[0;1;33;40m\xC9\xCD"
            "\x1b[0;31;44m\x03"
            "\x1b[0;37;40mo k\r\n"
            "0123456789"
            " \r\n"
            "x\x1b[0m");

  // Shown again, the dump gives back every cell, the full row included.
  Terminal again(10, 4);
  again.feed(dump);
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 10; ++column) {
      SCOPED_TRACE(testing::Message() << "column " << column << ", row " << row);
      EXPECT_TRUE(looks_alike(again.at(column, row), screen.at(column, row)));
    }
  }
  EXPECT_EQ(again.cursor_row(), 4);  // nothing scrolled
}

}  // namespace
