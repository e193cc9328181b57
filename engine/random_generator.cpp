#include "engine/random_generator.h"

namespace engine {
namespace {

// MT19937 (Matsumoto and Nishimura) with the published constants.
constexpr int kStateSize = 624;
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

// The one process-wide generator. `position` 625 means "never initialised"; the seed variable
// and its stored copy start equal (0), so the first output initialises from seed 0.
struct Generator {
  uint32_t seed_variable = 0;
  uint32_t stored_seed = 0;
  int position = kStateSize + 1;
  uint32_t state[kStateSize] = {};
};

Generator& generator() {
  static Generator g;
  return g;
}

void init_genrand(Generator& g, uint32_t seed) {
  g.state[0] = seed;
  for (uint32_t k = 1; k < kStateSize; ++k) {
    const uint32_t prev = g.state[k - 1];
    g.state[k] = 1812433253u * (prev ^ (prev >> 30)) + k;
  }
}

void regenerate(Generator& g) {
  auto twist = [](uint32_t upper, uint32_t lower, uint32_t far) {
    const uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
  };
  int k = 0;
  for (; k < kStateSize - kShift; ++k)
    g.state[k] = twist(g.state[k], g.state[k + 1], g.state[k + kShift]);
  for (; k < kStateSize - 1; ++k)
    g.state[k] = twist(g.state[k], g.state[k + 1], g.state[k + kShift - kStateSize]);
  g.state[kStateSize - 1] = twist(g.state[kStateSize - 1], g.state[0], g.state[kShift - 1]);
}

uint32_t temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// One 32-bit output. A changed seed variable restarts the sequence of init_genrand(seed); the
// seed variable is then left holding the seed's complement, so setting it to that same value
// continues the sequence instead of restarting it.
uint32_t next_output() {
  Generator& g = generator();
  int i = g.position;
  g.position += 1;
  if (g.seed_variable != g.stored_seed || i >= kStateSize + 1) {
    init_genrand(g, g.seed_variable);
    g.seed_variable = ~g.seed_variable;
    g.stored_seed = g.seed_variable;
    i = kStateSize;
  }
  if (i == kStateSize) {
    regenerate(g);
    i = 0;
    g.position = 1;
  }
  return temper(g.state[i]);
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
