// A caller on a real TCP connection, handed to the door as a board hands over a telnet caller
// (DOOR32.SYS comm type 2 with the socket's number). The caller's client negotiates as telnet
// clients do; the screen must show the game and nothing of the negotiation, and arrows and
// Enter (CR NUL) must work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;

constexpr int kSocketFd = 7;

// Every 0xFF the door sends must start a telnet command a client consumes (here only refusals
// of what the client offered); anything else would show as a glyph on a CP437 screen.
::testing::AssertionResult OnlyTelnetCommandsUseByte255(const std::string& sent) {
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (static_cast<unsigned char>(sent[i]) != 0xFF) continue;
    if (i + 2 >= sent.size()) return ::testing::AssertionFailure() << "a cut IAC at " << i;
    const auto verb = static_cast<unsigned char>(sent[i + 1]);
    if (verb < 0xFB || verb > 0xFE) {
      return ::testing::AssertionFailure() << "IAC " << int{verb} << " at " << i;
    }
    i += 2;
  }
  return ::testing::AssertionSuccess();
}

TEST(TelnetTcpE2E, TelnetClientPlaysWithArrowsAndEnter) {
  test_support::TempDir dir;
  test_support::write_board_data(dir);
  dir.write("door32.sys",
            "2\r\n" + std::to_string(kSocketFd) +
                "\r\n115200\r\nTest BBS\r\n1\r\nTest User\r\nTelly\r\n10\r\n60\r\n1\r\n1\r\n");

  test_support::ProcessSetup setup =
      test_support::door_process({"-D", (dir.path() / "door32.sys").string()}, dir.path());
  setup.stdin_dev_null = true;
  setup.socket_fd = kSocketFd;
  setup.tcp = true;
  PtyProcess p(setup);

  // What a telnet client sends on connecting: it offers window size and terminal type, and asks
  // the server to echo and suppress go-ahead.
  p.type("\xFF\xFB\x1F\xFF\xFB\x18\xFF\xFD\x01\xFF\xFD\x03");
  ASSERT_TRUE(p.wait_for_text("Press any key to continue"));
  p.type("\r\n");  // a key through the title; the LF belongs to the same Enter
  ASSERT_TRUE(p.wait_for_text("Your choice:"));
  ASSERT_TRUE(test_support::start_todays_game(p));
  EXPECT_EQ(p.screen().text(38, 11, 1), "\u2588");  // the cursor starts on pin 5

  p.type("\x1b[A");  // up: from pin 5 to pin 8
  p.pump(PtyProcess::Ms(300));
  EXPECT_EQ(p.screen().text(34, 7, 1), "\u2588");
  EXPECT_NE(p.screen().text(38, 11, 1), "\u2588");

  p.type(std::string("\r\0", 2));  // Enter as telnet sends it: a miss into slot 1
  p.pump(PtyProcess::Ms(300));
  EXPECT_EQ(p.screen().at(65, 9).bg, 7);  // a card face now fills the first miss box
  EXPECT_EQ(p.screen().at(71, 9).fg, 8);  // the second box is still empty, dark grey

  ASSERT_TRUE(test_support::quit_game(p));
  p.type(" ");
  ASSERT_TRUE(p.wait_for_text("(COMPLETED)"));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0);

  EXPECT_TRUE(OnlyTelnetCommandsUseByte255(p.output()));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "pnvlplay.dat"), 64u);
}

}  // namespace
