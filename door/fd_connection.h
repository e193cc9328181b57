// The caller's connection over file descriptors: standard input and output (a pty, a tty, a
// pipe or an inherited socket on fd 0), or a socket handed over by the board. Also the raw
// terminal mode for a tty, the hang-up and terminate signals, and the checks that tell a usable
// socket from a stale handle number.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "door/door.h"

namespace door {

// SIGHUP and SIGTERM only set a flag (read by FdConnection, which then reports the connection
// lost); SIGPIPE is ignored so a write to a closed connection fails instead of killing us.
void InstallSignalHandlers();
bool HangupSignalled();
void ClearHangupSignal();  // for tests that raise the signals themselves

// Puts a tty into raw mode (no echo, no line editing, no signal keys, no flow control, no CR
// translation, no output processing) and puts it back as it was. Not a tty: does nothing.
// The settings are also put back if the program ends through exit() or std::terminate.
class RawTerminal {
 public:
  explicit RawTerminal(int fd);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  void Restore();  // idempotent
  bool Active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

class FdConnection : public Connection {
 public:
  enum class Kind { Stream, Socket };
  // The descriptors stay open and belong to the caller. A socket gets FD_CLOEXEC; its file
  // status flags are saved and put back when the connection is destroyed.
  FdConnection(int read_fd, int write_fd, Kind kind);
  ~FdConnection() override;

  int Read(uint8_t* buffer, int size, int timeout_ms) override;
  bool Write(const uint8_t* data, std::size_t size) override;

  // A write that cannot go on for this long means the caller is gone.
  static constexpr int kWriteStallMs = 30000;

 private:
  int read_fd_;
  int write_fd_;
  Kind kind_;
  int saved_flags_ = -1;
  bool lost_ = false;
};

bool IsTerminal(int fd);
// An open descriptor (fcntl F_GETFD), a socket (fstat S_ISSOCK) with a peer (getpeername).
// False for handles <= 0.
bool IsConnectedSocket(int fd);
// fd (0 in a real session) as the caller's connection: a tty, or a connected socket. Never
// /dev/null, a pipe or a plain file, whose input would end or never come.
bool StdinIsCaller(int fd);

}  // namespace door
