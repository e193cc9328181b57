// /standings: what the JSON export holds, as a web page of tables. The page is made from the same
// gathered data as the JSON document, so the two always agree.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "app/maint_commands.h"
#include "app/maint_text.h"
#include "engine/calendar_date.h"

namespace app {
namespace {

// The classes match what Table writes: td.n for number cells, p.none for the line that stands in
// for an empty table.
constexpr const char* kStyle =
    "body{background:#000;color:#aaa;font-family:\"DejaVu Sans\",sans-serif;margin:1em}"
    "h1{color:#ff5;font-size:1.4em}h2{color:#5ff;font-size:1.1em;margin-top:1.5em}"
    "table{border-collapse:collapse}th,td{padding:2px 10px;text-align:left}"
    "th{color:#5ff;border-bottom:1px solid #555}td.n{text-align:right}a{color:#5ff}"
    "p.none{color:#555}";

// One cell of a table: text already escaped; numbers are set right.
struct Cell {
  // Not explicit, so a plain string can stand directly in a row's braces and becomes a
  // left-aligned cell. Nothing is escaped later, so text from players has to go through html_text
  // before it gets here.
  Cell(std::string cell_text, bool is_number = false)
      : text(std::move(cell_text)), number(is_number) {}
  std::string text;
  bool number;
};

// A table built row by row; a table with no rows shows `empty` instead.
class Table {
 public:
  // The heading goes onto the page at once, while rows wait for close(), so one table must be
  // closed before the next is constructed or their parts would mix. Both the page and the text
  // behind `empty` are only referred to and must outlive the table.
  Table(std::string& page, std::string_view heading, std::string_view empty)
      : page_(page), empty_(empty) {
    page_ += "<h2>" + std::string(heading) + "</h2>\r\n";
  }
  // Call this before the first row(), which copies the header as it stands then. The titles are
  // written unescaped, so they must be fixed text.
  void head(std::initializer_list<std::string_view> cells) {
    head_ = "<tr>";
    for (std::string_view cell : cells) head_ += "<th>" + std::string(cell) + "</th>";
    head_ += "</tr>\r\n";
  }
  void row(std::initializer_list<Cell> cells) {
    // Empty rows_ means no row has come yet, so the table tag and header are written once, and not
    // at all for a table without rows.
    if (rows_.empty()) rows_ = "<table>\r\n" + head_;
    rows_ += "<tr>";
    for (const Cell& cell : cells) {
      rows_ += (cell.number ? "<td class=\"n\">" : "<td>") + cell.text + "</td>";
    }
    rows_ += "</tr>\r\n";
  }
  // Call exactly once, after the last row. There is no destructor that does it, so a table left
  // unclosed would show its heading and nothing else.
  void close() {
    page_ += rows_.empty() ? "<p class=\"none\">" + std::string(empty_) + "</p>\r\n"
                           : rows_ + "</table>\r\n";
  }

