// A records file that is not what the door writes (longer than its one record, or names holding
// control bytes) shows none of its junk: start-up rebuilds it from the play log before the title,
// so the all-time page and --export-json give Ann's game, not a BEL name with 117 million points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessSetup;
using test_support::PtyProcess;

constexpr const char* kMessage = "Building all-time records from history...";

using test_support::read_file;

void PutI32(std::string& bytes, std::size_t at, int32_t value) {
  std::memcpy(&bytes[at], &value, sizeof value);  // little-endian, as on every Linux target
}

void PutName(std::string& bytes, std::size_t at, const std::string& name) {
  bytes[at] = static_cast<char>(name.size());
  std::memcpy(&bytes[at + 1], name.data(), name.size());
}

// One play-log record, laid out by hand: "Ann", 13 September 2025 (45913), 120 points, frame 10.
std::string AnnsGame() {
  std::string record(64, '\0');
  PutName(record, 0, "Ann");
  const double date = 45913.0;
  std::memcpy(&record[48], &date, sizeof date);
  PutI32(record, 56, 120);
  PutI32(record, 60, 10);
  return record;
}

// A records file of junk: "Junk" plus a bell and 117 million points in every table.
std::string JunkRecords(std::size_t size, const std::string& name) {
  std::string bytes(size, '\0');
  PutName(bytes, 0, name);
  PutI32(bytes, 44, 117000000);
  PutName(bytes, 168, name);
  PutI32(bytes, 580, 117000000);
  PutName(bytes, 704, name);
  PutI32(bytes, 1116, 117000000);
  for (std::size_t i = 1200; i < size; ++i) bytes[i] = '\x07';
  return bytes;
}

struct Case {
  const char* name;
  std::size_t size;
  std::string junk_name;
};

class DamagedRecords : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    dir_.write("strikes.cfg", "12345\r\n");
    dir_.write("intro.ans", "Welcome\r\n");
    dir_.write("door32.sys", test_support::kTesterDoor32);
    dir_.write("pnvlplay.dat", AnnsGame());
    dir_.write("pnvlrec.dat", JunkRecords(GetParam().size, GetParam().junk_name));
  }

  ProcessSetup Setup(std::vector<std::string> args) const {
    ProcessSetup setup;
    setup.program = PINVALE_BINARY;
    setup.args = std::move(args);
    setup.cwd = dir_.path();
    setup.env = test_support::FakeTimeEnv("2025-09-13 12:00:00");
    return setup;
  }

  test_support::TempDir dir_;
};

TEST_P(DamagedRecords, TheAllTimePageShowsTheLogsRecordsNotTheJunk) {
  PtyProcess p(Setup({"-X", "-D", (dir_.path() / "door32.sys").string()}));
  ASSERT_TRUE(p.WaitForText("Press any key to continue"));
  EXPECT_NE(p.Output().find(kMessage), std::string::npos);
  const std::string rebuilt = read_file(dir_.path() / "pnvlrec.dat");
  EXPECT_EQ(rebuilt.size(), 1200u);
  EXPECT_EQ(rebuilt.substr(0, 4), std::string("\x03"
                                              "Ann"));

  p.Type(" ");
  ASSERT_TRUE(p.WaitForText("Your choice:"));
  p.Type("r");
  ASSERT_TRUE(p.WaitForText("ALL-TIME KEGMOOT PINVALE CHAMPIONS"));
  p.Pump(PtyProcess::Ms(200));
  const std::string screen = p.ScreenText();
  EXPECT_NE(screen.find("Ann"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Junk"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("117000000"), std::string::npos) << screen;
  EXPECT_EQ(p.Output().find('\x07'), std::string::npos);
  p.Type(" ");
  ASSERT_TRUE(p.WaitForText("RECENT MONTHLY CHAMPIONS"));
  p.Type(" ");
  ASSERT_TRUE(p.WaitForText("Your choice:"));
  p.Type("q");
  EXPECT_EQ(p.WaitForExit(), 0);
}

TEST_P(DamagedRecords, TheJsonExportGivesTheLogsRecordsNotTheJunk) {
  ProcessSetup setup = Setup({"--export-json"});
  setup.separate_stderr = true;
  PtyProcess p(setup);
  EXPECT_EQ(p.WaitForExit(), 0) << p.Stderr();
  const std::string& json = p.Output();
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
