// One web connection under libwebsockets: the page's files, the standings, and the bridge
// between a WebSocket and a door process.
#include "web/web_server.h"

#include <fcntl.h>
#include <libwebsockets.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "web/page_files.h"

namespace web {
namespace {

constexpr const char kBusy[] = "Every line is busy right now: please call again later.\r\n";
// Door output is read and sent in pieces of this size; once this much waits for the browser,
// the door's end is not read until it has gone, so a browser that stops reading stalls the door
// (which then ends the call by its stall rule) instead of growing this process.
constexpr std::size_t kSendPiece = 16 * 1024;
constexpr std::size_t kMaxPendingOut = 64 * 1024;
// Descriptors this process's libwebsockets may use: the connection, the door's end and its own.
constexpr unsigned kFdLimit = 64;

// Sent with every HTTP answer: the page takes scripts, styles and its WebSocket only from this
// server (xterm.js sets style elements of its own) and may not be framed by another site.
const lws_protocol_vhost_options kHeaderNosniff = {nullptr, nullptr,
                                                   "x-content-type-options:", "nosniff"};
const lws_protocol_vhost_options kHeaderReferrer = {&kHeaderNosniff, nullptr,
                                                    "referrer-policy:", "no-referrer"};
const lws_protocol_vhost_options kHeaderFrame = {&kHeaderReferrer, nullptr,
                                                 "x-frame-options:", "DENY"};
const lws_protocol_vhost_options kSecurityHeaders = {
    &kHeaderFrame, nullptr, "content-security-policy:",
    "default-src 'self'; style-src 'self' 'unsafe-inline'; frame-ancestors 'none'"};

// Everything of the one connection this process serves.
struct Connection {
  const WebSettings* settings = nullptr;
  lws* http = nullptr;  // the adopted connection (the WebSocket after the upgrade)
  lws* raw = nullptr;   // the door's end, once the session has started
  int door_fd = -1;     // our end of the socket pair
  bool session_started = false;
  bool door_done = false;  // the door's end has closed
  bool connection_gone = false;
  std::string out;                // door output waiting for the WebSocket
  std::size_t message_bytes = 0;  // of the WebSocket message being received
  // The body of a standings answer being sent.
  std::string body;
  std::size_t body_sent = 0;
};

// The connection of a callback; none while check_tls_files tries a context out.
Connection* connection_of(lws* wsi) {
  return static_cast<Connection*>(lws_context_user(lws_get_context(wsi)));
}

void log_line(const Connection& c, const std::string& line) {
  std::fprintf(c.settings->log, "pinvale: web: %s\n", line.c_str());
  std::fflush(c.settings->log);
}

// The request's path and method. lws gives the path of a GET, HEAD or other request under its
// own header token; anything but GET and HEAD is refused.
struct Request {
  std::string path;
  bool get_or_head = false;
  bool head = false;
};

Request request_of(lws* wsi, const void* in, std::size_t len) {
  Request r;
  r.path.assign(static_cast<const char*>(in), len);
  r.head = lws_hdr_total_length(wsi, WSI_TOKEN_HEAD_URI) > 0;
  r.get_or_head = r.head || lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) > 0;
  return r;
}

// Answers an error status with lws's own short body; false when the connection must close.
bool answer_status(lws* wsi, unsigned code) {
  if (lws_return_http_status(wsi, code, nullptr) != 0) return false;
  return lws_http_transaction_completed(wsi) == 0;
}

// Sends the headers of a 200 answer and starts its body. `cache` is the Cache-Control value.
bool start_body(lws* wsi, Connection& c, const char* mime, std::string_view cache, std::string body,
                bool head) {
  unsigned char buffer[LWS_PRE + 1024];
  unsigned char* start = &buffer[LWS_PRE];
  unsigned char* p = start;
  unsigned char* end = &buffer[sizeof buffer - 1];
  if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, mime, body.size(), &p, end) != 0 ||
      lws_add_http_header_by_token(wsi, WSI_TOKEN_HTTP_CACHE_CONTROL,
                                   reinterpret_cast<const unsigned char*>(cache.data()),
                                   static_cast<int>(cache.size()), &p, end) != 0 ||
      lws_finalize_write_http_header(wsi, start, &p, end) != 0) {
    return false;
  }
  if (head) return lws_http_transaction_completed(wsi) == 0;
  c.body = std::move(body);
  c.body_sent = 0;
  lws_callback_on_writable(wsi);
  return true;
}

