// The winners bulletin: the month's standings as "pnvlwin.ans" (ANSI colour) and "pnvlwin.asc"
// (plain text) for the board to show. The file images are built by pure functions so every byte
// can be tested; WriteBulletin (screens.h) only fetches the standings and puts the files in place.
#pragma once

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
