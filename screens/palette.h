// The colours the screens draw with, each named once. A colour attribute is a PC text attribute
// byte: the foreground 0-15 in the low nibble, the background 0-7 in bits 4-6 (bit 7, blink on a
// PC, is not sent). A colour on black has its colour number for attribute, so those names also
// serve SetForeground and SetBackground, which take a colour number.
#pragma once

#include <cstdint>

namespace screens::palette {

// On black, by colour.
inline constexpr uint8_t kBlack = 0x00;
inline constexpr uint8_t kGreen = 0x02;
inline constexpr uint8_t kBrown = 0x06;
inline constexpr uint8_t kGrey = 0x07;  // the normal text, and the card face's background
inline constexpr uint8_t kDarkGrey = 0x08;
inline constexpr uint8_t kLightGreen = 0x0A;
inline constexpr uint8_t kLightCyan = 0x0B;
inline constexpr uint8_t kLightRed = 0x0C;
inline constexpr uint8_t kYellow = 0x0E;
inline constexpr uint8_t kWhite = 0x0F;

// On a colour.
inline constexpr uint8_t kGreyOnBlue = 0x17;
inline constexpr uint8_t kYellowOnBlue = 0x1E;
inline constexpr uint8_t kWhiteOnBlue = 0x1F;
inline constexpr uint8_t kBlackOnGrey = 0x70;

// The game's cursor mark: white on black with the blink bit, which is not sent.
inline constexpr uint8_t kCursor = 0x8F;

}  // namespace screens::palette
