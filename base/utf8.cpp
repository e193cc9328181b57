#include "base/utf8.h"

#include <cstdint>

namespace base {
namespace {

// What a lead byte starts: the sequence's length, the bits the lead byte carries, and the range
// its second byte must fall in. The narrower ranges after 0xE0, 0xED, 0xF0 and 0xF4 are what
// keep out overlong forms, surrogates and code points past U+10FFFF.
struct Lead {
  std::size_t length = 0;  // 0: no lead byte
  uint8_t bits = 0;
  uint8_t second_low = 0x80;
  uint8_t second_high = 0xBF;
};

constexpr Lead lead_of(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return {2, static_cast<uint8_t>(byte & 0x1F)};
  if (byte == 0xE0) return {3, 0x00, 0xA0, 0xBF};
  if (byte == 0xED) return {3, 0x0D, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return {3, static_cast<uint8_t>(byte & 0x0F)};
  if (byte == 0xF0) return {4, 0x00, 0x90, 0xBF};
  if (byte == 0xF4) return {4, 0x04, 0x80, 0x8F};
  if (byte >= 0xF1 && byte <= 0xF3) return {4, static_cast<uint8_t>(byte & 0x07)};
  return {};
}

}  // namespace

Utf8Decoded decode_utf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first < 0x80) return {Utf8Status::Char, 1, first};
  const Lead lead = lead_of(first);
  if (lead.length == 0) return {Utf8Status::Invalid, 1};
  char32_t code_point = lead.bits;
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i >= bytes.size()) return {Utf8Status::Incomplete, i};
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const uint8_t low = i == 1 ? lead.second_low : 0x80;
    const uint8_t high = i == 1 ? lead.second_high : 0xBF;
    if (byte < low || byte > high) return {Utf8Status::Invalid, i};
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return {Utf8Status::Char, lead.length, code_point};
}

}  // namespace base
