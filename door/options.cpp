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

#include "base/text.h"
#include "door/console_text.h"

namespace door {
namespace {

// Turns the argument list into an Options or into one error message, stopping at the first problem
// it meets. parse_options builds a Parser, whose run takes the arguments in order: classify finds
// the table entry and any attached value, run fetches a missing value from the next argument, and
// apply stores the result. Tests of which server modes and switches fit together wait until the
// arguments are used up, so their order does not matter there. The usage text is put together from
// the same Switch rows, which is why a switch is described once, beside its id, letter and name.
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
  Web,
  TlsCert,
  TlsKey,
  Ssh,
  SshInetd,
  Help,
};

// The node row of kSwitches spells this limit out in its texts, so a change here must be made
// there too.
constexpr int kMaxNode = 9999;
// Like the limit below, this must fit an int, since set_count narrows the checked value to one.
constexpr long long kMaxCallers = 1000;
constexpr long long kMaxTimeLimitMinutes = 24 * 60;

// Switch carries its id as a plain int because the program's switches use the same type with
// numbers of their own.
constexpr int id(SwitchId which) { return static_cast<int>(which); }

// The door's own switches, in the order the usage lists them.
constexpr Switch kSwitches[] = {
    {id(SwitchId::Dropfile), 'd', "dropfile", "PATH",
     "drop file or its directory (PATH alone works too)", "a path"},
    {id(SwitchId::Node), 'n', "node", "N", "node number, 1 to 9999 (overrides the drop file)",
     "a node number from 1 to 9999"},
    {id(SwitchId::Socket), 's', "socket", "FD", "caller's inherited socket (overrides drop file)",
     "a descriptor number"},
    {id(SwitchId::Local), 'l', "local", "", "play on this console, with no board"},
    {id(SwitchId::Stdio), 'x', "stdio", "", "the caller is on standard input and output"},
    {id(SwitchId::Telnet), 0, "telnet", "", "no board in front: negotiate telnet ECHO and SGA"},
    {id(SwitchId::Charset), 0, "charset", "SET", "auto (ask the terminal), cp437 (default), utf8",
     "auto, cp437 or utf8"},
    {id(SwitchId::Utf8), 0, "utf8", "", "send UTF-8 to the caller (--charset utf8)"},
    {id(SwitchId::Cp437), 0, "cp437", "", "send CP437 to the caller (--charset cp437)"},
    {id(SwitchId::NoEcho), 0, "no-echo", "", "the host echoes typing already; do not echo it"},
    {id(SwitchId::FullRedraw), 0, "full-redraw", "", "send screens in full, not only what changed"},
    {id(SwitchId::Data), 0, "data", "DIR", "keep the game's data files in DIR", "a directory"},
    {id(SwitchId::Log), 0, "log", "FILE", "sysop log: a line per session and saved game", "a path"},
    {id(SwitchId::Serve), 0, "serve", "[ADDR:]PORT", "no board: listen for telnet callers",
     "a port, or an address and a port"},
    {id(SwitchId::Inetd), 0, "inetd", "", "no board: one caller on standard input (inetd)"},
    {id(SwitchId::MaxCallers), 0, "max-callers", "N",
     "with --serve/--ssh/--web: callers at once (10)", "a number"},
    {id(SwitchId::TimeLimit), 0, "time-limit", "MINUTES", "no board: minutes a call (60)",
     "a number"},
    {id(SwitchId::Rlogin), 0, "rlogin", "", "with --serve/--inetd: boards call over RLogin"},
    {id(SwitchId::Web), 0, "web", "[ADDR:]PORT", "no board: play in a web browser (HTTP here)",
     "a port, or an address and a port"},
    {id(SwitchId::TlsCert), 0, "tls-cert", "FILE", "with --web: HTTPS with this certificate (PEM)",
     "a path"},
    {id(SwitchId::TlsKey), 0, "tls-key", "FILE", "with --web: the certificate's private key (PEM)",
     "a path"},
    {id(SwitchId::Ssh), 0, "ssh", "[ADDR:]PORT", "no board: listen for SSH callers",
     "a port, or an address and a port"},
    {id(SwitchId::SshInetd), 0, "ssh-inetd", "", "no board: one SSH caller on standard input"},
    {id(SwitchId::Help), 'h', "help", "", "show this help (also /? and -?)"},
};

// An entry of the whole table, and whose it is.
struct Entry {
  // Not owned: points into kSwitches or the program's own list, which must stay in place while the
  // table is used.
  const Switch* sw;
  // Needed because a program's id may equal one of SwitchId's numbers; without it that switch
  // would be taken for the door's.
  bool door;  // one of kSwitches, else the program's
};

// The door's switches followed by the program's: the one table the parser looks names up in.
std::vector<Entry> switch_table(const ProgramSwitches* program) {
  std::vector<Entry> table;
  // The door's rows go in first and lookups return the first match, so a program switch that
  // reuses a door name or letter is not found by it.
  for (const Switch& s : kSwitches) table.push_back(Entry{&s, true});
  if (program != nullptr) {
    for (const Switch& s : program->switches()) table.push_back(Entry{&s, false});
  }
  return table;
}

using Table = std::span<const Entry>;

const Entry* find_long(Table table, std::string_view name) {
  // Only the typed name is lowered, so a long_name in the table must be lower case to be found at
  // all. The match is on the whole name: "--LOCAL" is found, "--loc" is not.
  const std::string key = base::lower_ascii(name);
  for (const Entry& e : table) {
    if (e.sw->long_name == key) return &e;
  }
  return nullptr;
}

const Entry* find_letter(Table table, char letter) {
  const char key = base::lower_ascii(letter);
  // '?' has no row of its own; this is what makes "/?" and "-?" work.
  if (key == '?') return find_long(table, "help");
  for (const Entry& e : table) {
    // Letter 0 marks a switch that has only a long name.
    if (e.sw->letter != 0 && e.sw->letter == key) return &e;
  }
  return nullptr;
}

// Takes null as "no", so classify can pass on a failed lookup untested.
bool is_door(const Entry* e, SwitchId which) {
  return e != nullptr && e->door && e->sw->id == id(which);
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    // isdigit is undefined for negative values, which a plain char above 127 may be; hence the
    // cast.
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
  // Also refuses a lone sign and a second one: "+-5" arrives here as "-5".
  if (!all_digits(text)) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    // Tested before multiplying, so that value * 10 + 9 always fits and signed overflow cannot
    // happen. The last few numbers below LLONG_MAX are refused as well, far above every limit
    // checked here except on their way to the same refusal.
    if (value > (LLONG_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// An argument quoted in a message, its control bytes shown as \xNN.
std::string in_quotes(std::string_view text) { return quoted_for_console(text); }

// One switch as the caller typed it, split into the switch and its value (when attached).
struct Token {
  const Entry* entry = nullptr;
  std::string spelled;               // the switch as typed, for messages ("/n", "--node")
  // No value and an empty one differ: "--data=" holds an empty string, so run does not take the
  // next argument for it, and apply then refuses it.
  std::optional<std::string> value;  // "=value", ":value" or "-Dvalue" forms
  bool is_path = false;              // a bare argument: the drop file
};

// Splits one argument. Returns nullopt for an unknown switch.
std::optional<Token> classify(Table table, const std::string& arg) {
  Token token;
  // The bare "--" never gets this far as a switch: run handles it first.
  if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
    const std::size_t eq = arg.find('=');
    // The name ends before the '=': in "--node=5" eq is 6, so 4 characters are taken from position
    // 2. With no '=' it runs to the end.
    const std::string_view name =
        std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    token.entry = find_long(table, name);
    token.spelled = "--" + base::lower_ascii(name);
    if (eq != std::string::npos) token.value = arg.substr(eq + 1);
    if (token.entry == nullptr) return std::nullopt;
    return token;
  }
  if (arg.size() >= 2 && arg[0] == '-') {
    // "-local" and "-node=5" read as their long forms; everything else is a letter.
    const std::size_t eq = arg.find('=');
    // Same cut with one dash: in "-node=5" eq is 5, which leaves the 4 characters of "node".
    const std::string_view word =
        std::string_view(arg).substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
    // A single character is left to the letter lookup below. For longer words the long name wins:
    // "-data" is --data, not -d with the value "ata", while "-dfoo" names no switch and falls
    // through to -d with "foo".
    if (word.size() > 1) {
      if (const Entry* e = find_long(table, word)) {
        token.entry = e;
        token.spelled = "--" + std::string(e->sw->long_name);
        if (eq != std::string::npos) token.value = arg.substr(eq + 1);
        return token;
      }
    }
  }
  // A '/' argument is a switch only when it cannot be a path: "/x", "/N5", "/D:path".
  // Synchronet and the like hand over absolute drop-file paths, which must stay paths.
  bool is_short = arg.size() >= 2 && arg[0] == '-';
  if (!is_short && arg.size() >= 2 && arg[0] == '/') {
    const Entry* e = find_letter(table, arg[1]);
    const std::string_view rest = std::string_view(arg).substr(2);
    // With the door's switches, "/data/door32.sys" stays a path because 'a' follows the d, and
    // "/home/x" because -h takes no value. "/n5" is a node, but "/n5/door.sys" is a path since its
    // rest is not all digits. A slash and one character is always a switch, so an unknown one is
    // an error and not a path.
    is_short = rest.empty() ||
               (e != nullptr && !e->sw->value_name.empty() && (rest[0] == ':' || rest[0] == '=')) ||
               ((is_door(e, SwitchId::Node) || is_door(e, SwitchId::Socket)) && all_digits(rest));
  }
  if (!is_short) {
    token.is_path = true;
    token.value = arg;
    return token;
  }
  token.entry = find_letter(table, arg[1]);
  // Keeps the typed mark and case, so a message says "/N" to someone who typed "/N".
  token.spelled = std::string(1, arg[0]) + arg[1];
  if (token.entry == nullptr) return std::nullopt;
  std::string rest = arg.substr(2);
  if (!rest.empty()) {
    if (token.entry->sw->value_name.empty()) return std::nullopt;  // "-Lx" is no switch we know
    // One separator is dropped, so "-n5", "-n=5" and "-n:5" all give "5"; "-d=" gives an empty
    // value.
    if (rest[0] == '=' || rest[0] == ':') rest.erase(0, 1);
    token.value = rest;
  }
  return token;
}

// Serves one run: options_ fills up as switches are applied. The helpers that can fail return
// false after leaving their message in error_, and run hands that message back.
class Parser {
 public:
  // program may be null; the table then holds the door's switches alone, and no entry can lead to
  // program_.
  explicit Parser(ProgramSwitches* program) : program_(program), table_(switch_table(program)) {}

  std::variant<Options, OptionsError> run(const std::vector<std::string>& args) {
    bool only_paths = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (!only_paths && arg == "--") {
        // From here on even "-x.sys" is a drop file path.
        only_paths = true;
        continue;
      }
      // classify would take a lone dash for a path, being too short for a switch, and it would
      // become the drop file.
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
      const Switch& sw = *token->entry->sw;
      // Help wins over whatever follows it and over a value attached to it, and goes back in fresh
      // Options, so earlier switches leave no trace there. An error in an earlier argument has
      // already been returned by then.
      if (is_door(token->entry, SwitchId::Help)) {
        Options help;
        help.help = true;
        return help;
      }
      if (sw.value_name.empty()) {
        // Reached by long forms such as "--local=1"; classify has already refused "-Lx" as
        // unknown.
        if (token->value) return OptionsError{token->spelled + " takes no value"};
      } else if (!token->value) {
        const std::string needs = token->spelled + " needs " + std::string(sw.needs);
        if (i + 1 >= args.size()) return OptionsError{needs};
        // The value forgotten: the next argument is a switch ("--data"), not a value.
        if (args[i + 1].starts_with('-')) {
          // A value that really begins with a dash must be attached, as in "--log=-x". One that
          // begins with '/' passes, since absolute paths do.
          return OptionsError{needs + ", not " + in_quotes(args[i + 1])};
        }
        // Steps over the value, so the loop does not read it again as an argument.
        token->value = args[++i];
      }
      if (!apply(*token)) return error();
    }
    if (program_ != nullptr) {
      // The program checks its own switches once all of them have been applied; an empty string
      // means that nothing is wrong.
      std::string problem = program_->finish();
      if (!problem.empty()) return OptionsError{std::move(problem)};
    }
    // Must come after the loop: it judges combinations, and a later argument could still change
    // them.
    if (!server_mode_fits()) return error();
    return options_;
  }

 private:
  OptionsError error() const { return OptionsError{error_}; }

  // Returns false so that a setter can record its message and give up in one statement.
  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  bool set_dropfile(const std::string& path) {
    if (path.empty()) return fail("the drop file path is empty");
    // The same path given twice is accepted. An unquoted "my bbs/door.sys" arrives as two
    // different paths and ends here, which is why the message speaks of quotes.
    if (options_.dropfile && *options_.dropfile != path) {
      return fail("more than one drop file given (" + in_quotes(*options_.dropfile) + " and " +
                  in_quotes(path) + "); quote a path that holds spaces");
    }
    options_.dropfile = path;
    return true;
  }

  bool set_encoding(Encoding encoding) {
    // Together with the test in set_charset this keeps detect_charset and encoding from both being
    // set, whichever came first. Repeating the same choice is allowed.
    if (options_.detect_charset) return fail("--charset auto cannot be used with a fixed set");
    if (options_.encoding && *options_.encoding != encoding) {
      return fail("--utf8 and --cp437 cannot be used together");
    }
    options_.encoding = encoding;
    return true;
  }

  bool set_charset(const Token& token) {
    // The value can be read without a test: run lets no switch that takes one through without it.
    const std::string set = base::lower_ascii(*token.value);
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
    const bool server = is_server_mode(options_);
    // --serve and --ssh count as one way because they may listen side by side: "--serve 23 --ssh
    // 22" gives 1 and passes, while --serve with --web gives 2.
    const int ways = ((options_.serve || options_.ssh) ? 1 : 0) + (options_.web ? 1 : 0) +
                     (options_.inetd ? 1 : 0) + (options_.ssh_inetd ? 1 : 0);
    if (ways > 1) {
      return fail("--serve or --ssh, --web, --inetd and --ssh-inetd cannot be used together");
    }
    // socket_fd is tested for being given, not for its number, so "-S 0" is refused too.
    if (server && (options_.dropfile || options_.local || options_.stdio || options_.socket_fd)) {
      const char* mode = options_.serve       ? "--serve"
                         : options_.ssh       ? "--ssh"
                         : options_.web       ? "--web"
                         : options_.ssh_inetd ? "--ssh-inetd"
                                              : "--inetd";
      return fail(std::string(mode) +
                  " takes no drop file, -L, -X or -S: callers sign in with accounts");
    }
    // max_callers is a plain int, whose value cannot tell whether the switch was given; the flag
    // can.
    if (max_callers_given_ && !listening_server(options_)) {
      return fail("--max-callers goes with --serve, --ssh or --web");
    }
    if (options_.rlogin && (options_.ssh || options_.ssh_inetd)) {
      return fail("--rlogin and --ssh cannot be used together: boards send callers over RLogin");
    }
    if (options_.rlogin && (!server || options_.web)) {
      return fail("--rlogin goes with --serve or --inetd");
    }
    if ((options_.tls_cert || options_.tls_key) && !options_.web) {
      return fail("--tls-cert and --tls-key go with --web");
    }
    // Compares whether each was given, so one without the other is refused and neither is fine.
    if (options_.tls_cert.has_value() != options_.tls_key.has_value()) {
      return fail("--tls-cert and --tls-key go together");
    }
    // Plain HTTP carries passwords in the clear: only this machine's callers (or a reverse
    // proxy on it) unless the sysop names the address to listen on.
    if (options_.web && !options_.tls_cert && options_.web->host.empty()) {
      // The one place where this check changes the options. A host that was given stays as it is,
      // and so does an empty one when there is a certificate.
      options_.web->host = "127.0.0.1";
    }
    if (options_.time_limit_minutes && !server) {
      return fail("--time-limit goes with --serve or --inetd (a board's drop file gives the time)");
    }
    return true;
  }

  bool set_listen_address(const Token& token, std::optional<ListenAddress>& out) {
    // A repeated switch replaces the earlier address; text that does not parse leaves out empty,
    // and the error ends the run.
    out = parse_listen_address(*token.value);
    if (out) return true;
    return fail(token.spelled + ": " + in_quotes(*token.value) +
                " is not PORT, ADDRESS:PORT or [IPV6]:PORT");
  }

  // Checks the name only; the file is not opened here.
  bool set_file(const Token& token, std::optional<std::string>& out) {
    if (token.value->empty()) return fail(token.spelled + ": the file name is empty");
    out = *token.value;
    return true;
  }

  // For counts that start at 1, so "--max-callers=0" is an error. out changes only on success, and
  // the cast is exact while high fits an int.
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

  bool set_number(const Token& token, long long low, long long high, std::optional<int>& out) {
    const std::string& text = *token.value;
    const std::optional<long long> value = parse_integer(text);
    if (!value) return fail(token.spelled + ": " + in_quotes(text) + " is not a number");
    if (*value < low || *value > high) {
      // Node and Socket are the two switches that come here, and anything but Socket gets the node
      // wording; a third switch would need a message of its own.
      if (is_door(token.entry, SwitchId::Socket)) {
        return fail(token.spelled + ": " + in_quotes(text) + " is not a valid descriptor");
      }
      return fail(token.spelled + ": node " + in_quotes(text) + " is not within 1 to " +
                  std::to_string(kMaxNode));
    }
    out = static_cast<int>(*value);
    return true;
  }

  bool apply(const Token& token) {
    // Both strings outlive the call, so a reference is enough; a switch without a value sees the
    // empty one.
    const std::string& value = token.value ? *token.value : empty_;
    // Must come before the cast to SwitchId, as the program's ids follow its own numbering.
    // program_ is not null here, since the entry came from its list.
    if (!token.entry->door) {
      std::string problem = program_->apply(*token.entry->sw, token.spelled, value);
      if (!problem.empty()) return fail(std::move(problem));
      return true;
    }
    switch (static_cast<SwitchId>(token.entry->sw->id)) {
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
        // Goes through the same setter as --charset, so the two spellings are checked against each
        // other.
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
        return set_listen_address(token, options_.serve);
      case SwitchId::Web:
        return set_listen_address(token, options_.web);
      case SwitchId::TlsCert:
        return set_file(token, options_.tls_cert);
      case SwitchId::TlsKey:
        return set_file(token, options_.tls_key);
      case SwitchId::Ssh:
        return set_listen_address(token, options_.ssh);
      case SwitchId::SshInetd:
        options_.ssh_inetd = true;
        return true;
      case SwitchId::Inetd:
        options_.inetd = true;
        return true;
      case SwitchId::MaxCallers:
        max_callers_given_ = true;
        return set_count(token, kMaxCallers, options_.max_callers);
      case SwitchId::TimeLimit: {
        // The option is an optional while set_count fills a plain int, so the number passes
        // through a local and is stored only once it is valid.
        int minutes = 0;
        if (!set_count(token, kMaxTimeLimitMinutes, minutes)) return false;
        options_.time_limit_minutes = minutes;
        return true;
      }
      case SwitchId::Rlogin:
        options_.rlogin = true;
        return true;
      case SwitchId::Help:
        // Not reached from run, which returns as soon as it meets the help switch.
        break;
    }
    return true;
  }

  ProgramSwitches* program_;
  // Tokens hold pointers to these entries, so the vector must not grow or move during a run; const
  // keeps it so.
  const std::vector<Entry> table_;
  Options options_;
  std::string error_;
  const std::string empty_;
  bool max_callers_given_ = false;
};

}  // namespace

// The span views the constant table, so it stays valid for the whole program.
std::span<const Switch> door_switches() { return kSwitches; }

// Tells the modes that open a port from those with one caller on standard input; it decides where
// --max-callers is allowed.
bool listening_server(const Options& options) {
  return options.serve || options.ssh || options.web;
}

// OpenDoor returns without a session when this is true. --inetd is left out because OpenDoor opens
// that caller's session itself.
bool program_answers_caller(const Options& options) {
  return listening_server(options) || options.ssh_inetd;
}

std::variant<Options, OptionsError> parse_options(const std::vector<std::string>& args,
                                                  ProgramSwitches* program) {
  return Parser(program).run(args);
}

namespace {

// The usage lists each switch on one line: its forms, then from this column what it does (after
// two blanks when its forms run past the column).
constexpr std::size_t kWhatColumn = 29;

std::string usage_row(const Switch& s) {
  std::string left = "  ";
  // Letters are stored in lower case and shown in upper case. Four blanks stand in for "-N, ", so
  // the long names line up either way.
  left += s.letter != 0 ? std::string("-") + base::upper_ascii(s.letter) + ", " : "    ";
  left += "--" + std::string(s.long_name);
  if (!s.value_name.empty()) left += " " + std::string(s.value_name);
  // Pads and never cuts: "  -N, --node N" is 14 characters and grows to 29, while forms of 28
  // would grow to 30 to keep the two blanks.
  left.resize(std::max(left.size() + 2, kWhatColumn), ' ');
  return left + std::string(s.what) + "\n";
}

}  // namespace

std::string usage_text(const std::string& program, const ProgramSwitches* extra) {
  std::string text = "Usage: " + program + " [switches] [DROPFILE]\n\n";
  const std::span<const Switch> added =
      extra != nullptr ? extra->switches() : std::span<const Switch>();
  // The program's entries go after the door's switch they name, or at the end.
  const auto add_listed_after = [&](std::string_view door_name) {
    // Several program switches that name the same door switch keep their own order.
    for (const Switch& p : added) {
      if (p.listed_after == door_name) text += usage_row(p);
    }
  };
  for (const Switch& s : kSwitches) {
    text += usage_row(s);
    add_listed_after(s.long_name);
  }
  for (const Switch& p : added) {
    // Picks the rows whose listed_after matches no door switch, an empty one included. The loop
    // above has not printed these, so each program switch is listed exactly once.
    if (std::none_of(std::begin(kSwitches), std::end(kSwitches),
                     [&](const Switch& s) { return s.long_name == p.listed_after; })) {
      text += usage_row(p);
    }
  }
  text +=
      "\nSwitches are case-insensitive; -X and /X are the same. Drop files: DOOR32.SYS,\n"
      "DOOR.SYS, DORINFOx.DEF, DOORDROP.INI, BBSDEV.DRP (also named by the environment\n"
      "variables DOORDROP_INI and BBSDEV_DRP).\n";
  return text;
}

}  // namespace door
