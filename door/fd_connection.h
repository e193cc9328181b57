// The caller's connection over file descriptors: standard input and output (a pty, a tty, a
// pipe or an inherited socket on fd 0), or a socket handed over by the board. Also the raw
// terminal mode for a tty, the hang-up and terminate signals, and the checks that tell a usable
// socket from a stale handle number.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "door/door.h"

namespace door {

// SIGHUP and SIGTERM only set a flag (read by FdConnection, which then reports the connection
// lost, also in the middle of a write); SIGPIPE is ignored so a write to a closed connection
// fails instead of killing us.
void install_signal_handlers();
bool hangup_signalled();
void clear_hangup_signal();  // for tests that raise the signals themselves

// Puts a tty into raw mode (no echo, no line editing, no signal keys, no flow control, no CR
// translation, no output processing) and puts it back as it was. Not a tty: does nothing.
// The settings are also put back if the program ends through exit() or std::terminate.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  void restore();  // idempotent
  bool active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

class FdConnection : public Connection {
 public:
  enum class Kind { Stream, Socket };
  // A caller that takes no byte of output for this long is gone: a terminal that stopped
  // reading must not hold the door (and its limits and signals) for ever.
  static constexpr int kWriteStallMs = 30000;

  // The descriptors stay open and belong to the caller. A socket gets FD_CLOEXEC; its file
  // status flags are saved and put back when the connection is destroyed. `write_stall_ms` is
  // the stall rule above (shorter in tests).
  FdConnection(int read_fd, int write_fd, Kind kind, int write_stall_ms = kWriteStallMs);
  ~FdConnection() override;

  int read(uint8_t* buffer, int size, int timeout_ms) override;
  // Never blocks: a stream is made non-blocking for the length of the call (its flags are put
  // back before returning, as the descriptor is shared with whoever started us), a socket is
  // written with MSG_DONTWAIT. Waits for room in slices, so SIGHUP or SIGTERM stops it within
  // a fraction of a second; false then, and after kWriteStallMs without progress.
  bool write(const uint8_t* data, std::size_t size) override;
  bool end_requested() override { return hangup_signalled(); }

 private:
  int read_fd_;
  int write_fd_;
  Kind kind_;
  int write_stall_ms_;
  int saved_flags_ = -1;
  bool lost_ = false;
};

// Writes one line (no line end of its own) to `fd`, the sysop's stderr, without blocking for
// longer than a moment: stderr is often the caller's terminal, which may have stopped reading.
// Ends it with CR LF while that terminal is in raw mode, so lines do not run into each other.
void write_line_no_wait(int fd, std::string_view line);

bool is_terminal(int fd);
// An open descriptor (fcntl F_GETFD), a socket (fstat S_ISSOCK) with a peer (getpeername).
// False for handles <= 0.
bool is_connected_socket(int fd);
// fd (0 in a real session) as the caller's connection: a tty, or a connected socket. Never
// /dev/null, a pipe or a plain file, whose input would end or never come.
bool stdin_is_caller(int fd);

}  // namespace door
