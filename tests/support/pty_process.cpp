// forkpty, a poll loop over the child's streams, and deadlines on every wait. Everything the
// child needs (argv, environment) is built before fork, so between fork and exec it only makes
// async-signal-safe calls.
#include "tests/support/pty_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

// Runs a child program on an 80x25 pseudo-terminal, optionally with a socket as the caller's line
// and a pipe for stderr, and feeds what it prints to an emulated screen. The constructor starts
// the child and leaves the parent's descriptors non-blocking. From then on read_once alone takes
// bytes from them; the waits call it in loops, and the typing methods call it when the line is
// full, so output keeps moving meanwhile. A descriptor of -1 marks a closed stream, and
// exit_status_, once set, means the child has been reaped.
extern char** environ;

namespace test_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void fail_errno(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void set_nonblocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Takes the descriptor by reference so that the owner's copy becomes -1: a second call does
// nothing, and read_once skips the stream.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// This process's environment with `extra` laid over it, as "NAME=value" strings.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
  // Keyed by name, so a later entry replaces an earlier one: TERM=xterm from the environment, then
  // TERM=ansi from extra, leaves only TERM=ansi. Entries with no '=' or with nothing before it are
  // dropped.
  std::map<std::string, std::string> vars;
  const auto add = [&vars](const std::string& entry) {
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos && eq > 0) vars[entry.substr(0, eq)] = entry;
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) add(*e);
  for (const std::string& entry : extra) add(entry);
  std::vector<std::string> out;
  for (const auto& [name, entry] : vars) out.push_back(entry);
  return out;
}

// The pointers lead into the given strings, which must stay alive and unchanged until execve has
// used them. The closing null is how execve finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Never below zero, because poll takes a negative timeout as "wait for ever".
PtyProcess::Ms remaining(Clock::time_point deadline) {
  return std::max(PtyProcess::Ms(0),
                  std::chrono::duration_cast<PtyProcess::Ms>(deadline - Clock::now()));
}

}  // namespace

std::string asan_options_for_preload() {
  // The preload comes before the ASan runtime, which ASan refuses unless told it is fine.
  std::string asan = "verify_asan_link_order=0";
  // Options already set are kept in front: detect_leaks=0 becomes
  // ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0.
  if (const char* old = std::getenv("ASAN_OPTIONS"); old != nullptr && *old != '\0') {
    asan = std::string(old) + ":" + asan;
  }
  return "ASAN_OPTIONS=" + asan;
}

std::vector<std::string> fake_time_env(std::string_view local_time) {
  // The leading @ makes libfaketime treat the time as a starting point; without it the clock would
  // stand still.
  std::vector<std::string> env = {
      std::string("LD_PRELOAD=") + kFakeTimeLibrary,
      "FAKETIME=@" + std::string(local_time),
      "FAKETIME_DONT_FAKE_MONOTONIC=1",
  };
#if defined(__SANITIZE_ADDRESS__)
  env.push_back(asan_options_for_preload());
#endif
  return env;
}

std::vector<std::string> fake_time_file_env(const fs::path& timestamp_file) {
  std::vector<std::string> env = {"FAKETIME_TIMESTAMP_FILE=" + timestamp_file.string(),
                                  "FAKETIME_NO_CACHE=1"};
#if defined(__SANITIZE_ADDRESS__)
  env.push_back(asan_options_for_preload());
#endif
  return env;
}

