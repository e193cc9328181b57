#include "records/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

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

void write_all_at(int fd, const std::string& path, std::span<const uint8_t> bytes,
                  uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_io_error(path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

// A temporary name unique among the processes and calls sharing the directory.
std::string temporary_name(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  return target.string() + ".tmp." + std::to_string(::getpid()) + "." +
         std::to_string(counter.fetch_add(1));
}

void sync_directory(const std::filesystem::path& dir) {
  FileHandle handle = open_file(dir, O_RDONLY | O_DIRECTORY, false);
  // Some file systems cannot flush a directory; the rename itself has still happened.
  if (::fsync(handle.fd()) < 0 && errno != EINVAL) throw_io_error(handle.path(), errno);
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::filesystem::path dir =
      target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  const std::string prefix = target.filename().string() + ".tmp.";
  // Tidying up is best effort: a directory that cannot be listed leaves the files where they are.
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // temporary_name: the prefix, the writer's process id, ".", a counter.
    const std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot > 9 || rest.find_first_not_of("0123456789") != dot) continue;
    const auto pid = static_cast<pid_t>(std::stol(rest.substr(0, dot)));
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    ::unlink(it->path().c_str());  // another cleaner may have got there first
  }
}

void create_durably(const std::filesystem::path& path) {
  const FileHandle file = open_file(path, O_WRONLY | O_CREAT, false);
  const std::filesystem::path dir = path.parent_path();
  sync_directory(dir.empty() ? std::filesystem::path(".") : dir);
}

void write_at_durably(const FileHandle& file, std::span<const uint8_t> bytes, uint64_t offset) {
  write_all_at(file.fd(), file.path(), bytes, offset);
  if (::fdatasync(file.fd()) < 0) throw_io_error(file.path(), errno);
}

void replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  std::string temp;
  int fd = -1;
  do {
    temp = temporary_name(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && (errno == EEXIST || errno == EINTR));
  if (fd < 0) throw_io_error(temp, errno);

  try {
    // Keep the permissions the sysop gave the file being replaced.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) < 0) {
      throw_io_error(temp, errno);
    }
    write_all_at(fd, temp, bytes, 0);
    if (::fsync(fd) < 0) throw_io_error(temp, errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed < 0) throw_io_error(temp, errno);
    if (::rename(temp.c_str(), target.c_str()) < 0) throw_io_error(target.string(), errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  const std::filesystem::path dir = target.parent_path();
  sync_directory(dir.empty() ? std::filesystem::path(".") : dir);
}

}  // namespace records
