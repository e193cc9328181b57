// The sysop's commands on the password files of the data directory: --reset-password NAME for a
// caller of the server with no board in front, --add-board TAG for a board sending callers over
// RLogin. The password is typed (twice at a terminal) and only its hash is kept; nothing secret
// is printed.
#pragma once

#include "door/options.h"

namespace app {

// Runs the command on the files of options.data_dir (else the current directory). Returns the exit
// code: 0 done, 1 when it could not be (no such caller, passwords that differ, a file that cannot
// be written).
int run_account_command(const door::Options& options);

}  // namespace app
