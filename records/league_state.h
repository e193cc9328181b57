// What the exchanges of a league board remember between runs, in "pnvllsta.dat": this board's
// last packet and how far into its play log it reached, and for every other board the last
// packet applied, when it was heard from and the packet a gap is waiting for. Replaced whole
// after each exchange; the league log and the spool of this board's own packets let a run that
// died before writing it be finished by the next one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace records {

inline constexpr const char* kLeagueStateName = "pnvllsta.dat";

struct BoardState {
  uint32_t last_sequence = 0;  // the last packet applied; packets are applied in order
  int64_t last_heard = 0;      // seconds since 1970 of the last packet applied; 0: never
  uint32_t waiting_from = 0;   // the lowest packet held back by a gap at the last run; 0: none
  friend bool operator==(const BoardState&, const BoardState&) = default;
};

struct LeagueState {
  uint32_t own_sequence = 0;        // this board's last packet written
  uint64_t own_log_records = 0;     // play-log records read into this board's packets
  uint64_t league_log_records = 0;  // league-log records when the state was written
  uint32_t roster_serial_sent = 0;  // the coordinator's last roster passed on in a packet
  std::map<int, BoardState> boards;
  friend bool operator==(const LeagueState&, const LeagueState&) = default;
};

std::string encode_league_state(const LeagueState& state);
// Empty when the bytes are not a whole state file of this version.
std::optional<LeagueState> decode_league_state(std::string_view bytes);

// No file: empty optional. A damaged file throws IoError (nothing is guessed: a wrong resume
// point would send games twice or never).
std::optional<LeagueState> read_league_state(const std::filesystem::path& data_dir);
void write_league_state(const std::filesystem::path& data_dir, const LeagueState& state);

}  // namespace records
