#include "screens/pages/league_bulletin.h"

#include <string>
#include <vector>

#include "base/file_io.h"
#include "league/league_config.h"
#include "screens/pages/bulletin.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr const char* kBoardsHeading = "Boards of the Month";

// The headers and the rows both use these widths, so a change here moves them together; the
// figures' widths are written out in each and must be changed in both.
constexpr int kNameWidth = 22;
constexpr int kBoardWidth = 20;

// Row texts line up under their headers: rank (4), name, board, total, days; and rank (4),
// board, best three, players.
std::string players_header() {
  // The 5 added is the length of "Rank ". After the board, "   Total" takes 8 cells, matching two
  // spaces and a 6-wide number in the row.
  return PadRight("Rank Player", kNameWidth + 5) + "  " + PadRight("Board", kBoardWidth) +
         "   Total  Days";
}
std::string boards_header() {
  // "Best 3 Total" is 12 characters and "Players" 7, the widths of the two number fields in a
  // board's row.
  return PadRight("Rank Board", kBoardWidth + 5) + "  Best 3 Total  Players";
}

std::string board_text(std::span<const records::RosterEntry> roster, int board) {
  return display_name(records::league_board_name(roster, board));
}

// The month's line, the top players and the boards' ranking.
BulletinBody body(const records::LeagueTables& tables, std::span<const records::RosterEntry> roster,
                  int month, int year) {
  BulletinBody lines;
  lines.heading(bulletin_month_line(month, year));
  lines.table_head(players_header());
  // ranked_row gets the index from 0, while the printed rank starts at 1. A month with no
  // standings leaves the heading and table head with no rows under them.
  for (std::size_t i = 0; i < tables.standings.size() && i < kLeagueBulletinRows; ++i) {
    const records::LeagueStanding& entry = tables.standings[i];
    lines.ranked_row(i, rank_field(static_cast<int>(i) + 1) +
                            PadRight(display_name(entry.name), kNameWidth) + "  " +
                            PadRight(board_text(roster, entry.board), kBoardWidth) + "  " +
                            number_field(entry.total, 6) + "  " + number_field(entry.days, 4));
  }
  lines.empty_line();
  lines.heading(kBoardsHeading);
  lines.table_head(boards_header());
  for (std::size_t i = 0; i < tables.ranking.size() && i < kLeagueBulletinRows; ++i) {
    const records::BoardRanking& board = tables.ranking[i];
    lines.ranked_row(i, rank_field(static_cast<int>(i) + 1) +
                            PadRight(board_text(roster, board.board), kBoardWidth) + "  " +
                            number_field(board.total, 12) + "  " + number_field(board.players, 7));
  }
  return lines;
}

std::string title2(int league) { return "=== LEAGUE " + std::to_string(league) + " STANDINGS ==="; }

// The league's tables change only when an exchange has applied games, yet every caller's
// session ends by writing the bulletins: most writes would put back the very bytes already
// there, each paying a flush of the file and of the directory. A file that already holds
// exactly these bytes is left as it is; anything else at the name (other bytes, a link, a file
// that cannot be read) is replaced whole.
void replace_unless_same(const std::filesystem::path& path, const std::string& text) {
  try {
    if (base::read_whole_file(path, text.size() + 1) == text) return;
  } catch (const base::IoError&) {
    // Not a file of ours to compare with: replaced below, never followed.
  }
  base::replace_file(path, text);
}

}  // namespace

std::string league_bulletin_ansi(const records::LeagueTables& tables,
                                 std::span<const records::RosterEntry> roster, int league,
                                 int month, int year) {
  return bulletin_file_ansi(title2(league), body(tables, roster, month, year));
}

std::string league_bulletin_plain(const records::LeagueTables& tables,
                                  std::span<const records::RosterEntry> roster, int league,
                                  int month, int year) {
  return bulletin_file_plain(title2(league), body(tables, roster, month, year));
}

bool write_league_bulletin(const std::filesystem::path& dir, engine::CalendarDate today) {
  if (!records::league_configured(dir)) return false;
  const records::LeagueConfigResult config = records::read_league_config(dir);
  if (!config.config) throw records::LeagueConfigError(config.error);
  const engine::Ymd now = engine::decode_date(today);
  const records::LeagueTables tables = records::league_tables_of_month(dir, now.year, now.month);
  const std::vector<records::RosterEntry> roster = records::read_roster(dir);
  const int league = config.config->league;
  // Replaced whole, the ANSI file first, as the board's own bulletin is.
  replace_unless_same(dir / kLeagueBulletinAnsiName,
                      league_bulletin_ansi(tables, roster, league, now.month, now.year));
  replace_unless_same(dir / kLeagueBulletinPlainName,
                      league_bulletin_plain(tables, roster, league, now.month, now.year));
  return true;
}

}  // namespace screens
