// The one UTF-8 decoder: each row is bytes and what the character at their front is, chosen at
// the edges of every length's range and at each form the strict rules keep out.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using base::Utf8Status;

struct Case {
  std::string bytes;
  Utf8Status status;
  std::size_t length;
  char32_t code_point = 0;  // for a whole character
};

// The status by name, so a failing row reads as words.
std::string status_name(Utf8Status status) {
  constexpr const char* kNames[] = {"char", "incomplete", "invalid"};
  return kNames[static_cast<int>(status)];
}

TEST(Utf8, DecodesTheCharacterAtTheFrontByTheStrictRules) {
  const Case cases[] = {
      // Whole characters at the edges of each length, and only the first of several.
      {"A", Utf8Status::Char, 1, U'A'},
      {std::string(1, '\0'), Utf8Status::Char, 1, 0},
      {"\x7F", Utf8Status::Char, 1, 0x7F},
      {"\xC2\x80", Utf8Status::Char, 2, 0x80},
      {"\xC3\xA9!", Utf8Status::Char, 2, 0xE9},
      {"\xDF\xBF", Utf8Status::Char, 2, 0x7FF},
      {"\xE0\xA0\x80", Utf8Status::Char, 3, 0x800},
      {"\xE2\x94\x80\xE2", Utf8Status::Char, 3, 0x2500},
      {"\xED\x9F\xBF", Utf8Status::Char, 3, 0xD7FF},
      {"\xEE\x80\x80", Utf8Status::Char, 3, 0xE000},
      {"\xEF\xBF\xBF", Utf8Status::Char, 3, 0xFFFF},
      {"\xF0\x90\x80\x80", Utf8Status::Char, 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", Utf8Status::Char, 4, 0x10FFFF},
      // More to come.
      {"", Utf8Status::Incomplete, 0},
      {"\xC3", Utf8Status::Incomplete, 1},
      {"\xE2\x94", Utf8Status::Incomplete, 2},
      {"\xF0\x9F\x98", Utf8Status::Incomplete, 3},
      // Lead bytes that start nothing.
      {"\x80", Utf8Status::Invalid, 1},
      {"\xBF\x80", Utf8Status::Invalid, 1},
      {"\xC0\x80", Utf8Status::Invalid, 1},
      {"\xC1\xBF", Utf8Status::Invalid, 1},
      {"\xF5\x80\x80\x80", Utf8Status::Invalid, 1},
      {"\xFF", Utf8Status::Invalid, 1},
      // Overlong forms, surrogates and past U+10FFFF, refused at the second byte.
      {"\xE0\x80\x80", Utf8Status::Invalid, 1},
      {"\xE0\x9F\xBF", Utf8Status::Invalid, 1},
      {"\xED\xA0\x80", Utf8Status::Invalid, 1},
      {"\xED\xBF\xBF", Utf8Status::Invalid, 1},
      {"\xF0\x8F\xBF\xBF", Utf8Status::Invalid, 1},
      {"\xF4\x90\x80\x80", Utf8Status::Invalid, 1},
      // Broken off: left out up to the byte that cannot continue it.
      {"\xC3"
       "A",
       Utf8Status::Invalid, 1},
      {"\xE2\x94"
       "A",
       Utf8Status::Invalid, 2},
      {"\xF0\x9F\x98\xC3\xA9", Utf8Status::Invalid, 3},
      {"\xE2\xC3\xA9", Utf8Status::Invalid, 1},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char b : c.bytes) shown += std::to_string(static_cast<unsigned char>(b)) + " ";
    SCOPED_TRACE(shown);
    const base::Utf8Decoded got = base::decode_utf8(c.bytes);
    EXPECT_EQ(status_name(got.status), status_name(c.status));
    EXPECT_EQ(got.length, c.length);
    if (c.status == Utf8Status::Char) {
      EXPECT_EQ(static_cast<uint32_t>(got.code_point), static_cast<uint32_t>(c.code_point));
    }
  }
}

}  // namespace
