// One game session: the key loop that moves the cursor over the pins, places cards and takes
// misses, redraws what each move changed, and the quit prompt and game-over box around it.
// PlayDay (screens.h) builds the date's game, runs this loop and saves the result.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/pinvale.h"
#include "screens/screens.h"

namespace screens {

// The state of the loop for the length of one PlayDay call. The game is owned by PlayDay; the
// session only borrows it.
struct GameSession {
  Context& ctx;
  engine::TPinvale& game;
  int CursorPin = 5;  // the pin under the cursor, 1 to 10
  // One per card dealt so far: the pin it went on, or 0 for a miss; kept with the saved game so
  // that it can be replayed.
  std::vector<int8_t> Moves = {};
};

// The key the loop acts on: an arrow (flagged extended by the door) becomes its numpad digit,
// 'H' up 8, 'P' down 2, 'K' left 4, 'M' right 6; then letters are upper-cased.
char game_key(char key, bool extended);

// The pin reached from `from` by a movement key '8', '2', '4' or '6'. Left and right wrap
// within a row; up from the back row and down from pin 1 wrap to the other end of the rack.
// Any other key, or a pin outside 1 to 10, leaves `from`.
int move_target(char key, int from);

// The whole playing screen.
void RedrawGame(GameSession& session);

// The cursor from its pin to `pin` (nothing is drawn when it is already there).
void move_cursor(GameSession& session, int pin);
// After a placement (placed) or a miss that succeeded: the whole screen when the rack was
// cleared, else only what the move changed.
void redraw_after_move(GameSession& session, bool placed);

// Waits for one key and carries it out, with exactly the redraw that key's effect needs.
void HandleGameKey(GameSession& session);

// The box at columns 25 to 54, rows 10 to 14, with the final score.
void draw_game_over_box(door::Door& door, int total_score);

}  // namespace screens
