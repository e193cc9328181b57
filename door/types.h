// The plain value types the door shares with its pure parsers (drop files, the command line)
// and with the rest of the program, and the one rule for a caller's name: no file descriptors, no
// clocks, no output behind them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace door {

// The caller's screen: what every page is laid out for and what the output tracks.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// The caller's character set.
enum class Encoding { Cp437, Utf8 };

// Why a session ended before the caller left it.
enum class EndReason { CarrierLost, IdleLimit, TimeLimit };

// A local date and time of day, with its offset from UTC (for time stamps that name their zone).
struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
  long utc_offset_seconds = 0;
};

inline constexpr std::size_t kCleanNameLength = 40;

// Removes bytes 0-31 and 127, cuts to 40 characters and strips trailing blanks, so a name can
// carry no escape sequence onto other callers' screens and every lookup compares the same text.
// Printable bytes stay as they are: pipe codes ("|1F") and CP437 letters above 127. The drop
// files' names and the names typed at a sign-in are cleaned alike (door/dropfile.cpp).
std::string clean_name(std::string_view raw);

}  // namespace door
