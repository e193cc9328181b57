/*
 * Runs one maintenance command and turns its outcome into an exit code. run_maintenance fills a
 * context with the directory, the time and the standard streams; run_maintenance_command names the
 * directory, dispatches, and maps exceptions and failed output to kExitFailed. Rebuilding the
 * records and writing the bulletin are done here, through a tracker tied to the context's date;
 * the other commands are only called.
 */
#include "app/maintenance.h"

#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/maint_commands.h"
#include "app/maint_log.h"
#include "base/file_io.h"
#include "league/league_config.h"
#include "records/dailyplay.h"
#include "records/standings_capacity.h"
#include "screens/pages/bulletin.h"
#include "screens/pages/league_bulletin.h"
#include "screens/screens.h"

namespace app {
namespace {

constexpr const char* kHtmlName = "pnvlwin.htm";

// The tracker's idea of today is fixed to ctx.now, so a run that crosses midnight keeps one date.
// The lambda holds its own copy of the date and stays valid after this function returns.
records::TDailyTracker tracker_for(const MaintenanceContext& ctx) {
  const engine::CalendarDate today = date_of(ctx.now);
  return records::TDailyTracker([today] { return today; }, ctx.dir);
}

}  // namespace

door::LocalTime system_local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  door::LocalTime time;
  // tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 8 becomes 2025 and 9.
  time.year = local.tm_year + 1900;
  time.month = local.tm_mon + 1;
  time.day = local.tm_mday;
  time.hours = local.tm_hour;
  time.minutes = local.tm_min;
  time.seconds = std::min(local.tm_sec, 59);  // a leap second shows as :59
  time.utc_offset_seconds = local.tm_gmtoff;
  return time;
}

// Used for a message only, so the error_code overloads keep a failed lookup from stopping the
// command; the reason is shown in place of the path. Normalizing works on the text alone: "." and
// ".." are folded, symbolic links are not resolved.
std::string absolute_data_directory(const MaintenanceContext& ctx) {
  std::error_code error;
  const std::filesystem::path dir = ctx.dir.empty() ? std::filesystem::current_path(error)
                                                    : std::filesystem::absolute(ctx.dir, error);
  if (error) return "(unknown: " + error.message() + ")";
  return dir.lexically_normal().string();
}

int rebuild_records_command(const MaintenanceContext& ctx) {
  // Counted under the same lock the rebuild takes, so the number is the one rebuilt from.
  uint64_t games = 0;
  {
    const LockedPlayLog log = LockedPlayLog::open(ctx.dir, false);
    // Without a log the command ends before RebuildRecords, leaving the records file untouched,
    // and this counts as success.
    if (!log.exists()) {
      ctx.out << "No play log (" << records::kPlayLogName << ") yet: nothing to rebuild from; "
              << records::kRecordsName << " is left as it is.\n";
      return kExitOk;
    }
    games = log.whole_records();
  }
  tracker_for(ctx).RebuildRecords();
  ctx.out << "Rebuilt " << records::kRecordsName << " from " << records::kPlayLogName << " ("
          << games << (games == 1 ? " game" : " games") << ").\n";
  return kExitOk;
}

int write_bulletin_command(const MaintenanceContext& ctx, bool html) {
  const engine::CalendarDate today = date_of(ctx.now);
  // The bulletin files are written before anything is reported, so an exception here leaves no
  // "Wrote" line behind.
  screens::WriteBulletin(ctx.dir, today);
  const std::string month = engine::format_month_year(ctx.now.year, ctx.now.month);
  // WriteBulletin writes the league bulletin too when there is a league.cfg (or has thrown).
  const auto league_line = [&] {
    // Both ways out of this command end with this line, which prints nothing when no league is
    // configured.
    if (!records::league_configured(ctx.dir)) return;
    ctx.out << "Wrote the league bulletin " << screens::kLeagueBulletinAnsiName << " and "
            << screens::kLeagueBulletinPlainName << " for " << month << ".\n";
  };
  if (!html) {
    ctx.out << "Wrote " << screens::kBulletinAnsiName << " and " << screens::kBulletinPlainName
            << " for " << month << ".\n";
    league_line();
    return kExitOk;
  }
  // The vector is given its full capacity up front, and count tells bulletin_plain how many
  // entries are in use.
  std::vector<records::TStandingEntry> standings(records::kStandingsCapacity);
  int32_t count = 0;
  tracker_for(ctx).GetMonthlyStandings(ctx.now.month, ctx.now.year, standings, count);
  // The web page is built from freshly made plain bulletin text for the same month, not read back
  // from the files written above.
  const std::string page =
      bulletin_html(screens::bulletin_plain(standings, count, ctx.now.month, ctx.now.year),
                    ctx.now.month, ctx.now.year);
  // The span only views the page's bytes, so page has to live until the call returns.
  base::replace_file(ctx.dir / kHtmlName,
                     std::span(reinterpret_cast<const uint8_t*>(page.data()), page.size()));
  ctx.out << "Wrote " << screens::kBulletinAnsiName << ", " << screens::kBulletinPlainName
          << " and " << kHtmlName << " for " << month << ".\n";
  league_line();
  return kExitOk;
}

int run_maintenance_command(Maintenance command, bool html, const MaintenanceContext& ctx) {
  // Refused before the directory line is printed, so stdout stays empty for this case.
  if (command == Maintenance::None) {
    ctx.err << "pinvale: no maintenance command given\n";
    return kExitUsage;
  }
  int code = kExitUsage;
  try {
    // Named first, so a run in the wrong place (a forgotten --data) shows at once. The JSON
    // export names it inside its document instead, which must be the whole of stdout.
    if (command != Maintenance::ExportJson) {
      ctx.out << "Data directory: " << absolute_data_directory(ctx) << "\n";
    }
    switch (command) {
      case Maintenance::RebuildRecords:
        code = rebuild_records_command(ctx);
        break;
      case Maintenance::WriteBulletin:
        code = write_bulletin_command(ctx, html);
        break;
      case Maintenance::Verify:
        code = verify_command(ctx);
        break;
      case Maintenance::Repair:
        code = repair_command(ctx);
        break;
      case Maintenance::ExportJson:
        code = export_json_command(ctx);
        break;
      case Maintenance::None:
        break;
    }
  } catch (const std::exception& e) {
    // Flushed first, so that what the command had already reported comes out ahead of the error
    // message.
    ctx.out.flush();
    ctx.err << "pinvale: " << e.what() << "\n";
    return kExitFailed;
  }
  // Output that never arrived (a full disk, a closed pipe) is a failure, not a success.
  ctx.out.flush();
  // A stream keeps its failed state, so this one test covers each earlier write. It overrides the
  // command's own code: a --verify that found problems but could not print them returns
  // kExitFailed, not kExitProblems.
  if (!ctx.out) {
    ctx.err << "pinvale: could not write the output\n";
    return kExitFailed;
  }
  return code;
}

int run_maintenance(const AppOptions& options, const std::filesystem::path& dir) {
  // The clock is read once here, so the whole command works with a single moment.
  const MaintenanceContext ctx{dir, system_local_time(), std::cout, std::cerr};
  return run_maintenance_command(options.maintenance, options.html, ctx);
}

}  // namespace app
