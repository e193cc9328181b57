#include "door/fd_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>

namespace door {
namespace {

volatile std::sig_atomic_t g_hangup = 0;

void OnHangup(int) { g_hangup = 1; }

// The one terminal in raw mode, so that exit() and std::terminate can put it back too.
RawTerminal* g_raw_terminal = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

void RestoreAtExit() {
  if (g_raw_terminal != nullptr) g_raw_terminal->Restore();
}

[[noreturn]] void RestoreOnTerminate() {
  RestoreAtExit();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void RegisterRestoreHooks() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(RestoreAtExit);
  g_previous_terminate = std::set_terminate(RestoreOnTerminate);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnHangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait in poll() returns at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool HangupSignalled() { return g_hangup != 0; }
void ClearHangupSignal() { g_hangup = 0; }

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
  RegisterRestoreHooks();
  g_raw_terminal = this;
}

RawTerminal::~RawTerminal() {
  Restore();
  if (g_raw_terminal == this) g_raw_terminal = nullptr;
}

void RawTerminal::Restore() {
  if (!active_) return;
  active_ = false;
  ::tcsetattr(fd_, TCSADRAIN, &saved_);
}

FdConnection::FdConnection(int read_fd, int write_fd, Kind kind)
    : read_fd_(read_fd), write_fd_(write_fd), kind_(kind) {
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

int FdConnection::Read(uint8_t* buffer, int size, int timeout_ms) {
  if (lost_ || HangupSignalled()) return -1;
  pollfd p{read_fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r < 0) {
    if (errno == EINTR || errno == EAGAIN) return HangupSignalled() ? -1 : 0;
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

bool FdConnection::Write(const uint8_t* data, std::size_t size) {
  if (lost_) return false;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = kind_ == Kind::Socket
                          ? ::send(write_fd_, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                          : ::write(write_fd_, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{write_fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, kWriteStallMs);
      if (r > 0 && (p.revents & POLLOUT) != 0) continue;
      if (r < 0 && errno == EINTR) continue;
    }
    lost_ = true;  // EPIPE, ECONNRESET, EIO, or stalled for too long
    return false;
  }
  return true;
}

bool IsTerminal(int fd) { return ::isatty(fd) != 0; }

bool IsConnectedSocket(int fd) {
  if (fd <= 0 || ::fcntl(fd, F_GETFD) < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

bool StdinIsCaller(int fd) {
  if (IsTerminal(fd)) return true;
  // fd 0 itself may be the socket (inetd style), which IsConnectedSocket refuses as a handle.
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

}  // namespace door
