// Preloaded into the built door by the end-to-end tests (LD_PRELOAD): writes to a game's journal
// (a file named pnvljrn...) fail with EIO once PINVALE_TEST_JOURNAL_WRITES of them have been
// made, as they would on a failing disk. Every other write goes through untouched.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> journal_writes{0};

bool is_journal(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* base = std::strrchr(target, '/');
  return base != nullptr && std::strncmp(base + 1, "pnvljrn", 7) == 0;
}

bool refuse(int fd) {
  const char* allowed = std::getenv("PINVALE_TEST_JOURNAL_WRITES");
  if (allowed == nullptr || !is_journal(fd)) return false;
  return ++journal_writes > std::atol(allowed);
}

using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);

// The write itself, by the C library's function of that name, unless it is refused.
ssize_t write_unless_refused(PwriteFn real, int fd, const void* buffer, size_t size, off_t offset) {
  if (refuse(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd, buffer, size, offset);
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static const auto real = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, "pwrite"));
  return write_unless_refused(real, fd, buffer, size, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
  static const auto real = reinterpret_cast<PwriteFn>(::dlsym(RTLD_NEXT, "pwrite64"));
  return write_unless_refused(real, fd, buffer, size, offset);
}
