// Bytes 0x80-0x9F in text the door shows (CP437 letters of names, such as 0x82 "é" or 0x9B
// "¢") never act as C1 controls (0x9B CSI, 0x9D OSC, 0x90 DCS...) on a caller's terminal. In
// CP437 output each goes out as the one byte a CP437 terminal draws as its glyph; a UTF-8
// terminal given that byte alone sees a broken character, not a control. UTF-8 output sends the
// glyph itself, never a C1 code point.
#include <gtest/gtest.h>

#include <string>

#include "door/cp437.h"
#include "tests/support/fake_door.h"
#include "tests/support/terminal.h"

namespace {

using test_support::FakeDoor;
using test_support::Terminal;

// After each C1 byte, what a terminal that honoured it would take as the rest of a sequence:
// "2J" clears the screen after CSI; "0;t" and "q" are an OSC title and a DCS body, ended by ST
// (0x9C).
std::string HostileText(uint8_t byte) {
  return std::string("a") + static_cast<char>(byte) + "2J0;tq" + static_cast<char>(0x9C) + "z";
}

TEST(C1Bytes, Cp437OutputSendsEachAsItsGlyphAndAUtf8TerminalActsOnNone) {
  for (int byte = 0x80; byte <= 0x9F; ++byte) {
    SCOPED_TRACE(byte);
    FakeDoor fake;
    door::Door& d = fake.door();
    d.GotoXY(1, 5);
    d.WriteText("keep");
    d.GotoXY(1, 1);
    d.WriteText(HostileText(static_cast<uint8_t>(byte)));
    d.flush();
    const std::string sent = fake.connection().sent();
    EXPECT_NE(sent.find(HostileText(static_cast<uint8_t>(byte))), std::string::npos)
        << "sent as the bytes they are";

    // A CP437 terminal draws every byte.
    Terminal& cp437 = fake.screen();
    EXPECT_EQ(cp437.at(2, 1).ch, door::kCp437ToUnicode[byte]);
    EXPECT_EQ(cp437.text(3, 1, 5), "2J0;t");
    EXPECT_EQ(cp437.text(1, 5, 4), "keep");

    // A UTF-8 terminal given the same bytes: nothing is cleared, swallowed or retitled.
    Terminal utf8;
    utf8.feed_utf8(sent);
    EXPECT_EQ(utf8.text(1, 5, 4), "keep");
    const std::string row = utf8.row(1);
    EXPECT_EQ(row.compare(0, 1, "a"), 0) << row;
    EXPECT_NE(row.find("2J0;tq"), std::string::npos) << row;
    EXPECT_NE(row.find('z'), std::string::npos) << row;
  }
}

TEST(C1Bytes, Utf8OutputSendsTheGlyphsAndNoC1CodePoint) {
  door::DoorConfig config;
  config.encoding = door::Encoding::Utf8;
  FakeDoor fake(config);
  std::string all;
  for (int byte = 0x80; byte <= 0x9F; ++byte) all += static_cast<char>(byte);
  fake.door().GotoXY(1, 1);
  fake.door().WriteText(all);
  fake.door().flush();
  const std::string sent = fake.connection().sent();
  std::string expected;
  for (int byte = 0x80; byte <= 0x9F; ++byte)
    door::append_utf8(expected, door::kCp437ToUnicode[byte]);
  EXPECT_NE(sent.find(expected), std::string::npos);
  // U+0080 to U+009F in UTF-8: C2 80 to C2 9F.
  for (std::size_t at = sent.find('\xC2'); at != std::string::npos;
       at = sent.find('\xC2', at + 1)) {
    ASSERT_LT(at + 1, sent.size());
    const auto next = static_cast<uint8_t>(sent[at + 1]);
    EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << "a C1 control at " << at;
  }
  for (int byte = 0x80; byte <= 0x9F; ++byte) {
    EXPECT_EQ(fake.screen().at(byte - 0x80 + 1, 1).ch, door::kCp437ToUnicode[byte]);
  }
}

}  // namespace
