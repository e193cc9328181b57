// A door server for many boards: boards added with --add-board (the password typed, never
// shown, only its hash in boards.cfg), then callers sent over RLogin as inetd or systemd hands
// them over. A good board password plays the caller as "name@tag", so Ann of one board and Ann
// of another each get today's game; an unknown tag or a wrong password is refused with a
// message to the caller and a line in the log, and nothing is played.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

constexpr Ms kSlow(15000);

using test_support::read_file;

void AddBoard(const TempDir& data, const std::string& tag, const std::string& password) {
  PtyProcess add(test_support::door_process({"--data", data.path().string(), "--add-board", tag}));
  ASSERT_TRUE(add.wait_for_text("New password for board \"" + tag + "\":"));
  add.type(password + "\r");
  ASSERT_TRUE(add.wait_for_text("Once more:"));
  add.type(password + "\r");
  EXPECT_EQ(add.wait_for_exit(kSlow), 0);
  EXPECT_TRUE(add.wait_for_text("board \"" + tag + "\" added to boards.cfg"));
  EXPECT_EQ(add.output().find(password), std::string::npos) << add.output();
}

// One caller of a board, on a TCP connection that is the door's standard input.
std::unique_ptr<PtyProcess> Call(const TempDir& data, const std::string& password,
                                 const std::string& server_user) {
  ProcessSetup setup =
      test_support::door_process({"--inetd", "--rlogin", "--data", data.path().string()});
  setup.socket_fd = 0;
  setup.tcp = true;
  setup.separate_stderr = true;
  setup.utf8 = true;
  setup.answer_requests = true;
  auto caller = std::make_unique<PtyProcess>(setup);
  caller->type("\0"s + password + "\0"s + server_user + "\0ansi-bbs/38400\0"s);
  return caller;
}

// From the title through a game quit at once, then out of the door.
void PlayAGame(PtyProcess& caller) {
  ASSERT_TRUE(caller.wait_for_text("Press any key to continue", kSlow));
  ASSERT_TRUE(test_support::reach_menu(caller));
  ASSERT_TRUE(test_support::play_todays_game(caller));
  caller.type("q");
  EXPECT_EQ(caller.wait_for_exit(kSlow), 0) << caller.stderr_output();
}

class RloginE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_board_data(data_);
    AddBoard(data_, "BBS1", "first-board");
    AddBoard(data_, "Other", "second-board");
  }
  TempDir data_;
};

