#include "screens/screens.h"

namespace screens {

engine::CalendarDate Context::Today() const {
  const door::LocalTime now = door.Now();
  return engine::EncodeDate(now.year, now.month, now.day);
}

engine::TimeOfDay Context::TimeOfDay() const {
  const door::LocalTime now = door.Now();
  return engine::TimeOfDay{now.hours, now.minutes, now.seconds, now.hundredths};
}

records::TDailyTracker Context::Tracker() const {
  door::Door* d = &door;
  return records::TDailyTracker(
      [d] {
        const door::LocalTime now = d->Now();
        return engine::EncodeDate(now.year, now.month, now.day);
      },
      data_dir);
}

std::filesystem::path Context::DataFile(const char* name) const {
  if (data_dir.empty() || data_dir == ".") return name;
  return data_dir / name;
}

}  // namespace screens
