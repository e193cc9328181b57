#include "door/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/command_line_cases.h"

namespace {

using door::Encoding;
using door::Options;
using door::OptionsError;
using door::parse_options;

// Every field that was set, in a fixed order, so a table row states the whole expected result.
std::string summary(const Options& o) {
  std::ostringstream out;
  if (o.help) out << "help ";
  if (o.local) out << "local ";
  if (o.stdio) out << "stdio ";
  if (o.socket_fd) out << "socket=" << *o.socket_fd << " ";
  if (o.node) out << "node=" << *o.node << " ";
  if (o.dropfile) out << "dropfile=" << *o.dropfile << " ";
  if (o.data_dir) out << "data=" << *o.data_dir << " ";
  if (o.encoding) out << (*o.encoding == Encoding::Utf8 ? "utf8 " : "cp437 ");
  if (o.detect_charset) out << "charset=auto ";
  if (o.telnet_server) out << "telnet ";
  if (o.no_echo) out << "no-echo ";
  if (o.full_redraw) out << "full-redraw ";
  if (o.serve) out << "serve=" << o.serve->host << "|" << o.serve->port << " ";
  if (o.inetd) out << "inetd ";
  if (o.max_callers != 10) out << "max-callers=" << o.max_callers << " ";
  if (o.time_limit_minutes) out << "time-limit=" << *o.time_limit_minutes << " ";
  if (o.rlogin) out << "rlogin ";
  if (o.ssh) out << "ssh=" << o.ssh->host << "|" << o.ssh->port << " ";
  if (o.ssh_inetd) out << "ssh-inetd ";
  if (o.log_file) out << "log=" << *o.log_file << " ";
  if (o.web) out << "web=" << o.web->host << "|" << o.web->port << " ";
  if (o.tls_cert) out << "cert=" << *o.tls_cert << " key=" << *o.tls_key << " ";
  std::string text = out.str();
  if (!text.empty()) text.pop_back();
  return text;
}

using test_support::CommandLineCase;

// The door's switches alone, with no program's switches beside them.
auto parse_door_switches(const std::vector<std::string>& args) { return parse_options(args); }

TEST(Options, AcceptsEveryFormOfEverySwitch) {
  const CommandLineCase cases[] = {
      {{}, ""},
      {{"-D", "door32.sys"}, "dropfile=door32.sys"},
      {{"-Ddoor32.sys"}, "dropfile=door32.sys"},
      {{"-d=door32.sys"}, "dropfile=door32.sys"},
      {{"--dropfile=door32.sys"}, "dropfile=door32.sys"},
      {{"--DROPFILE", "door32.sys"}, "dropfile=door32.sys"},
      {{"-dropfile", "door32.sys"}, "dropfile=door32.sys"},
      {{"/D", "door32.sys"}, "dropfile=door32.sys"},
      {{"/d:door32.sys"}, "dropfile=door32.sys"},
      {{"door32.sys"}, "dropfile=door32.sys"},
      // Boards hand over absolute paths: they must not read as "/d" or "/s" switches.
      {{"/sbbs/node1/door32.sys"}, "dropfile=/sbbs/node1/door32.sys"},
      {{"/data"}, "dropfile=/data"},
      {{"-D", "/sbbs/node1/"}, "dropfile=/sbbs/node1/"},
      {{"--", "-odd name"}, "dropfile=-odd name"},
      {{"-N", "5"}, "node=5"},
      {{"-n5"}, "node=5"},
      {{"/N5"}, "node=5"},
      {{"/n", "9999"}, "node=9999"},
      {{"--node=1"}, "node=1"},
      {{"-Node", "12"}, "node=12"},
      {{"-S", "7"}, "socket=7"},
      {{"/s7"}, "socket=7"},
      {{"--socket", "0"}, "socket=0"},
      {{"-L"}, "local"},
      {{"/l"}, "local"},
      {{"--LOCAL"}, "local"},
      {{"-X"}, "stdio"},
      {{"/x"}, "stdio"},
      {{"--stdio"}, "stdio"},
      {{"--telnet"}, "telnet"},
      {{"--no-echo"}, "no-echo"},
      {{"--Full-Redraw"}, "full-redraw"},
      {{"--utf8"}, "utf8"},
      {{"--cp437", "--cp437"}, "cp437"},
      {{"--charset", "auto"}, "charset=auto"},
      {{"--charset=AUTO", "--charset", "auto"}, "charset=auto"},
      {{"--charset", "utf8"}, "utf8"},
      {{"--charset=UTF-8", "--utf8"}, "utf8"},
      {{"--charset", "cp437"}, "cp437"},
      {{"--data", "/var/lib/pinvale"}, "data=/var/lib/pinvale"},
      {{"--data=games"}, "data=games"},
      {{"--log", "/var/log/pinvale.log"}, "log=/var/log/pinvale.log"},
      {{"--LOG=pinvale.log"}, "log=pinvale.log"},
      {{"-N", "2", "-N", "3"}, "node=3"},
      {{"--serve", "2323"}, "serve=|2323"},
      {{"--serve=0.0.0.0:23", "--max-callers", "4"}, "serve=0.0.0.0|23 max-callers=4"},
      {{"--serve", "[::1]:65535", "--time-limit", "30"}, "serve=::1|65535 time-limit=30"},
      {{"--serve", "localhost:0"}, "serve=localhost|0"},
      {{"--ssh", "2222", "--serve", "23", "--max-callers", "2"},
       "serve=|23 max-callers=2 ssh=|2222"},
      {{"--ssh=127.0.0.1:0", "--time-limit", "5"}, "time-limit=5 ssh=127.0.0.1|0"},
      {{"--ssh-inetd", "--data", "d"}, "data=d ssh-inetd"},
      {{"--inetd", "--data", "d", "--time-limit=1440"}, "data=d inetd time-limit=1440"},
      {{"--serve", "513", "--rlogin"}, "serve=|513 rlogin"},
      {{"--rlogin", "--inetd"}, "inetd rlogin"},
      // Plain HTTP listens on loopback alone unless the sysop names the address.
      {{"--web", "8080"}, "web=127.0.0.1|8080"},
      {{"--web", "0.0.0.0:8080", "--max-callers", "3"}, "max-callers=3 web=0.0.0.0|8080"},
      {{"--web=8443", "--tls-cert", "c.pem", "--tls-key=k.pem"}, "web=|8443 cert=c.pem key=k.pem"},
      {{"-L", "-N", "2", "--utf8", "--data", "d", "-D", "x/door32.sys"},
       "local node=2 dropfile=x/door32.sys data=d utf8"},
      // Help wins over everything after it, so "/?" always shows the usage.
      {{"/?"}, "help"},
      {{"-?"}, "help"},
      {{"-h"}, "help"},
      {{"-H"}, "help"},
      {{"/h"}, "help"},
      {{"--help"}, "help"},
      {{"--HELP", "--bogus"}, "help"},
      {{"-N", "5", "/?"}, "help"},
  };
  test_support::expect_accepted<Options>(cases, parse_door_switches, summary);
}

TEST(Options, RejectsBadSwitchesWithOneClearLine) {
  const CommandLineCase cases[] = {
      {{"--bogus"}, "unknown switch \"--bogus\""},
      {{"--bogus=1"}, "unknown switch \"--bogus=1\""},
      {{"-Q"}, "unknown switch \"-Q\""},
      {{"/Q"}, "unknown switch \"/Q\""},
      {{"-Lx"}, "unknown switch \"-Lx\""},
      {{"-"}, "unknown switch \"-\""},
      {{"-N"}, "-N needs a node number from 1 to 9999"},
      {{"--node"}, "--node needs a node number from 1 to 9999"},
      {{"-S"}, "-S needs a descriptor number"},
      {{"-D"}, "-D needs a path"},
      {{"--data"}, "--data needs a directory"},
      {{"--log"}, "--log needs a path"},
      {{"--log="}, "--log: the file name is empty"},
      {{"-N", "abc"}, "-N: \"abc\" is not a number"},
      {{"-N", "5x"}, "-N: \"5x\" is not a number"},
      {{"/n", ""}, "/n: \"\" is not a number"},
      {{"-N", "0"}, "-N: node \"0\" is not within 1 to 9999"},
      {{"-N", "10000"}, "-N: node \"10000\" is not within 1 to 9999"},
      {{"--node=-3"}, "--node: node \"-3\" is not within 1 to 9999"},
      {{"-S=-1"}, "-S: \"-1\" is not a valid descriptor"},
      {{"-S", "-1"}, "-S needs a descriptor number, not \"-1\""},
      {{"-S", "seven"}, "-S: \"seven\" is not a number"},
      {{"-S", "99999999999999999999999"}, "-S: \"99999999999999999999999\" is not a number"},
      {{"-S", "4294967296"}, "-S: \"4294967296\" is not a valid descriptor"},
      {{"--local=yes"}, "--local takes no value"},
      {{"-D", ""}, "the drop file path is empty"},
      {{"--data="}, "--data: the directory is empty"},
      {{"/home/bbs/my", "node/door32.sys"},
       "more than one drop file given (\"/home/bbs/my\" and \"node/door32.sys\"); quote a path "
       "that holds spaces"},
      {{"-D", "a", "b"},
       "more than one drop file given (\"a\" and \"b\"); quote a path that "
       "holds spaces"},
      {{"--utf8", "--cp437"}, "--utf8 and --cp437 cannot be used together"},
      {{"--charset", "utf8", "--cp437"}, "--utf8 and --cp437 cannot be used together"},
      {{"--charset", "auto", "--cp437"}, "--charset auto cannot be used with a fixed set"},
      {{"--utf8", "--charset=auto"}, "--charset auto cannot be used with a fixed set"},
      {{"--charset", "latin1"},
       "--charset: \"latin1\" is not a character set (auto, cp437 or utf8)"},
      {{"--charset"}, "--charset needs auto, cp437 or utf8"},
      {{"--serve"}, "--serve needs a port, or an address and a port"},
      {{"--serve", "telnet"}, "--serve: \"telnet\" is not PORT, ADDRESS:PORT or [IPV6]:PORT"},
      {{"--serve", "65536"}, "--serve: \"65536\" is not PORT, ADDRESS:PORT or [IPV6]:PORT"},
      {{"--serve", "::1:23"}, "--serve: \"::1:23\" is not PORT, ADDRESS:PORT or [IPV6]:PORT"},
      {{"--serve", ":23"}, "--serve: \":23\" is not PORT, ADDRESS:PORT or [IPV6]:PORT"},
      {{"--serve", "[::1]23"}, "--serve: \"[::1]23\" is not PORT, ADDRESS:PORT or [IPV6]:PORT"},
      {{"--serve", "23", "--inetd"},
       "--serve or --ssh, --web, --inetd and --ssh-inetd cannot be used together"},
      {{"--serve", "23", "-D", "door32.sys"},
       "--serve takes no drop file, -L, -X or -S: callers sign in with accounts"},
      {{"--inetd", "-L"},
       "--inetd takes no drop file, -L, -X or -S: callers sign in with accounts"},
      {{"--inetd", "--max-callers", "3"}, "--max-callers goes with --serve, --ssh or --web"},
      {{"--web", "80", "--serve", "23"},
       "--serve or --ssh, --web, --inetd and --ssh-inetd cannot be used together"},
      {{"--web", "80", "-L"},
       "--web takes no drop file, -L, -X or -S: callers sign in with accounts"},
      {{"--web", "80", "--rlogin"}, "--rlogin goes with --serve or --inetd"},
      {{"--web", "www"}, "--web: \"www\" is not PORT, ADDRESS:PORT or [IPV6]:PORT"},
      {{"--tls-cert", "c.pem", "--tls-key", "k.pem"}, "--tls-cert and --tls-key go with --web"},
      {{"--web", "443", "--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
      {{"--web", "443", "--tls-key", ""}, "--tls-key: the file name is empty"},
      {{"--ssh", "22a"}, "--ssh: \"22a\" is not PORT, ADDRESS:PORT or [IPV6]:PORT"},
      {{"--ssh", "22", "--inetd"},
       "--serve or --ssh, --web, --inetd and --ssh-inetd cannot be used together"},
      {{"--inetd", "--ssh-inetd"},
       "--serve or --ssh, --web, --inetd and --ssh-inetd cannot be used together"},
      {{"--ssh-inetd", "--max-callers", "2"}, "--max-callers goes with --serve, --ssh or --web"},
      {{"--ssh", "22", "-X"},
       "--ssh takes no drop file, -L, -X or -S: callers sign in with accounts"},
      {{"--ssh", "22", "--rlogin"},
       "--rlogin and --ssh cannot be used together: boards send callers over RLogin"},
      {{"--serve", "23", "--max-callers", "0"}, "--max-callers: \"0\" is not within 1 to 1000"},
      {{"--time-limit", "30"},
       "--time-limit goes with --serve or --inetd (a board's drop file gives the time)"},
      {{"--inetd", "--time-limit", "1441"}, "--time-limit: \"1441\" is not within 1 to 1440"},
      {{"--inetd", "--time-limit", "soon"}, "--time-limit: \"soon\" is not a number"},
      {{"--rlogin"}, "--rlogin goes with --serve or --inetd"},
  };
  test_support::expect_refused<Options>(cases, parse_door_switches, summary);
}

TEST(Options, UsageListsEverySwitchOnLinesThatFitTheScreen) {
  const std::string usage = door::usage_text("pinvale");
  EXPECT_EQ(usage.rfind("Usage: pinvale ", 0), 0u) << usage;
  // The door's own switches only: the program's commands are the program's to list.
  for (const char* program : {"league", "verify", "password", "add-board"}) {
    EXPECT_EQ(usage.find(program), std::string::npos) << program << " in\n" << usage;
  }
  for (const char* name : {"-D, --dropfile PATH",
                           "-N, --node N",
                           "-S, --socket FD",
                           "-L, --local",
                           "-X, --stdio",
                           "--telnet",
                           "--charset SET",
                           "--utf8",
                           "--cp437",
                           "--no-echo",
                           "--full-redraw",
                           "--data DIR",
                           "--log FILE",
                           "--serve [ADDR:]PORT",
                           "--inetd",
                           "--max-callers N",
                           "--time-limit MINUTES",
                           "--rlogin",
                           "--ssh [ADDR:]PORT",
                           "--ssh-inetd",
                           "-H, --help",
                           "/?"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name << " missing from\n" << usage;
  }
  std::istringstream lines(usage);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_LE(line.size(), 79u) << line;
    // Each switch line carries its explanation on the same line.
    if (line.rfind("  -", 0) == 0) {
      EXPECT_NE(line.find("  ", 8), std::string::npos) << line;
    }
  }
}

}  // namespace
