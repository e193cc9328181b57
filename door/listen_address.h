// Where --serve listens: "PORT", "HOST:PORT" or "[IPV6]:PORT". Pure parsing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace door {

struct ListenAddress {
  std::string host;  // empty: every address
  std::string port;  // digits, 0 to 65535 (0: the system picks one)
};

// Empty when the text is none of the forms above or the port is out of range.
std::optional<ListenAddress> parse_listen_address(std::string_view text);

}  // namespace door
