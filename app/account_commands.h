// The sysop's commands on the password files of the data directory: --reset-password NAME for a
// caller of the server with no board in front, --add-board TAG for a board sending callers over
// RLogin. The password is typed (twice at a terminal) and only its hash is kept; nothing secret
// is printed.
#pragma once

#include <filesystem>

#include "app/app_options.h"

namespace app {

// Runs options.account_command on the password files of dir (an empty path: the current
// directory). Returns the exit code: 0 done, 1 when it could not be (no such caller, passwords
// that differ, a file that cannot be written).
int run_account_command(const AppOptions& options, const std::filesystem::path& dir);

}  // namespace app
