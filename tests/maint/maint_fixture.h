// Shared pieces of the maintenance tests: a fresh data directory per test, play-log records laid
// out byte by byte (not with the encoder the commands rely on), and a command runner that
// captures what a command prints and the code it exits with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/maintenance.h"
#include "engine/calendar_date.h"

namespace maint_test {

using Bytes = std::vector<uint8_t>;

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

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);
void write_text(const std::filesystem::path& path, std::string_view text);
std::string read_text(const std::filesystem::path& path);

// One 64-byte play-log record; the name's length byte is the name's length unless given.
Bytes raw_record(std::string_view name, double play_date, int32_t score, int32_t last_frame = 10);
void poke_i32(Bytes& bytes, std::size_t at, int32_t value);
void poke_f64(Bytes& bytes, std::size_t at, double value);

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
  Result run(door::Maintenance command, bool html = false) const;

  std::filesystem::path dir_;
  door::LocalTime now_;
};

}  // namespace maint_test
