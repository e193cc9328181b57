// The score sheet on rows 1 to 3 of the playing screen: frame numbers, each frame's marks and the
// running totals. The cell texts are pure functions of a TFrameRecord, so each is tested alone.
#pragma once

#include <string>

#include "door/door.h"
#include "engine/pinvale.h"

namespace screens {

// A pin count as the sheet shows it: "-" for 0, else decimal.
std::string count_text(int count);

// Row 2 of one frame's column, as its coloured parts. Frames 1 to 9: first [70] two cells,
// second [0F] two cells, third the two [07] blanks. Frame 10: first [70] two cells, second [0F]
// three cells, third [70] one cell.
struct FrameMarkTexts {
  std::string first;
  std::string second;
  std::string third;
  friend bool operator==(const FrameMarkTexts&, const FrameMarkTexts&) = default;
};
// `bonus_balls` is the game's BonusBalls; it only matters for frame 10.
FrameMarkTexts frame_marks(int frame, const engine::TFrameRecord& record, int current_frame,
                           int bonus_balls);

// The three cells after " X" in the tenth frame once its two bonus balls are played.
std::string tenth_strike_bonus_text(int bonus1, int bonus2);

// Row 3 of one frame's column: the running-total box, four cells for frames 1 to 9 and six for
// frame 10, blank while the frame's total is not to be shown. `next` is the following frame's
// record (ignored for frame 10).
std::string running_total_text(int frame, const engine::TFrameRecord& record,
                               const engine::TFrameRecord& next, int current_frame);

// The three rows of the score sheet (columns 2 to 79).
void DrawScoreSheet(door::Door& door, const engine::TPinvale& game);

}  // namespace screens
