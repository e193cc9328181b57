// ShadowScreen on its own: what it sends for a change, and that the terminal then shows what the
// full stream gives. Every case starts from a cleared screen in known colours.
#include "door/shadow_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_door.h"
#include "tests/support/terminal.h"

namespace {

using door::ShadowScreen;
using test_support::first_difference;
using test_support::Terminal;

constexpr const char* kStart = "\x1b[0m\x1b[2J\x1b[H";

// Feeds the full stream into one terminal and what the shadow makes of it into another.
struct Pair {
  explicit Pair(door::Encoding e = door::Encoding::Cp437) : encoding(e), shadow(e) {}

  std::string render(std::string_view stream) {
    std::string out;
    shadow.render(stream, out);
    feed(full, stream);
    feed(sent, out);
    return out;
  }
  void feed(Terminal& t, std::string_view bytes) const {
    if (encoding == door::Encoding::Utf8) {
      t.feed_utf8(bytes);
    } else {
      t.feed(bytes);
    }
  }

  door::Encoding encoding;
  ShadowScreen shadow;
  Terminal full;
  Terminal sent;
};

std::string Rows(int first, int last, char glyph) {
  std::string s;
  for (int row = first; row <= last; ++row) {
    s += "\x1b[" + std::to_string(row) + ";1H" + std::string(80, glyph);
  }
  return s;
}

struct DiffCase {
  const char* label;
  std::string before;    // drawn first, after kStart
  std::string after;     // then this
  std::string expected;  // what the shadow sends for `after`
};

TEST(ShadowScreenTest, SendsTheCheapestChange) {
  const DiffCase cases[] = {
      {"one cell where the cursor is", "abc", "d", "d"},
      {"nothing changed, nothing sent", "abc", "\x1b[1;1Habc", ""},
      {"a one-cell gap is written again, a CR beats a position", "abcdef", "\x1b[1;1HX\x1b[1;3HY",
       "\rXbY"},
      {"a long gap is stepped over", "0123456789", "\x1b[1;1HA\x1b[1;10HB", "\rA\x1b[8CB"},
      {"down a row with CR LF", "abc", "\x1b[2;1Hxyz", "\r\nxyz"},
      {"back with backspaces; one cell written again to leave the cursor", "abcdef",
       "\x1b[1;5HZ\x1b[1;7H", "\b\bZf"},
      {"bold off takes a reset (ANSI.SYS has no 22)", "\x1b[1;33mab", "\x1b[1;1H\x1b[22mx",
       "\r\x1b[0;33mx"},
      {"a reset when it is shorter than the steps", "\x1b[31;44mab", "\x1b[1;1H\x1b[37;40mx",
       "\r\x1b[0mx"},
      {"colour codes only where the colour changes", "ab",
       "\x1b[1;1H\x1b[1;32mA\x1b[1;32mB\x1b[0m\x1b[1;32mC", "\r\x1b[1;32mABC"},
      {"the rest of a row is erased", "abcdefghij", "\x1b[1;1H          ", "\r\x1b[K\x1b[10C"},
      {"a blank in another background is written", "ab", "\x1b[1;1H\x1b[44m ", "\r\x1b[44m "},
      {"column 80, then a position for the next cell", "", "\x1b[1;80HZ\x1b[2;1HY",
       "\x1b[79CZ\x1b[2HY"},
      {"the screen's last cell goes out with wrap off", "", "\x1b[25;80HZ\x1b[1;1H",
       "\x1b[25;80H\x1b[?7lZ\x1b[?7h\x1b[H"},
      {"a clear screen when most of it changes", Rows(1, 20, 'x'), "\x1b[2J\x1b[Hhi",
       "\x1b[2J\x1b[Hhi"},
      {"wrap switched off and on again is not sent", "", "\x1b[?7lab\x1b[?7h", "ab"},
      {"a cursor left past column 80 with wrap on is put back", "", "\x1b[1;79Hab", "\x1b[78Cab"},
  };
  for (const DiffCase& c : cases) {
    SCOPED_TRACE(c.label);
    Pair p;
    p.render(kStart + c.before);
    EXPECT_EQ(first_difference(p.sent, p.full), "");
    EXPECT_EQ(p.render(c.after), c.expected);
    EXPECT_EQ(first_difference(p.sent, p.full), "");
    EXPECT_TRUE(p.shadow.tracking());
  }
}

// What cannot be followed goes out exactly as written, and the next clear screen in known
// colours picks the changes up again.
TEST(ShadowScreenTest, WhatItCannotFollowGoesOutAsWritten) {
  struct Case {
    const char* label;
    std::string stream;
  };
  const Case cases[] = {
      {"a glyph past column 80", "\x1b[1;79Habcd"},
      {"a scroll from the last row", "\x1b[25;1Hab\r\ncd"},
      {"LF away from column 1", "\x1b[3;5Hab\ncd"},
      {"reverse video", "\x1b[3;3H\x1b[7mrev"},
      {"a tab", "\x1b[3;3Ha\tb"},
      {"a sequence it does not know", "\x1b[3;3Ha\x1b[2Lb"},
      {"a text after a clear, before any position", "\x1b[2Jq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Pair p;
    p.render(kStart + std::string("\x1b[2;2Hxy"));
    const std::string out = p.render(c.stream);
    EXPECT_EQ(first_difference(p.sent, p.full), "");
    EXPECT_FALSE(p.shadow.tracking());
    // Tracking again from the next clear.
    p.render("\x1b[0m\x1b[2J\x1b[H\x1b[5;5Hz");
    EXPECT_TRUE(p.shadow.tracking());
    EXPECT_EQ(p.render("\x1b[5;6Hw"), "w");
    EXPECT_EQ(first_difference(p.sent, p.full), "");
  }
}

TEST(ShadowScreenTest, ForgetSendsTheWholeScreenAgain) {
  Pair p;
  p.render(kStart + std::string("\x1b[1;33mabc\x1b[3;1Hdef"));
  p.shadow.forget();
  // The same screen drawn again: all of it goes out, from a colour reset and a clear (in the
  // colours in force, as the full stream clears).
  EXPECT_EQ(p.render("\x1b[2J\x1b[H\x1b[1;33mabc\x1b[3;1Hdef"),
            "\x1b[0;1;33m\x1b[2J\x1b[Habc\r\n\ndef");
  EXPECT_EQ(first_difference(p.sent, p.full), "");
}

TEST(ShadowScreenTest, RawOutputIsSentAsItIsAndLeavesTheScreenUnknown) {
  Pair p;
  p.render(kStart + std::string("\x1b[2;2Hmenu"));
  const std::string art = "\x1b[1;1H\x1b[1;5;35m\xDB\xDB\x1b[s\x1b[10C\x1b[u**";
  p.shadow.set_raw(true);
  const std::string out = p.render(art);
  p.shadow.set_raw(false);
  EXPECT_EQ(out.substr(out.size() - art.size()), art);
  EXPECT_FALSE(p.shadow.tracking());
  // Drawing over it goes out as drawn too.
  EXPECT_EQ(p.render("\x1b[3;3Hover"), "\x1b[3;3Hover");
  EXPECT_EQ(first_difference(p.sent, p.full), "");
  // Blink is kept through a tracked screen.
  p.render("\x1b[0m\x1b[2J\x1b[H\x1b[5;33mblink");
  EXPECT_TRUE(p.shadow.tracking());
  EXPECT_TRUE(p.sent.at(1, 1).blink);
  EXPECT_EQ(first_difference(p.sent, p.full), "");
}

TEST(ShadowScreenTest, StreamSplitInsideASequence) {
  Pair p;
  p.render(kStart + std::string("ab"));
  // What came before the cut goes out now; the sequence waits for its end.
  EXPECT_EQ(p.render("c\x1b[3"), "c");
  EXPECT_EQ(first_difference(p.sent, p.full), "");
  EXPECT_EQ(p.render("1md"), "\x1b[31md");
  EXPECT_EQ(first_difference(p.sent, p.full), "");
}

TEST(ShadowScreenTest, Utf8GlyphsAreComparedAndSentWhole) {
  Pair p(door::Encoding::Utf8);
  p.render(kStart + std::string("\xE2\x95\x94\xE2\x95\x90"));  // two box-drawing glyphs
  EXPECT_EQ(p.render("\x1b[1;1H\xE2\x95\x94\xE2\x95\x97"), "\b\xE2\x95\x97");
  EXPECT_EQ(first_difference(p.sent, p.full), "");
}

}  // namespace
