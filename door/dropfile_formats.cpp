// The four layouts: DOOR32.SYS, DOOR.SYS (GAP, 31 or 52 lines), DORINFOx.DEF and the KEY=value
// files (DOORDROP.INI and BBSDEV.DRP). Each reads only the lines it needs, so extra lines and a
// missing 52-line tail do no harm; a needed line that is missing or bad fails with its number.
#include <climits>
#include <map>
#include <string>

#include "base/text.h"
#include "door/console_text.h"
#include "door/dropfile.h"
#include "door/dropfile_lines.h"

namespace door::dropfile_detail {
namespace {

// "COM0:", "COM0" and "0" mean a local session in DOOR.SYS and DORINFO.
bool is_local_port(std::string_view text) {
  std::string port = base::upper_ascii(base::trim_spaces_and_tabs(text));
  if (port.compare(0, 3, "COM") == 0) port.erase(0, 3);
  if (!port.empty() && port.back() == ':') port.pop_back();
  return port == "0";
}

void require_a_name(const DropLines& lines, const DropData& data, int line,
                    std::string_view message) {
  if (data.alias.empty() && data.real_name.empty()) lines.fail(line, std::string(message));
}

}  // namespace

DropData parse_door32(const DropLines& lines) {
  DropData data;
  data.format = DropFormat::Door32;
  const int64_t type = lines.number(1, "comm type");
  if (type < 0 || type > 2) {
    lines.fail(1,
               "comm type " + std::to_string(type) + " is not 0 (local), 1 (serial) or 2 (telnet)");
  }
  data.comm_type = static_cast<int>(type);
  // The handle may be -1 or 0 when the board has none to give; the door checks it before use.
  const int64_t handle = lines.number(2, "comm handle");
  if (handle < INT_MIN || handle > INT_MAX) {
    lines.fail(2, "comm handle " + std::to_string(handle) + " is out of range");
  }
  data.comm_handle = static_cast<int>(handle);
  data.real_name = clean_name(lines.line(6, "real name"));
  data.alias = clean_name(lines.line(7, "alias"));
  require_a_name(lines, data, 7, "the alias and the real name are both empty");
  data.time_left_seconds = minutes_to_seconds(lines.number(9, "time left"));
  data.node = lines.node(11);
  return data;
}

DropData parse_door_sys(const DropLines& lines) {
  DropData data;
  data.format = DropFormat::DoorSys;
  // DOOR.SYS carries no socket: a COM port other than COM0 means the caller is on stdio.
  data.comm_type = is_local_port(lines.line(1, "COM port")) ? 0 : 1;
  data.node = lines.node(4);
  data.real_name = clean_name(lines.line(10, "user name"));
  // Seconds (line 18) are the finer value; line 19 has the same time in minutes.
  const std::optional<int64_t> seconds = parse_integer(lines.line(18, "time left (seconds)"));
  if (seconds) {
    data.time_left_seconds = clamp_time_left(*seconds);
  } else if (lines.has(19) && parse_integer(lines.line(19, "time left (minutes)"))) {
    data.time_left_seconds = minutes_to_seconds(*parse_integer(lines.peek(19)));
  } else {
    lines.fail(18, "the time left " + quoted_for_console(lines.peek(18)) + " is not a number");
  }
  // The 52-line form has the alias on line 36; the 31-line form only the name on line 10.
  data.alias = lines.has(36) ? clean_name(lines.line(36, "alias")) : std::string();
  if (data.alias.empty()) data.alias = data.real_name;
  require_a_name(lines, data, 10, "the user name is empty");
  return data;
}

DropData parse_dorinfo(const DropLines& lines, int node) {
  DropData data;
  data.format = DropFormat::Dorinfo;
  data.node = node;
  data.comm_type = is_local_port(lines.line(4, "COM port")) ? 0 : 1;
  // No alias field: the board splits the caller's name at the first space over lines 7 and 8.
  const std::string_view first = lines.line(7, "caller's first name");
  const std::string_view last = lines.line(8, "caller's last name");
  std::string name(first);
  if (!last.empty()) name += " " + std::string(last);
  data.alias = clean_name(name);
  data.real_name = data.alias;
  require_a_name(lines, data, 7, "the caller's name is empty");
  data.time_left_seconds = minutes_to_seconds(lines.number(12, "time left"));
  return data;
}

namespace {

struct IniEntry {
  std::string value;
  int line = 0;
};

using IniKeys = std::map<std::string, IniEntry>;

// KEY=value lines under optional [SECTION] headers; ';' and '#' start comments. A key is known
// both as written and as SECTION_KEY, so "[COMM] TYPE=" reads like "COMM_TYPE=". The first
// occurrence wins. Keys compare without regard to case.
IniKeys read_ini(const DropLines& lines) {
  IniKeys keys;
  std::string section;
  for (int n = 1; n <= lines.count(); ++n) {
    const std::string_view text = lines.line(n, "text");
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if (text.front() == '[') {
      if (text.back() != ']') lines.fail(n, "the section header has no closing \"]\"");
      section = base::upper_ascii(base::trim_spaces_and_tabs(text.substr(1, text.size() - 2)));
      continue;
    }
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) lines.fail(n, "expected KEY=value");
    const std::string key = base::upper_ascii(base::trim_spaces_and_tabs(text.substr(0, eq)));
    if (key.empty()) lines.fail(n, "the key before \"=\" is empty");
    std::string_view value = base::trim_spaces_and_tabs(text.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    keys.emplace(key, IniEntry{std::string(value), n});
    // A key of a few bytes a line of a file of a few lines: plain concatenation reads best.
    // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
    if (!section.empty()) keys.emplace(section + "_" + key, IniEntry{std::string(value), n});
  }
  return keys;
}

const IniEntry* find_key(const IniKeys& keys, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const auto it = keys.find(name);
    if (it != keys.end() && !it->second.value.empty()) return &it->second;
  }
  return nullptr;
}

int64_t ini_number(const DropLines& lines, const IniEntry& entry, const char* key) {
  const std::optional<int64_t> value = parse_integer(entry.value);
  if (!value) {
    lines.fail(entry.line,
               std::string(key) + " " + quoted_for_console(entry.value) + " is not a number");
  }
  return *value;
}

struct CommTypeName {
  const char* name;
  int type;
};

// The board's words for how the caller is connected, as DropData's DOOR32.SYS-style numbers.
constexpr CommTypeName kCommTypes[] = {
    {"0", 0}, {"LOCAL", 0},  {"1", 1},      {"SERIAL", 1}, {"STDIO", 1},
    {"2", 2}, {"SOCKET", 2}, {"TELNET", 2}, {"RLOGIN", 2},
};

}  // namespace

