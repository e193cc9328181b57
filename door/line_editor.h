// The editing rules of ReadInput, apart from drawing: which keys change the text and which end
// the entry. Door draws the difference after each key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace door {

class LineEditor {
 public:
  enum class Outcome { Editing, Accepted, Cancelled };

  // `allowed` empty: any printable character. The default is cut to `maximum`. With `utf8` the
  // keys are the bytes a UTF-8 terminal sends: each character typed is taken as the CP437 byte
  // that draws it, and one that CP437 cannot draw (or a broken sequence) is left out and noted.
  LineEditor(std::string_view default_text, std::string_view allowed, int maximum,
             bool utf8 = false);

  // One key as ReadKey gives it: Enter (13) accepts, Esc (27) cancels, Backspace (8) erases the
  // last character, Ctrl-Y (25) clears; an allowed character is added while the text is
  // shorter than the maximum. Extended keys (arrows) change nothing.
  // While the default is untouched, the first allowed character replaces it rather than
  // extending it: typing a new name over "SYSOP" gives the new name. Backspace, Ctrl-Y or an
  // arrow first mean the default is being edited, and later characters are added to it.
  Outcome apply(char key, bool extended);
  const std::string& text() const { return text_; }
  // A character CP437 cannot draw was typed (utf8) and left out.
  bool refused_a_character() const { return refused_; }

 private:
  bool allowed(char key) const;
  // Takes one byte of a UTF-8 sequence. The CP437 byte of a character once it is whole; empty
  // while more bytes are to come, or when the character is left out.
  std::optional<char> take_utf8(uint8_t byte);

  std::string allowed_;
  std::size_t maximum_;
  std::string text_;
  bool untouched_default_;
  bool utf8_;
  std::string utf8_pending_;  // the bytes of a character not yet whole
  bool refused_ = false;
};

}  // namespace door
