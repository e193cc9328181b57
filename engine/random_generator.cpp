#include "engine/random_generator.h"

#include <random>

namespace engine {
namespace {

// The one process-wide generator: the standard library's MT19937 (init_genrand and the output
// sequence of the reference generator) under the seed-variable protocol. The seed variable and
// its stored copy start equal (0); `started` false makes the first output seed from 0 all the
// same.
struct Generator {
  uint32_t seed_variable = 0;
  uint32_t stored_seed = 0;
  bool started = false;
  std::mt19937 mt;
};

Generator& generator() {
  static Generator g;
  return g;
}

// One 32-bit output. A changed seed variable restarts the sequence of init_genrand(seed); the
// seed variable is then left holding the seed's complement, so setting it to that same value
// continues the sequence instead of restarting it.
uint32_t next_output() {
  Generator& g = generator();
  if (!g.started || g.seed_variable != g.stored_seed) {
    g.mt.seed(g.seed_variable);
    g.seed_variable = ~g.seed_variable;
    g.stored_seed = g.seed_variable;
    g.started = true;
  }
  return static_cast<uint32_t>(g.mt());
}

}  // namespace

void SetRandomSeed(int32_t value) { generator().seed_variable = static_cast<uint32_t>(value); }

int32_t Random(int32_t n) {
  const uint64_t product = static_cast<uint64_t>(next_output()) * static_cast<uint64_t>(n);
  return static_cast<int32_t>(product >> 32);
}

void RandomizeSeed(const TimeOfDay& now) {
  const auto u = [](int v) { return static_cast<uint32_t>(v); };
  const uint32_t value =
      (u(now.seconds) * 256u + u(now.hundredths)) * 65536u + (u(now.hours) * 256u + u(now.minutes));
  SetRandomSeed(static_cast<int32_t>(value));
}

}  // namespace engine
