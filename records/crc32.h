// The common CRC-32 (as zlib's crc32) that the files with checksummed records use, so a
// checksum can be checked with everyday tools.
#pragma once

#include <cstddef>
#include <cstdint>

namespace records {

struct Crc32Table {
  uint32_t entries[256];
  constexpr Crc32Table() : entries{} {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[i] = c;
    }
  }
};
inline constexpr Crc32Table kCrc32{};

inline uint32_t crc32(const uint8_t* bytes, std::size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrc32.entries[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace records
