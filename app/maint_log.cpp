/*
 * Opens the play log under a whole-file lock, cuts a torn tail off it and copies data files to
 * backups beside them. Opening takes the lock before it measures the file, and the record counts
 * and the cut rest on that one measured size. Both ways into a backup end in the same copy loop,
 * which reads from an already open handle, so the log is copied under the lock its object holds.
 */
#include "app/maint_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "app/maint_text.h"
#include "records/dailyplay.h"
#include "records/record_codec.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Tries NAME.bak-STAMP, then the suffixes -2 to -100, and takes the first name that gives an open
// handle. The bare file name, without dir, goes back through chosen.
base::FileHandle create_backup(const fs::path& dir, const std::string& name,
                               const std::string& stamp, mode_t mode, fs::path& chosen) {
  constexpr int kMaxTries = 100;
  for (int n = 1; n <= kMaxTries; ++n) {
    // A name made once a try, said plainly.
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
    chosen = name + ".bak-" + stamp;
    if (n > 1) chosen += "-" + std::to_string(n);
    // Whatever is at a taken name (an older backup, or a link someone planted) is left alone.
    base::FileHandle backup = base::create_new_file(dir / chosen, mode);
    if (backup.is_open()) return backup;
  }
  throw base::IoError((dir / (name + ".bak-" + stamp)).string(),
                      "too many backups with this time stamp");
}

}  // namespace

std::string describe_record(uint64_t index, const uint8_t* bytes) {
  const records::TPlayRecord record = records::decode_play_record(bytes);
  return "record " + std::to_string(index) + " (" + quoted_name(record.PlayerName) + ", " +
         date_text(record.PlayDate) + ")";
}

LockedPlayLog LockedPlayLog::open(const fs::path& dir, bool exclusive) {
  LockedPlayLog log;
  const fs::path path = dir / records::kPlayLogName;
  // An fcntl write lock needs a descriptor open for writing, hence O_RDWR for the exclusive case.
  log.file_ = base::open_file(path, exclusive ? O_RDWR : O_RDONLY, true, base::Links::Follow);
  if (!log.exists()) return log;  // open_file has refused anything but a regular file
  base::lock_whole_file(log.file_, exclusive);
  // Measured under the lock: no writer can change the file until it is released.
  log.size_ = base::file_size(log.file_);
  return log;
}

std::size_t LockedPlayLog::read_block(uint8_t* out, std::size_t size, uint64_t offset) const {
  return base::read_at(file_, out, size, offset);
}

void LockedPlayLog::cut_tail() {
  const uint64_t whole = whole_records() * records::kPlayRecordSize;
  // With 64-byte records, a size of 200 gives 3 whole records, so the file is cut to 192. A size
  // of 192 returns here and the file is not touched.
  if (whole == size_) return;
  base::truncate_file(file_, whole);
  base::sync_file(file_);
  // Keeps tail_bytes() at 0 after the cut, while whole_records() stays as it was.
  size_ = whole;
}

fs::path LockedPlayLog::back_up(const fs::path& dir, const std::string& stamp) const {
  return back_up_file(file_, dir, records::kPlayLogName, stamp);
}

fs::path back_up_file(const fs::path& dir, const std::string& name, const std::string& stamp) {
  const base::FileHandle source = base::open_file(dir / name, O_RDONLY, true, base::Links::Follow);
  if (!source.is_open()) return {};
  return back_up_file(source, dir, name, stamp);
}

fs::path back_up_file(const base::FileHandle& source, const fs::path& dir, const std::string& name,
                      const std::string& stamp) {
  struct stat st {};
  if (::fstat(source.fd(), &st) < 0) base::throw_io_error(source.path(), errno);
  if (!S_ISREG(st.st_mode)) throw base::IoError(source.path(), "not a regular file");

  fs::path chosen;
  const base::FileHandle backup = create_backup(dir, name, stamp, st.st_mode & 0777, chosen);
  try {
    constexpr std::size_t kBlock = 64 * 1024;
    const auto buffer = std::make_unique<uint8_t[]>(kBlock);
    for (uint64_t offset = 0;; offset += kBlock) {
      const std::size_t got = base::read_at(source, buffer.get(), kBlock, offset);
      base::write_all_at(backup, std::span<const uint8_t>(buffer.get(), got), offset);
      // A short block ends the copy. A file of exactly 65536 bytes takes a second round that reads
      // 0 bytes.
      if (got < kBlock) break;
    }
    base::sync_file(backup);
    // The new name is an entry in the directory, which needs its own flush to outlast a crash.
    base::sync_directory(dir.empty() ? fs::path(".") : dir);
  } catch (...) {
    // A half-made copy would pass for a good backup later.
    base::discard_file(backup.path());
    throw;
  }
  return chosen;
}

}  // namespace app
