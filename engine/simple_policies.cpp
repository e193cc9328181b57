/*
 * Picks a pin for one card from the rack model and plays whole games with such a rule. The pin
 * rules share one path: a nonzero cover_pin answer is final, otherwise free_range gives the pins
 * open to the rank, and an empty range (lo above hi) yields 0, a miss. They differ only in which
 * pin of that range they take.
 */
#include "engine/simple_policies.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

// Adding 6, half the divisor, rounds half up: rank 3 gives 24 / 12 = 2, so pin 3.
int natural_pin(uint8_t rank) { return 1 + (9 * (rank - 1) + 6) / 12; }

int first_legal_pin(const FrameModel& m, uint8_t rank) {
  if (const int cover = cover_pin(m, rank)) return cover;
  const PinRange range = free_range(m, rank);
  return range.lo <= range.hi ? range.lo : 0;
}

int last_legal_pin(const FrameModel& m, uint8_t rank) {
  if (const int cover = cover_pin(m, rank)) return cover;
  const PinRange range = free_range(m, rank);
  return range.lo <= range.hi ? range.hi : 0;
}

namespace {

int nearest_in(PinRange range, int target) {
  if (target < range.lo) return range.lo;
  if (target > range.hi) return range.hi;
  return target;
}

}  // namespace

int nearest_natural_pin(const FrameModel& m, uint8_t rank) {
  if (const int cover = cover_pin(m, rank)) return cover;
  const PinRange range = free_range(m, rank);
  return range.lo <= range.hi ? nearest_in(range, natural_pin(rank)) : 0;
}

int most_room_left(const FrameModel& m, uint8_t rank) {
  if (const int cover = cover_pin(m, rank)) return cover;
  const PinRange range = free_range(m, rank);
  if (range.lo > range.hi) return 0;
  // The neighbours are the occupied pins just outside the free range.
  const int left_pin = range.lo - 1;
  const int right_pin = range.hi + 1;
  const int a = left_pin >= 1 ? m.top[static_cast<std::size_t>(left_pin - 1)] : 0;
  const int b = right_pin <= 10 ? m.top[static_cast<std::size_t>(right_pin - 1)] : 14;
  const int natural = natural_pin(rank);
  int best = 0;
  int best_room = -100;
  int best_distance = 100;
  for (int p = range.lo; p <= range.hi; ++p) {
    // Room goes negative when a gap has more empty pins than ranks to fill them. With the whole
    // rack free, rank 7 gets 2 and 1 on pin 5, 1 and 2 on pin 6; the tie goes to 6, its natural
    // pin.
    const int left_room = rank - a - 1 - (p - left_pin - 1);
    const int right_room = b - rank - 1 - (right_pin - p - 1);
    const int room = left_room < right_room ? left_room : right_room;
    const int distance = std::abs(p - natural);
    if (room > best_room || (room == best_room && distance < best_distance)) {
      best = p;
      best_room = room;
      best_distance = distance;
    }
  }
  return best;
}

int proportional_pin(const FrameModel& m, uint8_t rank, const uint8_t* left) {
  if (const int cover = cover_pin(m, rank)) return cover;
  const PinRange range = free_range(m, rank);
  if (range.lo > range.hi) return 0;
  const int a = range.lo >= 2 ? m.top[static_cast<std::size_t>(range.lo - 2)] : 0;
  const int b = range.hi <= 9 ? m.top[static_cast<std::size_t>(range.hi)] : 14;
  int below = 0;
  int above = 0;
  for (int r = a + 1; r < rank; ++r) below += left[r] > 0;
  for (int r = rank + 1; r < b; ++r) above += left[r] > 0;
  const int others = range.hi - range.lo;  // the gap's free pins besides the one taken
  const int ranks = below + above;
  // With no ranks to come the pins are split evenly, which also avoids dividing by zero.
  int low_side = ranks > 0 ? (2 * others * below + ranks) / (2 * ranks) : others / 2;
  low_side = std::min(low_side, below);
  // Applied after the cap by below, so it wins when both sides are short: below 1, above 2 and
  // others 5 give 2, then 1, then 3.
  low_side = std::max(low_side, others - above);
  low_side = std::clamp(low_side, 0, others);
  return range.lo + low_side;
}

HouseGame play_policy_game(int32_t seed, Policy policy) {
  TPinvale game(TDeck{seed});
  return play_game_by(
      game,
      [policy](const TPinvale& g, uint8_t rank, const std::array<uint8_t, 14>&) {
        // The model is built afresh for each card; the unseen-card counts are ignored.
        return policy(model_of(g), rank);
      },
      "a simple policy");
}

}  // namespace engine
