/*
 * Turns the game's frame records into three rows of fixed-width text and paints them.
 * DrawScoreSheet goes through frames 1 to 10 once per row: frame_marks supplies the texts of row 2
 * and running_total_text those of row 3, and neither touches the door. No state is kept between
 * calls, so what is blank follows from the record, the current frame and the bonus balls alone.
 * Blanks are written like any other text, which lets a redraw cover what stood there before.
 */
#include "screens/play/scoresheet.h"

#include <cstddef>
#include <string>

#include "screens/box_chars.h"
#include "screens/palette.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr uint8_t kLabelAttr = palette::kWhiteOnBlue;
constexpr uint8_t kNumberAttr = palette::kYellowOnBlue;
constexpr uint8_t kBoxAttr = palette::kBlackOnGrey;
constexpr uint8_t kMarkAttr = palette::kWhite;
constexpr uint8_t kGapAttr = palette::kGrey;

// Frames are counted from 1 and lie six columns apart: frame 1 starts at column 20, frame 10 at
// 74, ending at 79.
int frame_column(int frame) { return 20 + 6 * (frame - 1); }

// Pads or cuts a cell text to its width, so that no value can push the next frame's cells out
// of their columns.
std::string fit(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A row's label, between thin bars, at the left edge of the sheet.
void draw_row_label(door::Door& door, int row, const char* text) {
  // The three label texts are 14 characters each, so with both bars they fill columns 2 to 17 and
  // the bars line up.
  door.GotoXY(2, row);
  door.SetAttr(kLabelAttr);
  door.WriteText(std::string(1, kThinVertical) + text + kThinVertical);
}

FrameMarkTexts marks_of_frames_1_to_9(int frame, const engine::TFrameRecord& r, int current_frame) {
  const std::string blank2 = "  ";
  if (frame > current_frame) return {blank2, blank2, blank2};
  if (r.Kind == 0) {
    // A first ball of 0 leaves the cells blank here; its "-" appears only once Kind is set.
    if (frame == current_frame && r.FirstBallPins > 0)
      return {" " + count_text(r.FirstBallPins), blank2, blank2};
    return {blank2, blank2, blank2};
  }
  switch (r.Kind) {
    case engine::KindStrike:
      return {blank2, " X", blank2};
    case engine::KindSpare:
      return {" " + count_text(r.FirstBallPins), " /", blank2};
    case engine::KindOpen:
      // The second ball is the difference: 7 pins, then PinsDown 9, gives " 7" and "2 "; PinsDown
      // 7 gives "- ".
      return {" " + count_text(r.FirstBallPins), count_text(r.PinsDown - r.FirstBallPins) + " ",
              blank2};
    default:
      return {blank2, blank2, blank2};
  }
}

FrameMarkTexts marks_of_frame_10(const engine::TFrameRecord& r, int current_frame,
                                 int bonus_balls) {
  if (current_frame < 10) return {"  ", "   ", " "};
  switch (r.Kind) {
    case engine::KindStrike:
      // Both bonus balls appear together: the cells stay blank until bonus_balls reaches 0.
      return {" X", bonus_balls != 0 ? "   " : tenth_strike_bonus_text(r.Bonus1Pins, r.Bonus2Pins),
              " "};
    case engine::KindSpare: {
      std::string bonus;
      // The spare's mark shows at once and its bonus later: 6 and a bonus of 10 end as " 6" and
      // "/X ".
      if (bonus_balls != 0)
        bonus = "  ";
      else if (r.Bonus1Pins == 10)
        bonus = "X ";
      else
        bonus = count_text(r.Bonus1Pins) + " ";
      return {" " + count_text(r.FirstBallPins), "/" + bonus, " "};
    }
    case engine::KindOpen:
      return {" " + count_text(r.FirstBallPins), count_text(r.RegularPins - r.FirstBallPins) + "  ",
              " "};
    default:
      if (r.FirstBallPins > 0) return {" " + count_text(r.FirstBallPins), "   ", " "};
      return {"  ", "   ", " "};
  }
}

// A total centred the way the sheet has always shown it: one blank before one or two digits in
// the four-cell box, two in the six-cell box; one blank less for three digits.
std::string total_box(int total, std::size_t width) {
  const std::string digits = std::to_string(total);
  std::size_t lead = width == 4 ? 1 : 2;
  // In four cells 87 becomes " 87 " and 187 becomes "187 "; in six, 187 becomes " 187  ".
  if (digits.size() >= 3) lead -= 1;
  return fit(std::string(lead, ' ') + digits, width);
}

}  // namespace

