// The whole command line as the program takes it: the door's switches and the program's own
// (maintenance, password and league commands, --html, --contact) in every form, their errors in
// the order the arguments come, and the one usage text that lists them all.
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tests/support/command_line_cases.h"

namespace {

using app::AccountCommand;
using app::LeagueCommand;
using app::Maintenance;

// Runs tables of command lines through app::parse_command_line and compares the outcome with one
// expected string: a compact text of the fields that were set, or the error message. summary()
// makes that text, with the two name tables here turning enumerators back into switch names, so an
// accepted case is just arguments and a string. Two further tests join the door's switch table and
// the program's into one and check each entry's refusals, uniqueness and usage row, so a new entry
// is covered without a new case. The last test pins the whole usage text, which has to be edited
// by hand when a switch changes.
constexpr std::pair<Maintenance, const char*> kMaintenanceNames[] = {
    {Maintenance::RebuildRecords, "rebuild-records"},
    {Maintenance::WriteBulletin, "write-bulletin"},
    {Maintenance::Verify, "verify"},
    {Maintenance::Repair, "repair"},
    {Maintenance::ExportJson, "export-json"},
};

// Names are the long switches without their dashes. A command with no row here would leave no word
// in the summary, so a new LeagueCommand needs a row before a case can tell that it was set.
constexpr std::pair<LeagueCommand, const char*> kLeagueNames[] = {
    {LeagueCommand::Keygen, "league-keygen"},
    {LeagueCommand::CoordinatorKey, "league-coordinator-key"},
    {LeagueCommand::SignRoster, "league-sign-roster"},
    {LeagueCommand::Exchange, "league-exchange"},
    {LeagueCommand::Status, "league-status"},
};

// The program's fields that were set, and the door's few that the cases touch.
std::string summary(const app::CommandLine& line) {
  // The pieces come out in the order of the code below, not in the order of the arguments: "--html
  // --write-bulletin" and "--write-bulletin --html" both give "write-bulletin html". Expected
  // strings in the cases have to follow this order, with data, node and dropfile last.
  std::ostringstream out;
  const app::AppOptions& o = line.app;
  // The field holds a single value, so at most one name is printed, and a line with no maintenance
  // command prints none.
  for (const auto& [command, name] : kMaintenanceNames) {
    if (o.maintenance == command) out << name << " ";
  }
  if (o.html) out << "html ";
  // Presence is tested, not content: "--contact=" sets an empty text and still shows as
  // "contact=".
  if (o.contact) out << "contact=" << *o.contact << " ";
  // Both account commands keep their argument in account_name, so the command decides which word
  // is printed before it.
  if (o.account_command == AccountCommand::ResetPassword) {
    out << "reset-password=" << o.account_name << " ";
  }
  if (o.account_command == AccountCommand::AddBoard) {
    out << "add-board=" << o.account_name << " ";
  }
  for (const auto& [command, name] : kLeagueNames) {
    if (o.league_command == command) out << name << " ";
  }
  // Unlike the contact, the league argument is a plain string where empty means there is none, so
  // an argument given as empty text would not show in the summary.
  if (!o.league_argument.empty()) out << "argument=" << o.league_argument << " ";
  if (line.door.data_dir) out << "data=" << *line.door.data_dir << " ";
  if (line.door.node) out << "node=" << *line.door.node << " ";
  if (line.door.dropfile) out << "dropfile=" << *line.door.dropfile << " ";
  std::string text = out.str();
  // Each piece ends in a space and the last one is dropped here. The test for empty is needed
  // because pop_back on an empty string is undefined, and a line that sets none of these fields
  // does give an empty text.
  if (!text.empty()) text.pop_back();
  return text;
}

using Case = test_support::CommandLineCase;

// Switch names are matched without regard to case, after one dash or two, with the value after '='
// or in the next argument. The same command given twice is accepted, and for a repeated value the
// last one stands: Ann then Bob gives Bob.
TEST(CommandLine, TakesTheProgramsSwitchesInEveryLongForm) {
  // Only the switch name loses its case; the value is kept as typed, so "00FF" stays "00FF" and
  // does not become "00ff".
  const Case cases[] = {
      {{"--contact", "Mail the sysop |0Eon node 2"}, "contact=Mail the sysop |0Eon node 2"},
      {{"--contact="}, "contact="},
      {{"--CONTACT=x"}, "contact=x"},
      {{"-contact", "x"}, "contact=x"},
      {{"--rebuild-records"}, "rebuild-records"},
      {{"--Write-Bulletin"}, "write-bulletin"},
      {{"--write-bulletin", "--html"}, "write-bulletin html"},
      {{"--html", "--write-bulletin"}, "write-bulletin html"},
      {{"-verify"}, "verify"},
      {{"--verify", "--verify"}, "verify"},
      {{"--repair", "--data", "/bbs/pinvale"}, "repair data=/bbs/pinvale"},
      {{"--export-json"}, "export-json"},
      {{"--reset-password", "Ann Lee"}, "reset-password=Ann Lee"},
      {{"--reset-password=Ann"}, "reset-password=Ann"},
      {{"--add-board", "mybbs"}, "add-board=mybbs"},
      // A name that starts with '-' is given after '=', never taken from the next argument.
      {{"--reset-password=-Ann"}, "reset-password=-Ann"},
      {{"--add-board=-bbs-"}, "add-board=-bbs-"},
      {{"--contact=-- the sysop, node 1"}, "contact=-- the sysop, node 1"},
      {{"--data=-d", "-D=-x"}, "data=-d dropfile=-x"},
      {{"--league-sign-roster=--roster"}, "league-sign-roster argument=--roster"},
      {{"--reset-password", "Ann", "--reset-password", "Bob"}, "reset-password=Bob"},
      // The league commands take --data in every form, as every other command does.
      {{"--data=d", "--league-status"}, "league-status data=d"},
      {{"--league-status", "--data", "d"}, "league-status data=d"},
      {{"-data", "d", "--LEAGUE-EXCHANGE"}, "league-exchange data=d"},
      {{"--league-keygen"}, "league-keygen"},
      {{"--league-coordinator-key", "00ff"}, "league-coordinator-key argument=00ff"},
      {{"--league-coordinator-key=00FF"}, "league-coordinator-key argument=00FF"},
      {{"-League-Sign-Roster", "roster.txt", "--data=d"},
       "league-sign-roster argument=roster.txt data=d"},
      {{"--league-exchange", "--league-exchange"}, "league-exchange"},
      {{"-N", "3", "--contact", "c", "door32.sys"}, "contact=c node=3 dropfile=door32.sys"},
      // Not a switch of anyone's: a path like any other.
      {{"/verify"}, "dropfile=/verify"},
  };
  // The parser returns a variant of a parsed line or a door::OptionsError. The template argument
  // names the alternative that counts as accepted, and summary turns it into the text to compare.
  test_support::expect_accepted<app::CommandLine>(cases, app::parse_command_line, summary);
}

// Faults of one argument, and clashes between two commands, are told as soon as the parser meets
// them. Rules about the line as a whole, such as --html without --write-bulletin, can only be
// judged after the last argument, since the missing switch might still come.
TEST(CommandLine, RefusesWithOneLineAndTheFirstProblemInArgumentOrder) {
  // Messages repeat the switch as it was typed, "-N" or "/D" and not the long name. A value left
  // out and a value given empty are told apart: "--reset-password" alone needs a name, while an
  // empty name after it asks for the caller's name. Two maintenance commands, two league commands
  // and a mixed pair each have their own wording, with the pair named in the order given.
  const Case cases[] = {
      {{"--contact"}, "--contact needs a text"},
      {{"--contact", "\x1b[2Jgotcha"}, "--contact: the text holds control characters"},
      {{"--verify", "--repair"}, "only one maintenance command at a time (--verify and --repair)"},
      {{"--html"}, "--html goes with --write-bulletin"},
      {{"--html", "--verify"}, "--html goes with --write-bulletin"},
      {{"--verify=yes"}, "--verify takes no value"},
      {{"--reset-password", ""}, "--reset-password: give the caller's name"},
      {{"--reset-password"}, "--reset-password needs a name"},
      {{"--add-board"}, "--add-board needs a board tag"},
      {{"--add-board", "a\x01"}, "--add-board: give the board's tag"},
      // The value forgotten: the next switch is no value, whoever's switch wants one.
      {{"--add-board", "--data", "d1"}, "--add-board needs a board tag, not \"--data\""},
      {{"--reset-password", "-Ann"}, "--reset-password needs a name, not \"-Ann\""},
      {{"--contact", "--verify"}, "--contact needs a text, not \"--verify\""},
      {{"--data", "--verify"}, "--data needs a directory, not \"--verify\""},
      {{"-N", "-5"}, "-N needs a node number from 1 to 9999, not \"-5\""},
      {{"/D", "-L"}, "/D needs a path, not \"-L\""},
      {{"--log", "-"}, "--log needs a path, not \"-\""},
      {{"--league-sign-roster", "--"}, "--league-sign-roster needs a roster file, not \"--\""},
      {{"--league-coordinator-key"}, "--league-coordinator-key needs a key"},
      {{"--league-sign-roster"}, "--league-sign-roster needs a roster file"},
      {{"--league-status=now"}, "--league-status takes no value"},
      {{"--league-status", "--league-exchange"},
       "only one league command at a time (--league-status and --league-exchange)"},
      // One command of any kind at a time: the second would not run.
      {{"--verify", "--league-status"},
       "only one command at a time (--verify and --league-status)"},
      {{"--reset-password", "Ann", "--add-board", "bbs"},
       "only one command at a time (--reset-password and --add-board)"},
      {{"--league-keygen", "--repair"},
       "only one command at a time (--league-keygen and --repair)"},
      {{"--verifyx"}, "unknown switch \"--verifyx\""},
      // The first problem in the line is the one told, whichever side's switch it is.
      {{"--verify", "--repair", "-N", "0"},
       "only one maintenance command at a time (--verify and --repair)"},
      {{"-N", "0", "--verify", "--repair"}, "-N: node \"0\" is not within 1 to 9999"},
      // The program's check of the whole line comes before the door's.
      {{"--html", "--rlogin"}, "--html goes with --write-bulletin"},
  };
  // Here the second string of a case is the error message, compared in place of a summary.
  test_support::expect_refused<app::CommandLine>(cases, app::parse_command_line, summary);
}

// Every switch that takes a value, the door's and the program's, refuses the next switch as its
// value in the same words, and takes any value after '=' without asking for one.
TEST(CommandLine, EveryValueSwitchRefusesTheNextSwitchAsItsValue) {
  // A named object, because begin() and end() below come from two separate calls and must belong
  // to the same sequence.
  const app::AppSwitches program;
  std::vector<door::Switch> table(door::door_switches().begin(), door::door_switches().end());
  table.insert(table.end(), program.switches().begin(), program.switches().end());
  for (const door::Switch& s : table) {
    // An empty value_name marks a switch that takes no value, such as --html. It has no value to
    // forget, so this test has nothing to ask of it.
    if (s.value_name.empty()) continue;
    const std::string name = "--" + std::string(s.long_name);
    SCOPED_TRACE(name);
    // "--verify" is a real switch that would be accepted alone, so the error can only come from
    // the value missing before it.
    const auto forgotten = app::parse_command_line({name, "--verify"});
    // This must be ASSERT: std::get on the other alternative would throw. A failure ends the test
    // here, and the switches later in the table are not tried.
    ASSERT_TRUE(std::holds_alternative<door::OptionsError>(forgotten));
    // The table's own phrase fills the message. For --data, needs is "a directory", which gives:
    // --data needs a directory, not "--verify".
    EXPECT_EQ(std::get<door::OptionsError>(forgotten).message,
              name + " needs " + std::string(s.needs) + ", not \"--verify\"");
    // After '=' the text "--verify" is the value itself. Some switches can take it, as --data
    // would for a directory, while --node still refuses it as no number, so both outcomes are
    // allowed here.
    const auto attached = app::parse_command_line({name + "=--verify"});
    if (const auto* error = std::get_if<door::OptionsError>(&attached)) {
      // An error may find fault with the value's content, but not claim that the value is missing;
      // " needs " is the phrase the missing-value messages share.
      EXPECT_EQ(error->message.find(" needs "), std::string::npos) << error->message;
    }
  }
}

// The door's entries and the program's make one table: a name or letter given twice would
// leave one of them unreachable, and each entry must have its line in the one usage text.
TEST(CommandLine, TheOneTableNamesEachSwitchOnceAndListsEachInTheUsage) {
  const app::AppSwitches program;
  // Door entries first, then the program's, copied into one list so that a clash between the two
  // sides is found just like a clash within one.
  std::vector<door::Switch> table(door::door_switches().begin(), door::door_switches().end());
  table.insert(table.end(), program.switches().begin(), program.switches().end());
  // The set holds views, not copies of the names. The table is declared before it and is not
  // changed once the set begins to fill, so the names outlive the views.
  std::set<std::string_view> names;
  std::set<char> letters;
  const std::string usage = app::usage_text("pinvale");
  std::vector<std::string> rows;
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) {
    // At 79 characters a line fits an 80-column screen without wrapping. The limit covers the
    // heading and the closing paragraph as well as the switch rows.
    EXPECT_LE(line.size(), 79u) << line;
    rows.push_back(line);
  }
  for (const door::Switch& s : table) {
    SCOPED_TRACE(std::string(s.long_name));
    // insert() reports false in second when the name is already there, so the second of two equal
    // names fails, under the trace of its own entry.
    EXPECT_TRUE(names.insert(s.long_name).second);
    // Zero means the switch has no one-letter form. Many entries share it, so it must stay out of
    // the set or the second such entry would fail.
    if (s.letter != 0) {
      EXPECT_TRUE(letters.insert(s.letter).second);
    }
    // A missing value is told what it needs; a switch without one needs nothing.
    EXPECT_EQ(s.needs.empty(), s.value_name.empty());
    // Builds the left column as the usage prints it, for example "--data DIR", or just "--verify"
    // for a switch without a value.
    std::string forms = "--" + std::string(s.long_name);
    if (!s.value_name.empty()) forms += " " + std::string(s.value_name);
    // One row has to hold the switch, then only spaces, then exactly its description up to the end
    // of the row. For --data the form starts at 6 and is 10 long, the first character after the
    // spaces is at 29, and the row's 62 characters less the description's 33 give 29 too.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
      // The two spaces after the form stop a longer switch from matching: "--ssh" with its value
      // must not be found in the row of another switch that only begins alike. They also require a
      // gap of at least two before the description.
      const std::size_t at = row.find(forms + "  ");
      return at != std::string::npos &&
             row.find_first_not_of(' ', at + forms.size()) == row.size() - s.what.size() &&
             row.ends_with(s.what);
    })) << usage;
  }
  // listed_after places a program switch among the door's rows. It has to be the long name of a
  // door switch, since the search goes through the door's table alone; naming another of the
  // program's switches fails.
  for (const door::Switch& s : program.switches()) {
    SCOPED_TRACE(std::string(s.long_name));
    EXPECT_TRUE(std::any_of(door::door_switches().begin(), door::door_switches().end(),
                            [&](const door::Switch& d) { return d.long_name == s.listed_after; }));
  }
}

