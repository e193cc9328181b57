#include "engine/site_value.h"

#include "base/text.h"

namespace engine {
int32_t parse_site_value(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && base::is_white_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t first_digit = i;
  int64_t magnitude = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > int64_t{1} << 31) return 0;  // out of range
    ++i;
  }
  if (i == first_digit) return 0;  // no digits: not a number
  // The number must end the token: "123abc" is not a number. Ctrl-Z is the DOS end of text.
  if (i < text.size() && !base::is_white_space(text[i]) && text[i] != '\x1a') return 0;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace engine
