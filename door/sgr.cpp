#include "door/sgr.h"

#include <charconv>
#include <vector>

namespace door {

std::optional<uint8_t> SgrState::attr() const {
  if (!bright || !fg || !bg) return std::nullopt;
  return static_cast<uint8_t>((*bright ? 8 : 0) | kPcToAnsi[*fg] | (kPcToAnsi[*bg] << 4));
}

std::string sgr_transition(SgrState& state, std::optional<bool> bright, std::optional<int> fg,
                           std::optional<int> bg) {
  std::string params;
  auto add = [&params](int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
  };
  const std::optional<int> final_fg = fg ? fg : state.fg;
  const std::optional<int> final_bg = bg ? bg : state.bg;
  const bool dim_needed = bright == false && state.bright != false;
  // An unknown brightness may hide other leftovers (blink, reverse), so a reset clears them too.
  const bool reset_wanted = dim_needed || (bright == true && !state.bright.has_value());
  if (reset_wanted && final_fg && final_bg) {
    add(0);
    if (*bright) add(1);
    add(30 + *final_fg);
    add(40 + *final_bg);
    state = SgrState{bright, final_fg, final_bg};
  } else {
    if (dim_needed) {
      add(22);
    } else if (bright == true && state.bright != true) {
      add(1);
    }
    if (bright.has_value() && !state.bright.has_value()) {
      // The leftovers a reset would clear, switched off one by one since a colour cannot be
      // set: blink, reverse video (which would show the colours swapped) and hidden text.
      add(25);
      add(27);
      add(28);
    }
    if (bright) state.bright = bright;
    if (fg && state.fg != fg) {
      add(30 + *fg);
      state.fg = fg;
    }
    if (bg && state.bg != bg) {
      add(40 + *bg);
      state.bg = bg;
    }
  }
  if (params.empty()) return {};
  return "\x1b[" + params + "m";
}

void apply_sgr(SgrState& state, std::string_view params) {
  if (params.empty()) params = "0";
  std::size_t start = 0;
  while (start <= params.size()) {
    std::size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    const std::string_view part = params.substr(start, end - start);
    int n = 0;
    if (!part.empty()) {
      const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
      if (ec != std::errc() || ptr != part.data() + part.size()) {
        state = SgrState{};  // sub-parameters, private forms: not something we can follow
        return;
      }
    }
    if (n == 0) {
      state = SgrState{false, 7, 0};
    } else if (n == 1 || n == 22) {
      // A known brightness also says that nothing a reset would clear (reverse, blink) is on;
      // from an unknown state only a reset can say that.
      if (state.bright.has_value()) state.bright = n == 1;
    } else if (n >= 30 && n <= 37) {
      state.fg = n - 30;
    } else if (n == 39) {
      state.fg = 7;
    } else if (n >= 40 && n <= 47) {
      state.bg = n - 40;
    } else if (n == 49) {
      state.bg = 0;
    } else if (n == 24 || n == 25 || n == 27 || n == 28 || n == 29) {
      // Turning off underline, blink, reverse, hidden or strike leaves the colours as they are.
    } else {
      state = SgrState{};
      return;
    }
    start = end + 1;
  }
}

}  // namespace door