 private:
  std::string& page_;
  std::string_view empty_;
  std::string head_;
  std::string rows_;
};

// Digits and a minus sign need no HTML escaping, so the number goes into its cell as it is.
Cell num(long long value) { return Cell(std::to_string(value), true); }
std::string date(engine::CalendarDate value) { return iso_date(value); }

// An all-time table of names and totals: ranked rows, the places nobody holds left out, and a
// last column of its own.
template <class Names, class Totals, class Last>
void name_total_table(std::string& page, std::string_view heading, std::string_view last_head,
                      const Names& names, const Totals& totals, const Last& last) {
  // totals, and whatever last(k) reads, are indexed by positions in names, so they need at least
  // as many entries as names.
  Table table(page, heading, "No games yet.");
  table.head({"Rank", "Player", "Total", last_head});
  for (std::size_t k = 0; k < names.size(); ++k) {
    // A place is skipped only when it has neither name nor total. Rank comes from k, so the others
    // keep their numbers: with k = 1 vacant, the rows read 1, 3, 4.
    if (names[k].empty() && totals[k] == 0) continue;
    table.row({num(static_cast<long long>(k) + 1), html_text(names[k]), num(totals[k]), last(k)});
  }
  table.close();
}

void add_league(std::string& page, const LeagueExport& league, int year, int month) {
  // Board number 0 gives an empty cell and is not looked up in the roster; other numbers become
  // the escaped board name.
  const auto board = [&](int number) {
    return number == 0 ? std::string()
                       : html_text(records::league_board_name(league.roster, number));
  };
  Table winners(page, "League daily winners", "No league games this month yet.");
  winners.head({"Date", "Winner", "Board", "Score"});
  for (const records::LeagueDayWinner& w : league.tables.winners) {
    // Days without a game stay in the list with a count of 0 and get no row; if that holds for
    // each day, the table shows its empty line.
    if (w.games == 0) continue;
    // The entry holds only the day of the month, so the full date is put together with the
    // export's year and month.
    winners.row({date(engine::encode_date(year, month, w.day)), html_text(w.winner), board(w.board),
                 num(w.score)});
  }
  winners.close();
  Table standings(page, "League standings", "No league games this month yet.");
  standings.head({"Rank", "Player", "Board", "Total", "Days"});
  for (std::size_t i = 0; i < league.tables.standings.size(); ++i) {
    const records::LeagueStanding& e = league.tables.standings[i];
    standings.row({num(static_cast<long long>(i) + 1), html_text(e.name), board(e.board),
                   num(e.total), num(e.days)});
  }
  standings.close();
  Table boards(page, "Boards of the league", "No board has a game this month yet.");
  boards.head({"Rank", "Board", "Total", "Players"});
  for (std::size_t i = 0; i < league.tables.ranking.size(); ++i) {
    const records::BoardRanking& b = league.tables.ranking[i];
    boards.row({num(static_cast<long long>(i) + 1), board(b.board), num(b.total), num(b.players)});
  }
  boards.close();
}

}  // namespace

// Sections are appended in reading order: the month's standings and daily winners, the all-time
// tables, then the league. Each name passes through html_text on its way into a cell.
std::string standings_page(const ExportData& data) {
  const std::string month = engine::format_month_year(data.year, data.month);
  std::string page;
  // The declared charset has to stay UTF-8, because html_text produces UTF-8 bytes and the links
  // line below contains a raw UTF-8 dot.
  page += "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
  page += "<title>Pinvale standings, " + html_text(month) + "</title>\r\n";
  page += "<style>" + std::string(kStyle) + "</style>\r\n</head>\r\n<body>\r\n";
  page += "<h1>Pinvale standings, " + html_text(month) + "</h1>\r\n";
  page += "<p>As of " + html_text(iso8601(data.generated)) +
          ". <a href=\"./\">Play</a> · <a href=\"standings.json\">JSON</a></p>\r\n";

  Table standings(page, "Standings of the month", "No games this month yet.");
  standings.head({"Rank", "Player", "Total", "Days"});
  for (std::size_t i = 0; i < data.standings.size(); ++i) {
    const records::TStandingEntry& e = data.standings[i];
    // Entries without a name get no row, and the rank still follows the position in the list.
    if (e.Name.empty()) continue;
    standings.row(
        {num(static_cast<long long>(i) + 1), html_text(e.Name), num(e.Total), num(e.Days)});
  }
  standings.close();

  Table winners(page, "Daily winners", "No games this month yet.");
  winners.head({"Date", "Winner", "Score"});
  for (const auto& [day, winner] : data.daily_winners) {
    winners.row({date(day), html_text(winner.Text), num(winner.Score)});
  }
  winners.close();

  const records::TAllTimeRecords& r = data.all_time;
  Table best(page, "Best games of all time", "No games yet.");
  best.head({"Rank", "Player", "Score", "Date"});
  for (std::size_t k = 0; k < r.BestDays.size(); ++k) {
    const records::TBestDay& day = r.BestDays[k];
    // A nameless entry that has a score still gets a row; only a place with neither is left out.
    if (day.Name.empty() && day.Score == 0) continue;
    best.row(
        {num(static_cast<long long>(k) + 1), html_text(day.Name), num(day.Score), date(day.Date)});
  }
  best.close();
  name_total_table(page, "Best months of all time", "Month", r.MonthNames, r.MonthTotals,
                   [&](std::size_t k) -> Cell {
                     // A stored date of 0 means no month to show, so the cell stays blank without
                     // asking iso_month.
                     return r.MonthDates[k] == 0 ? "" : iso_month(r.MonthDates[k]);
                   });
  name_total_table(page, "Lifetime totals", "Games", r.LifeNames, r.LifeTotals,
                   [&](std::size_t k) { return num(r.LifeGames[k]); });

  // The league sections appear only when the export carries league data, and they use the same
  // year and month as the rest of the page.
  if (data.league) add_league(page, *data.league, data.year, data.month);
  page += "</body>\r\n</html>\r\n";
  return page;
}

}  // namespace app
