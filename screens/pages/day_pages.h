// The pages reached from the day scores page for a date the caller has played: "Look back" (the
// caller's game beside the house's on the same cards, frame by frame) and "Watch the best game"
// (the date's winning game replayed card by card), and the house's row of the day scores page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/calendar_date.h"
#include "screens/pages/page_text.h"
#include "screens/palette.h"
#include "screens/screens.h"

namespace screens {

// The day scores page's hot keys (upper case); the page had only "any key" before them.
inline constexpr char kLookBackKey = 'L';
inline constexpr char kBestGameKey = 'W';
// Only the first fifty results of a date in file order are ranked, counted or replayed.
inline constexpr std::size_t kDayResultLimit = 50;

// The house's row of the day scores page, in the cells of a place: a mark where the place
// number goes, the house's name in the name field, its score in the score's four cells.
std::string house_row_text(int house_total);

// The page that refuses a date the caller has not played: the header and `why` centred in red
// on row 12, then a key.
inline void show_not_played(door::Door& door, std::string_view why) {
  door.ClearScreen();
  DrawHeader(door);
  CenterAt(door, 12, palette::kLightRed, why);
  press_any_key(door, 26, 14);
}

// Each refuses a date the caller has not played, with a page of its own and a key, and shows
// nothing of that date.
void show_look_back(Context& ctx, engine::CalendarDate date);
void show_best_game(Context& ctx, engine::CalendarDate date);

}  // namespace screens
