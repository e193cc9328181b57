// Start-up's records repair: the records file is rebuilt from the play log before the title
// screen when it is missing or a save was cut short between the log and the records file (its
// mark is left), and left alone otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::PtyProcess;

constexpr const char* kMessage = "Building all-time records from history...";

using test_support::read_file;

enum class Records { Missing, CutShort, Whole };

struct Case {
  const char* name;
  bool log;
  Records records;
  bool rebuilt;
};

class StartupRebuild : public ::testing::TestWithParam<Case> {};

TEST_P(StartupRebuild, RebuildsOnlyAMissingOrStaleRecordsFile) {
  const Case& c = GetParam();
  const test_support::CallerData caller;
  const test_support::TempDir& dir = caller.dir;
  const fs::path records = dir.path() / "pnvlrec.dat";
  // Ann's game of the day: 120 points.
  if (c.log)
    dir.write("pnvlplay.dat", test_support::play_record("Ann", test_support::kTestDate, 120));
  if (c.records != Records::Missing) {
    dir.write("pnvlrec.dat", std::string(1200, '\0'));  // all zeros: Ann's game is not in it
  }
  if (c.records == Records::CutShort) dir.write("pnvlrec.dat.pending", "");

  PtyProcess p(test_support::local_door(dir));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue"));

  EXPECT_EQ(p.output().find(kMessage) != std::string::npos, c.rebuilt);
  if (c.rebuilt) {
    // The message stood at column 20 of row 12, in yellow, before the title screen.
    const std::size_t at = p.output().find(kMessage);
    EXPECT_NE(p.output().rfind("\x1b[12;20H", at), std::string::npos);
    EXPECT_LT(at, p.output().find("Quillmore Presents"));
    const std::string rebuilt = read_file(records);
    ASSERT_EQ(rebuilt.size(), 1200u);
    EXPECT_EQ(rebuilt.substr(1, 3), "Ann");  // best day 1 is Ann's game
    EXPECT_FALSE(fs::exists(dir.path() / "pnvlrec.dat.pending"));
  } else if (c.records == Records::Missing) {
    EXPECT_FALSE(fs::exists(records));
  } else {
    EXPECT_EQ(read_file(records), std::string(1200, '\0'));
  }

  ASSERT_TRUE(test_support::reach_menu(p));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, StartupRebuild,
                         ::testing::Values(Case{"NoFiles", false, Records::Missing, false},
                                           Case{"LogWithoutRecords", true, Records::Missing, true},
                                           Case{"SaveCutShort", true, Records::CutShort, true},
                                           Case{"WholeRecords", true, Records::Whole, false}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
