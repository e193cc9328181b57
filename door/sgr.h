// SGR (Select Graphic Rendition) bookkeeping: the colours the caller's terminal is believed to
// show, the shortest sequence that moves it to a wanted PC attribute, and the effect of SGR
// sequences the program writes itself (card faces, ANSI files).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace door {

// PC colour numbers (black blue green cyan red magenta brown lightgrey) to ANSI colour numbers
// (black red green yellow blue magenta cyan white). The mapping is its own inverse.
inline constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal shows, each part unknown until an SGR sets it. Brightness is the bold flag
// (PC foregrounds 8-15); colours are ANSI numbers 0-7. An SGR the door cannot follow (reverse,
// blink, 256 colours...) makes the whole state unknown, so the next change starts with a reset.
struct SgrState {
  std::optional<bool> bright;
  std::optional<int> fg;
  std::optional<int> bg;

  // The PC attribute in force, when every part is known.
  std::optional<uint8_t> attr() const;
  bool operator==(const SgrState&) const = default;
};

// The sequence ("ESC [ ... m", or empty when nothing changes) that sets the given parts (nullopt
// keeps that part), and updates `state` to match. When brightness must go off, or is unknown,
// it resets with "0" and then sets both colours; with a colour unknown that it cannot set, it
// uses "22" (normal intensity) instead so the unknown colour is kept.
std::string sgr_transition(SgrState& state, std::optional<bool> bright, std::optional<int> fg,
                           std::optional<int> bg);

// Applies the parameter bytes of an SGR sequence (what lies between "ESC [" and "m").
void apply_sgr(SgrState& state, std::string_view params);

}  // namespace door
