// Little-endian field helpers for the tournament's fixed-layout records. Every field is placed at
// its offset explicitly, so the files never depend on how the compiler lays out a struct.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace records {

inline constexpr std::size_t kNameFieldSize = 41;  // one length byte and 40 character bytes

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

inline void put_f64_le(uint8_t* out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

inline double get_f64_le(const uint8_t* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

// The first 40 bytes of a name: what a name field can hold, and what every comparison with a
// stored name looks at, so a longer name still finds its own records.
inline std::string_view cut_name(std::string_view name) {
  return name.substr(0, std::min(name.size(), std::size_t{40}));
}

// Writes a length-prefixed name into a 41-byte field; the bytes after the name become zeros.
inline void put_name(uint8_t* out, std::string_view name) {
  const std::string_view kept = cut_name(name);
  out[0] = static_cast<uint8_t>(kept.size());
  std::memset(out + 1, 0, kNameFieldSize - 1);
  std::memcpy(out + 1, kept.data(), kept.size());
}

// Reads a 41-byte name field. A length byte above 40 (a damaged file) reads as 40, so the name
// never reaches past its field.
inline std::string_view get_name_view(const uint8_t* in) {
  const std::size_t length = std::min<std::size_t>(in[0], 40);
  return {reinterpret_cast<const char*>(in + 1), length};
}

inline std::string get_name(const uint8_t* in) { return std::string(get_name_view(in)); }

}  // namespace records
