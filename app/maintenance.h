// Sysop commands that run without a caller (--rebuild-records, --write-bulletin, ...), in the
// data directory the door has already entered. Plain output on stdout, errors on stderr.
#pragma once

#include "door/options.h"

namespace app {

// Returns the process exit code: 0 on success, non-zero with a message on stderr otherwise.
int RunMaintenance(const door::Options& options);

}  // namespace app
