// The seeded 52-card deck. Every caller of one installation who plays a date must get the same
// cards, so the deck's order depends only on its seed and the random generator's output.
#pragma once

#include <array>
#include <cstdint>

#include "engine/card.h"

namespace engine {

class TDeck {
 public:
  // Sets Seed, BuildCards, Shuffle, Position := 0.
  explicit TDeck(int32_t seed);

  void BuildCards();  // suit-major order: index 13 * suit + (rank - 1)
  void Shuffle();     // SetRandomSeed(Seed), then Fisher-Yates from index 51 down to 1
  bool HasCards() const { return Position < 52; }
  // The card at Position, then Position + 1. Throws std::runtime_error("No more cards in deck")
  // on an empty deck; the game asks HasCards first and never does that.
  TCard Draw();

  std::array<TCard, 52> Cards{};
  int32_t Position = 0;
  int32_t Seed = 0;
};

}  // namespace engine
