// The server with no board in front: `pinvale --serve` on loopback with real telnet clients on
// ptys. Callers make accounts, play at the same time, come back with a wrong and then the right
// password; each game is saved under its caller's name; the accounts file keeps only hashes and
// is private; --max-callers turns the extra caller away; --reset-password gives a new password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

// Signing up hashes a password with Argon2id: allow for a loaded machine.
constexpr Ms kSlow(15000);

using test_support::read_file;

// The server, started on a port the system picks.
class Server : public test_support::ListeningServer {
 public:
  Server(const TempDir& data, std::vector<std::string> extra = {},
         std::vector<std::string> env = test_support::fake_time_env(test_support::kTestNow))
      : ListeningServer(data, with_serve(std::move(extra)), std::move(env)),
        port_(ListeningServer::port()) {}
  const std::string& port() const { return port_; }
  const std::string& log() { return process().stderr_output(); }
  // Reads the server's log until it holds `text`; false when it has not come in time.
  bool wait_for_log(const std::string& text, Ms timeout = kSlow) {
    return log_shows(text, timeout);
  }
  // The door process of the caller who connected last, as the log names it.
  std::string last_door_process() {
    const std::size_t at = log().rfind("(door process ");
    if (at == std::string::npos) return {};
    return log().substr(at + 14, log().find(')', at) - at - 14);
  }

 private:
  static std::vector<std::string> with_serve(std::vector<std::string> extra) {
    extra.insert(extra.begin(), {"--serve", "127.0.0.1:0"});
    return extra;
  }
  std::string port_;
};

// A caller: Debian's telnet client on a UTF-8 terminal that answers what terminals answer.
std::unique_ptr<PtyProcess> Telnet(const Server& server) {
  ProcessSetup setup;
  setup.program = "/usr/bin/telnet";
  setup.args = {"127.0.0.1", server.port()};
  setup.utf8 = true;
  setup.answer_requests = true;
  return std::make_unique<PtyProcess>(setup);
}

// A new account: the name, the password twice, and the title follows.
::testing::AssertionResult sign_up(PtyProcess& caller, const std::string& name,
                                   const std::string& password) {
  return test_support::take_steps(caller,
                                  {{"", "Name or handle:"},
                                   {name + "\r", "New password:"},
                                   {password + "\r", "Once more:"},
                                   {password + "\r", "Press any key to continue"}},
                                  kSlow);
}

// The name at its prompt, then each password at the prompt for it.
::testing::AssertionResult sign_in(PtyProcess& caller, const std::string& name,
                                   const std::vector<std::string>& passwords) {
  std::vector<test_support::Step> steps = {{"", "Name or handle:"}, {name + "\r", "Password:"}};
  for (std::size_t i = 0; i + 1 < passwords.size(); ++i) {
    steps.push_back({passwords[i] + "\r", "Password:"});
  }
  if (::testing::AssertionResult asked = test_support::take_steps(caller, steps, kSlow); !asked) {
    return asked;
  }
  caller.type(passwords.back() + "\r");
  return ::testing::AssertionSuccess();
}

// A caller at the password prompt for `name`.
::testing::AssertionResult at_password(PtyProcess& caller, const std::string& name) {
  return test_support::take_steps(caller, {{"", "Name or handle:"}, {name + "\r", "Password:"}},
                                  kSlow);
}

// From the title through a game quit at once, back to the menu.
void PlayOneGame(PtyProcess& caller) {
  ASSERT_TRUE(caller.wait_for_text("Press any key to continue", kSlow));
  // The title's frame in UTF-8: the terminal said it draws that.
  EXPECT_EQ(caller.screen().text(20, 10, 1), "\u2554");
  ASSERT_TRUE(test_support::reach_menu(caller));
  ASSERT_TRUE(test_support::play_todays_game(caller));
}

void HangUpFromTheMenu(PtyProcess& caller) {
  caller.type("q");
  EXPECT_TRUE(caller.wait_for_text("Connection closed by foreign host.", kSlow));
  caller.wait_for_exit(kSlow);
}

// A board's data directory for the server.
class ServeE2E : public ::testing::Test {
 protected:
  ServeE2E() { test_support::write_board_data(data_); }
  TempDir data_;
};

