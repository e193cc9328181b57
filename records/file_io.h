// The few system calls behind the tournament files: opening, whole-file locks, positioned reads
// and writes, and replacing a file so that it is always either the old or the new one. Every
// failure becomes an IoError carrying the path and the system's reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace records {

// Owns one open file descriptor; closing it also releases the lock taken through it.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

[[noreturn]] void throw_io_error(const std::string& path, int error_number);

// Opens path with the given open(2) flags (O_CLOEXEC is added). A missing file gives a closed
// handle when missing_is_absent is true; every other failure throws.
FileHandle open_file(const std::filesystem::path& path, int flags, bool missing_is_absent);

// Waits for a lock on the whole file. Open-file-description locks are used, so the lock belongs
// to this handle alone: closing some other descriptor of the same file in this process (a scan
// made while the lock is held) does not drop it, and two trackers in one process exclude each
// other as two processes do.
void lock_whole_file(const FileHandle& file, bool exclusive);

uint64_t file_size(const FileHandle& file);

// Reads up to size bytes at offset, stopping early only at the end of the file.
std::size_t read_at(const FileHandle& file, uint8_t* out, std::size_t size, uint64_t offset);

// Writes all bytes at offset, then flushes them to the disk.
void write_at_durably(const FileHandle& file, std::span<const uint8_t> bytes, uint64_t offset);

// Replaces target with a file holding exactly bytes: a temporary file beside it is written,
// flushed, and renamed over target, then the directory is flushed. A crash leaves target whole
// (old or new); on failure the temporary file is removed and IoError is thrown.
void replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// Removes the temporary files of replace_file(target) that a process killed before its rename
// left behind (their process no longer runs), so crashes do not pile them up beside target.
// The caller holds a lock that keeps every other writer of target out.
void remove_stale_temporaries(const std::filesystem::path& target);

// Creates an empty file at path (kept if it is there already) and flushes its directory, so the
// file is known to be on the disk before anything that follows it.
void create_durably(const std::filesystem::path& path);

}  // namespace records
