// Little-endian integers and doubles at a byte address, as every file and packet of the program
// lays them out: each field is placed at its offset explicitly, so no file depends on how the
// compiler lays out a struct or on the machine's byte order.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace base {

inline void put_u16_le(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value & 0xFF);
  out[1] = static_cast<uint8_t>(value >> 8);
}

inline uint16_t get_u16_le(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | static_cast<uint16_t>(in[1] << 8));
}

inline void put_u32_le(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t get_u32_le(const uint8_t* in) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  return value;
}

inline void put_i32_le(uint8_t* out, int32_t value) {
  put_u32_le(out, static_cast<uint32_t>(value));
}

inline int32_t get_i32_le(const uint8_t* in) { return static_cast<int32_t>(get_u32_le(in)); }

// Eight bytes as one word, in a single load (the name keys' scans make millions).
inline uint64_t get_u64_le(const uint8_t* in) {
  uint64_t value;
  std::memcpy(&value, in, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

inline void put_u64_le(uint8_t* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void put_f64_le(uint8_t* out, double value) {
  put_u64_le(out, std::bit_cast<uint64_t>(value));
}

inline double get_f64_le(const uint8_t* in) { return std::bit_cast<double>(get_u64_le(in)); }

}  // namespace base
