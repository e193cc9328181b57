// The exact solution of a frame for a player who cannot see the cards to come.
//
// Two facts make a frame small enough to solve exactly. A card whose rank already stands on the
// rack can only cover that pin, and a cover costs nothing, so such cards change nothing: only
// cards of ranks off the rack matter, and the next one to come is any unseen card of those ranks
// with equal chance. And a rack is only its gaps: a run of empty pins between the ranks a < b
// can only take the ranks between them, wherever the run lies, so the state that matters is the
// multiset of (empty pins, the unseen counts of the ranks that can still fill it), the cards of
// ranks that fit nowhere, the pins down and the misses used.
//
// `FrameSolver` is an expectimax over those states: every decision tries each pin the card may
// take and a miss (a deliberate one too), and each chance node weighs the next card that matters
// by its unseen count. Values are integers scaled by kValueOne and every division truncates, so
// the same state has the same value, and a decision the same answer, on every build and machine.
//
// It is the yardstick for the house player: the best any player who cannot see the cards to come
// can expect, worked out rather than sampled. The house itself looks ahead by sampling
// (engine/house_player.h), which plays as well within the noise of every measurement so far and
// needs no tables: solving every frame's table takes a process about a second. The door never
// runs it, so it lives beside the test support, for the engine's tests and the house benchmark.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/frame_model.h"
#include "engine/house_player.h"

namespace yardstick {

// One pin, in the solver's fixed-point values.
inline constexpr int64_t kValueOne = int64_t{1} << 24;

// What a frame's outcome is worth, as the score sheet will count it: a pin of the frame's own
// (counted twice after a strike, whose bonus it also is), the first ball's pins (counted again
// after a spare and after two strikes), and what a strike or spare of frames 1 to 9 is expected
// to earn from the balls after it, over what an open frame is.
struct FrameTerms {
  int frame = 1;                   // 1 to 10
  bool previous_strike = false;    // the frame before is a strike
  bool first_ball_counts = false;  // one more first-ball bonus is owed (spare, or two strikes)
  int64_t strike_value = 0;        // frames 1-9: a strike's worth beyond its pins and bonuses
  int64_t spare_value = 0;         // frames 1-9: the same for a spare
};

class FrameSolver {
 public:
  explicit FrameSolver(const FrameTerms& terms);
  ~FrameSolver();
  FrameSolver(const FrameSolver&) = delete;
  FrameSolver& operator=(const FrameSolver&) = delete;

  // The expected worth of the frame from its start, with a full deck.
  int64_t start_value();

  // The best move for a card of `rank` on the rack `m`: a pin 1 to 10, or 0 for a miss. `left`
  // counts the frame deck's unseen cards by rank (index 0 unused), the current card already taken
  // out. Of moves worth the same, the lower pin; a miss only when it is worth more than every pin.
  int best_move(const engine::FrameModel& m, uint8_t rank, const std::array<uint8_t, 14>& left);

  // What each move is worth from here (index 0 a miss, 1 to 10 the pins), or -1 where the move is
  // not open; for tests and for measuring.
  std::array<int64_t, 11> move_values(const engine::FrameModel& m, uint8_t rank,
                                      const std::array<uint8_t, 14>& left);

  // States solved so far (for measuring).
  std::size_t states() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The worth beyond an open frame of a strike and of a spare in each of frames 1 to 9, worked out
// backward from the tenth frame under the solver's own play (rounded to 1/1024 pin, so that the
// frames far from the tenth, whose worths agree to that, share their tables), and the expected
// score of a whole game played so. Computed once per process.
struct GameTerms {
  // [frame - 1][previous frame a strike]: a strike's worth; [frame - 1]: a spare's.
  std::array<std::array<int64_t, 2>, 9> strike_value{};
  std::array<int64_t, 9> spare_value{};
  int64_t expected_score = 0;
};
const GameTerms& game_terms();

// The same worked out afresh, for timing; `states`, if given, gets the number of states solved.
GameTerms solve_game_terms(std::size_t* states = nullptr);

// The best move (as FrameSolver::best_move) by the solver of those terms, kept for the life of
// the process so that every game meeting the same terms shares its table. Safe to call from
// several threads. A tenth-frame bonus ball is played as if from a full deck.
int solved_move(const FrameTerms& terms, const engine::FrameModel& m, uint8_t rank,
                const std::array<uint8_t, 14>& left);

// A whole game of the deal of `seed` played by solved_move, frame by frame with each frame's
// terms. Throws std::logic_error if the game ever refuses a move (it never should).
engine::HouseGame play_solved_game(int32_t seed);

// The terms of frame `frame` after the score sheet's frames before it.
FrameTerms frame_terms(int frame, bool previous_strike, bool previous_spare,
                       bool two_strikes_before);

}  // namespace yardstick
