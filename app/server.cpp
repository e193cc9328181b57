#include "app/server.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "accounts/accounts.h"
#include "app/sign_in.h"
#include "app/web_front_door.h"
#include "door/dropfile.h"
#include "door/listener.h"
#include "screens/login.h"
#include "ssh/host_key.h"

namespace app {
namespace {

constexpr const char* kSshLabel = "for SSH";

// How often a connection waiting for its turn at a name looks again.
constexpr int64_t kLookAgainMs = 250;

void log_line(const std::string& line) { door::write_error_line(line); }

}  // namespace

SshAccounts::Name SshAccounts::look_up(const std::string& name) {
  // Names here are what the door's own sign-up takes: cleaned, and never "name@board".
  if (name.empty() || door::clean_name(name) != name || records::tidy_blanks(name) != name ||
      name.find('@') != std::string::npos) {
    return Name::Invalid;
  }
  try {
    records::CredentialFile accounts(data_dir_ / records::kAccountsFile);
    return accounts.find(name) ? Name::Known : Name::Unknown;
  } catch (const std::exception& e) {
    // An accounts file that cannot be read lets nobody in, old or new.
    log_line(std::string("pinvale: SSH sign-in: ") + e.what());
    return Name::Invalid;
  }
}

bool SshAccounts::password_right(const std::string& name, std::string_view password) {
  try {
    records::CredentialFile accounts(data_dir_ / records::kAccountsFile);
    const std::unique_ptr<door::Clock> clock = door::make_system_clock();
    // Waits its turn with every other connection trying the name (bounded by the sign-in's
    // time), as the door's own sign-in does.
    const std::optional<records::PasswordCheck> check =
        accounts.check_password(name, password, epoch_ms, [&clock](int64_t wait_ms, bool) {
          clock->sleep_ms(static_cast<int>(std::min<int64_t>(wait_ms, kLookAgainMs)));
        });
    return check && check->right;
  } catch (const std::exception& e) {
    log_line(std::string("pinvale: SSH sign-in: ") + e.what());
    return false;
  }
}

bool SshAccounts::key_allowed(const std::string& name, std::string_view type,
                              std::string_view base64) {
  try {
    return records::PublicKeyFile(data_dir_ / records::kPublicKeysFile).holds(name, type, base64);
  } catch (const std::exception& e) {
    log_line(std::string("pinvale: SSH sign-in: ") + e.what());
    return false;
  }
}

namespace {

// The data directory's SSH host key, made at the first start (its fingerprint then told to the
// sysop); nothing after saying why it cannot be used.
std::optional<ssh::HostKey> host_key_of(const std::filesystem::path& data_dir) {
  try {
    ssh::HostKey key = ssh::load_or_make_host_key(data_dir);
    if (key.made) {
      std::fprintf(stderr,
                   "pinvale: made the SSH host key %s; its fingerprint, which callers' ssh shows "
                   "at their first call: %s\n",
                   ssh::kHostKeyFile, key.fingerprint.c_str());
    }
    return key;
  } catch (const ssh::HostKeyError& e) {
    std::fprintf(stderr, "pinvale: %s\n", e.what());
    return std::nullopt;
  }
}

// The SSH caller on fd signs in, then the door opens on the relayed line.
std::variant<int, ServerCall> answer_ssh_caller(const door::Options& options, int fd,
                                                const ssh::HostKey& host_key) {
  SshAccounts accounts(options.data_dir.value_or("."));
  ssh::Limits limits;
  limits.wrong_passwords = screens::kMaxWrongPasswords;
  std::optional<ssh::Caller> caller =
      ssh::answer_caller(fd, host_key.private_key, accounts, limits, log_line);
  if (!caller) return 0;
  return ServerCall{door::open_caller_door(options, caller->door_fd, door::CallerProtocol::Raw),
                    caller};
}

// The web front door listens on its own (with no telnet or SSH port beside it) and counts
// connections its own way. Each caller's process comes back with its door open, or with nothing
// more to do (a web connection that only fetched pages, or a failure it has reported).
std::variant<int, ServerCall> run_web_server(const door::Options& options) {
  WebFrontDoor front_door;
  if (const std::string error = front_door.prepare(options, stderr); !error.empty()) {
    door::write_error_line("pinvale: " + error);
    return 1;
  }
  const std::vector<door::Listening> ports = {{*options.web, "for web browsers"}};
  const door::ServeResult served =
      door::serve_callers(ports, front_door.connections_at_once(options), stderr);
  if (served.caller_fd < 0) return served.exit_code;
  int exit_code = 0;
  const int door_fd = front_door.take(served.caller_fd, exit_code);
  if (door_fd < 0) return exit_code;
  return ServerCall{door::open_caller_door(options, door_fd, door::CallerProtocol::Raw),
                    std::nullopt};
}

}  // namespace

std::variant<int, ServerCall> run_server(const door::OpenOutcome& listening) {
  const door::Options& options = listening.options;
  if (options.web) return run_web_server(options);
  const std::filesystem::path data_dir = options.data_dir.value_or(".");
  std::optional<ssh::HostKey> host_key;
  if (options.ssh || options.ssh_inetd) {
    host_key = host_key_of(data_dir);
    if (!host_key) return 1;
  }
  if (options.ssh_inetd) {
    // inetd or systemd (Accept=yes) hands over the connection as standard input.
    if (!door::is_socket_fd(0)) {
      std::fprintf(stderr, "pinvale: --ssh-inetd: standard input is not a socket\n");
      return 2;
    }
    return answer_ssh_caller(options, 0, *host_key);
  }
  std::vector<door::Listening> ports;
  if (options.serve) ports.push_back({*options.serve, ""});
  if (options.ssh) {
    // An SSH caller turned away is told so by its own ssh, after the key exchange.
    const std::string key = host_key->private_key;
    ports.push_back({*options.ssh, kSshLabel,
                     [key](int caller_fd) { ssh::turn_away(caller_fd, key, door::kBusyText); }});
  }
  const door::ServeResult served = door::serve_callers(ports, options.max_callers, stderr);
  if (served.caller_fd < 0) return served.exit_code;
  door::name_process_in_log_lines();  // the listener's log is every call's
  if (ports[served.listener].label != kSshLabel) {
    return ServerCall{door::open_caller_door(options, served.caller_fd), std::nullopt};
  }
  return answer_ssh_caller(options, served.caller_fd, *host_key);
}

}  // namespace app
