// The board frame with its ten pins, the cursor mark, the current card and the misses panel.
#include "screens/play/board.h"

#include <array>
#include <string>
#include <string_view>

#include "screens/box_chars.h"
#include "screens/palette.h"
#include "screens/play/cards.h"
#include "screens/screens.h"

namespace screens {
namespace {

// Draws the parts of the playing screen by positioning the cursor, setting a colour and writing
// text, with everything shown read from the game passed in. Pins and misses take the current
// frame's record and become either a card face through DrawCard or a labelled empty box. Later
// writes cover earlier ones, so the board's interior is blanked before its pins go in, and a
// cursor mark has to be drawn after the pin beneath it.
constexpr uint8_t kPinBoxAttr = palette::kYellowOnBlue;
constexpr uint8_t kBoardAttr = palette::kGreyOnBlue;
constexpr uint8_t kCursorAttr = palette::kCursor;
constexpr uint8_t kEmptyMissAttr = palette::kDarkGrey;
constexpr const char* kBonusBanner = "BONUS ROLL!";
constexpr const char* kBonusBallLabel = "Bonus Ball";  // the longest ball label

// Indexed by pin - 1. Rows of pins are 4 screen rows apart, neighbours 8 columns apart.
constexpr std::array<ScreenPos, 10> kPinPositions{{{37, 18},
                                                   {33, 14},
                                                   {41, 14},
                                                   {29, 10},
                                                   {37, 10},
                                                   {45, 10},
                                                   {25, 6},
                                                   {33, 6},
                                                   {41, 6},
                                                   {49, 6}}};

// Back row first, so the pins are drawn top to bottom.
constexpr std::array<int, 10> kBoardDrawOrder{7, 8, 9, 10, 4, 5, 6, 2, 3, 1};

// Indexed by miss slot - 1.
constexpr std::array<ScreenPos, 4> kMissPositions{{{65, 9}, {71, 9}, {65, 13}, {71, 13}}};

// Guards the pin - 1 indexing of both the position table and the frame's Pins.
bool valid_pin(int pin) { return pin >= 1 && pin <= 10; }

// An empty 5 by 3 box with a one-character label in its middle.
void draw_empty_box(door::Door& door, int column, int row, uint8_t attr, char label) {
  const std::string rule(3, kThinHorizontal);
  door.SetAttr(attr);
  door.GotoXY(column, row);
  // Starting from a std::string makes each + join text; adding the bare chars would sum their
  // codes. Corner, three rule cells and corner give the five columns of a card face, so a box and
  // a face cover each other exactly.
  door.WriteText(std::string(1, kThinTopLeft) + rule + kThinTopRight);
  door.GotoXY(column, row + 1);
  door.WriteText(std::string(1, kThinVertical) + " " + label + " " + kThinVertical);
  door.GotoXY(column, row + 2);
  door.WriteText(std::string(1, kThinBottomLeft) + rule + kThinBottomRight);
}

// One corner, 38 rule cells and the other corner make 40 cells: from column 20 the line ends at
// column 59, where DrawBoard puts the right side.
std::string double_rule(char left, char right) {
  return std::string(1, left) + std::string(38, kDoubleHorizontal) + right;
}

}  // namespace

ScreenPos PinPosition(int pin) {
  if (!valid_pin(pin)) return {};
  return kPinPositions[static_cast<std::size_t>(pin - 1)];
}

void DrawPin(door::Door& door, const engine::TPinvale& game, int pin, int column, int row) {
  if (!valid_pin(pin)) return;
  const engine::TFrameRecord frame = game.GetFrame(game.CurrentFrame);
  // The slot refers into the local frame, so it must not outlive this call.
  const engine::TPinSlot& slot = frame.Pins[static_cast<std::size_t>(pin - 1)];
  if (slot.Occupied) {
    DrawCard(door, slot.Card, column, row);
  } else {
    // The remainder keeps the label to one digit: pin 7 gives '7' and pin 10 gives '0', where '0'
    // + 10 would be a colon.
    draw_empty_box(door, column, row, kPinBoxAttr, static_cast<char>('0' + pin % 10));
  }
}

void RedrawPin(door::Door& door, const engine::TPinvale& game, int pin) {
  // A pin outside 1 to 10 yields {0, 0} here, but DrawPin returns before using it.
  const ScreenPos pos = PinPosition(pin);
  DrawPin(door, game, pin, pos.column, pos.row);
}

void DrawCursor(door::Door& door, const engine::TPinvale& game, int pin, bool selected) {
  if (!valid_pin(pin)) return;
  const ScreenPos pos = PinPosition(pin);
  // For pin 5 at (37, 10) the mark goes to (38, 11), one cell left of the suit glyph or box label
  // at column 39, so neither is hidden.
  door.GotoXY(pos.column + 1, pos.row + 1);
  if (selected) {
    door.SetAttr(kCursorAttr);
    door.WriteText(std::string(1, kFullBlock));
    return;
  }
  const engine::TFrameRecord frame = game.GetFrame(game.CurrentFrame);
  if (frame.Pins[static_cast<std::size_t>(pin - 1)].Occupied) {
    door.SetBackground(palette::kGrey);  // the card face's grey
  } else {
    door.SetAttr(kPinBoxAttr);
  }
  // Both a face and an empty box have a blank in this cell, so a space on the right background
  // restores it without redrawing the pin.
  door.WriteText(" ");
}

void DrawBoard(door::Door& door, const engine::TPinvale& game) {
  door.SetAttr(kBoardAttr);
  door.GotoXY(20, 4);
  door.WriteText(double_rule(kDoubleTopLeft, kDoubleTopRight));
  door.SetBackground(palette::kBlack);
  const std::string inside(37, ' ');
  for (int row = 5; row <= 20; ++row) {
    door.GotoXY(21, row);
    door.WriteText(inside);
  }
  door.SetAttr(kBoardAttr);
  const std::string side(1, kDoubleVertical);
  for (int row = 5; row <= 20; ++row) {
    door.GotoXY(20, row);
    door.WriteText(side);
    door.GotoXY(59, row);
    door.WriteText(side);
  }
  for (int pin : kBoardDrawOrder) RedrawPin(door, game, pin);
  // The colour must be set again: a card face leaves grey on black, an empty box yellow on blue.
  door.SetAttr(kBoardAttr);
  door.GotoXY(20, 21);
  door.WriteText(double_rule(kDoubleBottomLeft, kDoubleBottomRight));
}

std::string rank_text(int rank) {
  switch (rank) {
    case 1:
      return "Ace (1)";
    case 11:
      return "Jack (11)";
    case 12:
      return "Queen (12)";
    case 13:
      return "King (13)";
    default:
      return "Rank: " + std::to_string(rank);
  }
}

void DrawCurrentCard(door::Door& door, const engine::TPinvale& game) {
  door.GotoXY(3, 7);
  door.SetAttr(palette::kWhite);
  door.WriteText("Current Card:");
  DrawCard(door, game.CurrentCard, 5, 9);
  door.GotoXY(5, 13);
  // DrawCard leaves the heading's white in force when it draws nothing, so the grey is set here
  // explicitly.
  door.SetAttr(palette::kGrey);
  door.WriteText(rank_text(game.CurrentCard.Rank));
}

// Clearing the face area also matters when the new card is not drawable, since DrawCard would then
// leave the old face standing. The 14 blanks cover the longest named rank, "Queen (12)" with 10
// characters, and stop at column 18, short of the board.
void RefreshCurrentCard(door::Door& door, const engine::TPinvale& game) {
  door.SetBackground(palette::kBlack);
  const std::string wide(14, ' ');
  const std::string face(5, ' ');
  door.GotoXY(5, 7);
  door.WriteText(wide);
  for (int row = 8; row <= 12; ++row) {
    door.GotoXY(5, row);
    door.WriteText(face);
  }
  door.GotoXY(5, 13);
  door.WriteText(wide);
  DrawCurrentCard(door, game);
}

void DrawMisses(door::Door& door, const engine::TPinvale& game) {
  const engine::TFrameRecord frame = game.GetFrame(game.CurrentFrame);
  const bool bonus = game.CurrentFrame == 10 && game.BonusBalls > 0;

  door.GotoXY(65, 7);
  door.SetAttr(palette::kWhite);
  door.WriteText("Misses:");
  // The panel shows the frame as it stands: the bonus banner and the longer "Bonus Ball" label
  // from a bonus ball just played are covered once the bonus balls are over (the last move of
  // a game redraws only this panel, and the game-over box is drawn over that screen).
  door.GotoXY(65, 6);
  if (bonus) {
    door.SetAttr(palette::kYellowOnBlue);
    door.WriteText(kBonusBanner);
  } else {
    door.SetAttr(palette::kGrey);
    door.WriteText(std::string(std::string_view(kBonusBanner).size(), ' '));
  }
  for (std::size_t m = 0; m < 4; ++m) {
    const ScreenPos pos = kMissPositions[m];
    if (frame.MissTaken[m]) {
      DrawCard(door, frame.MissCards[m], pos.column, pos.row);
    } else {
      draw_empty_box(door, pos.column, pos.row, kEmptyMissAttr, static_cast<char>('1' + m));
    }
  }
  door.GotoXY(65, 17);
  door.SetAttr(palette::kGrey);
  // The bonus label takes precedence; otherwise the second miss slot decides. With only slot 1
  // taken this is still "Ball 1", and filling slot 2 turns it into "Ball 2".
  std::string label = bonus ? kBonusBallLabel : frame.MissTaken[1] ? "Ball 2" : "Ball 1";
  label.resize(std::string_view(kBonusBallLabel).size(), ' ');
  door.WriteText(label);
}

}  // namespace screens
