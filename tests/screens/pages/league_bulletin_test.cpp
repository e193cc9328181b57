// The league bulletin: its plain and ANSI images line by line, and the files written beside the
// board's own bulletin only on a league board.
#include "screens/pages/league_bulletin.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "league/league_config.h"
#include "league/league_log.h"
#include "tests/screens/pages/page_fixture.h"

namespace pages_test {
namespace {

using records::LeagueGame;
using std::string;

string Blanks(std::size_t n) { return string(n, ' '); }

// The file's lines without their CR LF (every line must end with one).
std::vector<string> Lines(const string& file) {
  std::vector<string> lines;
  std::size_t at = 0;
  while (at < file.size()) {
    const std::size_t end = file.find("\r\n", at);
    if (end == string::npos) {
      ADD_FAILURE() << "a line without CR LF: " << file.substr(at);
      break;
    }
    lines.push_back(file.substr(at, end - at));
    // Steps over both bytes of the CR LF; a step of one would leave the LF at the head of the next
    // line.
    at = end + 2;
  }
  return lines;
}

// A plain line: a blank margin and the text centred in 78 columns.
string Centred(const string& text) {
  const std::size_t left = (78 - text.size()) / 2;
  return " " + Blanks(left) + text + Blanks(78 - text.size() - left);
}

LeagueGame Game(int board, const char* name, int day, int32_t score) {
  return LeagueGame{board, name, engine::encode_date(2025, 9, day), score, 10};
}

// Only board 1 has a name, so other boards must appear as "Board" and their number. The bar in the
// name tests that it comes out as the byte B3.
const std::vector<records::RosterEntry> kRoster{{1, "Hub|BBS", "21:1/100", {}}};

TEST(LeagueBulletinImage, PlainShowsPlayersAndBoardsUnderTheirHeaders) {
  // Ann's two days add up to 250, ahead of Bob's 180 and Cy's 20. Board 1 then totals 250 + 20 =
  // 270 from two players. The escape byte in Bob's name must come out as a question mark.
  const records::LeagueTables tables =
      records::league_tables(std::vector{Game(1, "Ann", 1, 150), Game(1, "Ann", 2, 100),
                                         Game(3, "Bob\x1b", 1, 180), Game(1, "Cy", 3, 20)},
                             2025, 9);
  const std::vector<string> lines =
      Lines(screens::league_bulletin_plain(tables, kRoster, 7, 9, 2025));
  const string players = "Rank Player                  Board                  Total  Days";
  const string boards = "Rank Board                 Best 3 Total  Players";
  // The literals are split after \xB3 because a hex escape takes in every hex digit that follows,
  // and the B's of "BBS" are hex digits.
  const std::vector<string> expected{
      " " + string(78, '='),
      Centred("KEGMOOT PINVALE"),
      Centred("=== LEAGUE 7 STANDINGS ==="),
      " " + string(78, '='),
      "",
      Centred("Current Month: September 2025"),
      "",
      Centred(players),
      Centred(string(players.size(), '-')),
      Centred(" 1.  Ann" + Blanks(21) +
              "Hub\xB3"
              "BBS" +
              Blanks(18) + "250     2"),
      Centred(" 2.  Bob?" + Blanks(20) + "Board 3" + Blanks(18) + "180     1"),
      Centred(" 3.  Cy" + Blanks(22) +
              "Hub\xB3"
              "BBS" +
              Blanks(19) + "20     1"),
      "",
      Centred("Boards of the Month"),
      "",
      Centred(boards),
      Centred(string(boards.size(), '-')),
      Centred(" 1.  Hub\xB3"
              "BBS                        270        2"),
      Centred(" 2.  Board 3" + Blanks(24) + "180        1"),
      "",
      Centred("=== Join the Fun Today! ==="),
      "",
  };
  EXPECT_EQ(lines, expected);
}

TEST(LeagueBulletinImage, AnsiColoursRanksAsTheBoardsBulletin) {
  std::vector<LeagueGame> games;
  // Scores run from 0 to 11, so P11 leads, P2 is tenth, and P1 and P0 must drop out.
  for (int i = 0; i < 12; ++i) games.push_back(Game(2, ("P" + std::to_string(i)).c_str(), 1, i));
  const records::LeagueTables tables = records::league_tables(games, 2025, 9);
  const std::vector<string> lines =
      Lines(screens::league_bulletin_ansi(tables, kRoster, 7, 9, 2025));
  ASSERT_EQ(lines.size(), 28u);  // 10 player rows (not 12) and 1 board row
  EXPECT_EQ(lines[0], "\x1b[0m \x1b[1;37;44m" + Blanks(78) + "\x1b[0m");
  EXPECT_TRUE(lines[7].starts_with("\x1b[0m \x1b[1;36m")) << lines[7];  // header cyan
  // First place is bright yellow, second and third bright white, and from the fourth on plain
  // grey.
  const char* colours[] = {"\x1b[1;33m", "\x1b[1;37m", "\x1b[1;37m", "\x1b[0;37m"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(lines[9 + i].starts_with(string("\x1b[0m ") + colours[i])) << lines[9 + i];
  }
  EXPECT_NE(lines[9].find(" 1.  P11 "), string::npos);
  EXPECT_NE(lines[18].find("10.  P2 "), string::npos);
  EXPECT_NE(lines[24].find(" 1.  Board 2 "), string::npos);
  EXPECT_EQ(lines[26], "\x1b[0m \x1b[1;32m" + Blanks(25) +
                           "=== Join the Fun Today! ===" + Blanks(26) + "\x1b[0m");
}

class LeagueBulletinFiles : public PageTest {
 protected:
  // Binary mode keeps the CR LF pairs for exact comparison. A file that can't be opened reads as
  // an empty string.
  string read(const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(LeagueBulletinFiles, WrittenWithTheBoardsBulletinOnlyOnALeagueBoard) {
  Play("Tester", 120, 1);
  screens::WriteBulletin(dir_, engine::encode_date(2025, 9, 13));
  EXPECT_TRUE(fs::exists(dir_ / "pnvlwin.asc"));
  EXPECT_FALSE(fs::exists(dir_ / "pnvllwin.ans"));
  EXPECT_FALSE(fs::exists(dir_ / "pnvllwin.asc"));

  // The unnamed stream closes at the end of the statement, so the settings are on disk before the
  // bulletin is written again.
  std::ofstream(dir_ / "league.cfg")
      << "League 7\nBoard 1\nSiteValue 5\nStart 2025-01\nInbound in\nOutbound out\n";
  records::LeagueLogWriter(dir_).append_packet(1, 1, {Game(1, "Tester", 1, 120)});
  screens::WriteBulletin(dir_, engine::encode_date(2025, 9, 13));
  const records::LeagueTables tables =
      records::league_tables(std::vector{Game(1, "Tester", 1, 120)}, 2025, 9);
  // The roster is empty because the test puts none in the directory.
  EXPECT_EQ(read("pnvllwin.ans"), screens::league_bulletin_ansi(tables, {}, 7, 9, 2025));
  EXPECT_EQ(read("pnvllwin.asc"), screens::league_bulletin_plain(tables, {}, 7, 9, 2025));
}

TEST_F(LeagueBulletinFiles, AFileAlreadyHoldingTheBulletinIsKeptAnythingElseReplaced) {
  std::ofstream(dir_ / "league.cfg")
      << "League 7\nBoard 1\nSiteValue 5\nStart 2025-01\nInbound in\nOutbound out\n";
  records::LeagueLogWriter(dir_).append_packet(1, 1, {Game(1, "Tester", 1, 120)});
  const engine::CalendarDate today = engine::encode_date(2025, 9, 13);
  ASSERT_TRUE(screens::write_league_bulletin(dir_, today));
  const string plain = read("pnvllwin.asc");
  const fs::path path = dir_ / "pnvllwin.asc";
  const fs::path outside = dir_ / "elsewhere.txt";
  // The wrong contents each get past a weaker check: one has the right length, one begins with the
  // whole bulletin, one is only its first half.
  struct Case {
    const char* label;
    string before;   // the bytes at the name (or, with link, in the file outside it leads to)
    bool link;       // the name is a link to a file outside
    bool same_file;  // left as it was: no new file made
  } const cases[] = {
      {"TheSameBytes", plain, false, true},
      {"OneByteOther", plain.substr(0, plain.size() - 1) + "?", false, false},
      {"TheBulletinAndMore", plain + "x", false, false},
      {"CutShort", plain.substr(0, plain.size() / 2), false, false},
      {"Empty", "", false, false},
      {"ALinkToTheSameBytes", plain, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removing a link leaves its target alone, and a name that isn't there is no error.
    fs::remove(path);
    std::ofstream(c.link ? outside : path, std::ios::binary) << c.before;
    if (c.link) fs::create_symlink(outside, path);
    struct stat before {};
    // lstat looks at the name itself; stat would follow the link and report the file outside.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    ASSERT_TRUE(screens::write_league_bulletin(dir_, today));
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(read("pnvllwin.asc"), plain);
    // Rewriting the file in place would keep its inode, so a changed number shows that a new file
    // took the name.
    EXPECT_EQ(after.st_ino == before.st_ino, c.same_file);
  }
  EXPECT_EQ(read("elsewhere.txt"), plain);  // never written through the link
}

// 1000 is one past the highest board number. The error must reach the caller, yet the board's own
// bulletin must already be there.
TEST_F(LeagueBulletinFiles, MalformedLeagueCfgFailsAfterTheBoardsBulletin) {
  std::ofstream(dir_ / "league.cfg") << "League 7\nBoard 1000\n";
  try {
    screens::WriteBulletin(dir_, engine::encode_date(2025, 9, 13));
    // This doesn't stop the test, so the checks on the files below still run.
    ADD_FAILURE() << "no error";
  } catch (const records::LeagueConfigError& e) {
    EXPECT_EQ(string(e.what()), "league.cfg line 2: Board \"1000\" is not a number from 1 to 999");
  }
  EXPECT_TRUE(fs::exists(dir_ / "pnvlwin.ans"));
  EXPECT_FALSE(fs::exists(dir_ / "pnvllwin.ans"));
}

}  // namespace
}  // namespace pages_test
