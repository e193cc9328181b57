// The house player: plays a date's deal as a caller must, seeing only the current card, the rack,
// the misses and which cards of the frame's deck are gone, never the order of the cards to come.
// Each move is chosen by looking ahead: every legal move is tried against many random orders of
// the unseen cards, played out with a fast policy, and the move with the best mean result for
// the frame is made. Pure and deterministic: the same seed gives the same game on every run,
// node and board.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/frame_model.h"
#include "engine/house_game.h"
#include "engine/pinvale.h"

namespace engine {

struct HouseSettings {
  // Random orders of the unseen cards tried per decision; every move is played out on the
  // same orders, so the comparison between moves is not drowned in the luck of the draw.
  int rollouts = 400;
  // The fast policy the unseen cards are played out with; null is proportional_pin, which also
  // counts the cards still to come.
  Policy rollout_policy = nullptr;
  // What a strike or spare of frames 1 to 9 is expected to earn from the balls after it, in
  // pins, when a frame's outcomes are compared (the frame's own pins and the bonuses it adds to
  // the frames before it are counted exactly). About the next frame's pins (9.6 in the house's
  // games) and its first ball's (8.8). Worked out exactly (the frame solver of the tests,
  // tests/support/engine/frame_solver.h) they are 12.4 to 12.6 for a strike, 21.2 to 21.4 for a
  // strike after a strike, and 8.8 for a spare; the house plays no better with those
  // (docs/performance.md).
  int strike_bonus = 10;
  int spare_bonus = 9;
};

// What a player decides for each card: the game as it stands, the current card's rank and the
// frame deck's unseen cards by rank (the current card already taken out) -> a pin 1-10, or 0 for
// a miss.
using MoveChooser =
    std::function<int(const TPinvale& game, uint8_t rank, const std::array<uint8_t, 14>& left)>;

// Plays `game` to its end by `choose`, keeping count of each frame's unseen cards. Throws
// std::logic_error, naming `who`, if a card cannot be accounted for or the game refuses a move
// (neither should ever happen).
HouseGame play_game_by(TPinvale& game, const MoveChooser& choose, const std::string& who);

// The house game of the deal of `seed` (the date's seed, the value the session's deck is made
// with). The look-ahead draws from a generator of its own, seeded from `seed`; the process-wide
// generator is only used by the decks, as in any game.
HouseGame play_house_game(int32_t seed, const HouseSettings& settings = {});

// The same on a game already set up (tests give decks of a chosen order). `search_seed` seeds the
// look-ahead. Throws std::logic_error if the game ever refuses a move (it never should).
HouseGame play_house_game_on(TPinvale& game, uint64_t search_seed, const HouseSettings& settings);

}  // namespace engine
