#include "tests/maint/maint_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace maint_test {

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void poke_i32(Bytes& bytes, std::size_t at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void poke_f64(Bytes& bytes, std::size_t at, double value) {
  const auto u = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

Bytes raw_record(std::string_view name, double play_date, int32_t score, int32_t last_frame) {
  Bytes bytes(64, 0);
  const std::size_t n = std::min<std::size_t>(name.size(), 40);
  bytes[0] = static_cast<uint8_t>(n);
  std::memcpy(&bytes[1], name.data(), n);
  poke_f64(bytes, 48, play_date);
  poke_i32(bytes, 56, score);
  poke_i32(bytes, 60, last_frame);
  return bytes;
}

namespace {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> Result::out_lines() const { return split_lines(out); }

std::vector<std::string> Result::err_lines() const { return split_lines(err); }

MaintTest::MaintTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pinvale-maint-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  now_ = local_time(2025, 9, 13, 14, 5, 9, -4 * 3600);
}

MaintTest::~MaintTest() {
  std::error_code ignored;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

void MaintTest::write_log(const std::vector<Bytes>& records, const Bytes& tail) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  all.insert(all.end(), tail.begin(), tail.end());
  write_file(log_path(), all);
}

std::vector<std::string> MaintTest::files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result MaintTest::run(door::Maintenance command, bool html) const {
  std::ostringstream out;
  std::ostringstream err;
  const app::MaintenanceContext ctx{dir_, now_, out, err};
  Result result;
  result.code = app::run_maintenance_command(command, html, ctx);
  result.out = out.str();
  result.err = err.str();
  // Every command but the JSON export (which names it inside the document) opens with it.
  if (command != door::Maintenance::ExportJson && command != door::Maintenance::None) {
    const std::string header = "Data directory: " + dir_.string() + "\n";
    EXPECT_EQ(result.out.substr(0, header.size()), header);
    if (result.out.starts_with(header)) result.out.erase(0, header.size());
  }
  return result;
}

}  // namespace maint_test
