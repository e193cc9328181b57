/*
 * Fills the deck in a fixed order, shuffles it from its seed and deals by advancing Position;
 * drawn cards stay in Cards.
 */
#include "engine/deck.h"

#include <cstddef>
#include <stdexcept>
#include <utility>

#include "engine/random_generator.h"

namespace engine {

TDeck::TDeck(int32_t seed) : Seed(seed) {
  BuildCards();
  Shuffle();
  Position = 0;
}

void TDeck::BuildCards() {
  for (int suit = 0; suit < 4; ++suit) {
    for (int rank = 1; rank <= 13; ++rank) {
      TCard& card = Cards[static_cast<std::size_t>(13 * suit + rank - 1)];
      card.Suit = static_cast<TSuit>(suit);
      card.Rank = static_cast<uint8_t>(rank);
      card.RankChar = RankToChar(card.Rank);
    }
  }
}

void TDeck::Shuffle() {
  // Reseeding here repeats the same swaps, but they act on the present order, so only a freshly
  // built deck gives the seed's deal.
  SetRandomSeed(Seed);
  for (int32_t i = 51; i >= 1; --i) {
    const int32_t j = Random(i + 1);
    std::swap(Cards[static_cast<std::size_t>(i)], Cards[static_cast<std::size_t>(j)]);
  }
}

TCard TDeck::Draw() {
  if (!HasCards()) throw std::runtime_error("No more cards in deck");
  return Cards[static_cast<std::size_t>(Position++)];
}

}  // namespace engine
