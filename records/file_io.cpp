#include "records/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

#include "records/dailyplay.h"

namespace records {

IoError::IoError(const std::string& file, const std::string& reason)
    : std::runtime_error(file + ": " + reason), file_(file) {}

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

FileHandle open_file(const std::filesystem::path& path, int flags, bool missing_is_absent) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT && missing_is_absent) return FileHandle();
    throw_io_error(path.string(), errno);
  }
  return FileHandle(fd, path.string());
}

void lock_whole_file(const FileHandle& file, bool exclusive) {
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, however far it grows
  int command = F_OFD_SETLKW;
  while (::fcntl(file.fd(), command, &lock) < 0) {
    if (errno == EINVAL && command == F_OFD_SETLKW) {
      // A kernel or file system without open-file-description locks: a process lock does the
      // same here, as no other descriptor of a locked file is opened or closed while it is held.
      command = F_SETLKW;
    } else if (errno != EINTR) {
      throw_io_error(file.path(), errno);
    }
  }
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
    done += static_cast<std::size_t>(n);
  }
}

void sync_directory(const std::filesystem::path& dir) {
  FileHandle handle = open_file(dir, O_RDONLY | O_DIRECTORY, false);
  // Some file systems cannot flush a directory; the rename itself has still happened.
  if (::fsync(handle.fd()) < 0 && errno != EINVAL) throw_io_error(handle.path(), errno);
}

FileHandle create_new_file(const std::filesystem::path& path, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EEXIST) return FileHandle();
    throw_io_error(path.string(), errno);
  }
  return FileHandle(fd, path.string());
}

FileHandle create_temporary_beside(const std::filesystem::path& target) {
  const std::string prefix = target.string() + kTemporaryMark + std::to_string(::getpid()) + ".";
  // A clash of 64 random bits means something is wrong with the random source: give up soon.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string temp = prefix + random_part();
    int fd;
    do {
      fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return FileHandle(fd, temp);
    if (errno != EEXIST) throw_io_error(target.string(), errno);
  }
  throw IoError(target.string(), "no free name for a temporary file beside it");
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string() + kTemporaryMark;
  // Tidying up is best effort: a directory that cannot be listed leaves the files where they are.
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory_of(target), error), end;
       !error && it != end; it.increment(error)) {
    const pid_t pid = temporary_owner(it->path().filename().string(), prefix);
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());  // another cleaner may have got there first
  }
}

void create_durably(const std::filesystem::path& path) {
  const FileHandle file = create_new_file(path);
  sync_directory(directory_of(path));
}

void write_at_durably(const FileHandle& file, std::span<const uint8_t> bytes, uint64_t offset) {
  write_all_at(file, bytes, offset);
  if (::fdatasync(file.fd()) < 0) throw_io_error(file.path(), errno);
}

void replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  const std::string name = target.string();
  FileHandle temp = create_temporary_beside(target);
  const std::string temp_path = temp.path();
  try {
    // Every failure is reported under the name of the file being replaced: the temporary name
    // means nothing to a sysop. Keep the permissions the sysop gave the file being replaced; a
    // link's target is not looked at, since the link itself is what gets replaced.
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::fchmod(temp.fd(), old.st_mode & 07777) < 0) {
      throw_io_error(name, errno);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw_io_error(name, errno);
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(temp.fd()) < 0) throw_io_error(name, errno);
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
    ::unlink(temp_path.c_str());
    throw;
  }
  sync_directory(directory_of(target));
}

void replace_file(const std::filesystem::path& target, std::string_view text) {
  replace_file(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace records
