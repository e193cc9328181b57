#include "screens/pages/league_bulletin.h"

#include <vector>

#include "records/file_io.h"
#include "records/league_config.h"
#include "screens/pages/bulletin.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr const char* kLineEnd = "\r\n";

constexpr const char* kTitleBar = "\x1b[1;37;44m";
constexpr const char* kYellow = "\x1b[1;33m";
constexpr const char* kCyan = "\x1b[1;36m";
constexpr const char* kWhite = "\x1b[0;37m";
constexpr const char* kBrightWhite = "\x1b[1;37m";
constexpr const char* kGreen = "\x1b[1;32m";

constexpr const char* kTitle1 = "KEGMOOT PINVALE";
constexpr const char* kClosing = "=== Join the Fun Today! ===";
constexpr const char* kBoardsHeading = "Boards of the Month";

constexpr int kNameWidth = 22;
constexpr int kBoardWidth = 20;

// Row texts line up under their headers: rank (4), name, board, total, days; and rank (4),
// board, best three, players.
std::string players_header() {
  return PadRight("Rank Player", kNameWidth + 5) + "  " + PadRight("Board", kBoardWidth) +
         "   Total  Days";
}
std::string boards_header() {
  return PadRight("Rank Board", kBoardWidth + 5) + "  Best 3 Total  Players";
}

struct Line {
  const char* colour;
  std::string text;
};

// A rank's colour, as in the board's bulletin: the first bright yellow, the next two bright
// white, the rest white.
const char* rank_colour(std::size_t index) {
  if (index == 0) return kYellow;
  if (index <= 2) return kBrightWhite;
  return kWhite;
}

std::string board_text(std::span<const records::RosterEntry> roster, int board) {
  return display_name(records::league_board_name(roster, board));
}

// The body between the title bar and the closing line, shared by both files.
std::vector<Line> body(const records::LeagueTables& tables,
                       std::span<const records::RosterEntry> roster, int month, int year) {
  std::vector<Line> lines;
  lines.push_back({kYellow, "Current Month: " + engine::format_month_year(year, month)});
  lines.push_back({nullptr, ""});
  const std::string players = players_header();
  lines.push_back({kCyan, players});
  lines.push_back({kWhite, std::string(players.size(), '-')});
  for (std::size_t i = 0; i < tables.standings.size() && i < kLeagueBulletinRows; ++i) {
    const records::LeagueStanding& entry = tables.standings[i];
    lines.push_back({rank_colour(i), number_field(static_cast<int>(i) + 1, 2) + ".  " +
                                         PadRight(display_name(entry.name), kNameWidth) + "  " +
                                         PadRight(board_text(roster, entry.board), kBoardWidth) +
                                         "  " + number_field(entry.total, 6) + "  " +
                                         number_field(entry.days, 4)});
  }
  lines.push_back({nullptr, ""});
  lines.push_back({kYellow, kBoardsHeading});
  lines.push_back({nullptr, ""});
  const std::string boards = boards_header();
  lines.push_back({kCyan, boards});
  lines.push_back({kWhite, std::string(boards.size(), '-')});
  for (std::size_t i = 0; i < tables.ranking.size() && i < kLeagueBulletinRows; ++i) {
    const records::BoardRanking& board = tables.ranking[i];
    lines.push_back({rank_colour(i), number_field(static_cast<int>(i) + 1, 2) + ".  " +
                                         PadRight(board_text(roster, board.board), kBoardWidth) +
                                         "  " + number_field(board.total, 12) + "  " +
                                         number_field(board.players, 7)});
  }
  return lines;
}

std::string title2(int league) { return "=== LEAGUE " + std::to_string(league) + " STANDINGS ==="; }

}  // namespace

std::string league_bulletin_ansi(const records::LeagueTables& tables,
                                 std::span<const records::RosterEntry> roster, int league,
                                 int month, int year) {
  std::string file;
  WriteAnsiBlank(file, kTitleBar);
  WriteAnsiLine(file, kTitleBar, kTitle1);
  WriteAnsiLine(file, kTitleBar, title2(league));
  WriteAnsiBlank(file, kTitleBar);
  file += kLineEnd;
  for (const Line& line : body(tables, roster, month, year)) {
    if (line.colour == nullptr) {
      file += kLineEnd;
    } else {
      WriteAnsiLine(file, line.colour, line.text);
    }
  }
  file += kLineEnd;
  WriteAnsiLine(file, kGreen, kClosing);
  file += kLineEnd;
  return file;
}

std::string league_bulletin_plain(const records::LeagueTables& tables,
                                  std::span<const records::RosterEntry> roster, int league,
                                  int month, int year) {
  const std::string bar(78, '=');
  std::string file;
  WritePlainLine(file, bar);
  WritePlainLine(file, kTitle1);
  WritePlainLine(file, title2(league));
  WritePlainLine(file, bar);
  file += kLineEnd;
  for (const Line& line : body(tables, roster, month, year)) {
    if (line.colour == nullptr) {
      file += kLineEnd;
    } else {
      WritePlainLine(file, line.text);
    }
  }
  file += kLineEnd;
  WritePlainLine(file, kClosing);
  file += kLineEnd;
  return file;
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
  records::replace_file(dir / kLeagueBulletinAnsiName,
                        league_bulletin_ansi(tables, roster, league, now.month, now.year));
  records::replace_file(dir / kLeagueBulletinPlainName,
                        league_bulletin_plain(tables, roster, league, now.month, now.year));
  return true;
}

}  // namespace screens
