// What the house player's game of a deal is, as a value: its frame scores, total and moves, and
// the version of the player that made it. The records keep these without knowing the player.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace engine {

struct HouseGame {
  std::array<int, 10> frame_scores{};  // each frame's score as the score sheet counts it
  int total = 0;
  std::vector<int8_t> moves;  // per card dealt, in order: the pin 1-10 it took, or 0 for a miss
  friend bool operator==(const HouseGame&, const HouseGame&) = default;
};

// Bump whenever a change can make the house play a date differently: kept house games computed
// by another version are then played again.
inline constexpr uint32_t kHousePlayerVersion = 2;

}  // namespace engine
