// The server with no board in front (--serve, --ssh): listens on TCP ports and runs one door
// process per caller. The parent only accepts, counts and reaps; each caller's process returns
// from serve_callers with its connection, and the program goes on with it as a door session.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include "door/listen_address.h"

namespace door {

// What a caller turned away is told when every line is taken.
inline constexpr const char kBusyText[] = "Every line is busy right now: please call again later.";

// One port the server listens on. `label` follows the address in the log ("listening on
// 127.0.0.1:4022 for SSH"); empty for the telnet port. A caller turned away is sent kBusyText as
// a line of text, or, with `turn_away`, handed to it in a short process of its own (for a
// protocol that must first be spoken, as SSH); a few such processes run at once at most, and
// they count as no caller.
struct Listening {
  ListenAddress address;
  std::string label;
  std::function<void(int caller_fd)> turn_away = {};
};

struct ServeResult {
  int caller_fd = -1;        // in a caller's process: its connected socket
  std::size_t listener = 0;  // in a caller's process: which of the listeners it called
  int exit_code = 0;         // in the parent, once it stops (SIGTERM, SIGINT): 0, or 1 on an error
};

// Binds every listener, then accepts until SIGTERM or SIGINT. At most max_callers callers play
// at once, whichever port they called; one more is told so and let go. Each caller's process
// runs in a session of its own (setsid), so the signals that stop the parent never reach a call.
// What the parent has to say ("listening on 127.0.0.1:4023", a failed bind) goes to `log`.
// Returns in each caller's process (caller_fd set) and when the parent stops.
ServeResult serve_callers(std::span<const Listening> listeners, int max_callers, std::FILE* log);

// Whether fd is a socket (inetd and systemd hand the caller over as one on fd 0).
bool is_socket_fd(int fd);

}  // namespace door
