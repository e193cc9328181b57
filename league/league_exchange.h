// One exchange of a league board: the packets waiting in Inbound, loose or in bundles, are
// checked, applied in order at most once each and passed on over the star, then this board's new
// games go out in a packet of its own, to plain file boxes or a Binkley-style outbound (in one
// bundle per run for a link league.cfg's Bundles line names). Everything a run did comes back
// as report lines; a packet it had to refuse makes the run a fault once (the packet is moved
// aside, so the next run does not report it again).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace records {

// Where refused packets are moved to, in the data directory.
inline constexpr const char* kLeagueRefusedDir = "league.bad";
// This board's own packets between being written and being queued for its links.
inline constexpr const char* kLeagueSpoolDir = "league.spool";
// Packets waiting for a link (one directory per board number), and those handed to a mailer.
inline constexpr const char* kLeagueQueueDir = "league.queue";
inline constexpr const char* kLeagueSentDir = "league.sent";
// A packet shorter than its header says is left this long for its transport to finish it.
inline constexpr int64_t kArrivalGraceSeconds = 600;

struct ExchangeReport {
  std::vector<std::string> lines;
  bool fault = false;  // a packet was refused or could not be read
};

// Runs one exchange in data_dir at time now (seconds since 1970). Needs league.cfg, board.key,
// league.coordinator and league.nodes; their faults, and a failure to read or write a file,
// throw (IoError, KeyError or std::runtime_error with the reason). Takes the league log's
// exclusive lock for the whole run, so two exchanges never interleave.
ExchangeReport run_league_exchange(const std::filesystem::path& data_dir, int64_t now);

// --league-status: one line per board of the roster.
std::vector<std::string> league_status(const std::filesystem::path& data_dir, int64_t now);

}  // namespace records
