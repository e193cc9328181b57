// The web front door (--web): one accepted TCP connection, plain or TLS, served by libwebsockets.
// It answers the page's own files and the standings, and on the WebSocket upgrade at /door hands
// the caller to a door session through a socket pair: the connection's process becomes the door
// and speaks to its end as to any socket caller (no telnet, UTF-8), while a child process relays
// the bytes to and from the WebSocket's binary frames.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "door/caller_slots.h"

namespace web {

// The standings as the program makes them, read again at each request. Either may throw
// std::exception when the data files cannot be read; the client then gets a 500 and the sysop
// the reason.
class StandingsSource {
 public:
  virtual ~StandingsSource() = default;
  virtual std::string standings_page() = 0;  // an HTML5 document, UTF-8
  virtual std::string standings_json() = 0;  // the JSON export's document
};

struct WebSettings {
  std::filesystem::path page_dir;  // the page's files (index.html, xterm.js, ...)
  std::string tls_cert;            // PEM files; both empty: plain HTTP
  std::string tls_key;
  StandingsSource* standings = nullptr;
  door::CallerSlots* slots = nullptr;  // door sessions at once (all web connections share it)
  std::FILE* log = stderr;             // the sysop's lines: refusals, failures
};

// Bounds on what one client may send or hold.
inline constexpr int kMaxHeaderBytes = 4096;           // request line and headers together
inline constexpr std::size_t kMaxMessageBytes = 4096;  // one WebSocket message of keys
inline constexpr int kHeaderTimeoutSeconds = 10;       // to send a whole request
inline constexpr int kKeepAliveSeconds = 5;            // an idle connection between requests

struct WebOutcome {
  // In the door process, once the caller's WebSocket is open: the door's end of the socket pair.
  // -1 everywhere else: the connection is over and the process exits with exit_code.
  int door_fd = -1;
  int exit_code = 0;
};

// Serves the connection on fd (which it takes over). Returns with door_fd set in this process
// once the page's WebSocket opens (a child process relays the HTTP side until the client and
// the door have gone), else when the connection is over: in this process after the client
// only fetched pages or found every line busy, and in the relay's process at its end.
WebOutcome serve_web_connection(int fd, const WebSettings& settings);

// Whether the certificate and key can be loaded; the reason when not (for the start-up line).
std::optional<std::string> check_tls_files(const std::string& cert, const std::string& key);

}  // namespace web
