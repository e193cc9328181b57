// The animated title: the framed title box with random card faces falling around it until the
// caller presses a key.
#pragma once

#include <cstdint>
#include <functional>

#include "door/door.h"

namespace screens {

// Top-left cell of a 5 x 3 card face.
struct CardSpot {
  int x = 0, y = 0;
  friend bool operator==(const CardSpot&, const CardSpot&) = default;
};

// False when a face at (x, y) would touch the title box (columns 20-59, rows 10-13) or the
// "Press any key" line (row 15, columns 28-55).
bool card_spot_clear(CardSpot spot);

// random(n) gives 0 to n - 1. Picks x (3 to 75) then y (2 to 21) and picks both again until the
// spot is clear; the order of the calls fixes the pattern a seed gives.
CardSpot pick_card_spot(const std::function<int32_t(int32_t)>& random);

void DrawTitleBox(door::Door& door);
// One random face (position, then suit, then rank, from engine::Random) outside the box.
void DrawRandomCard(door::Door& door);

}  // namespace screens
