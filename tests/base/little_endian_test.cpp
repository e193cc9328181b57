// The bottom floor's little-endian fields, against bytes written out by hand.
#include "base/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(BaseLittleEndian, FieldsAreLowByteFirstAndReadBack) {
  std::array<uint8_t, 8> b{};
  base::put_u16_le(b.data(), 0x01C0);
  EXPECT_EQ(b[0], 0xC0);
  EXPECT_EQ(b[1], 0x01);
  EXPECT_EQ(base::get_u16_le(b.data()), 0x01C0);

  base::put_i32_le(b.data(), -2);
  EXPECT_EQ((std::array<uint8_t, 4>{b[0], b[1], b[2], b[3]}),
            (std::array<uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(base::get_i32_le(b.data()), -2);
  EXPECT_EQ(base::get_u32_le(b.data()), 0xFFFFFFFEu);

  const std::array<uint8_t, 8> word = {1, 2, 3, 4, 5, 6, 7, 0x80};
  EXPECT_EQ(base::get_u64_le(word.data()), 0x8007060504030201ull);
  base::put_u64_le(b.data(), 0x8007060504030201ull);
  EXPECT_EQ(b, word);

  // 1.0 as an IEEE double: 3F F0 00 .. 00, stored low byte first.
  base::put_f64_le(b.data(), 1.0);
  EXPECT_EQ(b, (std::array<uint8_t, 8>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(base::get_f64_le(b.data()), 1.0);
}

}  // namespace
