// Shared pieces of the records tests: a fresh directory per test, raw file access, and record
// bytes laid out by hand (independently of the encoders under test).
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calendar_date.h"
#include "records/dailyplay.h"
#include "tests/support/files/record_bytes.h"
#include "tests/support/files/temp_dir.h"

namespace records_test {

using test_support::Bytes;
using test_support::dead_pid;
using test_support::poke_f64;
using test_support::poke_i32;
using test_support::poke_name;
using test_support::raw_play_record;
using test_support::read_bytes;
using test_support::TempDir;
using test_support::write_bytes;

// Runs `body` in a child process, which exits 0 when it returned true without throwing; -1 when
// no child could be made. Nodes working on the same files at once are such children.
pid_t start_child(const std::function<bool()>& body);
// Waits for the child; true when it exited 0.
bool child_succeeded(pid_t pid);

inline double date(int year, int month, int day) { return engine::encode_date(year, month, day); }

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
