#include "base/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace base {

IoError::IoError(const std::string& file, const std::string& reason)
    : std::runtime_error(file + ": " + reason), file_(file), reason_(reason) {}

void throw_io_error(const std::string& path, int error_number) {
  throw IoError(path, std::strerror(error_number));
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a plain file";
}

[[noreturn]] void throw_not_regular(const std::string& path, mode_t mode) {
  throw NotRegularFile(path, std::string("not a regular file (") + kind_of(mode) + ")");
}

// After an open that failed: when what is at the name is not a regular file (a directory with
// O_CREAT, a FIFO with no reader opened for writing, a socket, a refused link), that is the
// clearer reason.
void throw_if_not_regular(const std::filesystem::path& path, Links links) {
  struct stat st {};
  const int found = links == Links::Follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (found == 0 && !S_ISREG(st.st_mode)) throw_not_regular(path.string(), st.st_mode);
}

std::atomic<StopWaitingFn> lock_wait_stop{nullptr};

int64_t monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

bool told_to_stop() {
  const StopWaitingFn stop = lock_wait_stop.load();
  return stop != nullptr && stop();
}

}  // namespace

FileHandle open_file(const std::filesystem::path& path, int flags, bool missing_is_absent,
                     Links links) {
  const bool directory = (flags & O_DIRECTORY) != 0;
  // O_NONBLOCK: opening a FIFO would otherwise wait for its other end, for ever. It means
  // nothing to a regular file, which is all that is kept.
  int open_flags = flags | O_CLOEXEC | O_NONBLOCK;
  if (links == Links::Refuse && !directory) open_flags |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(path.c_str(), open_flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT && missing_is_absent) return FileHandle();
    if (!directory) throw_if_not_regular(path, links);
    throw_io_error(path.string(), error);
  }
  FileHandle handle(fd, path.string());
  if (!directory) {
    struct stat st {};
    if (::fstat(fd, &st) < 0) throw_io_error(path.string(), errno);
    if (!S_ISREG(st.st_mode)) throw_not_regular(path.string(), st.st_mode);
  }
  if ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) < 0) {
    throw_io_error(path.string(), errno);
  }
  return handle;
}

void refuse_non_regular(const std::filesystem::path& path, Links links) {
  throw_if_not_regular(path, links);
}

void set_lock_wait_stop(StopWaitingFn stop) { lock_wait_stop.store(stop); }

