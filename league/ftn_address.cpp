/*
 * Reads an address by taking pieces off the front of one string view, number then separator in
 * turn, so whatever is left at the end refuses the text. The other functions turn the four numbers
 * back into text or into directory names. They check no ranges, so those hold only for addresses
 * that came through the parser or were built within its limits.
 */
#include "league/ftn_address.h"

#include <charconv>
#include <cstdio>

namespace records {
namespace {

// A decimal number of 1 to 5 digits at the front of text, taken off it.
std::optional<int> take_number(std::string_view& text, int lowest) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Five digits at most keeps the conversion within an int (99999 at worst) before the 32767 limit
  // applies; "000001" is refused for its length.
  if (digits == 0 || digits > 5) return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + digits, value);
  text.remove_prefix(digits);
  if (value < lowest || value > 32767) return std::nullopt;
  return value;
}

// On a mismatch the text stays as it was, which lets the parser test for an optional '.'.
bool take_char(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<FtnAddress> parse_ftn_address(std::string_view text) {
  FtnAddress address;
  const auto zone = take_number(text, 1);
  if (!zone || !take_char(text, ':')) return std::nullopt;
  const auto net = take_number(text, 0);
  if (!net || !take_char(text, '/')) return std::nullopt;
  const auto node = take_number(text, 0);
  if (!node) return std::nullopt;
  address = {*zone, *net, *node, 0};
  // A '.' must have digits after it, so "2:250/1." is refused, while "2:250/1.0" equals "2:250/1".
  if (take_char(text, '.')) {
    const auto point = take_number(text, 0);
    if (!point) return std::nullopt;
    address.point = *point;
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

std::string format_ftn_address(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

std::string bso_stem(const FtnAddress& address) {
  char stem[32];
  std::snprintf(stem, sizeof stem, "%04x%04x", static_cast<unsigned>(address.net),
                static_cast<unsigned>(address.node));
  std::string path = stem;
  if (address.point != 0) {
    std::snprintf(stem, sizeof stem, ".pnt/%08x", static_cast<unsigned>(address.point));
    path += stem;
  }
  return path;
}

std::string filebox_name(const FtnAddress& address) {
  return std::to_string(address.zone) + "." + std::to_string(address.net) + "." +
         std::to_string(address.node) + "." + std::to_string(address.point);
}

}  // namespace records
