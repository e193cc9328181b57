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
