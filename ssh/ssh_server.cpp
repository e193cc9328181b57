#include "ssh/ssh_server.h"

#include <fcntl.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "door/console_text.h"

namespace ssh {
namespace {

// What the relay holds of the door's output before it stops reading more: the door then meets
// a full socket, as on any slow line, and its stall rule applies.
constexpr std::size_t kMaxPending = 64 * 1024;
constexpr int kPollMs = 200;
constexpr int kGoodbyeFlushMs = 2000;
// Sign-in attempts of any kind one call may make (a client offers each of its keys in turn).
constexpr int kMaxSignInAttempts = 20;

constexpr char kNoSignIn[] = "pinvale: an SSH caller did not sign in in time\n";
// How long the door's process waits at its exit for the relay to send what is left.
constexpr int kRelayFinishMs = 5000;

pid_t g_relay_process = -1;
int g_door_fd = -1;

// At the door's exit: its line is closed for writing, so the relay sends what is left and ends
// the channel, and the door's process waits for that (a while at most) before it goes, as a
// service manager may end whatever is left of the call with it.
void finish_relay() {
  if (g_relay_process <= 0) return;
  ::shutdown(g_door_fd, SHUT_WR);
  for (int waited = 0; waited < kRelayFinishMs; waited += 10) {
    if (::waitpid(g_relay_process, nullptr, WNOHANG) != 0) return;
    timespec pause{0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

void on_sign_in_alarm(int) {
  // Only async-signal-safe calls here: the call ends at once.
  (void)!::write(2, kNoSignIn, sizeof kNoSignIn - 1);
  ::_exit(0);
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Everything one call holds. In the door's process it is kept (never freed, never touched):
// the relay process owns the connection.
struct Call {
  Accounts* accounts = nullptr;
  const Limits* limits = nullptr;
  const std::function<void(const std::string&)>* log = nullptr;
  ssh_bind bind = nullptr;
  ssh_session session = nullptr;
  ssh_event event = nullptr;
  ssh_channel channel = nullptr;
  ssh_server_callbacks_struct server_callbacks{};
  ssh_channel_callbacks_struct channel_callbacks{};

  std::string user;  // the name of the first sign-in attempt; others are refused
  bool authenticated = false;
  SignIn sign_in = SignIn::Account;
  int wrong = 0;
  int attempts = 0;      // of any kind: none, password, each key offered
  bool refused = false;  // too many wrong passwords
  bool shell = false;
  std::string terminal;
  int columns = 0;
  int rows = 0;

  int door_fd = -1;          // in the relay: its end of the door's line
  std::string early;         // the caller's bytes that came before the relay began
  bool caller_eof = false;   // the caller sends nothing more
  bool caller_gone = false;  // the channel or the connection is closed
  std::string pending;       // the door's output not yet sent
  bool door_open = true;

  void say(const std::string& line) const { (*log)("pinvale: " + line); }
};

Call& call_of(void* userdata) { return *static_cast<Call*>(userdata); }

// The name this call signs in as: the first one given. A client that changes it meanwhile is
// refused for the new one. Every attempt counts towards the call's bound, whatever its kind.
bool same_user(Call& call, const char* user) {
  if (++call.attempts > kMaxSignInAttempts) {
    if (!call.refused) call.say("SSH caller: too many sign-in attempts, call ended");
    call.refused = true;
    return false;
  }
  if (call.user.empty()) call.user = user != nullptr ? user : "";
  return user != nullptr && call.user == user;
}

// A name with no account (or none possible) needs no secret here: the door's sign-up, or its
// refusal, follows in the session.
int accept_without_account(Call& call, Accounts::Name name) {
  call.authenticated = true;
  call.sign_in = name == Accounts::Name::Unknown ? SignIn::NewName : SignIn::BadName;
  return SSH_AUTH_SUCCESS;
}

int on_auth_none(ssh_session, const char* user, void* userdata) {
  Call& call = call_of(userdata);
  if (!same_user(call, user) || call.refused) return SSH_AUTH_DENIED;
  const Accounts::Name name = call.accounts->look_up(call.user);
  if (name == Accounts::Name::Known) return SSH_AUTH_DENIED;
  return accept_without_account(call, name);
}

int on_auth_password(ssh_session, const char* user, const char* password, void* userdata) {
  Call& call = call_of(userdata);
  if (!same_user(call, user) || call.refused) return SSH_AUTH_DENIED;
  const Accounts::Name name = call.accounts->look_up(call.user);
  if (name != Accounts::Name::Known) return accept_without_account(call, name);
  if (call.accounts->password_right(call.user, password != nullptr ? password : "")) {
    call.authenticated = true;
    call.sign_in = SignIn::Account;
    return SSH_AUTH_SUCCESS;
  }
  ++call.wrong;
  call.say("SSH caller " + door::quoted_for_console(call.user) + ": wrong password");
  if (call.wrong >= call.limits->wrong_passwords) {
    call.say("SSH caller " + door::quoted_for_console(call.user) +
             ": too many wrong passwords, call ended");
    call.refused = true;
  }
  return SSH_AUTH_DENIED;
}

int on_auth_pubkey(ssh_session, const char* user, ssh_key key, char signature_state,
                   void* userdata) {
  Call& call = call_of(userdata);
  if (!same_user(call, user) || call.refused) return SSH_AUTH_DENIED;
  if (signature_state != SSH_PUBLICKEY_STATE_NONE && signature_state != SSH_PUBLICKEY_STATE_VALID) {
    return SSH_AUTH_DENIED;
  }
  if (call.accounts->look_up(call.user) != Accounts::Name::Known) return SSH_AUTH_DENIED;
  char* base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &base64) != SSH_OK) return SSH_AUTH_DENIED;
  const char* type = ssh_key_type_to_char(ssh_key_type(key));
  const bool allowed = type != nullptr && call.accounts->key_allowed(call.user, type, base64);
  ssh_string_free_char(base64);
  if (!allowed) return SSH_AUTH_DENIED;
  // Without a signature the client only asks whether the key would do.
  if (signature_state == SSH_PUBLICKEY_STATE_VALID) {
    call.authenticated = true;
    call.sign_in = SignIn::Account;
  }
  return SSH_AUTH_SUCCESS;
}

int on_pty_request(ssh_session, ssh_channel, const char* term, int width, int height, int, int,
                   void* userdata) {
  Call& call = call_of(userdata);
  call.terminal = term != nullptr ? term : "";
  call.columns = width;
  call.rows = height;
  return 0;
}

int on_shell_request(ssh_session, ssh_channel, void* userdata) {
  Call& call = call_of(userdata);
  if (!call.authenticated || call.shell) return -1;
  call.shell = true;
  return 0;
}

int refuse_request(ssh_session, ssh_channel, const char*, void*) { return -1; }
int refuse_env(ssh_session, ssh_channel, const char*, const char*, void*) { return -1; }
// The door draws 80 by 25 whatever the window: a change of size is taken and ignored.
int on_window_change(ssh_session, ssh_channel, int, int, int, int, void*) { return 0; }

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The caller's keys, to the door (or kept until the relay begins).
int on_channel_data(ssh_session, ssh_channel, void* data, uint32_t length, int is_stderr,
                    void* userdata) {
  Call& call = call_of(userdata);
  if (is_stderr != 0) return static_cast<int>(length);
  const char* bytes = static_cast<const char*>(data);
  if (call.door_fd < 0) {
    call.early.append(bytes, length);
  } else {
    send_all(call.door_fd, bytes, length);  // a door that has gone reads nothing more anyway
  }
  return static_cast<int>(length);
}

// The caller sends no more: the door sees its line hang up, and what it still says goes out.
void on_channel_eof(ssh_session, ssh_channel, void* userdata) {
  Call& call = call_of(userdata);
  call.caller_eof = true;
  if (call.door_fd >= 0) ::shutdown(call.door_fd, SHUT_WR);
}

void on_channel_close(ssh_session, ssh_channel, void* userdata) {
  Call& call = call_of(userdata);
  call.caller_gone = true;
}

ssh_channel on_channel_open(ssh_session session, void* userdata) {
  Call& call = call_of(userdata);
  if (!call.authenticated || call.channel != nullptr) return nullptr;  // one session a call
  call.channel = ssh_channel_new(session);
  if (call.channel == nullptr) return nullptr;
  ssh_channel_callbacks_struct& cb = call.channel_callbacks;
  cb.userdata = &call;
  cb.channel_pty_request_function = on_pty_request;
  cb.channel_shell_request_function = on_shell_request;
  cb.channel_exec_request_function = refuse_request;
  cb.channel_subsystem_request_function = refuse_request;
  cb.channel_env_request_function = refuse_env;
  cb.channel_pty_window_change_function = on_window_change;
  cb.channel_data_function = on_channel_data;
  cb.channel_eof_function = on_channel_eof;
  cb.channel_close_function = on_channel_close;
  ssh_callbacks_init(&cb);
  ssh_set_channel_callbacks(call.channel, &cb);
  return call.channel;
}

int on_door_output(socket_t fd, int, void* userdata) {
  Call& call = call_of(userdata);
  char buffer[16 * 1024];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n > 0) {
    call.pending.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    call.door_open = false;
  }
  return 0;
}

// Sends what the channel's window takes now. False when the connection failed.
bool send_pending(Call& call, int64_t& last_progress) {
  while (!call.pending.empty()) {
    const uint32_t window = ssh_channel_window_size(call.channel);
    if (window == 0) return true;
    const uint32_t size =
        std::min<uint32_t>({window, static_cast<uint32_t>(call.pending.size()), 32768});
    const int sent = ssh_channel_write(call.channel, call.pending.data(), size);
    if (sent == SSH_ERROR) return false;
    if (sent <= 0) return true;
    call.pending.erase(0, static_cast<std::size_t>(sent));
    last_progress = now_ms();
  }
  return true;
}

// The relay process: the door's output to the channel within the caller's window, the caller's
// keys to the door, until either side ends. Then the door sees its line close, or the caller
// gets the door's last words and the channel's end.
void relay(Call& call, int door_fd) {
  call.door_fd = door_fd;
  if (!call.early.empty()) send_all(door_fd, call.early.data(), call.early.size());
  call.early.clear();
  if (call.caller_eof) ::shutdown(door_fd, SHUT_WR);
  ssh_set_blocking(call.session, 0);
  bool watching_door = false;
  int64_t last_progress = now_ms();
  int64_t door_gone_ms = 0;
  while (!call.caller_gone) {
    if (!send_pending(call, last_progress)) {
      call.caller_gone = true;
      break;
    }
    if (!call.door_open && call.pending.empty()) break;
    if (!call.door_open) {
      // The door has gone: the caller gets a while to take what is left.
      if (door_gone_ms == 0) door_gone_ms = now_ms();
      if (now_ms() - std::max(last_progress, door_gone_ms) > call.limits->stalled_seconds * 1000) {
        break;
      }
    }
    const bool watch = call.door_open && call.pending.size() < kMaxPending;
    if (watch != watching_door) {
      if (watch) {
        ssh_event_add_fd(call.event, door_fd, POLLIN, on_door_output, &call);
      } else {
        ssh_event_remove_fd(call.event, door_fd);
      }
      watching_door = watch;
    }
    if (ssh_event_dopoll(call.event, kPollMs) == SSH_ERROR) call.caller_gone = true;
  }
  ::shutdown(door_fd, SHUT_RDWR);
  if (!call.caller_gone) {
    ssh_set_blocking(call.session, 1);
    ssh_channel_request_send_exit_status(call.channel, 0);
    ssh_channel_send_eof(call.channel);
    ssh_channel_close(call.channel);
    ssh_blocking_flush(call.session, kGoodbyeFlushMs);
  }
  ssh_disconnect(call.session);
}

// Whether two descriptors are the same socket.
bool same_socket(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISSOCK(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The descriptor stays open, on /dev/null.
void to_dev_null(int fd) {
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) {
    ::close(fd);
    return;
  }
  ::dup2(null, fd);
  ::close(null);
}

bool set_up(Call& call, int fd, const std::string& host_key) {
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_base64(host_key.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
    call.say("SSH: the host key cannot be read");
    return false;
  }
  call.bind = ssh_bind_new();
  call.session = ssh_new();
  if (call.bind == nullptr || call.session == nullptr ||
      ssh_bind_options_set(call.bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
    call.say("SSH: cannot start a session");
    return false;
  }
  if (ssh_bind_accept_fd(call.bind, call.session, fd) != SSH_OK) {
    call.say(std::string("SSH: cannot take the call: ") + ssh_get_error(call.bind));
    return false;
  }
  ssh_server_callbacks_struct& cb = call.server_callbacks;
  cb.userdata = &call;
  cb.auth_none_function = on_auth_none;
  cb.auth_password_function = on_auth_password;
  cb.auth_pubkey_function = on_auth_pubkey;
  cb.channel_open_request_session_function = on_channel_open;
  ssh_callbacks_init(&cb);
  ssh_set_server_callbacks(call.session, &cb);
  ssh_set_auth_methods(call.session, SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY);
  if (ssh_handle_key_exchange(call.session) != SSH_OK) {
    call.say(std::string("SSH: key exchange failed: ") + ssh_get_error(call.session));
    return false;
  }
  call.event = ssh_event_new();
  if (call.event == nullptr || ssh_event_add_session(call.event, call.session) != SSH_OK) {
    call.say("SSH: cannot start a session");
    return false;
  }
  return true;
}

// Until the caller has signed in and asked for a shell; false when the call ended first.
bool wait_for_shell(Call& call) {
  while (!(call.authenticated && call.shell)) {
    if (call.refused || call.caller_gone) return false;
    if (ssh_event_dopoll(call.event, kPollMs * 5) == SSH_ERROR) return false;
    if ((ssh_get_status(call.session) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0) return false;
  }
  return true;
}

}  // namespace

void turn_away(int fd, const std::string& host_key, const std::string& message) {
  constexpr unsigned kTurnAwaySeconds = 10;
  signal(SIGALRM, SIG_DFL);  // a caller who takes longer is only cut off
  ::alarm(kTurnAwaySeconds);
  const std::function<void(const std::string&)> silent = [](const std::string&) {};
  Call call;
  call.log = &silent;
  // Nobody signs in: every attempt is refused, and the connection ends with the message once
  // the key exchange is done.
  call.refused = true;
  if (!set_up(call, fd, host_key)) return;
  // At the client's first sign-in attempt it is sent the message as the server's banner, which
  // ssh shows; its next attempt shows it has read it.
  bool told = false;
  while (call.attempts < 2 && !call.caller_gone) {
    if (call.attempts == 1 && !told) {
      ssh_string banner = ssh_string_from_char((message + "\r\n").c_str());
      if (banner != nullptr) ssh_send_issue_banner(call.session, banner);
      ssh_string_free(banner);
      told = true;
    }
    if (ssh_event_dopoll(call.event, kPollMs) == SSH_ERROR) return;
  }
  // The connection is held past libssh's close of it and drained until the client closes: a
  // close with the client's next packet unread would reset the connection, and the client lose
  // the message before reading it.
  const int held = ::dup(ssh_get_fd(call.session));
  ssh_session_set_disconnect_message(call.session, message.c_str());
  ssh_disconnect(call.session);
  if (held < 0) return;
  ::shutdown(held, SHUT_WR);
  const int64_t until = now_ms() + kGoodbyeFlushMs;
  for (int64_t left = kGoodbyeFlushMs; left > 0; left = until - now_ms()) {
    pollfd readable{held, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(left)) <= 0) break;
    char drained[4096];
    if (::read(held, drained, sizeof drained) <= 0) break;
  }
  ::close(held);
}

std::optional<Caller> answer_caller(int fd, const std::string& host_key, Accounts& accounts,
                                    const Limits& limits,
                                    const std::function<void(const std::string&)>& log) {
  // inetd hands the connection over as standard output and error too: only the SSH protocol
  // may go on it, so what the program writes there goes nowhere instead.
  for (const int standard : {1, 2}) {
    if (standard != fd && same_socket(fd, standard)) to_dev_null(standard);
  }
  struct sigaction alarm_action {};
  alarm_action.sa_handler = on_sign_in_alarm;
  sigemptyset(&alarm_action.sa_mask);
  sigaction(SIGALRM, &alarm_action, nullptr);
  ::alarm(static_cast<unsigned>(limits.sign_in_seconds));

  // Kept for the life of the process: the relay uses it, and the door's process must not close
  // what the relay still sends on.
  Call* call = new Call;
  call->accounts = &accounts;
  call->limits = &limits;
  call->log = &log;
  static Call* kept = nullptr;
  kept = call;
  const bool ready = set_up(*call, fd, host_key) && wait_for_shell(*call);
  if (!ready) {
    if (call->session != nullptr) ssh_disconnect(call->session);
    ::alarm(0);
    return std::nullopt;
  }
  ::alarm(0);

  int line[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) {
    call->say(std::string("SSH: cannot open the door's line: ") + std::strerror(errno));
    ssh_disconnect(call->session);
    return std::nullopt;
  }
  const pid_t relay_process = ::fork();
  if (relay_process < 0) {
    call->say(std::string("SSH: cannot start the relay: ") + std::strerror(errno));
    ssh_disconnect(call->session);
    return std::nullopt;
  }
  if (relay_process == 0) {
    // Out of the door's session: the end of a terminal the door ran on must not cut short
    // the relay's last words to the caller.
    ::setsid();
    ::close(line[0]);
    relay(*call, line[1]);
    ::_exit(0);
  }
  g_relay_process = relay_process;
  g_door_fd = line[0];
  std::atexit(finish_relay);
  // The door's process: the connection is the relay's alone from here.
  ::close(line[1]);
  to_dev_null(ssh_get_fd(call->session));
  Caller caller;
  caller.name = call->user;
  caller.sign_in = call->sign_in;
  caller.terminal = call->terminal;
  caller.columns = call->columns;
  caller.rows = call->rows;
  caller.door_fd = line[0];
  (void)kept;
  return caller;
}

}  // namespace ssh
