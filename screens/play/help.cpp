// The instructions page (from the menu and the game's H key) and the about page.
#include <string>
#include <string_view>

#include "screens/palette.h"
#include "screens/screens.h"

namespace screens {
namespace {

constexpr const char* kPressAnyKey = "Press any key to continue...";

// Writes a line at (column, row); attr 0 keeps the colour in force, as the page's lines without
// a colour of their own do.
struct PageLine {
  int row;
  int column;
  uint8_t attr;
  const char* text;
};

void write_lines(door::Door& door, const PageLine* lines, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const PageLine& line = lines[i];
    door.GotoXY(line.column, line.row);
    if (line.attr != 0) door.SetAttr(line.attr);
    door.WriteText(line.text);
  }
}

constexpr PageLine kHelpBefore[] = {
    {5, 5, palette::kWhiteOnBlue, "HOW TO PLAY KEGMOOT PINVALE"},
    {7, 5, palette::kWhite, "1. Cards must be placed in ascending order (Ace=1, King=13)"},
};

constexpr PageLine kHelpAfter[] = {
    {9, 5, 0, "3. Once placed, a card sets ordering constraints:"},
    {10, 7, palette::kYellow, "- Lower positions must have LOWER or EQUAL ranks"},
    {11, 7, 0, "- Higher positions must have HIGHER or EQUAL ranks"},
    {13, 5, palette::kLightGreen, "CONTROLS:"},
    {14, 7, 0, "- 2/4/6/8: Move cursor (numpad style)"},
    {16, 7, 0, "- Enter: Take a strategic miss/ball"},
    {17, 7, 0, "- R: Redraw screen  H: This help"},
    {19, 5, palette::kLightCyan, "SCORING:"},
    {20, 7, 0, "- Strike: All 10 pins 1/2 frame (10 + next 2 balls)"},
    {21, 7, 0, "- Spare: All 10 pins in frame (10 + next ball)"},
    {22, 7, 0, "- Open: Less than 10 pins (just pin count)"},
    {24, 25, palette::kWhite, kPressAnyKey},
};

constexpr PageLine kAboutLines[] = {
    {2, 18, palette::kWhiteOnBlue, "        === ABOUT KEGMOOT PINVALE ===                 "},
    {5, 5, palette::kYellow, "Version 2025.9.13 by Quillmore"},
    {7, 5, palette::kWhite,
     "Pinvale is a patience game for one player with a 52-card deck, scored"},
    {8, 5, 0, "like ten-pin bowling: each card goes on one of ten pins, ranks rising"},
    {9, 5, 0, "with the pin number, or is taken as a miss. Ten frames, 300 at best."},
    {11, 5, 0, "On this board it is played as a daily tournament: everyone who plays a"},
    {12, 5, 0, "day gets the very same set of cards, frame by frame."},
    {13, 5, 0, "Players compete to have the best game every day."},
    {15, 5, palette::kLightGreen, "Daily winners and monthly winners determined by most pins"},
    {16, 5, 0, "dropped in a month."},
    {18, 5, palette::kLightCyan, "Thanks to the sysop for running this door, and to every caller"},
    {19, 5, 0, "who bowls a frame or two here."},
};

// Columns 5 to 79 hold a line of the about page; the contact text is cut to what is left after
// its label so it never wraps onto the next row.
constexpr int kAboutLastColumn = 79;

// The sysop's contact text as one safe line: control bytes (which would move the cursor or
// start an escape sequence) become blanks, and the text is cut to fit.
std::string contact_text(std::string_view text, std::size_t width) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += (byte < 0x20 || byte == 0x7F) ? ' ' : c;
    if (out.size() == width) break;
  }
  return out;
}

void write_labelled(door::Door& door, int row, std::string_view label, std::string_view text) {
  door.GotoXY(5, row);
  door.SetAttr(palette::kYellow);
  door.WriteText(label);
  door.SetAttr(palette::kWhite);
  const std::size_t width = static_cast<std::size_t>(kAboutLastColumn - 5 + 1) - label.size();
  door.WriteText(contact_text(text, width));
}

}  // namespace

void ShowHelp(Context& ctx) {
  door::Door& door = ctx.door;
  door.ClearScreen();
  DrawHeader(door);
  write_lines(door, kHelpBefore, std::size(kHelpBefore));
  // Row 8 keeps the white of row 7 and shows the two suit signs in light red.
  door.GotoXY(5, 8);
  door.WriteText("2. You can cover cards of the same rank (e.g., 7");
  door.SetForeground(palette::kLightRed);
  door.WriteText("\x03");
  door.SetForeground(palette::kWhite);
  door.WriteText(" on 7");
  door.SetForeground(palette::kLightRed);
  door.WriteText("\x04");
  door.SetForeground(palette::kWhite);
  door.WriteText(")");
  write_lines(door, kHelpAfter, std::size(kHelpAfter));
  door.ReadKey();
}

void ShowAbout(Context& ctx) {
  door::Door& door = ctx.door;
  door.ClearScreen();
  DrawHeader(door);
  write_lines(door, kAboutLines, std::size(kAboutLines));
  write_labelled(door, 21, "Questions: ", "leave a message for the sysop of this board.");
  write_labelled(door, 22,
                 "Contact:   ", ctx.contact.empty() ? "ask the sysop of this board." : ctx.contact);
  door.GotoXY(25, 25);
  door.SetAttr(palette::kWhite);
  door.WriteText(kPressAnyKey);
  door.ReadKey();
}

}  // namespace screens
