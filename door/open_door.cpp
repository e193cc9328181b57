// OpenDoor and CloseDoor: from the command line to a running Door, and back.
#include "door/open_door.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>

#include "door/channel.h"
#include "door/charset_probe.h"
#include "door/console_text.h"
#include "door/fd_connection.h"
#include "door/listener.h"

namespace door {
namespace {

constexpr int kExitUsage = 2;
constexpr int64_t kDefaultTimeLimitSeconds = 60 * 60;
constexpr const char* kLocalDefaultName = "SYSOP";
constexpr int kNameLength = 40;

std::string program_from(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "pinvale";
  const std::string path = argv0;
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OpenOutcome fail(const OpenIo& io, const std::string& program, const std::string& message,
                 const Options& options = {}) {
  std::fprintf(io.err, "%s: %s\n", program.c_str(), message.c_str());
  std::fflush(io.err);
  return OpenOutcome{nullptr, kExitUsage, options};
}

// Whether --data names a directory the door can work in (one it may search); an empty optional
// when none was given or it can. The door never enters it: every file is opened by its path
// under it, so a relative drop file or log path keeps meaning what it meant where the board
// started us.
std::optional<std::string> check_data_dir(const Options& options) {
  if (!options.data_dir) return std::nullopt;
  const char* dir = options.data_dir->c_str();
  struct stat st {};
  int error = 0;
  // The first and last branch look alike but keep the errno of two different calls.
  if (::stat(dir, &st) != 0) {  // NOLINT(bugprone-branch-clone)
    error = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    error = ENOTDIR;
  } else if (::access(dir, X_OK) != 0) {
    error = errno;
  }
  if (error == 0) return std::nullopt;
  return "cannot use the data directory " + quoted_for_console(*options.data_dir) + ": " +
         std::strerror(error);
}

// The local player's name, typed on the console before anything else is shown. The screen is
// cleared first: the shell's last lines would otherwise stand around the prompt.
std::string ask_name(Door& door, const std::string& default_name) {
  door.SetAttr(0x07);
  door.ClearScreen();
  door.WriteText("Name or handle: ");
  std::string typed;
  door.ReadInput(default_name, "", 0, kNameLength, kNameLength, 0x0F, typed);
  const std::string name = clean_name(typed);
  return name.empty() ? default_name : name;
}

OpenOutcome open_session(const Options& options, const std::optional<DropData>& drop,
                         const ChannelChoice& channel, const OpenIo& io, const std::string& program,
                         CallerProtocol protocol = CallerProtocol::Telnet);

}  // namespace

DoorSession::DoorSession() = default;

DoorSession::~DoorSession() {
  door.reset();  // flushes what is left
  connection.reset();
  terminal.reset();
}

OpenOutcome OpenDoor(int argc, char** argv, ProgramSwitches* program_switches) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return OpenDoor(args, program_from(argc > 0 ? argv[0] : nullptr), OpenIo{}, program_switches);
}

OpenOutcome OpenDoor(const std::vector<std::string>& args, const std::string& program,
                     const OpenIo& io, ProgramSwitches* program_switches) {
  std::variant<Options, OptionsError> parsed = parse_options(args, program_switches);
  if (const auto* error = std::get_if<OptionsError>(&parsed)) {
    std::fprintf(io.err, "%s: %s\n\n%s", program.c_str(), error->message.c_str(),
                 usage_text(program, program_switches).c_str());
    std::fflush(io.err);
    return OpenOutcome{nullptr, kExitUsage, {}};
  }
  const Options options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(usage_text(program, program_switches).c_str(), io.out);
    std::fflush(io.out);
    return OpenOutcome{nullptr, 0, options};
  }
  if (program_switches != nullptr && program_switches->runs_without_caller()) {
    if (auto error = check_data_dir(options)) return fail(io, program, *error, options);
    return OpenOutcome{nullptr, 0, options, true};
  }

