// The seed of a tournament date's deal: every caller of one installation who plays a date gets
// the cards of the same seed.
#pragma once

#include <cstdint>

#include "engine/calendar_date.h"

namespace engine {

// days since 1900-01-01 * 100000 + site value, cut to its low 32 bits.
int32_t DailySeed(CalendarDate date, int32_t site_value);

}  // namespace engine
