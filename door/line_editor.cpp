#include "door/line_editor.h"

#include <algorithm>
#include <utility>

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
  if (utf8_left_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8_cp_ = (utf8_cp_ << 6) | (byte & 0x3F);
      if (--utf8_left_ > 0) return std::nullopt;
      std::optional<uint8_t> cp437;
      if (utf8_cp_ >= utf8_least_) cp437 = cp437_from_unicode(utf8_cp_);
      if (!cp437) {
        refused_ = true;
        return std::nullopt;
      }
      return static_cast<char>(*cp437);
    }
    // The sequence broke off: it is left out, and this byte is taken on its own.
    utf8_left_ = 0;
    refused_ = true;
  }
  if (byte < 0x80) return static_cast<char>(byte);
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_left_ = 1;
    utf8_cp_ = byte & 0x1F;
    utf8_least_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_left_ = 2;
    utf8_cp_ = byte & 0x0F;
    utf8_least_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_left_ = 3;
    utf8_cp_ = byte & 0x07;
    utf8_least_ = 0x10000;
  } else {
    refused_ = true;  // a continuation byte alone, or no UTF-8 at all
  }
  return std::nullopt;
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
