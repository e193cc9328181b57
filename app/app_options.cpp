/*
 * Defines the program's own command-line switches and joins them to the door's. A table row
 * describes a switch and what it sets; door::parse_options is given an AppSwitches object, whose
 * apply turns a switch into fields of options_ while set_command lets only one command through. A
 * switch is known by its address in kAppSwitches, which leads to the row at the same index in
 * kEntries, so both arrays must keep one order. Problems are reported as text, and an empty string
 * means there is none.
 */
#include "app/app_options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace app {
namespace {

// A new switch needs a row in kEntries too, but a case in apply only when the row cannot express
// its effect, as with Contact and Html.
enum class AppSwitch {
  Contact,
  Html,
  RebuildRecords,
  WriteBulletin,
  Verify,
  Repair,
  ExportJson,
  ResetPassword,
  AddBoard,
  SshFingerprint,
  AddSshKey,
  LeagueKeygen,
  LeagueCoordinatorKey,
  LeagueSignRoster,
  LeagueExchange,
  LeagueStatus,
};

constexpr int id(AppSwitch which) { return static_cast<int>(which); }

// The kind of a command, which runs without a caller; a setting is no command.
enum class Kind { Setting, Maintenance, Password, League };

// An entry of the program's, and what it sets when it is a command.
struct Entry {
  door::Switch sw;
  // The defaults describe a plain setting, so such a row gives only its switch. Rows are filled by
  // position, which is why an account command spells out None for maintenance and league first.
  Kind kind = Kind::Setting;
  Maintenance maintenance = Maintenance::None;
  LeagueCommand league = LeagueCommand::None;
  AccountCommand account = AccountCommand::None;
  // Completes the refusal of an empty value or one with control bytes, as in ": give the board's
  // tag".
  std::string_view names = {};  // for an account command with a value: what it names
};

// Each is listed in the usage text after the door's switch it names, in this order.
constexpr Entry kEntries[] = {
    {{id(AppSwitch::Contact), 0, "contact", "TEXT", "sysop contact line for the about page",
      "a text", "data"}},
    {{id(AppSwitch::RebuildRecords), 0, "rebuild-records", "",
      "rebuild the all-time records from the play log", "", "log"},
     Kind::Maintenance,
     Maintenance::RebuildRecords},
    {{id(AppSwitch::WriteBulletin), 0, "write-bulletin", "", "write the winners bulletin", "",
      "log"},
     Kind::Maintenance,
     Maintenance::WriteBulletin},
    {{id(AppSwitch::Html), 0, "html", "", "with --write-bulletin: write it as HTML as well", "",
      "log"}},
    {{id(AppSwitch::Verify), 0, "verify", "", "check the data files and report what is wrong", "",
      "log"},
     Kind::Maintenance,
     Maintenance::Verify},
    {{id(AppSwitch::Repair), 0, "repair", "", "mend damaged data files, keeping what can be read",
      "", "log"},
     Kind::Maintenance,
     Maintenance::Repair},
    {{id(AppSwitch::ExportJson), 0, "export-json", "", "write the tournament data as JSON", "",
      "log"},
     Kind::Maintenance,
     Maintenance::ExportJson},
    {{id(AppSwitch::LeagueKeygen), 0, "league-keygen", "", "league: make this board's key", "",
      "log"},
     Kind::League,
     Maintenance::None,
     LeagueCommand::Keygen},
    {{id(AppSwitch::LeagueCoordinatorKey), 0, "league-coordinator-key", "KEY",
      "league: record the coordinator's key", "a key", "log"},
     Kind::League,
     Maintenance::None,
     LeagueCommand::CoordinatorKey},
    {{id(AppSwitch::LeagueSignRoster), 0, "league-sign-roster", "FILE",
      "league, board 1: sign the roster in FILE", "a roster file", "log"},
     Kind::League,
     Maintenance::None,
     LeagueCommand::SignRoster},
    {{id(AppSwitch::LeagueExchange), 0, "league-exchange", "", "league: exchange packets now", "",
      "log"},
     Kind::League,
     Maintenance::None,
     LeagueCommand::Exchange},
    {{id(AppSwitch::LeagueStatus), 0, "league-status", "", "league: each board's last packet", "",
      "log"},
     Kind::League,
     Maintenance::None,
     LeagueCommand::Status},
    {{id(AppSwitch::ResetPassword), 0, "reset-password", "NAME", "give a caller a new password",
      "a name", "time-limit"},
     Kind::Password,
     Maintenance::None,
     LeagueCommand::None,
     AccountCommand::ResetPassword,
     "the caller's name"},
    {{id(AppSwitch::AddBoard), 0, "add-board", "TAG", "let a board send callers (--rlogin)",
      "a board tag", "rlogin"},
     Kind::Password,
     Maintenance::None,
     LeagueCommand::None,
     AccountCommand::AddBoard,
     "the board's tag"},
    {{id(AppSwitch::SshFingerprint), 0, "ssh-fingerprint", "",
      "show the SSH host key's fingerprint", "", "ssh-inetd"},
     Kind::Password,
     Maintenance::None,
     LeagueCommand::None,
     AccountCommand::SshFingerprint},
    {{id(AppSwitch::AddSshKey), 0, "add-ssh-key", "NAME",
      "a caller signs in over SSH with the key on stdin", "a name", "ssh-inetd"},
     Kind::Password,
     Maintenance::None,
     LeagueCommand::None,
     AccountCommand::AddSshKey,
     "the caller's name"},
};

// The entries' switches, as the door's parser reads them.
constexpr auto kAppSwitches = [] {
  std::array<door::Switch, std::size(kEntries)> switches{};
  for (std::size_t i = 0; i < switches.size(); ++i) switches[i] = kEntries[i].sw;
  return switches;
}();

// given must be an element of kAppSwitches itself and not a copy, since its distance from the
// start is the index: the third element gives 2, the write-bulletin row.
const Entry& entry_of(const door::Switch& given) {
  return kEntries[static_cast<std::size_t>(&given - kAppSwitches.data())];
}

// How the refusal of two commands at once names them.
std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Maintenance:
      return "maintenance ";
    case Kind::League:
      return "league ";
    // Password commands land here and get no word of their own. The other names end in a blank
    // because "command" follows them directly.
    default:
      return "";
  }
}

