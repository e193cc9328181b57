// The month calendar: every date of the current month marked played, today, open or locked, and
// the one way to play a date other than today.
#include <array>
#include <string>

#include "screens/pages/page_text.h"
#include "screens/palette.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr int kRefusalPauseMs = 2000;

struct CellLook {
  uint8_t attr;
  const char* format;
};

constexpr CellLook kPlayed{palette::kDarkGrey, "%2d*"};
constexpr CellLook kToday{palette::kYellowOnBlue, "%2d"};
constexpr CellLook kOpen{palette::kLightGreen, "%2d"};
constexpr CellLook kLocked{palette::kDarkGrey, "%2d"};

// What the screen captures when it opens; the grid keeps showing this month and this today.
struct Month {
  int year = 0, month = 0, today = 0;
  int days = 0;           // 28 to 31
  int first_weekday = 0;  // of the 1st, 0 = Sunday
};

engine::CalendarDate date_of(const Month& m, int day) {
  return engine::encode_date(m.year, m.month, day);
}

CellLook cell_look(const Month& m, int day, bool played, const records::TDailyTracker& tracker) {
  if (played) return kPlayed;
  if (day == m.today) return kToday;
  if (day < m.today) return kOpen;
  return tracker.CanPlayAhead(date_of(m, day)) ? kOpen : kLocked;
}

// A 31-day month starting late in the week needs a sixth week row, which takes the prompt's
// usual row 19.
int prompt_row(const Month& m) { return m.first_weekday + m.days >= 35 ? 21 : 19; }

void draw(Context& ctx, const Month& m, const std::string& player,
          const records::TDailyTracker& tracker) {
  door::Door& door = ctx.door;
  door.ClearScreen();
  DrawHeader(door);
  write_at(door, 31, 5, palette::kWhiteOnBlue,
           "=== " + engine::format_month_year(m.year, m.month) + " ===");
  write_at(door, 26, 7, palette::kWhite, "Sun  Mon  Tue  Wed  Thu  Fri  Sat");
  // One pass over the log answers HasPlayed for every date of the month.
  const std::array<bool, 32> played = tracker.played_days_of_month(player, m.month, m.year);
  for (int d = 1; d <= m.days; ++d) {
    const int slot = m.first_weekday + d - 1;
    const CellLook look = cell_look(m, d, played[static_cast<std::size_t>(d)], tracker);
    write_at(door, 26 + 5 * (slot % 7), 9 + 2 * (slot / 7), look.attr, fmt(look.format, d));
  }
  write_at(door, 21, prompt_row(m), palette::kYellow,
           "Enter day to play (1-" + std::to_string(m.days) + ") or 0 to return: ");
}

// The typed field as a number; -1 for anything but digits (the field only takes digits).
int day_number(const std::string& text) {
  if (text.empty()) return 0;  // Enter at once, or Esc
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

void refuse(door::Door& door, std::string_view message) {
  door.GotoXY(30, 20);
  door.SetAttr(palette::kLightRed);
  door.WriteCentered(message);
  door.pause(kRefusalPauseMs);
}

}  // namespace

void ShowCalendar(Context& ctx) {
  const engine::CalendarDate today = ctx.today();
  const engine::Ymd ymd = engine::decode_date(today);
  Month m;
  m.year = ymd.year;
  m.month = ymd.month;
  m.today = ymd.day;
  m.days = engine::days_in_month(ymd.year, ymd.month);
  m.first_weekday = engine::day_of_week(engine::encode_date(ymd.year, ymd.month, 1));
  const std::string player = ctx.player();
  const records::TDailyTracker tracker = ctx.tracker();

  for (;;) {
    draw(ctx, m, player, tracker);
    std::string typed;
    ctx.door.ReadInput("", "1234567890", 0, 2, 2, palette::kWhiteOnBlue, typed);
    const int n = day_number(typed);
    if (n == 0) return;
    if (n < 0 || n > m.days) continue;
    const engine::CalendarDate date = date_of(m, n);
    if (tracker.HasPlayed(player, date)) {
      refuse(ctx.door, "Already played that day!");
      continue;
    }
    if (n > m.today && !tracker.CanPlayAhead(date)) {
      refuse(ctx.door, "Advance play available after the 20th!");
      continue;
    }
    PlayDay(ctx, date);
    return;  // straight back to the menu, which redraws itself
  }
}

}  // namespace screens
