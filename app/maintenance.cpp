#include "app/maintenance.h"

#include <cstdio>
#include <ctime>
#include <exception>

#include "records/dailyplay.h"
#include "screens/screens.h"

namespace app {
namespace {

engine::CalendarDate SystemToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return engine::EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace

int RunMaintenance(const door::Options& options) {
  try {
    records::TDailyTracker tracker(SystemToday, ".");
    switch (options.maintenance) {
      case door::Maintenance::RebuildRecords:
        tracker.RebuildRecords();
        std::printf("Rebuilt %s from %s.\n", records::kRecordsName, records::kPlayLogName);
        return 0;
      case door::Maintenance::WriteBulletin:
        screens::WriteBulletin(".", SystemToday());
        std::printf("Wrote pnvlwin.ans and pnvlwin.asc.\n");
        return 0;
      default:
        std::fprintf(stderr, "pinvale: this maintenance command is not available yet\n");
        return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pinvale: %s\n", e.what());
    return 1;
  }
}

}  // namespace app
