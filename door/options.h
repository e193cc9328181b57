// The command line a board (or a sysop) starts the door with. Pure parsing: no file is read.
// One table of switches, one pass over the arguments, one usage text made from the table. The
// door's own switches are in options.cpp; the program adds its own entries to the same table
// (ProgramSwitches), which are parsed in the same forms and listed in the same usage text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "door/listen_address.h"
#include "door/types.h"

namespace door {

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
  std::optional<std::string> log_file;  // --log FILE: the sysop log (relative: in the data dir)
  // No board in front: callers sign in with accounts.
  std::optional<ListenAddress> serve;     // --serve [ADDR:]PORT: listen, one door process a caller
  bool inetd = false;                     // --inetd: one caller on standard input (inetd, systemd)
  int max_callers = 10;                   // --max-callers N, with --serve
  std::optional<int> time_limit_minutes;  // --time-limit MINUTES a call, with --serve/--inetd
  bool rlogin = false;  // --rlogin, with --serve/--inetd: boards send callers over RLogin
  // --web [ADDR:]PORT: the web front door, one process a connection. Without TLS and without an
  // address it listens on 127.0.0.1 only (host set so), as passwords would cross in the clear.
  std::optional<ListenAddress> web;
  std::optional<std::string> tls_cert;  // --tls-cert FILE, with --web (and --tls-key)
  std::optional<std::string> tls_key;   // --tls-key FILE
  std::optional<ListenAddress> ssh;     // --ssh [ADDR:]PORT: listen for SSH callers, as --serve
  bool ssh_inetd = false;  // --ssh-inetd: one SSH caller on standard input (inetd, systemd)
};

// A server mode: no board in front, callers sign in with accounts.
inline bool is_server_mode(const Options& options) {
  return options.serve || options.inetd || options.web || options.ssh || options.ssh_inetd;
}
// A parent that listens and runs a door process per caller (--serve and --ssh, alone or
// together, or --web).
bool listening_server(const Options& options);
// The program answers the caller itself before the door opens (a listening server, --ssh-inetd).
bool program_answers_caller(const Options& options);

struct OptionsError {
  std::string message;  // one line, for stderr, followed by the usage
};

// One entry of the command line's table: a switch or a command, the door's or the program's.
// Every switch is case-insensitive and has the long forms "--name" and "-name", its value after
// "=" or as the next argument; one with a letter also has "-x" and "/x". A next argument that
// starts with '-' is never taken as a value: it is the next switch and the value was forgotten.
// Any value, one that starts with '-' too, can be given after '='. A new switch is one
// entry here (in the door's table or the program's) plus what its owner makes of it.
// Its fields in the order a row of a table reads (the padding this costs is a few bytes a switch).
struct Switch {                        // NOLINT(clang-analyzer-optin.performance.Padding)
  int id = 0;                          // which of its owner's switches (the owner's own enum)
  char letter = 0;                     // the short form's letter (lower case), 0 when none
  std::string_view long_name = {};     // without the leading "--"
  std::string_view value_name = {};    // empty for a switch that takes no value
  std::string_view what = {};          // one line for the usage text
  std::string_view needs = {};         // "--NAME needs <this>" when its value is missing
  std::string_view listed_after = {};  // the program's: the usage lists it after this door switch
};

// The program's side of the command line: its switches, and what it makes of them. The parser
// calls apply in the order the switches are given, and finish once after the last argument,
// before its own checks of the whole line; the first error ends the parse.
class ProgramSwitches {
 public:
  virtual ~ProgramSwitches() = default;
  virtual std::span<const Switch> switches() const = 0;
  // One of switches() as typed (spelled: "--name"); value is empty for a switch without one.
  // Returns an error line, or an empty string.
  virtual std::string apply(const Switch& given, const std::string& spelled,
                            const std::string& value) = 0;
  virtual std::string finish() = 0;  // an error line about the whole line, or empty
  // A command of the program's own was given, which runs without a caller: OpenDoor then only
  // checks the data directory.
  virtual bool runs_without_caller() const = 0;
};

// The door's own entries of the table, in the order the usage lists them.
std::span<const Switch> door_switches();

// Switches are case-insensitive and take "-x", "/x" and "--long" forms. Returns the options or
// an error (an unknown switch, a missing or bad argument). The program's switches, when given,
// are taken too and handed to it.
std::variant<Options, OptionsError> parse_options(const std::vector<std::string>& args,
                                                  ProgramSwitches* program = nullptr);

// The usage text printed for --help (stdout, exit 0) and after an error (stderr, exit 2), with
// the program's switches when given.
std::string usage_text(const std::string& program, const ProgramSwitches* extra = nullptr);

}  // namespace door
