// The scores of one date, ranked, and the all-time records page that leads on to the recent
// champions.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "screens/pages/day_pages.h"
#include "screens/pages/page_text.h"
#include "screens/palette.h"
#include "screens/play/house_score.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr int kShownResults = 10;
// The house's row goes just below the tenth place, where the page had nothing, so no place moves
// whatever the number of results.
constexpr int kHouseRow = 19;
constexpr uint8_t kHouseAttr = palette::kLightCyan;

// Highest first by an exchange sort whose handling of equal scores is part of what callers see:
// 150, 150, 180 in file order A, B, C ends as C, B, A.
void sort_results(std::vector<records::DayResult>& results) {
  for (std::size_t i = 0; i + 1 < results.size(); ++i) {
    for (std::size_t j = i + 1; j < results.size(); ++j) {
      if (results[j].Score > results[i].Score) std::swap(results[i], results[j]);
    }
  }
}

uint8_t place_attr(int place, bool own) {
  if (own) return palette::kYellowOnBlue;
  if (place == 1) return palette::kYellow;
  if (place <= 3) return palette::kWhite;
  return palette::kGrey;
}

void draw_best_day(door::Door& door, int place, int column, const records::TBestDay& best) {
  static constexpr uint8_t kLabelAttr[] = {palette::kYellow, palette::kGrey, palette::kBrown};
  if (best.Score <= 0) return;
  write_at(door, column, 6, kLabelAttr[place - 1], std::to_string(place) + ") ");
  door.SetAttr(palette::kWhite);
  door.WriteText(name_field(best.Name, 13));
  door.SetAttr(palette::kLightGreen);
  door.WriteText(" " + std::to_string(best.Score));
}

// The day's two replays, on row 22 between the table and the closing prompt, where the page had
// nothing: the hot keys in yellow inside light cyan brackets, as on the main menu.
void draw_day_scores_keys(door::Door& door) {
  door.GotoXY(17, 22);
  for (const auto& [key, rest] : {std::pair{kLookBackKey, "ook back at your game      "},
                                  std::pair{kBestGameKey, "atch the best game"}}) {
    draw_menu_item(door, key, rest);
  }
}

void draw_empty(door::Door& door, int column, int row, int place) {
  write_at(door, column, row, palette::kDarkGrey, fmt("%2d. --- empty ---", place));
}

}  // namespace

std::string house_row_text(int house_total) {
  return std::string("  \xFE   ") + name_field("The house", 20) + fmt(" %3d", house_total);
}

void ShowDayScores(Context& ctx, engine::CalendarDate date) {
  door::Door& door = ctx.door;
  const std::string player = ctx.player();
  {
    const records::TDailyTracker tracker = ctx.tracker();
    if (!tracker.HasPlayed(player, date)) {
      door.ClearScreen();
      DrawHeader(door);
      write_at(door, 20, 12, palette::kLightRed, "You must play this day first to view scores!");
      press_any_key(door, 26, 14);
      return;
    }
  }
  // The page is drawn again after a look back or a replay, as it stands then.
  for (;;) {
    std::vector<records::DayResult> results;
    {
      // Only the first fifty results of the date in file order are ranked or counted.
      const records::TDailyTracker tracker = ctx.tracker();
      results = tracker.day_results(date, kDayResultLimit);
    }
    sort_results(results);
    const int n = static_cast<int>(results.size());

    door.ClearScreen();
    DrawHeader(door);
    write_at(door, 25, 2, palette::kWhiteOnBlue,
             "=== SCORES FOR " + engine::format_mmm_dd_yyyy(date) + " ===        ");
    write_at(door, 25, 7, palette::kWhite, "Rank   Player              Score");
    write_at(door, 25, 8, palette::kGrey, std::string(32, kThinHorizontal));
    for (int i = 1; i <= Min(n, kShownResults); ++i) {
      const records::DayResult& result = results[static_cast<std::size_t>(i - 1)];
      write_at(door, 25, i + 8, place_attr(i, result.Name == player),
               fmt("%2d.   ", i) + name_field(result.Name, 20));
      door.SetAttr(palette::kLightGreen);
      door.WriteText(fmt(" %3d", result.Score));
    }
    if (n > kShownResults) {
      write_at(door, 25, 20, palette::kDarkGrey,
               "(" + std::to_string(n - kShownResults) + " more players not shown)");
    }
    door.flush();  // the table is seen while the house's game is worked out
    if (const std::optional<HouseScore> house = house_score_for(ctx, date)) {
      write_at(door, 25, kHouseRow, kHouseAttr, house_row_text(house->total));
    }
    draw_day_scores_keys(door);
    write_at(door, 26, 23, palette::kYellow, "Press any key to continue...");
    const char key = base::upper_ascii(door.ReadKey());
    if (key == kLookBackKey) {
      show_look_back(ctx, date);
    } else if (key == kBestGameKey) {
      show_best_game(ctx, date);
    } else {
      return;
    }
  }
}

void ShowAllTimeChampions(Context& ctx) {
  door::Door& door = ctx.door;
  records::TAllTimeRecords rec;
  {
    const records::TDailyTracker tracker = ctx.tracker();
    tracker.LoadRecords(rec);
  }

  door.ClearScreen();
  DrawHeader(door);
  write_at(
      door, 8, 2, palette::kWhiteOnBlue,
      std::string(12, ' ') + "=== ALL-TIME KEGMOOT PINVALE CHAMPIONS ===" + std::string(9, ' '));
  write_at(door, 26, 4, palette::kYellow, "  Best Single Day Scores");
  static constexpr int kPodiumColumns[] = {7, 32, 55};
  for (int place = 1; place <= 3; ++place) {
    draw_best_day(door, place, kPodiumColumns[place - 1],
                  rec.BestDays[static_cast<std::size_t>(place - 1)]);
  }
  write_at(door, 7, 8, palette::kGrey, std::string(68, kThinHorizontal));
  write_at(door, 13, 10, palette::kYellow, "TOP MONTHLY TOTALS");
  write_at(door, 47, 10, palette::kYellow, "TOP LIFETIME TOTALS");
  for (int i = 1; i <= 10; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    const int row = i + 11;
    if (rec.MonthTotals[k] > 0) {
      write_at(door, 8, row, palette::kWhite, fmt("%2d. ", i) + name_field(rec.MonthNames[k], 13));
      door.SetAttr(palette::kLightGreen);
      door.WriteText(fmt(" %4d ", rec.MonthTotals[k]));
      door.SetAttr(palette::kGrey);
      door.WriteText(engine::format_mm_yy(rec.MonthDates[k]));
    } else {
      draw_empty(door, 8, row, i);
    }
    if (rec.LifeTotals[k] > 0) {
      write_at(door, 44, row, palette::kWhite, fmt("%2d. ", i) + name_field(rec.LifeNames[k], 13));
      door.SetAttr(palette::kLightGreen);
      door.WriteText(fmt(" %5d", rec.LifeTotals[k]));
      door.SetAttr(palette::kGrey);
      door.WriteText(fmt(" %dg", rec.LifeGames[k]));
    } else {
      draw_empty(door, 44, row, i);
    }
  }
  press_any_key(door, 27, 23);
  ShowRecentChampions(ctx);
}

}  // namespace screens
