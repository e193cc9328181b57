// RLogin (RFC 1282) as a door server speaks it: a board connects on behalf of one of its callers
// and first sends four fields, each ended by a NUL byte,
//
//   NUL  client-user  NUL  server-user  NUL  terminal/speed  NUL
//
// and the server answers one NUL before the session's bytes flow, with no telnet in between.
// Boards that send callers to door servers put the board's password in client-user and the
// board's tag and the caller's name in server-user: "[tag]Ann".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "door/door.h"

namespace door {

struct RloginUser {
  std::string password;  // client-user: the board's password (a secret: never shown or logged)
  std::string tag;       // from "[tag]name"; empty when the board sent no "[tag]"
  std::string name;      // the caller's name at that board, as sent (not cleaned yet)
  std::string terminal;  // "ansi-bbs/38400" and the like
};

// Reads the handshake byte by byte. Fields longer than this are no RLogin.
class RloginHandshake {
 public:
  static constexpr std::size_t kMaxField = 256;
  enum class State { Reading, Done, Bad };

  State feed(uint8_t byte);
  State state() const { return state_; }
  const std::string& error() const { return error_; }  // when Bad: one line
  // When Done: the fields, with server-user split into tag and name. A server-user without a
  // "[tag]" gives no tag and the whole of it as the name (a board not set up for this door).
  const RloginUser& user() const { return user_; }

 private:
  State fail(std::string why);
  State finish();

  State state_ = State::Reading;
  int field_ = -1;  // -1 before the leading NUL, then 0 to 2
  std::string fields_[3];
  RloginUser user_;
  std::string error_;
};

// How long a board may take to send the handshake.
inline constexpr int kRloginHandshakeMs = 10000;

// Reads the handshake from `connection` (nothing past it), and answers the NUL that lets the
// session start. The user, or one line saying what was wrong (the connection is then to be
// closed).
std::variant<RloginUser, std::string> read_rlogin_handshake(Connection& connection, Clock& clock,
                                                            int timeout_ms = kRloginHandshakeMs);

}  // namespace door
