// Choosing the connection: explicit switches first, then a live stdin, then the drop file's
// handle, else a clear refusal.
#include "door/channel.h"

#include <gtest/gtest.h>

namespace {

using door::ChannelKind;

// One row of the table: the inputs of choose_channel, then the kind and descriptor it must return.
// fd is -1 in each row that does not end in a socket.
struct Case {
  const char* name;
  door::Options options;
  std::optional<int> drop_handle;  // no drop file when empty
  bool stdin_is_caller;
  ChannelKind kind;
  int fd;
};

// Passing {} for socket leaves socket_fd empty, which stands for no -S switch at all.
door::Options With(bool local, bool stdio, std::optional<int> socket) {
  door::Options o;
  o.local = local;
  o.stdio = stdio;
  o.socket_fd = socket;
  return o;
}

TEST(ChannelTest, Table) {
  // Descriptor 7 passes the socket checks; every other number fails them.
  auto is_socket = [](int fd) { return fd == 7; };
  // Most rows offer more than one usable source, so that only the order of choice can explain the
  // result. In "-S with no socket", descriptor 9 fails the check although stdin is live and the
  // drop file offers 7: None shows that a failed explicit switch does not fall through to the
  // others.
  const Case cases[] = {
      {"-L wins", With(true, true, 7), 7, true, ChannelKind::Local, -1},
      {"-X wins over a socket", With(false, true, 7), 7, false, ChannelKind::Stdio, -1},
      {"-S with a socket", With(false, false, 7), 3, true, ChannelKind::Socket, 7},
      {"-S with no socket", With(false, false, 9), 7, true, ChannelKind::None, -1},
      {"live stdin before the drop file", With(false, false, {}), 7, true, ChannelKind::Stdio, -1},
      {"drop file socket", With(false, false, {}), 7, false, ChannelKind::Socket, 7},
      {"drop file handle not a socket", With(false, false, {}), 5, false, ChannelKind::None, -1},
      {"drop file handle 0", With(false, false, {}), 0, false, ChannelKind::None, -1},
      {"drop file handle -1", With(false, false, {}), -1, false, ChannelKind::None, -1},
      {"nothing at all", With(false, false, {}), std::nullopt, false, ChannelKind::None, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<door::DropData> drop;
    // The drop data exists only when the row has a handle, which keeps "nothing at all" apart from
    // a drop file whose handle is -1.
    if (c.drop_handle) {
      drop.emplace();
      drop->comm_handle = *c.drop_handle;
    }
    const door::ChannelChoice choice =
        door::choose_channel(c.options, drop, c.stdin_is_caller, is_socket);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.socket_fd, c.fd);
    // Checks both directions: a refusal must carry a message, and a successful choice must leave
    // it empty.
    EXPECT_EQ(choice.error.empty(), c.kind != ChannelKind::None) << choice.error;
  }
}

// With default options, no live stdin and a check that rejects every descriptor, handle 5 is the
// last source left, so its refusal is the message tested.
TEST(ChannelTest, RefusalNamesTheHandleAndTheWayOut) {
  door::DropData drop;
  drop.comm_handle = 5;
  const door::ChannelChoice choice =
      door::choose_channel({}, drop, false, [](int) { return false; });
  EXPECT_NE(choice.error.find("handle 5"), std::string::npos) << choice.error;
  EXPECT_NE(choice.error.find("-L"), std::string::npos) << choice.error;
}

}  // namespace
