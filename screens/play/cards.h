// Card faces: every card on the door's screens is the same 5 by 3 face on a grey background,
// coloured by ANSI sequences written inside the text so that each row is a single write.
#pragma once

#include <array>
#include <string>

#include "door/door.h"
#include "engine/card.h"

namespace screens {

// The three rows of a face, each exactly the bytes of one WriteText. `rank_char` is the face's
// rank character, `glyph` the CP437 suit byte (3 to 6), `red` picks red or black.
std::array<std::string, 3> card_face_rows(char rank_char, char glyph, bool red);

// Draws a face with its top-left cell at (column, row): for each row a GotoXY to its first
// cell, then its one WriteText. Afterwards the colour in force is grey on black.
void DrawCardFace(door::Door& door, int column, int row, char rank_char, char glyph, bool red);

// The face of a real card at (column, row), as DrawCardFace draws it: its rank character, its
// suit glyph, red for diamonds and hearts. Anything but a real card draws nothing.
void DrawCard(door::Door& door, const engine::TCard& card, int column, int row);

// True for the 52 real cards: Suit 0 to 3 and Rank 1 to 13. DrawCard draws nothing otherwise.
bool is_drawable_card(const engine::TCard& card);

}  // namespace screens
