// Text from a drop file, its path or the command line quoted in the built door's start-up error
// reaches the sysop's console with every byte a terminal could act on written as \xNN: an
// escape sequence planted in a drop file shows as text and does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

struct Case {
  const char* label;
  std::string drop_name;  // written in the drops directory, unless empty
  std::string drop_text;
  std::vector<std::string> args;  // "@" stands for the drops directory
  std::string expected;           // in the message, "@" as above
};

std::string with_dir(std::string text, const TempDir& dir) {
  const std::size_t at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, dir.path().string());
  return text;
}

TEST(ConsoleTextE2E, OutsideTextInStartUpErrorsHasItsControlBytesEscaped) {
  const std::string osc = "\x1b]0;owned\x07";
  const Case cases[] = {
      {"OSC in DOOR32.SYS's time left",
       "door32.sys",
       "2\r\n5\r\n38400\r\nTest BBS\r\n1\r\nReal Name\r\nAlias\r\n10\r\n" + osc + "\r\n1\r\n1\r\n",
       {"-D", "@/door32.sys"},
       "@/door32.sys, line 9: the time left \"\\x1b]0;owned\\x07\" is not a number"},
      {"CSI and a C1 byte in DOORDROP.INI",
       "doordrop.ini",
       "[DOOR]\r\nUSER_ALIAS=Tester\r\nTIME_LEFT=\x1b[2J\x9b"
       "2J\r\n",
       {"-D", "@/doordrop.ini"},
       "TIME_LEFT \"\\x1b[2J\\x9b2J\" is not a number"},
      {"escape in the drop file's path",
       "",
       "",
       {"-D", "@/\x1b[31mdoor32.sys"},
       "@/\\x1b[31mdoor32.sys"},
      {"escape on the command line", "", "", {"-N", "\x1b[2J"}, "-N: \"\\x1b[2J\" is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir data;
    TempDir drops;
    if (!c.drop_name.empty()) drops.write(c.drop_name, c.drop_text);
    ProcessSetup setup;
    setup.program = PINVALE_BINARY;
    for (const std::string& arg : c.args) setup.args.push_back(with_dir(arg, drops));
    setup.cwd = data.path();
    setup.env = test_support::fake_time_env("2025-09-13 12:00:00");
    setup.separate_stderr = true;
    PtyProcess p(setup);
    EXPECT_EQ(p.wait_for_exit(Ms(5000)), 2);
    const std::string& err = p.stderr_output();
    EXPECT_NE(err.find(with_dir(c.expected, drops)), std::string::npos) << err;
    for (const char ch : err) {
      const auto byte = static_cast<unsigned char>(ch);
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte < 0x7F))
          << "byte " << static_cast<int>(byte) << " reached the console:\n"
          << err;
    }
  }
}

}  // namespace
