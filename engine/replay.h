// Playing a game again from its stored moves: one move per card dealt, the pin (1 to 10) the
// card went on, or 0 for a miss. A kept game and the house's game are both stored this way.
#pragma once

#include <cstdint>
#include <span>

#include "engine/pinvale.h"

namespace engine {

// Makes one stored move on the game: PlaceCard(move) for a pin, TakeMiss() for 0. False when
// the game refuses it (an illegal pin, no miss slot left, a value that is no move) or is over;
// the game is then unchanged.
bool apply_move(TPinvale& game, int8_t move);

// Applies the moves in order and stops at the first refused one. True when every move was made.
bool apply_moves(TPinvale& game, std::span<const int8_t> moves);

}  // namespace engine