// Writes n bytes of data in one lws_write, which wants LWS_PRE bytes of room before them; false
// when lws took fewer.
bool write_piece(lws* wsi, const char* data, std::size_t n, lws_write_protocol kind) {
  std::vector<unsigned char> piece(LWS_PRE + n);
  std::memcpy(piece.data() + LWS_PRE, data, n);
  return lws_write(wsi, piece.data() + LWS_PRE, n, kind) >= static_cast<int>(n);
}

// Sends the next piece of a standings body; false when the connection must close.
bool send_body(lws* wsi, Connection& c) {
  const std::size_t left = c.body.size() - c.body_sent;
  const std::size_t n = std::min(left, kSendPiece);
  const bool last = n == left;
  if (!write_piece(wsi, c.body.data() + c.body_sent, n,
                   last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP)) {
    return false;
  }
  c.body_sent += n;
  if (!last) {
    lws_callback_on_writable(wsi);
    return true;
  }
  c.body.clear();
  return lws_http_transaction_completed(wsi) == 0;
}

bool serve_standings(lws* wsi, Connection& c, Route route, bool head) {
  std::string body;
  try {
    body = route == Route::Standings ? c.settings->standings->standings_page()
                                     : c.settings->standings->standings_json();
  } catch (const std::exception& e) {
    log_line(c, std::string("the standings cannot be read: ") + e.what());
    return answer_status(wsi, HTTP_STATUS_INTERNAL_SERVER_ERROR);
  }
  const char* mime =
      route == Route::Standings ? "text/html; charset=utf-8" : "application/json; charset=utf-8";
  // Always read anew: the standings change with every game.
  return start_body(wsi, c, mime, "no-store", std::move(body), head);
}

// One of the page's files, read whole (the largest, xterm.js, is under half a megabyte). The
// browser asks again each time whether it changed, so an upgrade shows at once.
bool serve_file(lws* wsi, Connection& c, const Target& target, bool head) {
  const std::filesystem::path path = c.settings->page_dir / std::string(target.file);
  std::string body;
  try {
    // A packaged page may link its files to where the system keeps them.
    body = base::read_start(base::open_file(path, O_RDONLY, false, base::Links::Follow),
                            std::numeric_limits<std::size_t>::max());
  } catch (const base::IoError& e) {
    log_line(c, std::string("cannot read ") + e.what());  // the file's name and the reason
    return answer_status(wsi, HTTP_STATUS_NOT_FOUND);
  }
  const std::string mime(target.mime_type);
  return start_body(wsi, c, mime.c_str(), "no-cache", std::move(body), head);
}

// LWS_CALLBACK_HTTP: one request. Returns what the callback returns (0 goes on, -1 closes).
int on_request(lws* wsi, Connection& c, const void* in, std::size_t len) {
  const Request request = request_of(wsi, in, len);
  if (!request.get_or_head) return answer_status(wsi, HTTP_STATUS_METHOD_NOT_ALLOWED) ? 0 : -1;
  const std::optional<Target> target = route_for(request.path);
  if (!target || target->route == Route::Door) {
    // /door is only for the upgrade, which never reaches here.
    return answer_status(wsi, HTTP_STATUS_NOT_FOUND) ? 0 : -1;
  }
  const bool served = target->route == Route::File
                          ? serve_file(wsi, c, *target, request.head)
                          : serve_standings(wsi, c, target->route, request.head);
  return served ? 0 : -1;
}

// The upgrade is taken only at /door, and once per connection.
bool upgrade_allowed(lws* wsi, const Connection& c) {
  char uri[64];
  if (c.session_started) return false;
  if (lws_hdr_copy(wsi, uri, sizeof uri, WSI_TOKEN_GET_URI) <= 0) return false;
  const std::optional<Target> target = route_for(uri);
  return target && target->route == Route::Door;
}

// The WebSocket is open: the door process starts its session on the other end of the pair.
bool start_session(lws* wsi, Connection& c) {
  c.session_started = true;
  const char start = 1;
  if (send(c.door_fd, &start, 1, MSG_NOSIGNAL) != 1) return false;
  fcntl(c.door_fd, F_SETFL, fcntl(c.door_fd, F_GETFL) | O_NONBLOCK);
  lws_sock_file_fd_type fd{};
  fd.filefd = c.door_fd;
  c.raw = lws_adopt_descriptor_vhost(lws_get_vhost(wsi), LWS_ADOPT_RAW_FILE_DESC, fd, "pinvale-raw",
                                     nullptr);
  if (c.raw == nullptr) {
    log_line(c, "cannot watch the door's end of the connection");
    c.door_fd = -1;  // lws closed it
    return false;
  }
  return true;
}

