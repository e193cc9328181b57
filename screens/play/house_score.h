// The house's game of a date as callers see it: its score on each frame and its total. Only
// callers who have played a date are shown anything of it (the pages check; this does not).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/calendar_date.h"
#include "screens/screens.h"

namespace screens {

struct HouseScore {
  std::array<int, 10> frame_scores{};  // each frame's score as the score sheet counts it
  int total = 0;
};

// The house's game of `date` at the board whose data is in data_dir, worked out the first time
// it is asked for and kept from then on (so the first call for a date may take up to a second).
// nullopt when it cannot be had. `now` seeds a new site value should the board have none yet.
std::optional<HouseScore> house_score_in(const std::filesystem::path& data_dir,
                                         engine::CalendarDate date,
                                         const engine::TimeOfDay& now = {});
inline std::optional<HouseScore> house_score_for(const Context& ctx, engine::CalendarDate date) {
  return house_score_in(ctx.data_dir, date, ctx.time_of_day());
}

// Row 25 after a game, below the key help where play writes nothing: the house's score on the
// same cards, in its own colour.
void draw_house_line(door::Door& door, int house_total);
std::string house_line_text(int house_total);

}  // namespace screens
