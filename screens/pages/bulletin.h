// The winners bulletin: the month's standings as "pnvlwin.ans" (ANSI colour) and "pnvlwin.asc"
// (plain text) for the board to show. The file images are built by pure functions so every byte
// can be tested; WriteBulletin (screens.h) only fetches the standings and puts the files in place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/standings.h"

namespace screens {

inline constexpr const char* kBulletinAnsiName = "pnvlwin.ans";
inline constexpr const char* kBulletinPlainName = "pnvlwin.asc";

// Characters of `text` outside ANSI colour sequences: ESC "[" starts a sequence that ends with
// the next "m" (inclusive); a lone ESC, or one not followed by "[", counts 1.
int VisibleLength(std::string_view text);
// `text` centred in `width` visible columns (the extra blank goes to the right); unchanged when
// it is already that wide or wider.
std::string CenterText(std::string_view text, int width);
// The first `width` characters of `text`, padded with blanks to `width`.
std::string PadRight(std::string_view text, int width);
// `value` right-aligned in `width` columns ("%*d"); never cut.
std::string number_field(int value, int width);

// Each appends one bulletin line, ended by CR LF, to the file image `file`.
// "\e[0m", a blank margin, the colour, 78 blanks, "\e[0m".
void WriteAnsiBlank(std::string& file, std::string_view colour);
// "\e[0m", a blank margin, the colour, the text centred in 78 columns, "\e[0m".
void WriteAnsiLine(std::string& file, std::string_view colour, std::string_view text);
// A blank margin and the text centred in 78 columns (texts of 78 or more as they are).
void WritePlainLine(std::string& file, std::string_view text);

// A bulletin's body, the lines between its title bar and its closing line, in the colours both
// bulletins use: a heading in yellow followed by an empty line; a table's header in cyan over a
// rule of its width in white; ranked rows, the first in yellow, the next two in bright white,
// the rest in white.
class BulletinBody {
 public:
  struct Line {
    const char* colour;  // in the ANSI file; nullptr for an empty line
    std::string text;
  };
  void heading(std::string text);
  void table_head(std::string header);
  void ranked_row(std::size_t index, std::string text);  // index 0 for the first place
  void empty_line();
  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::vector<Line> lines_;
};

// A bulletin's whole file: the title bar ("KEGMOOT PINVALE" over title), an empty line, the
// body, an empty line, the closing "=== Join the Fun Today! ===" and an empty line. The plain
// text has rules of "=" where the ANSI file has its blue bar.
std::string bulletin_file_ansi(std::string_view title, const BulletinBody& body);
std::string bulletin_file_plain(std::string_view title, const BulletinBody& body);

// "Current Month: September 2025", the heading of both bulletins' bodies.
std::string bulletin_month_line(int month, int year);
// A row's rank and the gap after it: " 1.  ", "10.  ".
std::string rank_field(int rank);

// One standings row (54 characters): rank, name cut or padded to 22, total, days.
std::string standings_row(int rank, const records::TStandingEntry& entry);

// The whole file images for a month. `standings` is the sorted list of GetMonthlyStandings and
// `count` its entry count; at most the first ten are written, entries with no name are skipped.
std::string bulletin_ansi(const std::vector<records::TStandingEntry>& standings, int count,
                          int month, int year);
std::string bulletin_plain(const std::vector<records::TStandingEntry>& standings, int count,
                           int month, int year);

// The house's total over the month's dates that have games: "The house, on the same cards:
// 1234 over 12 days". Added after every other line of both files, so a board that shows or
// parses the bulletin finds each of its earlier bytes where it was.
std::string house_month_text(int total, int days);
void append_house_month_ansi(std::string& file, int total, int days);
void append_house_month_plain(std::string& file, int total, int days);

}  // namespace screens
