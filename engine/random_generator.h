// The process-wide random generator that shuffles the decks. Every caller of one installation
// who plays a date must get the same cards, so the generator's exact output sequence matters.
// No clock is read here: the time of day comes in from the caller.
#pragma once

#include <cstdint>

namespace engine {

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

}  // namespace engine