// A TCP connection to ourselves on 127.0.0.1: pair[0] is the caller's end, pair[1] the end the
// board would have accepted. Both close-on-exec.
void PtyProcess::connect_loopback(int pair[2]) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) fail_errno("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so the kernel picks a free one; getsockname writes it back into
  // address, where the connect below finds it.
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    fail_errno("bind/listen");
  }
  pair[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Connecting before accepting works in a single thread: the kernel completes the handshake and
  // holds the connection in the listener's queue until accept4 takes it.
  if (pair[0] < 0 || connect(pair[0], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(listener);
    fail_errno("connect");
  }
  pair[1] = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  if (pair[1] < 0) fail_errno("accept");
}

PtyProcess::PtyProcess(ProcessSetup setup) : setup_(std::move(setup)) {
  std::vector<std::string> argv_strings = {setup_.program};
  argv_strings.insert(argv_strings.end(), setup_.args.begin(), setup_.args.end());
  std::vector<std::string> env_strings = merged_environment(setup_.env);
  std::vector<char*> argv = c_strings(argv_strings);
  std::vector<char*> envp = c_strings(env_strings);
  const std::string cwd = setup_.cwd.string();

  int pair[2] = {-1, -1};
  if (setup_.socket_fd && setup_.tcp) {
    connect_loopback(pair);
  } else if (setup_.socket_fd && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    fail_errno("socketpair");
  }
  int err_pipe[2] = {-1, -1};
  if (setup_.separate_stderr && pipe2(err_pipe, O_CLOEXEC) != 0) fail_errno("pipe2");

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  // In the child, forkpty has already made the terminal its descriptors 0, 1 and 2; the steps
  // below replace some of them. Descriptors marked close-on-exec vanish at execve, while the
  // copies dup2 makes stay open.
  pid_ = forkpty(&pty_, nullptr, nullptr, &size);
  if (pid_ < 0) fail_errno("forkpty");
  if (pid_ == 0) {
    // Failures in the child end with _exit, which skips the exit handlers and stdio buffers copied
    // from the test process. The test sees them as exit code 127.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    if (setup_.stdin_dev_null) {
      const int null_fd = open("/dev/null", O_RDONLY);
      if (null_fd < 0 || dup2(null_fd, 0) < 0) _exit(127);
      close(null_fd);
    }
    // Comes after the /dev/null step, so a given descriptor wins when both are set.
    if (setup_.given_stdin >= 0 && dup2(setup_.given_stdin, 0) < 0) _exit(127);
    if (err_pipe[1] >= 0 && dup2(err_pipe[1], 2) < 0) _exit(127);
    if (setup_.socket_fd) {
      // dup2 onto the same number would leave close-on-exec set.
      if (pair[1] == *setup_.socket_fd) {
        fcntl(pair[1], F_SETFD, 0);
      } else if (dup2(pair[1], *setup_.socket_fd) < 0) {
        _exit(127);
      }
    }
    // execve does not search PATH, and the chdir has already happened, so a relative program path
    // is resolved from the child's working directory.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The parent must let go of the child's ends: while it held the pipe's write end itself, reading
  // stderr would never reach end of file.
  close_fd(pair[1]);
  close_fd(err_pipe[1]);
  socket_ = pair[0];
  stderr_pipe_ = err_pipe[0];
  // read_once reads each stream until EAGAIN, so a blocking descriptor would stall it there, past
  // any deadline.
  for (int fd : {pty_, socket_, stderr_pipe_}) {
    if (fd >= 0) set_nonblocking(fd);
  }
}

PtyProcess::~PtyProcess() {
  // Once the child is reaped its pid may belong to another process, so the signal is sent only
  // while no exit status is known.
  if (running()) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  close_fd(pty_);
  close_fd(socket_);
  close_fd(stderr_pipe_);
}

void PtyProcess::type(std::string_view bytes) {
  const int fd = setup_.socket_fd ? socket_ : pty_;
  while (fd >= 0 && !bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the test process. Either call may take only part of the bytes; the loop goes
    // on with the rest.
    const ssize_t n = setup_.socket_fd ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                       : write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      read_once(Ms(10));  // the child is not reading; let its output drain meanwhile
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ADD_FAILURE() << "cannot type to the program: " << std::strerror(errno);
      return;
    }
  }
}

::testing::AssertionResult PtyProcess::type_within(std::string_view bytes, Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  const std::size_t total = bytes.size();
  const int fd = setup_.socket_fd ? socket_ : pty_;
  while (fd >= 0 && !bytes.empty()) {
    // Checked only while bytes are left, so a last write that finishes late still succeeds. With
    // 100 bytes to send and 40 left, the message says 60 of 100.
    if (Clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program took " << total - bytes.size() << " of "
                                           << total << " bytes in " << timeout.count() << " ms";
    }
    const ssize_t n = setup_.socket_fd ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                       : write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The child has not taken the last bytes yet: drain its output (it may be waiting to
      // write), then wait until it can take more, for a moment at most.
      read_once(Ms(0));
      pollfd writable{fd, POLLOUT, 0};
      poll(&writable, 1, 10);
    } else if (n < 0 && errno != EINTR) {
      return ::testing::AssertionFailure()
             << "cannot type to the program: " << std::strerror(errno);
    }
  }
  return ::testing::AssertionSuccess();
}

void PtyProcess::hang_up() {
  if (setup_.socket_fd) {
    // Shutdown ends the connection but keeps the descriptor, which read_once closes when it reads
    // end of file.
    if (socket_ >= 0) shutdown(socket_, SHUT_RDWR);
  } else {
    close_fd(pty_);  // the last close of the master hangs up the child's terminal
  }
}

