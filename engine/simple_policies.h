// Simple one-card policies for Pinvale: fixed rules that pick a move for the current card from
// the rack alone, with no look-ahead. They are the yardsticks the house player is measured
// against, and the fast policy its look-ahead plays the unseen cards out with.
#pragma once

#include <cstdint>

#include "engine/frame_model.h"
#include "engine/house_player.h"

namespace engine {

// Every policy here covers when the rank is already on the rack (the only legal pin then) and
// misses only when no pin is legal.

// The lowest-numbered legal pin.
int first_legal_pin(const FrameModel& m, uint8_t rank);
// The highest-numbered legal pin.
int last_legal_pin(const FrameModel& m, uint8_t rank);
// The legal pin nearest the rank's natural pin, 1 + round(9 * (rank - 1) / 12) (the thirteen
// ranks spread evenly over the ten pins: Ace on pin 1, 7 on pin 6, King on pin 10); of two
// equally near, the lower.
int nearest_natural_pin(const FrameModel& m, uint8_t rank);
// The legal pin that leaves the most room: placing rank r on pin p between the nearest occupied
// pins L < p < R (ranks a < r < b; an empty end counts as pin 0 with rank 0, or pin 11 with rank
// 14) leaves the gaps (L, p) and (p, R), and a gap's room is the ranks that could still fill it
// less its empty pins: r - a - 1 - (p - L - 1) and b - r - 1 - (R - p - 1). The pin whose
// smaller room is largest is taken; of equal ones, the nearest natural pin (as above).
int most_room_left(const FrameModel& m, uint8_t rank);

// The natural pin of a rank (above).
int natural_pin(uint8_t rank);

// The house player's look-ahead policy, which also counts the cards still to come: `left[r]` is
// how many cards of rank r are unseen (index 0 unused). A new rank r going between the nearest
// occupied pins (ranks a < r < b) has the gap's other free pins to share between its two sides;
// it takes the pin that gives the side below r a share of them in proportion to the ranks below r
// that can still come (ranks strictly between a and r with cards left) against those above r
// (strictly between r and b), rounded half up, but never more pins on a side than ranks that can
// come for it while the other side can take the rest.
int proportional_pin(const FrameModel& m, uint8_t rank, const uint8_t* left);

// A whole game of the deal of `seed` (the date's seed, as the session gives its deck) played
// by a policy through TPinvale.
HouseGame play_policy_game(int32_t seed, Policy policy);

}  // namespace engine
