// --export-json: the month's standings, its daily winners and the all-time records as one JSON
// document, for a board's web pages and for exchanging scores between boards.
#include <fcntl.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/maint_commands.h"
#include "app/maint_log.h"
#include "app/maint_text.h"
#include "base/file_io.h"
#include "league/league_config.h"
#include "records/dailyplay.h"
#include "records/record_codec.h"
#include "records/record_tables.h"
#include "records/standings_capacity.h"

namespace app {
namespace {

// A date as JSON: the ISO text, or null for a value that is no calendar date. A month's date of
// 0 is null too: the records file's mark for a game whose date named no month.
std::string json_date(const std::string& iso) { return iso.empty() ? "null" : "\"" + iso + "\""; }

// Writes the member key of a JSON array of objects, at indent, then the objects one per line,
// given each object's members.
class ArrayWriter {
 public:
  ArrayWriter(std::string& out, const char* indent, const char* key) : out_(out), indent_(indent) {
    out_ += indent_;
    out_ += "\"";
    out_ += key;
    out_ += "\": [";
  }
  void add(const std::string& members) {
    out_ += first_ ? "\n" : ",\n";
    out_ += indent_;
    out_ += "  {" + members + "}";
    first_ = false;
  }
  void close() {
    if (!first_) {
      out_ += "\n";
      out_ += indent_;
    }
    out_ += "]";
  }

