// Names from outside: what a board writes into a drop file (any bytes, any length, in every
// format) and what a damaged play log holds. Other callers see only the name's printable text:
// no escape sequence, no control byte, no attribute code of the door's own, neither on the
// standings pages nor in the bulletin.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "door/dropfile.h"
#include "engine/calendar_date.h"
#include "records/dailyplay.h"
#include "screens/screens.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/fake_door.h"

namespace reliability {
namespace {

// Hostile names: every kind of sequence and control, pipe codes, CP437 letters, 200 bytes.
const std::vector<std::string> kHostile = {
    "\x1b[2J\x1b[31mWipe",
    "\x1b]0;owned\x07Title",
    "\x9b"
    "31mCsi8bit",  // 0x9B is a CP437 letter (a cent sign), never a CSI here
    std::string("Nul\0Inside", 10),
    "|0C|1FRed|00",
    "Caf\x82 \x8e\x99",
    std::string(200, 'L'),
    "Bell\x07\x08\x08"
    "Back\r\nLine",
};

bool printable_only(const std::string& name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return name.size() <= 40;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The drop file of each format with `name` where the caller's name goes.
std::vector<std::pair<std::string, std::string>> drop_files(const std::string& name) {
  std::vector<std::string> door_sys(52, "0");
  door_sys[0] = "COM1:";
  door_sys[3] = "1";
  door_sys[9] = name;
  door_sys[35] = name;
  return {
      {"DOOR32.SYS", crlf({"2", "5", "38400", "Test BBS", "1", name, name, "10", "30", "1", "1"})},
      {"DOOR.SYS", crlf(door_sys)},
      {"DORINFO1.DEF", crlf({"BBS", "Sy", "Op", "COM1", "38400 BAUD,N,8,1", "0", name, "", "X", "1",
                             "10", "30", "-1"})},
      {"DOORDROP.INI", crlf({"[user]", "USER_ALIAS=" + name, "TIME_LEFT=1800"})},
      {"BBSDEV.DRP", crlf({"USER_ALIAS=" + name, "TIME_LEFT=1800"})},
  };
}

TEST(HostileNames, EveryDropFileFormatGivesAPrintableName) {
  for (const std::string& name : kHostile) {
    for (const auto& [file, text] : drop_files(name)) {
      SCOPED_TRACE(file + " with " + testing::PrintToString(name));
      const auto parsed = door::parse_drop_text(file, text);
      if (const auto* error = std::get_if<door::DropFileError>(&parsed)) {
        // A line break in the name breaks the file's lines and a NUL marks it as binary: a
        // clear error is right then.
        EXPECT_TRUE(name.find('\n') != std::string::npos || name.find('\0') != std::string::npos)
            << error->describe();
        continue;
      }
      const auto& drop = std::get<door::DropData>(parsed);
      const std::string player = drop.alias.empty() ? drop.real_name : drop.alias;
      EXPECT_TRUE(printable_only(drop.alias)) << testing::PrintToString(drop.alias);
      EXPECT_TRUE(printable_only(drop.real_name)) << testing::PrintToString(drop.real_name);
      EXPECT_FALSE(player.empty());
    }
  }
}

// A log holding these names as they are (a damaged file, or one written by something else).
struct LogOfHostileNames : ::testing::Test {
  LogOfHostileNames() {
    records::TDailyTracker tracker([this] { return today; }, dir.path());
    int32_t score = 300;
    for (const std::string& name : kHostile) {
      tracker.record_game(name, score, today, 10);
      score -= 10;
    }
  }
  ScratchDir dir;
  engine::CalendarDate today = engine::encode_date(2025, 9, 13);
};

TEST_F(LogOfHostileNames, StandingsPagesShowTheNamesAsTextInTheRowColour) {
  door::DoorConfig config;
  config.echo_messages_to_stderr = false;
  test_support::FakeDoor fake(config, door::TDoorDropInfo{"Viewer", "", 1});
  screens::Context ctx{fake.door(), dir.path(), ""};
  fake.type("x");
  screens::ShowMonthlyChampions(ctx);
  fake.door().flush();

  // Only the door's own sequences reach the terminal: no clear, title change or bell from a
  // name, and every byte of a name row is the door's text in the row's colour.
  const std::string& sent = fake.connection().sent();
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
  EXPECT_EQ(sent.find('\x07'), std::string::npos);
  EXPECT_NE(fake.screen().row(2).find("MONTHLY CHAMPIONS"), std::string::npos);
  for (std::size_t p = 1; p <= kHostile.size() && p <= 10; ++p) {
    const int row = static_cast<int>(p) + 7;
    SCOPED_TRACE("row " + std::to_string(row) + ": " + fake.screen().row(row));
    for (int column = 16; column < 36; ++column) {
      EXPECT_EQ(fake.screen().at(column, row).attr(), 0x07) << "column " << column;
    }
  }
  EXPECT_NE(fake.screen().row(12).find("\u2502"
                                       "0C\u2502"
                                       "1FRed\u2502"
                                       "00"),
            std::string::npos)
      << "a pipe code in a name is shown (with box lines for its pipes), not obeyed";
}

TEST_F(LogOfHostileNames, TheBulletinHoldsOnlyItsOwnSequences) {
  screens::WriteBulletin(dir.path(), today);
  for (const char* file : {"pnvlwin.ans", "pnvlwin.asc"}) {
    SCOPED_TRACE(file);
    const std::string bytes = read_file(dir / file);
    ASSERT_FALSE(bytes.empty());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == '\r' || byte == '\n') continue;
      if (byte == 27) {
        // The bulletin's own colours: ESC [ digits and ';' m.
        ASSERT_EQ(std::string(file), "pnvlwin.ans") << "an escape in the plain bulletin";
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "at byte " << i;
        std::size_t end = i + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
          ++end;
        }
        ASSERT_LT(end, bytes.size());
        ASSERT_EQ(bytes[end], 'm') << "at byte " << i;
        i = end;
        continue;
      }
      ASSERT_FALSE(byte < 32 || byte == 127) << "control byte " << int{byte} << " at " << i;
    }
    EXPECT_EQ(bytes.find("|0C"), std::string::npos) << "a pipe code a board would obey";
  }
}

}  // namespace
}  // namespace reliability
