#include "records/data_dir_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "records/dailyplay.h"

namespace records {
namespace {

// The probe's name says what it is, so a sysop who finds one left by a node killed at that
// instant knows it may go: pnvlprobe.tmp.PID.RANDOM, a temporary beside this name.
constexpr const char* kProbeName = "pnvlprobe";

// The journal, the play log's record, the moves, the records file's rewrite and the bulletins
// of one game, each at least a block of the disk, with room to spare.
constexpr uint64_t kSpaceForAGame = 64 * 1024;
// What the probe writes and flushes: one block.
constexpr std::size_t kProbeBytes = 4096;

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// Writes the probe's bytes and flushes them to the disk: nothing, or why that failed.
std::optional<std::string> write_probe(const base::FileHandle& probe) {
  const std::vector<uint8_t> zeros(kProbeBytes, 0);
  try {
    base::write_at_durably(probe, zeros, 0);
    return std::nullopt;
  } catch (const base::IoError& e) {
    return e.reason();
  }
}

}  // namespace

std::optional<std::string> check_data_directory(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(dir, ec);
  if (ec) shown = dir;
  shown = shown.lexically_normal();
  if (shown.has_filename() == false && shown.has_parent_path()) shown = shown.parent_path();

  base::FileHandle probe;
  try {
    probe = base::create_temporary_beside(dir / kProbeName, 0600);
  } catch (const base::IoError& e) {
    return "the data directory " + quoted(shown) + " cannot be written: " + e.reason();
  }
  // A full disk (or a user's quota) still lets a new empty file be made: the probe must also
  // take a block of data onto the disk, as a game's journal does before the first card.
  const std::optional<std::string> unwritten = write_probe(probe);
  base::discard_file(probe.path());
  if (unwritten) {
    return "the data directory " + quoted(shown) + " cannot take a game's files: " + *unwritten;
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
  try {
    base::open_file(log, O_WRONLY | O_APPEND, false, base::Links::Follow);
  } catch (const base::IoError& e) {
    return "the play log " + quoted(shown / kPlayLogName) + " cannot be added to: " + e.reason();
  }
  return std::nullopt;
}

}  // namespace records
