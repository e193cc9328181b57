// Name cleaning, line splitting and field readers, and the choice of a drop file's format from
// its name or, when the name does not fit, from its content.
#include "door/dropfile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "base/text.h"
#include "door/console_text.h"
#include "door/dropfile_lines.h"

namespace door {

namespace dropfile_detail {

std::optional<int64_t> parse_integer(std::string_view text) {
  constexpr int64_t kSaturation = 1'000'000'000'000'000;
  text = base::trim_spaces_and_tabs(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(kSaturation, value * 10 + (c - '0'));
  }
  return negative ? -value : value;
}

int64_t clamp_time_left(int64_t seconds) {
  return std::clamp(seconds, kMinTimeLeftSeconds, kMaxTimeLeftSeconds);
}

int64_t minutes_to_seconds(int64_t minutes) {
  // Clamp first: a saturated "unlimited" value times 60 must not overflow.
  return clamp_time_left(std::clamp<int64_t>(minutes, -1, kMaxTimeLeftSeconds / 60) * 60);
}

DropLines::DropLines(std::string file, std::string_view text) : file_(std::move(file)) {
  // Ctrl-Z ends the file for the DOS-era writers that pad with it; a UTF-8 byte-order mark
  // left by an editor is no part of line 1.
  text = text.substr(0, text.find('\x1a'));
  if (text.substr(0, 3) == "\xef\xbb\xbf") text.remove_prefix(3);
  for (std::string_view line : base::split_lines(text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && base::is_space_or_tab(line.back())) line.remove_suffix(1);
    lines_.push_back(line);
  }
  // Blank lines at the end are padding, not fields.
  while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
}

std::string_view DropLines::peek(int number) const {
  return has(number) ? base::trim_spaces_and_tabs(lines_[number - 1]) : std::string_view();
}

void DropLines::fail(int number, std::string message) const {
  throw ParseFailure{DropFileError{file_, number, std::move(message)}};
}

std::string_view DropLines::line(int number, std::string_view what) const {
  if (!has(number)) fail(number, "the " + std::string(what) + " line is missing");
  const std::string_view text = lines_[number - 1];
  if (text.find('\0') != std::string_view::npos) {
    fail(number, "the " + std::string(what) + " line holds binary data (a NUL byte)");
  }
  return base::trim_spaces_and_tabs(text);
}

int64_t DropLines::number(int number, std::string_view what) const {
  const std::string_view text = line(number, what);
  const std::optional<int64_t> value = parse_integer(text);
  if (!value) {
    fail(number, "the " + std::string(what) + " " + quoted_for_console(text) + " is not a number");
  }
  return *value;
}

int DropLines::node(int number) const {
  const int64_t value = this->number(number, "node number");
  if (value < 1 || value > kMaxDropNode) {
    fail(number,
         "node " + std::to_string(value) + " is not within 1 to " + std::to_string(kMaxDropNode));
  }
  return static_cast<int>(value);
}

}  // namespace dropfile_detail

namespace {

using dropfile_detail::DropLines;
using dropfile_detail::ParseFailure;

enum class Kind { Unknown, Door32, DoorSys, Dorinfo, Ini };

struct NamedKind {
  Kind kind = Kind::Unknown;
  DropFormat ini_format = DropFormat::DoorDropIni;
  int dorinfo_node = 1;
};

NamedKind kind_from_name(std::string_view file_name) {
  const std::string name =
      base::upper_ascii(std::filesystem::path(std::string(file_name)).filename().string());
  NamedKind named;
  if (name == "DOOR32.SYS") {
    named.kind = Kind::Door32;
  } else if (name == "DOOR.SYS") {
    named.kind = Kind::DoorSys;
  } else if (name == "DOORDROP.INI" || name == "DROPFILE.INI") {
    named.kind = Kind::Ini;
  } else if (name == "BBSDEV.DRP") {
    named.kind = Kind::Ini;
    named.ini_format = DropFormat::BbsDevDrp;
  } else if (name.size() >= 11 && name.compare(0, 7, "DORINFO") == 0 &&
             name.compare(name.size() - 4, 4, ".DEF") == 0) {
    // DORINFOx.DEF: x is the node number; DORINFO.DEF and letters mean node 1.
    named.kind = Kind::Dorinfo;
    const std::string digits = name.substr(7, name.size() - 11);
    if (!digits.empty() && digits.size() <= 4 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      named.dorinfo_node = std::max(1, std::stoi(digits));
    }
  }
  return named;
}

// "COM1:", "COM0", "com2": DOOR.SYS's first line. A BBS called "Commodore" is not one.
bool is_com_port(std::string_view text) {
  if (base::upper_ascii(text.substr(0, 3)) != "COM") return false;
  text.remove_prefix(3);
  if (!text.empty() && text.back() == ':') text.remove_suffix(1);
  return !text.empty() && text.size() <= 3 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_ini_key(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return false;
  const std::string_view key = base::trim_spaces_and_tabs(text.substr(0, eq));
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' || c == '-';
  });
}

// What the content says it is, when it says so plainly: DOOR32.SYS opens with a single digit,
// DOOR.SYS with "COM", an INI with a [section] or KEY=value, DORINFO has a COM port on line 4
// and the time left on line 12.
Kind kind_from_content(const DropLines& lines) {
  const std::string_view first = lines.peek(1);
  if (first.size() == 1 && first[0] >= '0' && first[0] <= '9') return Kind::Door32;
  if (is_com_port(first)) return Kind::DoorSys;
  for (int n = 1; n <= lines.count(); ++n) {
    const std::string_view text = lines.peek(n);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if ((text.front() == '[' && text.back() == ']') || is_ini_key(text)) return Kind::Ini;
    break;
  }
  const std::string_view port = lines.peek(4);
  if ((is_com_port(port) || port == "0") && dropfile_detail::parse_integer(lines.peek(12))) {
    return Kind::Dorinfo;
  }
  return Kind::Unknown;
}

}  // namespace

