// A count with its noun, "1 game" or "2 games": every report line of the league and the
// maintenance commands that counts something says it this way.
#pragma once

#include <cstdint>
#include <string>

namespace records {

inline std::string plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace records
