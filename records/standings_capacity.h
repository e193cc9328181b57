// The monthly standings' size: how many places every caller of GetMonthlyStandings asks for.
// The pages, the bulletin and the maintenance commands all use this one number, so each ranks
// from the same table.
#pragma once

#include <cstddef>

namespace records {

inline constexpr std::size_t kStandingsCapacity = 100;

}  // namespace records
