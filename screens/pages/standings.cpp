// The month-based results pages: the winner of every date of the month, the month's top ten,
// and the top three of each of the three months before it.
#include <array>
#include <string>
#include <vector>

#include "records/standings_capacity.h"
#include "screens/pages/page_text.h"
#include "screens/palette.h"
#include "screens/screens.h"

namespace screens {
namespace {

// A calendar month with the month counted from 1, as months_before relies on.
struct MonthOfYear {
  int year = 0, month = 0;
};

MonthOfYear current_month(const Context& ctx) {
  const engine::Ymd ymd = engine::decode_date(ctx.today());
  return {ymd.year, ymd.month};
}

// Counts months from year 0 so that stepping back crosses a year's end by itself. For January 2025
// and back 1 the index is 2025 * 12 + 0 - 1 = 24299, which gives year 2024 and 11 + 1 = month 12.
// The index must not go below zero, since division and remainder would then round the wrong way
// for this.
MonthOfYear months_before(MonthOfYear m, int back) {
  int index = m.year * 12 + (m.month - 1) - back;
  return {index / 12, index % 12 + 1};
}

std::vector<records::TStandingEntry> standings_of(const records::TDailyTracker& tracker,
                                                  MonthOfYear m, int& count) {
  // The vector is sized before the call because the tracker fills existing slots. It is returned
  // at full size, so callers must stop at count and not at its end.
  std::vector<records::TStandingEntry> entries(records::kStandingsCapacity);
  int32_t n = 0;
  tracker.GetMonthlyStandings(m.month, m.year, entries, n);
  // The reported number is capped at the slots there are, which keeps the callers' indexing within
  // the vector.
  count = Min(n, static_cast<int>(entries.size()));
  return entries;
}

}  // namespace

// Gives every date of the month a row, including those still to come, and takes both the played
// marks and the winners from one tracker call.
void ShowDailyWinners(Context& ctx) {
  door::Door& door = ctx.door;
  const MonthOfYear m = current_month(ctx);
  const int days = engine::days_in_month(m.year, m.month);
  const std::string player = ctx.player();
  const records::TDailyTracker tracker = ctx.tracker();

  door.ClearScreen();
  DrawHeader(door);
  CenterAt(door, 2, palette::kWhiteOnBlue,
           "=== DAILY WINNERS FOR " + engine::format_month_year(m.year, m.month) + " ===");
  write_at(door, 5, 4, palette::kWhite,
           " Day   Winner              Score      Day   Winner              Score");
  write_at(door, 5, 5, palette::kGrey, std::string(74, kThinHorizontal));

  // One pass over the log gives the caller's played dates and the winners of the whole month.
  const records::MonthDays month =
      tracker.played_days_and_winners_of_month(player, m.month, m.year);
  // Both are references into month, which has to live as long as they are used. With 32 slots the
  // day number itself is the index, up to 31, and slot 0 is not read.
  const std::array<bool, 32>& played = month.Played;
  const std::array<records::DailyWinner, 32>& winners = month.Winners;

  for (int d = 1; d <= days; ++d) {
    const std::size_t i = static_cast<std::size_t>(d);
    const int column = d <= 16 ? 5 : 42;
    // Sixteen dates fill rows 6 to 21 on the left; day 17 starts the right half on row 6 and day
    // 31 ends on row 20.
    const int row = d <= 16 ? d + 5 : d - 11;
    write_at(door, column, row, palette::kYellow, fmt("%2d/", m.month) + fmt("%2d  ", d));
    if (!played[i]) {
      // A date's winner stays hidden until the caller has played that date.
      door.SetAttr(palette::kDarkGrey);
      door.WriteText("DAY NOT PLAYED        ");
      continue;
    }
    const records::DailyWinner& winner = winners[i];
    // Only a text equal to the caller's name is highlighted; any other text in the winner's place
    // stays white.
    door.SetAttr(winner.Text == player ? palette::kYellowOnBlue : palette::kWhite);
    door.WriteText(name_field(winner.Text, 20));
    door.SetAttr(palette::kLightGreen);
    door.WriteText(fmt(" %3d", winner.Score));
  }
  press_any_key(door, 25, 23);
}

void ShowMonthlyChampions(Context& ctx) {
  door::Door& door = ctx.door;
  const MonthOfYear m = current_month(ctx);
  const std::string player = ctx.player();
  const records::TDailyTracker tracker = ctx.tracker();

  door.ClearScreen();
  DrawHeader(door);
  write_at(door, 25, 2, palette::kWhiteOnBlue, "   === MONTHLY CHAMPIONS ===        ");
  write_at(door, 10, 5, palette::kYellow,
           "Current Month (" + engine::format_month_year(m.year, m.month) + "):");
  int count = 0;
  const std::vector<records::TStandingEntry> entries = standings_of(tracker, m, count);
  write_at(door, 10, 7, palette::kWhite, "Rank  Player                Total Score  Days Played");
  // Ranks start at 1 and entries at 0, hence p - 1 below. Rank 1 is on row 8 and rank 10 on row
  // 17; a shorter table simply ends earlier.
  for (int p = 1; p <= 10 && p <= count; ++p) {
    const records::TStandingEntry& entry = entries[static_cast<std::size_t>(p - 1)];
    // A nameless entry leaves its row blank, and the ranks after it keep their numbers.
    if (entry.Name.empty()) continue;
    write_at(door, 10, p + 7, entry.Name == player ? palette::kYellowOnBlue : palette::kGrey,
             fmt("%2d.   ", p) + name_field(entry.Name, 20));
    door.SetAttr(palette::kLightGreen);
    door.WriteText(fmt("    %5d", entry.Total) + fmt("         %2d", entry.Days));
  }
  press_any_key(door, 25, 23);
}

void ShowRecentChampions(Context& ctx) {
  door::Door& door = ctx.door;
  const MonthOfYear now = current_month(ctx);
  const records::TDailyTracker tracker = ctx.tracker();

  door.ClearScreen();
  DrawHeader(door);
  write_at(door, 20, 2, palette::kWhiteOnBlue, "     === RECENT MONTHLY CHAMPIONS ===      ");
  // The three months before this one, newest first, from one pass over the log.
  std::vector<records::MonthStandings> months(3);
  // Each slot must have its month, year and room for entries set before the tracker call, which
  // works on all three slots together.
  for (int back = 1; back <= 3; ++back) {
    const MonthOfYear m = months_before(now, back);
    records::MonthStandings& month = months[static_cast<std::size_t>(back - 1)];
    month.Month = m.month;
    month.Year = m.year;
    month.Entries.resize(records::kStandingsCapacity);
  }
  tracker.get_monthly_standings_of_months(months);
  for (int back = 1; back <= 3; ++back) {
    const records::MonthStandings& month = months[static_cast<std::size_t>(back - 1)];
    // The headings fall on rows 6, 11 and 16. Up to three names follow directly below, which
    // leaves one empty row before the next heading.
    const int heading_row = 6 + 5 * (back - 1);
    write_at(door, 25, heading_row, palette::kYellow,
             engine::format_month_year(month.Year, month.Month));
    const std::vector<records::TStandingEntry>& entries = month.Entries;
    // Capped like the count in standings_of, so that p - 1 stays inside Entries; a month without
    // entries shows its heading alone.
    const int count = Min(month.Count, static_cast<int>(entries.size()));
    for (int p = 1; p <= 3 && p <= count; ++p) {
      const records::TStandingEntry& entry = entries[static_cast<std::size_t>(p - 1)];
      if (entry.Name.empty()) continue;
      write_at(door, 20, heading_row + p, palette::kWhite,
               fmt("%d. ", p) + name_field(entry.Name, 14));
      door.SetAttr(palette::kLightGreen);
      door.WriteText(fmt(" %5d pts", entry.Total));
    }
  }
  press_any_key(door, 25, 23);
}

}  // namespace screens
