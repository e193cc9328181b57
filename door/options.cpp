// The command line: a table of switches (the door's, then the program's), one pass over the
// arguments, and the usage text made from the same table so the two cannot disagree.
#include "door/options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "door/console_text.h"

namespace door {
namespace {

// The program's switches share the id Program and are told apart by Switch::program. A new door
// switch needs an id here, a row in kSwitches and a case in Parser::apply.
enum class SwitchId {
  Dropfile,
  Node,
  Socket,
  Local,
  Stdio,
  Telnet,
  Charset,
  Utf8,
  Cp437,
  NoEcho,
  FullRedraw,
  Data,
  Log,
  Serve,
  Inetd,
  MaxCallers,
  TimeLimit,
  Rlogin,
  Help,
  Program,  // one of the program's switches
};

// One row of the table. The views own nothing and program points into the range given by
// ProgramSwitches::switches(), so that range must stay in place while the row is in use.
struct Switch {
  SwitchId id;
  char letter;                             // the short form's letter (lower case), 0 when none
  std::string_view long_name;              // without the leading "--"
  std::string_view value_name;             // empty for switches that take no value
  std::string_view what;                   // one line for the usage text
  const ProgramSwitch* program = nullptr;  // with SwitchId::Program: which of the program's
};

// Lookups compare a lowercased key with these names as they stand, so they must be in lower case.
// An empty value_name is what makes a switch refuse a value, and the order of rows is the order of
// the usage text.
constexpr Switch kSwitches[] = {
    {SwitchId::Dropfile, 'd', "dropfile", "PATH",
     "drop file or its directory (PATH alone works too)"},
    {SwitchId::Node, 'n', "node", "N", "node number, 1 to 9999 (overrides the drop file)"},
    {SwitchId::Socket, 's', "socket", "FD", "caller's inherited socket (overrides drop file)"},
    {SwitchId::Local, 'l', "local", "", "play on this console, with no board"},
    {SwitchId::Stdio, 'x', "stdio", "", "the caller is on standard input and output"},
    {SwitchId::Telnet, 0, "telnet", "", "no board in front: negotiate telnet ECHO and SGA"},
    {SwitchId::Charset, 0, "charset", "SET", "auto (ask the terminal), cp437 (default), utf8"},
    {SwitchId::Utf8, 0, "utf8", "", "send UTF-8 to the caller (--charset utf8)"},
    {SwitchId::Cp437, 0, "cp437", "", "send CP437 to the caller (--charset cp437)"},
    {SwitchId::NoEcho, 0, "no-echo", "", "the host echoes typing already; do not echo it"},
    {SwitchId::FullRedraw, 0, "full-redraw", "", "send screens in full, not only what changed"},
    {SwitchId::Data, 0, "data", "DIR", "keep the game's data files in DIR"},
    {SwitchId::Log, 0, "log", "FILE", "sysop log: a line per session and saved game"},
    {SwitchId::Serve, 0, "serve", "[ADDR:]PORT", "no board: listen for telnet callers"},
    {SwitchId::Inetd, 0, "inetd", "", "no board: one caller on standard input (inetd)"},
    {SwitchId::MaxCallers, 0, "max-callers", "N", "with --serve: callers at once (10)"},
    {SwitchId::TimeLimit, 0, "time-limit", "MINUTES", "no board: minutes a call (60)"},
    {SwitchId::Rlogin, 0, "rlogin", "", "with --serve/--inetd: boards call over RLogin"},
    {SwitchId::Help, 'h', "help", "", "show this help (also /? and -?)"},
};

// The usage row for --node spells this limit out as text, so the two have to change together.
constexpr int kMaxNode = 9999;
constexpr long long kMaxCallers = 1000;
constexpr long long kMaxTimeLimitMinutes = 24 * 60;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The door's switches followed by the program's (which take no letter).
std::vector<Switch> switch_table(const ProgramSwitches* program) {
  // The door's rows come first, so a program switch with the same long name would never be found.
  std::vector<Switch> table(std::begin(kSwitches), std::end(kSwitches));
  if (program != nullptr) {
    for (const ProgramSwitch& p : program->switches()) {
      table.push_back(Switch{SwitchId::Program, 0, p.long_name, p.value_name, p.what, &p});
    }
  }
  return table;
}

using Table = std::span<const Switch>;

const Switch* find_long(Table table, std::string_view name) {
  const std::string key = lower(name);
  for (const Switch& s : table) {
    if (s.long_name == key) return &s;
  }
  return nullptr;
}

const Switch* find_letter(Table table, char letter) {
  const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  if (key == '?') return find_long(table, "help");
  for (const Switch& s : table) {
    if (s.letter != 0 && s.letter == key) return &s;
  }
  return nullptr;
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A decimal integer with an optional sign; nullopt when the text is not one or does not fit.
std::optional<long long> parse_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (!all_digits(text)) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    // Tested before the multiplication so that it cannot overflow: the largest value let through
    // is 922337203685477579, and ten times that plus 9 is still below LLONG_MAX. A few numbers
    // near the limit are refused as well, far beyond the ranges used here.
    if (value > (LLONG_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// An argument quoted in a message, its control bytes shown as \xNN.
std::string in_quotes(std::string_view text) { return quoted_for_console(text); }

// One switch as the caller typed it, split into the switch and its value (when attached).
struct Token {
  const Switch* sw = nullptr;
  std::string spelled;               // the switch as typed, for messages ("/n", "--node")
  std::optional<std::string> value;  // "=value", ":value" or "-Dvalue" forms
  bool is_path = false;              // a bare argument: the drop file
};

// Splits one argument. Returns nullopt for an unknown switch.
std::optional<Token> classify(Table table, const std::string& arg) {
  // "--name" is tried first, then "-name" as a long form; after that the argument is either a path
  // or a letter, perhaps with its value attached. A switch whose value is not attached leaves here
  // without one, and run takes it from the next argument.
  Token token;
  if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
    // Only '=' splits a long form. For "--node=5" it is at index 6, so the name is the 4
    // characters from index 2. With "--node=" the value is present but empty, and the next
    // argument is not taken in its place.
    const std::size_t eq = arg.find('=');
    const std::string_view name =
        std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    token.sw = find_long(table, name);
    token.spelled = "--" + lower(name);
    if (eq != std::string::npos) token.value = arg.substr(eq + 1);
    if (token.sw == nullptr) return std::nullopt;
    return token;
  }
  if (arg.size() >= 2 && arg[0] == '-') {
    // "-local" and "-node=5" read as their long forms; everything else is a letter.
    const std::size_t eq = arg.find('=');
    const std::string_view word =
        std::string_view(arg).substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
    // A single character is left to the letters, so "-d=x" is handled below. A longer word counts
    // only if it is a full name: "-data" means --data, while "-Dgames" matches none and becomes -D
    // with the value "games".
    if (word.size() > 1) {
      if (const Switch* s = find_long(table, word)) {
        token.sw = s;
        token.spelled = "--" + std::string(s->long_name);
        if (eq != std::string::npos) token.value = arg.substr(eq + 1);
        return token;
      }
    }
  }
  // A '/' argument is a switch only when it cannot be a path: "/x", "/N5", "/D:path".
  // Synchronet and the like hand over absolute drop-file paths, which must stay paths.
  bool is_short = arg.size() >= 2 && arg[0] == '-';
  if (!is_short && arg.size() >= 2 && arg[0] == '/') {
    const Switch* s = find_letter(table, arg[1]);
    const std::string_view rest = std::string_view(arg).substr(2);
    // "/x" alone is a switch even when the letter is unknown, which then gives an error. Longer
    // text needs a separator after a letter that takes a value, or digits after N or S.
    // "/home/door" stays a path because 'h' takes no value, and "/data/x" because 'a' follows the
    // 'd' instead of ':' or '='.
    is_short = rest.empty() ||
               (s != nullptr && !s->value_name.empty() && (rest[0] == ':' || rest[0] == '=')) ||
               (s != nullptr && (s->id == SwitchId::Node || s->id == SwitchId::Socket) &&
                all_digits(rest));
  }
  if (!is_short) {
    token.is_path = true;
    token.value = arg;
    return token;
  }
  token.sw = find_letter(table, arg[1]);
  token.spelled = std::string(1, arg[0]) + arg[1];
  if (token.sw == nullptr) return std::nullopt;
  std::string rest = arg.substr(2);
  if (!rest.empty()) {
    if (token.sw->value_name.empty()) return std::nullopt;  // "-Lx" is no switch we know
    // One separator is dropped, so "-N5", "-N=5" and "-N:5" all give "5". "-N:" gives an empty
    // value, which still counts as given.
    if (rest[0] == '=' || rest[0] == ':') rest.erase(0, 1);
    token.value = rest;
  }
  return token;
}

// Called for a value switch that ends the command line without its value. The default covers
// --dropfile and --log; a new switch that wants something other than a path needs its own case.
std::string needs_text(const Token& token) {
  switch (token.sw->id) {
    case SwitchId::Node:
      return token.spelled + " needs a node number from 1 to " + std::to_string(kMaxNode);
    case SwitchId::Socket:
      return token.spelled + " needs a descriptor number";
    case SwitchId::Data:
      return token.spelled + " needs a directory";
    case SwitchId::Charset:
      return token.spelled + " needs auto, cp437 or utf8";
    case SwitchId::Serve:
      return token.spelled + " needs a port, or an address and a port";
    case SwitchId::MaxCallers:
    case SwitchId::TimeLimit:
      return token.spelled + " needs a number";
    case SwitchId::Program:
      return token.spelled + " needs " + std::string(token.sw->program->needs);
    default:
      return token.spelled + " needs a path";
  }
}

// Holds the state of one parse. The setters return false after storing their message in error_,
// and run turns that into the result at once, so the first problem in argument order is the one
// reported.
class Parser {
 public:
  explicit Parser(ProgramSwitches* program) : program_(program), table_(switch_table(program)) {}

  std::variant<Options, OptionsError> run(const std::vector<std::string>& args) {
    bool only_paths = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      // Everything after the first "--" is a path, even text that begins with '-' or a second
      // "--".
      if (!only_paths && arg == "--") {
        only_paths = true;
        continue;
      }
      // classify would take a lone "-" for a drop file path, so it is refused first.
      if (!only_paths && arg == "-") return OptionsError{"unknown switch \"-\""};
      std::optional<Token> token;
      if (only_paths) {
        token = Token{nullptr, "", arg, true};
      } else {
        token = classify(table_, arg);
      }
      if (!token) return OptionsError{"unknown switch " + in_quotes(arg)};
      if (token->is_path) {
        if (!set_dropfile(*token->value)) return error();
        continue;
      }
      // Help wins over whatever follows it and skips finish and the server checks, but an error
      // earlier on the line has already returned. The fresh Options drops the switches read so
      // far.
      if (token->sw->id == SwitchId::Help) {
        Options help;
        help.help = true;
        return help;
      }
      if (token->sw->value_name.empty()) {
        if (token->value) return OptionsError{token->spelled + " takes no value"};
      } else if (!token->value) {
        if (i + 1 >= args.size()) return OptionsError{needs_text(*token)};
        // The next argument is taken whatever it looks like: in "-D -L" the text "-L" becomes the
        // drop file path. Advancing i keeps it from being read again as a switch.
        token->value = args[++i];
      }
      if (!apply(*token)) return error();
    }
    // Lets the program check its switches once all of them are read; an empty string means no
    // objection. finish is not reached after --help or an earlier error.
    if (program_ != nullptr) {
      std::string problem = program_->finish();
      if (!problem.empty()) return OptionsError{std::move(problem)};
    }
    if (!server_mode_fits()) return error();
    return options_;
  }

 private:
  OptionsError error() const { return OptionsError{error_}; }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool set_dropfile(const std::string& path) {
    if (path.empty()) return fail("the drop file path is empty");
    // Naming the same path twice is allowed, once with -D and once bare for example. The
    // comparison is by text, so two spellings of one file count as two. An unquoted path with a
    // space arrives as two arguments, hence the hint in the message.
    if (options_.dropfile && *options_.dropfile != path) {
      return fail("more than one drop file given (" + in_quotes(*options_.dropfile) + " and " +
                  in_quotes(path) + "); quote a path that holds spaces");
    }
    options_.dropfile = path;
    return true;
  }

  bool set_encoding(Encoding encoding) {
    // This and the matching test in set_charset refuse the mix in either order. Asking for the
    // same set twice, as in "--utf8 --charset utf8", passes.
    if (options_.detect_charset) return fail("--charset auto cannot be used with a fixed set");
    if (options_.encoding && *options_.encoding != encoding) {
      return fail("--utf8 and --cp437 cannot be used together");
    }
    options_.encoding = encoding;
    return true;
  }

  bool set_charset(const Token& token) {
    const std::string set = lower(*token.value);
    if (set == "utf8" || set == "utf-8") return set_encoding(Encoding::Utf8);
    if (set == "cp437") return set_encoding(Encoding::Cp437);
    if (set != "auto") {
      return fail(token.spelled + ": " + in_quotes(*token.value) +
                  " is not a character set (auto, cp437 or utf8)");
    }
    if (options_.encoding) return fail("--charset auto cannot be used with a fixed set");
    options_.detect_charset = true;
    return true;
  }

  // The server modes stand in for a board: no drop file, no other connection, and their own
  // switches only with them.
  bool server_mode_fits() {
    const bool server = options_.serve || options_.inetd;
    if (options_.serve && options_.inetd)
      return fail("--serve and --inetd cannot be used together");
    if (server && (options_.dropfile || options_.local || options_.stdio || options_.socket_fd)) {
      return fail(std::string(options_.serve ? "--serve" : "--inetd") +
                  " takes no drop file, -L, -X or -S: callers sign in with accounts");
    }
    // Options::max_callers is a plain number and cannot show whether the switch was typed, so a
    // separate flag records it.
    if (max_callers_given_ && !options_.serve) return fail("--max-callers goes with --serve");
    if (options_.rlogin && !server) return fail("--rlogin goes with --serve or --inetd");
    if (options_.time_limit_minutes && !server) {
      return fail("--time-limit goes with --serve or --inetd (a board's drop file gives the time)");
    }
    return true;
  }

  // high must fit an int, since the range check is what makes the cast lossless. out is written
  // only on success.
  bool set_count(const Token& token, long long high, int& out) {
    const std::string& text = *token.value;
    const std::optional<long long> value = parse_integer(text);
    if (!value) return fail(token.spelled + ": " + in_quotes(text) + " is not a number");
    if (*value < 1 || *value > high) {
      return fail(token.spelled + ": " + in_quotes(text) + " is not within 1 to " +
                  std::to_string(high));
    }
    out = static_cast<int>(*value);
    return true;
  }

  // Serves --node and --socket, and the range messages are fixed to those two: a switch other than
  // --socket is reported as a node. Descriptor 0 is accepted, -1 is refused.
  bool set_number(const Token& token, long long low, long long high, std::optional<int>& out) {
    const std::string& text = *token.value;
    const std::optional<long long> value = parse_integer(text);
    if (!value) return fail(token.spelled + ": " + in_quotes(text) + " is not a number");
    if (*value < low || *value > high) {
      if (token.sw->id == SwitchId::Socket) {
        return fail(token.spelled + ": " + in_quotes(text) + " is not a valid descriptor");
      }
      return fail(token.spelled + ": node " + in_quotes(text) + " is not within 1 to " +
                  std::to_string(kMaxNode));
    }
    out = static_cast<int>(*value);
    return true;
  }

  bool apply(const Token& token) {
    // empty_ is a const member so that both sides of the choice are lvalues of one type and the
    // reference binds without a temporary copy.
    const std::string& value = token.value ? *token.value : empty_;
    switch (token.sw->id) {
      case SwitchId::Dropfile:
        return set_dropfile(value);
      case SwitchId::Node:
        return set_number(token, 1, kMaxNode, options_.node);
      case SwitchId::Socket:
        return set_number(token, 0, INT_MAX, options_.socket_fd);
      case SwitchId::Local:
        options_.local = true;
        return true;
      case SwitchId::Stdio:
        options_.stdio = true;
        return true;
      case SwitchId::Telnet:
        options_.telnet_server = true;
        return true;
      case SwitchId::Charset:
        return set_charset(token);
      case SwitchId::Utf8:
        return set_encoding(Encoding::Utf8);
      case SwitchId::Cp437:
        return set_encoding(Encoding::Cp437);
      case SwitchId::NoEcho:
        options_.no_echo = true;
        return true;
      case SwitchId::FullRedraw:
        options_.full_redraw = true;
        return true;
      case SwitchId::Data:
        if (value.empty()) return fail(token.spelled + ": the directory is empty");
        options_.data_dir = value;
        return true;
      case SwitchId::Log:
        if (value.empty()) return fail(token.spelled + ": the file name is empty");
        options_.log_file = value;
        return true;
      case SwitchId::Serve:
        options_.serve = parse_listen_address(value);
        if (!options_.serve) {
          return fail(token.spelled + ": " + in_quotes(value) +
                      " is not PORT, ADDRESS:PORT or [IPV6]:PORT");
        }
        return true;
      case SwitchId::Inetd:
        options_.inetd = true;
        return true;
      case SwitchId::MaxCallers:
        max_callers_given_ = true;
        return set_count(token, kMaxCallers, options_.max_callers);
      case SwitchId::TimeLimit: {
        // Goes through a local because set_count fills a plain int, while the option itself stays
        // empty when not given, so that settings_for can fall back on its default.
        int minutes = 0;
        if (!set_count(token, kMaxTimeLimitMinutes, minutes)) return false;
        options_.time_limit_minutes = minutes;
        return true;
      }
      case SwitchId::Rlogin:
        options_.rlogin = true;
        return true;
      case SwitchId::Program: {
        // program_ is not null here, since Program rows enter the table only when a program was
        // given. An empty answer means the switch was accepted.
        std::string problem = program_->apply(*token.sw->program, token.spelled, value);
        if (!problem.empty()) return fail(std::move(problem));
        return true;
      }
      case SwitchId::Help:
        break;
    }
    return true;
  }

  ProgramSwitches* program_;
  const std::vector<Switch> table_;
  Options options_;
  std::string error_;
  const std::string empty_;
  bool max_callers_given_ = false;
};

}  // namespace

std::variant<Options, OptionsError> parse_options(const std::vector<std::string>& args,
                                                  ProgramSwitches* program) {
  return Parser(program).run(args);
}

// Works in two steps: rows are collected first to learn the widest left column, then written out
// padded to it.
std::string usage_text(const std::string& program, const ProgramSwitches* extra) {
  std::string text = "Usage: " + program + " [switches] [DROPFILE]\n\n";
  std::vector<std::pair<std::string, std::string_view>> rows;
  std::size_t width = 0;
  const auto add_row = [&](char letter, std::string_view long_name, std::string_view value_name,
                           std::string_view what) {
    std::string left = "  ";
    left +=
        letter != 0 ? std::string("-") + static_cast<char>(std::toupper(letter)) + ", " : "    ";
    left += "--" + std::string(long_name);
    if (!value_name.empty()) left += " " + std::string(value_name);
    width = std::max(width, left.size());
    rows.emplace_back(std::move(left), what);
  };
  const std::span<const ProgramSwitch> added =
      extra != nullptr ? extra->switches() : std::span<const ProgramSwitch>();
  for (const Switch& s : kSwitches) {
    add_row(s.letter, s.long_name, s.value_name, s.what);
    for (const ProgramSwitch& p : added) {
      // listed_after places a program switch below a door switch by its exact long name; one that
      // names no door switch gets no row.
      if (p.listed_after == s.long_name) add_row(0, p.long_name, p.value_name, p.what);
    }
  }
  for (const auto& [left, what] : rows) {
    // With the door's rows alone width is 26, from the --time-limit row, so the 21 characters of
    // the --dropfile row get 7 spaces. As width is the maximum, the subtraction cannot wrap and at
    // least two spaces remain.
    text += left + std::string(width + 2 - left.size(), ' ') + std::string(what) + "\n";
  }
  text +=
      "\nSwitches are case-insensitive; -X and /X are the same. Drop files: DOOR32.SYS,\n"
      "DOOR.SYS, DORINFOx.DEF, DOORDROP.INI, BBSDEV.DRP (also named by the environment\n"
      "variables DOORDROP_INI and BBSDEV_DRP).\n"
      "\nLeague play across boards (see the league guide): --league-exchange,\n"
      "--league-status, --league-keygen, --league-coordinator-key KEY and\n"
      "--league-sign-roster FILE, each with --data DIR.\n";
  return text;
}

}  // namespace door
