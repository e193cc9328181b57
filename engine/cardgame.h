// Cards, the seeded 52-card deck, the process-wide random generator, the text of the
// installation's site value and the seed of a tournament date. Every caller of one installation who
// plays a date must get the same cards, so the generator's exact output sequence matters.
// No clock is read here: the time of day comes in from the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/calendar_date.h"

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

// The process-wide MT19937 generator with its seed-variable protocol: setting the seed variable
// to a new value restarts the sequence of init_genrand(value) at the next output.
void SetRandomSeed(int32_t value);
// For n > 0: a number from 0 to n - 1, (output * n) >> 32; one output per call.
int32_t Random(int32_t n);

struct TimeOfDay {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};
// seed variable := (seconds * 256 + hundredths) * 65536 + (hours * 256 + minutes).
void RandomizeSeed(const TimeOfDay& now);

// The decimal integer of a "strikes.cfg" text (leading blanks and line ends skipped, optional
// sign, digits ending at a blank, a line end or the end of the text); 0 when the text holds no
// integer in range ("12abc" is no integer).
int32_t ParseSiteValue(std::string_view text);

// days since 1900-01-01 * 100000 + site value, cut to its low 32 bits.
int32_t DailySeed(CalendarDate date, int32_t site_value);

}  // namespace engine
