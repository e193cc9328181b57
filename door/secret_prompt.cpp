#include "door/secret_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace door {
namespace {

// Echo off for as long as the object lives.
class NoEcho {
 public:
  NoEcho() : active_(tcgetattr(0, &saved_) == 0) {
    if (!active_) return;
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = tcsetattr(0, TCSAFLUSH, &quiet) == 0;
  }
  ~NoEcho() {
    if (active_) tcsetattr(0, TCSAFLUSH, &saved_);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  termios saved_{};
  bool active_;
};

}  // namespace

bool secret_input_is_terminal() { return isatty(0) == 1; }

std::optional<std::string> read_secret_line(const std::string& prompt) {
  // Echo goes off before the prompt shows, so nothing typed after it can appear.
  const NoEcho quiet;
  // From a pipe (a script) nobody is there to read a prompt: stderr keeps only what happened.
  if (secret_input_is_terminal()) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
  }
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t n = read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    if (c == '\n') break;
    if (c != '\r') line.push_back(c);
  }
  return line;
}

}  // namespace door
