// The framed header, centred lines and small text helpers shared by every page.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "screens/box_chars.h"
#include "screens/palette.h"
#include "screens/screens.h"

namespace screens {
namespace {

// The operating-system and platform texts of the build, fixed when the program is compiled.
#if defined(__linux__)
constexpr const char* kOsText = "Linux";
#elif defined(__FreeBSD__)
constexpr const char* kOsText = "FreeBSD";
#else
constexpr const char* kOsText = "Unix";
#endif
#if defined(__x86_64__)
constexpr const char* kPlatformText = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kPlatformText = "aarch64";
#elif defined(__i386__)
constexpr const char* kPlatformText = "i386";
#else
constexpr const char* kPlatformText = "unknown";
#endif

}  // namespace

void DrawHeader(door::Door& door) {
  const std::string rule(78, kDoubleHorizontal);
  door.SetAttr(palette::kWhiteOnBlue);
  door.GotoXY(1, 1);
  door.WriteText(std::string(1, kDoubleTopLeft) + rule + kDoubleTopRight);
  door.GotoXY(1, 2);
  door.WriteText(std::string(1, kDoubleVertical) + " ");
  door.SetAttr(palette::kYellowOnBlue);
  // The 32 blanks, 13 title characters and 31 blanks make 76 cells, and the two cells at each side
  // bring the row to 80, as wide as the rules. A title of another length needs other blanks.
  door.WriteText(std::string(32, ' ') + "P I N V A L E" + std::string(31, ' '));
  door.SetAttr(palette::kWhiteOnBlue);
  door.WriteText(std::string(" ") + kDoubleVertical);
  door.GotoXY(1, 3);
  door.WriteText(std::string(1, kDoubleBottomLeft) + rule + kDoubleBottomRight);
}

void CenterAt(door::Door& door, int row, uint8_t attr, std::string_view text) {
  // The length is counted in bytes, one to a cell, and an odd remainder puts the extra blank on
  // the right. The column is at least 1 only if the text is two or more shorter than the screen.
  const int column = (door::kScreenColumns - static_cast<int>(text.size())) / 2;
  door.GotoXY(column, row);
  door.SetAttr(attr);
  door.WriteText(text);
}

void draw_menu_item(door::Door& door, char hot_key, std::string_view rest) {
  door.SetAttr(palette::kLightCyan);
  door.WriteText("[");
  door.SetAttr(palette::kYellow);
  door.WriteText(std::string(1, hot_key));
  door.SetAttr(palette::kLightCyan);
  door.WriteText("]");
  door.SetAttr(palette::kWhite);
  door.WriteText(rest);
}

int Min(int a, int b) { return a < b ? a : b; }

std::string CompiledForText() {
  return std::string("Compiled for ") + kOsText + " (" + kPlatformText + ")";
}

std::string fmt(const char* format, int value) {
  char buf[64];
  // The format must take exactly one int; a result over 63 characters is cut.
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

std::string display_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    // Where char is signed, CP437 letters from 128 up would be negative and pass for control bytes
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) {
      c = '?';
    } else if (c == '|') {
      c = kThinVertical;
    }
  }
  return shown;
}

std::string name_field(std::string_view name, int width) {
  std::string field = display_name(name);
  // Padding by the full width before cutting serves short and long names alike: "Ann" at width 5
  // grows to 8 characters, then is cut to "Ann  ". The width must not be negative, as the cast
  // would make it huge.
  field.append(static_cast<std::size_t>(width), ' ');
  field.resize(static_cast<std::size_t>(width));
  return field;
}

std::vector<std::string> wrap_words(std::string_view text, int columns) {
  // With a width of 0 each word would be cut to nothing and the loop below would never advance.
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    // Only one line's worth is taken; the rest is met as a new word on the next round. At width
    // 10, a 25-letter word gives pieces of 10, 10 and 5, and the last can share its line with the
    // word after it.
    std::string_view word = text.substr(at, std::min(end - at, width));
    at += word.size();
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  // Empty or all-blank text yields one empty line, so callers can rely on at least one.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace screens
