// A caller whose name is hostile (escape sequences, an OSC title change, a bell, pipe codes,
// CP437 letters, far too long) in each drop-file format, through the built door: the game is
// saved under the cleaned name, the menu then finds the game ("(COMPLETED)"), and the bulletin
// other callers read holds no byte of the name that could act on their terminals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/door_e2e.h"
#include "tests/support/pty_process.h"

namespace {

using test_support::PtyProcess;
using test_support::TempDir;
using Ms = PtyProcess::Ms;

using test_support::read_file;

const std::string kRawName =
    "\x1b[2J\x1b]0;x\x07|0CEvil\x9b"
    "1mCaf\x82" +
    std::string(200, 'Z');
// What remains: the printable bytes, cut to 40.
const std::string kStoredName =
    "[2J]0;x|0CEvil\x9b"
    "1mCaf\x82" +
    std::string(19, 'Z');

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Format {
  const char* file;
  std::string text;
};

std::vector<Format> Formats() {
  std::vector<std::string> door_sys(52, "0");
  door_sys[0] = "COM0:";
  door_sys[3] = "1";
  door_sys[9] = kRawName;
  door_sys[17] = "3600";
  door_sys[18] = "60";
  door_sys[35] = kRawName;
  return {
      {"door32.sys",
       Lines({"0", "-1", "38400", "Test BBS", "1", "Real Name", kRawName, "10", "60", "1", "1"})},
      {"door.sys", Lines(door_sys)},
      {"dorinfo1.def", Lines({"Test BBS", "Sy", "Op", "COM0", "38400 BAUD,N,8,1", "0", kRawName, "",
                              "Here", "1", "10", "60", "-1"})},
      {"doordrop.ini", Lines({"[user]", "USER_ALIAS=" + kRawName, "TIME_LEFT=3600"})},
      {"bbsdev.drp", Lines({"USER_ALIAS=" + kRawName, "TIME_LEFT=3600"})},
  };
}

class HostileCaller : public ::testing::TestWithParam<Format> {};

void PrintTo(const Format& format, std::ostream* os) { *os << format.file; }

TEST_P(HostileCaller, PlaysUnderTheCleanedNameAndReachesNoOneElsesTerminal) {
  TempDir data;
  TempDir drops;
  test_support::write_board_data(data);
  drops.write(GetParam().file, GetParam().text);
  PtyProcess p(test_support::door_process({"-X", "-D", (drops.path() / GetParam().file).string()},
                                          data.path()));
  ASSERT_TRUE(test_support::reach_menu(p));
  // The menu looks the player up again after the game: it is found under the same name.
  ASSERT_TRUE(test_support::play_todays_game(p));
  p.type("Q");
  EXPECT_EQ(p.wait_for_exit(Ms(10000)), 0);

  const std::string log = read_file(data.path() / "pnvlplay.dat");
  ASSERT_EQ(log.size(), 64u);
  ASSERT_EQ(static_cast<uint8_t>(log[0]), kStoredName.size());
  EXPECT_EQ(log.substr(1, kStoredName.size()), kStoredName);

  for (const char* file : {"pnvlwin.ans", "pnvlwin.asc"}) {
    SCOPED_TRACE(file);
    const std::string bulletin = read_file(data.path() / file);
    // The name is there, with its pipes drawn as box lines and nothing else changed.
    std::string shown = kStoredName;
    for (char& c : shown) {
      if (c == '|') c = '\xB3';
    }
    EXPECT_NE(bulletin.find(shown.substr(0, 22)), std::string::npos);
    EXPECT_EQ(bulletin.find('|'), std::string::npos);
    EXPECT_EQ(bulletin.find('\x07'), std::string::npos);
    EXPECT_EQ(bulletin.find("\x1b]"), std::string::npos);
    EXPECT_EQ(bulletin.find("\x1b[2J"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDropFile, HostileCaller, ::testing::ValuesIn(Formats()),
                         [](const ::testing::TestParamInfo<Format>& row) {
                           std::string name;
                           for (const char* c = row.param.file; *c; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