 private:
  std::string& out_;
  const char* indent_;
  bool first_ = true;
};

std::string member(const char* key, const std::string& json) {
  return std::string("\"") + key + "\": " + json;
}

std::string number(long long value) { return std::to_string(value); }

// "rank" for the entry at index in a ranked list, and with it "name": the opening members of the
// ranked entries.
std::string rank_member(std::size_t index) {
  return member("rank", number(static_cast<long long>(index) + 1));
}
std::string ranked_name(std::size_t index, std::string_view name) {
  return rank_member(index) + ", " + member("name", json_string(name));
}

// One of the all-time tables of totals (monthly, lifetime): each place in use (a name or a
// total) ranked, with its total and then the member last(k) makes of what the place adds.
template <std::size_t N, class Last>
void add_totals_table(ArrayWriter& list, const std::array<std::string, N>& names,
                      const std::array<int32_t, N>& totals, Last last) {
  for (std::size_t k = 0; k < N; ++k) {
    if (names[k].empty() && totals[k] == 0) continue;
    list.add(ranked_name(k, names[k]) + ", " + member("total", number(totals[k])) + ", " + last(k));
  }
}

std::string board_members(const LeagueExport& league, int board) {
  return member("board", number(board)) + ", " +
         member("board_name", json_string(records::league_board_name(league.roster, board)));
}

// "league": this board's league and number, then the month's three tables as the pages show
// them: the winner of each day that had a game (board and board_name null for a tie), the top
// players and every board's ranking.
void append_league(std::string& out, const LeagueExport& league, int year, int month) {
  out += "  \"league\": {\n";
  out += "    " + member("league", number(league.league)) + ",\n";
  out += "    " + member("board", number(league.board)) + ",\n";
  ArrayWriter winners(out, "    ", "daily_winners");
  for (const records::LeagueDayWinner& w : league.tables.winners) {
    if (w.games == 0) continue;
    const std::string board = w.board == 0
                                  ? member("board", "null") + ", " + member("board_name", "null")
                                  : board_members(league, w.board);
    const engine::CalendarDate date = engine::encode_date(year, month, w.day);
    winners.add(member("date", json_date(iso_date(date))) + ", " +
                member("winner", json_string(w.winner)) + ", " + board + ", " +
                member("score", number(w.score)));
  }
  winners.close();
  out += ",\n";
  ArrayWriter standings(out, "    ", "standings");
  for (std::size_t i = 0; i < league.tables.standings.size(); ++i) {
    const records::LeagueStanding& e = league.tables.standings[i];
    standings.add(ranked_name(i, e.name) + ", " + board_members(league, e.board) + ", " +
                  member("total", number(e.total)) + ", " + member("days", number(e.days)));
  }
  standings.close();
  out += ",\n";
  ArrayWriter boards(out, "    ", "boards");
  for (std::size_t i = 0; i < league.tables.ranking.size(); ++i) {
    const records::BoardRanking& b = league.tables.ranking[i];
    boards.add(rank_member(i) + ", " + board_members(league, b.board) + ", " +
               member("total", number(b.total)) + ", " + member("players", number(b.players)));
  }
  boards.close();
  out += "\n  }";
}

// The league's part for a board with a league.cfg; none without one. A league.cfg that cannot
// be used fails the export, as it stops the door: a document without it would look complete.
std::optional<LeagueExport> league_export(const std::filesystem::path& dir, int year, int month) {
  if (!records::league_configured(dir)) return std::nullopt;
  const records::LeagueConfigResult config = records::read_league_config(dir);
  if (!config.config) throw records::LeagueConfigError(config.error);
  LeagueExport league;
  league.league = config.config->league;
  league.board = config.config->board;
  league.tables = records::league_tables_of_month(dir, year, month);
  league.roster = records::read_roster(dir);
  return league;
}

}  // namespace

std::string iso8601(const door::LocalTime& t) {
  const long offset = t.utc_offset_seconds;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t.year, t.month,
                t.day, t.hours, t.minutes, t.seconds, offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return buf;
}

std::string export_json(const ExportData& data, DirectoryMember directory) {
  char month[16];
  std::snprintf(month, sizeof month, "%04d-%02d", data.year, data.month);

  std::string out = "{\n";
  // The directory comes first: the JSON is the whole of stdout, so this is where a run in the
  // wrong place shows.
  if (directory == DirectoryMember::Named) {
    out += "  " + member("data_directory", json_utf8_string(data.data_directory)) + ",\n";
  }
  out += "  " + member("generated", "\"" + iso8601(data.generated) + "\"") + ",\n";
  out += "  " + member("month", std::string("\"") + month + "\"") + ",\n";

  ArrayWriter standings(out, "  ", "standings");
  for (std::size_t i = 0; i < data.standings.size(); ++i) {
    const records::TStandingEntry& e = data.standings[i];
    if (e.Name.empty()) continue;  // as the bulletin: the rank is not given to anyone else
    standings.add(ranked_name(i, e.Name) + ", " + member("total", number(e.Total)) + ", " +
                  member("days", number(e.Days)));
  }
  standings.close();
  out += ",\n";

  ArrayWriter winners(out, "  ", "daily_winners");
  for (const auto& [date, winner] : data.daily_winners) {
    winners.add(member("date", json_date(iso_date(date))) + ", " +
                member("winner", json_string(winner.Text)) + ", " +
                member("score", number(winner.Score)));
  }
  winners.close();
  out += ",\n";

  const records::TAllTimeRecords& r = data.all_time;
  out += "  \"all_time\": {\n";
  ArrayWriter best(out, "    ", "best_days");
  for (std::size_t k = 0; k < r.BestDays.size(); ++k) {
    const records::TBestDay& day = r.BestDays[k];
    if (day.Name.empty() && day.Score == 0) continue;
    best.add(ranked_name(k, day.Name) + ", " + member("score", number(day.Score)) + ", " +
             member("date", json_date(iso_date(day.Date))));
  }
  best.close();
  out += ",\n";
  ArrayWriter monthly(out, "    ", "monthly");
  add_totals_table(monthly, r.MonthNames, r.MonthTotals, [&](std::size_t k) {
    return member("month", json_date(r.MonthDates[k] == 0 ? "" : iso_month(r.MonthDates[k])));
  });
  monthly.close();
  out += ",\n";
  ArrayWriter lifetime(out, "    ", "lifetime");
  add_totals_table(lifetime, r.LifeNames, r.LifeTotals,
                   [&](std::size_t k) { return member("games", number(r.LifeGames[k])); });
  lifetime.close();
  out += "\n  }";
  if (data.league) {
    out += ",\n";
    append_league(out, *data.league, data.year, data.month);
  }
  out += "\n}\n";
  return out;
}

ExportData gather_export(const MaintenanceContext& ctx) {
  ExportData data;
  data.data_directory = absolute_data_directory(ctx);
  data.generated = ctx.now;
  data.month = ctx.now.month;
  data.year = ctx.now.year;
  const engine::CalendarDate today = date_of(ctx.now);
  const records::TDailyTracker tracker([today] { return today; }, ctx.dir);

  std::array<bool, 32> played{};
  {
    // One pass under the log's lock: the days of the month that had plays (a day's winner
    // alone cannot tell "Nobody" from a player of that name), and the all-time records as a
    // rebuild gives them, for when the records file is missing or damaged.
    const LockedPlayLog log = LockedPlayLog::open(ctx.dir, false);
    records::RecordsTally tally;
    if (log.exists()) {
      log.for_each_record([&](uint64_t, const uint8_t* bytes) {
        const records::PlayView record = records::view_play_record(bytes);
        const engine::Ymd ymd = engine::decode_date(record.PlayDate);
        if (ymd.month == data.month && ymd.year == data.year) {
          played[static_cast<std::size_t>(ymd.day)] = true;
        }
        tally.add(record.Name, record.Score, record.PlayDate);
      });
    }
    const base::FileHandle file =
        base::open_file(ctx.dir / records::kRecordsName, O_RDONLY, true, base::Links::Follow);
    std::array<uint8_t, records::kRecordsFileSize> bytes{};
    if (file.is_open() && base::read_exact_file(file, bytes) &&
        records::is_sound_records_file(bytes)) {
      data.all_time = records::decode_all_time_records(bytes.data());
    } else {
      data.all_time = tally.finish();
    }
  }

  data.standings.resize(records::kStandingsCapacity);
  int32_t count = 0;
  tracker.GetMonthlyStandings(data.month, data.year, data.standings, count);
  data.standings.resize(static_cast<std::size_t>(count));

  const std::array<records::DailyWinner, 32> winners =
      tracker.daily_winners_of_month(data.month, data.year);
  for (int d = 1; d <= engine::days_in_month(data.year, data.month); ++d) {
    if (played[static_cast<std::size_t>(d)]) {
      data.daily_winners.emplace_back(engine::encode_date(data.year, data.month, d),
                                      winners[static_cast<std::size_t>(d)]);
    }
  }
  data.league = league_export(ctx.dir, data.year, data.month);
  return data;
}

int export_json_command(const MaintenanceContext& ctx) {
  ctx.out << export_json(gather_export(ctx));
  return kExitOk;
}

}  // namespace app
