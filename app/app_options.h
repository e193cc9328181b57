// The program's own entries in the command line's one table, beside the door's: the maintenance
// commands (--rebuild-records, --write-bulletin and its --html, --verify, --repair,
// --export-json), the password commands (--reset-password, --add-board), the league commands
// (--league-keygen, --league-coordinator-key, --league-sign-roster, --league-exchange,
// --league-status), the SSH server's (--ssh-fingerprint, --add-ssh-key) and the about page's
// --contact. The door's parser takes them with its own
// (door::ProgramSwitches), in the same forms, and lists them in the same usage text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "door/options.h"

namespace app {

enum class Maintenance { None, RebuildRecords, WriteBulletin, Verify, Repair, ExportJson };

// The sysop's commands on the password files (app/account_commands.h).
enum class AccountCommand { None, ResetPassword, AddBoard, AddSshKey, SshFingerprint };

// The sysop's league commands (app/league_commands.h).
enum class LeagueCommand { None, Keygen, CoordinatorKey, SignRoster, Exchange, Status };

struct AppOptions {
  Maintenance maintenance = Maintenance::None;
  bool html = false;                   // with --write-bulletin
  std::optional<std::string> contact;  // --contact TEXT: the sysop contact line of the about page
  AccountCommand account_command = AccountCommand::None;
  std::string account_name;  // --reset-password NAME, --add-board TAG, --add-ssh-key NAME
  LeagueCommand league_command = LeagueCommand::None;
  std::string league_argument;  // --league-coordinator-key KEY, --league-sign-roster FILE
};

// The program's switches as the door's parser takes them; options() holds what was given.
class AppSwitches : public door::ProgramSwitches {
 public:
  std::span<const door::Switch> switches() const override;
  std::string apply(const door::Switch& given, const std::string& spelled,
                    const std::string& value) override;
  std::string finish() override;
  bool runs_without_caller() const override;

  const AppOptions& options() const { return options_; }

 private:
  std::string set_command(const door::Switch& given);

  AppOptions options_;
  const door::Switch* command_ = nullptr;  // the command given, of any kind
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
