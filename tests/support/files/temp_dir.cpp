/*
 * Gives a test a scratch directory that lives as long as its TempDir object, plus helpers that
 * read and write whole files in binary. The constructor picks a base and makes a uniquely named
 * directory there; the destructor deletes the tree. All writing goes through write_all, which
 * throws on a failed stream.
 */
#include "tests/support/files/temp_dir.h"

#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

namespace fs = std::filesystem;

namespace {

constexpr long kTmpfsMagic = 0x01021994;

// A failed statfs counts as no, so a missing /dev/shm leaves the ordinary temp directory in use.
bool is_tmpfs(const fs::path& path) {
  struct statfs info {};
  return ::statfs(path.c_str(), &info) == 0 && info.f_type == kTmpfsMagic;
}

void write_all(const fs::path& path, const char* data, std::size_t size, std::ios::openmode mode) {
  std::ofstream out(path, std::ios::binary | mode);
  out.write(data, static_cast<std::streamsize>(size));
  // A failed open also leaves the stream failed, so it is reported here too.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

TempDir::TempDir(std::string_view label, Storage storage) {
  fs::path base = fs::temp_directory_path();
  if (storage == Storage::Memory && is_tmpfs("/dev/shm")) base = "/dev/shm";
  std::string pattern = (base / ("pinvale-" + std::string(label) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
  // Asked of the directory itself, since the ordinary temp directory may be tmpfs too.
  on_tmpfs_ = is_tmpfs(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away write permission, which would stop the entries being removed.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

fs::path TempDir::write(const std::string& name, std::string_view content) const {
  const fs::path path = path_ / name;
  fs::create_directories(path.parent_path());
  write_file(path, content);
  return path;
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, std::string_view bytes) {
  write_all(path, bytes.data(), bytes.size(), std::ios::trunc);
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  write_all(path, reinterpret_cast<const char*>(bytes.data()), bytes.size(), std::ios::trunc);
}

void append_file(const fs::path& path, std::string_view bytes) {
  write_all(path, bytes.data(), bytes.size(), std::ios::app);
}

pid_t dead_pid() {
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and stdio buffers copied from the parent.
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

}  // namespace test_support
