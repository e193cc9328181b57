/*
 * Runs test bodies in forked processes that the parent can release together, count and kill, with
 * pipes carrying the signals. A gate made before the forks is inherited by the children, which
 * block on it until the parent opens it. Each report is one byte, tallied by the parent while it
 * waits or reaps.
 */
#include "tests/reliability/reliability_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace reliability {

StartGate::StartGate() {
  if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
}

StartGate::~StartGate() {
  for (int fd : fds_) {
    if (fd >= 0) ::close(fd);
  }
}

void StartGate::Wait() {
  ::close(fds_[1]);
  // End of file needs every write end closed, the waiter's inherited copy included.
  fds_[1] = -1;
  char byte;
  while (::read(fds_[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

void StartGate::open() {
  ::close(fds_[1]);  // every child sees end of file at once
  fds_[1] = -1;
}

Child::Child(const std::function<bool(Child&)>& body) {
  if (::pipe(progress_) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(progress_[0]);
    bool ok = false;
    try {
      ok = body(*this);
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  ::close(progress_[1]);
  // With the parent's copy gone, the child's death ends the parent's reads.
  progress_[1] = -1;
}

Child::~Child() {
  if (!reaped_) Kill();
  if (progress_[0] >= 0) ::close(progress_[0]);
}

void Child::Report() {
  const char byte = 1;
  while (::write(progress_[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

bool Child::AwaitReports(int count) {
  char buffer[64];
  while (count > 0) {
    // Capped at count: with 5 sent and 3 awaited, 2 stay in the pipe.
    const ssize_t n = ::read(progress_[0], buffer,
                             std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(count)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    count -= static_cast<int>(n);
    reports_ += static_cast<int>(n);
  }
  return true;
}

void Child::Kill() {
  // A reaped pid may already belong to another process.
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  Succeeded();
}

bool Child::Succeeded() {
  if (!reaped_) {
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    // Reports sent before the end still count.
    char buffer[256];
    ssize_t n;
    while ((n = ::read(progress_[0], buffer, sizeof buffer)) > 0) reports_ += static_cast<int>(n);
  }
  // Death by SIGKILL is no normal exit, so it gives false.
  return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

}  // namespace reliability
