// One SSH caller of the listening server, in its own process: the key exchange and the sign-in
// through libssh, then the caller's session channel relayed to the door over a socketpair, so
// the door runs on a socket as for any caller but speaks no telnet. The name the caller gives to
// ssh is the account's name; the program says what the accounts hold (Accounts).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ssh {

// The program's accounts, as the SSH sign-in asks about them.
class Accounts {
 public:
  enum class Name { Known, Unknown, Invalid };
  virtual ~Accounts() = default;
  // Whether the name has an account, could have one (the door's sign-up then makes it), or can
  // never be a name here.
  virtual Name look_up(const std::string& name) = 0;
  // Whether the password is the account's: waits out a lock that wrong passwords put on the name
  // and notes the outcome as the door's own sign-in does.
  virtual bool password_right(const std::string& name, std::string_view password) = 0;
  // Whether the owner of the account registered this public key ("ssh-ed25519", base64).
  virtual bool key_allowed(const std::string& name, std::string_view type,
                           std::string_view base64) = 0;
};

struct Limits {
  int sign_in_seconds = 60;  // from the connection to the shell request
  int wrong_passwords = 3;   // wrong passwords one connection may give
  int stalled_seconds = 30;  // a caller taking nothing of what is left to send once the door ends
};

enum class SignIn {
  Account,  // a known name, with its password or a registered key
  NewName,  // a name no account has yet: the door's sign-up makes it
  BadName,  // a name that cannot be an account's: the door says so and ends the call
};

struct Caller {
  std::string name;  // the SSH user name
  SignIn sign_in = SignIn::Account;
  std::string terminal;  // the terminal type of the pty request ("xterm-256color"); may be empty
  int columns = 0;       // its size, 0 when no pty was asked for
  int rows = 0;
  int door_fd = -1;  // the door's end of the relayed line
};

// Answers the SSH caller on `fd` with `host_key` (HostKey::private_key). Returns in the door's
// process once the caller has signed in and asked for a shell; a relay process (its child) then
// carries the channel. Returns nothing when the call ended first (what happened went to `log`,
// never a password); the handshake and the sign-in together get limits.sign_in_seconds.
std::optional<Caller> answer_caller(int fd, const std::string& host_key, Accounts& accounts,
                                    const Limits& limits,
                                    const std::function<void(const std::string&)>& log);

// Tells the SSH caller on `fd` that it cannot play now: the key exchange with `host_key`, then
// `message` as the server's banner at the first sign-in attempt (ssh shows it), every attempt
// refused, and the connection closed. Ten seconds at most.
void turn_away(int fd, const std::string& host_key, const std::string& message);

}  // namespace ssh
