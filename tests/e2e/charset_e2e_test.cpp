// --charset auto on a real pty: the door asks the caller's terminal, and the title comes out in
// the set the terminal draws, whether it answers as UTF-8, as CP437, or not at all. A board's
// DOORDROP.INI that names the set is taken at its word, with nothing asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

constexpr const char* kCursorRequest = "\x1b[6n";

struct CharsetCase {
  const char* label;
  bool utf8_screen;
  bool answers;
  const char* drop_name;
  const char* drop_text;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.label; }

class CharsetE2E : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetE2E, TitleIsDrawnInTheSetTheTerminalShows) {
  const CharsetCase& c = GetParam();
  TempDir data;
  test_support::write_board_data(data);
  data.write(c.drop_name, c.drop_text);

  ProcessSetup setup;
  setup.program = PINVALE_BINARY;
  setup.args = {"-D", (data.path() / c.drop_name).string(), "--charset", "auto"};
  setup.cwd = data.path();
  setup.env = test_support::fake_time_env("2025-09-13 12:00:00");
  setup.separate_stderr = true;
  setup.utf8 = c.utf8_screen;
  setup.answer_requests = c.answers;
  PtyProcess p(setup);

  ASSERT_TRUE(p.wait_for_text("Press any key to continue", Ms(10000))) << p.stderr_output();
  const bool asked = std::string(c.drop_name) != "doordrop.ini";
  EXPECT_EQ(p.output().find(kCursorRequest) != std::string::npos, asked);
  // The title's double frame: right only when the door sends what this terminal draws.
  EXPECT_EQ(p.screen().text(20, 10, 2), "\u2554\u2550");
  EXPECT_EQ(p.screen().text(20, 11, 1), "\u2551");
  EXPECT_EQ(p.screen().row(1).find("\u00e9"), std::string::npos);  // the probe is gone

  // The answer was no key: the title still waits for one.
  p.pump(Ms(300));
  EXPECT_TRUE(p.wait_for_text("Press any key to continue", Ms(100)));
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("Your choice:"));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0) << p.stderr_output();
}

constexpr const char* kDoor32 =
    "0\r\n-1\r\n38400\r\nTest BBS\r\n1\r\nReal Name\r\nAnn\r\n10\r\n60\r\n1\r\n1\r\n";

INSTANTIATE_TEST_SUITE_P(
    Terminals, CharsetE2E,
    testing::Values(CharsetCase{"Utf8Terminal", true, true, "door32.sys", kDoor32},
                    CharsetCase{"Cp437Terminal", false, true, "door32.sys", kDoor32},
                    CharsetCase{"SilentTerminalGetsCp437", false, false, "door32.sys", kDoor32},
                    CharsetCase{
                        "DropFileNamesUtf8", true, false, "doordrop.ini",
                        "[user]\r\nUSER_ALIAS=Ann\r\nCOMM_CHARSET=UTF-8\r\nTIME_LEFT=3600\r\n"}),
    [](const testing::TestParamInfo<CharsetCase>& param) {
      return std::string(param.param.label);
    });

}  // namespace