namespace {

void on_wake(int) {}

// The signal that cuts a blocked lock wait short now and then, so that the deadline and the stop
// function are looked at; its handler does nothing and is installed once, without SA_RESTART.
int wake_signal() {
  static const int signal_number = [] {
    const int number = SIGRTMIN + 2;
    struct sigaction action {};
    action.sa_handler = on_wake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(number, &action, nullptr);
    return number;
  }();
  return signal_number;
}

// While it lives, the calling thread is interrupted every kWakeMs. A blocking wait keeps the
// kernel's order of waiters, so a node saving game after game cannot starve the others, as
// tries in a loop would be; the interruptions bound it. Without a timer, the wait is unbounded
// except by signals, as before.
class WakeTimer {
 public:
  static constexpr long kWakeMs = 100;
  WakeTimer() {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = wake_signal();
    event._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    armed_ = true;
    const timespec every{0, kWakeMs * 1000000};
    const itimerspec period{every, every};
    ::timer_settime(timer_, 0, &period, nullptr);
  }
  ~WakeTimer() {
    if (armed_) ::timer_delete(timer_);
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

 private:
  timer_t timer_{};
  bool armed_ = false;
};

// Runs a blocking lock call (0 when the lock is taken, else -1 and errno) until it takes the
// lock, kLockWaitSeconds are over, or the stop function says so.
template <typename BlockingLock>
void wait_for_lock(const FileHandle& file, BlockingLock blocking_lock) {
  const int64_t deadline = monotonic_ms() + int64_t{kLockWaitSeconds} * 1000;
  const WakeTimer timer;
  for (;;) {
    if (blocking_lock() == 0) return;
    if (errno != EINTR) throw_io_error(file.path(), errno);
    if (told_to_stop()) {
      throw LockNotTaken(file.path(), "gave up waiting for its lock: the program was told to stop");
    }
    if (monotonic_ms() >= deadline) {
      throw LockNotTaken(file.path(), "another process has held its lock for over " +
                                          std::to_string(kLockWaitSeconds) + " s; gave up waiting");
    }
  }
}

}  // namespace

void lock_whole_file(const FileHandle& file, bool exclusive) {
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however far it grows
  bool ofd = true;
  // A free lock is taken at once, with no timer set up.
  for (;;) {
    if (::fcntl(file.fd(), ofd ? F_OFD_SETLK : F_SETLK, &lock) == 0) return;
    if (errno == EINVAL && ofd) {
      // A kernel or file system without open-file-description locks: a process lock does the
      // same here, as no other descriptor of a locked file is opened or closed while it is held.
      ofd = false;
    } else if (errno == EAGAIN || errno == EACCES) {
      break;
    } else if (errno != EINTR) {
      throw_io_error(file.path(), errno);
    }
  }

  wait_for_lock(file, [&] { return ::fcntl(file.fd(), ofd ? F_OFD_SETLKW : F_SETLKW, &lock); });
}

void lock_for_replacing(const FileHandle& file) {
  for (;;) {
    if (::flock(file.fd(), LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) break;
    if (errno != EINTR) throw_io_error(file.path(), errno);
  }
  wait_for_lock(file, [&] { return ::flock(file.fd(), LOCK_EX); });
}

uint64_t file_size(const FileHandle& file) {
  struct stat st {};
  if (::fstat(file.fd(), &st) < 0) throw_io_error(file.path(), errno);
  return static_cast<uint64_t>(st.st_size);
}

std::size_t read_at(const FileHandle& file, uint8_t* out, std::size_t size, uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(file.fd(), out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_io_error(file.path(), errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::string read_start(const FileHandle& file, std::size_t max_bytes) {
  std::string text(static_cast<std::size_t>(std::min<uint64_t>(file_size(file), max_bytes)), '\0');
  text.resize(read_at(file, reinterpret_cast<uint8_t*>(text.data()), text.size(), 0));
  return text;
}

bool read_exact_file(const FileHandle& file, std::span<uint8_t> out) {
  return file_size(file) == out.size() && read_at(file, out.data(), out.size(), 0) == out.size();
}

bool append_whole(const FileHandle& file, std::string_view bytes) {
  ssize_t n;
  do {
    n = ::write(file.fd(), bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) throw_io_error(file.path(), errno);
  return static_cast<std::size_t>(n) == bytes.size();
}

void truncate_file(const FileHandle& file, uint64_t size) {
  if (::ftruncate(file.fd(), static_cast<off_t>(size)) < 0) throw_io_error(file.path(), errno);
}

void sync_file(const FileHandle& file, const std::filesystem::path& named) {
  if (::fsync(file.fd()) < 0) throw_io_error(named.empty() ? file.path() : named.string(), errno);
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes,
                                           Links links) {
  const FileHandle file = open_file(path, O_RDONLY, true, links);
  if (!file.is_open()) return std::nullopt;
  return read_start(file, max_bytes);
}

namespace {

std::filesystem::path directory_of(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

constexpr const char* kTemporaryMark = ".tmp.";
constexpr std::size_t kRandomDigits = 16;

// 64 bits from the kernel as hex digits. random_device covers a kernel without getrandom(2).
std::string random_part() {
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
    std::random_device device;
    bits = static_cast<uint64_t>(device()) << 32 ^ device();
  }
  char text[kRandomDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// The temporary-name form: prefix, decimal process id, ".", 1 to 16 lowercase hex digits (older
// versions put a decimal counter there). Gives the process id, or 0 for any other name.
pid_t temporary_owner(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return 0;
  const std::string_view rest = name.substr(prefix.size());
  const std::size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 9) return 0;
  if (rest.substr(0, dot).find_first_not_of("0123456789") != std::string_view::npos) return 0;
  const std::string_view tail = rest.substr(dot + 1);
  if (tail.empty() || tail.size() > kRandomDigits) return 0;
  if (tail.find_first_not_of("0123456789abcdef") != std::string_view::npos) return 0;
  return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

}  // namespace

void write_all_at(const FileHandle& file, std::span<const uint8_t> bytes, uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(file.fd(), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_io_error(file.path(), errno);
    }
    if (n == 0) throw_io_error(file.path(), ENOSPC);  // no progress: never spin on it
    done += static_cast<std::size_t>(n);
  }
}

void write_pieces_at(const FileHandle& file, std::span<const std::span<const uint8_t>> pieces,
                     uint64_t offset) {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (std::span<const uint8_t> piece : pieces) {
    if (!piece.empty()) {
      vectors.push_back({const_cast<uint8_t*>(piece.data()), piece.size()});
    }
  }
  for (std::size_t next = 0; next < vectors.size();) {
    const int count = static_cast<int>(std::min<std::size_t>(vectors.size() - next, IOV_MAX));
    const ssize_t wrote = ::pwritev(file.fd(), &vectors[next], count, static_cast<off_t>(offset));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      throw_io_error(file.path(), errno);
    }
    if (wrote == 0) throw_io_error(file.path(), ENOSPC);  // no progress: never spin on it
    offset += static_cast<uint64_t>(wrote);
    // Past the pieces written whole, and into the one written in part.
    for (auto left = static_cast<std::size_t>(wrote); left > 0 && next < vectors.size();) {
      const std::size_t here = std::min(left, vectors[next].iov_len);
      vectors[next].iov_base = static_cast<uint8_t*>(vectors[next].iov_base) + here;
      vectors[next].iov_len -= here;
      left -= here;
      if (vectors[next].iov_len == 0) ++next;
    }
  }
}

bool set_file_mode(const FileHandle& file, mode_t mode) { return ::fchmod(file.fd(), mode) == 0; }
void flush_file_system(const std::filesystem::path& path) {
  const FileHandle dir = open_file(path, O_RDONLY | O_DIRECTORY, false, Links::Follow);
  if (::syncfs(dir.fd()) != 0) throw_io_error(path.string(), errno);
}
void sync_directory(const std::filesystem::path& dir) {
  FileHandle handle = open_file(dir, O_RDONLY | O_DIRECTORY, false);
  // Some file systems cannot flush a directory; the rename itself has still happened.
  if (::fsync(handle.fd()) < 0 && errno != EINVAL) throw_io_error(handle.path(), errno);
}

void rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw_io_error(from.string(), errno);
}

NewName link_new_name(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return NewName::Made;
  if (errno == EEXIST) return NewName::Taken;
  if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EMLINK) {
    return NewName::NoLinks;
  }
  throw_io_error(to.string(), errno);
}

bool rename_on_one_file_system(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) throw_io_error(from.string(), errno);
  return false;
}

void remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw_io_error(path.string(), errno);
}

void discard_file(const std::filesystem::path& path) noexcept { ::unlink(path.c_str()); }

FileHandle create_new_file(const std::filesystem::path& path, mode_t mode) {
  int fd;
  do {
    // Read and write: a new file's own mode never refuses the open that creates it, and the
    // journal reads back what it wrote.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EEXIST) return FileHandle();
    throw_io_error(path.string(), errno);
  }
  return FileHandle(fd, path.string());
}

FileHandle create_temporary_beside(const std::filesystem::path& target, mode_t mode) {
  const std::string prefix = target.string() + kTemporaryMark + std::to_string(::getpid()) + ".";
  // A clash of 64 random bits means something is wrong with the random source: give up soon.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temp = prefix + random_part();
    int fd;
    do {
      fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return FileHandle(fd, temp);
    if (errno != EEXIST) throw_io_error(target.string(), errno);
  }
  throw IoError(target.string(), "no free name for a temporary file beside it");
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::string name = target.filename().string();
  remove_stale_temporaries_in(directory_of(target),
                              [&](std::string_view base) { return base == name; });
}

void remove_stale_temporaries_in(const std::filesystem::path& dir,
                                 const std::function<bool(std::string_view)>& is_target) {
  // Tidying up is best effort: a directory that cannot be listed leaves the files where they are.
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0 ||
        !is_target(std::string_view(name).substr(0, mark))) {
      continue;
    }
    const pid_t pid = temporary_owner(name, name.substr(0, mark) + kTemporaryMark);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    discard_file(it->path());  // another cleaner may have got there first
  }
}

