// Decoding UTF-8, one character at a time, by the strict rules: no overlong forms, no UTF-16
// surrogates, nothing past U+10FFFF. What callers type and what the door plays onto its shadow
// screen are read by these same rules, so a byte sequence is a character to both or to neither.
#pragma once

#include <cstddef>
#include <string_view>

namespace base {

enum class Utf8Status {
  Char,        // a whole character: `length` bytes, `code_point`
  Incomplete,  // the bytes so far begin a character; more are to come
  Invalid,     // the first `length` bytes begin no character and are to be left out
};

struct Utf8Decoded {
  Utf8Status status = Utf8Status::Incomplete;
  std::size_t length = 0;
  char32_t code_point = 0;
};

// The character at the front of `bytes`. An invalid lead byte (a continuation byte alone, 0xC0,
// 0xC1, 0xF5-0xFF) is one byte left out; a sequence broken off by a byte that cannot continue
// it is left out up to that byte, which may start the next character. Empty bytes are
// Incomplete.
Utf8Decoded decode_utf8(std::string_view bytes);

}  // namespace base
