// The plain value types the door shares with its pure parsers (drop files, the command line)
// and with the rest of the program: no file descriptors, no clocks, no output behind them.
#pragma once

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

}  // namespace door