bool has_control_bytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

}  // namespace

// Hands out the array itself, because entry_of can only place references to these very elements.
std::span<const door::Switch> AppSwitches::switches() const { return kAppSwitches; }

// A second command of another name is refused: only the first would run.
std::string AppSwitches::set_command(const door::Switch& given) {
  // Compared by address, so the same command given twice passes and the later value stands.
  // --verify with --repair is refused with "only one maintenance command at a time"; --verify with
  // --add-board, being of two kinds, with "only one command at a time".
  if (command_ != nullptr && command_ != &given) {
    const Kind first = entry_of(*command_).kind;
    const std::string_view kind = first == entry_of(given).kind ? kind_name(first) : "";
    return "only one " + std::string(kind) + "command at a time (--" +
           std::string(command_->long_name) + " and --" + std::string(given.long_name) + ")";
  }
  command_ = &given;
  return "";
}

std::string AppSwitches::apply(const door::Switch& given, const std::string& spelled,
                               const std::string& value) {
  const Entry& entry = entry_of(given);
  if (entry.kind != Kind::Setting) {
    // Comes before any option is touched, so a refused second command leaves the first one's
    // settings as they were.
    std::string problem = set_command(given);
    if (!problem.empty()) return problem;
  }
  // None in a row means the switch has no say in that field and must not reset what another switch
  // put there.
  if (entry.maintenance != Maintenance::None) options_.maintenance = entry.maintenance;
  if (entry.league != LeagueCommand::None) {
    options_.league_command = entry.league;
    options_.league_argument = value;
  }
  if (entry.account != AccountCommand::None) {
    // Applies only to switches that take a value; --ssh-fingerprint has no value name and passes
    // without one.
    if (!given.value_name.empty() && (value.empty() || has_control_bytes(value))) {
      return spelled + ": give " + std::string(entry.names);
    }
    options_.account_command = entry.account;
    options_.account_name = value;
  }
  switch (static_cast<AppSwitch>(given.id)) {
    case AppSwitch::Contact:
      // Shown on the caller's screen: no escape sequences through the command line.
      if (has_control_bytes(value)) return spelled + ": the text holds control characters";
      options_.contact = value;
      break;
    case AppSwitch::Html:
      options_.html = true;
      break;
    // Commands need nothing more here: their row has been applied above.
    default:
      break;
  }
  return "";
}

std::string AppSwitches::finish() {
  // Can be judged only once the switches are all in, because --html may stand before or after
  // --write-bulletin.
  if (options_.html && options_.maintenance != Maintenance::WriteBulletin) {
    return "--html goes with --write-bulletin";
  }
  return "";
}

// Settings leave command_ null, so --contact or --html alone does not make this true.
bool AppSwitches::runs_without_caller() const { return command_ != nullptr; }

std::variant<CommandLine, door::OptionsError> parse_command_line(
    const std::vector<std::string>& args) {
  AppSwitches program;
  // The door's options come back as the result while the program's own gather in program, which is
  // therefore read only after the parse has succeeded.
  std::variant<door::Options, door::OptionsError> parsed = door::parse_options(args, &program);
  if (auto* error = std::get_if<door::OptionsError>(&parsed)) return std::move(*error);
  return CommandLine{std::get<door::Options>(std::move(parsed)), program.options()};
}

std::string usage_text(const std::string& program) {
  const AppSwitches switches;
  return door::usage_text(program, &switches);
}

}  // namespace app
