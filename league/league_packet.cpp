/*
 * Builds and checks the binary packets in which a board sends its games, and optionally a roster
 * text, to its league, and makes and parses their file names. A packet is a fixed little-endian
 * header, the game records, the roster text and a signature over all that precedes it;
 * encode_packet writes this layout and check_packet takes it apart again. The smaller readers look
 * only at the header or the announced sizes and verify no signature, so what they return is merely
 * what the packet claims. Nothing here keeps state or touches a file.
 */
#include "league/league_packet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/little_endian.h"
#include "records/byte_order.h"
#include "records/count_text.h"
#include "records/record_checks.h"

namespace records {
namespace {

constexpr uint8_t kMagic[8] = {'P', 'N', 'V', 'L', 'L', 'P', 'K', 'T'};
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kHeaderSizeAt = 10;
constexpr std::size_t kLeagueAt = 12;
constexpr std::size_t kBoardAt = 16;
constexpr std::size_t kSequenceAt = 20;
constexpr std::size_t kCreatedAt = 24;
constexpr std::size_t kLogRecordsAt = 32;
constexpr std::size_t kGameCountAt = 40;
constexpr std::size_t kRosterSizeAt = 44;
// The last field is four bytes at 44, so the header is 48 bytes; a field added without changing
// kPacketHeaderSize stops the build.
static_assert(kRosterSizeAt + 4 == kPacketHeaderSize);

PacketCheck fault(PacketFault kind, std::string reason) {
  return PacketCheck{std::nullopt, kind, std::move(reason)};
}

// True for an empty text as well, so callers pass pieces of a length already checked. Signs and
// spaces are refused, which the number conversions would otherwise accept.
bool is_decimal(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// League 7, board 12, number 345 gives pnvl-007-012-0000000345 before the extension. The widths
// are minimums: a league or board above 999 makes a longer name, which parse_league_file_name
// refuses. Ten digits hold every 32-bit number.
std::string league_file_name(int league, int board, uint32_t number, std::string_view extension) {
  char name[48];
  std::snprintf(name, sizeof name, "pnvl-%03d-%03d-%010u", league, board, number);
  return name + std::string(extension);
}

// The length is compared first, so the fixed positions after it are in range: 5 + 3 + 1 + 3 + 1 +
// 10 = 23 characters before the extension.
std::optional<PacketName> parse_league_file_name(std::string_view name,
                                                 std::string_view extension) {
  // pnvl-LLL-BBB-NNNNNNNNNN followed by the extension
  if (name.size() != 23 + extension.size() || name.substr(0, 5) != "pnvl-" || name[8] != '-' ||
      name[12] != '-' || name.substr(23) != extension || !is_decimal(name.substr(5, 3)) ||
      !is_decimal(name.substr(9, 3)) || !is_decimal(name.substr(13, 10))) {
    return std::nullopt;
  }
  // Ten digits can reach 9999999999, past 32 bits, so the number is read wide and refused above
  // 4294967295 rather than cut down to another packet's number.
  const uint64_t number = std::stoull(std::string(name.substr(13, 10)));
  if (number > 0xFFFFFFFFu) return std::nullopt;
  return PacketName{std::stoi(std::string(name.substr(5, 3))),
                    std::stoi(std::string(name.substr(9, 3))), static_cast<uint32_t>(number)};
}

std::string packet_file_name(int league, int board, uint32_t sequence) {
  return league_file_name(league, board, sequence, kPacketExtension);
}

std::optional<PacketName> parse_packet_file_name(std::string_view name) {
  return parse_league_file_name(name, kPacketExtension);
}

std::vector<uint8_t> encode_packet(const Packet& packet, const BoardKey& key) {
  const std::size_t size = kPacketHeaderSize + packet.games.size() * kPacketGameSize +
                           packet.roster.size() + kSignatureSize;
  std::vector<uint8_t> bytes(size, 0);
  uint8_t* header = bytes.data();
  std::memcpy(header, kMagic, sizeof kMagic);
  base::put_u16_le(header + kVersionAt, kPacketVersion);
  base::put_u16_le(header + kHeaderSizeAt, kPacketHeaderSize);
  put_u32_le(header + kLeagueAt, static_cast<uint32_t>(packet.league));
  put_u32_le(header + kBoardAt, static_cast<uint32_t>(packet.board));
  put_u32_le(header + kSequenceAt, packet.sequence);
  base::put_u64_le(header + kCreatedAt, static_cast<uint64_t>(packet.created));
  base::put_u64_le(header + kLogRecordsAt, packet.log_records);
  put_u32_le(header + kGameCountAt, static_cast<uint32_t>(packet.games.size()));
  put_u32_le(header + kRosterSizeAt, static_cast<uint32_t>(packet.roster.size()));
  uint8_t* at = bytes.data() + kPacketHeaderSize;
  for (const TPlayRecord& game : packet.games) {
    const auto record = encode_play_record(game);
    std::memcpy(at, record.data(), record.size());
    at += kPacketGameSize;
  }
  // The copy returns the place just past the roster, where the signature goes; an empty roster
  // leaves it right behind the last game.
  at = std::copy(packet.roster.begin(), packet.roster.end(), at);
  // Signing comes last because the signature covers header, games and roster; a byte of them
  // changed afterwards would make check_packet refuse the packet.
  const Signature signature = key.sign(std::span(bytes.data(), size - kSignatureSize));
  std::memcpy(at, signature.data(), signature.size());
  return bytes;
}

// An empty result means either a packet without a roster or bytes that are not a whole packet of
// this version; the caller cannot tell which.
std::string packet_roster_text(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPacketHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
      base::get_u16_le(bytes.data() + kVersionAt) != kPacketVersion ||
      base::get_u16_le(bytes.data() + kHeaderSizeAt) != kPacketHeaderSize) {
    return "";
  }
  // Both counts are widened to 64 bits before the multiplication, so a huge count cannot wrap
  // round to a small size that happens to match.
  const uint64_t games = get_u32_le(bytes.data() + kGameCountAt);
  const uint64_t roster_size = get_u32_le(bytes.data() + kRosterSizeAt);
  const uint64_t roster_at = kPacketHeaderSize + games * kPacketGameSize;
  if (roster_at + roster_size + kSignatureSize != bytes.size()) return "";
  return std::string(reinterpret_cast<const char*>(bytes.data() + roster_at), roster_size);
}

std::optional<PacketName> packet_header_name(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPacketHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  const uint32_t league = get_u32_le(bytes.data() + kLeagueAt);
  const uint32_t board = get_u32_le(bytes.data() + kBoardAt);
  // Compared while still unsigned, so values too large for an int are refused too; 999 is the most
  // that three digits of a file name can hold.
  if (league > 999 || board > 999) return std::nullopt;
  return PacketName{static_cast<int>(league), static_cast<int>(board),
                    get_u32_le(bytes.data() + kSequenceAt)};
}

// Returns the first problem found, or an empty text for a game that may count. It works on the raw
// record, so check_packet can call it before decoding.
std::string league_game_problem(const uint8_t* record, engine::CalendarDate first_date,
                                engine::CalendarDate latest) {
  const std::vector<std::string> problems = record_problems(record, latest);
  if (!problems.empty()) return problems.front();
  const double date = get_f64_le(record + kPlayDateAt);
  // Only the whole part, the day, is compared: with a first day of 45000, a game at 45000.25
  // passes and one at 44999.99 does not.
  if (std::trunc(date) < first_date) {
    return "date " + date_text(date) + " is before the league's first day, " +
           date_text(first_date);
  }
  return "";
}

// Needs only the first kPacketHeaderSize bytes, so the rest of a packet need not be read to learn
// whether it announces a roster.
bool packet_header_carries_roster(std::span<const uint8_t> header) {
  return header.size() >= kPacketHeaderSize &&
         std::memcmp(header.data(), kMagic, sizeof kMagic) == 0 &&
         get_u32_le(header.data() + kRosterSizeAt) != 0;
}

// The checks build on each other: sizes first, so that later reads stay inside the bytes, then the
// league, then the board, whose key the signature needs, and the contents last. The first failure
// decides the fault, and no packet is returned with it.
PacketCheck check_packet(std::span<const uint8_t> bytes, int league, const Roster& roster,
                         engine::CalendarDate first_date, engine::CalendarDate latest) {
  if (bytes.size() < kPacketHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return fault(bytes.size() < kPacketHeaderSize ? PacketFault::Short : PacketFault::Malformed,
                 "not a Pinvale league packet");
  }
  const uint8_t* header = bytes.data();
  if (base::get_u16_le(header + kVersionAt) != kPacketVersion ||
      base::get_u16_le(header + kHeaderSizeAt) != kPacketHeaderSize) {
    return fault(PacketFault::Malformed, "packet version " +
                                             std::to_string(base::get_u16_le(header + kVersionAt)) +
                                             " is not one this program reads");
  }
  const uint64_t games = get_u32_le(header + kGameCountAt);
  const uint64_t roster_size = get_u32_le(header + kRosterSizeAt);
  const uint64_t expected =
      kPacketHeaderSize + games * kPacketGameSize + roster_size + kSignatureSize;
  // Tested before the length, so absurd counts are reported as malformed and not as a packet that
  // is merely short.
  if (expected > kMaxPacketSize) return fault(PacketFault::Malformed, "announces too many bytes");
  if (bytes.size() < expected) {
    return fault(PacketFault::Short, "holds " + std::to_string(bytes.size()) + " of the " +
                                         std::to_string(expected) + " bytes its header announces");
  }
  if (bytes.size() > expected) {
    return fault(PacketFault::Malformed, "holds " +
                                             plural(bytes.size() - expected, "byte", "bytes") +
                                             " more than its header announces");
  }
  Packet packet;
  // Clearing the top bit keeps both numbers from turning negative as an int.
  packet.league = static_cast<int>(get_u32_le(header + kLeagueAt) & 0x7FFFFFFF);
  packet.board = static_cast<int>(get_u32_le(header + kBoardAt) & 0x7FFFFFFF);
  packet.sequence = get_u32_le(header + kSequenceAt);
  packet.created = static_cast<int64_t>(base::get_u64_le(header + kCreatedAt));
  packet.log_records = base::get_u64_le(header + kLogRecordsAt);
  if (packet.league != league) {
    return fault(PacketFault::OtherLeague, "a packet of league " + std::to_string(packet.league) +
                                               ", not of this league (" + std::to_string(league) +
                                               ")");
  }
  // The key comes from the roster passed in, never from the packet, so a packet cannot supply the
  // key it is judged by.
  const RosterEntry* source = roster.find(packet.board);
  if (source == nullptr) {
    return fault(PacketFault::UnknownBoard,
                 "board " + std::to_string(packet.board) + " is not in the roster");
  }
  Signature signature{};
  std::memcpy(signature.data(), bytes.data() + expected - kSignatureSize, kSignatureSize);
  PublicKey key{};
  std::copy(source->public_key.begin(), source->public_key.end(), key.begin());
  if (!verify_signature(key, bytes.first(expected - kSignatureSize), signature)) {
    return fault(PacketFault::BadSignature,
                 "not signed by board " + std::to_string(packet.board) +
                     "'s key (changed on the way, or not from that board)");
  }
  if (packet.sequence == 0) return fault(PacketFault::Malformed, "sequence 0");
  // The count is bounded by now: the announced size equals the bytes at hand and is within
  // kMaxPacketSize.
  packet.games.reserve(games);
  const uint8_t* at = bytes.data() + kPacketHeaderSize;
  for (uint64_t i = 0; i < games; ++i, at += kPacketGameSize) {
    // One bad game refuses the whole packet, the good games before it included. Games are counted
    // from 1 in the reason, so index 0 is reported as game 1.
    if (const std::string problem = league_game_problem(at, first_date, latest); !problem.empty()) {
      return fault(PacketFault::NotAGame,
                   "game " + std::to_string(i + 1) + " cannot be a game of the league: " + problem);
    }
    TPlayRecord game = decode_play_record(at);
    packet.games.push_back(std::move(game));
  }
  // The loop has left the pointer just past the last game, which is where the roster begins.
  packet.roster.assign(reinterpret_cast<const char*>(at), roster_size);
  return PacketCheck{std::move(packet), PacketFault::None, ""};
}

}  // namespace records