std::string DropFileError::describe() const {
  // The path may come from the environment or the board: shown with its control bytes escaped,
  // as every text from the drop file quoted in the message is.
  std::string text = console_text(file);
  if (line > 0) text += ", line " + std::to_string(line);
  return text + ": " + message;
}

std::string clean_name(std::string_view raw) {
  std::string name;
  for (char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) continue;
    name.push_back(c);
    if (name.size() == kCleanNameLength) break;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::variant<DropData, DropFileError> parse_drop_text(std::string_view file_name,
                                                      std::string_view text) {
  const std::string file(file_name);
  if (text.size() > kMaxDropFileBytes) {
    return DropFileError{file, 0,
                         "the file is larger than " + std::to_string(kMaxDropFileBytes / 1024) +
                             " KiB; it is not a drop file"};
  }
  const DropLines lines(file, text);
  if (lines.count() == 0) return DropFileError{file, 0, "the file is empty"};

  const NamedKind named = kind_from_name(file_name);
  const Kind content = kind_from_content(lines);
  // The content wins when it plainly reads as another format than the name says: boards have
  // been known to write one format under another's name.
  Kind kind = named.kind;
  if (content != Kind::Unknown && content != Kind::Dorinfo) kind = content;
  if (kind == Kind::Unknown) kind = content;

  try {
    switch (kind) {
      case Kind::Door32:
        return dropfile_detail::parse_door32(lines);
      case Kind::DoorSys:
        return dropfile_detail::parse_door_sys(lines);
      case Kind::Dorinfo:
        return dropfile_detail::parse_dorinfo(lines, named.dorinfo_node);
      case Kind::Ini:
        return dropfile_detail::parse_ini(
            lines, named.kind == Kind::Ini ? named.ini_format : DropFormat::DoorDropIni);
      case Kind::Unknown:
        break;
    }
  } catch (const ParseFailure& failure) {
    return failure.error;
  }
  return DropFileError{file, 0,
                       "not a drop file Pinvale can read (DOOR32.SYS, DOOR.SYS, DORINFOx.DEF, "
                       "DOORDROP.INI or BBSDEV.DRP)"};
}

}  // namespace door
