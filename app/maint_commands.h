// The maintenance commands one by one, behind run_maintenance_command. Each returns its exit code
// and may throw base::IoError, which the dispatcher reports.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/maintenance.h"
#include "base/file_io.h"
#include "league/league_roster.h"
#include "league/league_tables.h"
#include "records/record_codec.h"
#include "records/standings.h"

namespace app {

// The data directory the command works in, as an absolute path (the current directory when
// ctx.dir is empty), for the first line of every command's output.
std::string absolute_data_directory(const MaintenanceContext& ctx);

int rebuild_records_command(const MaintenanceContext& ctx);
int write_bulletin_command(const MaintenanceContext& ctx, bool html);
int verify_command(const MaintenanceContext& ctx);
int repair_command(const MaintenanceContext& ctx);
int export_json_command(const MaintenanceContext& ctx);

// The plain bulletin of a month as a small HTML5 page (UTF-8, names escaped).
std::string bulletin_html(const std::string& plain_bulletin, int month, int year);

// The league's part of the export, on a league board.
struct LeagueExport {
  int league = 0;
  int board = 0;  // this board
  records::LeagueTables tables;
  std::vector<records::RosterEntry> roster;
};

// Everything the JSON export holds, gathered from the data files.
struct ExportData {
  std::string data_directory;  // absolute
  door::LocalTime generated;
  int month = 1;
  int year = 2000;
  std::vector<records::TStandingEntry> standings;  // sorted, as GetMonthlyStandings gives them
  std::vector<std::pair<engine::CalendarDate, records::DailyWinner>> daily_winners;
  records::TAllTimeRecords all_time;
  std::optional<LeagueExport> league;  // no "league" member without one
};

// The export's document. A public copy (the web's /standings.json) leaves out where the data
// files are on the server: a visitor needs the tables, not the machine's layout.
enum class DirectoryMember { Named, LeftOut };
std::string export_json(const ExportData& data, DirectoryMember directory = DirectoryMember::Named);

// What the export holds, read from ctx.dir as of ctx.now (ctx's streams are not used). Throws
// base::IoError, or records::LeagueConfigError for a league.cfg that cannot be used.
ExportData gather_export(const MaintenanceContext& ctx);

// The same as a web page (HTML5, UTF-8, names escaped): the month's standings, its daily
// winners, the all-time records and on a league board the league's tables.
std::string standings_page(const ExportData& data);

// "2025-09-13T14:05:09-04:00".
std::string iso8601(const door::LocalTime& time);

}  // namespace app
