// Which days of a month the play log holds a game on, whoever played it: the dates the house's
// month total in the bulletin counts.
#pragma once

#include <array>

#include "records/dailyplay.h"

namespace records {

// Index d (1 to 31) is true when the log has at least one game of that day of the month; one
// pass over the log. All false for a missing log or a month that is no month.
std::array<bool, 32> days_with_games(const TDailyTracker& tracker, int month, int year);

}  // namespace records
