// Who the caller is when no board's drop file said so. On the server modes (--serve, --inetd)
// the caller signs in with an account before the title; with --rlogin the board that sends the
// caller is checked against boards.cfg and the caller plays as "name@tag". Signing in may take
// two minutes at most: the call then ends as when its time runs out.
#pragma once

#include <cstdint>
#include <optional>

#include "door/options.h"
#include "door/rlogin.h"
#include "screens/screens.h"
#include "ssh/ssh_server.h"

namespace app {

// The wall clock in milliseconds since 1970, which the locks on names guessed at are kept in.
int64_t epoch_ms();

// Signs the caller in when the session needs it and names the door's player. False when the
// call is to end now (the caller was told why, and a refused board is logged on stderr). A
// session with a board's drop file, or played locally, needs nothing and gives true at once.
// An SSH caller signed in already (or comes with a new name, which the sign-up makes).
bool sign_in(screens::Context& ctx, const door::Options& options,
             const std::optional<door::RloginUser>& rlogin,
             const std::optional<ssh::Caller>& ssh_caller = std::nullopt);

}  // namespace app
