// The sysop log's file: lines from many writers at once come out whole, a log moved away by
// logrotate is followed by a new file, and what is not a regular file is refused at once.
#include "records/sysop_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/records/records_fixture.h"

namespace records_test {
namespace {

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SysopLog, LinesOfNodesWritingAtOnceComeOutWhole) {
  TempDir dir;
  const std::filesystem::path log = dir / "pinvale.log";
  constexpr int kNodes = 6;
  constexpr int kLines = 200;
  // Long lines, so an interleaving would show within a line as well as between them.
  const auto line_of = [](int node, int i) {
    return "node " + std::to_string(node) + " line " + std::to_string(i) + " " +
           std::string(300, static_cast<char>('a' + node));
  };
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    children.push_back(start_child([&, node] {
      for (int i = 0; i < kLines; ++i) records::append_log_line(log, line_of(node, i));
      return true;
    }));
  }
  for (const pid_t pid : children) EXPECT_TRUE(child_succeeded(pid));
  std::set<std::string> want;
  for (int node = 0; node < kNodes; ++node) {
    for (int i = 0; i < kLines; ++i) want.insert(line_of(node, i));
  }
  std::ifstream in(log);
  std::set<std::string> got;
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) got.insert(line);
  EXPECT_EQ(count, kNodes * kLines);
  EXPECT_EQ(got, want);
}

TEST(SysopLog, ALogMovedAwayIsFollowedByANewFile) {
  TempDir dir;
  const std::filesystem::path log = dir / "pinvale.log";
  records::append_log_line(log, "first");
  std::filesystem::rename(log, dir / "pinvale.log.1");  // what logrotate does
  records::append_log_line(log, "second");
  EXPECT_EQ(read_text(dir / "pinvale.log.1"), "first\n");
  EXPECT_EQ(read_text(log), "second\n");
}

TEST(SysopLog, WhatIsNotARegularFileIsRefusedWithItsName) {
  TempDir dir;
  const std::filesystem::path fifo = dir / "fifo.log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path directory = dir / "dir.log";
  std::filesystem::create_directory(directory);
  for (const auto& path : {fifo, directory}) {
    SCOPED_TRACE(path.string());
    try {
      records::append_log_line(path, "line");  // a FIFO with no reader must not block
      ADD_FAILURE() << "no error";
    } catch (const base::IoError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace records_test
