#include "door/sgr.h"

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
  const bool followed = for_each_csi_number(params, [&state](int n) {
    if (n == 0) {
      state = SgrState{false, 7, 0};
    } else if (n == 1 || n == 22) {
      // A known brightness also says that nothing a reset would clear (reverse, blink) is on;
      // from an unknown state only a reset can say that.
      if (state.bright.has_value()) state.bright = n == 1;
    } else if (const std::optional<SgrColour> c = sgr_colour(n)) {
      (c->background ? state.bg : state.fg) = c->colour;
    } else if (n == 24 || n == 25 || n == 27 || n == 28 || n == 29) {
      // Turning off underline, blink, reverse, hidden or strike leaves the colours as they are.
    } else {
      return false;
    }
    return true;
  });
  // Sub-parameters, private forms, other codes: not something we can follow.
  if (!followed) state = SgrState{};
}

}  // namespace door
