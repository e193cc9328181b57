// --repair's quarantine: records that cannot be games are appended to pnvlplay.bad and taken out
// of the play log, which is compacted in place under its exclusive lock.
#include <fcntl.h>

#include <algorithm>
#include <memory>

#include "app/maint_log.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRecord = records::kPlayRecordSize;

}  // namespace

void LockedPlayLog::append_to_quarantine(const fs::path& dir,
                                         const std::vector<uint64_t>& indexes) const {
  const fs::path path = dir / kQuarantineName;
  // Made and its directory entry flushed first, so the file the records go to is on the disk.
  base::create_durably(path);
  // open_file refuses a link or anything but a regular file at the name.
  const base::FileHandle bad = base::open_file(path, O_WRONLY | O_NOFOLLOW, false);

  // Appended at a record boundary, so the file stays whole records even after a write cut short
  // (whose partial record held nothing that is not still in the backup of the log).
  const uint64_t start = base::file_size(bad) / kRecord * kRecord;
  std::vector<uint8_t> bytes(indexes.size() * kRecord);
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (read_block(bytes.data() + i * kRecord, kRecord, indexes[i] * kRecord) != kRecord) {
      throw base::IoError(file_.path(), "shorter than it was a moment ago");
    }
  }
  base::write_at_durably(bad, bytes, start);
  base::truncate_file(bad, start + bytes.size());
  base::sync_file(bad);
}

void LockedPlayLog::set_aside(const fs::path& dir, const std::vector<uint64_t>& indexes) {
  if (indexes.empty()) return;
  // The quarantine holds its records on the disk before any leaves the log: a crash in between
  // leaves a record in both places, never in neither.
  append_to_quarantine(dir, indexes);

  constexpr std::size_t kBlockRecords = 1024;
  const auto buffer = std::make_unique<uint8_t[]>(kBlockRecords * kRecord);
  std::size_t next_bad = 0;
  uint64_t write_at = indexes.front() * kRecord;
  // Records before the first one set aside stay where they are; the rest move down. Writing
  // never passes reading, so each block is read before anything is written over it.
  for (uint64_t index = indexes.front(); index < whole_records();) {
    const uint64_t count = std::min<uint64_t>(kBlockRecords, whole_records() - index);
    const std::size_t got = read_block(buffer.get(), count * kRecord, index * kRecord);
    if (got != count * kRecord) throw base::IoError(file_.path(), "shorter than expected");
    std::size_t kept = 0;
    for (uint64_t i = 0; i < count; ++i, ++index) {
      if (next_bad < indexes.size() && indexes[next_bad] == index) {
        ++next_bad;
        continue;
      }
      if (kept != i)
        std::copy_n(buffer.get() + i * kRecord, kRecord, buffer.get() + kept * kRecord);
      ++kept;
    }
    base::write_at_durably(file_, std::span(buffer.get(), kept * kRecord), write_at);
    write_at += kept * kRecord;
  }
  base::truncate_file(file_, write_at);
  base::sync_file(file_);
  size_ = write_at;
}

}  // namespace app
