// SGR (Select Graphic Rendition) bookkeeping: the colours the caller's terminal is believed to
// show, the shortest sequence that moves it to a wanted PC attribute, and the effect of SGR
// sequences the program writes itself (card faces, ANSI files).
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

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

// Calls on_number(int n), which answers whether to go on, for each parameter of a CSI sequence's
// parameter bytes in turn ("" and empty parts read as 0). False when on_number stopped, or at
// the first part that is not a plain decimal number (sub-parameters, private forms), which is
// then not passed on; true when every parameter was passed on.
template <class OnNumber>
bool for_each_csi_number(std::string_view params, OnNumber&& on_number) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(params.find(';', start), params.size());
    const std::string_view part = params.substr(start, end - start);
    int n = 0;
    if (!part.empty()) {
      const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
      if (ec != std::errc() || ptr != part.data() + part.size()) return false;
    }
    if (!on_number(n)) return false;
    if (end == params.size()) return true;
    start = end + 1;
  }
}

// The colour an SGR code selects, for the codes every reader of SGR follows alike: 30-37 and 39
// (the default, 7) a foreground, 40-47 and 49 (the default, 0) a background, as ANSI colour
// numbers. nullopt for every other code.
struct SgrColour {
  bool background = false;
  int colour = 0;
};
inline std::optional<SgrColour> sgr_colour(int n) {
  if (n >= 30 && n <= 37) return SgrColour{false, n - 30};
  if (n == 39) return SgrColour{false, 7};
  if (n >= 40 && n <= 47) return SgrColour{true, n - 40};
  if (n == 49) return SgrColour{true, 0};
  return std::nullopt;
}

// Applies the parameter bytes of an SGR sequence (what lies between "ESC [" and "m").
void apply_sgr(SgrState& state, std::string_view params);

}  // namespace door
