// Which connection a session uses, decided from the switches, what fd 0 is, and the drop file's
// handle. Pure: the checks on descriptors come in as values and a callback.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "door/dropfile.h"
#include "door/options.h"

namespace door {

enum class ChannelKind { Local, Stdio, Socket, None };

struct ChannelChoice {
  ChannelKind kind = ChannelKind::None;
  int socket_fd = -1;  // for Socket
  std::string error;   // for None: one line for stderr
};

// In order: -L, -X and -S win; then fd 0 when it is a tty or a connected socket (some boards
// name a socket in the drop file but give the caller on stdin); then the drop file's handle when
// `is_socket` accepts it; else no channel, with the reason.
ChannelChoice choose_channel(const Options& options, const std::optional<DropData>& drop,
                             bool stdin_is_caller, const std::function<bool(int)>& is_socket);

}  // namespace door
