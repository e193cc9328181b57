#include "records/data_dir_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/dailyplay.h"

namespace records {
namespace {

// The probe's name says what it is, so a sysop who finds one left by a node killed at that
// instant knows it may go.
constexpr const char* kProbePattern = "pnvlprobe.tmp.XXXXXX";

// The journal, the play log's record, the moves, the records file's rewrite and the bulletins
// of one game, each at least a block of the disk, with room to spare.
constexpr uint64_t kSpaceForAGame = 64 * 1024;
// What the probe writes and flushes: one block.
constexpr std::size_t kProbeBytes = 4096;

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Writes the probe's bytes and flushes them to the disk: 0, or the errno of what failed.
int write_probe(int fd) {
  const std::vector<char> zeros(kProbeBytes, 0);
  std::size_t done = 0;
  while (done < zeros.size()) {
    const ssize_t n = ::write(fd, zeros.data() + done, zeros.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return ::fdatasync(fd) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> check_data_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(dir, ec);
  if (ec) shown = dir;
  shown = shown.lexically_normal();
  if (shown.has_filename() == false && shown.has_parent_path()) shown = shown.parent_path();

  std::string probe = (dir / kProbePattern).string();
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) {
    return "the data directory " + quoted(shown) + " cannot be written: " + std::strerror(errno);
  }
  // A full disk (or a user's quota) still lets a new empty file be made: the probe must also
  // take a block of data onto the disk, as a game's journal does before the first card.
  const int written = write_probe(fd);
  ::close(fd);
  base::discard_file(probe);
  if (written != 0) {
    return "the data directory " + quoted(shown) +
           " cannot take a game's files: " + std::strerror(written);
  }
  struct statvfs space {};
  if (::statvfs(dir.c_str(), &space) == 0) {
    const uint64_t free_bytes = uint64_t{space.f_bavail} * space.f_frsize;
    if (free_bytes < kSpaceForAGame) {
      return "the data directory " + quoted(shown) + " has " + std::to_string(free_bytes / 1024) +
             " KiB free; a game needs " + std::to_string(kSpaceForAGame / 1024) + " KiB";
    }
  }

  const std::filesystem::path log = dir / kPlayLogName;
  struct stat st {};
  if (::stat(log.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (log_fd < 0) {
    return "the play log " + quoted(shown / kPlayLogName) +
           " cannot be added to: " + std::strerror(errno);
  }
  ::close(log_fd);
  return std::nullopt;
}

}  // namespace records
