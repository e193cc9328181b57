// Watching a kept game again on the playing screen, card by card: the same board, score sheet and
// redraws as play itself, driven by the game's stored moves instead of the caller's keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/pinvale.h"
#include "screens/play/game.h"
#include "screens/screens.h"

namespace screens {

// How long each card stays before the next one when no key is pressed.
inline constexpr int kReplayStepMs = 800;

// Whether moves, played from the first card of the deal of `seed`, are all legal and end with
// `score`: a kept game that does not replay to its saved score is not shown.
bool replays_to(int32_t seed, const std::vector<int8_t>& moves, int32_t score);

// One replay in progress. The caption goes on row 25, below the key help, where play writes
// nothing, so rows 1 to 24 are exactly what the player saw after the same move.
class ReplayView {
 public:
  ReplayView(Context& ctx, int32_t seed, std::vector<int8_t> moves, std::string caption);
  ReplayView(const ReplayView&) = delete;
  ReplayView& operator=(const ReplayView&) = delete;

  // The whole playing screen at the first card.
  void start();
  // The next move, with exactly the redraw play gives it. False when no move is left.
  bool step();
  bool done() const { return next_ >= moves_.size() || game_.GameOver; }
  const engine::TPinvale& game() const { return game_; }

 private:
  void draw_caption();

  Context& ctx_;
  engine::TPinvale game_;
  GameSession session_;
  std::vector<int8_t> moves_;
  std::size_t next_ = 0;
  std::string caption_;
};

// Plays the replay to its end, a card every kReplayStepMs; any key shows the next card at once,
// Esc or Q ends the replay there. A replay watched to its end closes with the game-over box and
// its final score, and waits for a key. A lost connection or a limit ends it as anywhere else
// (door::SessionEnded).
void watch_replay(Context& ctx, ReplayView& view, int32_t final_score);

}  // namespace screens
