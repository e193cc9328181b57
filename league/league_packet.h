// League packets: the games one board sends the others, signed with its key. Binary,
// little-endian, versioned; the whole file is covered by one Ed25519 signature, so a packet is
// taken whole or not at all. A packet travels under its final name only once it is complete
// (every writer writes a temporary name and renames it), and a hub passes it on byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_keys.h"
#include "league/league_roster.h"
#include "records/dailyplay.h"

namespace records {

inline constexpr std::size_t kPacketHeaderSize = 48;
inline constexpr std::size_t kPacketGameSize = kPlayRecordSize;
inline constexpr uint16_t kPacketVersion = 1;
// A packet is refused past this size before any of it is read whole: 16 MiB holds some 260,000
// games, far more than a board plays between two exchanges.
inline constexpr uint64_t kMaxPacketSize = 16u << 20;

struct Packet {
  int league = 0;
  int board = 0;
  uint32_t sequence = 0;
  int64_t created = 0;       // seconds since 1970 when the board wrote it
  uint64_t log_records = 0;  // the source's play-log records read up to: its own resume point
  std::vector<TPlayRecord> games;
  std::string roster;  // a signed league.nodes the coordinator passes on, or empty
};

// The packet's file name: "pnvl-LLL-BBB-SSSSSSSSSS.lpk" (league, board and sequence in decimal
// with leading zeros). Only names of exactly this form are packets; anything else in an inbound
// directory (a transport's temporary name, other mail) is left alone.
std::string packet_file_name(int league, int board, uint32_t sequence);
struct PacketName {
  int league = 0;
  int board = 0;
  uint32_t sequence = 0;
};
std::optional<PacketName> parse_packet_file_name(std::string_view name);

// The form packet and bundle names share: "pnvl-LLL-BBB-NNNNNNNNNN" and an extension.
inline constexpr std::string_view kPacketExtension = ".lpk";
std::string league_file_name(int league, int board, uint32_t number, std::string_view extension);
std::optional<PacketName> parse_league_file_name(std::string_view name, std::string_view extension);

std::vector<uint8_t> encode_packet(const Packet& packet, const BoardKey& key);

enum class PacketFault {
  None,
  Short,         // fewer bytes than the header announces: maybe still arriving
  Malformed,     // not a packet of this version, or a size that does not add up
  OtherLeague,   // a packet of another league
  UnknownBoard,  // a source board the roster does not list
  BadSignature,  // not signed by the source board's key: changed in transit, or forged
  NotAGame,      // a record that cannot be a game of the league
};

struct PacketCheck {
  std::optional<Packet> packet;
  PacketFault fault = PacketFault::None;
  std::string reason;  // for the report when fault is not None
};

// The bytes of a packet file checked against the league: layout, league, source board, the
// source's signature over every byte before it, then every game by league_game_problem.
PacketCheck check_packet(std::span<const uint8_t> bytes, int league, const Roster& roster,
                         engine::CalendarDate first_date, engine::CalendarDate latest);

// The roster a packet carries, read by its layout alone: the roster is signed by the coordinator
// on its own, so a board with no roster yet checks it against the coordinator key it recorded.
// Empty when the bytes are no whole packet of this version or carry no roster.
std::string packet_roster_text(std::span<const uint8_t> bytes);

// The header's (league, board, sequence) without any check beyond the layout, to name a file.
std::optional<PacketName> packet_header_name(std::span<const uint8_t> bytes);
// Whether the header (the first kPacketHeaderSize bytes of a file) announces a roster; no
// other check. An exchange reads whole only the packets that carry one before the others.
bool packet_header_carries_roster(std::span<const uint8_t> header);

// Why a 64-byte play record cannot be a game of a league whose first day is first_date: the
// first fault --verify finds in it (records/record_checks.h, with latest its last plausible
// date), or a date before first_date. Empty when it can be one.
std::string league_game_problem(const uint8_t* record, engine::CalendarDate first_date,
                                engine::CalendarDate latest);

}  // namespace records
