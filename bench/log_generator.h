// Play logs shaped like a busy board's, for the benchmarks: hundreds to thousands of players whose
// activity follows a Zipf-like law (a few regulars play nearly every day, most players seldom),
// years of dates in the order the games were played, catch-up and advance plays, scores that tie
// often, names of every length up to 40 and pairs that differ only in letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/calendar_date.h"
#include "tests/support/files/temp_dir.h"

namespace bench {

struct LogShape {
  std::size_t records = 0;
  int players = 0;  // distinct names
  int years = 0;    // span of the dates, ending on `last_day`
  uint32_t seed = 1;
  engine::CalendarDate last_day = 0;  // the log's "today": the latest day games were played
};

// The shape used for a log of `records` games: 10^4 over 2 years with 300 players, 10^5 over
// 8 years with 1,000, 10^6 over 20 years with 3,000 (a league), ending on 20 September 2025.
LogShape shape_for(std::size_t records);

struct GeneratedLog {
  LogShape shape;
  std::vector<std::string> names;  // every player, most active first
  std::size_t bytes = 0;
};

// Writes the log as 64-byte records to `path` (replacing it) and says who played.
GeneratedLog write_log(const std::filesystem::path& path, const LogShape& shape);

// A scratch directory for the benchmark's files, on tmpfs (/dev/shm) when there is one so that
// the figures measure the program and not the disk; removed with its files on destruction.
// It is the tests' TempDir in memory, named pinvale-bench-LABEL-XXXXXX.
class ScratchDir : public test_support::TempDir {
 public:
  explicit ScratchDir(const std::string& label)
      : TempDir("bench-" + label, test_support::Storage::Memory) {}
};

}  // namespace bench
