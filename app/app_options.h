// The program's own switches, beside the door's: the maintenance commands (--rebuild-records,
// --write-bulletin and its --html, --verify, --repair, --export-json), the password commands
// (--reset-password, --add-board) and the about page's --contact. The door parses them with its
// own (door::ProgramSwitches), in the same forms and listed in the same usage text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "door/options.h"

namespace app {

enum class Maintenance { None, RebuildRecords, WriteBulletin, Verify, Repair, ExportJson };

// The sysop's commands on the password files (app/account_commands.h).
enum class AccountCommand { None, ResetPassword, AddBoard };

struct AppOptions {
  Maintenance maintenance = Maintenance::None;
  bool html = false;                   // with --write-bulletin
  std::optional<std::string> contact;  // --contact TEXT: the sysop contact line of the about page
  AccountCommand account_command = AccountCommand::None;
  std::string account_name;  // --reset-password NAME, --add-board TAG
};

// The program's switches as the door's parser takes them; options() holds what was given.
class AppSwitches : public door::ProgramSwitches {
 public:
  std::span<const door::ProgramSwitch> switches() const override;
  std::string apply(const door::ProgramSwitch& given, const std::string& spelled,
                    const std::string& value) override;
  std::string finish() override;
  bool runs_without_caller() const override;

  const AppOptions& options() const { return options_; }

 private:
  std::string set_maintenance(Maintenance command);

  AppOptions options_;
};

// The whole command line, the door's switches and the program's, parsed as the program does.
struct CommandLine {
  door::Options door;
  AppOptions app;
};
std::variant<CommandLine, door::OptionsError> parse_command_line(
    const std::vector<std::string>& args);

// The usage text of the whole command line.
std::string usage_text(const std::string& program);

}  // namespace app
