// The bottom floor's text helpers: ASCII letter case only, the two kinds of blank, line splitting.
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/text_cases.h"

namespace {

using test_support::TextCase;

// The characters @, [, ` and { sit directly before and after the two ASCII letter ranges, so a
// range that is off by one would change them.
TEST(BaseText, LetterCaseChangesOnlyAsciiLetters) {
  // CP437 letters above 127 and every other byte stay as they are, whatever the locale.
  const TextCase lower[] = {{"DOOR32.SYS", "door32.sys"},
                            {"--Serve", "--serve"},
                            {"\x8e\x99 Zz@[`{", "\x8e\x99 zz@[`{"},
                            {"", ""}};
  test_support::expect_conversions(lower,
                                   [](const std::string& s) { return base::lower_ascii(s); });
  const TextCase upper[] = {{"com1:", "COM1:"}, {"\x84\x94 aZ", "\x84\x94 AZ"}};
  test_support::expect_conversions(upper,
                                   [](const std::string& s) { return base::upper_ascii(s); });
  EXPECT_TRUE(base::equal_ignoring_case("Ann@Board", "aNN@bOARD"));
  // A shared beginning is not enough; the lengths must match as well.
  EXPECT_FALSE(base::equal_ignoring_case("Ann", "Anne"));
  EXPECT_FALSE(base::equal_ignoring_case("\x84", "\x8e")) << "CP437 a-umlaut is not A-umlaut here";
}

TEST(BaseText, TwoKindsOfBlank) {
  // Only the ends are trimmed. Inner blanks stay, CR and LF are not trimmed, and a text of nothing
  // but blanks becomes empty.
  const TextCase trimmed[] = {
      {" \t name \t", "name"}, {"a b", "a b"}, {"\r\nx\r\n", "\r\nx\r\n"}, {"  ", ""}};
  test_support::expect_conversions(
      trimmed, [](const std::string& s) { return std::string(base::trim_spaces_and_tabs(s)); });
  // All six characters are white space, but only the first two are also a space or tab.
  for (const char c : std::string(" \t\r\n\v\f")) {
    EXPECT_TRUE(base::is_white_space(c)) << static_cast<int>(c);
    EXPECT_EQ(base::is_space_or_tab(c), c == ' ' || c == '\t') << static_cast<int>(c);
  }
  // Control bytes such as 0x1A and NUL are not blanks, although they print nothing.
  EXPECT_FALSE(base::is_white_space('\x1a'));
  EXPECT_FALSE(base::is_white_space('\0'));
}

TEST(BaseText, LinesSplitAtLineFeedsOnly) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(base::split_lines(""), Lines{});
  EXPECT_EQ(base::split_lines("a"), Lines{"a"});
  EXPECT_EQ(base::split_lines("a\n"), Lines{"a"}) << "no empty line after the last LF";
  // Four line feeds end four lines: "a" with its CR kept, an empty one, "b" and another empty one.
  EXPECT_EQ(base::split_lines("a\r\n\nb\n\n"), (Lines{"a\r", "", "b", ""}));
  // A lone line feed ends one empty line, while empty text has no lines at all.
  EXPECT_EQ(base::split_lines("\n"), Lines{""});
}

}  // namespace
