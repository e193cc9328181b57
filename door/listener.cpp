#include "door/listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace door {
namespace {

constexpr int kBacklog = 32;
// The parent wakes at least this often to reap callers that have gone.
constexpr int kReapEveryMs = 1000;
// Turned-away callers being told so in processes of their own, at most.
constexpr std::size_t kMaxTurningAway = 4;

// Written by on_stop and read by the accept loop; volatile sig_atomic_t is the type a handler may
// portably store to.
volatile std::sig_atomic_t g_stop = 0;

void on_stop(int) { g_stop = 1; }
void on_child(int) {}  // only wakes poll() so the caller who left is reaped at once

void set_handler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll() returns on the signal
  sigaction(signal, &action, nullptr);
}

// The numeric flags keep this from waiting on name lookups, as it runs in the accept loop. IPv6
// hosts get brackets so that the port's colon stands apart from the address's own.
std::string describe(const sockaddr* address, socklen_t length) {
  char host[NI_MAXHOST];
  char port[NI_MAXSERV];
  if (getnameinfo(address, length, host, sizeof host, port, sizeof port,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return "?";
  }
  const bool v6 = address->sa_family == AF_INET6;
  return (v6 ? "[" : "") + std::string(host) + (v6 ? "]:" : ":") + port;
}

struct Bound {
  int fd = -1;
  std::string error;  // why not, when fd < 0
};

// Tries each address found until one both binds and listens. When all fail, the error kept is that
// of the last one tried.
Bound bind_family(const ListenAddress& where, int family) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int looked = getaddrinfo(where.host.empty() ? nullptr : where.host.c_str(),
                                 where.port.c_str(), &hints, &found);
  if (looked != 0) return Bound{-1, gai_strerror(looked)};
  Bound result{-1, "no address"};
  for (addrinfo* a = found; a != nullptr && result.fd < 0; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      result.error = std::strerror(errno);
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The option has to be set before bind; it is what lets the single IPv6 socket take IPv4
    // callers.
    if (a->ai_family == AF_INET6 && where.host.empty()) {
      const int off = 0;  // every address: IPv4 callers too
      setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, kBacklog) != 0) {
      // Copied before close, which may change errno.
      result.error = std::strerror(errno);
      close(fd);
      continue;
    }
    result.fd = fd;
  }
  freeaddrinfo(found);
  return result;
}

// The listening socket, or -1 after telling `log` why not. With no host it listens on every
// address, IPv6 and IPv4 on one socket, or IPv4 alone where IPv6 is off.
int open_listener(const Listening& listening, std::FILE* log) {
  const ListenAddress& where = listening.address;
  Bound bound = bind_family(where, where.host.empty() ? AF_INET6 : AF_UNSPEC);
  if (bound.fd < 0 && where.host.empty()) bound = bind_family(where, AF_INET);
  if (bound.fd < 0) {
    std::fprintf(log, "pinvale: cannot listen on %s%s%s: %s\n", where.host.c_str(),
                 where.host.empty() ? "port " : ":", where.port.c_str(), bound.error.c_str());
    return -1;
  }
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  getsockname(bound.fd, reinterpret_cast<sockaddr*>(&address), &length);
  std::fprintf(log, "pinvale: listening on %s%s%s\n",
               describe(reinterpret_cast<sockaddr*>(&address), length).c_str(),
               listening.label.empty() ? "" : " ", listening.label.c_str());
  std::fflush(log);
  return bound.fd;
}

// Reaps every process that has ended: a door process frees a line (and is logged); one that
// only told a caller the lines were busy is forgotten.
int reap(int running, std::vector<pid_t>& turning_away, std::FILE* log) {
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid <= 0) return running;
    if (const auto told = std::find(turning_away.begin(), turning_away.end(), pid);
        told != turning_away.end()) {
      turning_away.erase(told);
      continue;
    }
    --running;
    if (WIFSIGNALED(status)) {
      std::fprintf(log, "pinvale: door process %d ended by signal %d\n", static_cast<int>(pid),
                   WTERMSIG(status));
    } else {
      std::fprintf(log, "pinvale: door process %d ended (exit %d)\n", static_cast<int>(pid),
                   WEXITSTATUS(status));
    }
    std::fflush(log);
  }
}

void say_busy(int fd) {
  // The caller may not read it; nothing waits on that.
  const std::string line = std::string(kBusyText) + "\r\n";
  (void)send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void close_all(const std::vector<pollfd>& ports) {
  for (const pollfd& port : ports) close(port.fd);
}

// The process of a call, or of a turned-away caller: a session of its own, so that Ctrl-C in the
// server's terminal, the terminal's hang-up and signals sent to the server's process group reach
// the listener alone, which stops listening while each call goes on to its end.
void become_call_process(const std::vector<pollfd>& ports) {
  close_all(ports);
  setsid();
  signal(SIGCHLD, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

// Tells a caller the lines are busy, through the port's own way when it has one and a process
// for it is free.
void turn_away(const Listening& listening, int caller, const std::vector<pollfd>& ports,
               std::vector<pid_t>& turning_away) {
  if (listening.turn_away && turning_away.size() < kMaxTurningAway) {
    const pid_t child = fork();
    if (child == 0) {
      become_call_process(ports);
      listening.turn_away(caller);
      _exit(0);
    }
    if (child > 0) {
      turning_away.push_back(child);
      return;
    }
  }
  say_busy(caller);
}

}  // namespace

ServeResult serve_callers(std::span<const Listening> listeners, int max_callers, std::FILE* log) {
  std::vector<pollfd> ports;
  for (const Listening& listening : listeners) {
    const int fd = open_listener(listening, log);
    if (fd < 0) {
      close_all(ports);
      return ServeResult{-1, 0, 1};
    }
    ports.push_back(pollfd{fd, POLLIN, 0});
  }
  set_handler(SIGTERM, on_stop);
  set_handler(SIGINT, on_stop);
  set_handler(SIGCHLD, on_child);
  signal(SIGPIPE, SIG_IGN);

  int running = 0;
  std::vector<pid_t> turning_away;
  while (g_stop == 0) {
    running = reap(running, turning_away, log);
    if (poll(ports.data(), ports.size(), kReapEveryMs) <= 0) continue;  // a signal, or to reap
    for (std::size_t index = 0; index < ports.size() && g_stop == 0; ++index) {
      if ((ports[index].revents & POLLIN) == 0) continue;
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      const int caller = accept4(ports[index].fd, reinterpret_cast<sockaddr*>(&peer), &length, 0);
      if (caller < 0) continue;  // the caller gave up meanwhile, or too many open files
      const std::string who = describe(reinterpret_cast<sockaddr*>(&peer), length);
      running = reap(running, turning_away, log);
      if (running >= max_callers) {
        std::fprintf(log, "pinvale: %s turned away: %d callers already\n", who.c_str(), running);
        std::fflush(log);
        turn_away(listeners[index], caller, ports, turning_away);
        close(caller);
        continue;
      }
      const pid_t child = fork();
      if (child == 0) {
        become_call_process(ports);
        return ServeResult{caller, index, 0};
      }
      close(caller);
      if (child < 0) {
        std::fprintf(log, "pinvale: cannot start a door for %s: %s\n", who.c_str(),
                     std::strerror(errno));
        continue;
      }
      ++running;
      std::fprintf(log, "pinvale: %s connected (door process %d)\n", who.c_str(),
                   static_cast<int>(child));
      std::fflush(log);
    }
  }
  close_all(ports);
  std::fprintf(log, "pinvale: stopped listening; callers still playing finish their calls\n");
  return ServeResult{-1, 0, 0};
}

bool is_socket_fd(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace door
