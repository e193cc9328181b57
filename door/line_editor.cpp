#include "door/line_editor.h"

#include <algorithm>
#include <utility>

namespace door {

LineEditor::LineEditor(std::string_view default_text, std::string_view allowed, int maximum)
    : allowed_(allowed),
      maximum_(static_cast<std::size_t>(std::max(maximum, 0))),
      text_(default_text.substr(0, std::min(default_text.size(), maximum_))),
      untouched_default_(!text_.empty()) {}

bool LineEditor::allowed(char key) const {
  const auto byte = static_cast<uint8_t>(key);
  // Control bytes never enter the text: they would act on the terminal when it is echoed.
  if (byte < 32 || byte == 127) return false;
  if (allowed_.empty()) return byte != 255;
  return allowed_.find(key) != std::string::npos;
}

LineEditor::Outcome LineEditor::apply(char key, bool extended) {
  const bool untouched = std::exchange(untouched_default_, false);
  if (extended) return Outcome::Editing;
  switch (key) {
    case 13:
      return Outcome::Accepted;
    case 27:
      return Outcome::Cancelled;
    case 8:
      if (!text_.empty()) text_.pop_back();
      return Outcome::Editing;
    case 25:
      text_.clear();
      return Outcome::Editing;
    default:
      if (!allowed(key)) {
        untouched_default_ = untouched;  // a key that does nothing leaves the default as it was
        return Outcome::Editing;
      }
      if (untouched) text_.clear();
      if (text_.size() < maximum_) text_ += key;
      return Outcome::Editing;
  }
}

}  // namespace door
