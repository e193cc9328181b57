// Shared pieces of the maintenance tests: a fresh data directory per test, play-log records laid
// out byte by byte (not with the encoder the commands rely on), and a command runner that
// captures what a command prints and the code it exits with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/maintenance.h"
#include "engine/calendar_date.h"
#include "tests/support/files/record_bytes.h"
#include "tests/support/files/temp_dir.h"

namespace maint_test {

using test_support::Bytes;

inline double date(int year, int month, int day) { return engine::encode_date(year, month, day); }

// A local time to the second, with its offset from UTC.
inline door::LocalTime local_time(int year, int month, int day, int hours, int minutes, int seconds,
                                  long utc_offset_seconds) {
  door::LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hours = hours;
  t.minutes = minutes;
  t.seconds = seconds;
  t.utc_offset_seconds = utc_offset_seconds;
  return t;
}

using test_support::poke_f64;
using test_support::poke_i32;
using test_support::raw_play_record;
using test_support::read_bytes;
using test_support::read_file;
using test_support::write_bytes;
using test_support::write_file;

struct Result {
  int code = -1;
  std::string out;
  std::string err;
  std::vector<std::string> out_lines() const;
  std::vector<std::string> err_lines() const;
};

// A fresh data directory and a clock standing at 13 September 2025, 14:05:09, UTC-4.
class MaintTest : public ::testing::Test {
 public:
  MaintTest();
  ~MaintTest() override;

  std::filesystem::path path(std::string_view name) const { return dir_ / name; }
  std::filesystem::path log_path() const { return path("pnvlplay.dat"); }
  std::filesystem::path records_path() const { return path("pnvlrec.dat"); }
  void write_log(const std::vector<Bytes>& records, const Bytes& tail = {});
  // The files of the directory, by name, sorted.
  std::vector<std::string> files() const;

  // Runs the command in dir_. The line naming the data directory, checked to open stdout, is
  // taken off `out`.
  Result run(app::Maintenance command, bool html = false) const;
  // run() in a child process in which dir_ cannot be written, whoever runs the tests (root
  // ignores the directory's mode); nullopt, with the reason in `why_not`, where the machine
  // cannot arrange that.
  std::optional<Result> run_in_read_only_dir(app::Maintenance command, std::string& why_not) const;

  test_support::TempDir temp_{"maint"};
  std::filesystem::path dir_ = temp_.path();
  door::LocalTime now_;
};

}  // namespace maint_test
