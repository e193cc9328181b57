// The league's keys and its signed roster: only a roster signed by the recorded coordinator key
// is ever used, and a secret key file is made private and never replaced.
#include "league/league_roster.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "league/league_keys.h"
#include "tests/records/records_fixture.h"

namespace {

namespace fs = std::filesystem;
using records_test::TempDir;

// Exercises the key files, the recorded coordinator key and the roster against temporary
// directories on disk. The key tests create, damage and reread key files through the small text
// helpers. The roster tests share a fixture whose fresh keys go into hand-written lines; those are
// parsed into a roster, which is then signed, installed and read back, or asked where packets
// travel. Reading a signed roster needs the coordinator's key recorded first, so that order
// matters in the signing test.
std::string read_text(const fs::path& path) {
  const records_test::Bytes bytes = records_test::read_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void write_text(const fs::path& path, const std::string& text) {
  records_test::write_bytes(path, records_test::Bytes(text.begin(), text.end()));
}

std::string hex_key(const records::BoardKey& key) { return records::key_to_hex(key.public_key()); }

TEST(BoardKeyFile, IsPrivateReadsBackAndIsNeverReplaced) {
  const TempDir dir;
  const records::BoardKey made = records::create_board_key(dir.path());
  struct stat st {};
  ASSERT_EQ(::stat((dir / records::kBoardKeyName).c_str(), &st), 0);
  // st_mode also carries the file type bits, so the mask leaves just the permissions: read and
  // write for the owner, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(records::read_board_key(dir.path()).public_key(), made.public_key());

  const std::string before = read_text(dir / records::kBoardKeyName);
  EXPECT_THROW(records::create_board_key(dir.path()), records::KeyError);
  // The exception alone would not show that the old key survived; comparing the text does.
  EXPECT_EQ(read_text(dir / records::kBoardKeyName), before);

  // One added bit, 0600 becoming 0640, is enough for a refusal. This step comes last because the
  // key cannot be read back afterwards.
  fs::permissions(dir / records::kBoardKeyName, fs::perms::group_read, fs::perm_options::add);
  EXPECT_THROW(records::read_board_key(dir.path()), records::KeyError);
}

TEST(BoardKeyFile, DamagedOrMissingIsAClearError) {
  const TempDir dir;
  EXPECT_THROW(records::read_board_key(dir.path()), records::KeyError);
  const records::BoardKey made = records::create_board_key(dir.path());
  std::string text = read_text(dir / records::kBoardKeyName);
  // "Seed " is five characters long, so +6 lands on the second character after the label. Flipping
  // its lowest bit keeps the file's length and layout.
  text[text.find("Seed ") + 6] ^= 1;  // the seed no longer gives the public key written
  fs::remove(dir / records::kBoardKeyName);
  write_text(dir / records::kBoardKeyName, text);
  // Sets the mode back to exactly 0600, so that the refusal below comes from the changed seed and
  // not from open permissions, which the test above covers.
  fs::permissions(dir / records::kBoardKeyName, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THROW(records::read_board_key(dir.path()), records::KeyError);
}

TEST(CoordinatorKey, IsRecordedOnceAndADifferentOneIsRefused) {
  const TempDir dir;
  const records::BoardKey first = records::BoardKey::generate();
  const records::BoardKey other = records::BoardKey::generate();
  EXPECT_FALSE(records::read_coordinator_key(dir.path()));
  EXPECT_TRUE(records::record_coordinator_key(dir.path(), first.public_key()));
  // Recording the same key again is no error: true means newly recorded, false means it was
  // already there. A different key throws and leaves the first in place.
  EXPECT_FALSE(records::record_coordinator_key(dir.path(), first.public_key()));
  EXPECT_THROW(records::record_coordinator_key(dir.path(), other.public_key()), records::KeyError);
  EXPECT_EQ(records::read_coordinator_key(dir.path()), first.public_key());
}

// GoogleTest builds a new fixture object for each test, so the directory and the five keys are not
// shared between tests.
class RosterTest : public ::testing::Test {
 protected:
  // Board 1 the centre, board 3 a hub for boards 4 and 5.
  std::string lines() const {
    // After the number and address comes the uplink: 0 for board 1, 1 for boards 2 and 3, and 3
    // for boards 4 and 5. The name stands last, so it can contain spaces.
    return "# league 7\nNode 1 2:250/1 0 " + hex_key(coordinator_) + " The Hub\n" +
           "Node 2 2:250/2 1 " + hex_key(b2_) + " Second Board\n" + "Node 3 2:250/3 1 " +
           hex_key(others_[0]) + " Three\nNode 4 2:250/4.1 3 " + hex_key(others_[1]) + " Four\n" +
           "Node 5 2:250/5 3 " + hex_key(others_[2]) + " Five\n";
  }
  records::Roster parsed() const {
    records::RosterParse parse = records::parse_roster_lines(lines(), 7, "input");
    // The ASSERT macros return without a value, so they cannot be used in a function that returns
    // a Roster.
    EXPECT_EQ(parse.error, "");
    return *parse.roster;
  }

  TempDir dir_;
  records::BoardKey coordinator_ = records::BoardKey::generate();
  records::BoardKey b2_ = records::BoardKey::generate();
  // Index 0 belongs to board 3, 1 to board 4 and 2 to board 5.
  records::BoardKey others_[3] = {records::BoardKey::generate(), records::BoardKey::generate(),
                                  records::BoardKey::generate()};
};

TEST_F(RosterTest, SignedRosterIsReadOnlyWithTheRecordedCoordinatorKey) {
  records::Roster roster = parsed();
  roster.serial = 1;
  const std::string text = records::signed_roster_text(roster, coordinator_);
  records::install_roster(dir_.path(), text);
  // Installing succeeds without a recorded key, but reading yields nothing. Once the key is
  // recorded below, the same installed file is accepted without being installed again.
  EXPECT_TRUE(records::read_roster(dir_.path()).empty()) << "no coordinator key recorded yet";

  records::record_coordinator_key(dir_.path(), coordinator_.public_key());
  const std::vector<records::RosterEntry> boards = records::read_roster(dir_.path());
  ASSERT_EQ(boards.size(), 5u);
  EXPECT_EQ(boards[1].number, 2);
  EXPECT_EQ(boards[1].name, "Second Board");
  EXPECT_EQ(boards[1].address, "2:250/2");
  EXPECT_EQ(boards[1].public_key, b2_.public_key());
  EXPECT_EQ(boards[3].address, "2:250/4.1");

  struct Case {
    const char* what;
    std::string text;
  };
  std::string changed = text;
  // Turns the S into s, so the text keeps its length and remains a plausible roster; the name
  // itself gives no reason for refusal.
  changed[changed.find("Second Board")] = 's';
  // Board 2 is a member of this very roster, so its signature shows that membership does not give
  // the right to sign. The damaged signature swaps the last three characters for three others,
  // keeping the length.
  const Case cases[] = {
      {"one byte of a name changed", changed},
      {"signed by a board that is not the coordinator", records::signed_roster_text(roster, b2_)},
      {"signature line cut off", text.substr(0, text.find("Signature"))},
      {"signature damaged", text.substr(0, text.size() - 3) + "zz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    records::install_roster(dir_.path(), c.text);
    // A bad roster replaces the good one installed before it, and reading gives an empty list
    // rather than the earlier boards. The reason is available through load_roster.
    EXPECT_TRUE(records::read_roster(dir_.path()).empty());
    EXPECT_NE(records::load_roster(dir_.path()).error, "");
  }
}

TEST_F(RosterTest, HandWrittenLinesAreCheckedWithTheLineOfTheFault) {
  // A key of its own for each board number.
  const auto key = [&](int board) {
    // For board 3 the index is 3 % 3 = 0, the same key lines() gives it. The spaces on both sides
    // let callers write the uplink directly before it and the name directly after.
    return " " + hex_key(board == 1 ? coordinator_ : board == 2 ? b2_ : others_[board % 3]) + " ";
  };
  const std::string one = "Node 1 2:250/1 0" + key(1) + "Hub\n";
  struct Case {
    std::string text;
    const char* error;
  };
  // A fault in one line is reported with its number, while one that only the whole roster shows,
  // such as a missing board 1, has just "input:". In the uplink case board 2 points to 3 and 3
  // back to 2, so the chain never reaches 1.
  const Case cases[] = {
      {one + "Node 2 2:250/2 1" + key(2) + "A\nNode 2 2:250/3 1" + key(3) + "B\n",
       "input line 3: board 2 is listed twice"},
      {one + "Node 2 2:250 1" + key(2) + "A\n", "input line 2: \"2:250\" is not an address"},
      {one + "Node 2 2:250/2 3" + key(2) + "A\nNode 3 2:250/3 2" + key(3) + "B\n",
       "input: board 2's uplinks never lead to board 1"},
      {"Node 2 2:250/2 1" + key(2) + "A\n", "input: board 1, the coordinator, is not listed"},
      {one + "Node 2 2:250/2 1 abcd A\n", "input line 2: the key must be 64 hexadecimal digits"},
      {one + "Node 2 2:250/2 1" + key(2) + "Bell\a\n", "input line 2: a board name is 1 to 40"},
      {one + "Node 2 2:250/2 1" + key(2) + "\n", "input line 2: expected Node NUMBER"},
      {one + "Node 1000 2:250/2 1" + key(2) + "A\n", "input line 2: board numbers are 1-999"},
      {"League 8\n" + one, "input line 1: League 8 is not this league (7)"},
      {one + "Nod 2\n", "input line 2: unknown line \"Nod\""},
      {one + "Node 2 2:250/2 1" + key(2) + "A\nNode 3 2:250/3 1" + key(2) + "B\n",
       "input line 3: board 3 has the key of board 2 (every board signs with a key of its own)"},
      {one + "Node 2 2:250/2 1" + key(1) + "A\n", "input line 2: board 2 has the key of board 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const records::RosterParse parse = records::parse_roster_lines(c.text, 7, "input");
    EXPECT_FALSE(parse.roster);
    // Compares only as much of the message as the case spells out, so some cases give just its
    // beginning.
    EXPECT_EQ(parse.error.substr(0, std::string(c.error).size()), c.error);
  }
}

TEST_F(RosterTest, PacketsGoOverTheStarToEveryBoardOnce) {
  const records::Roster roster = parsed();
  EXPECT_EQ(roster.links_of(1), (std::vector<int>{2, 3}));
  // A board's links are its uplink and the boards below it: 1 above board 3, 4 and 5 below.
  EXPECT_EQ(roster.links_of(3), (std::vector<int>{1, 4, 5}));
  struct Case {
    int at, source;
    std::vector<int> to;
  };
  // A packet goes to every link except the one leading back to its source. From board 4 it goes to
  // 3, which passes it to 1 and 5; board 1 passes it to 2, and there it ends. All four other
  // boards have then had it once.
  const Case cases[] = {
      {2, 2, {1}}, {1, 2, {3}},    {3, 2, {4, 5}}, {4, 2, {}}, {3, 4, {1, 5}},    {1, 4, {2}},
      {5, 4, {}},  {1, 1, {2, 3}}, {3, 1, {4, 5}}, {2, 1, {}}, {3, 3, {1, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at << " from " << c.source);
    EXPECT_EQ(roster.forward_to(c.at, c.source), c.to);
  }
}

}  // namespace