  // A relative -D path is relative to where the board started us, whatever --data says.
  // The server modes have no board in front: callers sign in instead.
  const bool server = is_server_mode(options);
  std::optional<DropData> drop;
  std::optional<std::filesystem::path> drop_path;
  if (options.dropfile) {
    drop_path = *options.dropfile;
  } else if (!server) {
    drop_path = io.env ? drop_file_from_environment(io.env) : drop_file_from_environment();
  }
  if (drop_path) {
    std::variant<DropData, DropFileError> read = read_drop_file(*drop_path, options.node);
    if (const auto* error = std::get_if<DropFileError>(&read)) {
      return fail(io, program, error->describe(), options);
    }
    drop = std::get<DropData>(read);
  } else if (!options.local && !server) {
    // Without a board's drop file nobody has said who the caller is.
    return fail(io, program,
                "no drop file: give its path (-D PATH, or DOORDROP_INI / BBSDEV_DRP in the "
                "environment), or use -L to play locally",
                options);
  }
  if (auto error = check_data_dir(options)) return fail(io, program, *error, options);

  // The listening parent is the program's to start (serve_callers); each of its callers'
  // processes comes back with open_caller_door.
  if (program_answers_caller(options)) return OpenOutcome{nullptr, 0, options, false, true};
  const StdinFacts in{io.input_fd, is_socket_fd(io.input_fd), stdin_is_caller(io.input_fd)};
  const ChannelChoice channel =
      channel_for(options, drop, in, [](int fd) { return is_connected_socket(fd); });
  return open_session(options, drop, channel, io, program);
}

OpenOutcome open_caller_door(const Options& options, int caller_fd, CallerProtocol protocol) {
  name_process_in_log_lines();  // the listener's log is every call's
  return open_session(options, std::nullopt, ChannelChoice{ChannelKind::Socket, caller_fd, {}},
                      OpenIo{}, "pinvale", protocol);
}

namespace {

OpenOutcome open_session(const Options& options, const std::optional<DropData>& drop,
                         const ChannelChoice& channel, const OpenIo& io, const std::string& program,
                         CallerProtocol protocol) {
  if (channel.kind == ChannelKind::None) return fail(io, program, channel.error, options);
  SessionSettings settings = settings_for(options, drop, channel.kind);
  if (protocol == CallerProtocol::Raw) {
    settings.config.telnet = false;
    settings.config.telnet_server = false;
  }
  settings.config.sysop_echo = [](std::string_view line) { write_error_line(line); };
  install_signal_handlers();
  auto session = std::make_unique<DoorSession>();
  session->options = options;
  session->clock = make_system_clock();
  if (channel.kind == ChannelKind::Socket) {
    session->connection = std::make_unique<FdConnection>(channel.socket_fd, channel.socket_fd,
                                                         FdConnection::Kind::Socket);
  } else {
    session->terminal = std::make_unique<RawTerminal>(io.input_fd);
    session->connection =
        std::make_unique<FdConnection>(io.input_fd, io.output_fd, FdConnection::Kind::Stream);
  }
  if (options.rlogin) {
    std::variant<RloginUser, std::string> handshake =
        read_rlogin_handshake(*session->connection, *session->clock);
    if (const auto* error = std::get_if<std::string>(&handshake)) {
      return fail(io, program, *error, options);
    }
    session->rlogin = std::get<RloginUser>(std::move(handshake));
  }
  ProbedConnection* probed = nullptr;
  if (settings.probe_charset) {
    auto wrapped = std::make_unique<ProbedConnection>(std::move(session->connection));
    probed = wrapped.get();
    session->connection = std::move(wrapped);
  }
  session->door = std::make_unique<Door>(*session->connection, *session->clock,
                                         std::move(settings.config), settings.info);
  if (probed != nullptr) detect_charset(*session->door, *probed, *session->clock);

  if (settings.local) {
    try {
      const std::string name =
          ask_name(*session->door, drop ? session->door->PlayerName() : kLocalDefaultName);
      session->door->DropInfo.Alias = name;
      session->door->DropInfo.RealName = name;
    } catch (const SessionEnded&) {
      return OpenOutcome{nullptr, 0, options};  // the console went away at the prompt
    }
  }
  return OpenOutcome{std::move(session), 0, options};
}

}  // namespace

