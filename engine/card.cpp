/*
 * Looks up a rank's face character; index 0 is a filler.
 */
#include "engine/card.h"

namespace engine {

char RankToChar(uint8_t rank) {
  static constexpr char kRankChars[] = "?A23456789TJQK";
  return rank >= 1 && rank <= 13 ? kRankChars[rank] : '?';
}

}  // namespace engine