// BBSDEV.DRP's layout is not written down anywhere we can rely on beyond "it carries the
// caller's encoding and language"; it is read as the same KEY=value form with the DOORDROP.INI
// keys, which is what the boards that write it are known to emit.
DropData parse_ini(const DropLines& lines, DropFormat format) {
  const IniKeys keys = read_ini(lines);
  DropData data;
  data.format = format;

  const IniEntry* alias = find_key(keys, {"USER_ALIAS"});
  const IniEntry* real = find_key(keys, {"USER_NAME", "USER_REALNAME", "USER_REAL_NAME"});
  if (alias != nullptr) data.alias = clean_name(alias->value);
  if (real != nullptr) data.real_name = clean_name(real->value);
  require_a_name(lines, data, alias != nullptr ? alias->line : 0,
                 "no user name (USER_ALIAS or USER_NAME)");

  if (const IniEntry* type = find_key(keys, {"COMM_TYPE"})) {
    const std::string word = base::upper_ascii(type->value);
    bool known = false;
    for (const CommTypeName& name : kCommTypes) {
      if (word == name.name) {
        data.comm_type = name.type;
        known = true;
      }
    }
    if (!known) {
      lines.fail(type->line, "COMM_TYPE " + quoted_for_console(type->value) +
                                 " is not local, stdio, serial, socket, telnet or rlogin");
    }
  }
  if (const IniEntry* handle = find_key(keys, {"COMM_HANDLE"})) {
    const int64_t value = ini_number(lines, *handle, "COMM_HANDLE");
    if (value < INT_MIN || value > INT_MAX) {
      lines.fail(handle->line, "COMM_HANDLE " + console_text(handle->value) + " is out of range");
    }
    data.comm_handle = static_cast<int>(value);
  }
  if (const IniEntry* charset = find_key(keys, {"COMM_CHARSET"})) {
    // Only the two encodings the door can send; any other leaves the choice to the door.
    std::string name;
    for (char c : base::upper_ascii(charset->value)) {
      if (c != '-' && c != '_' && c != ' ') name.push_back(c);
    }
    if (name == "CP437" || name == "IBM437" || name == "437" || name == "IBMPC") {
      data.charset = Encoding::Cp437;
    } else if (name == "UTF8") {
      data.charset = Encoding::Utf8;
    }
  }
  if (const IniEntry* node = find_key(keys, {"SYS_NODE_NUM"})) {
    const int64_t value = ini_number(lines, *node, "SYS_NODE_NUM");
    if (value < 1 || value > kMaxDropNode) {
      lines.fail(node->line, "node " + std::to_string(value) + " is not within 1 to " +
                                 std::to_string(kMaxDropNode));
    }
    data.node = static_cast<int>(value);
  }
  if (const IniEntry* time = find_key(keys, {"TIME_LEFT"})) {
    data.time_left_seconds = clamp_time_left(ini_number(lines, *time, "TIME_LEFT"));
  }
  return data;
}

}  // namespace door::dropfile_detail