// The usage text sysops have: every switch in its place, the program's among the door's.
TEST(CommandLine, UsageTextListsEverySwitchInItsPlace) {
  // The row test above accepts rows in any order, so the order, the headings and the column widths
  // are held only by this comparison. Descriptions start at column 29, counted from zero; a form
  // too long for that, such as --league-coordinator-key KEY, is followed by two spaces instead.
  EXPECT_EQ(app::usage_text("pinvale"),
            "Usage: pinvale [switches] [DROPFILE]\n"
            "\n"
            "  -D, --dropfile PATH        drop file or its directory (PATH alone works too)\n"
            "  -N, --node N               node number, 1 to 9999 (overrides the drop file)\n"
            "  -S, --socket FD            caller's inherited socket (overrides drop file)\n"
            "  -L, --local                play on this console, with no board\n"
            "  -X, --stdio                the caller is on standard input and output\n"
            "      --telnet               no board in front: negotiate telnet ECHO and SGA\n"
            "      --charset SET          auto (ask the terminal), cp437 (default), utf8\n"
            "      --utf8                 send UTF-8 to the caller (--charset utf8)\n"
            "      --cp437                send CP437 to the caller (--charset cp437)\n"
            "      --no-echo              the host echoes typing already; do not echo it\n"
            "      --full-redraw          send screens in full, not only what changed\n"
            "      --data DIR             keep the game's data files in DIR\n"
            "      --contact TEXT         sysop contact line for the about page\n"
            "      --log FILE             sysop log: a line per session and saved game\n"
            "      --rebuild-records      rebuild the all-time records from the play log\n"
            "      --write-bulletin       write the winners bulletin\n"
            "      --html                 with --write-bulletin: write it as HTML as well\n"
            "      --verify               check the data files and report what is wrong\n"
            "      --repair               mend damaged data files, keeping what can be read\n"
            "      --export-json          write the tournament data as JSON\n"
            "      --league-keygen        league: make this board's key\n"
            "      --league-coordinator-key KEY  league: record the coordinator's key\n"
            "      --league-sign-roster FILE  league, board 1: sign the roster in FILE\n"
            "      --league-exchange      league: exchange packets now\n"
            "      --league-status        league: each board's last packet\n"
            "      --serve [ADDR:]PORT    no board: listen for telnet callers\n"
            "      --inetd                no board: one caller on standard input (inetd)\n"
            "      --max-callers N        with --serve/--ssh/--web: callers at once (10)\n"
            "      --time-limit MINUTES   no board: minutes a call (60)\n"
            "      --reset-password NAME  give a caller a new password\n"
            "      --rlogin               with --serve/--inetd: boards call over RLogin\n"
            "      --add-board TAG        let a board send callers (--rlogin)\n"
            "      --web [ADDR:]PORT      no board: play in a web browser (HTTP here)\n"
            "      --tls-cert FILE        with --web: HTTPS with this certificate (PEM)\n"
            "      --tls-key FILE         with --web: the certificate's private key (PEM)\n"
            "      --ssh [ADDR:]PORT      no board: listen for SSH callers\n"
            "      --ssh-inetd            no board: one SSH caller on standard input\n"
            "      --ssh-fingerprint      show the SSH host key's fingerprint\n"
            "      --add-ssh-key NAME     a caller signs in over SSH with the key on stdin\n"
            "  -H, --help                 show this help (also /? and -?)\n"
            "\n"
            "Switches are case-insensitive; -X and /X are the same. Drop files: DOOR32.SYS,\n"
            "DOOR.SYS, DORINFOx.DEF, DOORDROP.INI, BBSDEV.DRP (also named by the environment\n"
            "variables DOORDROP_INI and BBSDEV_DRP).\n");
}

}  // namespace
