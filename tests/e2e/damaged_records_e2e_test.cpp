// A records file that is not what the door writes (longer than its one record, or names holding
// control bytes) shows none of its junk: start-up rebuilds it from the play log before the title,
// so the all-time page and --export-json give Ann's game, not a BEL name with 117 million points.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;

constexpr const char* kMessage = "Building all-time records from history...";

using test_support::read_file;

// A records file of junk: "Junk" plus a bell and 117 million points in every table.
std::string JunkRecords(std::size_t size, const std::string& name) {
  test_support::Bytes bytes(size, 0);
  test_support::poke_name(bytes, 0, name);
  test_support::poke_i32(bytes, 44, 117000000);
  test_support::poke_name(bytes, 168, name);
  test_support::poke_i32(bytes, 580, 117000000);
  test_support::poke_name(bytes, 704, name);
  test_support::poke_i32(bytes, 1116, 117000000);
  for (std::size_t i = 1200; i < size; ++i) bytes[i] = '\x07';
  return std::string(bytes.begin(), bytes.end());
}

struct Case {
  const char* name;
  std::size_t size;
  std::string junk_name;
};

class DamagedRecords : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    test_support::write_caller_data(dir_);
    // Ann's game of the day, 120 points.
    dir_.write("pnvlplay.dat", test_support::play_record("Ann", test_support::kTestDate, 120));
    dir_.write("pnvlrec.dat", JunkRecords(GetParam().size, GetParam().junk_name));
  }

  ProcessSetup Setup(std::vector<std::string> args) const {
    return test_support::door_process(std::move(args), dir_.path());
  }

  test_support::TempDir dir_;
};

TEST_P(DamagedRecords, TheAllTimePageShowsTheLogsRecordsNotTheJunk) {
  PtyProcess p(test_support::local_door(dir_));
  ASSERT_TRUE(p.wait_for_text("Press any key to continue"));
  EXPECT_NE(p.output().find(kMessage), std::string::npos);
  const std::string rebuilt = read_file(dir_.path() / "pnvlrec.dat");
  EXPECT_EQ(rebuilt.size(), 1200u);
  EXPECT_EQ(rebuilt.substr(0, 4), std::string("\x03"
                                              "Ann"));

  ASSERT_TRUE(test_support::reach_menu(p));
  p.type("r");
  ASSERT_TRUE(p.wait_for_text("ALL-TIME KEGMOOT PINVALE CHAMPIONS"));
  p.pump(PtyProcess::Ms(200));
  const std::string screen = p.screen_text();
  EXPECT_NE(screen.find("Ann"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Junk"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("117000000"), std::string::npos) << screen;
  EXPECT_EQ(p.output().find('\x07'), std::string::npos);
  ASSERT_TRUE(
      test_support::take_steps(p, {{" ", "RECENT MONTHLY CHAMPIONS"}, {" ", "Your choice:"}}));
  p.type("q");
  EXPECT_EQ(p.wait_for_exit(), 0);
}

TEST_P(DamagedRecords, TheJsonExportGivesTheLogsRecordsNotTheJunk) {
  ProcessSetup setup = Setup({"--export-json"});
  setup.separate_stderr = true;
  PtyProcess p(setup);
  EXPECT_EQ(p.wait_for_exit(), 0) << p.stderr_output();
  const std::string& json = p.output();
  EXPECT_NE(json.find("\"Ann\""), std::string::npos) << json;
  EXPECT_EQ(json.find("Junk"), std::string::npos) << json;
  EXPECT_EQ(json.find("117000000"), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRecords,
                         ::testing::Values(Case{"Overlong", 1300, "Junk"},
                                           Case{"BellInAName", 1200, "Junk\x07"},
                                           Case{"EscapeInAName", 1200, "Junk\x1b]0;owned\x07"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
