#include "tests/records/records_fixture.h"

#include <bit>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace records_test {

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "pinvale-records-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void poke_i32(Bytes& bytes, std::size_t at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void poke_f64(Bytes& bytes, std::size_t at, double value) {
  const auto u = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void poke_name(Bytes& bytes, std::size_t at, std::string_view name) {
  const std::size_t n = std::min<std::size_t>(name.size(), 40);
  bytes[at] = static_cast<uint8_t>(n);
  std::memcpy(&bytes[at + 1], name.data(), n);
}

Bytes raw_play_record(std::string_view name, double play_date, int32_t score, int32_t last_frame) {
  Bytes bytes(64, 0);
  poke_name(bytes, 0, name);
  poke_f64(bytes, 48, play_date);
  poke_i32(bytes, 56, score);
  poke_i32(bytes, 60, last_frame);
  return bytes;
}

void RecordsTest::append_raw(const Bytes& record) {
  std::ofstream out(log_path(), std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(record.data()),
            static_cast<std::streamsize>(record.size()));
}

}  // namespace records_test

#include <random>

namespace records_test {

void write_log(const std::filesystem::path& path, const std::vector<RawPlay>& plays) {
  Bytes bytes;
  bytes.reserve(plays.size() * 64);
  for (const RawPlay& play : plays) {
    const Bytes record = raw_play_record(play.name, play.when, play.score, 10);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  write_file(path, bytes);
}

std::vector<RawPlay> random_log(uint32_t seed, std::size_t length, int names, int month, int year) {
  std::mt19937 gen(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  static constexpr int32_t kScores[] = {0, 60, 90, 90, 120, 150, 150, 150, 180, 300};
  std::vector<RawPlay> plays;
  plays.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    int y = year, m = month;
    switch (pick(0, 9)) {
      case 0:
        m = month == 1 ? 12 : month - 1, y = month == 1 ? year - 1 : year;
        break;
      case 1:
        m = month == 12 ? 1 : month + 1, y = month == 12 ? year + 1 : year;
        break;
      case 2:
        y = year - 1;
        break;
      default:
        break;
    }
    const int d = pick(1, engine::days_in_month(y, m));
    const double time_of_day = pick(0, 3) == 0 ? 0.5 : 0.0;
    plays.push_back(RawPlay{"P" + std::to_string(pick(1, names)),
                            engine::encode_date(y, m, d) + time_of_day, kScores[pick(0, 9)]});
  }
  return plays;
}

}  // namespace records_test
