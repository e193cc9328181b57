// Who the caller is when no board said so: on the server modes (--serve, --inetd) the caller
// signs in with an account before the title.
#pragma once

#include "door/options.h"
#include "screens/screens.h"

namespace app {

// Signs the caller in when the session needs it and names the door's player after the account.
// False when the call is to end now (the caller was told why). A session with a board's drop
// file, or played locally, needs nothing and gives true at once.
bool SignIn(screens::Context& ctx, const door::Options& options);

}  // namespace app
