// Setting up and closing the caller session: the command line, the drop file, the connection
// (local console, stdio or pty, inherited socket), the data directory, raw terminal modes and
// signals. Everything here is restored on every way out.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/channel.h"
#include "door/door.h"
#include "door/dropfile.h"
#include "door/options.h"
#include "door/rlogin.h"

namespace door {

class RawTerminal;

struct DoorSession {
  Options options;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Connection> connection;
  std::unique_ptr<Door> door;
  std::unique_ptr<RawTerminal> terminal;  // the tty's saved mode, when fd 0 is a tty
  std::optional<RloginUser> rlogin;       // with --rlogin: who the board says is calling
  DoorSession();
  ~DoorSession();  // flushes, then restores terminal modes and the socket's blocking mode
};

struct OpenOutcome {
  std::unique_ptr<DoorSession> session;  // null when the program must exit now
  int exit_code = 0;                     // when session is null: 0 after --help, 2 on errors
  Options options;                       // parsed options
  // The program's switches asked for a command of its own (ProgramSwitches::runs_without_caller)
  // and the data directory is fit for it: the program runs it now. False after --help.
  bool run_program_command = false;
  // --serve, --ssh, --ssh-inetd: the options and the data directory are fit, and the program
  // answers the caller now (a listening server through serve_callers, door/listener.h), then
  // opens the caller's door with open_caller_door.
  bool listen = false;
};

// Parses argv, reads the drop file, checks --data DIR, opens the connection. Usage and errors
// go to stderr (or stdout for --help). In local mode asks "Name or handle" (default "SYSOP").
// The program's own switches, when given, are parsed and listed with the door's; when they ask
// for a command that runs without a caller, OpenDoor checks --data DIR and returns no session.
OpenOutcome OpenDoor(int argc, char** argv, ProgramSwitches* program_switches = nullptr);

// What a listening server's caller speaks on its socket: telnet (the --serve port), or the
// caller's bytes alone (a line the program relays from another protocol, such as SSH).
enum class CallerProtocol { Telnet, Raw };

// In a caller's process of the listening server: the session on its connected socket, with
// the options OpenDoor gave (listen set). Errors go to stderr; from here on the lines for the
// sysop name this process (name_process_in_log_lines).
OpenOutcome open_caller_door(const Options& options, int caller_fd,
                             CallerProtocol protocol = CallerProtocol::Telnet);

// What OpenDoor works with, so tests can hand it a pty and capture its messages.
struct OpenIo {
  int input_fd = 0;
  int output_fd = 1;
  std::FILE* out = stdout;  // --help
  std::FILE* err = stderr;  // errors
  EnvLookup env;            // getenv when empty
};
OpenOutcome OpenDoor(const std::vector<std::string>& args, const std::string& program,
                     const OpenIo& io, ProgramSwitches* program_switches = nullptr);
// What fd 0 is, looked at once by OpenDoor and handed to the pure choices below.
struct StdinFacts {
  int fd = 0;           // the descriptor itself, which a socket session then uses
  bool socket = false;  // a socket of any kind (inetd hands the caller over as one)
  bool caller = false;  // stdin_is_caller: a tty or a connected socket
};

// The connection for every mode but --serve (whose caller comes from the listener): with
// --inetd fd 0 as a socket, else as a terminal, else an error; otherwise choose_channel.
ChannelChoice channel_for(const Options& options, const std::optional<DropData>& drop,
                          StdinFacts in, const std::function<bool(int)>& is_connected_socket);

// How the door runs a session on `channel` (not None). Pure; config.sysop_echo is left empty
// for the caller to fill in, as it writes to stderr.
struct SessionSettings {
  DoorConfig config;
  TDoorDropInfo info;          // the drop file's names and node, -N over the node
  bool local = false;          // on the console: no limits, the name asked for first
  bool probe_charset = false;  // ask the terminal which set it shows before anything else
};
SessionSettings settings_for(const Options& options, const std::optional<DropData>& drop,
                             ChannelKind channel);

// Resets colours, shows the cursor, flushes and restores the terminal.
void CloseDoor(DoorSession& session);

// One line on stderr for the sysop. It never holds the door up for more than a moment (stderr
// may be the caller's terminal, stopped), and it ends the line with CR LF while that terminal
// is still in raw mode.
void write_error_line(std::string_view line);
// Whether stderr is a terminal: then it may well be the caller's own screen (a board's pty),
// where a line written in the middle of a session would land in the game.
bool stderr_is_terminal();
// From now on the lines above and the end-of-session messages for the sysop name this process,
// "pinvale: door process 1234: ...": a --serve caller's process writes to the listener's log,
// which every call shares.
void name_process_in_log_lines();

// The real clock (CLOCK_MONOTONIC, local time of day, nanosleep).
std::unique_ptr<Clock> make_system_clock();

}  // namespace door
