// FidoNet-style network addresses "Z:N/F" or "Z:N/F.P", as the boards of a league name each
// other, and the names a Binkley-style outbound and a binkd file box give each address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace records {

struct FtnAddress {
  int zone = 0;
  int net = 0;
  int node = 0;
  int point = 0;
  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// Zone 1-32767, net and node 0-32767, point 0-32767; nothing else in the text. Empty on any
// other text.
std::optional<FtnAddress> parse_ftn_address(std::string_view text);

std::string format_ftn_address(const FtnAddress& address);  // "2:250/1" or "2:250/1.4"

// The file stem of an address in a Binkley-style outbound directory of its zone: "00fa0001" for
// 2:250/1, "00fa0001.pnt/00000004" for its point 4 (net and node, point, in hexadecimal).
std::string bso_stem(const FtnAddress& address);

// binkd's file-box directory name of an address: "2.250.1.0".
std::string filebox_name(const FtnAddress& address);

}  // namespace records