TEST_F(ServeE2E, CallersMakeAccountsPlayAtOnceAndComeBack) {
  Server server(data_);
  ASSERT_FALSE(server.port().empty());

  // Two callers at once, each with a new account.
  // (A terminal answers the door's question about its character set only while the test reads
  // it, within a second: each caller signs up as soon as it has called.)
  std::unique_ptr<PtyProcess> ann = Telnet(server);
  ASSERT_TRUE(sign_up(*ann, "Ann", "ann-secret"));
  std::unique_ptr<PtyProcess> bob = Telnet(server);
  ASSERT_TRUE(sign_up(*bob, "Bob", "bob-secret"));
  PlayOneGame(*ann);
  PlayOneGame(*bob);
  HangUpFromTheMenu(*ann);
  HangUpFromTheMenu(*bob);

  const std::string log = read_file(data_.path() / "pnvlplay.dat");
  EXPECT_EQ(log.size(), 128u);
  EXPECT_NE(log.find("Ann"), std::string::npos);
  EXPECT_NE(log.find("Bob"), std::string::npos);

  // The accounts file: private, and no password in it.
  struct stat st {};
  ASSERT_EQ(::stat((data_.path() / "pnvlacct.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Its lock file too: nobody else may hold a lock on it and so hold every sign-up back.
  ASSERT_EQ(::stat((data_.path() / "pnvlacct.dat.lck").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string accounts = read_file(data_.path() / "pnvlacct.dat");
  EXPECT_EQ(accounts.find("secret"), std::string::npos) << accounts;
  EXPECT_NE(accounts.find("Ann\t$argon2id$"), std::string::npos) << accounts;

  // Ann again, with her name in other letters: a wrong password first, then hers. Her game of
  // today is there.
  std::unique_ptr<PtyProcess> again = Telnet(server);
  ASSERT_TRUE(sign_in(*again, "ANN", {"bob-secret"}));
  ASSERT_TRUE(again->wait_for_text("Wrong password.", kSlow));
  again->type("ann-secret\r");
  // Signed in: the title follows at once.
  ASSERT_TRUE(again->wait_for_text("Press any key to continue", kSlow));
  again->type(" ");
  ASSERT_TRUE(again->wait_for_text("(COMPLETED)"));
  HangUpFromTheMenu(*again);
  EXPECT_EQ(read_file(data_.path() / "pnvlplay.dat").size(), 128u);
}

TEST_F(ServeE2E, ThreeWrongPasswordsCloseTheConnection) {
  Server server(data_);
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> ann = Telnet(server);
  ASSERT_TRUE(sign_up(*ann, "Ann", "ann-secret"));
  ann->hang_up();
  ann->wait_for_exit(kSlow);

  std::unique_ptr<PtyProcess> guesser = Telnet(server);
  ASSERT_TRUE(sign_in(*guesser, "Ann", {"guess-1", "guess-2", "guess-3"}));
  EXPECT_TRUE(guesser->wait_for_text("Too many wrong passwords. Goodbye.", Ms(30000)));
  EXPECT_TRUE(guesser->wait_for_text("Connection closed by foreign host.", kSlow));
  guesser->wait_for_exit(kSlow);
  EXPECT_FALSE(fs::exists(data_.path() / "pnvlplay.dat"));
}

// Connections guessing one name at once take turns: each verdict waits for the lock the one
// before it set (1 s, then 2 s), however many connections wait.
TEST_F(ServeE2E, GuessesAtOneNameFromManyConnectionsWaitForItsLock) {
  Server server(data_);
  ASSERT_FALSE(server.port().empty());
  {
    std::unique_ptr<PtyProcess> ann = Telnet(server);
    ASSERT_TRUE(sign_up(*ann, "Ann", "ann-secret"));
  }
  std::vector<std::unique_ptr<PtyProcess>> guessers;
  for (int i = 0; i < 3; ++i) {
    guessers.push_back(Telnet(server));
    ASSERT_TRUE(at_password(*guessers.back(), "Ann"));
  }
  for (std::size_t i = 0; i < guessers.size(); ++i) {
    guessers[i]->type("guess-" + std::to_string(i) + "\r");
  }

  // When each caller is told "Wrong password.", looking at each in turn.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::optional<Ms>> told(guessers.size());
  while (std::chrono::steady_clock::now() - start < Ms(30000) &&
         std::count(told.begin(), told.end(), std::nullopt) > 0) {
    for (std::size_t i = 0; i < guessers.size(); ++i) {
      if (told[i]) continue;
      guessers[i]->pump(Ms(5));
      if (guessers[i]->screen_text().find("Wrong password.") != std::string::npos) {
        told[i] = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
      }
    }
  }
  std::vector<Ms> times;
  for (const auto& t : told) {
    ASSERT_TRUE(t) << "a guess had no verdict";
    times.push_back(*t);
  }
  std::sort(times.begin(), times.end());
  EXPECT_GE(times[1] - times[0], Ms(950));
  EXPECT_GE(times[2] - times[1], Ms(1950));
  EXPECT_NE(read_file(data_.path() / "pnvlacct.dat").find("\t3\t"), std::string::npos)
      << read_file(data_.path() / "pnvlacct.dat");
}

// A wrong password's lock runs to the millisecond: one given at 12:00:00.900 locks the name
// until 12:00:01.900, not to the next whole second. The test holds the door's wall clock.
TEST_F(ServeE2E, AWrongPasswordsLockRunsToTheMillisecond) {
  const fs::path clock_file = data_.path() / "clock";
  const auto set_clock = [&](const char* when) { std::ofstream(clock_file) << when << "\n"; };
  set_clock("2025-09-13 12:00:00.900");
  std::vector<std::string> env = test_support::moved_time_env(clock_file);
  env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");  // pauses and limits keep the real time
  Server server(data_, {}, env);
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> ann = Telnet(server);
  ASSERT_TRUE(sign_up(*ann, "Ann", "ann-secret"));
  std::unique_ptr<PtyProcess> first = Telnet(server);
  std::unique_ptr<PtyProcess> second = Telnet(server);
  ASSERT_TRUE(at_password(*first, "Ann"));
  ASSERT_TRUE(at_password(*second, "Ann"));

  first->type("guess-1\r");
  ASSERT_TRUE(first->wait_for_text("Wrong password.", kSlow));
  set_clock("2025-09-13 12:00:01.100");
  second->type("guess-2\r");
  ASSERT_TRUE(second->wait_for_text("one moment", kSlow));
  second->pump(Ms(1500));
  EXPECT_EQ(second->screen_text().find("Wrong password."), std::string::npos)
      << second->screen_text();
  set_clock("2025-09-13 12:00:01.950");
  EXPECT_TRUE(second->wait_for_text("Wrong password.", kSlow));
}

// Signing in is bounded: a caller who types a key now and then but never signs in is let go
// after two minutes (the door's clocks run twenty times fast here), not at the call's hour.
TEST_F(ServeE2E, ACallerWhoNeverSignsInIsLetGoAfterTwoMinutes) {
  std::vector<std::string> env =
      test_support::fake_time_env(std::string(test_support::kTestNow) + " x20");
  env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=0");
  Server server(data_, {}, env);
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> caller = Telnet(server);
  ASSERT_TRUE(caller->wait_for_text("Name or handle:", kSlow));
  // A key every ten seconds of the door's time keeps the idle limit away. Two minutes are six
  // seconds here; the call's hour would be three minutes.
  const auto start = std::chrono::steady_clock::now();
  while (!server.wait_for_log(" ended (exit 0)", Ms(10)) &&
         std::chrono::steady_clock::now() - start < Ms(30000)) {
    caller->type("a");
    caller->pump(Ms(500));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, Ms(30000)) << caller->screen_text();
  EXPECT_TRUE(caller->wait_for_text("Connection closed by foreign host."));
  EXPECT_FALSE(fs::exists(data_.path() / "pnvlacct.dat"));
}

// A UTF-8 caller's name is kept in the game's letters (CP437): "Chloé" is "Chlo" and 0x82. A
// character CP437 has no letter for is refused with a word, and the name asked again.
TEST_F(ServeE2E, NamesTypedOnAUtf8TerminalAreKeptInTheGamesLetters) {
  Server server(data_);
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> caller = Telnet(server);
  ASSERT_TRUE(test_support::take_steps(
      *caller,
      {{"", "Name or handle:"},
       {"Zo\xc3\xab\xe2\x82\xac\r", "That name has a character the game cannot show"},
       {"Chlo\xc3\xa9\r", "Chlo\xc3\xa9 is new here."},
       {"chloe-secret\r", "Once more:"},
       {"chloe-secret\r", "Press any key to continue"}},
      kSlow));
  const std::string accounts = read_file(data_.path() / "pnvlacct.dat");
  EXPECT_EQ(accounts.rfind("Chlo\x82\t$argon2id$", 0), 0u) << accounts;
}

// A new name is made without stray blanks, so " Ann" cannot list as a second "Ann"; an account
// made before with a leading blank still signs in as it was typed.
TEST_F(ServeE2E, ANewNameLosesItsStrayBlanksAndAnOldOneStillSignsIn) {
  data_.write("pnvlacct.dat", " Bob\t$argon2id$v=19$m=65536,t=2,p=1$old\n");
  Server server(data_);
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> bob = Telnet(server);
  ASSERT_TRUE(at_password(*bob, " Bob"));
  bob->hang_up();
  bob->wait_for_exit(kSlow);

  std::unique_ptr<PtyProcess> ann = Telnet(server);
  ASSERT_TRUE(test_support::take_steps(
      *ann, {{"", "Name or handle:"}, {" Ann\r", "Ann is new here."}}, kSlow));
  EXPECT_EQ(ann->screen_text().find(" Ann is new"), std::string::npos) << ann->screen_text();
  ASSERT_TRUE(test_support::take_steps(
      *ann, {{"ann-secret\r", "Once more:"}, {"ann-secret\r", "Press any key to continue"}},
      kSlow));
  const std::string accounts = read_file(data_.path() / "pnvlacct.dat");
  EXPECT_NE(accounts.find("\nAnn\t$argon2id$"), std::string::npos) << accounts;
  EXPECT_EQ(accounts.find(" Ann"), std::string::npos) << accounts;
}

TEST_F(ServeE2E, MaxCallersTurnsTheNextOneAwayUntilALineIsFree) {
  Server server(data_, {"--max-callers", "1"});
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> first = Telnet(server);
  ASSERT_TRUE(first->wait_for_text("Name or handle:", kSlow));
  std::unique_ptr<PtyProcess> second = Telnet(server);
  EXPECT_TRUE(second->wait_for_text("Every line is busy right now", kSlow));
  second->wait_for_exit(kSlow);
  server.process().pump(Ms(300));
  EXPECT_NE(server.process().stderr_output().find("turned away"), std::string::npos)
      << server.process().stderr_output();

  // Once the first caller has gone (and been reaped), the line is free again.
  first->hang_up();
  first->wait_for_exit(kSlow);
  for (int i = 0; i < 100; ++i) {
    if (server.process().stderr_output().find(" ended (exit 0)") != std::string::npos) break;
    server.process().pump(Ms(100));
  }
  EXPECT_NE(server.process().stderr_output().find(" ended (exit 0)"), std::string::npos)
      << server.process().stderr_output();
  std::unique_ptr<PtyProcess> third = Telnet(server);
  EXPECT_TRUE(third->wait_for_text("Name or handle:", kSlow));
}

// Ctrl-C in the terminal the server runs in reaches the whole foreground process group: the
// listener stops, and a call in the middle of a game goes on to its end and saves it.
TEST_F(ServeE2E, CtrlCInTheServersTerminalStopsOnlyTheListening) {
  Server server(data_);
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> ann = Telnet(server);
  ASSERT_TRUE(sign_up(*ann, "Ann", "ann-secret"));
  ASSERT_TRUE(test_support::reach_menu(*ann));
  ASSERT_TRUE(test_support::start_todays_game(*ann));

  server.process().type("\x03");
  EXPECT_EQ(server.process().wait_for_exit(kSlow), 0) << server.log();
  EXPECT_NE(server.log().find("stopped listening"), std::string::npos) << server.log();

  ASSERT_TRUE(test_support::quit_game(*ann)) << server.log();
  ann->type(" ");
  ASSERT_TRUE(ann->wait_for_text("(COMPLETED)"));
  HangUpFromTheMenu(*ann);
  EXPECT_EQ(read_file(data_.path() / "pnvlplay.dat").size(), 64u);
  EXPECT_TRUE(test_support::journal_files(data_.path()).empty());
}

// A caller who hangs up while the door pauses on a message frees the line at once, and the
// server's log says which door process lost its caller.
TEST_F(ServeE2E, ACallerWhoHangsUpDuringAPauseFreesTheLineAtOnce) {
  Server server(data_, {"--max-callers", "1"});
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> ann = Telnet(server);
  ASSERT_TRUE(sign_up(*ann, "Ann", "ann-secret"));
  ASSERT_TRUE(test_support::reach_menu(*ann));
  // September has no 31st: the refusal stays on the screen for two seconds.
  ASSERT_TRUE(test_support::take_steps(
      *ann, {{"V", "Enter day to view"}, {"31\r", "Invalid day for this month!"}}));
  ASSERT_TRUE(server.wait_for_log("connected (door process "));
  const std::string door_process = server.last_door_process();
  const auto hung_up = std::chrono::steady_clock::now();
  ann->hang_up();
  ASSERT_TRUE(server.wait_for_log("door process " + door_process + " ended (exit 0)"))
      << server.log();
  EXPECT_LT(std::chrono::steady_clock::now() - hung_up, Ms(1500));
  EXPECT_NE(
      server.log().find("pinvale: door process " + door_process + ": Caller Dropped Carrier."),
      std::string::npos)
      << server.log();
  std::unique_ptr<PtyProcess> bob = Telnet(server);
  EXPECT_TRUE(bob->wait_for_text("Name or handle:", kSlow));
}

TEST_F(ServeE2E, ResetPasswordAsksTwiceAndShowsNothingSecret) {
  data_.write("pnvlacct.dat", "Ann\t$argon2id$v=19$m=65536,t=2,p=1$old\t2\t99\n");
  PtyProcess reset(
      test_support::door_process({"--data", data_.path().string(), "--reset-password", "ann"}));
  ASSERT_TRUE(reset.wait_for_text("New password for \"Ann\":"));
  reset.type("fresh-one\r");
  ASSERT_TRUE(reset.wait_for_text("Once more:"));
  reset.type("fresh-one\r");
  EXPECT_EQ(reset.wait_for_exit(kSlow), 0);
  EXPECT_TRUE(reset.wait_for_text("new password set for \"Ann\""));
  EXPECT_EQ(reset.output().find("fresh"), std::string::npos) << reset.output();
  const std::string accounts = read_file(data_.path() / "pnvlacct.dat");
  EXPECT_EQ(accounts.rfind("Ann\t$argon2id$", 0), 0u) << accounts;
  EXPECT_EQ(accounts.find("$old"), std::string::npos) << accounts;
  EXPECT_EQ(accounts.find("\t2\t99"), std::string::npos) << accounts;

  // The new password lets Ann in.
  Server server(data_);
  ASSERT_FALSE(server.port().empty());
  std::unique_ptr<PtyProcess> ann = Telnet(server);
  ASSERT_TRUE(sign_in(*ann, "Ann", {"fresh-one"}));
  EXPECT_TRUE(ann->wait_for_text("Press any key to continue", kSlow));
}

// From a script the password comes as one line on a pipe: nothing is asked, and stderr says
// only what was done.
TEST_F(ServeE2E, ResetPasswordFromAPipeAsksNothing) {
  data_.write("pnvlacct.dat", "Ann\t$argon2id$v=19$m=65536,t=2,p=1$old\t0\t0\n");
  ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {"-c", "printf 'piped-one\\n' | \"$0\" --data \"$1\" --reset-password ann",
                PINVALE_BINARY, data_.path().string()};
  setup.separate_stderr = true;
  PtyProcess reset(setup);
  EXPECT_EQ(reset.wait_for_exit(kSlow), 0) << reset.stderr_output();
  EXPECT_EQ(reset.stderr_output(), "pinvale: new password set for \"Ann\"\n");
  EXPECT_EQ(read_file(data_.path() / "pnvlacct.dat").find("$old"), std::string::npos);
}

// What inetd and systemd (Accept=yes) do: the caller's TCP connection is standard input.
TEST_F(ServeE2E, InetdCallerOnStandardInputSignsInAndPlays) {
  ProcessSetup setup = test_support::door_process({"--inetd", "--data", data_.path().string()});
  setup.socket_fd = 0;
  setup.tcp = true;
  setup.separate_stderr = true;
  PtyProcess p(setup);
  // A client that takes part in telnet: it agrees to what the door offers (ECHO, SGA).
  p.type("\xFF\xFD\x01\xFF\xFD\x03");
  ASSERT_TRUE(sign_up(p, "Cy", "cy-secret"));
  ASSERT_TRUE(test_support::reach_menu(p));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(kSlow), 0) << p.stderr_output();
  // Nobody answered the probe: CP437, and the offer of ECHO and SGA came first.
  EXPECT_EQ(p.output().rfind("\xFF\xFB\x01\xFF\xFB\x03", 0), 0u);
  EXPECT_NE(read_file(data_.path() / "pnvlacct.dat").find("Cy\t$argon2id$"), std::string::npos);
}

TEST_F(ServeE2E, InetdWithNoCallerOnStandardInputSaysSo) {
  ProcessSetup setup = test_support::door_process({"--inetd", "--data", data_.path().string()});
  setup.stdin_dev_null = true;
  setup.separate_stderr = true;
  PtyProcess p(setup);
  EXPECT_EQ(p.wait_for_exit(kSlow), 2);
  EXPECT_NE(p.stderr_output().find("--inetd: standard input is neither a socket nor a terminal"),
            std::string::npos)
      << p.stderr_output();
}

}  // namespace
