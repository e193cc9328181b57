// The built door's one command line as sysops type it: every command takes --data in every
// form, and a switch whose value was forgotten refuses the next switch as its value instead of
// writing a password file, a log or a data directory where the sysop did not look.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The door in `cwd` with a password line on a pipe as its standard input, as a script gives it.
Outcome run_with_password(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  std::vector<std::string> shell = {"-c", "printf 'correct-horse-9\\n' | exec \"$0\" \"$@\"",
                                    PINVALE_BINARY};
  shell.insert(shell.end(), args.begin(), args.end());
  test_support::ProcessSetup setup = test_support::door_process(shell, cwd);
  setup.program = "/bin/sh";
  setup.separate_stderr = true;
  PtyProcess p(setup);
  const int code = p.wait_for_exit(Ms(20000));
  std::string out = p.output();
  std::erase(out, '\r');
  return {code, out, p.stderr_output()};
}

TEST(CommandLineE2E, ALeagueCommandTakesDataAfterAnEqualsSignAsEveryCommandDoes) {
  TempDir root;
  const std::filesystem::path dir = root.path() / "d1";
  std::filesystem::create_directory(dir);
  const Outcome spaced = run_with_password({"--data", "d1", "--league-status"}, root.path());
  const Outcome joined = run_with_password({"--data=d1", "--league-status"}, root.path());
  EXPECT_EQ(joined.code, spaced.code) << joined.err;
  EXPECT_EQ(joined.out, spaced.out);
  EXPECT_EQ(joined.err, spaced.err);
  EXPECT_EQ(joined.out.rfind("Data directory: " + std::filesystem::canonical(dir).string(), 0), 0u)
      << joined.out;
}

TEST(CommandLineE2E, AForgottenValueIsRefusedAndNothingIsWritten) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--add-board", "--data", "d1"}, "pinvale: --add-board needs a board tag, not \"--data\""},
      {{"--reset-password", "--data", "d1"},
       "pinvale: --reset-password needs a name, not \"--data\""},
      {{"--log", "--verify", "--data", "d1", "--verify"},
       "pinvale: --log needs a path, not \"--verify\""},
      {{"--contact", "--verify", "--data", "d1"},
       "pinvale: --contact needs a text, not \"--verify\""},
      {{"--data", "--repair", "-L"}, "pinvale: --data needs a directory, not \"--repair\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    TempDir root;
    std::filesystem::create_directory(root.path() / "d1");
    const Outcome got = run_with_password(c.args, root.path());
    EXPECT_EQ(got.code, 2) << got.err;
    EXPECT_EQ(got.err.substr(0, got.err.find('\n')), c.message) << got.err;
    EXPECT_EQ(root.entries(), std::vector<std::string>{"d1"});
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "d1"));
  }
}

}  // namespace
