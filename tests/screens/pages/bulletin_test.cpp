// The winners bulletin: the text helpers, and both files byte for byte.
#include "screens/pages/bulletin.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screens/play/house_score.h"
#include "tests/screens/pages/page_fixture.h"
#include "tests/screens/play/play_fixture.h"
#include "tests/support/files/temp_dir.h"

namespace pages_test {
namespace {

using std::string;

// Checks the bulletin from the bottom up: first the helpers that measure, centre, pad and write
// one line, then the finished files pnvlwin.ans and pnvlwin.asc, compared as whole strings.
// ExpectedAnsi and ExpectedPlain build the wanted bytes from blank counts given by the tests
// instead of calling the helpers under test, so a centring error cannot cancel itself out. The
// fixture cases save games and set the date first, then call write() and compare, because the
// files show what was on record at that moment.
string Sp(int n) { return string(static_cast<std::size_t>(n), ' '); }

using test_support::read_file;

// Only columns that show on screen count: the third case is 13 bytes long, 7 and 4 of them colour
// sequences, and its length is 2.
TEST(BulletinTextTest, VisibleLengthSkipsColourSequences) {
  const struct {
    const char* text;
    int length;
  } cases[] = {
      {"", 0},           {"KEGMOOT", 7}, {"\x1b[1;33mab\x1b[0m", 2},
      {"\x1b[0m", 0},    {"a\x1b", 2},  // a lone escape at the end counts
      {"\x1bxy", 3},                    // an escape without "[" counts
      {"ab\x1b[1;3", 2},                // a sequence that never ends takes the rest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(screens::VisibleLength(c.text), c.length);
  }
}

// The blanks left over are halved and rounded down for the left side: "ab" in 7 leaves 5, so 2 go
// left and 3 right.
TEST(BulletinTextTest, CenterTextPutsTheOddBlankOnTheRight) {
  const struct {
    const char* text;
    int width;
    const char* centred;
  } cases[] = {
      {"abc", 7, "  abc  "},
      {"ab", 7, "  ab   "},
      {"\x1b[1mab", 6, "  \x1b[1mab  "},  // the sequence takes no columns
      {"abcdef", 6, "abcdef"},
      {"abcdefgh", 5, "abcdefgh"},  // never cut
      {"", 3, "   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(screens::CenterText(c.text, c.width), c.centred);
  }
}

// The two helpers treat text that is too long in opposite ways. PadRight cuts it to the width,
// while number_field lets it run over, so no digit of a score is lost. A minus sign takes up width
// like a digit: -7 in 4 columns gets two blanks.
TEST(BulletinTextTest, PadRightAndNumberField) {
  EXPECT_EQ(screens::PadRight("abc", 5), "abc  ");
  EXPECT_EQ(screens::PadRight("abcdef", 3), "abc");
  EXPECT_EQ(screens::PadRight("", 2), "  ");
  EXPECT_EQ(screens::number_field(5, 2), " 5");
  EXPECT_EQ(screens::number_field(123, 2), "123");
  EXPECT_EQ(screens::number_field(-7, 4), "  -7");
  EXPECT_EQ(screens::number_field(300, 11), Sp(8) + "300");
}

// The first reset stands before the margin blank, so column 1 stays free of the bar's background;
// the second ends the colour before the line end.
TEST(BulletinTextTest, LineWriters) {
  string file;
  screens::WriteAnsiBlank(file, "\x1b[1;37;44m");
  EXPECT_EQ(file, "\x1b[0m \x1b[1;37;44m" + Sp(78) + "\x1b[0m\r\n");

  file.clear();
  screens::WriteAnsiLine(file, "\x1b[1;32m", "=== Join the Fun Today! ===");
  // The text is 27 columns wide, which leaves 51 of the 78: 25 on the left and 26 on the right.
  EXPECT_EQ(file,
            "\x1b[0m \x1b[1;32m" + Sp(25) + "=== Join the Fun Today! ===" + Sp(26) + "\x1b[0m\r\n");

  // The 80-character case is wider than the body and still goes out whole, margin blank included,
  // so that line is 81 columns.
  const struct {
    string text;
    string line;
  } plain[] = {
      {"KEGMOOT PINVALE", " " + Sp(31) + "KEGMOOT PINVALE" + Sp(32) + "\r\n"},
      {string(78, '='), " " + string(78, '=') + "\r\n"},
      {string(80, 'x'), " " + string(80, 'x') + "\r\n"},
      {"", " " + Sp(78) + "\r\n"},
  };
  for (const auto& c : plain) {
    SCOPED_TRACE(c.text);
    file.clear();
    screens::WritePlainLine(file, c.text);
    EXPECT_EQ(file, c.line);
  }
}

// The expected files, from the placements of the bulletin layout: every line a blank margin and
// a 78-column body, CR LF line ends.
constexpr const char* kBar = "\x1b[1;37;44m";
// Yellow marks the month line and first place, bright white places two and three, and plain white
// the rule and places four to ten.
constexpr const char* kYellow = "\x1b[1;33m";
constexpr const char* kBright = "\x1b[1;37m";
constexpr const char* kWhite = "\x1b[0;37m";

// Nothing here checks the width: left, text and right have to add up to 78 at the call, as 31 + 15
// + 32 do for the first heading.
string AnsiLine(const string& colour, int left, const string& text, int right) {
  return "\x1b[0m " + colour + Sp(left) + text + Sp(right) + "\x1b[0m\r\n";
}
string PlainLine(int left, const string& text, int right) {
  return " " + Sp(left) + text + Sp(right) + "\r\n";
}

// The colour is used by the ANSI image only. With 12 blanks on either side, the 54 characters fill
// the 78-column body.
struct Row {
  const char* colour;
  string text;  // 54 characters
};

// The heading is one character wider than a row and starts one column earlier, after 11 blanks
// instead of 12. That puts the names under "Player" and ends both numbers under the last letter of
// their headings.
const string kHeader = "Rank  Player                  Total Score   Days Played";
const string kRule(55, '-');

// The blanks around the month line are arguments because its width changes with the month's name:
// "Current Month: September 2025" has 29 characters, which leaves 24 and 25.
string ExpectedAnsi(const string& month_line, int month_left, int month_right,
                    const std::vector<Row>& rows) {
  string f;
  f += "\x1b[0m " + string(kBar) + Sp(78) + "\x1b[0m\r\n";
  f += AnsiLine(kBar, 31, "KEGMOOT PINVALE", 32);
  f += AnsiLine(kBar, 26, "=== MONTHLY CHAMPIONS ===", 27);
  f += "\x1b[0m " + string(kBar) + Sp(78) + "\x1b[0m\r\n";
  // The lines between the blocks are a bare line end, with neither margin nor colour, unlike the
  // blank bar lines above, which are full width.
  f += "\r\n";
  f += AnsiLine(kYellow, month_left, month_line, month_right);
  f += "\r\n";
  f += AnsiLine("\x1b[1;36m", 11, kHeader, 12);
  f += AnsiLine(kWhite, 11, kRule, 12);
  // An empty list adds nothing here, so the rule is then followed directly by the separating line.
  for (const Row& row : rows) f += AnsiLine(row.colour, 12, row.text, 12);
  f += "\r\n";
  f += AnsiLine("\x1b[1;32m", 25, "=== Join the Fun Today! ===", 26);
  f += "\r\n";
  return f;
}

// Same placements as the ANSI image, so one set of blank counts serves both. Only the blank bar
// lines differ: without colour they become 78 equals signs.
string ExpectedPlain(const string& month_line, int month_left, int month_right,
                     const std::vector<Row>& rows) {
  string f;
  f += " " + string(78, '=') + "\r\n";
  f += PlainLine(31, "KEGMOOT PINVALE", 32);
  f += PlainLine(26, "=== MONTHLY CHAMPIONS ===", 27);
  f += " " + string(78, '=') + "\r\n";
  f += "\r\n";
  f += PlainLine(month_left, month_line, month_right);
  f += "\r\n";
  f += PlainLine(11, kHeader, 12);
  f += PlainLine(11, kRule, 12);
  for (const Row& row : rows) f += PlainLine(12, row.text, 12);
  f += "\r\n";
  f += PlainLine(25, "=== Join the Fun Today! ===", 26);
  f += "\r\n";
  return f;
}

class BulletinTest : public PageTest {
 protected:
  // The date is put together at the call, so a today() made earlier in the test decides which
  // month is written.
  void write() { screens::WriteBulletin(dir_, engine::encode_date(year_, month_, day_)); }
  void ExpectFiles(const string& month_line, int left, int right, const std::vector<Row>& rows) {
    EXPECT_EQ(read_file(dir_ / "pnvlwin.ans"), ExpectedAnsi(month_line, left, right, rows));
    EXPECT_EQ(read_file(dir_ / "pnvlwin.asc"), ExpectedPlain(month_line, left, right, rows));
  }
};

// Right after midnight on the 1st the bulletin shows the new month, which has no plays yet.
TEST_F(BulletinTest, MonthWithoutPlaysHasNoRows) {
  // A game on the last day of August shows that rows are chosen by month: the log is not empty,
  // yet no row may appear.
  Play("Ann", 200, 2025, 8, 31);
  today(2025, 9, 1);
  write();
  ExpectFiles("Current Month: September 2025", 24, 25, {});
}

// Ranking goes by the month's sum, not the best single game: Ann's 100 and 200 make 300 and beat
// Bob's one game of 250.
TEST_F(BulletinTest, ThreePlayersWithTheirColours) {
  Play("Ann", 100, 2);
  Play("Bob", 250, 3);
  Play("Abcdefghijklmnopqrstuvwxy", 100, 4);  // 25 characters: cut to 22
  Play("Ann", 200, 5);
  Play("Zed", 999, 2025, 8, 1);  // last month
  Play("Zed", 999, 2024, 9, 1);  // the same month of another year
  write();
  ExpectFiles("Current Month: September 2025", 24, 25,
              {
                  {kYellow, " 1.  Ann" + Sp(29) + "300" + Sp(13) + "2"},
                  {kBright, " 2.  Bob" + Sp(29) + "250" + Sp(13) + "1"},
                  {kBright, " 3.  Abcdefghijklmnopqrstuv" + Sp(10) + "100" + Sp(13) + "1"},
              });
}

// The house's month total comes after every byte the bulletin had, in both files: the house games
// kept for the dates of the month that have games, each date once however many played it. The
// bulletin never plays a house game itself (it is written on the way out, when time is short):
// a date whose house game has not been worked out yet is not counted.
TEST_F(BulletinTest, TheHousesMonthTotalIsAddedAfterTheRest) {
  // The same number is handed to KeepQuickHouseGame below; change the two together.
  std::ofstream(dir_ / "strikes.cfg") << "12345\r\n";
  Play("Ann", 100, 2);
  Play("Bob", 250, 3);
  Play("Ann", 200, 3);
  Play("Cy", 50, 4);             // its house game is not kept yet
  Play("Zed", 999, 2025, 8, 1);  // last month: not the house's month
  // The expected total is summed from the kept games, so it follows whatever they score. August's
  // game is kept as well but left out of the sum, so counting it by mistake would show.
  int total = 0;
  for (const engine::CalendarDate date :
       {engine::encode_date(2025, 9, 2), engine::encode_date(2025, 9, 3),
        engine::encode_date(2025, 8, 1)}) {
    play_test::KeepQuickHouseGame(dir_, date, 12345);
    const auto house = screens::house_score_in(dir_, date);
    // Stops the test here, before the next line reads through an empty optional.
    ASSERT_TRUE(house.has_value());
    if (date != engine::encode_date(2025, 8, 1)) total += house->total;
  }
  // Taken before write() and compared after it: a house game worked out for the 4th would change
  // this file.
  const std::string kept = read_file(dir_ / "pnvlhous.dat");
  write();
  EXPECT_EQ(read_file(dir_ / "pnvlhous.dat"), kept);

  const string line = "The house, on the same cards: " + std::to_string(total) + " over 2 days";
  // The width depends on the digits of the total, so the blanks are worked out here. A three-digit
  // total makes 45 characters, leaving 16 and 17.
  const int left = (78 - static_cast<int>(line.size())) / 2;
  const int right = 78 - static_cast<int>(line.size()) - left;
  const std::vector<Row> rows = {
      {kYellow, " 1.  Ann" + Sp(29) + "300" + Sp(13) + "2"},
      {kBright, " 2.  Bob" + Sp(29) + "250" + Sp(13) + "1"},
      {kBright, " 3.  Cy" + Sp(31) + "50" + Sp(13) + "1"},
  };
  EXPECT_EQ(read_file(dir_ / "pnvlwin.ans"),
            ExpectedAnsi("Current Month: September 2025", 24, 25, rows) +
                AnsiLine("\x1b[1;36m", left, line, right) + "\r\n");
  EXPECT_EQ(read_file(dir_ / "pnvlwin.asc"),
            ExpectedPlain("Current Month: September 2025", 24, 25, rows) +
                PlainLine(left, line, right) + "\r\n");
  // A single day drops the plural "s".
  EXPECT_EQ(screens::house_month_text(187, 1), "The house, on the same cards: 187 over 1 day");
}

TEST_F(BulletinTest, TwelvePlayersWriteTheTopTen) {
  today(2026, 5, 20);  // "Current Month: May 2026" is 23 characters: 27 and 28 blanks
  // Player i scores 10 * i on day i, so the best come last in the log and have to be sorted up.
  // The leading zero keeps the names equally long. Players 01 and 02, with 10 and 20, fall off the
  // list.
  for (int i = 1; i <= 12; ++i) {
    const string name = "Player" + string(i < 10 ? "0" : "") + std::to_string(i);
    Play(name, 10 * i, i);
  }
  Play("Player12", 1000, 20);  // 1120 over two days
  write();
  std::vector<Row> rows = {
      {kYellow, " 1.  Player12" + Sp(23) + "1120" + Sp(13) + "2"},
      {kBright, " 2.  Player11" + Sp(24) + "110" + Sp(13) + "1"},
      {kBright, " 3.  Player10" + Sp(24) + "100" + Sp(13) + "1"},
      {kWhite, " 4.  Player09" + Sp(25) + "90" + Sp(13) + "1"},
      {kWhite, " 5.  Player08" + Sp(25) + "80" + Sp(13) + "1"},
      {kWhite, " 6.  Player07" + Sp(25) + "70" + Sp(13) + "1"},
      {kWhite, " 7.  Player06" + Sp(25) + "60" + Sp(13) + "1"},
      {kWhite, " 8.  Player05" + Sp(25) + "50" + Sp(13) + "1"},
      {kWhite, " 9.  Player04" + Sp(25) + "40" + Sp(13) + "1"},
      {kWhite, "10.  Player03" + Sp(25) + "30" + Sp(13) + "1"},
  };
  ExpectFiles("Current Month: May 2026", 27, 28, rows);
}

// The images are built straight from a list here. The nameless second entry gets no row, but Cy
// keeps rank 3 and its colour. The count of 3 leaves out the fourth entry, although it has a name.
TEST(BulletinImageTest, EntryWithoutANameKeepsItsRank) {
  const std::vector<records::TStandingEntry> standings = {
      {"Ann", 300, 2}, {"", 200, 1}, {"Cy", 100, 1}, {"Unused", 50, 1}};
  const std::vector<Row> rows = {
      {kYellow, " 1.  Ann" + Sp(29) + "300" + Sp(13) + "2"},
      {kBright, " 3.  Cy" + Sp(30) + "100" + Sp(13) + "1"},
  };
  EXPECT_EQ(screens::bulletin_ansi(standings, 3, 9, 2025),
            ExpectedAnsi("Current Month: September 2025", 24, 25, rows));
  EXPECT_EQ(screens::bulletin_plain(standings, 3, 9, 2025),
            ExpectedPlain("Current Month: September 2025", 24, 25, rows));
}

TEST_F(BulletinTest, ReplacesOldFilesWholeAndLeavesNoTemporaryFile) {
  // The old content is longer than the new files, so an overwrite that did not shorten them would
  // leave X's at the end.
  std::ofstream(dir_ / "pnvlwin.ans", std::ios::binary) << string(5000, 'X');
  std::ofstream(dir_ / "pnvlwin.asc", std::ios::binary) << string(5000, 'X');
  write();
  ExpectFiles("Current Month: September 2025", 24, 25, {});
  std::vector<string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  // A directory is listed in no set order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<string>{"pnvlwin.ans", "pnvlwin.asc"}));
}

TEST_F(BulletinTest, FailureNamesTheFileAndKeepsWhatWasFinished) {
  // A directory where the plain file should go: the ANSI file is already complete by then.
  fs::create_directories(dir_ / "pnvlwin.asc");
  // Caught by hand instead of with EXPECT_THROW, because the file named in the error is checked
  // too. It is searched for, not compared, so a path in front of the name is accepted.
  try {
    write();
    FAIL() << "no error reported";
  } catch (const base::IoError& e) {
    EXPECT_NE(e.file().find("pnvlwin.asc"), string::npos) << e.file();
  }
  EXPECT_EQ(read_file(dir_ / "pnvlwin.ans"),
            ExpectedAnsi("Current Month: September 2025", 24, 25, {}));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++entries;
  // The two are the finished ANSI file and the directory made above.
  EXPECT_EQ(entries, 2);  // no temporary file left behind
}

// The directory is not created on demand: the caller gets the error.
TEST_F(BulletinTest, MissingDirectoryIsAnError) {
  const fs::path gone = dir_ / "no-such-dir";
  EXPECT_THROW(screens::WriteBulletin(gone, engine::encode_date(2025, 9, 13)), base::IoError);
}

}  // namespace
}  // namespace pages_test
