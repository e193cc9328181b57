// The playing screen's elements: the board frame with its ten pins, the current card panel, the
// misses panel and the cursor mark, and (scoresheet.h) the score sheet on rows 1 to 3. Each draws
// from the game's state alone (the display keeps nothing of its own), so the play loop can redraw
// exactly the elements a move changed.
#pragma once

#include <string>

#include "door/door.h"
#include "engine/pinvale.h"

namespace screens {

struct ScreenPos {
  int column = 0;
  int row = 0;
};

// Top-left cell of a pin's 5 by 3 area; pin 1 is the front pin, 10 the right end of the back
// row. {0, 0} for a pin outside 1 to 10 (no caller passes one).
ScreenPos PinPosition(int pin);

// One pin of the current frame's rack at (column, row): its card face when occupied, else an
// empty yellow-on-blue box labelled with the pin number ("0" for pin 10).
void DrawPin(door::Door& door, const engine::TPinvale& game, int pin, int column, int row);
void RedrawPin(door::Door& door, const engine::TPinvale& game, int pin);
// The cursor mark in the second cell of the pin's middle row: a bright block when selected,
// else a blank on the card's grey or on the empty box's blue. Pins outside 1 to 10 draw nothing.
void DrawCursor(door::Door& door, const engine::TPinvale& game, int pin, bool selected);
// The board frame (rows 4 to 21, columns 20 to 59) and all ten pins.
void DrawBoard(door::Door& door, const engine::TPinvale& game);

// "Ace (1)", "Jack (11)", "Queen (12)", "King (13)", else "Rank: " and the rank.
std::string rank_text(int rank);
void DrawCurrentCard(door::Door& door, const engine::TPinvale& game);
// Blanks the current card panel first, so a shorter rank text leaves no remnant.
void RefreshCurrentCard(door::Door& door, const engine::TPinvale& game);

// The misses panel of the current frame (rows 6 to 17, columns 65 to 75). The bonus banner on
// row 6 and the ball label on row 17 are written over their whole width, so no text of an
// earlier ball is left beside them.
void DrawMisses(door::Door& door, const engine::TPinvale& game);
inline void RefreshMisses(door::Door& door, const engine::TPinvale& game) {
  DrawMisses(door, game);
}

}  // namespace screens
