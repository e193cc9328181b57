/*
 * Replays stored numbers as moves on a live game, one at a time.
 */
#include "engine/replay.h"

namespace engine {

bool apply_move(TPinvale& game, int8_t move) {
  if (game.GameOver || move < 0 || move > 10) return false;
  return move == 0 ? game.TakeMiss() : game.PlaceCard(move);
}

bool apply_moves(TPinvale& game, std::span<const int8_t> moves) {
  for (const int8_t move : moves) {
    // Moves made before the refusal stay on the game.
    if (!apply_move(game, move)) return false;
  }
  return true;
}

}  // namespace engine