// Keys from the browser go to the door as they come. A message larger than any key press or
// pasted name is no caller's: the connection is closed with "message too big".
int on_keys(lws* wsi, Connection& c, const void* in, std::size_t len) {
  if (lws_is_first_fragment(wsi)) c.message_bytes = 0;
  c.message_bytes += len;
  if (c.message_bytes + lws_remaining_packet_payload(wsi) > kMaxMessageBytes) {
    lws_close_reason(wsi, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
    return -1;
  }
  // The door reads its end promptly; keys typed while it holds a full socket buffer of unread
  // input would be dropped by its key decoder anyway.
  if (c.door_fd >= 0 && len > 0) (void)send(c.door_fd, in, len, MSG_DONTWAIT | MSG_NOSIGNAL);
  return 0;
}

int on_door_output(Connection& c) {
  char buffer[kSendPiece];
  const ssize_t n = read(c.door_fd, buffer, sizeof buffer);
  if (n > 0) {
    c.out.append(buffer, static_cast<std::size_t>(n));
    if (c.out.size() >= kMaxPendingOut) lws_rx_flow_control(c.raw, 0);
  } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
    c.door_done = true;
  }
  if (c.http != nullptr) lws_callback_on_writable(c.http);
  return c.door_done ? -1 : 0;
}

int on_websocket_writable(lws* wsi, Connection& c) {
  if (!c.out.empty()) {
    const std::size_t n = std::min(c.out.size(), kSendPiece);
    if (!write_piece(wsi, c.out.data(), n, LWS_WRITE_BINARY)) return -1;
    c.out.erase(0, n);
    if (c.raw != nullptr && c.out.size() < kMaxPendingOut) lws_rx_flow_control(c.raw, 1);
    if (!c.out.empty()) {
      lws_callback_on_writable(wsi);
      return 0;
    }
  }
  if (c.door_done) {
    static constexpr char kGoodbye[] = "the call has ended";
    lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL,
                     reinterpret_cast<unsigned char*>(const_cast<char*>(kGoodbye)),
                     sizeof kGoodbye - 1);
    return -1;
  }
  return 0;
}

int callback(lws* wsi, lws_callback_reasons reason, void*, void* in, std::size_t len) {
  if (connection_of(wsi) == nullptr) return 0;
  Connection& c = *connection_of(wsi);
  switch (reason) {
    case LWS_CALLBACK_HTTP:
      return on_request(wsi, c, in, len);
    case LWS_CALLBACK_HTTP_BODY:
      return -1;  // only GET and HEAD are served; a body is not read
    case LWS_CALLBACK_HTTP_WRITEABLE:
      if (c.body_sent >= c.body.size()) return 0;
      return send_body(wsi, c) ? 0 : -1;
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
      return upgrade_allowed(wsi, c) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED:
      return start_session(wsi, c) ? 0 : -1;
    case LWS_CALLBACK_RECEIVE:
      return on_keys(wsi, c, in, len);
    case LWS_CALLBACK_SERVER_WRITEABLE:
      return on_websocket_writable(wsi, c);
    case LWS_CALLBACK_RAW_RX_FILE:
      return on_door_output(c);
    case LWS_CALLBACK_RAW_CLOSE_FILE:
      c.raw = nullptr;
      c.door_fd = -1;  // lws closes it
      c.door_done = true;
      if (c.http != nullptr) lws_callback_on_writable(c.http);
      return 0;
    case LWS_CALLBACK_CLOSED:
      // The caller has gone: the door sees its end close, as a lost carrier.
      if (c.door_fd >= 0) shutdown(c.door_fd, SHUT_RDWR);
      return 0;
    case LWS_CALLBACK_WSI_DESTROY:
      if (wsi == c.http) {
        c.http = nullptr;
        c.connection_gone = true;
        if (c.door_fd >= 0) shutdown(c.door_fd, SHUT_RDWR);
      }
      return 0;
    default:
      return 0;
  }
}