namespace {

// Walks dir/sub part by part; make says whether a missing part is made or ends the walk.
bool walk_own_directory(const std::filesystem::path& dir, const std::filesystem::path& sub,
                        bool make) {
  std::filesystem::path at = dir;
  for (const std::filesystem::path& part : sub) {
    at /= part;
    if (make && ::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST)
      throw_io_error(at.string(), errno);
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT && !make) return false;
      throw_io_error(at.string(), errno);
    }
    if (!S_ISDIR(st.st_mode)) {
      throw NotRegularFile(at.string(), std::string("not a directory of the door's own (") +
                                            (S_ISREG(st.st_mode) ? "a file" : kind_of(st.st_mode)) +
                                            "); remove it, the door makes the directory again");
    }
  }
  return true;
}

}  // namespace

std::filesystem::path make_own_directory(const std::filesystem::path& dir,
                                         const std::filesystem::path& sub) {
  walk_own_directory(dir, sub, true);
  return dir / sub;
}

bool own_directory_exists(const std::filesystem::path& dir, const std::filesystem::path& sub) {
  return walk_own_directory(dir, sub, false);
}

void create_durably(const std::filesystem::path& path) {
  const FileHandle file = create_new_file(path);
  sync_directory(directory_of(path));
}

void write_at_durably(const FileHandle& file, std::span<const uint8_t> bytes, uint64_t offset) {
  write_all_at(file, bytes, offset);
  if (::fdatasync(file.fd()) < 0) throw_io_error(file.path(), errno);
}

