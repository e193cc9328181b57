// A playing card: its suit, its rank and the rank's character on the card face.
#pragma once

#include <cstdint>

namespace engine {

enum class TSuit : int32_t { Clubs = 0, Diamonds = 1, Hearts = 2, Spades = 3 };

// An all-zero card stands for "no card".
struct TCard {
  TSuit Suit = TSuit::Clubs;
  uint8_t Rank = 0;   // 1 (Ace) to 13 (King)
  char RankChar = 0;  // RankToChar(Rank)
  friend bool operator==(const TCard&, const TCard&) = default;
};

// "A", "2".."9", "T", "J", "Q", "K"; "?" for any other rank.
char RankToChar(uint8_t rank);

}  // namespace engine
