// Sysop commands that run without a caller (--rebuild-records, --write-bulletin [--html],
// --verify, --repair, --export-json), on the files of the data directory they are given.
// Plain output on stdout; errors on stderr, prefixed "pinvale: ".
#pragma once

#include <filesystem>
#include <ostream>

#include "app/app_options.h"
#include "door/types.h"
#include "engine/calendar_date.h"

namespace app {

// Exit codes of the maintenance commands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // a file could not be read or written
inline constexpr int kExitUsage = 2;     // no such command
inline constexpr int kExitProblems = 3;  // --verify found something wrong in the data files

// The local wall-clock time, with its offset from UTC (for the JSON export's time stamp); a
// leap second shows as :59.
door::LocalTime system_local_time();

// The calendar date of a local time.
inline engine::CalendarDate date_of(const door::LocalTime& time) {
  return engine::encode_date(time.year, time.month, time.day);
}

// Where a command works, when, and where it reports. Tests pass a fixture directory, a fixed
// time and string streams; the program passes --data DIR as given or else the current directory
// (an empty path, so that messages name the files as the sysop knows them: "pnvlrec.dat", not
// "./pnvlrec.dat"), the system clock, stdout and stderr.
struct MaintenanceContext {
  std::filesystem::path dir;
  door::LocalTime now;
  std::ostream& out;
  std::ostream& err;
};

// Runs one command; returns its exit code. Never throws.
int run_maintenance_command(Maintenance command, bool html, const MaintenanceContext& ctx);

// The program's entry: options.maintenance on the files of dir (an empty path: the current
// directory, so that messages name the files as the sysop knows them), at the system time.
int run_maintenance(const AppOptions& options, const std::filesystem::path& dir);

}  // namespace app
