/*
 * Describes the program's own switches to the door's parser and collects what was given in one
 * AppOptions. A table lists the switches, apply stores each one given, and finish checks what can
 * be judged only when all have been seen. An empty string from these methods means success, other
 * text is the error to show. parse_command_line joins the result with the door's own options.
 */
#include "app/app_options.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace app {
namespace {

// Each is listed in the usage text after the door's switch it names, in this order.
constexpr door::ProgramSwitch kAppSwitches[] = {
    {"contact", "TEXT", "sysop contact line for the about page", "data", "a text"},
    {"rebuild-records", "", "rebuild the all-time records from the play log", "log", ""},
    {"write-bulletin", "", "write the winners bulletin", "log", ""},
    {"html", "", "with --write-bulletin: write it as HTML as well", "log", ""},
    {"verify", "", "check the data files and report what is wrong", "log", ""},
    {"repair", "", "mend damaged data files, keeping what can be read", "log", ""},
    {"export-json", "", "write the tournament data as JSON", "log", ""},
    {"reset-password", "NAME", "give a caller a new password", "time-limit", "a name"},
    {"add-board", "TAG", "let a board send callers (--rlogin)", "rlogin", "a board tag"},
};

// The cast matters where char is signed: bytes from 128 up would be negative and count as below
// 32. So ESC (27) and DEL (127) are found, while an accented letter's byte such as 233 passes.
bool has_control_bytes(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

// The maintenance commands, each by its switch.
struct MaintenanceSwitch {
  Maintenance command;
  // Without the leading dashes, to compare equal to ProgramSwitch::long_name.
  std::string_view name;
};
// clang-format off
constexpr MaintenanceSwitch kMaintenanceSwitches[] = {
    {Maintenance::RebuildRecords, "rebuild-records"},
    {Maintenance::WriteBulletin,  "write-bulletin"},
    {Maintenance::Verify,         "verify"},
    {Maintenance::Repair,         "repair"},
    {Maintenance::ExportJson,     "export-json"},
};
// clang-format on

std::string maintenance_name(Maintenance command) {
  for (const MaintenanceSwitch& m : kMaintenanceSwitches) {
    if (m.command == command) return "--" + std::string(m.name);
  }
  return "";
}

}  // namespace

// The span refers to a constant array of static lifetime, so it stays valid after this object is
// gone.
std::span<const door::ProgramSwitch> AppSwitches::switches() const { return kAppSwitches; }

// Repeating a command is accepted, a different one is not: --verify --verify passes, while
// --verify --repair gives "only one maintenance command at a time (--verify and --repair)" and
// keeps the first.
std::string AppSwitches::set_maintenance(Maintenance command) {
  if (options_.maintenance != Maintenance::None && options_.maintenance != command) {
    return "only one maintenance command at a time (" + maintenance_name(options_.maintenance) +
           " and " + maintenance_name(command) + ")";
  }
  options_.maintenance = command;
  return "";
}

std::string AppSwitches::apply(const door::ProgramSwitch& given, const std::string& spelled,
                               const std::string& value) {
  const std::string_view name = given.long_name;
  // A new maintenance command needs a row in both tables: kAppSwitches makes it known to the
  // parser, this one gives it its meaning.
  for (const MaintenanceSwitch& m : kMaintenanceSwitches) {
    if (name == m.name) return set_maintenance(m.command);
  }
  if (name == "contact") {
    // Shown on the caller's screen: no escape sequences through the command line.
    if (has_control_bytes(value)) return spelled + ": the text holds control characters";
    // A later --contact replaces an earlier one.
    options_.contact = value;
  } else if (name == "html") {
    options_.html = true;
  } else if (name == "reset-password") {
    if (value.empty() || has_control_bytes(value)) return spelled + ": give the caller's name";
    options_.account_command = AccountCommand::ResetPassword;
    options_.account_name = value;
  } else if (name == "add-board") {
    if (value.empty() || has_control_bytes(value)) return spelled + ": give the board's tag";
    options_.account_command = AccountCommand::AddBoard;
    options_.account_name = value;
  }
  return "";
}

std::string AppSwitches::finish() {
  // Checked at the end because --html may stand before --write-bulletin on the command line.
  if (options_.html && options_.maintenance != Maintenance::WriteBulletin) {
    return "--html goes with --write-bulletin";
  }
  return "";
}

// --contact and --html do not count: they only modify something else. main relies on this split
// when it runs a command instead of a session.
bool AppSwitches::runs_without_caller() const {
  return options_.maintenance != Maintenance::None ||
         options_.account_command != AccountCommand::None;
}

std::variant<CommandLine, door::OptionsError> parse_command_line(
    const std::vector<std::string>& args) {
  AppSwitches program;
  std::variant<door::Options, door::OptionsError> parsed = door::parse_options(args, &program);
  // The error is moved out of the variant; otherwise the variant holds door::Options, so the
  // std::get below cannot throw.
  if (auto* error = std::get_if<door::OptionsError>(&parsed)) return std::move(*error);
  return CommandLine{std::get<door::Options>(std::move(parsed)), program.options()};
}

std::string usage_text(const std::string& program) {
  // A fresh object is enough, as the table of switches does not depend on what was given.
  const AppSwitches switches;
  return door::usage_text(program, &switches);
}

}  // namespace app