namespace {

// replace_file with the temporary's permissions either copied from the file replaced (no
// `private_mode`) or set to `private_mode` from its creation on.
void replace_with(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                  std::optional<mode_t> private_mode) {
  const std::string name = target.string();
  FileHandle temp = create_temporary_beside(target, private_mode.value_or(0666));
  const std::string& temp_path = temp.path();
  try {
    // Every failure is reported under the name of the file being replaced: the temporary name
    // means nothing to a sysop. Keep the permissions the sysop gave the file being replaced; a
    // link's target is not looked at, since the link itself is what gets replaced.
    struct stat old {};
    if (private_mode) {
      if (!set_file_mode(temp, *private_mode)) throw_io_error(name, errno);  // past the umask
    } else if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
               !set_file_mode(temp, old.st_mode & 07777)) {
      throw_io_error(name, errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_io_error(name, errno);
      done += static_cast<std::size_t>(n);
    }
    sync_file(temp, target);
    // Someone able to write the directory could have put something else at the temporary name
    // since it was created; only the regular file made here may take the target's place.
    struct stat made {};
    struct stat now {};
    if (::fstat(temp.fd(), &made) < 0) throw_io_error(name, errno);
    if (::lstat(temp_path.c_str(), &now) < 0 || !S_ISREG(now.st_mode) ||
        now.st_dev != made.st_dev || now.st_ino != made.st_ino) {
      throw IoError(name, "its temporary file was replaced by someone else");
    }
    if (::rename(temp_path.c_str(), target.c_str()) < 0) throw_io_error(name, errno);
  } catch (...) {
    discard_file(temp_path);
    throw;
  }
  sync_directory(directory_of(target));
}

}  // namespace

void replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  replace_with(target, bytes, std::nullopt);
}

void replace_file(const std::filesystem::path& target, std::string_view text) {
  replace_file(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void replace_private_file(const std::filesystem::path& target, std::string_view text) {
  replace_with(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
               mode_t{0600});
}

}  // namespace base
