// Shared pieces of the records tests: a fresh directory per test, raw file access, and record
// bytes laid out by hand (independently of the encoders under test).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calendar_date.h"
#include "records/dailyplay.h"

namespace records_test {

using Bytes = std::vector<uint8_t>;

// A new empty directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& bytes);

inline double date(int year, int month, int day) { return engine::encode_date(year, month, day); }

// One 64-byte play-log record, laid out byte by byte.
Bytes raw_play_record(std::string_view name, double play_date, int32_t score, int32_t last_frame);

// Little-endian stores into a byte fixture.
void poke_i32(Bytes& bytes, std::size_t at, int32_t value);
void poke_f64(Bytes& bytes, std::size_t at, double value);
void poke_name(Bytes& bytes, std::size_t at, std::string_view name);

// A test's base: a fresh directory, a tracker on it, and an adjustable today.
class RecordsTest : public ::testing::Test {
 protected:
  RecordsTest() : tracker_([this] { return today_; }, dir_.path()) {}

  std::filesystem::path log_path() const { return dir_ / records::kPlayLogName; }
  std::filesystem::path records_path() const { return dir_ / records::kRecordsName; }
  void append_raw(const Bytes& record);  // appends bytes to the play log as they are

  TempDir dir_;
  double today_ = date(2025, 9, 13);
  records::TDailyTracker tracker_;
};

}  // namespace records_test

namespace records_test {

// One game of a generated log.
struct RawPlay {
  std::string name;
  double when = 0;
  int32_t score = 0;
};

void write_log(const std::filesystem::path& path, const std::vector<RawPlay>& plays);

// A random log with few names, few distinct scores (many ties) and dates spread over the given
// month, its neighbours and the same month a year earlier.
std::vector<RawPlay> random_log(uint32_t seed, std::size_t length, int names, int month, int year);

}  // namespace records_test
