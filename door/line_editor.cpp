#include "door/line_editor.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "door/cp437.h"

namespace door {

LineEditor::LineEditor(std::string_view default_text, std::string_view allowed, int maximum,
                       bool utf8)
    : allowed_(allowed),
      maximum_(static_cast<std::size_t>(std::max(maximum, 0))),
      text_(default_text.substr(0, std::min(default_text.size(), maximum_))),
      untouched_default_(!text_.empty()),
      utf8_(utf8) {}

std::optional<char> LineEditor::take_utf8(uint8_t byte) {
  utf8_pending_ += static_cast<char>(byte);
  const base::Utf8Decoded got = base::decode_utf8(utf8_pending_);
  if (got.status == base::Utf8Status::Incomplete) return std::nullopt;
  const bool broken_off =
      got.status == base::Utf8Status::Invalid && got.length < utf8_pending_.size();
  utf8_pending_.clear();
  if (got.status == base::Utf8Status::Invalid) {
    refused_ = true;
    // The sequence broke off: it is left out, and this byte is taken on its own.
    return broken_off ? take_utf8(byte) : std::nullopt;
  }
  const std::optional<uint8_t> cp437 = cp437_from_unicode(got.code_point);
  if (!cp437) {
    refused_ = true;
    return std::nullopt;
  }
  return static_cast<char>(*cp437);
}

bool LineEditor::allowed(char key) const {
  const auto byte = static_cast<uint8_t>(key);
  // Control bytes never enter the text: they would act on the terminal when it is echoed.
  if (byte < 32 || byte == 127) return false;
  if (allowed_.empty()) return byte != 255;
  return allowed_.find(key) != std::string::npos;
}

LineEditor::Outcome LineEditor::apply(char key, bool extended) {
  if (utf8_ && !extended) {
    const std::optional<char> typed = take_utf8(static_cast<uint8_t>(key));
    if (!typed) return Outcome::Editing;
    key = *typed;
  }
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
