#include "screens/screens.h"

namespace screens {
namespace {

engine::CalendarDate today_of(door::Door& door) {
  const door::LocalTime now = door.Now();
  return engine::EncodeDate(now.year, now.month, now.day);
}

}  // namespace

engine::CalendarDate Context::Today() const { return today_of(door); }

engine::TimeOfDay Context::TimeOfDay() const {
  const door::LocalTime now = door.Now();
  return engine::TimeOfDay{now.hours, now.minutes, now.seconds, now.hundredths};
}

records::TDailyTracker Context::Tracker() const {
  door::Door* d = &door;  // the tracker may outlive this context, never the door
  return records::TDailyTracker([d] { return today_of(*d); }, data_dir);
}

std::filesystem::path Context::DataFile(const char* name) const {
  if (data_dir.empty() || data_dir == ".") return name;
  return data_dir / name;
}

}  // namespace screens
