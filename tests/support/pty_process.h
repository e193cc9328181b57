// End-to-end harness: runs a program (the built door) under a pseudo-terminal of 80x25, or with
// an inherited socket as the caller's line, types bytes at it and reads what it sends into a
// Terminal. Every wait has a deadline, and a child still running at the end is killed, so no
// test can hang on a door that does.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files/temp_dir.h"
#include "tests/support/terminal.h"

namespace test_support {

struct ProcessSetup {
  std::string program;            // path of the executable
  std::vector<std::string> args;  // argv[1..]
  std::filesystem::path cwd;      // working directory; empty: this process's own
  std::vector<std::string> env;   // "NAME=value", added to this process's environment
                                  // (replacing a variable of the same name)
  bool utf8 = false;              // the screen decodes UTF-8 (--utf8, local mode), not CP437
  bool stdin_dev_null = false;    // fd 0 is /dev/null instead of the pty
  int given_stdin = -1;           // when set: fd 0 is this descriptor of the test's (a connection
                                  // it accepted, as inetd hands one over); the test keeps it
  bool separate_stderr = false;   // fd 2 goes to a pipe (stderr_output()) instead of the pty
  // When set, the child gets one end of a socketpair as this descriptor, as a board hands over
  // a caller (-S fd, DOOR32.SYS line 2). The screen then shows what comes over the socket and
  // type() writes to it; the pty's bytes go to console().
  std::optional<int> socket_fd;
  // With socket_fd: the line is a real TCP connection over the loopback interface (the caller's
  // end held by the test), as a board that accepted a telnet caller hands it over.
  bool tcp = false;
  // The screen answers what a terminal answers (cursor position reports) back to the program,
  // as the caller's terminal would; off, it is a terminal that answers nothing.
  bool answer_requests = false;
};

// The child's environment for a fixed date and time through libfaketime, e.g.
// fake_time_env("2025-09-13 12:00:00"). The clock runs on from that moment; monotonic time is left
// alone so key timeouts behave. Under AddressSanitizer it also lets the preload come first.
std::vector<std::string> fake_time_env(std::string_view local_time);

// libfaketime, for a child that preloads it itself (through a shell that must keep the real time).
inline constexpr const char* kFakeTimeLibrary =
    "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The environment for a child whose clock the test moves: libfaketime (preloaded by the child
// itself, see kFakeTimeLibrary) reads the time from `timestamp_file` on every call.
std::vector<std::string> fake_time_file_env(const std::filesystem::path& timestamp_file);

class PtyProcess {
 public:
  using Ms = std::chrono::milliseconds;

  explicit PtyProcess(ProcessSetup setup);  // starts the child; throws std::runtime_error
  ~PtyProcess();                            // kills and reaps a child still running
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Sends bytes as the caller's keys (to the socket when there is one, else the pty).
  void type(std::string_view bytes);
  // type(), for a program that may not take what it is sent: fails when not every byte has been
  // taken within `timeout`.
  ::testing::AssertionResult type_within(std::string_view bytes, Ms timeout);
  // Closes the caller's side of the socket, or hangs up the pty: a dropped carrier.
  void hang_up();

  // Reads until some screen row contains `text` (UTF-8) or the time is up; on failure the
  // result carries the screen, so EXPECT_TRUE(p.wait_for_text(...)) shows what was there.
  ::testing::AssertionResult wait_for_text(std::string_view text, Ms timeout = Ms(5000));
  // Reads until the child exits and its output is drained. Returns the exit code, or 128 plus
  // the signal number. After the timeout the child is killed, the test fails, and -1 comes back.
  int wait_for_exit(Ms timeout = Ms(5000));
  // Reads whatever arrives within `time` (for checking that nothing more comes).
  void pump(Ms time);
  // From now on the caller's screen (the pty, or the socket) is no longer read, by any wait
  // above: a terminal that has stopped taking output, so the program's writes fill the line
  // and then wait. The console and stderr are still read.
  void stop_reading() { reading_screen_ = false; }
  // Bytes the program has written that wait to be read on the pty (FIONREAD), -1 on error. The
  // kernel reports at most its read buffer (about 4 KiB) though more may be queued behind it.
  int pending_on_pty() const;

  Terminal& screen() { return screen_; }
  std::string screen_text() const;  // all rows, trailing blanks cut, joined with "\n"
  const std::string& output() const { return output_; }         // the bytes the screen was fed
  const std::string& console() const { return console_; }       // the pty, in socket mode
  const std::string& stderr_output() const { return stderr_; }  // with separate_stderr
  bool running() const { return pid_ > 0 && !exit_status_; }
  pid_t pid() const { return pid_; }

 private:
  static void connect_loopback(int pair[2]);
  // One round of poll() and reads, waiting at most `wait`. False when no stream is open.
  bool read_once(Ms wait);
  bool reap(bool block);  // true once the child's status is known

  ProcessSetup setup_;
  Terminal screen_;
  pid_t pid_ = -1;
  int pty_ = -1;
  int socket_ = -1;
  int stderr_pipe_ = -1;
  std::optional<int> exit_status_;
  bool reading_screen_ = true;
  std::string output_;
  std::string console_;
  std::string stderr_;
};

}  // namespace test_support
