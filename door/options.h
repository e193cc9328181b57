// The command line a board (or a sysop) starts the door with. Pure parsing: no file is read.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "door/door.h"

namespace door {

enum class Maintenance { None, RebuildRecords, WriteBulletin, Verify, Repair, ExportJson };

struct Options {
  bool help = false;                    // /?, -?, -h, --help
  bool local = false;                   // -L, --local
  bool stdio = false;                   // -X, --stdio
  std::optional<int> socket_fd;         // -S N, --socket N
  std::optional<int> node;              // -N N, --node N
  std::optional<std::string> dropfile;  // -D PATH, --dropfile PATH, or a bare path
  std::optional<std::string> data_dir;  // --data DIR
  std::optional<Encoding> encoding;     // --utf8, --cp437, --charset utf8|cp437
  bool detect_charset = false;          // --charset auto: ask the caller's terminal
  bool telnet_server = false;           // --telnet: no board in front, we negotiate ECHO and SGA
  bool no_echo = false;                 // --no-echo
  Maintenance maintenance = Maintenance::None;
  bool html = false;                   // with --write-bulletin
  std::optional<std::string> contact;  // --contact TEXT: the sysop contact line of the about page
};

struct OptionsError {
  std::string message;  // one line, for stderr, followed by the usage
};

// Switches are case-insensitive and take "-x", "/x" and "--long" forms. Returns the options or
// an error (an unknown switch, a missing or bad argument).
std::variant<Options, OptionsError> ParseOptions(const std::vector<std::string>& args);

// The usage text printed for --help (stdout, exit 0) and after an error (stderr, exit 2).
std::string UsageText(const std::string& program);

}  // namespace door
