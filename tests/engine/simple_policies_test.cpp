// The simple policies' rules, one table of racks: each row is a rack (the rank on each pin, 0 for
// an empty pin), the card's rank, and the pin each policy takes (0 a miss).
#include "engine/simple_policies.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Pins are counted from 1, so rack[0] is pin 1; the last four fields are the pins the four
// policies must return for the same rack and card.
struct Row {
  const char* what;
  std::array<uint8_t, 10> rack;
  uint8_t rank;
  int first, last, natural, room;
};

// Pins left out of a rack's braces are zero, which means empty. With a Three on 2 and a Nine on 8,
// a Five may go on 3 to 7, so first is 3, last is 7, and its natural pin 4 lies inside the gap.
constexpr Row kRows[] = {
    {"empty rack, a Seven", {}, 7, 1, 10, 6, 6},
    {"empty rack, an Ace and a King go to the ends", {}, 1, 1, 10, 1, 1},
    {"a Five right of a Three on pin 2", {0, 3}, 5, 3, 10, 4, 3},
    {"between a Three on 2 and a Nine on 8", {0, 3, 0, 0, 0, 0, 0, 9}, 5, 3, 7, 4, 4},
    {"a rank on the rack may only be covered", {0, 0, 0, 0, 7}, 7, 5, 5, 5, 5},
    {"a Two when pin 1 holds a Three fits nowhere", {3}, 2, 0, 0, 0, 0},
    {"a Queen with pins 9 and 10 the only ones left", {1, 2, 3, 4, 5, 6, 8, 9}, 12, 9, 10, 9, 10},
};

TEST(SimplePolicies, PickThePinTheirRuleNames) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    FrameModel m;
    for (std::size_t p = 0; p < 10; ++p) {
      m.top[p] = row.rack[p];
      if (row.rack[p] != 0) {
        // Bit r stands for rank r, so a Seven sets 0x80. Empty pins are skipped, which keeps bit 0
        // clear and the pin count right.
        m.ranks_on = static_cast<uint16_t>(m.ranks_on | (1u << row.rack[p]));
        ++m.pins;
      }
    }
    EXPECT_EQ(first_legal_pin(m, row.rank), row.first);
    EXPECT_EQ(last_legal_pin(m, row.rank), row.last);
    EXPECT_EQ(nearest_natural_pin(m, row.rank), row.natural);
    EXPECT_EQ(most_room_left(m, row.rank), row.room);
  }
}

// Sets top, ranks_on and pins together, since the three must describe the same rack.
FrameModel rack_of(const std::array<uint8_t, 10>& rack) {
  FrameModel m;
  for (std::size_t p = 0; p < 10; ++p) {
    m.top[p] = rack[p];
    if (rack[p] != 0) {
      m.ranks_on = static_cast<uint16_t>(m.ranks_on | (1u << rack[p]));
      ++m.pins;
    }
  }
  return m;
}

// With the ranks 1 to 4 gone, a Seven on pin 4 leaves pins 5 to 10, six pins, for the six ranks 8
// to 13.
TEST(SimplePolicies, ProportionalPinSharesTheGapByTheRanksStillToCome) {
  struct Case {
    const char* what;
    std::array<uint8_t, 10> rack;
    uint8_t rank;
    std::vector<int> gone;  // ranks with no card left
    int pin;
  };
  const Case cases[] = {
      {"empty rack, a Seven: six ranks each side", {}, 7, {}, 6},
      {"empty rack, an Ace", {}, 1, {}, 1},
      {"Aces to Fours all gone: the side above may not be given fewer pins than it needs",
       {},
       7,
       {1, 2, 3, 4},
       4},
      {"between a Three on 2 and a Nine on 8: one rank below, three above",
       {0, 3, 0, 0, 0, 0, 0, 9},
       5,
       {},
       4},
      {"a rank on the rack is covered", {0, 0, 0, 0, 7}, 7, {}, 5},
      {"a card that fits nowhere is a miss", {3}, 2, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Indexed by rank, hence 14 slots with slot 0 unused; four cards of a rank remain unless the
    // case lists it as gone.
    uint8_t left[14];
    for (uint8_t& n : left) n = 4;
    left[0] = 0;
    for (int r : c.gone) left[r] = 0;
    EXPECT_EQ(proportional_pin(rack_of(c.rack), c.rank, left), c.pin);
  }
}

TEST(SimplePolicies, NaturalPinsSpreadTheRanksOverThePins) {
  // Thirteen ranks share ten pins, so pins 3, 6 and 9 serve two ranks: 3 and 4, 7 and 8, 11 and
  // 12. Entry 0 is padding.
  const int expected[14] = {0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10};
  for (uint8_t r = 1; r <= 13; ++r) EXPECT_EQ(natural_pin(r), expected[r]) << int(r);
}

}  // namespace
}  // namespace engine
