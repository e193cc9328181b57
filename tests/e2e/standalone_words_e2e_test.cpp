// The door's own server with no board in front (--inetd here, a caller's TCP connection on
// standard input, as systemd hands it over): what the caller reads says what is true. The
// welcome after signing in stays long enough to be read, the menu offers "[Q]uit" (there is
// no board to quit to), Q says goodbye before the line closes, and the limits' messages say
// "Goodbye" rather than "Returning To BBS..." (at the sign-in, that the time to sign in ran out).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

// Signing up hashes a password with Argon2id: allow for a loaded machine.
constexpr Ms kSlow(15000);

// One caller on a TCP connection that is the door's standard input; a client that agrees to
// the door's telnet offer (ECHO, SGA).
std::unique_ptr<PtyProcess> Call(
    const TempDir& data, std::vector<std::string> extra = {},
    std::vector<std::string> env = test_support::fake_time_env(test_support::kTestNow)) {
  std::vector<std::string> args = {"--inetd", "--data", data.path().string()};
  args.insert(args.end(), extra.begin(), extra.end());
  ProcessSetup setup = test_support::door_process(std::move(args), {}, std::move(env));
  setup.socket_fd = 0;
  setup.tcp = true;
  setup.separate_stderr = true;
  auto caller = std::make_unique<PtyProcess>(setup);
  caller->type("\xFF\xFD\x01\xFF\xFD\x03");
  return caller;
}

class StandaloneWords : public ::testing::Test {
 protected:
  StandaloneWords() { test_support::write_board_data(data_); }
  TempDir data_;
};

TEST_F(StandaloneWords, WelcomeShowsTheMenuSaysQuitAndQSaysGoodbye) {
  std::unique_ptr<PtyProcess> cy = Call(data_);
  ASSERT_TRUE(test_support::take_steps(*cy,
                                       {{"", "Name or handle:"},
                                        {"Cy\r", "New password:"},
                                        {"cy-secret\r", "Once more:"},
                                        {"cy-secret\r", "Account made. Welcome, Cy!"},
                                        {"", "Press any key to continue"}},
                                       kSlow));
  ASSERT_TRUE(test_support::reach_menu(*cy));
  EXPECT_EQ(cy->screen().text(24, 19, 23), "[Q]uit          [A]bout");
  EXPECT_EQ(cy->screen_text().find("to BBS"), std::string::npos) << cy->screen_text();
  cy->type("q");
  EXPECT_TRUE(cy->wait_for_text("Thanks for playing, Cy. Goodbye!"));
  EXPECT_EQ(cy->wait_for_exit(kSlow), 0) << cy->stderr_output();

  // Back again: the welcome shows before the title.
  std::unique_ptr<PtyProcess> again = Call(data_);
  ASSERT_TRUE(test_support::take_steps(*again,
                                       {{"", "Name or handle:"},
                                        {"cy\r", "Password:"},
                                        {"cy-secret\r", "Welcome back, Cy!"},
                                        {"", "Press any key to continue"}},
                                       kSlow));
  // A caller who hangs up: the sysop's line says so, with no board to return to.
  again->hang_up();
  EXPECT_EQ(again->wait_for_exit(kSlow), 0);
  EXPECT_NE(again->stderr_output().find("Caller Dropped Carrier.  Goodbye."), std::string::npos)
      << again->stderr_output();
  EXPECT_EQ(again->stderr_output().find("BBS"), std::string::npos) << again->stderr_output();
}

// A minute's time limit on a clock running ten times fast: six seconds of the test's.
TEST_F(StandaloneWords, TheLimitsSayGoodbyeAndTheSignInSaysItsTimeRanOut) {
  const std::vector<std::string> fast = test_support::fast_time_env();
  std::unique_ptr<PtyProcess> waiting = Call(data_, {"--time-limit", "1"}, fast);
  std::unique_ptr<PtyProcess> playing = Call(data_, {"--time-limit", "1"}, fast);
  ASSERT_TRUE(waiting->wait_for_text("Name or handle:", kSlow));
  ASSERT_TRUE(test_support::take_steps(*playing,
                                       {{"", "Name or handle:"},
                                        {"Dee\r", "New password:"},
                                        {"dee-secret\r", "Once more:"},
                                        {"dee-secret\r", "Press any key to continue"},
                                        {" ", "Your choice:"}},
                                       kSlow));

  EXPECT_TRUE(waiting->wait_for_text("The Time To Sign In Has Run Out.  Goodbye.", kSlow));
  EXPECT_EQ(waiting->wait_for_exit(kSlow), 0);
  EXPECT_TRUE(playing->wait_for_text("Your Time Has Expired.  Goodbye.", kSlow));
  EXPECT_EQ(playing->wait_for_exit(kSlow), 0);
  for (PtyProcess* p : {waiting.get(), playing.get()}) {
    EXPECT_EQ(p->screen_text().find("BBS"), std::string::npos) << p->screen_text();
  }
}

}  // namespace
