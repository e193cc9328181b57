// The play log as the maintenance commands see it: every record checked for values the door
// could never have written, and the file held under the same fcntl lock the door's writers take,
// so a check or a repair never sees (or cuts) an append that is half done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "engine/calendar_date.h"
#include "records/record_checks.h"
#include "records/record_codec.h"

namespace app {

// The checks of each record are the records layer's (records/record_checks.h): one rule for
// --verify, --repair and the league.
using records::cannot_be_a_game;
using records::latest_plausible_date;
using records::record_problems;

// The quarantine file beside the play log, in the same 64-byte layout.
inline constexpr const char* kQuarantineName = "pnvlplay.bad";

// "record 5 (\"Ann\", 2025-09-13)": the record's number (0 is the oldest) with what identifies it.
std::string describe_record(uint64_t index, const uint8_t* bytes);

// The play log, opened and locked for as long as the object lives. Readers take the shared
// lock (the door's appends and records rewrites wait), a repair the exclusive one.
class LockedPlayLog {
 public:
  // A missing log gives an object whose exists() is false; every other failure throws IoError.
  static LockedPlayLog open(const std::filesystem::path& dir, bool exclusive);

  bool exists() const { return file_.is_open(); }
  uint64_t size() const { return size_; }
  uint64_t whole_records() const { return size_ / records::kPlayRecordSize; }
  uint64_t tail_bytes() const { return size_ % records::kPlayRecordSize; }

  // Calls on_record(index, bytes) for every whole record in file order; bytes points at 64 bytes
  // of a buffer that is reused.
  template <class OnRecord>
  void for_each_record(OnRecord&& on_record) const;

  // Copies the log as it is, torn tail included, through this handle (see back_up_file).
  std::filesystem::path back_up(const std::filesystem::path& dir, const std::string& stamp) const;

  // Cuts a torn tail (a last record cut short by a crash) off the file and flushes it. Needs the
  // exclusive lock.
  void cut_tail();

  // Appends the records at `indexes` (ascending, each below whole_records()) to
  // dir/pnvlplay.bad and flushes it, then rewrites the log in place without them (the later
  // records move down, the file is cut to its new length) and flushes it. In place, because the
  // other nodes wait for their lock on this very file: a file renamed over it would take their
  // appends to a file no one reads. Needs the exclusive lock, and a log with no torn tail.
  void set_aside(const std::filesystem::path& dir, const std::vector<uint64_t>& indexes);

 private:
  std::size_t read_block(uint8_t* out, std::size_t size, uint64_t offset) const;
  void append_to_quarantine(const std::filesystem::path& dir,
                            const std::vector<uint64_t>& indexes) const;

  base::FileHandle file_;
  uint64_t size_ = 0;
};

template <class OnRecord>
void LockedPlayLog::for_each_record(OnRecord&& on_record) const {
  constexpr std::size_t kBlockRecords = 1024;
  constexpr std::size_t kBlock = kBlockRecords * records::kPlayRecordSize;
  const auto buffer = std::make_unique<uint8_t[]>(kBlock);
  uint64_t index = 0;
  for (uint64_t offset = 0; index < whole_records(); offset += kBlock) {
    const std::size_t got = read_block(buffer.get(), kBlock, offset);
    const std::size_t whole = got / records::kPlayRecordSize;
    for (std::size_t i = 0; i < whole && index < whole_records(); ++i, ++index) {
      on_record(index, buffer.get() + i * records::kPlayRecordSize);
    }
    if (got < kBlock) break;
  }
}

// Copies dir/name to a new file beside it, "NAME.bak-STAMP" (or "NAME.bak-STAMP-2" and so on:
// an existing backup is never overwritten), flushed to the disk. Returns the backup's file name,
// or an empty path when there is no such file to copy.
std::filesystem::path back_up_file(const std::filesystem::path& dir, const std::string& name,
                                   const std::string& stamp);
// The same from a file already open. The play log is copied through the handle that holds its
// lock: where only process locks exist, closing another descriptor of it would drop the lock.
std::filesystem::path back_up_file(const base::FileHandle& source, const std::filesystem::path& dir,
                                   const std::string& name, const std::string& stamp);

}  // namespace app
