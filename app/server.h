// The listening server with no board in front (--serve for telnet callers, --ssh for SSH
// callers, or both with one count of callers; --web for web browsers; --ssh-inetd's one SSH
// caller): the parent that accepts, and in each caller's process the caller's door opened on its
// line.
#pragma once

#include <optional>
#include <variant>

#include "door/open_door.h"
#include "ssh/ssh_server.h"

namespace app {

struct ServerCall {
  door::OpenOutcome outcome;       // the caller's door (session null when it could not be opened)
  std::optional<ssh::Caller> ssh;  // an SSH caller: who signed in, and how
};

// Runs the listening parent for `listening` (OpenDoor's outcome with listen set). Returns the
// exit code in the parent once it stops, and in a caller's process that ends before its door
// opens (an SSH caller who did not sign in); else the call, in the caller's process.
std::variant<int, ServerCall> run_server(const door::OpenOutcome& listening);

// The SSH user name's account, as the SSH sign-in asks about it, in the data directory's
// pnvlacct.dat and pnvlsshk.dat.
class SshAccounts : public ssh::Accounts {
 public:
  explicit SshAccounts(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}
  Name look_up(const std::string& name) override;
  bool password_right(const std::string& name, std::string_view password) override;
  bool key_allowed(const std::string& name, std::string_view type,
                   std::string_view base64) override;

 private:
  std::filesystem::path data_dir_;
};

}  // namespace app
