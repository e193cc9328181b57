// The command line a board (or a sysop) starts the door with. Pure parsing: no file is read.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "door/listen_address.h"
#include "door/types.h"

namespace door {

enum class Maintenance { None, RebuildRecords, WriteBulletin, Verify, Repair, ExportJson };

// The sysop's commands on the password files (app/account_commands.h).
enum class AccountCommand { None, ResetPassword, AddBoard };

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
  bool full_redraw = false;             // --full-redraw: no shadow screen
  Maintenance maintenance = Maintenance::None;
  bool html = false;                    // with --write-bulletin
  std::optional<std::string> log_file;  // --log FILE: the sysop log (relative: in the data dir)
  std::optional<std::string> contact;   // --contact TEXT: the sysop contact line of the about page
  // No board in front: callers sign in with accounts.
  std::optional<ListenAddress> serve;     // --serve [ADDR:]PORT: listen, one door process a caller
  bool inetd = false;                     // --inetd: one caller on standard input (inetd, systemd)
  int max_callers = 10;                   // --max-callers N, with --serve
  std::optional<int> time_limit_minutes;  // --time-limit MINUTES a call, with --serve/--inetd
  bool rlogin = false;  // --rlogin, with --serve/--inetd: boards send callers over RLogin
  AccountCommand account_command = AccountCommand::None;
  std::string account_name;  // --reset-password NAME, --add-board TAG
};

struct OptionsError {
  std::string message;  // one line, for stderr, followed by the usage
};

// Switches are case-insensitive and take "-x", "/x" and "--long" forms. Returns the options or
// an error (an unknown switch, a missing or bad argument).
std::variant<Options, OptionsError> parse_options(const std::vector<std::string>& args);

// The usage text printed for --help (stdout, exit 0) and after an error (stderr, exit 2).
std::string usage_text(const std::string& program);

}  // namespace door
