// Tables of command lines for the tests of the door's and the program's option parsers: each
// case is the arguments and what they must give, a summary of the fields set or the one-line
// error. Header only: the start-up and maintenance tests use it without linking the door.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <variant>
#include <vector>

namespace test_support {

struct CommandLineCase {
  std::vector<std::string> args;
  std::string expected;
};

// The arguments as one line for a trace: each in brackets, so empty and spaced ones show.
inline std::string bracketed(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

// Each case's arguments are refused with the expected message, which is one line, or when not
// `refused`, accepted with `summary` of what `parse` gave as the expected text. `parse` returns
// a variant of the parsed options and an error with a `message`.
template <class Parsed, class Parse, class Summary>
void expect_outcomes(std::span<const CommandLineCase> cases, bool refused, Parse parse,
                     Summary summary) {
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(bracketed(c.args));
    const auto result = parse(c.args);
    const auto* parsed = std::get_if<Parsed>(&result);
    if (parsed == nullptr) {
      const std::string& message = std::get<1>(result).message;
      if (refused) {
        EXPECT_EQ(message, c.expected);
      } else {
        ADD_FAILURE() << "unexpected error: " << message;
      }
      EXPECT_EQ(message.find('\n'), std::string::npos);
    } else if (refused) {
      ADD_FAILURE() << "accepted as " << summary(*parsed);
    } else {
      EXPECT_EQ(summary(*parsed), c.expected);
    }
  }
}

template <class Parsed, class Parse, class Summary>
void expect_accepted(std::span<const CommandLineCase> cases, Parse parse, Summary summary) {
  expect_outcomes<Parsed>(cases, false, parse, summary);
}

template <class Parsed, class Parse, class Summary>
void expect_refused(std::span<const CommandLineCase> cases, Parse parse, Summary summary) {
  expect_outcomes<Parsed>(cases, true, parse, summary);
}

}  // namespace test_support
