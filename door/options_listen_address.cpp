/*
 * Turns "PORT", "HOST:PORT" or "[HOST]:PORT" into a ListenAddress, or nullopt when the form or the
 * port is wrong; the host text itself is not checked.
 */
#include <algorithm>
#include <cctype>

#include "door/listen_address.h"

namespace door {

std::optional<ListenAddress> parse_listen_address(std::string_view text) {
  ListenAddress address;
  std::string_view port = text;
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    address.host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
    if (address.host.empty()) return std::nullopt;
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    address.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    // The split is at the last colon, so "::1:23" gives host "::1" and is refused: an IPv6 address
    // needs its brackets.
    if (address.host.empty() || address.host.find(':') != std::string::npos) return std::nullopt;
  }
  // At most five digits, so std::stoi below cannot overflow and throw.
  const bool digits =
      !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      });
  if (!digits || std::stoi(std::string(port)) > 65535) return std::nullopt;
  address.port = std::string(port);
  return address;
}

}  // namespace door
