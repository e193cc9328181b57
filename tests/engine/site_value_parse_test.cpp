// parse_site_value: the text of "strikes.cfg" read as one decimal integer.
#include <gtest/gtest.h>

#include "engine/site_value.h"

namespace engine {
namespace {

TEST(ParseSiteValue, Texts) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Leading blanks and line ends are skipped, and a blank, line end or 0x1A ends the number, so "1
  // 2" gives 1. Other trailing text makes the whole value 0, and so does a number outside int32_t,
  // which is not clamped.
  const Case kCases[] = {
      {"12345\r\n", 12345},
      {"  \r\n\t 42\r\n", 42},
      {"-7", -7},
      {"+5", 5},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"99999999999999999999", 0},
      {"0", 0},
      {"", 0},
      {"\r\n", 0},
      {"-", 0},
      {"abc", 0},
      {"12abc", 0},
      {"0x1F", 0},
      {"1 2", 1},
      {"77\x1a", 77},
      {"- 5", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_site_value(c.text), c.value);
  }
}

}  // namespace
}  // namespace engine
