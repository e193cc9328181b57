#include "door/fd_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>

namespace door {
namespace {

// A wait for room to write is cut into slices this long, so a hang-up or terminate signal that
// arrives just before a wait (and so does not interrupt it) is seen soon anyway.
constexpr int kSignalCheckMs = 200;
// How long a line for the sysop may wait for room on stderr.
constexpr int kErrorLineWaitMs = 500;

int64_t monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

// O_NONBLOCK on a descriptor for the life of the object. The flag belongs to the open file
// description, which the board, the shell or the terminal's other users share with us, so it is
// put back as it was as soon as the write is done.
class NonBlocking {
 public:
  explicit NonBlocking(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ >= 0 && (flags_ & O_NONBLOCK) == 0) {
      set_ = ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK) == 0;
    }
  }
  ~NonBlocking() {
    if (set_) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlocking(const NonBlocking&) = delete;
  NonBlocking& operator=(const NonBlocking&) = delete;

 private:
  int fd_;
  int flags_;
  bool set_ = false;
};

enum class WriteEnd { Done, Stalled, Signalled, Failed };

// Writes all of `data` to a descriptor that does not block (O_NONBLOCK, or `socket` with
// MSG_DONTWAIT). Waits for room while no byte goes out for less than `stall_ms`; after a hang-up
// or terminate signal it waits no more (within kSignalCheckMs), and with `stop_on_signal` it
// writes no more either.
WriteEnd write_all(int fd, bool socket, const uint8_t* data, std::size_t size, int stall_ms,
                   bool stop_on_signal) {
  std::size_t done = 0;
  int64_t stalled_since = -1;
  while (done < size) {
    if (stop_on_signal && hangup_signalled()) return WriteEnd::Signalled;
    const ssize_t n = socket ? ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                             : ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      stalled_since = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (hangup_signalled()) return WriteEnd::Signalled;
      const int64_t now = monotonic_ms();
      if (stalled_since < 0) stalled_since = now;
      const int64_t left = stall_ms - (now - stalled_since);
      if (left <= 0) return WriteEnd::Stalled;
      pollfd p{fd, POLLOUT, 0};
      // Whatever poll says (room, an error, a signal, nothing yet), the next write tells.
      ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, kSignalCheckMs)));
      continue;
    }
    return WriteEnd::Failed;  // EPIPE, ECONNRESET, EIO from a hung-up terminal...
  }
  return WriteEnd::Done;
}

// A socket (not a pipe, file or tty on the same number) that is connected to someone: a
// listening or never-connected socket has no peer and no caller.
bool socket_has_peer(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

volatile std::sig_atomic_t g_hangup = 0;

void on_hangup(int) { g_hangup = 1; }

// The one terminal in raw mode, so that exit() and std::terminate can put it back too.
RawTerminal* g_raw_terminal = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

void restore_at_exit() {
  if (g_raw_terminal != nullptr) g_raw_terminal->restore();
}

[[noreturn]] void restore_on_terminate() {
  restore_at_exit();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void register_restore_hooks() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(restore_at_exit);
  g_previous_terminate = std::set_terminate(restore_on_terminate);
}

}  // namespace

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_hangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() returns at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool hangup_signalled() { return g_hangup != 0; }
void clear_hangup_signal() { g_hangup = 0; }

RawTerminal::RawTerminal(int fd) : fd_(fd) {
  if (!::isatty(fd) || ::tcgetattr(fd, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) return;
  active_ = true;
  register_restore_hooks();
  g_raw_terminal = this;
}

RawTerminal::~RawTerminal() {
  restore();
  if (g_raw_terminal == this) g_raw_terminal = nullptr;
}

void RawTerminal::restore() {
  if (!active_) return;
  active_ = false;
  // TCSANOW, not TCSADRAIN: output already written was processed under the raw settings when it
  // was written, and waiting for it to drain would hang on a caller who stopped reading.
  while (::tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
}

FdConnection::FdConnection(int read_fd, int write_fd, Kind kind, int write_stall_ms)
    : read_fd_(read_fd), write_fd_(write_fd), kind_(kind), write_stall_ms_(write_stall_ms) {
  if (kind_ == Kind::Socket) {
    // The board's socket: never shut down, never left changed. Reads and writes use
    // MSG_DONTWAIT per call, so its blocking mode is not touched; the flags are kept anyway
    // in case anything below changes them.
    saved_flags_ = ::fcntl(read_fd_, F_GETFL);
    const int fd_flags = ::fcntl(read_fd_, F_GETFD);
    if (fd_flags >= 0) ::fcntl(read_fd_, F_SETFD, fd_flags | FD_CLOEXEC);
  }
}

FdConnection::~FdConnection() {
  if (kind_ == Kind::Socket && saved_flags_ >= 0 && ::fcntl(read_fd_, F_GETFL) != saved_flags_) {
    ::fcntl(read_fd_, F_SETFL, saved_flags_);
  }
}

int FdConnection::read(uint8_t* buffer, int size, int timeout_ms) {
  if (lost_ || hangup_signalled()) return -1;
  pollfd p{read_fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r < 0) {
    if (errno == EINTR || errno == EAGAIN) return hangup_signalled() ? -1 : 0;
    lost_ = true;
    return -1;
  }
  if (r == 0) return 0;
  if ((p.revents & POLLIN) != 0) {
    const ssize_t n = kind_ == Kind::Socket
                          ? ::recv(read_fd_, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT)
                          : ::read(read_fd_, buffer, static_cast<std::size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // End of input, EIO from a pty whose other side closed, ECONNRESET...
    lost_ = true;
    return -1;
  }
  // POLLHUP, POLLERR or POLLNVAL with nothing left to read.
  lost_ = true;
  return -1;
}

bool FdConnection::write(const uint8_t* data, std::size_t size) {
  if (lost_) return false;
  WriteEnd end;
  if (kind_ == Kind::Socket) {
    end = write_all(write_fd_, true, data, size, write_stall_ms_, true);
  } else {
    const NonBlocking non_blocking(write_fd_);
    end = write_all(write_fd_, false, data, size, write_stall_ms_, true);
  }
  if (end == WriteEnd::Done) return true;
  lost_ = true;
  return false;
}

void write_line_no_wait(int fd, std::string_view line) {
  std::string text(line);
  termios mode{};
  const bool raw = ::isatty(fd) != 0 && ::tcgetattr(fd, &mode) == 0 && (mode.c_oflag & OPOST) == 0;
  text += raw ? "\r\n" : "\n";
  const NonBlocking non_blocking(fd);
  write_all(fd, false, reinterpret_cast<const uint8_t*>(text.data()), text.size(), kErrorLineWaitMs,
            false);
}

bool is_terminal(int fd) { return ::isatty(fd) != 0; }

bool is_connected_socket(int fd) {
  return fd > 0 && ::fcntl(fd, F_GETFD) >= 0 && socket_has_peer(fd);
}

bool stdin_is_caller(int fd) {
  // fd 0 itself may be the socket (inetd style), which is_connected_socket refuses as a handle.
  return is_terminal(fd) || (fd >= 0 && socket_has_peer(fd));
}

}  // namespace door
