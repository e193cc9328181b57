// A table of texts and what a conversion makes of each (escaping for a file or a log line, a
// character-set conversion), checked row by row. Header only, for the tests of every layer.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace test_support {

struct TextCase {
  std::string in;
  std::string want;
};

// `convert` of each case's text gives the wanted text; a failure names the input.
template <class Convert>
void expect_conversions(std::span<const TextCase> cases, Convert convert) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(convert(c.in), c.want);
  }
}

}  // namespace test_support