std::string count_text(int count) { return count == 0 ? "-" : std::to_string(count); }

FrameMarkTexts frame_marks(int frame, const engine::TFrameRecord& record, int current_frame,
                           int bonus_balls) {
  FrameMarkTexts t = frame == 10 ? marks_of_frame_10(record, current_frame, bonus_balls)
                                 : marks_of_frames_1_to_9(frame, record, current_frame);
  // The parts add up to six cells in either layout, 2+2+2 or 2+3+1, which is the spacing of
  // frame_column.
  t.first = fit(t.first, 2);
  t.second = fit(t.second, frame == 10 ? 3 : 2);
  t.third = fit(t.third, frame == 10 ? 1 : 2);
  return t;
}

std::string tenth_strike_bonus_text(int bonus1, int bonus2) {
  std::string text;
  // Tested before the sum, since 10 and 0 also add up to 10 and would print as a spare. Examples:
  // 10, 4 gives "X4 "; 6, 4 gives "6/ "; 6, 0 gives "6- "; 0, 10 gives "-X ".
  if (bonus1 == 10) {
    text = "X" + (bonus2 == 10 ? std::string("X") : count_text(bonus2)) + " ";
  } else if (bonus1 > 0 && bonus1 + bonus2 == 10) {
    text = std::to_string(bonus1) + "/ ";
  } else if (bonus1 > 0) {
    text = std::to_string(bonus1) + count_text(bonus2) + " ";
  } else {
    text = "-" + (bonus2 == 10 ? std::string("X") : count_text(bonus2)) + " ";
  }
  return fit(text, 3);
}

std::string running_total_text(int frame, const engine::TFrameRecord& record,
                               const engine::TFrameRecord& next, int current_frame) {
  const std::size_t width = frame == 10 ? 6 : 4;
  bool shown = false;
  if (frame <= current_frame && record.RunningTotal > 0) {
    if (frame == 10 || record.Kind == engine::KindOpen) {
      shown = true;
    } else if (record.Kind == engine::KindSpare) {
      shown = frame < current_frame;
    } else if (record.Kind == engine::KindStrike) {
      // A strike also waits for a sign of play in the next frame. With a strike in frame 3 and
      // frame 4 current, the box stays blank while frame 4 has Kind 0 and FirstBallPins 0.
      shown = frame < current_frame && (next.Kind != 0 || next.FirstBallPins > 0);
    }
  }
  return shown ? total_box(record.RunningTotal, width) : std::string(width, ' ');
}

void DrawScoreSheet(door::Door& door, const engine::TPinvale& game) {
  const int current = game.CurrentFrame;

  draw_row_label(door, 1, " Frame Number ");
  for (int i = 1; i <= 10; ++i) {
    door.GotoXY(frame_column(i), 1);
    door.SetAttr(kNumberAttr);
    door.WriteText(i == 10 ? "  10  " : "  " + std::to_string(i) + "   ");
  }

  draw_row_label(door, 2, " Frame  Score ");
  for (int i = 1; i <= 10; ++i) {
    const FrameMarkTexts marks = frame_marks(i, game.GetFrame(i), current, game.BonusBalls);
    door.GotoXY(frame_column(i), 2);
    door.SetAttr(kBoxAttr);
    door.WriteText(marks.first);
    door.SetAttr(kMarkAttr);
    door.WriteText(marks.second);
    door.SetAttr(i == 10 ? kBoxAttr : kGapAttr);
    door.WriteText(marks.third);
  }

  draw_row_label(door, 3, " Running  Tot ");
  for (int i = 1; i <= 10; ++i) {
    door.GotoXY(frame_column(i), 3);
    door.SetAttr(kBoxAttr);
    // For i = 10 this asks for frame 11; running_total_text settles frame 10 before it would look
    // at next.
    door.WriteText(running_total_text(i, game.GetFrame(i), game.GetFrame(i + 1), current));
    if (i < 10) {
      door.SetAttr(kGapAttr);
      door.WriteText("  ");
    }
  }
}

}  // namespace screens
