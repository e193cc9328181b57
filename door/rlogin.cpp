/*
 * Turns the bytes a board sends first into an RloginUser or one line of error.
 * read_rlogin_handshake passes each byte to feed, which fills fields_ in order until the NUL
 * ending the third calls finish, or fail stores the reason.
 */
#include "door/rlogin.h"

namespace door {

RloginHandshake::State RloginHandshake::fail(std::string why) {
  error_ = std::move(why);
  state_ = State::Bad;
  return state_;
}

RloginHandshake::State RloginHandshake::finish() {
  const std::string& server_user = fields_[1];
  const std::size_t close = server_user.find(']');
  user_.password = fields_[0];
  // For "[tag]Ann" close is 4: the tag is the 3 characters from 1, the name starts at 5. "[]Ann"
  // has close 1 and stays whole as the name.
  if (server_user.empty() || server_user[0] != '[' || close == std::string::npos || close == 1) {
    user_.name = server_user;  // no board tag: the session is to tell the caller so
  } else {
    user_.tag = server_user.substr(1, close - 1);
    user_.name = server_user.substr(close + 1);
  }
  user_.terminal = fields_[2];
  state_ = State::Done;
  return state_;
}

RloginHandshake::State RloginHandshake::feed(uint8_t byte) {
  if (state_ != State::Reading) return state_;
  if (field_ < 0) {
    if (byte != 0) return fail("not an RLogin connection (it did not start with a NUL byte)");
    field_ = 0;
    return state_;
  }
  if (byte == 0) {
    if (++field_ == 3) return finish();
    return state_;
  }
  std::string& field = fields_[field_];
  // Tested before the push, so 256 bytes fit and the 257th fails.
  if (field.size() >= kMaxField) return fail("an RLogin field is too long");
  field.push_back(static_cast<char>(byte));
  return state_;
}

std::variant<RloginUser, std::string> read_rlogin_handshake(Connection& connection, Clock& clock,
                                                            int timeout_ms) {
  RloginHandshake handshake;
  // One deadline covers the whole handshake, so bytes that trickle in do not extend it.
  const int64_t deadline = clock.monotonic_ms() + timeout_ms;
  while (handshake.state() == RloginHandshake::State::Reading) {
    const int64_t left = deadline - clock.monotonic_ms();
    if (left <= 0) return std::string("the RLogin handshake did not come in time");
    uint8_t byte = 0;
    const int n = connection.read(&byte, 1, static_cast<int>(left));
    if (n < 0) return std::string("the connection closed during the RLogin handshake");
    // A read of 0 bytes feeds nothing and loops back to the deadline check.
    if (n == 1) handshake.feed(byte);
  }
  if (handshake.state() == RloginHandshake::State::Bad) return handshake.error();
  const uint8_t go = 0;
  if (!connection.write(&go, 1)) return std::string("the connection closed after the handshake");
  return handshake.user();
}

}  // namespace door
