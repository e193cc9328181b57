// The exact frame solver: worked endings whose worth can be counted by hand, the same worth for a
// rack and its mirror image, a frame played by its own moves scoring what it expects, and whole
// games that the real game accepts move for move.
#include "tests/support/engine/frame_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/simple_policies.h"

namespace engine {
namespace {

using yardstick::FrameSolver;
using yardstick::FrameTerms;
using yardstick::kValueOne;
using yardstick::play_solved_game;

FrameModel rack(const std::array<uint8_t, 10>& top, int misses) {
  FrameModel m;
  m.top = top;
  for (uint8_t r : top) {
    if (r == 0) continue;
    m.ranks_on = static_cast<uint16_t>(m.ranks_on | (1u << r));
    ++m.pins;
  }
  m.misses = static_cast<uint8_t>((1u << misses) - 1);
  return m;
}

std::array<uint8_t, 14> full_deck_less(std::vector<int> gone) {
  std::array<uint8_t, 14> left;
  left.fill(4);
  left[0] = 0;
  for (int r : gone) --left[static_cast<std::size_t>(r)];
  return left;
}

constexpr int64_t kStrike = 12 * kValueOne;
constexpr int64_t kSpare = 9 * kValueOne;

FrameTerms terms(bool previous_strike, bool first_ball_counts) {
  FrameTerms t;
  t.frame = 1;
  t.previous_strike = previous_strike;
  t.first_ball_counts = first_ball_counts;
  t.strike_value = kStrike;
  t.spare_value = kSpare;
  return t;
}

// Pins 1 to 9 hold Ace to Eight and a Queen: only a King fits pin 10, and Nines, Tens and Jacks
// fit nowhere.
constexpr std::array<uint8_t, 10> kOnePinLeft{1, 2, 3, 4, 5, 6, 7, 8, 12, 0};

TEST(FrameSolver, EndingsWorthWhatTheyCountByHand) {
  struct Case {
    const char* what;
    FrameTerms terms;
    int misses;
    std::vector<int> gone;  // cards of this frame already dealt, the current one included
    uint8_t rank;
    int64_t miss;   // the worth of a miss (kUnchecked: not checked here)
    int64_t place;  // the worth of the card on pin 10, -1 where it cannot go
  };
  constexpr int64_t kUnchecked = INT64_MIN;
  // The spare's pin and worth, and the worth with d cards that fit nowhere and the four Kings to
  // come: after the third miss a King fills the rack before the fourth miss 4 / (d + 4) of the
  // time; after the second, a card that fits nowhere is the third miss and the race goes on.
  constexpr int64_t kSparePin = kValueOne + kSpare;
  auto after_third = [](int64_t dead) { return 4 * kSparePin / (dead + 4); };
  auto after_second = [&](int64_t dead) {
    return (4 * kSparePin + dead * after_third(dead - 1)) / (dead + 4);
  };
  const Case cases[] = {
      {"three misses: the King fills the rack for a spare, a miss ends the frame",
       terms(false, false),
       3,
       {9, 9, 10, 13},
       13,
       0,
       kValueOne + kSpare},
      {"after a strike the pin counts twice",
       terms(true, false),
       3,
       {9, 9, 10, 13},
       13,
       0,
       2 * kValueOne + kSpare},
      {"one miss: the King is a strike, its first ball's pins owed once more after a spare",
       terms(false, true),
       1,
       {10, 13},
       13,
       kUnchecked,
       kValueOne + kStrike + 10 * kValueOne},
      {"two misses and a Ten that fits nowhere: the third miss, then it is the Kings' race",
       terms(false, false),
       2,
       {9, 10, 10},
       10,
       after_third(12 - 3),
       -1},
      {"one miss and a Ten: the second miss, owing the first ball's nine pins once more",
       terms(false, true),
       1,
       {10},
       10,
       9 * kValueOne + after_second(12 - 1),
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameSolver solver(c.terms);
    const std::array<int64_t, 11> v =
        solver.move_values(rack(kOnePinLeft, c.misses), c.rank, full_deck_less(c.gone));
    if (c.miss != kUnchecked) {
      EXPECT_EQ(v[0], c.miss);
    }
    EXPECT_EQ(v[10], c.place);
    for (int p = 1; p <= 9; ++p) EXPECT_EQ(v[static_cast<std::size_t>(p)], -1) << "pin " << p;
  }
}

// A rack read from the other end (rank r as 14 - r, pin p as 11 - p) plays the same.
TEST(FrameSolver, ARackAndItsMirrorImageAreWorthTheSame) {
  FrameSolver solver(terms(false, true));
  std::mt19937 random(19);
  int compared = 0;
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<int> deck;
    for (int r = 1; r <= 13; ++r) deck.insert(deck.end(), 4, r);
    std::shuffle(deck.begin(), deck.end(), random);
    FrameModel m = rack({}, 0);
    std::array<uint8_t, 14> left = full_deck_less({});
    const int cards = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < cards && !m.over; ++k) {
      const uint8_t rank = static_cast<uint8_t>(deck[static_cast<std::size_t>(k)]);
      --left[rank];
      if (k + 1 == cards) {
        FrameModel mirror = m;
        std::array<uint8_t, 14> mirror_left{};
        mirror.ranks_on = 0;
        for (int p = 0; p < 10; ++p) {
          const uint8_t r = m.top[static_cast<std::size_t>(9 - p)];
          mirror.top[static_cast<std::size_t>(p)] = r == 0 ? 0 : static_cast<uint8_t>(14 - r);
          if (r != 0) mirror.ranks_on = static_cast<uint16_t>(mirror.ranks_on | (1u << (14 - r)));
        }
        for (int r = 1; r <= 13; ++r)
          mirror_left[static_cast<std::size_t>(14 - r)] = left[static_cast<std::size_t>(r)];
        const std::array<int64_t, 11> v = solver.move_values(m, rank, left);
        const std::array<int64_t, 11> w =
            solver.move_values(mirror, static_cast<uint8_t>(14 - rank), mirror_left);
        EXPECT_EQ(v[0], w[0]);
        for (int p = 1; p <= 10; ++p)
          EXPECT_EQ(v[static_cast<std::size_t>(p)], w[static_cast<std::size_t>(11 - p)]);
        ++compared;
        break;
      }
      const int pin = nearest_natural_pin(m, rank);
      if (pin == 0)
        model_miss(m, true);
      else
        model_place(m, pin, rank, true);
    }
  }
  EXPECT_GT(compared, 100);
}

// Frame 1 played from shuffled full decks by the solver's own moves: its mean worth comes out at
// the value it gives the frame's start (a fault in a chance node or an ending shows up here).
TEST(FrameSolver, PlaysToTheWorthItExpects) {
  const FrameTerms t = terms(false, false);
  FrameSolver solver(t);
  const double expected = static_cast<double>(solver.start_value()) / kValueOne;
  std::mt19937 random(1919);
  constexpr int kFrames = 3000;
  double sum = 0;
  double square = 0;
  for (int f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> deck;
    for (uint8_t r = 1; r <= 13; ++r) deck.insert(deck.end(), 4, r);
    std::shuffle(deck.begin(), deck.end(), random);
    FrameModel m = rack({}, 0);
    std::array<uint8_t, 14> left = full_deck_less({});
    for (std::size_t k = 0; !m.over; ++k) {
      const uint8_t rank = deck[k];
      --left[rank];
      const int pin = solver.best_move(m, rank, left);
      if (pin == 0)
        model_miss(m, true);
      else
        model_place(m, pin, rank, true);
    }
    double worth = m.score;
    if (m.kind == KindStrike) worth += static_cast<double>(kStrike) / kValueOne;
    if (m.kind == KindSpare) worth += static_cast<double>(kSpare) / kValueOne;
    sum += worth;
    square += worth * worth;
  }
  const double mean = sum / kFrames;
  const double sd = std::sqrt(square / kFrames - mean * mean);
  EXPECT_NEAR(mean, expected, 4 * sd / std::sqrt(double{kFrames}));
}

// Whole games by the solver, frame by frame with each frame's strike and spare worths: every move
// is one the real game accepts (play_solved_game throws otherwise), and the score sheet adds up.
TEST(FrameSolver, WholeGamesAreLegal) {
  std::mt19937 dates(1919);
  for (int i = 0; i < 300; ++i) {
    const int32_t seed = static_cast<int32_t>(dates());
    SCOPED_TRACE(seed);
    HouseGame game;
    ASSERT_NO_THROW(game = play_solved_game(seed));
    int sum = 0;
    for (int f : game.frame_scores) sum += f;
    ASSERT_EQ(sum, game.total);
    ASSERT_LE(game.total, 300);
  }
}

}  // namespace
}  // namespace engine
