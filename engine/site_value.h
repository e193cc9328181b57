// The text of "strikes.cfg": the installation's site value, which every date's deal is seeded
// with. Reading and writing the file belong to records; this is the pure parse.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// The decimal integer of a "strikes.cfg" text (leading blanks and line ends skipped, optional
// sign, digits ending at a blank, a line end or the end of the text); 0 when the text holds no
// integer in range ("12abc" is no integer).
int32_t parse_site_value(std::string_view text);

}  // namespace engine
