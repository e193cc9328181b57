// The end-to-end harness itself, run against small shell scripts: the window size, typing,
// working directory and environment, stderr apart, a socket handed over as a descriptor, the
// screen's two decodings, fixed dates, and the kill after a deadline.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "tests/support/files/read_only_dir.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::ProcessSetup;
using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

// Gives the tests a setup that runs a script through /bin/sh. Each test first adjusts fields such
// as cwd, env or socket_fd, then constructs a PtyProcess from the setup, waits for text, types
// replies and checks the exit code and the captured streams.
ProcessSetup shell(const std::string& script) {
  ProcessSetup setup;
  setup.program = "/bin/sh";
  setup.args = {"-c", script};
  return setup;
}

TEST(PtyHarness, RunsUnderAnEightyByTwentyFivePtyWithTypedInput) {
  TempDir dir;
  ProcessSetup setup = shell(
      "stty size; pwd; echo \"var=$PINVALE_HARNESS_VAR\"; read line; echo \"got $line\"; "
      "exit 3");
  setup.cwd = dir.path();
  setup.env = {"PINVALE_HARNESS_VAR=set here"};
  PtyProcess p(setup);
  // stty prints rows before columns, so 80 columns by 25 rows reads "25 80".
  EXPECT_TRUE(p.wait_for_text("25 80"));
  EXPECT_TRUE(p.wait_for_text(dir.path().string()));
  EXPECT_TRUE(p.wait_for_text("var=set here"));
  // The shell's read ends at a newline; the terminal's input translation makes one from this
  // carriage return.
  p.type("hello\r");
  EXPECT_TRUE(p.wait_for_text("got hello"));
  EXPECT_EQ(p.wait_for_exit(), 3);
  EXPECT_FALSE(p.running());
}

TEST(PtyHarness, HandsOverASocketWithStdinFromDevNull) {
  ProcessSetup setup = shell(
      "test -t 0 || echo 'stdin is no terminal' >&2; echo on-the-console; "
      "echo over-the-socket >&5; read line <&5; echo \"got $line\" >&5");
  setup.stdin_dev_null = true;
  setup.separate_stderr = true;
  setup.socket_fd = 5;
  PtyProcess p(setup);
  EXPECT_TRUE(p.wait_for_text("over-the-socket"));
  // A socket has no terminal translation, so the newline that ends read is sent as such.
  p.type("hi\n");
  EXPECT_TRUE(p.wait_for_text("got hi"));
  EXPECT_EQ(p.wait_for_exit(), 0);
  // The exact match holds with a bare "\n" because stderr bypasses the pty, which would make it
  // "\r\n".
  EXPECT_EQ(p.stderr_output(), "stdin is no terminal\n");
  // With a socket in use, output() carries the socket's bytes and console() what the program wrote
  // to its terminal.
  EXPECT_NE(p.console().find("on-the-console"), std::string::npos) << p.console();
  EXPECT_EQ(p.output().find("on-the-console"), std::string::npos) << p.output();
}

TEST(PtyHarness, HangingUpTheSocketEndsTheReader) {
  // cat returns only at end of file on descriptor 5, so the last echo cannot run before the
  // hang-up.
  ProcessSetup setup = shell("echo ready >&5; cat <&5 >/dev/null; echo 'carrier gone' >&2");
  setup.separate_stderr = true;
  setup.socket_fd = 5;
  PtyProcess p(setup);
  ASSERT_TRUE(p.wait_for_text("ready"));
  p.hang_up();
  EXPECT_EQ(p.wait_for_exit(), 0);
  EXPECT_EQ(p.stderr_output(), "carrier gone\n");
}

TEST(PtyHarness, DecodesCp437OrUtf8AsAsked) {
  // "╔" is byte 0xC9 in CP437 and E2 95 94 in UTF-8.
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "CP437");
    // The doubled backslashes leave octal escapes for printf: \311 is 3*64 + 1*8 + 1 = 201, or
    // 0xC9.
    ProcessSetup setup = shell(utf8 ? "printf '\\342\\225\\224ok'" : "printf '\\311ok'");
    setup.utf8 = utf8;
    PtyProcess p(setup);
    EXPECT_EQ(p.wait_for_exit(), 0);
    // Five bytes in UTF-8 and three in CP437 must both fill three cells, and text() gives UTF-8
    // either way.
    EXPECT_EQ(p.screen().text(1, 1, 3), "╔ok");
  }
}

TEST(PtyHarness, FakeTimeFixesTheDate) {
  ProcessSetup setup = shell("date +%Y-%m-%d");
  setup.env = test_support::fake_time_env("2025-09-13 12:00:00");
  PtyProcess p(setup);
  EXPECT_EQ(p.wait_for_exit(), 0);
  EXPECT_TRUE(p.wait_for_text("2025-09-13"));
}

TEST(PtyHarness, KillsAProgramThatOverstaysItsDeadline) {
  // exec puts sleep in the shell's place, so the kill hits sleep itself and leaves no child
  // behind.
  PtyProcess p(shell("exec sleep 60"));
  int status = 0;
  // The macro catches the failure that wait_for_exit reports, so this test passes only if the
  // deadline is missed.
  EXPECT_NONFATAL_FAILURE(status = p.wait_for_exit(Ms(100)), "did not exit within 100 ms");
  EXPECT_EQ(status, -1);
  EXPECT_FALSE(p.running());
}

TEST(PtyHarness, WaitForTextFailsWithTheScreenWhenTheProgramEnds) {
  PtyProcess p(shell("echo something else"));
  const ::testing::AssertionResult found = p.wait_for_text("never shown", Ms(5000));
  EXPECT_FALSE(found);
  EXPECT_NE(std::string(found.message()).find("something else"), std::string::npos)
      << found.message();
}

TEST(TempDir, WritesFilesAndRemovesEverything) {
  std::filesystem::path kept;
  {
    TempDir dir;
    kept = dir.path();
    EXPECT_TRUE(dir.entries().empty());
    // The explicit length 3 keeps the zero byte and the "b"; without it the string would end after
    // "a".
    dir.write("node1/door32.sys", std::string("a\0b", 3));
    dir.write("b.txt", "x");
    // Only top-level names are listed: node1 appears, the file inside it does not.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.txt", "node1"}));
    EXPECT_EQ(std::filesystem::file_size(kept / "node1" / "door32.sys"), 3u);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

// Whoever runs the tests (root too), the body cannot make a file in the directory; afterwards the
// directory has its owner and mode back and takes files again.
TEST(ReadOnlyDir, TheBodyCannotWriteAndTheDirectoryComesBackAsItWas) {
  TempDir dir;
  struct stat before {};
  ASSERT_EQ(::stat(dir.path().c_str(), &before), 0);
  const test_support::ReadOnlyRun run = test_support::run_with_read_only_dir(dir.path(), [&] {
    std::ofstream out(dir / "new", std::ios::binary);
    return std::string(out ? "made" : "refused");
  });
  // No output means the body could not be run under these conditions, which says nothing about the
  // directory, so the test is skipped.
  if (!run.output) GTEST_SKIP() << run.why_not;
  EXPECT_EQ(*run.output, "refused");
  struct stat after {};
  ASSERT_EQ(::stat(dir.path().c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  dir.write("new", "x");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"new"});

  // An exception in the body comes back as output text instead of leaving the call.
  const test_support::ReadOnlyRun thrown = test_support::run_with_read_only_dir(
      dir.path(), []() -> std::string { throw std::runtime_error("no luck"); });
  ASSERT_TRUE(thrown.output) << thrown.why_not;
  EXPECT_EQ(*thrown.output, "exception: no luck");
}

}  // namespace