bool PtyProcess::reap(bool block) {
  // A child can be waited for only once, so the first result is kept and later calls answer from
  // it.
  if (exit_status_) return true;
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return false;
  // A child ended by SIGKILL (9) gives 137.
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool PtyProcess::read_once(Ms wait) {
  // Pointers to the members rather than copies: their addresses tell the streams apart below, and
  // closing through them sets the member itself to -1.
  int* const streams[] = {&pty_, &socket_, &stderr_pipe_};
  pollfd fds[3];
  int* owners[3];
  nfds_t count = 0;
  const int* const screen = setup_.socket_fd ? &socket_ : &pty_;
  for (int* fd : streams) {
    // A screen that is no longer read is left out as if closed. If no other stream is open, the
    // result is false even though the child may still be running.
    if (*fd < 0 || (fd == screen && !reading_screen_)) continue;
    fds[count] = pollfd{*fd, POLLIN, 0};
    owners[count++] = fd;
  }
  if (count == 0) return false;
  if (poll(fds, count, static_cast<int>(wait.count())) < 0) return true;  // EINTR: go again
  for (nfds_t i = 0; i < count; ++i) {
    // poll reports a hang-up or error without being asked for it, so a closed stream also gets to
    // the read below, which finds the end.
    if (fds[i].revents == 0) continue;
    int& fd = *owners[i];
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        if (&fd == &stderr_pipe_) {
          stderr_.append(bytes);
        } else if (&fd == &pty_ && setup_.socket_fd) {
          console_.append(bytes);
        } else {
          output_.append(bytes);
          if (setup_.utf8) {
            screen_.feed_utf8(bytes);
          } else {
            screen_.feed(bytes);
          }
          // Taken even when they are not sent, so that old answers do not pile up. Sending them
          // can call read_once again when the line is full; this block's bytes are already stored
          // by then, so the order holds.
          const std::string answers = screen_.take_answers();
          if (setup_.answer_requests && !answers.empty()) type(answers);
        }
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // EAGAIN: drained for now. End of file, or EIO from a pty nobody holds: closed for good.
      if (n == 0 || errno != EAGAIN) close_fd(fd);
      break;
    }
  }
  return true;
}

int PtyProcess::pending_on_pty() const {
  int pending = 0;
  return pty_ >= 0 && ioctl(pty_, FIONREAD, &pending) == 0 ? pending : -1;
}

void PtyProcess::pump(Ms time) {
  const auto deadline = Clock::now() + time;
  // Ends before the time is up when read_once has no stream left to poll.
  while (Clock::now() < deadline && read_once(remaining(deadline))) {
  }
}

std::string PtyProcess::screen_text() const {
  std::string text;
  for (int row = 1; row <= 25; ++row) {
    std::string line = screen_.row(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

::testing::AssertionResult PtyProcess::wait_for_text(std::string_view text, Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The screen is searched before any reading, so text already shown succeeds at once. Each row
    // is searched by itself: text that wraps onto the next row is not found.
    for (int row = 1; row <= 25; ++row) {
      if (screen_.row(row).find(text) != std::string::npos) return ::testing::AssertionSuccess();
    }
    const bool open = Clock::now() < deadline && read_once(std::min(remaining(deadline), Ms(50)));
    if (!open) {
      return ::testing::AssertionFailure()
             << "\"" << text << "\" did not appear"
             << (Clock::now() < deadline ? " before the program closed its output" : " in time")
             << "; the screen:\n"
             << screen_text() << (stderr_.empty() ? "" : "stderr:\n" + stderr_);
    }
  }
}

int PtyProcess::wait_for_exit(Ms timeout) {
  const auto deadline = Clock::now() + timeout;
  // Output is read while waiting, because a child blocked on a full terminal or pipe would never
  // get as far as exiting.
  while (!reap(false)) {
    if (Clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      reap(true);
      ADD_FAILURE() << setup_.program << " did not exit within " << timeout.count()
                    << " ms; killed. The screen:\n"
                    << screen_text();
      return -1;
    }
    if (!read_once(std::min(remaining(deadline), Ms(20)))) {
      poll(nullptr, 0, 5);  // no stream left open: only the exit remains to wait for
    }
  }
  // Drain what the child wrote before it ended; a stream a grandchild still holds open gets at
  // most a second.
  const auto drain_deadline = Clock::now() + Ms(1000);
  while (Clock::now() < drain_deadline && read_once(Ms(50))) {
  }
  return *exit_status_;
}

}  // namespace test_support
