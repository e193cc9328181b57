// Field helpers for the tournament's fixed-layout records: the little-endian integers and doubles
// of base/little_endian.h, and the 41-byte name fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/little_endian.h"

namespace records {

inline constexpr std::size_t kNameFieldSize = 41;  // one length byte and 40 character bytes

// The integer and double fields, from the bottom floor under their records names.
using base::get_f64_le;
using base::get_i32_le;
using base::get_u32_le;
using base::put_f64_le;
using base::put_i32_le;
using base::put_u32_le;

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
