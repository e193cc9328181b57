// The site value's file: a good "strikes.cfg" is used as it is, a missing or damaged one gets a
// fresh value, an unwritable directory deals from the fallback, racing nodes agree.
#include "records/site_value.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/random_generator.h"
#include "engine/site_value.h"
#include "tests/records/records_fixture.h"
#include "tests/support/files/read_only_dir.h"
#include "tests/support/files/temp_dir.h"

namespace records {
namespace {

namespace fs = std::filesystem;
using engine::parse_site_value;
using engine::TimeOfDay;
using test_support::TempDir;

class SiteValueTest : public testing::Test {
 protected:
  fs::path file() const { return dir_ / "strikes.cfg"; }
  void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Everything in the directory: no temporary file may be left behind.
  std::vector<std::string> entries() const { return temp_.entries(); }

  TempDir temp_{"site"};
  fs::path dir_ = temp_.path();
};

constexpr TimeOfDay kNoon{12, 0, 30, 50};

TEST_F(SiteValueTest, StoredValueIsUsedUnchanged) {
  for (const char* text : {"12345\r\n", "-7", " 31337 \n"}) {
    SCOPED_TRACE(text);
    write(text);
    EXPECT_EQ(LoadSiteValue(dir_, kNoon), parse_site_value(text));
    EXPECT_EQ(read(), text);
  }
}

TEST_F(SiteValueTest, MissingZeroOrGarbageIsReplacedByAFreshValue) {
  const char* kBadTexts[] = {nullptr, "0", "0\r\n", "garbage", "", "99999999999"};
  for (const char* bad : kBadTexts) {
    SCOPED_TRACE(bad ? bad : "(missing)");
    fs::remove(file());
    if (bad) write(bad);
    const int32_t value = LoadSiteValue(dir_, kNoon);
    EXPECT_GE(value, 10000);
    EXPECT_LE(value, 99998);
    EXPECT_EQ(read(), std::to_string(value) + "\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"strikes.cfg"});
    EXPECT_EQ(LoadSiteValue(dir_, TimeOfDay{1, 2, 3, 4}), value) << "the value never changes";
  }
}

TEST_F(SiteValueTest, UnwritableDirectoryDealsFrom12345) {
  // A directory below a regular file can never be created in, whoever runs the test.
  write("0");
  EXPECT_EQ(LoadSiteValue(file() / "sub", kNoon), 12345);
  EXPECT_EQ(read(), "0");
}

TEST_F(SiteValueTest, ReadOnlyDirectoryDealsFrom12345) {
  const test_support::ReadOnlyRun run = test_support::run_with_read_only_dir(
      dir_, [&] { return std::to_string(LoadSiteValue(dir_, kNoon)); });
  if (!run.output) GTEST_SKIP() << run.why_not;
  EXPECT_EQ(*run.output, "12345");
  EXPECT_TRUE(entries().empty());
}

// Nodes starting together on a new installation must all deal from one site value. Each child
// makes its own value (from its own time of day) and reports what it got; they start together
// when the parent closes the pipe they all wait on.
TEST_F(SiteValueTest, RacingNodesAgreeOnOneValue) {
  constexpr int kNodes = 12;
  int start[2];
  int results[2];
  ASSERT_EQ(::pipe(start), 0);
  ASSERT_EQ(::pipe(results), 0);
  std::vector<pid_t> children;
  for (int node = 0; node < kNodes; ++node) {
    children.push_back(records_test::start_child([&, node] {
      ::close(start[1]);
      char byte;
      while (::read(start[0], &byte, 1) > 0) {
      }
      const int32_t value = LoadSiteValue(dir_, TimeOfDay{node, node, node, node});
      return ::write(results[1], &value, sizeof value) == sizeof value;
    }));
  }
  ::close(start[0]);
  ::close(start[1]);
  ::close(results[1]);
  std::vector<int32_t> values;
  int32_t value;
  while (::read(results[0], &value, sizeof value) == sizeof value) values.push_back(value);
  ::close(results[0]);
  for (pid_t pid : children) EXPECT_TRUE(records_test::child_succeeded(pid));
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kNodes));
  const int32_t stored = parse_site_value(read());
  EXPECT_NE(stored, 0);
  for (int32_t v : values) EXPECT_EQ(v, stored);
  EXPECT_EQ(entries(), std::vector<std::string>{"strikes.cfg"});
}

}  // namespace
}  // namespace records
