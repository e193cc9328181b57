// What the exchanges of a league board remember between runs, in "pnvllsta.dat": this board's
// last packet, how far into its play log it had looked (with a digest of that part, so a play
// log repaired, restored or rebuilt since is noticed), and for every other board the last packet
// applied, when it was heard from and the packet a gap is waiting for. Replaced whole after each
// exchange. Everything in it but the times heard from can be worked out again from the league
// log and the packets this board still holds, so a run that died before writing it, or a file
// lost or damaged, is finished or rebuilt by the next run.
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
  uint32_t own_sequence = 0;  // this board's last packet written
  // The play log's first own_log_records records, whose games are all in this board's packets,
  // and a digest of their bytes (play_log_digest). No digest (a version 1 file, a rebuilt one):
  // the next run compares the whole play log with the league log instead.
  uint64_t own_log_records = 0;
  std::optional<uint64_t> own_log_digest;
  uint64_t league_log_records = 0;  // league-log records when the state was written
  uint32_t roster_serial_sent = 0;  // the coordinator's last roster passed on in a packet
  // The number of the last bundle this board wrote; the next one's is higher. 0: none yet (or
  // a file written by a version without bundles).
  uint32_t last_bundle = 0;
  std::map<int, BoardState> boards;
  friend bool operator==(const LeagueState&, const LeagueState&) = default;
};

// The digest own_log_digest holds: 64-bit FNV-1a over the bytes, fed in pieces.
inline constexpr uint64_t kPlayLogDigestStart = 0xcbf29ce484222325u;
uint64_t play_log_digest(uint64_t digest, const uint8_t* bytes, std::size_t size);

// Always the current version (2).
std::string encode_league_state(const LeagueState& state);
// Empty when the bytes are not a whole state file of version 1 or 2.
std::optional<LeagueState> decode_league_state(std::string_view bytes);

struct LeagueStateRead {
  std::optional<LeagueState> state;  // empty: no file, or a damaged one
  std::string damage;                // why the file there could not be taken; empty when fine
};
// Reads the state; a file that is not a state file (damaged) comes back as damage, never as a
// guess. A failure to read at all throws IoError.
LeagueStateRead read_league_state(const std::filesystem::path& data_dir);
void write_league_state(const std::filesystem::path& data_dir, const LeagueState& state);

}  // namespace records
