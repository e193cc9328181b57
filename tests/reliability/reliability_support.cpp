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

ScratchDir::ScratchDir() {
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
  std::string pattern = (base / "pinvale-reliability-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AppendFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
  return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

}  // namespace reliability
