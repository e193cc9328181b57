// The CP437 bytes the screens draw frames and marks with.
#pragma once

namespace screens {

// Names the line-drawing bytes as hex escapes, so their values do not depend on the encoding this
// source is saved in.
inline constexpr char kThinTopLeft = '\xDA';      // ┌
inline constexpr char kThinTopRight = '\xBF';     // ┐
inline constexpr char kThinBottomLeft = '\xC0';   // └
inline constexpr char kThinBottomRight = '\xD9';  // ┘
inline constexpr char kThinHorizontal = '\xC4';   // ─
inline constexpr char kThinVertical = '\xB3';     // │

inline constexpr char kDoubleTopLeft = '\xC9';      // ╔
inline constexpr char kDoubleTopRight = '\xBB';     // ╗
inline constexpr char kDoubleBottomLeft = '\xC8';   // ╚
inline constexpr char kDoubleBottomRight = '\xBC';  // ╝
inline constexpr char kDoubleHorizontal = '\xCD';   // ═
inline constexpr char kDoubleVertical = '\xBA';     // ║

// Where char is signed these constants are negative ('\xDB' is -37), so cast to unsigned char
// before comparing one with a number or indexing by it.
inline constexpr char kFullBlock = '\xDB';  // █

}  // namespace screens
