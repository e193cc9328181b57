/*
 * Gives each maintenance test a fresh directory to fill, a fixed clock and a way to run one
 * command. A test lays bytes down with write_log, calls run, and reads back the exit code and both
 * output streams; run_in_read_only_dir does the same through a child process. The directory path
 * and clock held by the fixture go into each run, so several runs in one test see the files the
 * earlier ones left.
 */
#include "tests/maint/maint_fixture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/support/files/read_only_dir.h"

namespace maint_test {

namespace {

// A final newline adds no empty line: "a\n" and "a" both give one line, and empty text gives an
// empty list.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> Result::out_lines() const { return split_lines(out); }

std::vector<std::string> Result::err_lines() const { return split_lines(err); }

MaintTest::MaintTest() { now_ = local_time(2025, 9, 13, 14, 5, 9, -4 * 3600); }

MaintTest::~MaintTest() = default;

void MaintTest::write_log(const std::vector<Bytes>& records, const Bytes& tail) {
  Bytes all;
  for (const Bytes& r : records) all.insert(all.end(), r.begin(), r.end());
  all.insert(all.end(), tail.begin(), tail.end());
  write_bytes(log_path(), all);
}

// directory_iterator promises no order, so the sort is what lets tests compare whole lists.
// Subdirectories are listed too.
std::vector<std::string> MaintTest::files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Result MaintTest::run(app::Maintenance command, bool html) const {
  std::ostringstream out;
  std::ostringstream err;
  const app::MaintenanceContext ctx{dir_, now_, out, err};
  Result result;
  result.code = app::run_maintenance_command(command, html, ctx);
  result.out = out.str();
  result.err = err.str();
  // Every command but the JSON export (which names it inside the document) opens with it.
  if (command != app::Maintenance::ExportJson && command != app::Maintenance::None) {
    const std::string header = "Data directory: " + dir_.string() + "\n";
    EXPECT_EQ(result.out.substr(0, header.size()), header);
    // Erased only on a match, so a wrong opening stays visible in the failure output.
    if (result.out.starts_with(header)) result.out.erase(0, header.size());
  }
  return result;
}

std::optional<Result> MaintTest::run_in_read_only_dir(app::Maintenance command,
                                                      std::string& why_not) const {
  // The child's Result comes back as its three fields, NUL-separated (no output holds a NUL).
  const test_support::ReadOnlyRun child = test_support::run_with_read_only_dir(dir_, [&] {
    const Result r = run(command);
    return std::to_string(r.code) + '\0' + r.out + '\0' + r.err;
  });
  if (!child.output) {
    why_not = child.why_not;
    return std::nullopt;
  }
  const std::string& reply = *child.output;
  const std::size_t first = reply.find('\0');
  // With no first NUL, first + 1 wraps to 0 and this search fails too, so the one test of second
  // covers both.
  const std::size_t second = reply.find('\0', first + 1);
  if (second == std::string::npos) {
    why_not = "the child did not finish: " + reply;
    return std::nullopt;
  }
  Result result;
  result.code = std::stoi(reply.substr(0, first));
  // For "0\0ab\0c", first is 1 and second is 4: out is the 2 bytes from 2, err starts at 5.
  result.out = reply.substr(first + 1, second - first - 1);
  result.err = reply.substr(second + 1);
  return result;
}

}  // namespace maint_test
