// Scratch space and whole-file access for the tests and benchmarks of every layer: a fresh
// directory per test, and files read and written byte for byte. Standard library only, so the
// records and start-up tests use it without linking the door.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// Where a TempDir is made.
enum class Storage {
  Disk,    // the system's temporary directory
  Memory,  // tmpfs (/dev/shm) when there is one, else Disk: for tests that flush thousands of
           // writes and benchmarks that should measure the program rather than the disk
};

// A fresh directory, pinvale-LABEL-XXXXXX, removed with everything in it when the object goes.
// A test may have made it read-only: the owner's rights are put back before it is removed.
class TempDir {
 public:
  explicit TempDir(std::string_view label = "test", Storage storage = Storage::Disk);  // throws
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Writes `content` byte for byte to `name` (relative to the directory, parents made);
  // returns its path. Throws std::runtime_error when it cannot.
  std::filesystem::path write(const std::string& name, std::string_view content) const;
  // The names of everything in the directory, sorted (to show that nothing was written).
  std::vector<std::string> entries() const;
  bool on_tmpfs() const { return on_tmpfs_; }

 private:
  std::filesystem::path path_;
  bool on_tmpfs_ = false;
};

// The whole file; empty when it is missing or cannot be read.
std::string read_file(const std::filesystem::path& path);
Bytes read_bytes(const std::filesystem::path& path);
// Replaces the file with `bytes`, or adds them at its end.
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
void append_file(const std::filesystem::path& path, std::string_view bytes);

// The process id of a process that has ended: what a file left by a killed writer names.
pid_t dead_pid();

}  // namespace test_support
