// The editing rules of ReadInput, apart from drawing: which keys change the text and which end
// the entry. Door draws the difference after each key.
#pragma once

#include <string>
#include <string_view>

namespace door {

class LineEditor {
 public:
  enum class Outcome { Editing, Accepted, Cancelled };

  // `allowed` empty: any printable character. The default is cut to `maximum`.
  LineEditor(std::string_view default_text, std::string_view allowed, int maximum);

  // One key as ReadKey gives it: Enter (13) accepts, Esc (27) cancels, Backspace (8) erases the
  // last character, Ctrl-Y (25) clears; an allowed character is added while the text is
  // shorter than the maximum. Extended keys (arrows) change nothing.
  // While the default is untouched, the first allowed character replaces it rather than
  // extending it: typing a new name over "SYSOP" gives the new name. Backspace, Ctrl-Y or an
  // arrow first mean the default is being edited, and later characters are added to it.
  Outcome apply(char key, bool extended);
  const std::string& text() const { return text_; }

 private:
  bool allowed(char key) const;

  std::string allowed_;
  std::size_t maximum_;
  std::string text_;
  bool untouched_default_;
};

}  // namespace door
