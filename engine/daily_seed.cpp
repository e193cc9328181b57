#include "engine/daily_seed.h"

#include <cmath>

namespace engine {

int32_t DailySeed(CalendarDate date, int32_t site_value) {
  // The product exceeds 32 bits for present-day dates, so the seed is the low 32 bits of a
  // wider sum; unsigned arithmetic makes that cut well defined. A value that is no date at all
  // (NaN, infinite, beyond any integer) counts as day 0 instead of being undefined.
  const double whole = std::trunc(date - 2.0);
  const int64_t days =
      std::isfinite(whole) && std::fabs(whole) < 9.0e18 ? static_cast<int64_t>(whole) : 0;
  const uint64_t seed = static_cast<uint64_t>(days) * 100000u +
                        static_cast<uint64_t>(static_cast<int64_t>(site_value));
  return static_cast<int32_t>(static_cast<uint32_t>(seed));
}

}  // namespace engine