ChannelChoice channel_for(const Options& options, const std::optional<DropData>& drop,
                          StdinFacts in, const std::function<bool(int)>& is_connected_socket) {
  if (!options.inetd) return choose_channel(options, drop, in.caller, is_connected_socket);
  // --inetd: the caller is on standard input, a socket from inetd or systemd (Accept=yes), or
  // a terminal when a sysop tries the sign-in by hand.
  if (in.socket) return ChannelChoice{ChannelKind::Socket, in.fd, {}};
  if (in.caller) return ChannelChoice{ChannelKind::Stdio, -1, {}};
  return ChannelChoice{ChannelKind::None, -1,
                       "--inetd: standard input is neither a socket nor a terminal"};
}

SessionSettings settings_for(const Options& options, const std::optional<DropData>& drop,
                             ChannelKind channel) {
  // The server modes have no board in front: callers sign in, and we speak telnet's side.
  const bool server = is_server_mode(options);
  SessionSettings s;
  s.local = channel == ChannelKind::Local;
  s.probe_charset = should_probe_charset(options, drop);
  DoorConfig& config = s.config;
  // A board on RLogin speaks no telnet; it says who calls before anything else.
  config.telnet = !options.rlogin && (channel == ChannelKind::Socket || options.telnet_server);
  config.telnet_server = options.telnet_server || (server && !options.rlogin);
  // With --rlogin a board sends each caller and takes them back afterwards.
  config.standalone = server && !options.rlogin;
  // The web page's terminal is UTF-8 (and its bytes come raw: open_caller_door's Raw).
  config.encoding = options.encoding.value_or(
      s.local || options.web ? Encoding::Utf8
                             : (drop && drop->charset ? *drop->charset : Encoding::Cp437));
  config.limits = !s.local;
  config.echo_messages_to_stderr = !s.local;
  config.echo_input = !options.no_echo;
  config.full_redraw = options.full_redraw;
  config.time_limit_seconds =
      drop ? drop->time_left_seconds
           : (options.time_limit_minutes ? int64_t{*options.time_limit_minutes} * 60
                                         : kDefaultTimeLimitSeconds);
  if (drop) s.info = TDoorDropInfo{drop->alias, drop->real_name, drop->node};
  if (options.node) s.info.Node = *options.node;
  return s;
}

namespace {

constexpr std::string_view kLogPrefix = "pinvale: ";
std::string g_log_process;  // "door process 1234: " once name_process_in_log_lines is called

// A line for the log with this process named in it (after the program's prefix, which the end
// messages do not carry).
std::string tagged_log_line(std::string_view line) {
  if (g_log_process.empty()) return std::string(line);
  if (line.substr(0, kLogPrefix.size()) == kLogPrefix) line.remove_prefix(kLogPrefix.size());
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return std::string(kLogPrefix) + g_log_process + std::string(line);
}

}  // namespace

void write_error_line(std::string_view line) { write_line_no_wait(2, tagged_log_line(line)); }

bool stderr_is_terminal() { return ::isatty(2) == 1; }

void name_process_in_log_lines() {
  g_log_process = "door process " + std::to_string(static_cast<long>(::getpid())) + ": ";
}

void CloseDoor(DoorSession& session) {
  if (session.door) {
    session.door->WriteText("\x1b[0m\x1b[?25h");
    // On the console the shell's prompt comes next: give it a line of its own below the last
    // screen rather than the middle of the menu. A board redraws its own screen after a door.
    if (session.options.local) session.door->WriteText("\x1b[25;1H\r\n");
    session.door->flush();
  }
  if (session.terminal) session.terminal->restore();
}

}  // namespace door
