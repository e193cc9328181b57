// The sysop's league commands (--league-keygen, --league-coordinator-key KEY,
// --league-sign-roster FILE, --league-exchange, --league-status), each with an optional
// --data DIR, and the exchange the door runs once a caller has left.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace app {

// Exit codes of the league commands.
inline constexpr int kLeagueOk = 0;
inline constexpr int kLeagueFailed = 1;   // the command could not do its work (message on stderr)
inline constexpr int kLeagueUsage = 2;    // a bad command line
inline constexpr int kLeagueRefused = 3;  // the exchange refused packets (reported, moved aside)

// When args (without the program name) hold a league command, runs it with the data directory
// of --data (the current directory without it) and returns its exit code; otherwise empty, and
// nothing is done. now: seconds since 1970.
std::optional<int> run_league_command_line(const std::vector<std::string>& args, int64_t now,
                                           std::ostream& out, std::ostream& err);

// After a caller has left a league board: one exchange in a detached process, so the board gets
// its caller back at once. Only when league.cfg and board.key are there; whatever goes wrong is
// passed to report (the sysop log or stderr), never to the caller.
void exchange_after_caller(const std::filesystem::path& data_dir,
                           const std::function<void(const std::string&)>& report);

}  // namespace app
