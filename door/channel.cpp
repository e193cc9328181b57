/*
 * Returns at the first test that settles the matter, so a switch is never overridden by what stdin
 * or the drop file offers. Reaching the end means nothing matched, and the reason is then built
 * from what was tried.
 */
#include "door/channel.h"

namespace door {

ChannelChoice choose_channel(const Options& options, const std::optional<DropData>& drop,
                             bool stdin_is_caller, const std::function<bool(int)>& is_socket) {
  if (options.local) return {ChannelKind::Local, -1, {}};
  if (options.stdio) return {ChannelKind::Stdio, -1, {}};
  // A handle that fails here ends the choice with an error instead of trying stdin or the drop
  // file.
  if (options.socket_fd) {
    const int fd = *options.socket_fd;
    if (is_socket(fd)) return {ChannelKind::Socket, fd, {}};
    return {ChannelKind::None, -1,
            "the socket handle " + std::to_string(fd) + " given with -S is not a connected socket"};
  }
  if (stdin_is_caller) return {ChannelKind::Stdio, -1, {}};
  if (drop && drop->comm_handle > 0 && is_socket(drop->comm_handle)) {
    return {ChannelKind::Socket, drop->comm_handle, {}};
  }
  std::string why = "no caller connection: standard input is not a terminal or a socket";
  if (drop) {
    why += drop->comm_handle > 0
               ? ", and the drop file's handle " + std::to_string(drop->comm_handle) +
                     " is not a connected socket"
               : ", and the drop file names no socket";
  }
  return {ChannelKind::None, -1, why + " (use -L to play locally, -X to force standard I/O)"};
}

}  // namespace door
