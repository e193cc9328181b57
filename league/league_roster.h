// The league's roster "league.nodes": each board's number, name, network address, uplink (the
// board it sends its packets to) and public key, signed by the coordinator (board 1). Only a
// roster whose signature checks against the recorded coordinator key is ever used; a signed roster
// with a higher serial (arriving in a packet or made by --league-sign-roster) replaces it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/ftn_address.h"
#include "league/league_keys.h"

namespace records {

inline constexpr const char* kRosterName = "league.nodes";
inline constexpr std::size_t kMaxRosterSize = 1 << 20;  // 1 MiB: far above 999 boards' lines
inline constexpr int kMaxBoard = 999;

struct RosterEntry {
  int number = 0;
  std::string name;
  std::string address;  // "Z:N/F[.P]" as written
  std::array<uint8_t, 32> public_key{};
  int uplink = 0;  // the board this one sends to; 0 for board 1, the centre of the star
  friend bool operator==(const RosterEntry&, const RosterEntry&) = default;
};

struct Roster {
  int league = 0;
  uint32_t serial = 0;
  std::vector<RosterEntry> boards;  // by number

  const RosterEntry* find(int number) const;
  // The boards this one exchanges packets with: its uplink and the boards whose uplink it is.
  std::vector<int> links_of(int number) const;
  // Where a packet from source goes on from board `at`: every link of `at` except the one on the
  // way back to source, so each packet reaches every board once over the star.
  std::vector<int> forward_to(int at, int source) const;
};

struct RosterParse {
  std::optional<Roster> roster;
  std::string error;  // "league.nodes line N: ..." when roster is empty
};

// The unsigned roster a coordinator writes by hand: "#" comments, blank lines and lines
// "Node NUMBER ADDRESS UPLINK KEY NAME..." (the name is the rest of the line). Checked: numbers
// 1-999 once each, board 1 present with uplink 0, every other uplink a board of the roster and
// every board reaching board 1 through uplinks, valid addresses and keys (no key listed for two
// boards, which would let one sign as the other), names of 1 to 40
// characters without control bytes.
RosterParse parse_roster_lines(std::string_view text, int league, std::string_view file_name);

// The signed file's text for roster, signed with the coordinator's key.
std::string signed_roster_text(const Roster& roster, const BoardKey& coordinator);

// A signed roster's text checked against the coordinator key: the signature over every byte
// before the "Signature" line, then the lines themselves. Empty with an error otherwise.
RosterParse verify_roster_text(std::string_view text, const PublicKey& coordinator);

// league.nodes of data_dir when its signature checks against the recorded coordinator key;
// otherwise (no file, no coordinator key, a bad signature, a damaged file) an empty list.
std::vector<RosterEntry> read_roster(const std::filesystem::path& data_dir);

// The same with the whole roster, and why there is none.
RosterParse load_roster(const std::filesystem::path& data_dir);

// Replaces league.nodes with text (already verified by the caller).
void install_roster(const std::filesystem::path& data_dir, std::string_view text);

}  // namespace records
