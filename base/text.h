// Small text helpers every layer shares: ASCII letter case, the two kinds of blank, and splitting
// a text into lines. ASCII only, whatever the locale: names and keys are compared byte for byte
// apart from the 26 letters, and CP437 letters above 127 stay as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace base {

inline char lower_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with its ASCII letters in lower (upper) case.
std::string lower_ascii(std::string_view text);
std::string upper_ascii(std::string_view text);

// The same text but for the letter case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// A blank within a line: a space or a tab (the fields of drop files and configuration lines).
inline bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }
// The C library's white space: blanks and line ends (space, tab, CR, LF, VT, FF).
inline bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The text without the spaces and tabs at either end.
std::string_view trim_spaces_and_tabs(std::string_view text);

// The lines of a text, split at each LF (the LF is no part of a line; a CR before it is, for the
// caller to keep or drop). A text ending in LF has no empty line after it, and an empty text has
// no lines. The views point into text.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace base