TEST_F(RloginE2E, AnnOfEachBoardPlaysUnderHerBoardsName) {
  const std::string boards = read_file(data_.path() / "boards.cfg");
  EXPECT_EQ(boards.find("board"), std::string::npos) << boards;  // no password in it
  EXPECT_EQ(boards.rfind("BBS1\t$argon2id$", 0), 0u) << boards;
  struct stat st {};
  ASSERT_EQ(::stat((data_.path() / "boards.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((data_.path() / "boards.cfg.lck").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::unique_ptr<PtyProcess> first = Call(data_, "first-board", "[bbs1]Ann");
  // The session starts with the one NUL that RLogin answers with.
  ASSERT_TRUE(first->wait_for_text("Press any key to continue", kSlow)) << first->stderr_output();
  EXPECT_EQ(first->output().substr(0, 1), "\0"s);
  PlayAGame(*first);
  std::unique_ptr<PtyProcess> second = Call(data_, "second-board", "[Other]Ann");
  PlayAGame(*second);

  const std::string log = read_file(data_.path() / "pnvlplay.dat");
  ASSERT_EQ(log.size(), 128u);
  EXPECT_EQ(log.substr(0, 9), "\x08"s + "Ann@BBS1");
  EXPECT_EQ(log.substr(64, 10), "\x09"s + "Ann@Other");

  // Ann of the first board again: her game of today is there, and the month's standings show
  // both Anns with their boards.
  std::unique_ptr<PtyProcess> again = Call(data_, "first-board", "[BBS1]Ann");
  ASSERT_TRUE(again->wait_for_text("Press any key to continue", kSlow));
  again->type(" ");
  ASSERT_TRUE(again->wait_for_text("(COMPLETED)"));
  // A board sent the caller and takes them back: the menu keeps the board's words.
  EXPECT_EQ(again->screen().text(24, 19, 23), "[Q]uit to BBS   [A]bout");
  again->type("m");
  EXPECT_TRUE(again->wait_for_text("Ann@BBS1"));
  EXPECT_TRUE(again->wait_for_text("Ann@Other"));
}

// A refusal does not tell which tags exist: an unknown tag costs the same hash check as a
// wrong password, and either verdict comes two seconds after the handshake, so a guess at a
// board's password takes that long whoever ends the connection.
TEST_F(RloginE2E, UnknownBoardOrWrongPasswordIsRefusedAlikeAndLogged) {
  struct Case {
    const char* password;
    const char* server_user;
    const char* logged;
  };
  const Case cases[] = {
      {"first-board", "[Nowhere]Ann", "refused: no such board tag in boards.cfg"},
      {"second-board", "[BBS1]Ann", "refused: wrong board password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server_user);
    const auto sent = std::chrono::steady_clock::now();
    std::unique_ptr<PtyProcess> caller = Call(data_, c.password, c.server_user);
    EXPECT_TRUE(caller->wait_for_text("This board may not send callers here", kSlow));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, Ms(2000));
    // Broken between words, not at the screen's edge.
    EXPECT_TRUE(caller->wait_for_text("Please tell its sysop."));
    EXPECT_EQ(caller->wait_for_exit(kSlow), 0);
    EXPECT_NE(caller->stderr_output().find(c.logged), std::string::npos) << caller->stderr_output();
    EXPECT_EQ(caller->stderr_output().find(c.password), std::string::npos)
        << caller->stderr_output();
  }
  EXPECT_FALSE(fs::exists(data_.path() / "pnvlplay.dat"));
}

// What a board sends as its caller's name cannot read as another board's caller: a name with
// "@" is refused, and blanks are tidied so no run of them pushes the tag out of the name column.
// A board with no "[tag]" in its RLogin door is told it is not set up for this game.
TEST_F(RloginE2E, NamesFromABoardNeverPoseAsAnotherBoardsCaller) {
  struct Case {
    std::string server_user;
    std::string told;    // to the caller; empty: the caller plays
    std::string logged;  // in the door's log, or the name played under
  };
  const Case cases[] = {
      {"[BBS1]Ann@Other" + std::string(12, ' ') + "z", "Your name holds \"@\"",
       "refused: the caller's name holds \"@\""},
      {"Ann", "This board is not set up to send callers to this game",
       "refused: the RLogin server user names no board tag"},
      {"[BBS1]  Ann     Lee ", "", "Ann Lee@BBS1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server_user);
    std::unique_ptr<PtyProcess> caller = Call(data_, "first-board", c.server_user);
    if (c.told.empty()) {
      PlayAGame(*caller);
      const std::string log = read_file(data_.path() / "pnvlplay.dat");
      EXPECT_EQ(log.substr(0, 1 + c.logged.size()),
                std::string(1, static_cast<char>(c.logged.size())) + c.logged);
      continue;
    }
    EXPECT_TRUE(caller->wait_for_text(c.told, kSlow));
    EXPECT_EQ(caller->wait_for_exit(kSlow), 0);
    EXPECT_NE(caller->stderr_output().find(c.logged), std::string::npos) << caller->stderr_output();
  }
}

TEST_F(RloginE2E, AConnectionThatIsNoRloginEndsWithALogLine) {
  ProcessSetup setup =
      test_support::door_process({"--inetd", "--rlogin", "--data", data_.path().string()});
  setup.socket_fd = 0;
  setup.tcp = true;
  setup.separate_stderr = true;
  PtyProcess caller(setup);
  caller.type("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(caller.wait_for_exit(kSlow), 2);
  EXPECT_NE(caller.stderr_output().find("not an RLogin connection"), std::string::npos)
      << caller.stderr_output();
}

}  // namespace
