// A compact model of one frame of TPinvale, for looking ahead: the ranks on the rack, the miss
// slots, and the tenth frame's bonus balls, played card by card from a list of ranks. Suits never
// matter to the rules, so the model keeps ranks only. It follows TPinvale's rules move for move
// (tests play both side by side); the real game stays the judge of every move actually made.
#pragma once

#include <array>
#include <cstdint>

#include "engine/pinvale.h"

namespace engine {

// Its fields in the order the frame's rules read them; the padding costs a few bytes a model.
struct FrameModel {               // NOLINT(clang-analyzer-optin.performance.Padding)
  std::array<uint8_t, 10> top{};  // the top rank on each pin, 0 for an empty pin
  uint16_t ranks_on = 0;          // bit r: rank r stands on the rack
  uint8_t pins = 0;               // pins down on the current rack
  uint8_t misses = 0;             // bit s: miss slot s + 1 is used
  uint8_t frame = 1;              // 1 to 10
  uint8_t bonus_balls = 0;        // tenth frame: 0 regular balls, 1 after a spare, 2 after a strike
  bool bonus1_ended = false;      // tenth frame: the first bonus ball after a strike has ended
  uint8_t first_ball_pins = 0;    // pins down when the first ball ended; 10 for a strike
  uint8_t regular = 0;            // tenth frame: pins of the regular balls
  uint8_t bonus1 = 0;             // tenth frame: pins of the first bonus ball
  uint8_t bonus2 = 0;             // tenth frame: pins of the second bonus ball
  bool over = false;              // the frame has ended (and for the tenth frame, the game)
  int32_t kind = 0;               // KindStrike, KindSpare, KindOpen once over
  uint8_t score = 0;              // the frame's own pins once over (tenth: regular + bonus)
};

// The current frame of a game as its player sees it: the rack, the misses, the tenth frame's
// phase. Nothing of the deck is read.
FrameModel model_of(const TPinvale& game);

// The pin 1 to 10 that a card of this rank covers, or 0 when its rank is not on the rack.
int cover_pin(const FrameModel& m, uint8_t rank);

// The empty pins a card of a rank not on the rack may go on: lo to hi (1 to 10), none when
// lo > hi. Ranks rise with the pin number, so the free pins between the neighbouring ranks are
// exactly the legal ones.
struct PinRange {
  int lo = 1;
  int hi = 0;
};
PinRange free_range(const FrameModel& m, uint8_t rank);

// Whether a miss slot is left for the current ball.
bool miss_allowed(const FrameModel& m);

// The moves: pin 1 to 10 (placing or covering; the caller passes a legal pin) or a miss.
// has_more tells whether the deck still has a card after this one, which decides how a
// tenth-frame bonus ball ends.
void model_place(FrameModel& m, int pin, uint8_t rank, bool has_more);
void model_miss(FrameModel& m, bool has_more);

// A policy's answer for a card of `rank` on the rack `m`: a legal pin 1 to 10, or 0 for a miss.
using Policy = int (*)(const FrameModel& m, uint8_t rank);

}  // namespace engine
