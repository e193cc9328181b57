// Shared by the drop-file parsers: the file split into numbered lines, and field readers that
// turn a missing or bad line into a DropFileError naming the file and the line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/dropfile.h"

namespace door::dropfile_detail {

// Thrown by the field readers and caught in parse_drop_text, which returns it as its result.
struct ParseFailure {
  DropFileError error;
};

// A decimal integer with an optional sign; values beyond +-10^15 saturate there, so "unlimited"
// times of any length still read as large. nullopt when the text is not an integer.
std::optional<int64_t> parse_integer(std::string_view text);
int64_t clamp_time_left(int64_t seconds);
int64_t minutes_to_seconds(int64_t minutes);

class DropLines {
 public:
  // Cuts the text at the first Ctrl-Z, splits it at LF, drops a CR before each LF and the
  // blanks at the end of each line.
  DropLines(std::string file, std::string_view text);

  const std::string& file() const { return file_; }
  int count() const { return static_cast<int>(lines_.size()); }
  bool has(int number) const { return number >= 1 && number <= count(); }
  // Line `number` (from 1), trimmed, even when missing (then empty). For sniffing only.
  std::string_view peek(int number) const;

  // Line `number`, trimmed. Fails when the file is shorter ("the WHAT line is missing") or
  // the line holds a NUL byte (binary data, not a drop file).
  std::string_view line(int number, std::string_view what) const;
  // The line as an integer; fails when it is not one.
  int64_t number(int number, std::string_view what) const;
  // The line as a node number (1 to kMaxDropNode).
  int node(int number) const;

  [[noreturn]] void fail(int number, std::string message) const;

 private:
  std::string file_;
  std::vector<std::string_view> lines_;
};

DropData parse_door32(const DropLines& lines);
DropData parse_door_sys(const DropLines& lines);
DropData parse_dorinfo(const DropLines& lines, int node);
DropData parse_ini(const DropLines& lines, DropFormat format);

}  // namespace door::dropfile_detail
