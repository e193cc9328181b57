// Record fixtures laid out byte by byte, little-endian, from literals: never with the encoders
// under test, so a fixture and an encoder cannot share a mistake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/support/files/temp_dir.h"

namespace test_support {

void poke_i32(Bytes& bytes, std::size_t at, int32_t value);
void poke_f64(Bytes& bytes, std::size_t at, double value);
// A length byte (the name's length, at most 40) and the name's bytes after it.
void poke_name(Bytes& bytes, std::size_t at, std::string_view name);

// One 64-byte play-log record: the name at 0, the date at 48, the score at 56, the last frame
// at 60.
Bytes raw_play_record(std::string_view name, double play_date, int32_t score,
                      int32_t last_frame = 10);

}  // namespace test_support
