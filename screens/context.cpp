/*
 * Answers the screens' questions about date, time and data paths from the door's clock and
 * data_dir, reading the clock anew at each call.
 */
#include "screens/screens.h"

namespace screens {
namespace {

engine::CalendarDate today_of(door::Door& door) {
  const door::LocalTime now = door.now();
  return engine::encode_date(now.year, now.month, now.day);
}

}  // namespace

engine::CalendarDate Context::today() const { return today_of(door); }

engine::TimeOfDay Context::time_of_day() const {
  const door::LocalTime now = door.now();
  return engine::TimeOfDay{now.hours, now.minutes, now.seconds, now.hundredths};
}

records::TDailyTracker Context::tracker() const {
  door::Door* d = &door;  // the tracker may outlive this context, never the door
  // Handing over a function, not a date, lets a tracker kept past midnight see the new day.
  return records::TDailyTracker([d] { return today_of(*d); }, data_dir);
}

std::filesystem::path Context::data_file(const char* name) const {
  // Gives the bare name, without a leading "./".
  if (data_dir.empty() || data_dir == ".") return name;
  return data_dir / name;
}

}  // namespace screens