const lws_protocols kProtocols[] = {
    {"http", callback, 0, 0, 0, nullptr, 0},
    {kDoorProtocol, callback, 0, kMaxMessageBytes, 0, nullptr, 0},
    {"pinvale-raw", callback, 0, 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void log_library_error(int, const char* line) {
  std::fprintf(stderr, "pinvale: web: %s", line);  // lws ends its lines itself
}

lws_context_creation_info context_info(const WebSettings& settings, Connection* user) {
  lws_context_creation_info info{};
  info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  info.protocols = kProtocols;
  info.headers = &kSecurityHeaders;
  info.user = user;
  info.gid = -1;
  info.uid = -1;
  info.max_http_header_data = kMaxHeaderBytes;
  info.max_http_header_pool = 1;
  info.timeout_secs = kHeaderTimeoutSeconds;
  info.timeout_secs_ah_idle = kHeaderTimeoutSeconds;
  info.keepalive_timeout = kKeepAliveSeconds;
  info.fd_limit_per_thread = kFdLimit;
  info.alpn = "http/1.1";
  info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
  if (!settings.tls_cert.empty()) {
    info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    info.ssl_cert_filepath = settings.tls_cert.c_str();
    info.ssl_private_key_filepath = settings.tls_key.c_str();
  }
  return info;
}

// Waits for the connection's process to say the WebSocket is open. Returns false when it closed
// the pair instead: the connection only fetched pages.
bool wait_for_session(int fd) {
  for (;;) {
    char start = 0;
    const ssize_t n = read(fd, &start, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Serves the connection on fd under libwebsockets, relaying a door session through door_fd
// once the WebSocket opens, until the client and the door have both gone. The exit code of the
// relay's process.
int relay_connection(int fd, int door_fd, const WebSettings& settings) {
  Connection c;
  c.settings = &settings;
  c.door_fd = door_fd;
  lws_set_log_level(LLL_ERR, log_library_error);
  const lws_context_creation_info info = context_info(settings, &c);
  lws_context* context = lws_create_context(&info);
  int code = 0;
  if (context == nullptr) {
    std::fprintf(settings.log, "pinvale: web: cannot start the web server for a connection\n");
    close(fd);
    code = 1;
  } else {
    c.http = lws_adopt_socket(context, fd);
    if (c.http == nullptr) {
      std::fprintf(settings.log, "pinvale: web: cannot take over the connection\n");
      code = 1;
    }
    while (c.http != nullptr || c.raw != nullptr) {
      if (lws_service(context, 0) < 0) break;
    }
    lws_context_destroy(context);
  }
  if (c.door_fd >= 0 && !c.session_started) close(c.door_fd);
  return code;
}

}  // namespace

WebOutcome serve_web_connection(int fd, const WebSettings& settings) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    std::fprintf(settings.log, "pinvale: web: cannot make a socket pair: %s\n",
                 std::strerror(errno));
    close(fd);
    return WebOutcome{-1, 1};
  }
  // This process, the one the listener counts, logs and reaps, becomes the caller's door when
  // the page's WebSocket opens. The HTTP side and the relay run in a child forked before the
  // library starts, so the door holds nothing of the library.
  const pid_t relay = fork();
  if (relay == 0) {
    close(pair[1]);
    return WebOutcome{-1, relay_connection(fd, pair[0], settings)};
  }
  close(fd);
  close(pair[0]);
  if (relay < 0) {
    std::fprintf(settings.log, "pinvale: web: cannot start the connection's process: %s\n",
                 std::strerror(errno));
    close(pair[1]);
    return WebOutcome{-1, 1};
  }
  if (wait_for_session(pair[1])) {
    if (settings.slots == nullptr || settings.slots->claim(getpid())) {
      return WebOutcome{pair[1], 0};
    }
    (void)send(pair[1], kBusy, sizeof kBusy - 1, MSG_NOSIGNAL);
  }
  // Only pages were fetched, or every line is busy: the relay's end is this process's.
  close(pair[1]);
  int status = 0;
  while (waitpid(relay, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(settings.log, "pinvale: web: relay process %d ended by signal %d\n",
                 static_cast<int>(relay), WTERMSIG(status));
    return WebOutcome{-1, 1};
  }
  return WebOutcome{-1, WIFEXITED(status) ? WEXITSTATUS(status) : 1};
}

std::optional<std::string> check_tls_files(const std::string& cert, const std::string& key) {
  for (const std::string* file : {&cert, &key}) {
    try {
      base::open_file(*file, O_RDONLY, false, base::Links::Follow);
    } catch (const base::IoError& e) {
      return "cannot read " + *file + ": " + e.reason();
    }
  }
  WebSettings settings;
  settings.tls_cert = cert;
  settings.tls_key = key;
  lws_set_log_level(LLL_ERR, log_library_error);
  lws_context_creation_info info = context_info(settings, nullptr);
  lws_context* context = lws_create_context(&info);
  if (context == nullptr) {
    return "the certificate " + cert + " and key " + key + " cannot be used together";
  }
  lws_context_destroy(context);
  return std::nullopt;
}

}  // namespace web
