/*
 * Builds records by overwriting bytes of a buffer that must already be large enough. Shifts put
 * the lowest byte first whatever the host's byte order: 258 as an int32 becomes 02 01 00 00.
 */
#include "tests/support/files/record_bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace test_support {

void poke_i32(Bytes& bytes, std::size_t at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void poke_f64(Bytes& bytes, std::size_t at, double value) {
  const auto u = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// A longer name is cut to 40 bytes, so in a play record it ends at offset 40 at the latest, before
// the date at 48.
void poke_name(Bytes& bytes, std::size_t at, std::string_view name) {
  const std::size_t n = std::min<std::size_t>(name.size(), 40);
  bytes[at] = static_cast<uint8_t>(n);
  std::memcpy(&bytes[at + 1], name.data(), n);
}

Bytes raw_play_record(std::string_view name, double play_date, int32_t score, int32_t last_frame) {
  Bytes bytes(64, 0);
  poke_name(bytes, 0, name);
  poke_f64(bytes, 48, play_date);
  poke_i32(bytes, 56, score);
  poke_i32(bytes, 60, last_frame);
  return bytes;
}

}  // namespace test_support
