// The sysop's league commands (--league-keygen, --league-coordinator-key KEY,
// --league-sign-roster FILE, --league-exchange, --league-status; parsed with the rest of the
// command line in app/app_options.*), and the exchange the door runs once a caller has left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "app/app_options.h"

namespace app {

// Exit codes of the league commands.
inline constexpr int kLeagueOk = 0;
inline constexpr int kLeagueFailed = 1;   // the command could not do its work (message on stderr)
inline constexpr int kLeagueRefused = 3;  // the exchange refused packets (reported, moved aside)

// Runs options.league_command in data_dir ("." for the current directory) and returns its exit
// code. now: seconds since 1970.
int run_league_command(const AppOptions& options, const std::filesystem::path& data_dir,
                       int64_t now, std::ostream& out, std::ostream& err);

// After a caller has left a league board: one exchange in a detached process, so the board gets
// its caller back at once. Only when league.cfg and board.key are there; whatever goes wrong is
// passed to report (the sysop log or stderr), never to the caller.
void exchange_after_caller(const std::filesystem::path& data_dir,
                           const std::function<void(const std::string&)>& report);

}  // namespace app
